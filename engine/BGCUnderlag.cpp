// Payment orders from the accounting program's invoices: the run over the invoice
// selection, the debit and credit builders, payer numbers and the period arithmetic.
#include "engine/BGCAdkBankGiro.h"

#include "engine/BGCLayouts.h"
#include "engine/BGCRecords.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <limits>

namespace bgc {

// An empty number is returned as it is, without being passed to the padding; any other number goes
// through DigitsOnly and is zero-padded to 16 characters.
QString PadBetalarnummer(const QString& S)
{
    if (S.isEmpty())
        return S;
    return ZeroPadStr(DigitsOnly(S), 16);
}

// Counts whole calendar months from A to B, and a later day of the month in B adds one for the
// part month. For example, 15 Jan to 20 Apr of one year gives 0 + 3 + 1 = 4, while 15 Jan to 10
// Apr gives 3.
int MonthsBetween(TDateTime A, TDateTime B)
{
    int ya, ma, da, yb, mb, db;
    platform::DecodeDate(A, ya, ma, da);
    platform::DecodeDate(B, yb, mb, db);
    return 12 * (yb - ya) + (mb - ma) + (db > da ? 1 : 0);
}

// Steps through a single month count, so a negative Months crosses year boundaries correctly:
// March 2024 less 3 months is 2024*12 + 2 - 3, which gives December 2023. The day is clamped to
// the target month's length, so 31 Jan 2024 plus one month is 29 Feb. The fraction of D, its time
// of day, is kept.
TDateTime IncMonth(TDateTime D, int Months)
{
    int y, m, d;
    platform::DecodeDate(D, y, m, d);
    const int total = y * 12 + (m - 1) + Months;
    y = total / 12;
    m = total % 12 + 1;
    d = std::min(d, QDate(y, m, 1).daysInMonth());
    return platform::EncodeDate(y, m, d) + (D - std::floor(D));
}

// Qt numbers Saturday 6 and Sunday 7, so the loop steps back from the month's last day to a Friday
// at most twice. For example, Sunday 31 March 2024 becomes Friday 29 March.
TDateTime LastWeekdayOfMonth(TDateTime D)
{
    QDate q = platform::ToQDate(D);
    q = QDate(q.year(), q.month(), q.daysInMonth());
    while (q.dayOfWeek() > 5)
        q = q.addDays(-1);
    return platform::FromQDate(q);
}

// Only debit (82) and credit (32) payment records can name an invoice. The trimmed reference must
// read as a whole number from 1 to the int maximum; anything else, including a negative or
// oversized number, gives 0, which means no invoice.
int InvoiceNumberOfRecord(const QString& Line)
{
    using R = layout::Betalningspost;
    const QString tk = GetTextPart(Line, R::tk);
    if (tk != QLatin1String("82") && tk != QLatin1String("32"))
        return 0;
    const std::optional<qint64> n = TryReadInteger(platform::Trim(GetTextPart(Line, R::referens)));
    return n && *n > 0 && *n <= std::numeric_limits<int>::max() ? int(*n) : 0;
}

// Returns how many lines were removed. An empty set returns 0 without scanning the lines. A record
// that names no invoice (0) is never removed, even if 0 were in the set.
int RemoveInvoiceRecords(QStringList& Lines, const QSet<int>& Invoices)
{
    if (Invoices.isEmpty())
        return 0;
    return int(Lines.removeIf([&](const QString& l) {
        const int nr = InvoiceNumberOfRecord(l);
        return nr != 0 && Invoices.contains(nr);
    }));
}

} // namespace bgc

namespace bgc {

namespace {

using platform::FmtArgs;
using platform::TField;
using platform::Trim;

const QString kAmountPattern = QStringLiteral("# ##0.00");

// Index used with FieldByAdkIndex to read and set the invoice's printed flag.
constexpr int kFaktUtskriven = 6;
// Index used with FieldByAdkIndex to read the invoice's tax reduction, in kronor.
constexpr int kFaktSkattereduktion = 130;

// Compares times as whole seconds, so two dates differing only by floating-point residue compare
// equal.
qint64 Seconds(TDateTime t) { return std::llround(t * 86400.0); }

bool IsMonthEnd(TPeriodkod p)
{
    return p == pkManadslut || p == pkKvartalslut || p == pkHalvarslut || p == pkArslut;
}

// True for the eight periodic codes; pkTillsvidare and pkEngang give false and get no instalment
// split.
bool IsRecurring(TPeriodkod p) { return p >= pkManad && p <= pkArslut; }

} // namespace

// The invoice selection's fields, found once per run. A field the selection lacks
// raises when it is read, as a lookup by name would.
struct TAdkBankGiro::InvoiceFields {
    // Each field is looked up by name once. A field the selection lacks stays null until its
    // accessor is called. The payer-number field is null when no field name is configured.
    InvoiceFields(const platform::TDataSet& ds, const QString& betalarnrFalt)
        : dataSet(ds),
          doknr(ds.FindField(QStringLiteral("doknr"))),
          fakturatyp(ds.FindField(QStringLiteral("fakturatyp"))),
          forfallodag(ds.FindField(QStringLiteral("Forfallodag"))),
          fakturadatum(ds.FindField(QStringLiteral("Fakturadatum"))),
          saldo(ds.FindField(QStringLiteral("Saldo"))),
          skvhus(ds.FindField(QStringLiteral("h_skvhus"))),
          betvillk(ds.FindField(QStringLiteral("betvillk"))),
          kundnr(ds.FindField(QStringLiteral("kundnr"))),
          namn(ds.FindField(QStringLiteral("namn"))),
          bgiro(ds.FindField(QStringLiteral("bgiro"))),
          betalarnr(betalarnrFalt.isEmpty() ? nullptr : ds.FindField(betalarnrFalt))
    {
    }

    // A null field is first handed to the dataset's lookup by name, so the error the caller sees
    // is the dataset's own.
    const TField& need(const TField* f, const char* name) const
    {
        if (!f)
            dataSet.FieldByName(QLatin1String(name));  // raises the dataset's own error
        return *f;
    }
    const TField& Doknr() const { return need(doknr, "doknr"); }
    const TField& Forfallodag() const { return need(forfallodag, "Forfallodag"); }
    const TField& Fakturadatum() const { return need(fakturadatum, "Fakturadatum"); }
    const TField& Saldo() const { return need(saldo, "Saldo"); }
    const TField& Skvhus() const { return need(skvhus, "h_skvhus"); }
    const TField& Betvillk() const { return need(betvillk, "betvillk"); }
    const TField& Kundnr() const { return need(kundnr, "kundnr"); }
    const TField& Namn() const { return need(namn, "namn"); }
    const TField& Bgiro() const { return need(bgiro, "bgiro"); }

    // Credit only when the field holds exactly "K"; a selection without fakturatyp treats every
    // invoice as a debit.
    bool IsCredit() const { return fakturatyp && fakturatyp->AsString() == QLatin1String("K"); }

    // Held by reference, so these fields must not outlive the data set they were found in.
    const platform::TDataSet& dataSet;
    const TField* doknr;
    const TField* fakturatyp;
    const TField* forfallodag;
    const TField* fakturadatum;
    const TField* saldo;
    const TField* skvhus;
    const TField* betvillk;
    const TField* kundnr;
    const TField* namn;
    const TField* bgiro;
    // Read directly rather than through need(), so a missing payer-number field is no error;
    // CheckedBetalarnummer tests it for null.
    const TField* betalarnr;
};

// Inside a TSkapaUnderlag run, returns the run's shared fields. Outside a run, it builds them into
// aLocal, which the caller owns, so the returned reference lives only as long as aLocal. With no
// invoice selection it throws.
const TAdkBankGiro::InvoiceFields& TAdkBankGiro::Fields(std::unique_ptr<InvoiceFields>& aLocal) const
{
    if (FRun)
        return *FRun;
    if (!FFakturor)
        throw platform::Exception(QStringLiteral("Internt fel: fakturaurvalet saknas."));
    aLocal = std::make_unique<InvoiceFields>(*FFakturor, FBetalarnrFaltnamn);
    return *aLocal;
}

// With AllowBankgiro, a non-empty bgiro value wins. Otherwise the configured payer-number field is
// used, and the result is empty when no name is configured or the data set lacks that field.
QString TAdkBankGiro::GetBetalarnummer(const platform::TDataSet& DataSet, bool AllowBankgiro) const
{
    if (AllowBankgiro) {
        QString bg = Trim(DataSet.FieldByName(QStringLiteral("bgiro"))->AsString());
        if (!bg.isEmpty())
            return bg;
    }
    const TField* f = FBetalarnrFaltnamn.isEmpty() ? nullptr : DataSet.FindField(FBetalarnrFaltnamn);
    return f ? Trim(f->AsString()) : QString();
}

// Takes the bankgiro number first when that is allowed, then the payer-number field. A value that
// fails the digit check is logged with the message that fits its case (a bad value, an empty value
// with an account field described, or neither) and refused. A value that passes must also fit a
// payer number before it is padded to the file's width.
QString TAdkBankGiro::CheckedBetalarnummer(const InvoiceFields& F, const QString& aKundnr, const QString& aKundnamn,
                                           const QString& aReferens, bool aCredit)
{
    QString betnr;
    if (FTillatBGSomBetnr)
        betnr = Trim(F.Bgiro().AsString());
    if (betnr.isEmpty() && F.betalarnr)
        betnr = Trim(F.betalarnr->AsString());

    // The same short text is thrown for every refusal; the details are logged before the throw,
    // and TSkapaUnderlag logs only this message.
    const QString failed = QStringLiteral("Fel uppstod när fakturan skulle läggas in.");
    if (!IsDigitsOrHyphens(betnr)) {
        if (!betnr.isEmpty()) {
            LogMsg(
                kLogError,
                QStringLiteral("Betalarnumret \"%s\" från fältet \"%s\" för kunden \"%s\" (kundnr \"%s\") innehåller "
                               "inte enbart siffror. Kunden kunde inte läggas med i autogiromedgivandefilen."),
                {betnr, FBetnrBeskr, aKundnamn, aKundnr});
            LogMsg(kLogInfo,
                   QStringLiteral("Vi rekommenderar att ett fält för betalarnummer som endast innehåller siffror väljs "
                                  "istället för \"%s\"."),
                   {FBetnrBeskr});
        } else if (!FKontonrBeskr.isEmpty()) {
            if (aCredit)
                LogMsg(kLogError,
                       QStringLiteral("Ingen information fanns på varken BankGiro, PlusGiro eller på \"%s\" för kunden "
                                      "\"%s\" (kundnr \"%s\"). Fakturanr %s kunde inte läggas med i autogirofilen."),
                       {FKontonrBeskr, aKundnamn, aKundnr, aReferens});
            else
                LogMsg(
                    kLogError,
                    QStringLiteral("Inget betalarnummer fanns på \"%s\" för kunden \"%s\" (kundnr \"%s\"). Fakturanr "
                                   "%s kunde inte läggas med i autogirofilen."),
                    {FBetnrBeskr, aKundnamn, aKundnr, aReferens});
        } else {
            LogMsg(kLogError,
                   QStringLiteral("Ingen information fanns på varken BankGiro eller PlusGiro för kunden \"%s\" (kundnr "
                                  "\"%s\"). Fakturanr %s kunde inte läggas med i autogirofilen."),
                   {aKundnamn, aKundnr, aReferens});
        }
        throw platform::Exception(failed);
    }
    if (!FitsPayerNumber(betnr)) {
        LogMsg(kLogError,
               QStringLiteral("Betalarnumret \"%s\" från fältet \"%s\" för kunden \"%s\" (kundnr \"%s\") är inte ett "
                              "giltigt betalarnummer (1 till 16 siffror). Fakturanr %s kunde inte läggas med i "
                              "autogirofilen."),
               {betnr, FBetnrBeskr, aKundnamn, aKundnr, aReferens});
        throw platform::Exception(failed);
    }
    return PadBetalarnummer(betnr);
}

// Reads the reduction from the Visma data set, which must be open, non-empty and standing on
// aDoknr; otherwise it throws rather than take another invoice's reduction. Kronor are converted
// to öre.
TOre TAdkBankGiro::Skattereduktion(int aDoknr)
{
    adk::TAdkDataSet& ds = *FAdkFakturor;
    // Never another invoice's reduction: the data set must stand on this very invoice.
    if (!ds.Active() || ds.IsEmpty() || ds.FieldByAdkIndex(0)->AsInteger() != aDoknr)
        throw platform::Exception(
            platform::Format(QStringLiteral("Det gick inte att hitta fakturan \"%d\" med Visma Integration."),
                             {aDoknr}));
    return TOre::FromKronor(ds.FieldByAdkIndex(kFaktSkattereduktion)->AsFloat());
}

// Builds a debit order from the current invoice. The amount is the balance less any tax reduction,
// and a periodic payment term splits it into a recurring record plus a one-off remainder record.
// The remainder record is left in FSistaBetalning for TSkapaUnderlag. Any refusal throws
// platform::Exception.
QString TAdkBankGiro::TFakturera(TTInbetalningTK82& Inbet)
{
    // Cleared first, so a refused invoice, or one that needs no remainder, never leaves the
    // previous invoice's last payment behind.
    FSistaBetalning.reset();
    std::unique_ptr<InvoiceFields> local;
    const InvoiceFields& F = Fields(local);

    Inbet.forfallodag = F.Forfallodag().AsDateTime();
    Inbet.betalningsreferens = Trim(F.Doknr().AsString());
    Inbet.belopp = TOre::FromKronor(F.Saldo().AsFloat());
    if (F.Skvhus().AsBoolean()) {
        Inbet.belopp -= Skattereduktion(F.Doknr().AsInteger());
        LogMsg(kLogInfo, QStringLiteral("Fakturan innehåller skattereduktion."));
        LogMsg(kLogInfo, QStringLiteral("Att betala efter reduktion: %s"), {Inbet.belopp.Format(kAmountPattern)});
    }
    // A paid invoice, a credit balance or a reduction beyond the balance: a record of
    // nothing, or of an amount the bank would read as a debit, must not reach the file.
    if (Inbet.belopp <= TOre(0))
        throw platform::Exception(platform::Format(
            QStringLiteral("Fakturanr %s kan inte dras via autogiro: beloppet att dra är %s."),
            {Inbet.betalningsreferens, Trim(Inbet.belopp.Format(kAmountPattern))}));

    // Stays 0 for pkTillsvidare and pkEngang, which skip the period arithmetic below.
    Inbet.antaluppdrag = 0;
    // D is used only to count months; for month-end codes it is first moved to the month's last
    // weekday.
    TDateTime D = Inbet.forfallodag;
    Inbet.periodkod = PeriodkodFromBetVillk(Trim(F.Betvillk().AsString()));
    const TPeriodkod p = Inbet.periodkod;
    if (IsMonthEnd(p))
        D = LastWeekdayOfMonth(D);
    // The first payment can be no earlier than the later of the invoice date and now.
    TDateTime S = F.Fakturadatum().AsDateTime();
    const TDateTime now = platform::Now();
    if (now > S)
        S = now;
    const int M = MonthsBetween(S, D);

    // N is the period length in months. tooSoon stays null for pkTillsvidare and pkEngang, which
    // have no period.
    int N = 1;
    const char16_t* tooSoon = nullptr;
    switch (p) {
    case pkManad:
    case pkManadslut:
        N = 1;
        tooSoon = u"Fakturanr: %s - Månadsbetalning kan inte göras eftersom förfallodagen är mindre än en månad "
                  u"framåt i tiden.";
        break;
    case pkKvartal:
    case pkKvartalslut:
        N = 3;
        tooSoon = u"Fakturanr: %s - Kvartalsbetalning kan inte göras eftersom förfallodagen är mindre än ett "
                  u"kvartal framåt i tiden.";
        break;
    case pkHalvar:
    case pkHalvarslut:
        N = 6;
        tooSoon = u"Fakturanr: %s - Halvårsbetalning kan inte göras eftersom förfallodagen är mindre än ett "
                  u"halvår framåt i tiden.";
        break;
    case pkAr:
    case pkArslut:
        N = 12;
        tooSoon = u"Fakturanr: %s - Årsbetalning kan inte göras eftersom förfallodagen är mindre än ett år framåt "
                  u"i tiden.";
        break;
    default:
        break;
    }
    if (tooSoon) {
        const QString text = QString::fromUtf16(tooSoon);
        // Refuses when the due date lies less than one period after S; the refusal is logged as a
        // warning.
        if (Seconds(IncMonth(Inbet.forfallodag, -N)) < Seconds(S))
            LogAndRaise(kLogWarning, text, {Inbet.betalningsreferens});
        // Integer division gives the payment count. For example, with S on 10 Jan and a monthly
        // due date of 20 Apr, M = 4 and N = 1, so there are 4 payments.
        Inbet.antaluppdrag = M / N;
        // A month's-end due date moved back to a Friday can leave less than one period;
        // no payment count of 0 may divide the amount.
        if (Inbet.antaluppdrag < 1)
            LogAndRaise(kLogWarning, text, {Inbet.betalningsreferens});
        // Moves the due date back to the first payment. In the monthly example, 20 Apr plus (1 -
        // 4) months is 20 Jan, so the payments fall on 20 Jan, 20 Feb, 20 Mar and 20 Apr.
        Inbet.forfallodag = IncMonth(Inbet.forfallodag, 1 - N * Inbet.antaluppdrag);
    }

    // The first date before any move to a weekday; it is compared with S below.
    const TDateTime first = Inbet.forfallodag;
    if (IsMonthEnd(p))
        Inbet.forfallodag = LastWeekdayOfMonth(Inbet.forfallodag);
    // The customer pays exactly the invoice: the recurring record carries every payment
    // but the last at the instalment rounded down to whole öre, and the last payment, on
    // the date Bankgirot would have drawn it, carries what is left. Rounded down, the
    // last payment is never smaller than the others; rounded to the nearest it could
    // come out at nothing or below.
    TOre rest;
    // For example, 1000.00 kr over 3 payments: 100000 / 3 is 33333 öre each, and rest is 100000 -
    // 2*33333 = 34 öre over, giving 33334. The recurring record then counts 2 payments and a
    // one-off record carries 33334. When the amount divides evenly, rest equals the instalment and
    // the single recurring record counts all of them.
    if (IsRecurring(p)) {
        if (first <= S)
            Inbet.forfallodag = IncMonth(Inbet.forfallodag, N);
        const TOre total = Inbet.belopp;
        const int count = Inbet.antaluppdrag;
        Inbet.belopp = TOre(total.Ore() / count);
        // The instalment is 0 when the total in öre is smaller than the payment count.
        if (Inbet.belopp <= TOre(0))
            throw platform::Exception(platform::Format(
                QStringLiteral("Fakturanr %s kan inte dras via autogiro: %s delat på %d betalningar blir mindre än "
                               "ett öre per betalning."),
                {Inbet.betalningsreferens, Trim(total.Format(kAmountPattern)), count}));
        rest = total - TOre(Inbet.belopp.Ore() * (count - 1));
        if (rest != Inbet.belopp)
            Inbet.antaluppdrag = count - 1;
    }

    Inbet.kundnr = Trim(F.Kundnr().AsString());
    Inbet.kundnamn = Trim(F.Namn().AsString());
    // Throws when the payer number is unusable, so the invoice is refused with FSistaBetalning
    // still empty.
    Inbet.betalarnummer = CheckedBetalarnummer(F, Inbet.kundnr, Inbet.kundnamn, Inbet.betalningsreferens, false);
    Inbet.harbg = !Trim(F.Bgiro().AsString()).isEmpty();
    const QString line = TBankGiroObject::TFakturera(Inbet);
    // The remainder falls one period after the last recurring payment. For example, recurring
    // payments on 20 Jan and 20 Feb put it on 20 Mar.
    if (IsRecurring(p) && rest != Inbet.belopp) {
        TTInbetalningTK82 last = Inbet;
        last.periodkod = pkEngang;
        last.antaluppdrag = 0;
        last.belopp = rest;
        last.forfallodag = IncMonth(Inbet.forfallodag, N * Inbet.antaluppdrag);
        if (IsMonthEnd(p))
            last.forfallodag = LastWeekdayOfMonth(last.forfallodag);
        QString lastLine = TBankGiroObject::TFakturera(last);
        // Holds both the record and its line; TSkapaUnderlag reads them right after this call
        // returns.
        FSistaBetalning.emplace(std::move(last), std::move(lastLine));
    }
    return line;
}

// Builds a payout of the credit balance's absolute value. There is no period split and no bankgiro
// flag, and FSistaBetalning stays empty.
QString TAdkBankGiro::TKreditera(TTUtbetalningTK32& Utbet)
{
    FSistaBetalning.reset();
    std::unique_ptr<InvoiceFields> local;
    const InvoiceFields& F = Fields(local);

    Utbet.forfallodag = F.Forfallodag().AsDateTime();
    Utbet.belopp = TOre::FromKronor(std::fabs(F.Saldo().AsFloat()));
    Utbet.betalningsreferens = Trim(F.Doknr().AsString());
    // A credit invoice already settled: a payout of nothing is no order.
    if (Utbet.belopp == TOre(0))
        throw platform::Exception(platform::Format(
            QStringLiteral("Kreditfakturanr %s kan inte betalas ut via autogiro: beloppet är %s."),
            {Utbet.betalningsreferens, Trim(Utbet.belopp.Format(kAmountPattern))}));
    Utbet.kundnr = Trim(F.Kundnr().AsString());
    Utbet.kundnamn = Trim(F.Namn().AsString());
    Utbet.betalarnummer = CheckedBetalarnummer(F, Utbet.kundnr, Utbet.kundnamn, Utbet.betalningsreferens, true);
    Utbet.harbg = false;
    return TBankGiroObject::TKreditera(Utbet);
}

// Walks the invoice selection to its end and returns how many invoices were placed. Each invoice
// is skipped if it was already placed, is looked up in Visma, and is then built as a credit or a
// debit; each line, and any remainder line, is appended to FTUnderlag, and each placed invoice
// goes into FLagda. A platform::Exception from a builder is logged and the run goes on with the
// next invoice.
int TAdkBankGiro::TSkapaUnderlag()
{
    if (!FFakturor)
        throw platform::Exception(QStringLiteral("Internt fel: fakturaurvalet saknas."));
    platform::TDataSet& fakturor = *FFakturor;
    adk::TAdkDataSet& adkFakturor = *FAdkFakturor;
    if (!adkFakturor.Active())
        adkFakturor.MakeOpen();
    // Read after each find, this field gives the flag of whichever invoice the Visma data set then
    // stands on.
    TField* utskriven = adkFakturor.FieldByAdkIndex(kFaktUtskriven);

    // The builders reach these fields through FRun. RunScope clears FRun at every exit, including
    // an exception, so Fields never returns a pointer to this local after the run.
    const InvoiceFields fields(fakturor, FBetalarnrFaltnamn);
    struct RunScope {
        const InvoiceFields*& run;
        ~RunScope() { run = nullptr; }
    } scope{FRun};
    FRun = &fields;

    // Only FLagda starts empty each run; FTUnderlag is appended to.
    FLagda.clear();
    // No invoice goes into the payment orders of one run twice, whatever the selection
    // repeats.
    QSet<int> inOrder = FRedanLagda;
    // Reused for every invoice; each builder overwrites what it sets.
    TTInbetalningTK82 inbet;
    TTUtbetalningTK32 utbet;
    int result = 0;
    while (!fakturor.Eof()) {
        const int doknr = fields.Doknr().AsInteger();
        LogMsg(kLogHeading, QStringLiteral("Fakturanr \"%d\" behandlas"), {doknr});
        if (inOrder.contains(doknr)) {
            LogMsg(kLogWarning,
                   QStringLiteral("Fakturanr \"%d\" finns redan i betalningsunderlaget och läggs inte in en gång till."),
                   {doknr});
            fakturor.Next();
            continue;
        }

        // Only the invoice found stands in the data set: a failed find leaves none that
        // the tax reduction or the printed flag could take for this one.
        adkFakturor.EmptyDataSet();
        if (!adkFakturor.AdkNavFind(Trim(fields.Doknr().AsString()), true, true)) {
            LogMsg(kLogError, QStringLiteral("debug - %d"), {3});
            LogMsg(kLogError, QStringLiteral("Det gick inte att hitta fakturan \"%d\" med Visma Integration."),
                   {doknr});
            LogMsg(kLogError, QStringLiteral("Fakturanr \"%d\" lades inte in för autogirobetalning."), {doknr});
            fakturor.Next();
            continue;
        }

        const bool kredit = fields.IsCredit();
        QString line;
        bool placed = false;
        try {
            // Only platform::Exception is caught here; any other exception ends the run.
            line = kredit ? TKreditera(utbet) : TFakturera(inbet);
            placed = true;
        } catch (const platform::Exception& e) {
            LogMsg(kLogError, QStringLiteral("%s"), {e.message()});
        }

        if (placed) {
            // The invoice is to be marked as printed only when marking is configured and it is not
            // printed yet.
            FLagda.push_back({doknr, FMarkFaktUtsk && !utskriven->AsBoolean()});
            inOrder.insert(doknr);
            const QString& kundnr = kredit ? utbet.kundnr : inbet.kundnr;
            const QString& kundnamn = kredit ? utbet.kundnamn : inbet.kundnamn;
            if (FAGFileLayout == agvAutogiro && FBGCCustNo == 0)
                LogUpdateLast(kLogDone, QStringLiteral("\"%s\" (%s) har inte något bankgironummer."),
                              {kundnamn, kundnr});
            FTUnderlag.append(line);
            // Credits never carry a remainder; this copy keeps the debit's remainder for the
            // logging below.
            const std::optional<std::pair<TTInbetalningTK82, QString>> last =
                kredit ? std::nullopt : FSistaBetalning;
            if (last)
                FTUnderlag.append(last->second);
            if (FAfterPaymentAdded)
                FAfterPaymentAdded(this, doknr, kredit);
            ++result;

            // What the file carries: the amount of each record as it was written.
            const TOre belopp = kredit ? utbet.belopp : inbet.belopp;
            const TPeriodkod p = kredit ? utbet.periodkod : inbet.periodkod;
            const QString amount = Trim(belopp.Format(kAmountPattern));
            if (IsRecurring(p))
                LogMsg(kLogDone, QStringLiteral("Fakturanr \"%d\" %s, %d betalningar PÅ %S med början %s."),
                       {doknr, PeriodkodText[p], inbet.antaluppdrag, amount, platform::DateToStr(inbet.forfallodag)});
            else if (kredit)
                LogMsg(kLogDone, QStringLiteral("Kreditfakturanr \"%d\" på %S lagd för autogiroutbetalning."),
                       {doknr, amount});
            else
                LogMsg(kLogDone, QStringLiteral("Fakturanr \"%d\" på %S lagd för autogirobetalning."), {doknr, amount});
            if (last)
                LogMsg(kLogInfo, QStringLiteral("Sista betalningen %s blir %S."),
                       {platform::DateToStr(last->first.forfallodag), Trim(last->first.belopp.Format(kAmountPattern))});
        } else {
            LogMsg(kLogError, QStringLiteral("Fakturanr \"%d\" lades inte in för autogirobetalning."), {doknr});
        }
        fakturor.Next();
    }
    return result;
}

// Marks each listed invoice as printed and returns the ones that failed, in input order. An
// invoice already printed is skipped without AfterMark. On any platform::Exception the edit is
// cancelled, the error is logged, the message is stored in Reasons when given, and the next
// invoice is tried.
std::vector<int> TAdkBankGiro::MarkeraUtskrivna(const std::vector<int>& Fakturor,
                                                const std::function<void(int Doknr)>& AfterMark,
                                                QHash<int, QString>* Reasons)
{
    adk::TAdkDataSet& ds = *FAdkFakturor;
    if (!ds.Active())
        ds.MakeOpen();
    TField* utskriven = ds.FieldByAdkIndex(kFaktUtskriven);
    std::vector<int> failed;
    for (const int doknr : Fakturor) {
        try {
            // Only the invoice found stands in the data set, so that no other is marked.
            ds.EmptyDataSet();
            if (!ds.AdkNavFind(QString::number(doknr), true, true))
                throw platform::Exception(platform::Format(
                    QStringLiteral("Det gick inte att hitta fakturan \"%d\" med Visma Integration."), {doknr}));
            if (utskriven->AsBoolean())
                continue;
            ds.Edit();
            utskriven->SetAsBoolean(true);
            ds.Post();
        } catch (const platform::Exception& e) {
            ds.Cancel();
            LogMsg(kLogError,
                   QStringLiteral("Det gick inte att markera faktura \"%d\" som utskriven på grund av följande fel:"),
                   {doknr});
            LogMsg(kLogError, QStringLiteral("%s"), {e.message()});
            if (Reasons)
                Reasons->insert(doknr, e.message());
            failed.push_back(doknr);
            continue;
        }
        // Called only after a successful Post, never for a skipped or failed invoice.
        if (AfterMark)
            AfterMark(doknr);
    }
    return failed;
}

} // namespace bgc
