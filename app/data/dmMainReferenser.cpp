// TData: references rewritten in bank files the accounting program imports as they are
// (BGMAX, Total-IN, its own reconciliation file), and the clean-up of Handelsbanken
// references while such a file is converted.
#include "app/data/dmMain.h"

#include "app/data/UnfinishedFile.h"

#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCRecords.h"
#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace app {

namespace {
// The reference field of a reconciliation payment record.
constexpr int kAvprickRefFirst = 29;
// The field spans 25 characters (53 − 29 + 1).
constexpr int kAvprickRefLast = 53;
} // namespace

// Writes the lines into the kFolderToAdmin folder under the wished name, or else under "stem
// (n).suffix" for the first free n up to 10000. If a file there already holds the same bytes, its
// path is returned without writing. For example, "bgmax.txt" taken by other content is tried next
// as "bgmax (2).txt". Returns the path written or reused.
QString TData::saveForAdmin(const QString& aFile, const QStringList& aLines)
{
    // A file there may not have been imported yet: it is never replaced.
    const QString folder = FilesRootDir() + kFolderToAdmin + QLatin1Char('/');
    const QFileInfo wished(aFile);
    const QString name = wished.fileName();
    // QFileInfo::suffix is the part after the last dot, so "a.tar.gz" gives ".gz" and the stem
    // "a.tar". A name without a dot gets no suffix.
    const QString suffix = wished.suffix().isEmpty() ? QString() : QLatin1Char('.') + wished.suffix();
    const QString stem = name.chopped(suffix.size());
    // The text is encoded once, so the byte comparison below checks exactly what would have been
    // written.
    const QByteArray bytes = platform::EncodeText(platform::JoinLines(aLines));
    constexpr int kTries = 10000;
    for (int n = 1; n <= kTries; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        const QString path = folder + candidate;
        const QFileInfo there(path);
        // A symbolic link whose target is gone reports exists() as false. It is still counted as
        // taken, so the write does not go through it.
        if (!there.exists() && !there.isSymLink()) {
            platform::SaveBytesToFile(path, bytes);
            if (n > 1)
                DoLogMessage(kLogWarning, false,
                             QString::fromUtf8("Det finns redan en annan fil med namnet \"%s\" i mappen \"%s\". Den "
                                               "nya filen heter \"%s\"."),
                             {name, kFolderToAdmin, candidate});
            return path;
        }
        // Sizes are compared first, so only files that may match are read in full.
        if (!there.isFile() || there.size() != bytes.size())
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes) {
            DoLogMessage(kLogWarning, false,
                         QString::fromUtf8("Filen \"%s\" finns redan i mappen \"%s\" med samma innehåll och skrivs "
                                           "inte igen."),
                         {candidate, kFolderToAdmin});
            return path;
        }
    }
    // Reached only when all 10000 names hold other content.
    RapporteraFel(QString::fromUtf8("Det finns inget ledigt namn för filen \"%s\" i mappen \"%s\"."),
                  {name, kFolderToAdmin});
}

// Returns true only when the file has text, the engine converted its references and a copy was
// saved for import. An all-blank file or a kind the engine does not convert returns false and
// saves nothing.
bool TData::CheckRefsInFile(const QString& aFile)
{
    RemoveLeftovers(*this, FilesRootDir() + kFolderToAdmin + QLatin1Char('/'), QString());
    QStringList lines = platform::LoadLinesFromFile(aFile);
    DoLogMessage(kLogHeading, false, QStringLiteral("--- Kontrollerar referenser ---"));
    if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); })) {
        DoLogMessage(kLogWarning, false, QString::fromUtf8("Filen \"%s\" är tom: inga referenser har kontrollerats."),
                     {QFileInfo(aFile).fileName()});
        return false;
    }
    // A kind of file whose references are not checked is logged by the engine; a copy of
    // it in "Till Admin" would pass for a checked one.
    if (FBG->ConvertReferences(lines) == 0)
        return false;
    const QString written = saveForAdmin(aFile, lines);
    DoLogMessage(kLogDone, false,
                 QString::fromUtf8("Filen \"%s\" ligger nu i mappen \"%s\" och kan läsas in i Visma Administration."),
                 {QFileInfo(written).fileName(), kFolderToAdmin});
    return true;
}

// Unlike CheckRefsInFile, neither the file's emptiness nor the engine's result is checked, so the
// converted lines are always saved.
void TData::_CheckTotalInFile(const QString& aFile)
{
    QStringList lines = platform::LoadLinesFromFile(aFile);
    FBG->ConvertReferencesInTotalIn(lines);
    saveForAdmin(aFile, lines);
}

// Follows the same path as _CheckTotalInFile, for a reconciliation file.
void TData::CheckOffprickingFile(const QString& aFile)
{
    QStringList lines = platform::LoadLinesFromFile(aFile);
    FBG->ConvertReferencesInAvprickningsfil(lines);
    saveForAdmin(aFile, lines);
}

// Replaces aReference with the result of the Handelsbanken "Ordernr RegExp" setting. The original,
// the result, the destination line, the amount and the date are logged as a row in FRefWashing, so
// ConvertedToAvprick can show and write them later.
void TData::CleanupHandelsbankenRef(bgc::TBankGiroObject*, QString& aReference, const QString& Belopp,
                                    const QString& Betalningsdag, int aDestLineNo)
{
    const QString cleaned =
        cleanedReference(FHandelsbankenInstallningar.FieldByName(QStringLiteral("Ordernr RegExp"))->AsString(), aReference);
    FRefWashing.Append();
    try {
        FRefWashing.FieldByName(QStringLiteral("OrgRef"))->SetAsString(aReference);
        FRefWashing.FieldByName(QStringLiteral("Ref"))->SetAsString(cleaned);
        FRefWashing.FieldByName(QStringLiteral("LineNo"))->SetAsInteger(aDestLineNo);
        FRefWashing.FieldByName(QStringLiteral("Belopp"))->SetAsString(Belopp);
        FRefWashing.FieldByName(QStringLiteral("Datum"))->SetAsString(Betalningsdag);
        FRefWashing.Post();
    } catch (...) {
        // The half-made row is dropped before rethrowing, so FRefWashing is not left in insert
        // mode and aReference stays unchanged.
        FRefWashing.Cancel();
        throw;
    }
    aReference = cleaned;
}

// Acts on Handelsbanken files only. It shows the logged references in the dialog, where they may
// be changed, then writes each row's Ref into the reference field of the line numbered by LineNo.
// Finally it empties the log for the next file.
void TData::ConvertedToAvprick(bgc::TBankGiroObject* Sender, QStringList& aConvertedLines)
{
    if (!Sender || Sender->Filtyp() != bgc::sftHandelsbanken)
        return;
    // The cursor is put on the first row before the dialog gets the dataset.
    FRefWashing.First();
    if (ConvertedRefsDialog)
        ConvertedRefsDialog(FRefWashing);
    const platform::TField* ref = FRefWashing.FieldByName(QStringLiteral("Ref"));
    const platform::TField* lineNo = FRefWashing.FieldByName(QStringLiteral("LineNo"));
    const QString blank(kAvprickRefLast - kAvprickRefFirst + 1, QLatin1Char(' '));
    for (FRefWashing.First(); !FRefWashing.Eof(); FRefWashing.Next()) {
        const int i = lineNo->AsInteger();
        // Line numbers outside the converted lines are skipped.
        if (i < 0 || i >= aConvertedLines.size())
            continue;
        // The field is blanked first: a reference made shorter in the dialog must not keep
        // the tail of the longer one.
        QString& line = aConvertedLines[i];
        line = bgc::SetTextPart(bgc::SetTextPart(line, blank, kAvprickRefFirst, kAvprickRefLast), ref->AsString(),
                                kAvprickRefFirst, kAvprickRefLast);
    }
    // The log is emptied only on the Handelsbanken path.
    FRefWashing.EmptyDataSet();
}

} // namespace app
