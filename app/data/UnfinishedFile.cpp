#include "app/data/UnfinishedFile.h"

#include "app/data/dmMain.h"
#include "platform/Ansi.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace app {

const QString kUnfinishedSuffix = QStringLiteral(".ofullbordad");

const char* const kKillAfterUnfinishedSave = "AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE";
const char* const kKillAfterMarks = "AGX_FAULT_KILL_AFTER_MARKS";

namespace {

// Beside an unfinished file: the folder of the company it was written for, in UTF-8.
QString companyFileOf(const QString& aUnfinished) { return aUnfinished + QStringLiteral(".foretag"); }

// A record left beside a published file is never read, and the next save of that name
// replaces it: a failed removal costs nothing.
void removeCompanyFile(const QString& aUnfinished) { QFile::remove(companyFileOf(aUnfinished)); }

// Makes a file's name in the folder as durable as its content: marks made for a file
// whose name a power cut could still take back would be marks for nothing sent.
void syncFolder(TData& aData, const QString& aFolder)
{
    try {
        platform::SyncFolderToDisk(aFolder);
    } catch (const platform::Exception& e) {
        aData.RapporteraFel(QStringLiteral("%s"), {e.message()});
    }
}

} // namespace

TKillSwitch::TKillSwitch(const char* aVariable)
{
    bool set = false;
    FAt = qEnvironmentVariable(aVariable).toLongLong(&set);
    if (!set)
        FAt = -1;
}

void TKillSwitch::Reached(qint64 aCount) const
{
    if (aCount == FAt)
        ::raise(SIGKILL);
}

TMarkCounter::TMarkCounter() : FKill(kKillAfterMarks) {}

void TMarkCounter::Marked()
{
    FKill.Reached(++FMarks);
}

QString SaveUnfinished(TData& aData, const QString& aName, const QStringList& aLines, const QString& aNothingMarked)
{
    const QString unfinished = aName + kUnfinishedSuffix;
    const QString folder = QFileInfo(unfinished).absolutePath();
    bool recorded = false;
    try {
        platform::SaveBytesToFile(companyFileOf(unfinished), aData.CompanyAdminFolder().toUtf8() + '\n');
        recorded = true;
        syncFolder(aData, folder);
        platform::SaveLinesToFile(unfinished, aLines);
    } catch (const platform::Exception& e) {
        if (recorded)
            removeCompanyFile(unfinished);
        aData.RapporteraFel(QStringLiteral("%s\r\n%s"), {e.message(), aNothingMarked});
    }
    syncFolder(aData, folder);
    TKillSwitch(kKillAfterUnfinishedSave).Reached(1);
    return unfinished;
}

QStringList LoadUnfinished(TData& aData, const QString& aFile)
{
    try {
        return platform::LoadLinesFromFile(aFile);
    } catch (const platform::Exception& e) {
        aData.RapporteraFel(QStringLiteral("%s"), {e.message()});
    }
}

bool PublishUnfinished(TData& aData, const QString& aUnfinished, const QStringList& aLines, bool aTakenOut)
{
    if (aTakenOut) {
        if (aLines.size() <= 1) {
            if (!QFile::remove(aUnfinished))
                aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" kunde inte tas bort."), {aUnfinished});
            removeCompanyFile(aUnfinished);
            return false;
        }
        platform::SaveLinesToFile(aUnfinished, aLines);
    }
    const QString final = aUnfinished.chopped(kUnfinishedSuffix.size());
    if (!platform::RenameNoReplace(aUnfinished, final))
        aData.RapporteraFel(QString::fromUtf8("Kunde inte döpa om filen \"%s\" till \"%s\""), {aUnfinished, final});
    removeCompanyFile(aUnfinished);
    return true;
}

QStringList UnfinishedFiles(TData& aData, const QString& aFolder, const QString& aPrefix)
{
    QStringList names = QDir(aFolder).entryList({aPrefix + QLatin1Char('*') + kUnfinishedSuffix},
                                                QDir::Files | QDir::Hidden, QDir::Name);
    names.removeIf([&](const QString& aName) {
        QFile f(companyFileOf(aFolder + aName));
        if (!f.exists())
            return false;
        // Unread, the file could be another company's.
        const bool opened = f.open(QIODevice::ReadOnly);
        QByteArray bytes = opened ? f.readAll() : QByteArray();
        if (!opened || f.error() != QFileDevice::NoError)
            aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" kunde inte läsas: %s"), {f.fileName(), f.errorString()});
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        const QString company = QString::fromUtf8(bytes);
        if (aData.IsCompanyFolder(company))
            return false;
        aData.DoLogMessage(kLogWarning, false,
                           QString::fromUtf8("Filen \"%s\" i mappen \"%s\" från en avbruten körning hör till "
                                             "företaget i mappen \"%s\" och lämnas orörd. Den slutförs vid nästa "
                                             "körning i det företaget."),
                           {aName, QDir(aFolder).dirName(), company});
        return true;
    });
    return names;
}

QString ListText(const QStringList& aItems)
{
    constexpr qsizetype kShown = 10;
    if (aItems.size() > kShown)
        return aItems.mid(0, kShown).join(QStringLiteral(", ")) + QStringLiteral(" och %1 till").arg(aItems.size() - kShown);
    if (aItems.size() <= 1)
        return aItems.join(QString());
    return aItems.mid(0, aItems.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" och ") + aItems.last();
}

} // namespace app
