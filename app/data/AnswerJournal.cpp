/*
 * Keeps a journal next to an AutoGiro answer file (its name plus ".inforing") recording, for an
 * interrupted read, which customer choices have been written and whether the log file has their
 * rows. Begin builds the state in memory, and Save writes the header, one record line per choice,
 * a count line and a line per applied choice. RecordApplied and RecordLogged each append a line as
 * the work goes on. Load replays the file to rebuild that state and calls damaged on the first
 * inconsistent line.
 */
#include "app/data/AnswerJournal.h"

#include "app/data/FileJournal.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace app {

namespace {

const QByteArray kKind = "AutoGiro medgivandesvar 1";
const QByteArray kRecordTag = "Post ";      // a kind letter, then the customer's number
const QByteArray kCountTag = "Antal ";
const QByteArray kAppliedTag = "Inford ";
// Written since a read stopped when the log file could not take a row; an older journal
// has none.
const QByteArray kAppliedUnloggedTag = "Ologgad ";   // written, the log file lacks its rows
const QByteArray kLoggedTag = "Loggad ";             // named in the log since

// Used as the reader's damage handler; it always throws, naming the file and the reason.
[[noreturn]] void damaged(const QString& aFile, const QString& aWhy)
{
    throw platform::Exception(platform::Format(
        QString::fromUtf8("Filen \"%s\" med en avbruten inläsning av medgivandesvar kan inte läsas (%s). Ingen kund "
                          "har uppdaterats."),
        {aFile, aWhy}));
}

// Only these four kinds are valid; any other letter marks a damaged record.
bool isKind(char c)
{
    using C = TAnswerJournal::TChoice;
    return c == C::Customer || c == C::NoCustomer || c == C::Several || c == C::OtherPayee;
}

} // namespace

QString TAnswerJournal::FileFor(const QString& aFile)
{
    return aFile + QStringLiteral(".inforing");
}

TAnswerJournal TAnswerJournal::Begin(const QString& aFile, const QByteArray& aIdentity, const QString& aCompany,
                                     const std::vector<TChoice>& aChoices)
{
    TAnswerJournal j;
    j.FFile = aFile;
    j.FIdentity = aIdentity;
    j.FCompany = aCompany;
    j.FChoices = aChoices;
    j.FNotLogged.assign(aChoices.size(), false);
    return j;
}

TAnswerJournal TAnswerJournal::Load(const QString& aFile)
{
    TJournalReader r(FileFor(aFile), damaged);
    TAnswerJournal j;
    j.FFile = aFile;
    r.Head(kKind, j.FIdentity, j.FCompany);
    while (r.At(kRecordTag)) {
        const QByteArray v = r.Next(kRecordTag);
        // A Customer record must carry a number after its letter, and every other kind must be the
        // letter alone. Either mismatch is damage.
        if (v.isEmpty() || !isKind(v.at(0)) || (v.at(0) == TChoice::Customer) == (v.size() == 1))
            r.Damaged(r.LineNo() - 1);
        j.FChoices.push_back({TChoice::TKind(v.at(0)), QString::fromUtf8(v.mid(1))});
    }
    bool ok = false;
    // The count line must equal the number of records read, which catches a cut-short record list.
    if (r.Next(kCountTag).toLongLong(&ok) != qint64(j.FChoices.size()) || !ok)
        r.Damaged(r.LineNo() - 1);
    j.FNotLogged.assign(j.FChoices.size(), false);
    while (!r.AtEnd()) {
        const QByteArray* tag = &r.TagAt({kAppliedTag, kAppliedUnloggedTag, kLoggedTag});
        const qint64 index = r.Next(*tag).toLongLong(&ok);
        if (!ok || index < 0 || index >= qint64(j.FChoices.size())
            || j.FChoices[std::size_t(index)].kind != TChoice::Customer
            || (tag == &kLoggedTag && !j.FChoices[std::size_t(index)].applied))
            r.Damaged(r.LineNo() - 1);
        j.FChoices[std::size_t(index)].applied = true;
        j.FNotLogged[std::size_t(index)] = tag == &kAppliedUnloggedTag;
    }
    return j;
}

void TAnswerJournal::Save() const
{
    // Rewrites the whole journal. Choices still lacking log rows are written with the unlogged
    // tag, so separate logged lines are folded away.
    QByteArray out = JournalHead(kKind, FIdentity, FCompany);
    for (const TChoice& c : FChoices)
        out += kRecordTag + char(c.kind) + c.kundnr.toUtf8() + '\n';
    out += JournalLine(kCountTag, qint64(FChoices.size()));
    for (std::size_t i = 0; i < FChoices.size(); ++i)
        if (FChoices[i].applied)
            out += JournalLine(FNotLogged[i] ? kAppliedUnloggedTag : kAppliedTag, qint64(i));
    SaveJournal(FileFor(FFile), out);
}

void TAnswerJournal::RecordApplied(std::size_t aIndex, bool aLogged)
{
    // The line is appended before the state changes, so a failed append leaves the memory as it
    // was.
    AppendJournal(FileFor(FFile), JournalLine(aLogged ? kAppliedTag : kAppliedUnloggedTag, qint64(aIndex)));
    FChoices[aIndex].applied = true;
    FNotLogged[aIndex] = !aLogged;
}

void TAnswerJournal::RecordLogged(std::size_t aIndex)
{
    AppendJournal(FileFor(FFile), JournalLine(kLoggedTag, qint64(aIndex)));
    // Clears only the log flag; the choice stays applied.
    FNotLogged[aIndex] = false;
}

std::vector<std::size_t> TAnswerJournal::NotLogged() const
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < FNotLogged.size(); ++i)
        if (FNotLogged[i])
            out.push_back(i);
    return out;
}

bool TAnswerJournal::Remove(const QString& aFile)
{
    return RemoveJournal(FileFor(aFile));
}

std::size_t TAnswerJournal::AppliedCount() const
{
    return std::size_t(std::count_if(FChoices.begin(), FChoices.end(), [](const TChoice& c) { return c.applied; }));
}

std::size_t TAnswerJournal::UnwrittenCount() const
{
    // Only Customer choices are ever written, so the other kinds never count as unwritten.
    return std::size_t(std::count_if(FChoices.begin(), FChoices.end(),
                                     [](const TChoice& c) { return c.kind == TChoice::Customer && !c.applied; }));
}

} // namespace app
