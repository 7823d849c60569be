// TData: the connection to the accounting company (its API and SQL), the common files,
// the warning about another company folder, and the folders of the bank files.
#include "app/data/dmMain.h"

#include "app/data/CompanyIdentity.h"
#include "app/data/CompanyLock.h"
#include "adklink/AdkInfo.h"
#include "foundation/AdoUtils.h"
#include "platform/DateTime.h"
#include "platform/SaveFile.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/SysUtils.h"
#include "foundation/WinUtil.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace app {

// Names of the subfolders of the files root. CreateFileFolders makes the bank, e-invoice, template
// and admin folders. XmlMedgivandeFolder makes the mandate folder. kFolderProcessed is put beside
// each processed file, not below the root.
const QString kFolderFromBGC = QString::fromUtf8("Från BGC");
const QString kFolderToBGC = QStringLiteral("Till BGC");
const QString kFolderToAdmin = QStringLiteral("Till Admin");
const QString kFolderEInvoices = QStringLiteral("e-aviseringar");
const QString kFolderTemplates = QStringLiteral("Mallar");
const QString kFolderXmlMandates = QString::fromUtf8("Hämtade medgivanden");
const QString kFolderProcessed = QStringLiteral("Behandlade");

// True when any folder in the file's location equals kFolderProcessed, ignoring case. Example:
// with root /d/Behandlade/F, the file /d/Behandlade/F/In/x.txt leaves only "/In" to check, so the
// result is false.
bool InProcessedFolder(const QString& aFile, const QString& aFilesRoot)
{
    const QFileInfo file(aFile);
    QString folder = QDir::cleanPath(file.absolutePath());
    // Below the files folder only the folders there count: a files folder kept in a
    // folder that happens to be named so holds unprocessed files too. The root is compared
    // as the file system has it, however either path is written.
    if (!aFilesRoot.isEmpty()) {
        // canonicalFilePath resolves links and returns an empty string for a path that does not
        // exist. When either path is empty, the whole absolute path is checked instead.
        const QString root = QFileInfo(QDir::cleanPath(QFileInfo(aFilesRoot).absoluteFilePath())).canonicalFilePath();
        const QString at = QFileInfo(folder).canonicalFilePath();
        // The '/' after root stops a sibling such as "F2" from counting as below root "F". A file
        // directly in the root leaves an empty remainder, which gives false.
        if (!root.isEmpty() && !at.isEmpty() && (at == root || at.startsWith(root + QLatin1Char('/'))))
            folder = at.mid(root.size());
    }
    const QStringList folders = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(folders.cbegin(), folders.cend(), [](const QString& name) {
        return name.compare(kFolderProcessed, Qt::CaseInsensitive) == 0;
    });
}

// Pairs of description and pattern separated by '|', with the patterns of one entry separated by
// ';'.
const QString kOpenAutoGiroDialogFilter =
    QStringLiteral("AutoGiro-filer (*.bgc, *.txt, *.ut, *.out)|*.bgc;*.txt;*.ut;*.out|Alla filer (*.*)|*.*");

namespace {

// makeFolder fills the two %s with the caller's tag and the folder.
const QString kFolderProblem = QString::fromUtf8("%s: Problem uppstod när mappen \"%s\" skulle skapas.");

// A path that exists as anything, a dangling link included.
bool pathTaken(const QString& path)
{
    // lstat does not follow the last link. A dangling symbolic link therefore counts as taken,
    // which a check that follows links would miss.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}


// The file's name in "Behandlade" beside it, the time stamp taking the place of the
// extension's dot; a number n above 1 follows the stamp as " (n)".
QString processedName(const QString& aFile, const QString& aStamp, int aNumber = 1)
{
    const QFileInfo fi(aFile);
    const QString name = fi.fileName();
    // lastIndexOf keeps earlier dots in the base, and a name with no dot gets no extension.
    // Example: /f/a.b.txt with stamp S and number 3 gives /f/Behandlade/a.b S (3).txt.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    return platform::IncludeTrailingPathDelimiter(fi.path()) + kFolderProcessed + QLatin1Char('/') + base
           + QLatin1Char(' ') + aStamp + (aNumber > 1 ? QStringLiteral(" (%1)").arg(aNumber) : QString()) + ext;
}

QString processedStamp()
{
    return platform::FormatDateTime(QStringLiteral("yyyymmdd_hhnnss"), platform::Now());
}

} // namespace

// Only the line holding %s receives the payer column in ConnectToAdmin. The other lines are
// formatted without arguments.
const QStringList& TData::KundLookupTemplate()
{
    static const QStringList text = {
        QStringLiteral("select"), QStringLiteral("  kundnr, namn, orgnr"), QStringLiteral("from"),
        QStringLiteral("  kund"), QStringLiteral("where"), QStringLiteral("  %s = :betalarnr or"),
        QStringLiteral("  orgnr = :orgnrustreck or"), QStringLiteral("  orgnr = :orgnrmstreck"),
    };
    return text;
}

void TData::createQueries()
{
    FOdbcPrm.SetName(QStringLiteral("OdbcPrm"));
    FOdbcPrm.SetConnection(&FOdbcDb);
    FOdbcPrm.SetSQL({QStringLiteral("select"), QStringLiteral("  *"), QStringLiteral("from"), QStringLiteral("  prm")});

    FKundLookup.SetName(QStringLiteral("KundLookup"));
    // The lookup gets no SQL here, because the payer column is known only once ConnectToAdmin
    // reads the settings.
    FKundLookup.SetConnection(&FOdbcDb);

    createInvoiceQueries();
}

// ---- The connection -------------------------------------------------------------------

bool TData::ConnectToAdmin(const QString& aFolder, const QString& aUser, const QString& aPassword, bool aReport)
{
    // Both are cleared first, so ReportConnectError shows only this attempt's error.
    FConnectError.clear();
    FConnectErrorTold = false;
    try {
        // Folder and user are changed only while disconnected. An empty folder or user keeps the
        // one already set, and the password is set only together with a user.
        FAdkDatabase.SetConnected(false);
        if (!aFolder.isEmpty())
            FAdkDatabase.SetCompanyPath(aFolder);
        if (!aUser.isEmpty()) {
            FAdkDatabase.SetUsername(aUser);
            FAdkDatabase.SetPassword(aPassword);
        }
        FCompanyAdminFolder = FAdkDatabase.CompanyPath();
        // When the company folder cannot be reached, the method returns before FConnectError is
        // set. Nothing is reported, and the result is what Connected() gives after the close
        // above.
        if (!foundation::IsDirAccessible(FCompanyAdminFolder))
            return FAdkDatabase.Connected();

        FAdkDatabase.SetConnected(true);

        FOdbcDb.Close();
        if (FAdkDatabase.IsSQLDb()) {
            const auto setting = [this](const char* name) {
                return FIntegrationSqlUserInfo.FieldByName(QString::fromLatin1(name))->AsString();
            };
            QString user, password;
            // Mode 1 uses the stored SQL login. Mode 2 joins the database name and the company
            // user name, so database D and user U give "D_U". Any other mode leaves the user
            // empty, and user.isEmpty() is then passed as the last argument.
            switch (FIntegrationSqlUserInfo.FieldByName(QStringLiteral("CompanySqlAuthMode"))->AsInteger()) {
            case 1:
                user = setting("CompanySqlUserName");
                password = setting("CompanySqlPassword");
                break;
            case 2:
                user = FAdkDatabase.SQLDbName() + QLatin1Char('_') + setting("CompanyUserName");
                password = setting("CompanyPassword");
                break;
            default:
                break;
            }
            FOdbcDb.SetConnectionString(foundation::BuildSqlServerConnStr(
                QString(), FAdkDatabase.SQLServerName(), FAdkDatabase.SQLDbName(), user, password, user.isEmpty()));
        } else {
            FOdbcDb.SetConnectionString(foundation::BuildAdminConnStr(QString(), FCompanyAdminFolder, 0));
        }
        FOdbcDb.Open();
        // A failed SQL open is only logged. The method carries on, and its result still follows
        // the company connection.
        if (!FOdbcDb.Connected()) {
            DoLogMessage(kLogError, false,
                         QString::fromUtf8("Kopplingen till Visma Administrationdatabasen via sql är inte öppen."));
            DoLogMessage(kLogInfo, false, QStringLiteral("%s"), {FCompanyAdminFolder});
        }

        const adk::TAdkInfo info;
        FGemensammaFilerDb.Close();
        // The common-files database is closed and reopened on every connect, at the location
        // TAdkInfo gives.
        FGemensammaFilerDb.SetConnectionString(foundation::BuildAdminConnStr(QString(), info.CommonFiles(), 0));
        FGemensammaFilerDb.Open();

        QString payerColumn = GetMappedFieldNameByID(
            FAutoGiroInstallningar.FieldByName(QString::fromUtf8("Betalarnrfält"))->AsInteger());
        // The mapping yields no column, so KUNDNR is used. A column C turns the template line into
        // "  C = :betalarnr or".
        if (payerColumn.isEmpty())
            payerColumn = QStringLiteral("KUNDNR");
        QStringList lookup;
        for (const QString& line : KundLookupTemplate())
            lookup << platform::Format(line, line.contains(QLatin1String("%s")) ? platform::FmtArgs{payerColumn}
                                                                               : platform::FmtArgs{});
        FKundLookup.SetSQL(lookup);

        // Reopened so that prm is read through the connection just made.
        FOdbcPrm.Close();
        FOdbcPrm.Open();
        for (adk::TAdkDataSet* ds : {FAdkKunder.get(), FAdkFakturor.get(), FAdkFtgInstallningar.get(),
                                     FAdkBetvillk.get(), FAdkBetalsatt.get()})
            ds->MakeOpen();

        // The company's payment terms are updated only when the check fails.
        if (!CheckPaymentTerms())
            UpdatePaymentTermsInAdmin();

        FCompanyName = FAdkFtgInstallningar->FieldByAdkIndex(0)->AsString();
    } catch (const std::exception& e) {
        const auto* pe = dynamic_cast<const platform::Exception*>(&e);
        const QString reason = pe ? pe->message() : QString::fromUtf8(e.what());
        FConnectError = platform::Format(
            QString::fromUtf8("Ett fel uppstod när programmet skulle ansluta till Visma Integration: %s"), {reason});
        if (aReport)
            ReportConnectError();
    }
    return FAdkDatabase.Connected();
}

void TData::ReportConnectError()
{
    // std::exchange sets the flag and returns its old value. Each connect error is therefore
    // logged and shown at most once.
    if (FConnectError.isEmpty() || std::exchange(FConnectErrorTold, true))
        return;
    DoLogMessage(kLogError, false, QStringLiteral("%s"), {FConnectError});
    foundation::SvMessageDlg(FConnectError, platform::MsgDlgType::mtError, platform::Buttons(platform::mbOK), 0);
}

void TData::DisconnectFromAdmin()
{
    FAdkDatabase.SetConnected(false);
}

std::unique_ptr<TCompanyLock> TData::LockCompany(const QString& aFolder)
{
    // An empty folder means the current company. The lock is returned as null when the folder
    // cannot be reached; otherwise the caller owns the lock object.
    const QString folder = aFolder.isEmpty() ? FAdkDatabase.CompanyPath() : aFolder;
    if (!foundation::IsDirAccessible(folder))
        return nullptr;
    return std::make_unique<TCompanyLock>(folder);
}

void TData::CheckAdminFolderMissmatch()
{
    // The company name is always logged as a heading. Warnings follow only when SameCompanyFolder
    // finds that the last-used folder and the configured folder differ.
    DoLogMessage(kLogHeading, false, QStringLiteral("*** %s ***"), {FCompanyName});
    const adk::TAdkInfo info;
    const QString last = info.LastCompany();
    const QString configured = FSokvagar.FieldByName(QStringLiteral("Admin Foretag"))->AsString();
    if (SameCompanyFolder(last, configured))
        return;
    DoLogMessage(kLogWarning, false, QStringLiteral("--- Olika företagsmappar används ---"));
    DoLogMessage(kLogWarning, false, QString::fromUtf8("Senast använd i Visma Administration: \"%s\" (%s)"),
                 {foundation::GetLastPathComponent(last), last});
    DoLogMessage(kLogWarning, false, QString::fromUtf8("Inställd i Mirelkovand AutoGiro: \"%s\" (%s)"),
                 {foundation::GetLastPathComponent(configured), configured});
}

// ---- Folders --------------------------------------------------------------------------

QString TData::makeFolder(const QString& aFolder, const QString& aTag)
{
    // mkpath creates missing parents and succeeds when the folder already exists. A failure is
    // only logged and the path is still returned, so callers go on and meet the error when they
    // use the files.
    if (!QDir().mkpath(aFolder))
        DoLogMessage(kLogError, false, kFolderProblem, {aTag, aFolder});
    return aFolder;
}

QString TData::filesRootName() const
{
    // The root always ends with a delimiter. With a company subfolder, a root of "R/" and
    // subfolder X give "R/Företag/X/".
    QString root = platform::IncludeTrailingPathDelimiter(FSokvagar.FieldByName(QStringLiteral("Filer"))->AsString());
    if (!FCompanySubFolder.isEmpty())
        root += QString::fromUtf8("Företag/") + FCompanySubFolder + QLatin1Char('/');
    return root;
}

bool TData::IsCompanyFolder(const QString& aFolder) const
{
    return IsRecordOfCompany(aFolder, FCompanyAdminFolder);
}

QString TData::CompanyRecord() const
{
    return app::CompanyRecord(FCompanyAdminFolder);
}

QString TData::FilesRootDir()
{
    // The root is created on every call, so the paths built on it have their parent.
    return makeFolder(filesRootName(), QStringLiteral("GetFilesRootDir"));
}

QString TData::XmlMedgivandeFolder()
{
    return makeFolder(FilesRootDir() + kFolderXmlMandates + QLatin1Char('/'), QStringLiteral("GetXmlMedgivFolder"));
}

void TData::CreateFileFolders()
{
    const QString root = filesRootName();
    const struct {
        QString folder;
        const char* tag;
    } folders[] = {
        {root, "SaveSettings/Filer"},
        {root + kFolderFromBGC, "SaveSettings/FOLDER_FROM_BGC"},
        {root + kFolderEInvoices, "SaveSettings/FOLDER_EINVOICES"},
        {root + kFolderTemplates, "SaveSettings/FOLDER_TEMPLATES"},
        {root + kFolderToBGC, "SaveSettings/FOLDER_TO_BGC"},
        {root + kFolderToAdmin, "SaveSettings/FOLDER_TO_LEGACY"},
    };
    // Each folder is created with its own log tag, and a failing folder does not stop the rest.
    for (const auto& f : folders)
        makeFolder(f.folder, QString::fromLatin1(f.tag));
}

QString TData::CheckFileName(const QString& Folder, const QString& Prefix, const QString& Suffix, const QString& Ext)
{
    const QString folder = platform::IncludeTrailingPathDelimiter(Folder);
    // Numbers are tried from 1 after today's date, giving Prefix<date>_1 Suffix Ext, then _2 and
    // so on. A number is free only when the name, its unfinished variant and the ".foretag"
    // variant are all absent.
    for (int n = 1;; ++n) {
        const QString name = folder + Prefix + platform::FormatDateTime(QStringLiteral("yymmdd"), platform::Date())
                             + QLatin1Char('_') + QString::number(n) + Suffix + Ext;
        if (!pathTaken(name) && !pathTaken(name + kUnfinishedSuffix)
            && !pathTaken(name + kUnfinishedSuffix + QStringLiteral(".foretag")))
            return name;
    }
}

QString TData::GetProcessedFileName(const QString& aFile)
{
    // The Behandlade folder is created here, but the name is not checked for being free;
    // renameIntoProcessed does that.
    const QString name = processedName(aFile, processedStamp());
    makeFolder(QFileInfo(name).path(), QStringLiteral("GetProcessedFileName()"));
    return name;
}

bool TData::renameIntoProcessed(const QString& aFile, bool aOwnNameFirst, const QString& aTag, QString& aTarget)
{
    // Chosen where the processed files lie (or in a folder the user keeps below them), it
    // is one of them: a "Behandlade" below it would hide it one level further down.
    if (InProcessedFolder(aFile, filesRootName())) {
        // aTarget is set on every path, including failure, so the caller can name the last target
        // tried.
        aTarget = aFile;
        DoLogMessage(kLogInfo, false, QString::fromUtf8("Filen \"%s\" ligger redan i mappen \"%s\" och ligger kvar där."),
                     {QFileInfo(aFile).fileName(), QDir::toNativeSeparators(QFileInfo(aFile).absolutePath())});
        return true;
    }
    // One stamp serves every try, so all numbered names share the same time.
    const QString stamp = processedStamp();
    const QString folder = makeFolder(QFileInfo(processedName(aFile, stamp)).path(), aTag);
    // A name taken (a file processed in the same second, or put there) gives way to the
    // next: the stamp, then " (2)", " (3)"... after it. The rename itself refuses a taken
    // name, so nothing there is ever replaced, whoever takes a name meanwhile.
    for (int n = aOwnNameFirst ? 0 : 1;; ++n) {
        // With aOwnNameFirst, n 0 tries the file's plain name first. Then come the stamped name (n
        // 1), " (2)" and so on.
        aTarget = n == 0 ? folder + QLatin1Char('/') + QFileInfo(aFile).fileName() : processedName(aFile, stamp, n);
        if (platform::RenameNoReplace(aFile, aTarget))
            return true;
        // Only an existing target moves the loop on to the next name. Any other error, or more
        // than 10000 taken names, gives up.
        if (errno != EEXIST || n > 10000)
            return false;
    }
}

void TData::MoveProcessedFile(const QString& aFile)
{
    try {
        QString target;
        // Both rename failures and exceptions are reported here rather than passed to the caller.
        if (!renameIntoProcessed(aFile, false, QStringLiteral("MoveProcessedFile"), target))
            RapporteraFel(QString::fromUtf8("Kunde inte döpa om filen \"%s\" till \"%s\""), {aFile, target});
    } catch (const platform::Exception& e) {
        RapporteraFelOm(QStringLiteral("MoveProcessedFile(): Fel uppstod: %s"), e);
    }
}

} // namespace app
