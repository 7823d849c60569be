/*
 * Writes numbered output files through an unfinished stage and clears up after interrupted runs.
 * SaveUnfinished reserves a number by creating a company record, then writes the lines to the name
 * plus ".ofullbordad". PublishUnfinished renames that file to its final name, moving to the next
 * free number when the name is taken, and then drops the record. RemoveLeftovers,
 * RemoveFinishedBookings, RemoveFinishedAnswers and UnfinishedFiles act on leftovers, using the
 * record or journal's company so that only this company's files are touched. Environment variables
 * named by the kKill and kHold constants can kill the process or hold it at set points.
 */
#include "app/data/UnfinishedFile.h"

#include "app/data/AnswerJournal.h"
#include "app/data/CompanyIdentity.h"
#include "app/data/PaymentJournal.h"
#include "app/data/dmMain.h"
#include "platform/Ansi.h"
#include "platform/Format.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <functional>

namespace app {

// "X_3.txt" is staged as "X_3.txt.ofullbordad" beside its record "X_3.txt.ofullbordad.foretag".
const QString kUnfinishedSuffix = QStringLiteral(".ofullbordad");

// Each names an environment variable: a kill variable holds the count at which the process is
// killed, a hold variable a file path.
const char* const kKillAfterUnfinishedSave = "AGX_FAULT_KILL_AFTER_UNFINISHED_SAVE";
const char* const kKillAfterMarks = "AGX_FAULT_KILL_AFTER_MARKS";
const char* const kKillBeforePublish = "AGX_FAULT_KILL_BEFORE_PUBLISH";
const char* const kKillAfterPublish = "AGX_FAULT_KILL_AFTER_PUBLISH";
const char* const kHoldAfterName = "AGX_FAULT_HOLD_AFTER_NAME";
const char* const kHoldAfterUnfinishedSave = "AGX_FAULT_HOLD_AFTER_UNFINISHED_SAVE";

namespace {

// Beside an unfinished file: the folder of the company it was written for, in UTF-8.
QString companyFileOf(const QString& aUnfinished) { return aUnfinished + QStringLiteral(".foretag"); }

// A record left beside a published file is removed by the company's next run of the
// road (RemoveLeftovers): a failed removal costs nothing.
void removeCompanyFile(const QString& aUnfinished) { QFile::remove(companyFileOf(aUnfinished)); }

// A dangling symlink counts as taken: exists() follows the link and reports false, isSymLink()
// does not.
bool pathTaken(const QString& aPath)
{
    const QFileInfo f(aPath);
    return f.exists() || f.isSymLink();
}

// The company folder a record names; empty when it cannot be read.
QString companyOf(const QString& aCompanyFile)
{
    QFile f(aCompanyFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return {};
    // One trailing newline is dropped, the one SaveUnfinished appends to the record.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace

TKillSwitch::TKillSwitch(const char* aVariable)
{
    bool set = false;
    // An unset or non-numeric variable leaves FAt at -1.
    FAt = qEnvironmentVariable(aVariable).toLongLong(&set);
    if (!set)
        FAt = -1;
}

void TKillSwitch::Reached(qint64 aCount) const
{
    // SIGKILL cannot be caught, so no destructor or cleanup runs and the files stay as they are at
    // this point.
    if (aCount == FAt)
        ::raise(SIGKILL);
}

void HoldSwitchReached(const char* aVariable)
{
    // Creating the named file signals that this point is reached; the run then polls every 20 ms
    // until the file is removed. An empty variable or a file that cannot be created lets it go on
    // at once.
    const QString file = qEnvironmentVariable(aVariable);
    if (file.isEmpty())
        return;
    {
        QFile held(file);
        if (!held.open(QIODevice::WriteOnly))
            return;
    }
    while (QFileInfo::exists(file))
        QThread::msleep(20);
}

TMarkCounter::TMarkCounter() : FKill(kKillAfterMarks) {}

void TMarkCounter::Marked()
{
    // The switch fires when the count equals the variable's value: 3 kills right after the third
    // mark.
    FKill.Reached(++FMarks);
}

QString SaveUnfinished(TData& aData, const QString& aFolder, const QString& aPrefix, const QStringList& aLines,
                       const QString& aNothingMarked)
{
    // Encoded once, so every try writes the same bytes.
    const QByteArray bytes = platform::EncodeText(platform::JoinLines(aLines));
    const QByteArray company = aData.CompanyRecord().toUtf8() + '\n';
    QString unfinished;
    QString reserved;
    try {
        for (int tries = 0; unfinished.isEmpty(); ++tries) {
            const QString name = aData.CheckFileName(aFolder, aPrefix, QString(), QStringLiteral(".txt"));
            // The 1001st name raises rather than looping forever in a folder whose names keep
            // clashing.
            if (tries == 1000)
                throw platform::Exception(
                    platform::Format(QString::fromUtf8("Det finns inget ledigt namn för filen \"%s\"."), {name}));
            HoldSwitchReached(kHoldAfterName);
            const QString candidate = name + kUnfinishedSuffix;
            // The record takes the number: another run that chose it too finds it taken.
            if (!platform::CreateNewFile(companyFileOf(candidate), company))
                continue;
            reserved = candidate;
            // The record's creation reaches disk before the data file is written.
            platform::SyncFolderToDisk(aFolder);
            // A run that published a file of the number gave up its record just before.
            if (pathTaken(name) || !platform::CreateNewFile(candidate, bytes)) {
                // Giving the number back clears reserved, so a later failure does not remove a
                // record this call no longer owns.
                removeCompanyFile(candidate);
                reserved.clear();
                continue;
            }
            unfinished = candidate;
        }
        // The data file is on disk before the name is returned.
        platform::SyncFolderToDisk(aFolder);
    } catch (const platform::Exception& e) {
        // Only what this call created is removed: the data file if it was written, then its
        // record.
        if (!reserved.isEmpty()) {
            if (!unfinished.isEmpty())
                QFile::remove(unfinished);
            removeCompanyFile(reserved);
        }
        aData.RapporteraFel(QStringLiteral("%s\r\n%s"), {e.message(), aNothingMarked});
    }
    // On success both syncs come first, so a kill here leaves a complete unfinished file and
    // record.
    TKillSwitch(kKillAfterUnfinishedSave).Reached(1);
    HoldSwitchReached(kHoldAfterUnfinishedSave);
    return unfinished;
}

QString SaveNewNumberedFile(TData& aData, const QString& aFolder, const QString& aPrefix, const QString& aExt,
                            const QByteArray& aBytes)
{
    // No record is used here: a name another run took just makes CheckFileName supply another, and
    // after 1001 failures this raises.
    for (int tries = 0;; ++tries) {
        const QString name = aData.CheckFileName(aFolder, aPrefix, QString(), aExt);
        if (platform::CreateNewFile(name, aBytes))
            return name;
        if (tries == 1000)
            throw platform::Exception(
                platform::Format(QString::fromUtf8("Det finns inget ledigt namn för filen \"%s\"."), {name}));
    }
}

QStringList LoadUnfinished(TData& aData, const QString& aFile)
{
    try {
        return platform::LoadLinesFromFile(aFile);
    } catch (const platform::Exception& e) {
        aData.RapporteraFel(QStringLiteral("%s"), {e.message()});
    }
}

QString PublishUnfinished(TData& aData, const QString& aUnfinished, const QStringList& aLines, bool aTakenOut,
                          const std::function<void(const QString&)>& aRenamed)
{
    if (aTakenOut) {
        // With one line or none left after taking lines out, the unfinished file and its record
        // are removed and an empty name returned; otherwise the remaining lines overwrite the file
        // first.
        if (aLines.size() <= 1) {
            if (!QFile::remove(aUnfinished))
                aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" kunde inte tas bort."), {aUnfinished});
            removeCompanyFile(aUnfinished);
            return {};
        }
        platform::SaveLinesToFile(aUnfinished, aLines);
    }
    const QString wished = aUnfinished.chopped(kUnfinishedSuffix.size());
    QString final = wished;
    // "<prefix><date>_<number>.txt": a taken name gives way to the next free number.
    static const QRegularExpression numbered(QStringLiteral("^(.*_)(\\d+)(\\.[^./]*)$"));
    // "rapport_7.txt" captures "rapport_", "7", ".txt", so a clash tries _8, _9 and so on; a name
    // without that shape gets no other number and a clash is reported.
    const QRegularExpressionMatch m = numbered.match(wished);
    const TKillSwitch kill(kKillBeforePublish);
    for (int n = m.hasMatch() ? m.captured(2).toInt() : 0, tries = 1;; ++tries) {
        // The caller hears each target name before its rename is tried.
        if (aRenamed)
            aRenamed(final);
        // The kill count is the try number: 1 kills before the first rename, 2 before the second.
        kill.Reached(tries);
        if (platform::RenameNoReplace(aUnfinished, final))
            break;
        // Failures other than a taken name, and clashes of an unnumbered name or past number
        // 100000, go to RapporteraFel.
        if (errno != EEXIST || !m.hasMatch() || n > 100000)
            aData.RapporteraFel(QString::fromUtf8("Kunde inte döpa om filen \"%s\" till \"%s\""), {aUnfinished, final});
        // A number is skipped while its final name, its unfinished form or its record exists, so a
        // number another run's save reserved is not taken from it.
        do
            final = m.captured(1) + QString::number(++n) + m.captured(3);
        while (pathTaken(final) || pathTaken(final + kUnfinishedSuffix) || pathTaken(companyFileOf(final + kUnfinishedSuffix)));
    }
    TKillSwitch(kKillAfterPublish).Reached(1);
    // Dropped only after the rename; a kill in between leaves a record with no unfinished file,
    // which RemoveLeftovers later removes.
    removeCompanyFile(aUnfinished);
    if (final != wished)
        aData.DoLogMessage(kLogWarning, false,
                           QString::fromUtf8("Det finns redan en fil med namnet \"%s\" i mappen \"%s\". Filen "
                                             "\"%s\" fick namnet \"%s\"."),
                           {QFileInfo(wished).fileName(), QFileInfo(wished).dir().dirName(),
                            QFileInfo(aUnfinished).fileName(), QFileInfo(final).fileName()});
    return final;
}

void RemoveLeftovers(TData& aData, const QString& aFolder, const QString& aPrefix)
{
    const QString tag = platform::SideCopyTag();
    QStringList removed;
    // Side copies are removed only when the platform gives a tag; their names are logged with the
    // records below.
    if (!tag.isEmpty())
        removed = platform::RemoveSideCopies(aFolder, aPrefix, tag);
    const QDir dir(aFolder);
    const QString companySuffix = companyFileOf(kUnfinishedSuffix);
    for (const QString& name : dir.entryList({aPrefix + QLatin1Char('*') + companySuffix}, QDir::Files | QDir::Hidden,
                                             QDir::Name)) {
        // Chopping "X.ofullbordad.foretag" by the length of ".foretag" gives the unfinished file
        // "X.ofullbordad".
        const QString unfinished = dir.filePath(name.chopped(companySuffix.size() - kUnfinishedSuffix.size()));
        // Another company's record may belong to a save of its own under way.
        if (pathTaken(unfinished) || !aData.IsCompanyFolder(companyOf(dir.filePath(name))))
            continue;
        // A record is removed only when its unfinished file is gone and it names this company.
        if (QFile::remove(dir.filePath(name)))
            removed << name;
    }
    // One warning per removed file, after the whole scan.
    for (const QString& name : removed)
        aData.DoLogMessage(kLogWarning, false,
                           QString::fromUtf8("Filen \"%s\" i mappen \"%s\" blev kvar efter en avbruten körning och "
                                             "har tagits bort."),
                           {name, dir.dirName()});
}

namespace {

// Removes this company's journals of extension aExt in aFolder whose file is gone and
// whose every change was made (aDone, given the journal's file; it raises on a journal
// it cannot load, which is not ours to judge), logging aSaid with the journal's name,
// the folder and the file's name.
void removeFinishedJournals(TData& aData, const QString& aFolder, const QString& aExt,
                            const std::function<bool(const QString&)>& aDone,
                            const std::function<bool(const QString&)>& aRemove, const QString& aSaid)
{
    const QDir dir(aFolder);
    for (const QString& name : dir.entryList({QLatin1Char('*') + aExt}, QDir::Files | QDir::Hidden, QDir::Name)) {
        // Stripping the extension gives the file the journal was kept for.
        const QString file = dir.filePath(name.chopped(aExt.size()));
        // A journal is kept while its file exists.
        if (pathTaken(file))
            continue;
        try {
            if (!aDone(file))
                continue;
        } catch (const platform::Exception&) {
            // A journal aDone cannot judge is left, and the scan goes on with the rest.
            continue;
        }
        // Logged only when the removal succeeds.
        if (aRemove(file))
            aData.DoLogMessage(kLogWarning, false, aSaid, {name, dir.dirName(), QFileInfo(file).fileName()});
    }
}

} // namespace

void RemoveFinishedBookings(TData& aData, const QString& aFolder)
{
    // FileFor of an empty name yields just the journal extension the scan matches.
    removeFinishedJournals(
        aData, aFolder, TPaymentJournal::FileFor(QString()),
        [&](const QString& report) {
            const TPaymentJournal journal = TPaymentJournal::Load(report);
            // Finished means this company's journal with every payment booked.
            return aData.IsCompanyFolder(journal.Company()) && journal.BookedCount() == journal.Payments().size();
        },
        [](const QString& report) { return TPaymentJournal::Remove(report); },
        QString::fromUtf8("Filen \"%s\" i mappen \"%s\" blev kvar efter en avbruten körning, där alla dess "
                          "inbetalningar bokfördes, och har tagits bort."));
}

void RemoveFinishedAnswers(TData& aData, const QString& aFolder)
{
    removeFinishedJournals(
        aData, aFolder, TAnswerJournal::FileFor(QString()),
        [&](const QString& file) {
            const TAnswerJournal journal = TAnswerJournal::Load(file);
            // Finished means this company's journal with no record left unwritten.
            return aData.IsCompanyFolder(journal.Company()) && journal.UnwrittenCount() == 0;
        },
        [](const QString& file) { return TAnswerJournal::Remove(file); },
        QString::fromUtf8("Filen \"%s\" i mappen \"%s\" blev kvar efter en avbruten körning, där filen \"%s\" "
                          "lästes in helt, och har tagits bort."));
}

QStringList UnfinishedFiles(TData& aData, const QString& aFolder, const QString& aPrefix)
{
    QStringList names = QDir(aFolder).entryList({aPrefix + QLatin1Char('*') + kUnfinishedSuffix},
                                                QDir::Files | QDir::Hidden, QDir::Name);
    // Files without a record, or whose record names this company, are kept; another company's are
    // dropped with a warning.
    names.removeIf([&](const QString& aName) {
        QFile f(companyFileOf(aFolder + aName));
        if (!f.exists())
            return false;
        // Unread, the file could be another company's.
        const bool opened = f.open(QIODevice::ReadOnly);
        QByteArray bytes = opened ? f.readAll() : QByteArray();
        // An open or read failure goes to RapporteraFel with the file's error text.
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
                           {aName, QDir(aFolder).dirName(), CompanyRecordText(company)});
        return true;
    });
    return names;
}

} // namespace app
