/*
 * Reads and writes the journal of one payment report, a line-based text file beside it. Begin
 * builds the journal in memory from the parsed payments, and Save writes it whole through
 * SaveJournal. RecordBooked and RecordLogged then each append one line through a file opened on
 * first use and kept in FRecords. Load parses the head, the optional not-booked section, the
 * payment lines, a count and the appended lines, in that order. Any malformed line goes to
 * damaged().
 */
#include "app/data/PaymentJournal.h"

#include "app/data/FileJournal.h"

#include "platform/Format.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The head line names the format and its version; Load reads it back through TJournalReader::Head.
const QByteArray kMagic = "AutoGiro inbetalningar 1";
const QByteArray kMethodTag = "Betalsatt ";
// Written since journals knew what their read left unbooked; an older journal has none.
const QByteArray kNotBookedTag = "Ej bokforda ";   // count, sum in öre, records passed over
const QByteArray kNamedTag = "Ej bokford ";        // the log's text naming one of them
const QByteArray kPaymentTag = "P ";
const QByteArray kCountTag = "Antal ";
const QByteArray kBookedTag = "Bokford ";
// Written since a booking stopped when the log file could not take a row; an older
// journal has none.
const QByteArray kBookedUnloggedTag = "Ologgad ";   // booked, the log file lacks its row
const QByteArray kLoggedTag = "Loggad ";            // that row written since

// Handed to TJournalReader as the error for a journal that cannot be parsed.
[[noreturn]] void damaged(const QString& aFile, const QString& aWhy)
{
    throw platform::Exception(platform::Format(
        QString::fromUtf8("Filen \"%s\" med en avbruten inläsning av inbetalningar kan inte läsas (%s). Ingen "
                          "inbetalning har bokförts."),
        {aFile, aWhy}));
}

QByteArray number(double v)
{
    // A whole number (a day, a rate of 1) is written as the general form writes it, only
    // sooner.
    if (v == std::trunc(v) && std::abs(v) < 1e15 && !(v == 0 && std::signbit(v)))
        return QByteArray::number(qint64(v));
    return QByteArray::number(v, 'g', 17);
}

} // namespace

std::unique_ptr<bgc::TInbetUppg> TJournalPayment::ToInbetUppg() const
{
    auto p = std::make_unique<bgc::TInbetUppg>();
    p->setFakturanr(Fakturanr);
    p->setDatum(Datum);
    p->setBelopp(bgc::TOre(Ore));
    p->setVAlutakurs(Valutakurs);
    p->setUtbetalning(Utbetalning);
    return p;
}

QString TPaymentJournal::FileFor(const QString& aReport)
{
    return aReport + QStringLiteral(".bokforing");
}

QByteArray TPaymentJournal::Identity(const QString& aReport)
{
    return JournalFileIdentity(aReport);
}

TPaymentJournal TPaymentJournal::Begin(const QString& aReport, const QString& aCompany, const QString& aBetalsatt,
                                       const std::vector<std::unique_ptr<bgc::TInbetUppg>>& aPayments,
                                       const std::vector<int>& aHeldBefore, const bgc::TInteBokfort& aNotBooked)
{
    TPaymentJournal j;
    j.FReport = aReport;
    j.FIdentity = Identity(aReport);
    j.FCompany = aCompany;
    j.FBetalsatt = aBetalsatt;
    j.FNotBooked = aNotBooked;
    j.FPayments.reserve(aPayments.size());
    // A payment past the end of aHeldBefore gets 0. The brace list sets Booked to false and leaves
    // Logged at its default.
    for (std::size_t i = 0; i < aPayments.size(); ++i) {
        const bgc::TInbetUppg& p = *aPayments[i];
        j.FPayments.push_back({p.Fakturanr(), p.Datum(), p.Belopp().Ore(), p.VAlutakurs(), p.Utbetalning(),
                               i < aHeldBefore.size() ? aHeldBefore[i] : 0, false});
    }
    return j;
}

TPaymentJournal TPaymentJournal::Load(const QString& aReport)
{
    TJournalReader r(FileFor(aReport), damaged);
    TPaymentJournal j;
    j.FReport = aReport;
    r.Head(kMagic, j.FIdentity, j.FCompany);
    j.FBetalsatt = QString::fromUtf8(r.Next(kMethodTag));
    // The section is optional, and only its number line must hold three integers. Damaged(LineNo()
    // - 1) names the line Next just consumed.
    if (r.At(kNotBookedTag)) {
        const QList<QByteArray> f = r.Next(kNotBookedTag).split(' ');
        bool ok[3] = {};
        if (f.size() == 3) {
            j.FNotBooked.antal = f[0].toLongLong(&ok[0]);
            j.FNotBooked.summa = bgc::TOre(f[1].toLongLong(&ok[1]));
            j.FNotBooked.olasta = f[2].toLongLong(&ok[2]);
        }
        if (!ok[0] || !ok[1] || !ok[2])
            r.Damaged(r.LineNo() - 1);
        while (r.At(kNamedTag))
            j.FNotBooked.poster << QString::fromUtf8(r.Next(kNamedTag));
    }
    while (r.At(kPaymentTag)) {
        const QList<QByteArray> f = r.Next(kPaymentTag).split(' ');
        bool ok[6] = {};
        TJournalPayment p;
        // Exactly six fields are required, and Utbetalning accepts only "0" or "1"; any other
        // field count leaves every ok flag false.
        if (f.size() == 6) {
            p.Fakturanr = f[0].toInt(&ok[0]);
            p.Datum = f[1].toDouble(&ok[1]);
            p.Ore = f[2].toLongLong(&ok[2]);
            p.Valutakurs = f[3].toDouble(&ok[3]);
            p.Utbetalning = f[4] == "1";
            ok[4] = f[4] == "0" || f[4] == "1";
            p.HeldBefore = f[5].toInt(&ok[5]);
        }
        if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
            r.Damaged(r.LineNo() - 1);
        j.FPayments.push_back(p);
    }
    bool ok = false;
    // The count must match the number of P lines read, so a list that lost payment lines is
    // refused.
    if (r.Next(kCountTag).toLongLong(&ok) != qint64(j.FPayments.size()) || !ok)
        r.Damaged(r.LineNo() - 1);
    while (!r.AtEnd()) {
        // TagAt returns a reference to one of the listed tags, so the tag is compared by address.
        // Later lines override earlier ones.
        const QByteArray* tag = &r.TagAt({kBookedTag, kBookedUnloggedTag, kLoggedTag});
        const qint64 index = r.Next(*tag).toLongLong(&ok);
        if (!ok || index < 0 || index >= qint64(j.FPayments.size()))
            r.Damaged(r.LineNo() - 1);
        TJournalPayment& p = j.FPayments[std::size_t(index)];
        // "Loggad" for a payment not booked by an earlier line is damage. A booked-unlogged line
        // followed later by "Loggad" ends with Logged true.
        if (tag == &kLoggedTag) {
            if (!p.Booked)
                r.Damaged(r.LineNo() - 1);
            p.Logged = true;
        } else {
            p.Booked = true;
            p.Logged = tag == &kBookedTag;
        }
    }
    return j;
}

void TPaymentJournal::Save() const
{
    QByteArray out = JournalHead(kMagic, FIdentity, FCompany) + kMethodTag + FBetalsatt.toUtf8() + '\n';
    // Written only when something was left, so a journal with nothing unbooked has the older
    // layout. CR and LF become spaces so each name stays one line for Load.
    if (FNotBooked.antal > 0 || FNotBooked.olasta > 0) {
        out += kNotBookedTag + QByteArray::number(FNotBooked.antal) + ' ' + QByteArray::number(FNotBooked.summa.Ore())
            + ' ' + QByteArray::number(FNotBooked.olasta) + '\n';
        for (QString named : FNotBooked.poster)
            out += kNamedTag + named.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).toUtf8() + '\n';
    }
    out.reserve(out.size() + qsizetype(FPayments.size()) * 48);
    // Appended piece by piece: a report's tens of thousands of lines make no temporaries.
    for (const TJournalPayment& p : FPayments) {
        out += kPaymentTag;
        out += QByteArray::number(p.Fakturanr);
        out += ' ';
        out += number(p.Datum);
        out += ' ';
        out += QByteArray::number(p.Ore);
        out += ' ';
        out += number(p.Valutakurs);
        out += p.Utbetalning ? " 1 " : " 0 ";
        out += QByteArray::number(p.HeldBefore);
        out += '\n';
    }
    out += JournalLine(kCountTag, qint64(FPayments.size()));
    // The Logged state folds into the booked tag, so a saved journal needs no "Loggad" lines.
    for (std::size_t i = 0; i < FPayments.size(); ++i)
        if (FPayments[i].Booked)
            out += JournalLine(FPayments[i].Logged ? kBookedTag : kBookedUnloggedTag, qint64(i));
    // The file saved replaces the one the records went to.
    FRecords.reset();
    SaveJournal(FileFor(FReport), out);
}

void TPaymentJournal::record(const QByteArray& aLine)
{
    if (!FRecords) {
        auto file = std::make_unique<platform::AppendingFile>(false);
        file->Open(FileFor(FReport));
        FRecords = std::move(file);
    }
    FRecords->Append(aLine);
}

void TPaymentJournal::RecordBooked(std::size_t aIndex, bool aLogged)
{
    // The line is written before memory changes, so a raised write failure leaves the payment's
    // state as it was.
    record(JournalLine(aLogged ? kBookedTag : kBookedUnloggedTag, qint64(aIndex)));
    FPayments[aIndex].Booked = true;
    FPayments[aIndex].Logged = aLogged;
}

void TPaymentJournal::RecordLogged(std::size_t aIndex)
{
    record(JournalLine(kLoggedTag, qint64(aIndex)));
    FPayments[aIndex].Logged = true;
}

bool TPaymentJournal::Remove(const QString& aReport)
{
    return RemoveJournal(FileFor(aReport));
}

// Indices come out in ascending order.
std::vector<std::size_t> TPaymentJournal::NotLogged() const
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < FPayments.size(); ++i)
        if (FPayments[i].Booked && !FPayments[i].Logged)
            out.push_back(i);
    return out;
}

std::size_t TPaymentJournal::BookedCount() const
{
    return std::size_t(std::count_if(FPayments.begin(), FPayments.end(), [](const TJournalPayment& p) { return p.Booked; }));
}

} // namespace app
