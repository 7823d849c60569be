// Payments of a payment report booked in the accounting program: collecting the
// approved payments whose reference became an invoice number, the check for payments
// already booked, and the booking as customer payments.
#include "engine/BGCAdkBankGiro.h"

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <limits>
#include <utility>

namespace bgc {

namespace {

using platform::TField;

const QString kAmountPattern = QStringLiteral("# ##0.00");

// Customer payments: invoice number (the key of the default sort order), payment date,
// exchange rate, amount with and without customer currencies, payment method.
constexpr int kInbetFaktnr = 1;
constexpr int kInbetDatum = 2;
constexpr int kInbetValkurs = 6;
constexpr int kInbetBelopp = 7;
constexpr int kInbetBetsatt = 11;
constexpr int kInbetBeloppInh = 19;

// The invoice number a converted reference holds; none for anything but a positive
// decimal number (booking on invoice 0 would book on no invoice at all).
std::optional<int> InvoiceNumber(const QString& aRef)
{
    const std::optional<qint64> n = TryReadInteger(platform::Trim(aRef));
    if (!n || *n <= 0 || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

bool CurrencyClientActive(const adk::TAdkDataSet& ds)
{
    return ds.Database() && ds.Database()->CurrencyClientActive();
}

// Empties the data set whatever leaves the scope: the rows a search reached are only a
// means to the answer.
struct EmptyAfter {
    adk::TAdkDataSet& ds;
    ~EmptyAfter()
    {
        try {
            if (ds.Active() && ds.State() == platform::dsBrowse)
                ds.EmptyDataSet();
        } catch (const std::exception&) {
        }
    }
};

} // namespace

void TAdkBankGiro::FLasInBGCRapport(QStringList& Rader, TAGReadOptions Options)
{
    FKundInbet.clear();
    TBankGiroObject::FLasInBGCRapport(Rader, std::move(Options));
}

TFInbetalningspostTK82 TAdkBankGiro::FInbetalning(const QString& Rad)
{
    TFInbetalningspostTK82 r = TBankGiroObject::FInbetalning(Rad);
    if (r.ok && r.tk >= 10)
        AddInbetalning(r);
    return r;
}

TFUtbetalningspostTK32 TAdkBankGiro::FUtbetalning(const QString& Rad)
{
    TFUtbetalningspostTK32 r = TBankGiroObject::FUtbetalning(Rad);
    if (r.ok)
        AddUtbetalning(r);
    return r;
}

bool TAdkBankGiro::QueuePayment(const TFBetalningspost& Rec, double aValutakurs, bool aUtbetalning)
{
    if (Rec.refno_status != crInvoice)
        return false;
    const std::optional<int> invoice = InvoiceNumber(Rec.betalningsreferens);
    if (!invoice)
        return false;
    auto p = std::make_unique<TInbetUppg>();
    p->setFakturanr(*invoice);
    p->setDatum(Rec.forfallodag);
    p->setVAlutakurs(aValutakurs);
    p->setBelopp(Rec.belopp);
    p->setUtbetalning(aUtbetalning);
    FKundInbet.push_back(std::move(p));
    return true;
}

void TAdkBankGiro::AddInbetalning(const TFInbetalningspostTK82& Rec)
{
    if (QueuePayment(Rec, Rec.valutakurs, false))
        return;
    const QString ref = platform::Trim(Rec.betalningsreferens);
    const QString amount = Rec.belopp.Format(kAmountPattern);
    switch (Rec.refno_status) {
    case crRefNo:
        NotBooked(Rec.belopp, kLogError, QStringLiteral("Inbetalningens referens har inte omvandlats. Ref: \"%s\", belopp %s."),
                  {ref, amount});
        break;
    case crOrderNoNoInvoice:
        NotBooked(Rec.belopp, kLogError, QStringLiteral("Inbetalning saknar fakturareferens. Order: \"%s\", belopp %s."),
                  {ref, amount});
        break;
    default:  // no invoice matches, or the handler's invoice number is none
        NotBooked(Rec.belopp, kLogError, QStringLiteral("Inbetalning saknar fakturareferens. Ref: \"%s\", belopp %s."),
                  {ref, amount});
        break;
    }
    LogMsg(kLogError, QStringLiteral("Ingen inbetalning skapades."));
}

void TAdkBankGiro::AddUtbetalning(const TFUtbetalningspostTK32& Rec)
{
    if (QueuePayment(Rec, 1.0, true))
        return;
    const QString& ref = Rec.betalningsreferens;
    const QString amount = Rec.belopp.Format(kAmountPattern);
    switch (Rec.refno_status) {
    case crRefNo:
        NotBooked(Rec.belopp, kLogWarning, QStringLiteral("Utbetalningens referens har inte omvandlats. Ref: \"%s\", belopp %s."),
                  {ref, amount});
        break;
    case crOrderNoNoInvoice:
        NotBooked(Rec.belopp, kLogWarning, QStringLiteral("Utbetalning saknar fakturareferens. Order: \"%s\", belopp %s."),
                  {ref, amount});
        break;
    default:
        NotBooked(Rec.belopp, kLogWarning, QStringLiteral("Utbetalning saknar fakturareferens. Ref: \"%s\", belopp %s."),
                  {ref, amount});
        break;
    }
}

int TAdkBankGiro::MatchingPaymentsBooked(const TInbetUppg& P, bool aCurrencies, bool aFirstOnly)
{
    adk::TAdkDataSet& ds = *FAdkKundInbet;
    ds.EmptyDataSet();
    EmptyAfter empty{ds};
    if (!ds.MatchOnKeyField(QString::number(P.Fakturanr())))
        return 0;
    const TField* faktnr = ds.FieldByAdkIndex(kInbetFaktnr);
    const TField* datum = ds.FieldByAdkIndex(kInbetDatum);
    const TField* belopp = ds.FieldByAdkIndex(aCurrencies ? kInbetBelopp : kInbetBeloppInh);
    const TDateTime day = platform::DateOf(P.Datum());
    // Every payment of the invoice is looked at: the order the accounting program gives
    // them in is no promise that an older one ends the search.
    int found = 0;
    do {
        if (faktnr->AsInteger() != P.Fakturanr())
            break;
        if (platform::DateOf(datum->AsDateTime()) == day && TOre::FromKronor(belopp->AsFloat()) == P.Belopp()) {
            ++found;
            if (aFirstOnly)
                break;
        }
    } while (ds.AdkNavNext(true));
    return found;
}

bool TAdkBankGiro::FinnsNagonBetalning()
{
    adk::TAdkDataSet& ds = *FAdkKundInbet;
    if (!ds.Active())
        ds.MakeOpen();
    const bool currencies = CurrencyClientActive(ds);
    bool result = false;
    for (const auto& p : FKundInbet)
        result = MatchingPaymentsBooked(*p, currencies, true) > 0 || result;
    return result;
}

std::vector<int> TAdkBankGiro::BokfordaLika()
{
    std::vector<int> counts;
    counts.reserve(FKundInbet.size());
    for (const auto& p : FKundInbet)
        counts.push_back(BokfordaLika(*p));
    return counts;
}

int TAdkBankGiro::BokfordaLika(const TInbetUppg& P)
{
    adk::TAdkDataSet& ds = *FAdkKundInbet;
    if (!ds.Active())
        ds.MakeOpen();
    return MatchingPaymentsBooked(P, CurrencyClientActive(ds), false);
}

void TAdkBankGiro::SkrivBetalningarTillAdmin(const TAfterBooking& AfterEach)
{
    adk::TAdkDataSet& ds = *FAdkKundInbet;
    if (!ds.Active())
        ds.MakeOpen();
    const bool currencies = CurrencyClientActive(ds);
    TField* faktnr = ds.FieldByAdkIndex(kInbetFaktnr);
    TField* datum = ds.FieldByAdkIndex(kInbetDatum);
    TField* kurs = currencies ? ds.FieldByAdkIndex(kInbetValkurs) : nullptr;
    TField* belopp = ds.FieldByAdkIndex(currencies ? kInbetBelopp : kInbetBeloppInh);
    TField* betsatt = ds.FieldByAdkIndex(kInbetBetsatt);

    // A payment leaves the list once it has been tried, also when a later one raises: a
    // payment booked once is never booked again by the next call.
    std::size_t done = 0;
    struct DropDone {
        std::vector<std::unique_ptr<TInbetUppg>>& list;
        std::size_t& done;
        ~DropDone() { list.erase(list.begin(), list.begin() + std::ptrdiff_t(done)); }
    } drop{FKundInbet, done};
    EmptyAfter empty{ds};
    FLastRefusal.clear();
    // Refusals in a row for one cause (a full disk) say it once.
    QString saidLast;

    while (done < FKundInbet.size()) {
        const TInbetUppg& p = *FKundInbet[done];
        ds.EmptyDataSet();
        try {
            ds.Append();
            faktnr->SetAsInteger(p.Fakturanr());
            datum->SetAsDateTime(p.Datum());
            if (kurs && p.VAlutakurs() > 0)
                kurs->SetAsFloat(p.VAlutakurs());
            // The API takes decimal kronor: the öre leave as kronor here, at the edge.
            belopp->SetAsFloat(p.Belopp().Kronor());
            betsatt->SetAsString(FKundInbetBetKod);
        } catch (...) {
            // A record left half-filled would be posted, and so booked, by the next append.
            if (ds.State() == platform::dsInsert)
                ds.Cancel();
            throw;
        }
        try {
            ds.Post();
        } catch (const platform::Exception& e) {
            ds.Cancel();
            ++done;
            FLastRefusal = e.message();
            if (std::exchange(saidLast, FLastRefusal) != FLastRefusal)
                LogMsg(kLogError, QStringLiteral("%s"), {FLastRefusal});
            LogMsg(kLogHeading, QStringLiteral("Problemet relaterar till referens \"%d\", belopp: %s"),
                   {p.Fakturanr(), p.Belopp().Format(kAmountPattern)});
            if (AfterEach && !AfterEach(done - 1, false))
                done = FKundInbet.size();
            continue;
        } catch (...) {
            ds.Cancel();
            throw;
        }
        ++done;
        saidLast.clear();
        const auto [format, args] = BookedPaymentMessage(p.Fakturanr(), p.Belopp());
        LogMsg(kLogHeading, format, args);
        if (AfterEach && !AfterEach(done - 1, true))
            done = FKundInbet.size();
    }
}

std::pair<QString, platform::FmtArgs> TAdkBankGiro::BookedPaymentMessage(int aFakturanr, TOre aBelopp)
{
    return {QStringLiteral("Inbetalning gjort för \"%s\", belopp: %s"),
            {QString::number(aFakturanr), aBelopp.Format(kAmountPattern)}};
}

} // namespace bgc
