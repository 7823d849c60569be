/*
 * Reads the description of a company folder and walks a folder tree to find such folders.
 * WalkFolder resets the walker and starts walk, which lists each folder with GetFileList and
 * recurses into its sub-folders. walk passes the folder's first prm.dbf or Ftg.ini to addCompany,
 * which reads it with ReadPrmDbf or ReadFtgIni, places it with SplitCompanyPath and appends it to
 * Companies. Failures become lines in Problems and do not stop the walk. The dBase table is read
 * through shapelib, whose error hook leaves its message in a thread-local text.
 */
#include "adklink/SPCSCompanySearch.h"

#include "adklink/FileLst.h"
#include "foundation/BreatheUnit.h"
#include "platform/Ansi.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <shapefil.h>
#include <sys/stat.h>

namespace adk {

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

QString withoutTrailingSeparator(const QString& path)
{
    // Drops one trailing "\" or "/" only.
    return !path.isEmpty() && isSeparator(path.back()) ? path.chopped(1) : path;
}

bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// shapelib reports through a hook without context; the reader keeps the last message.
thread_local QString tDbfError;
void dbfError(const char* message) { tDbfError = QString::fromLocal8Bit(message); }

class DbfTable {
public:
    explicit DbfTable(const QString& fileName)
    {
        SAHooks hooks;
        SASetupDefaultHooks(&hooks);
        hooks.Error = dbfError;
        // Cleared before opening, so any message read afterwards comes from this open.
        tDbfError.clear();
        m_handle = DBFOpenLL(QFile::encodeName(fileName).constData(), "rb", &hooks);
    }
    ~DbfTable()
    {
        if (m_handle)
            DBFClose(m_handle);
    }
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;
    DBFHandle handle() const { return m_handle; }

private:
    DBFHandle m_handle = nullptr;
};

[[noreturn]] void dbfFailure(const QString& fileName, const QString& why)
{
    throw platform::Exception(
        platform::Format(QString::fromUtf8("Företagsfilen \"%s\" kan inte läsas: %s"), {fileName, why}));
}

} // namespace

QString CompanyParentPath(const QString& Path)
{
    // Scans from the end, so "D:\Data\Ftg1" gives "D:\Data\"; a path without a separator gives an
    // empty text.
    for (qsizetype i = Path.size() - 1; i >= 0; --i)
        if (isSeparator(Path[i]))
            return Path.left(i + 1);
    return QString();
}

QString CompanyLastComponent(const QString& Path)
{
    for (qsizetype i = Path.size() - 1; i >= 0; --i)
        if (isSeparator(Path[i]))
            return Path.mid(i + 1);
    return Path;
}

TCompanyPathSplit SplitCompanyPath(const QString& Folder)
{
    TCompanyPathSplit result;
    result.Root = CompanyParentPath(Folder);
    QString c = result.Root;
    // Traced for "D:\Data\1234\bokf\admin\Ftg1": Root starts as "D:\Data\1234\bokf\admin\", the
    // "admin" level is skipped, "bokf" is found, and "1234" reads as a number, so Root becomes
    // "D:\Data\" with bureau 1234. Without "bokf", or without a positive number above it, Root
    // stays the folder's parent.
    if (sameText(CompanyLastComponent(withoutTrailingSeparator(c)), "admin"))
        c = CompanyParentPath(withoutTrailingSeparator(c));
    if (!sameText(CompanyLastComponent(withoutTrailingSeparator(c)), "bokf"))
        return result;
    c = CompanyParentPath(withoutTrailingSeparator(c));
    bool ok = false;
    const int n = CompanyLastComponent(withoutTrailingSeparator(c)).toInt(&ok, 10);
    if (ok && n > 0) {
        result.BureauNumber = n;
        result.Root = CompanyParentPath(withoutTrailingSeparator(c));
    }
    return result;
}

TSPCSCompany ReadPrmDbf(const QString& FileName)
{
    DbfTable table(FileName);
    DBFHandle h = table.handle();
    if (!h)
        dbfFailure(FileName, tDbfError.isEmpty() ? QString::fromUtf8("filen är ingen dBase-tabell") : tDbfError);
    if (DBFGetRecordCount(h) < 1)
        dbfFailure(FileName, QString::fromUtf8("tabellen har ingen post"));

    // shapelib hands every value out in one shared buffer: each is copied before the
    // next read.
    auto read = [&](const char* field) {
        const int i = DBFGetFieldIndex(h, field);
        // A missing field makes the whole file fail; it is not read as an empty value.
        if (i < 0)
            dbfFailure(FileName, platform::Format(QString::fromUtf8("fältet \"%s\" saknas"), {QString::fromLatin1(field)}));
        // Logical fields go through shapelib's logical reader and all others through the string
        // reader.
        const char* value = DBFGetFieldInfo(h, i, nullptr, nullptr, nullptr) == FTLogical
                                ? DBFReadLogicalAttribute(h, 0, i)
                                : DBFReadStringAttribute(h, 0, i);
        if (!value)
            dbfFailure(FileName, tDbfError.isEmpty() ? QString::fromUtf8("posten kan inte läsas") : tDbfError);
        // The copy keeps the value past the next read, which reuses the buffer.
        return QByteArray(value);
    };

    TSPCSCompany c;
    c.Program = platform::AnsiToString(read("prg"));
    c.Programtype = platform::AnsiToString(read("prg_type"));
    const QByteArray version = read("version").trimmed();
    bool ok = false;
    // QByteArray parses with "." as the decimal point; a text that is no number leaves Version
    // unset.
    const double v = version.toDouble(&ok);
    if (ok)
        c.Version = v;
    const QByteArray opened = read("opened").trimmed().toUpper();
    // T and Y mean open and F and N mean closed; any other text leaves Opened unset.
    if (opened == "T" || opened == "Y")
        c.Opened = true;
    else if (opened == "F" || opened == "N")
        c.Opened = false;
    c.Name = platform::AnsiToString(read("namn"));
    return c;
}

TSPCSCompany ReadFtgIni(const QString& FileName)
{
    const platform::IniFile ini(FileName, platform::IniFile::Mode::Buffered);
    const QString section = QStringLiteral("DataSource");
    TSPCSCompany c;
    c.Programtype = ini.ReadString(section, QStringLiteral("DisplayVariant"), QString());
    QString version = ini.ReadString(section, QStringLiteral("DisplayVersion"), QString());
    const platform::FormatSettings& fs = platform::formatSettings();
    // DisplayVersion always uses "."; swapping it for the locale's separator lets the locale
    // parser read "2021.1" as "2021,1" where "," is the decimal point.
    version.replace(QLatin1Char('.'), fs.decimalSeparator);
    c.Version = platform::TryStrToFloat(version, fs);
    c.Name = ini.ReadString(section, QStringLiteral("DisplayName"), QString());
    return c;
}

void TSPCSCompanyWalk::WalkFolder(const QString& Folder)
{
    // Reset, so one walker can be run again.
    m_visited.clear();
    m_aborted = false;
    // A root of only "/" keeps its separator instead of becoming empty.
    const QString root = withoutTrailingSeparator(Folder).isEmpty() ? Folder : withoutTrailingSeparator(Folder);
    // A root that does not exist holds no company; that is no problem to report.
    if (!QFileInfo::exists(root))
        return;
    walk(root, 0);
}

void TSPCSCompanyWalk::walk(const QString& Folder, int Depth)
{
    // The latched flag makes every level of the recursion return once an abort has been asked for.
    if (m_aborted || (AbortRequested && AbortRequested())) {
        m_aborted = true;
        return;
    }
    struct stat st;
    // Folders are recognised by device and inode; a folder whose stat fails is still walked.
    if (::stat(QFile::encodeName(Folder).constData(), &st) == 0
        && !m_visited.insert({static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)}).second)
        return;

    const std::unique_ptr<TFileList> list = GetFileList(Folder, QStringLiteral("*.*"), true, true);
    if (!list->Error.isEmpty()) {
        Problems << platform::Format(QStringLiteral("%s: %s"), {Folder, list->Error});
        return;
    }
    const QString prefix = platform::IncludeTrailingPathDelimiter(Folder);
    // A folder is one company, whether the accounting program describes it in one file
    // or in both: the first file that reads gives its row.
    bool found = false;
    // An abort ends the walk, also the company files of the folders walked so far.
    for (int i = 0; i < list->Count() && !m_aborted; ++i) {
        // The window's pending events are handled for every entry, so an abort asked for meanwhile
        // is seen on entering the next folder.
        foundation::Breathe();
        const QString& name = list->Strings(i);
        // The root is at depth 0, so its sub-folders are always walked and deeper ones only with
        // IncludeSubDirectories. A company file that fails to read leaves found false, so the
        // other company file is still tried.
        if ((list->GetAttr(i) & faDirectory) && (IncludeSubDirectories || Depth == 0))
            walk(prefix + name, Depth + 1);
        else if (!found && !(list->GetAttr(i) & faDirectory) && sameText(name, "prm.dbf"))
            found = addCompany(Folder, prefix + name, true);
        else if (!found && !(list->GetAttr(i) & faDirectory) && sameText(name, "Ftg.ini"))
            found = addCompany(Folder, prefix + name, false);
    }
}

bool TSPCSCompanyWalk::addCompany(const QString& Folder, const QString& FileName, bool FromDbf)
{
    TSPCSCompany c;
    try {
        c = FromDbf ? ReadPrmDbf(FileName) : ReadFtgIni(FileName);
    } catch (const platform::Exception& e) {
        Problems << e.message();
        // A file that cannot be read is reported, and the folder does not count as found yet.
        return false;
    }
    const TCompanyPathSplit split = SplitCompanyPath(Folder);
    c.Path = split.Root;
    c.SubFolder = CompanyLastComponent(Folder);
    c.FullPath = Folder;
    // In a bureau the number stands for the company and replaces the folder's own name in
    // SubFolder.
    if (split.BureauNumber > 0) {
        c.BureauID = split.BureauNumber;
        c.SubFolder = QString::number(split.BureauNumber);
    }
    Companies.push_back(std::move(c));
    return true;
}

} // namespace adk
