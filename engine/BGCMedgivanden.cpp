// TAdkBankGiro: mandate requests built from the customers (TK 04, TK 03, TK 05), and
// Bankgirot's mandate answers and extracts matched to the customers and written onto them.
#include "engine/BGCAdkBankGiro.h"

#include "engine/BGCLayouts.h"
#include "foundation/BreatheUnit.h"
#include "foundation/OrgNoUtil.h"
#include "foundation/StrUtil.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QHash>

namespace bgc {

using platform::Trim;

namespace {

// API fields of the customer table.
constexpr int kKundNr = 0;
constexpr int kKundNamn = 1;
constexpr int kKundBetvillk = 30;

const QString kBAG = QStringLiteral("BAG");
const QString kMAG = QStringLiteral("MAG");
const QString kPAG = QStringLiteral("PAG");

QString fieldText(const platform::TDataSet& ds, const char* name)
{
    const platform::TField* f = ds.FindField(QString::fromLatin1(name));
    return f ? Trim(f->AsString()) : QString();
}

// What a comment code of a mandate answer does to the customer.
enum class TermsTo { None, PAG, Standard, StandardAG };
struct CommentCode {
    int code;
    int msgType;
    TermsTo terms;
    const char* text;
};
constexpr CommentCode kCommentCodes[] = {
    {1, 2, TermsTo::PAG, "Medgivandet makulerat på initiativ av banken."},
    {2, 2, TermsTo::PAG, "Medgivandet makulerat på initiativ av betalaren."},
    {3, 0, TermsTo::PAG, "Kontoslaget är inte godkänt."},
    {4, 1, TermsTo::Standard, "Medgivandet saknades hos BGC."},
    {5, 0, TermsTo::PAG, "Felaktiga konto eller personuppgifter."},
    {6, 2, TermsTo::PAG, "Medgivandet makulerat av BGC på grund av obesvarad bankfråga."},
    {7, 2, TermsTo::PAG, "Medgivandet makulerat av BGC på grund av obesvarad bankfråga trots 9 påminnelser."},
    {9, 0, TermsTo::PAG, "Bankgironumret saknas hos BGC."},
    {10, 1, TermsTo::None, "Medgivandet finns redan eller är under behandling."},
    {11, 2, TermsTo::PAG, "Medgivandet stoppat av betalaren."},
    {12, 1, TermsTo::None, "Hävning av stopp av medgivande."},
    {20, 0, TermsTo::PAG, "Felaktigt person-/organisationsnummer."},
    {21, 0, TermsTo::PAG, "Felaktigt betalarnummer."},
    {23, 0, TermsTo::PAG, "Felaktigt kontonummer."},
    {24, 2, TermsTo::PAG, "Felaktigt maxbelopp."},
    {29, 0, TermsTo::PAG, "Felaktigt mottagande bankgironummer. Kontrollera inställningarna i programmet."},
    {30, 0, TermsTo::PAG, "Mottagande bankgironummer saknas. Kontrollera inställningarna i programmet."},
    {32, 1, TermsTo::StandardAG, "Medgivandet godkänt."},
    {33, 1, TermsTo::Standard, "Medgivandet makulerat."},
    {44, 2, TermsTo::PAG, "Medgivandet makulerat på grund av makulerat bankgironummer."},
    {98, 2, TermsTo::PAG, "Medgivandet makulerat på grund av makulerat betalarnummer."},
};

// The key a customer's number is matched on: its digits as a number, zero-padded to the
// field's width. A number without a digit other than zero is no key: an empty payer
// number must never take the answer of a blank or zero-filled field.
QString matchKey(const QString& S, int Width)
{
    const QString digits = DigitsOnly(S);
    const auto value = TryReadInteger(digits);
    if (!value || *value <= 0)
        return {};
    return ZeroPad(Width, *value);
}

} // namespace

// ---- Requests ------------------------------------------------------------------------

namespace {

// A number of 1 to `digits` digits, its leading zeros not counted.
bool FitsDigits(const QString& S, int digits)
{
    const auto value = TryReadInteger(DigitsOnly(S));
    qint64 limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    return value && *value > 0 && *value < limit;
}

} // namespace

TAdkBankGiro::TMedgivandeKonto TAdkBankGiro::medgivandeKonto() const
{
    const platform::TDataSet& k = *FKunder;
    // A bankgiro or plusgiro number fills the whole account field.
    for (const auto& [name, falt] : {std::pair{"bgiro", "BankGiro"}, std::pair{"pgiro", "PlusGiro"}}) {
        const QString nr = fieldText(k, name);
        if (!nr.isEmpty())
            return {ZeroPadStr(DigitsOnly(nr), 16), QString::fromLatin1(falt), nr, FitsDigits(nr, 16),
                    QStringLiteral("1 till 16 siffror")};
    }
    if (Trim(FKontonrFaltnamn).isEmpty())
        return {};
    const platform::TField* f = k.FindField(Trim(FKontonrFaltnamn));
    const QString a = f ? Trim(f->AsString()) : QString();
    QString clearing, account;
    const qsizetype comma = a.indexOf(QLatin1Char(','));
    if (comma <= 0) {
        clearing = QStringLiteral("3300");
        account = a;
    } else {
        clearing = foundation::GetDelimitedField(a, QLatin1Char(','), 0);
        account = foundation::GetDelimitedField(a, QLatin1Char(','), 1);
    }
    if (account.isEmpty())
        return {};
    // The clearing number takes the field's first four columns (a fifth, Swedbank's check
    // digit, is left out); the account number has the other twelve, and one that needs more
    // would lose its first digits to it.
    const QString falt = FKontonrBeskr.isEmpty() ? Trim(FKontonrFaltnamn) : FKontonrBeskr;
    const QString clearingDigits = DigitsOnly(clearing);
    const bool clearingFits = IsDigitsOrHyphens(Trim(clearing))
                              && (clearingDigits.size() == 4 || clearingDigits.size() == 5);
    return {SetTextPart(ZeroPadStr(DigitsOnly(account), 16), clearingDigits.left(4), 1, 4), falt, a,
            clearingFits && FitsDigits(account, 12),
            QStringLiteral("clearingnummer med 4 eller 5 siffror och 1 till 12 siffror")};
}

QString TAdkBankGiro::GetMedgivandeKontonr() const
{
    const TMedgivandeKonto konto = medgivandeKonto();
    return konto.fits ? konto.kontonr : QString();
}

namespace {

// Why a customer's payer number cannot go into a request, logged as the three cases
// the request and the cancellation share.
void logBadPayer(TBankGiroObject& bg, const QString& payer, const QString& betnrBeskr, const QString& namn,
                 const QString& nr)
{
    if (!payer.isEmpty()) {
        bg.LogMsg(kLogError, QStringLiteral("Betalarnumret \"%s\" från fältet \"%s\" för kunden \"%s\" (kundnr \"%s\") innehåller "
                              "inte enbart siffror. Kunden kunde inte läggas med i autogiromedgivandefilen."),
               {payer, betnrBeskr, namn, nr});
        bg.LogMsg(kLogInfo, QStringLiteral("Vi rekommenderar att ett fält för betalarnummer som endast innehåller siffror väljs "
                              "istället för \"%s\"."),
               {betnrBeskr});
    } else if (!betnrBeskr.isEmpty()) {
        // The field the payer number is missing from, not the account's.
        bg.LogMsg(kLogError, QStringLiteral("Inget betalarnummer fanns på \"%s\" för kunden \"%s\" (kundnr \"%s\"). Kunden kunde "
                              "inte läggas med i autogiromedgivandefilen."),
               {betnrBeskr, namn, nr});
    } else {
        bg.LogMsg(kLogError, QStringLiteral("Inget betalarnummer fanns på varken BankGiro eller PlusGiro för kunden \"%s\" (kundnr "
                              "\"%s\"). Kunden kunde inte läggas med i medgivandefilen."),
               {namn, nr});
    }
}

// A payer number of digits and hyphens that pads to no payer number of its own: logged.
bool payerFits(TBankGiroObject& bg, const QString& payer, const QString& betnrBeskr, const QString& namn,
               const QString& nr)
{
    if (FitsPayerNumber(payer))
        return true;
    bg.LogMsg(kLogError,
              QStringLiteral("Betalarnumret \"%s\" från fältet \"%s\" för kunden \"%s\" (kundnr \"%s\") är inte ett "
                             "giltigt betalarnummer (1 till 16 siffror). Kunden kunde inte läggas med i "
                             "autogiromedgivandefilen."),
              {payer, betnrBeskr, namn, nr});
    return false;
}

} // namespace

QString TAdkBankGiro::TInlaggMedgivande(TTInlaggMedgivandeTK04& Medgiv)
{
    const platform::TDataSet& k = *FKunder;
    Medgiv.kundnr = fieldText(k, "kundnr");
    Medgiv.kundnamn = fieldText(k, "namn");
    Medgiv.harbg = !fieldText(k, "bgiro").isEmpty();
    Medgiv.personorgnr = foundation::FormatOrgNoWithCentury(fieldText(k, "orgnr"), 0, true);
    // A bankgiro number never serves as payer number in a mandate record.
    Medgiv.betalarnummer = GetBetalarnummer(k, false);
    if (!IsDigitsOrHyphens(Medgiv.betalarnummer)) {
        logBadPayer(*this, Medgiv.betalarnummer, FBetnrBeskr, Medgiv.kundnamn, Medgiv.kundnr);
        return {};
    }
    if (!payerFits(*this, Medgiv.betalarnummer, FBetnrBeskr, Medgiv.kundnamn, Medgiv.kundnr))
        return {};
    const TMedgivandeKonto konto = medgivandeKonto();
    if (!konto.fits) {
        LogMsg(kLogError,
               QStringLiteral("Kontonumret \"%s\" från fältet \"%s\" för kunden \"%s\" (kundnr \"%s\") är inte ett "
                              "giltigt kontonummer (%s). Kunden kunde inte läggas med i autogiromedgivandefilen."),
               {konto.varde, konto.falt, Medgiv.kundnamn, Medgiv.kundnr, konto.regel});
        return {};
    }
    Medgiv.kontonr = konto.kontonr;
    if (Medgiv.kontonr.isEmpty()) {
        if (!FKontonrBeskr.isEmpty())
            LogMsg(kLogError, QStringLiteral("Ingen information fanns på varken BankGiro, PlusGiro eller på \"%s\" för kunden \"%s\" "
                               "(kundnr \"%s\"). Kunden kunde inte läggas med i autogiromedgivandefilen."),
                {FKontonrBeskr, Medgiv.kundnamn, Medgiv.kundnr});
        else
            LogMsg(kLogError, QStringLiteral("Ingen information fanns på varken BankGiro eller PlusGiro för kunden \"%s\" (kundnr "
                               "\"%s\"). Kunden kunde inte läggas med i medgivandefilen."),
                {Medgiv.kundnamn, Medgiv.kundnr});
        return {};
    }
    // A number that fails its check would go as a blank identity; a payer identified by
    // its own bankgiro number sends none.
    const QString orgnr = fieldText(k, "orgnr");
    if (!Medgiv.harbg && !orgnr.isEmpty() && Medgiv.personorgnr.isEmpty()) {
        LogMsg(kLogError,
               QStringLiteral("Person-/organisationsnumret \"%s\" för kunden \"%s\" (kundnr \"%s\") är inte giltigt. "
                              "Kunden kunde inte läggas med i autogiromedgivandefilen."),
               {orgnr, Medgiv.kundnamn, Medgiv.kundnr});
        return {};
    }
    Medgiv.betalarnummer = PadBetalarnummer(Medgiv.betalarnummer);
    return TBankGiroObject::TInlaggMedgivande(Medgiv);
}

QString TAdkBankGiro::TMakuleraMedgivande(TTMakuleraMedgivandeKT03& Medgiv)
{
    const platform::TDataSet& k = *FKunder;
    Medgiv.kundnr = fieldText(k, "kundnr");
    Medgiv.kundnamn = fieldText(k, "namn");
    Medgiv.betalarnummer = GetBetalarnummer(k, false);
    if (!IsDigitsOrHyphens(Medgiv.betalarnummer)) {
        logBadPayer(*this, Medgiv.betalarnummer, FBetnrBeskr, Medgiv.kundnamn, Medgiv.kundnr);
        return {};
    }
    if (!payerFits(*this, Medgiv.betalarnummer, FBetnrBeskr, Medgiv.kundnamn, Medgiv.kundnr))
        return {};
    Medgiv.betalarnummer = PadBetalarnummer(Medgiv.betalarnummer);
    Medgiv.harbg = false;
    return TBankGiroObject::TMakuleraMedgivande(Medgiv);
}

int TAdkBankGiro::TSkapaMedgivanden(const QString& Betvillk)
{
    adk::TAdkDataSet& terms = *FAdkBetvillk;
    if (!terms.Active())
        terms.MakeOpen();
    const QString codeField = terms.FieldByAdkIndex(0)->FieldName();
    if (!terms.Locate(codeField, Betvillk, platform::loCaseInsensitive)) {
        LogMsg(kLogError, QStringLiteral("Betalningsvillkoret \"%s\" finns inte i Visma Administration."), {Betvillk});
        return 0;
    }
    const QString termsText = terms.FieldByAdkIndex(1)->AsString();

    platform::TDataSet& k = *FKunder;
    TTInlaggMedgivandeTK04 inlagg;
    TTMakuleraMedgivandeKT03 makulera;
    int result = 0;
    for (k.First(); !k.Eof(); k.Next()) {
        LogMsg(kLogHeading, QStringLiteral("Kund %s behandlas"), {fieldText(k, "kundnr")});
        const QString code = fieldText(k, "betvillk");
        QString line;
        bool harbg = false;
        QString kundnr, kundnamn;
        if (code == kBAG) {
            line = TInlaggMedgivande(inlagg);
            harbg = inlagg.harbg;
            kundnr = inlagg.kundnr;
            kundnamn = inlagg.kundnamn;
            ++result;
        } else if (code == kMAG) {
            line = TMakuleraMedgivande(makulera);
            kundnr = makulera.kundnr;
            kundnamn = makulera.kundnamn;
            ++result;
        }
        if (line.isEmpty())
            continue;
        FMedgivandeKunder.push_back({kundnr, code, int(FTMedgivanden.size())});
        FTMedgivanden.append(line);
        if (FAGFileLayout == agvAutogiro && FBGCCustNo == 0)
            LogUpdateLast(kLogDone, QStringLiteral("\"%s\" (%s) har inte något bankgironummer."), {kundnamn, kundnr});
        else
            LogUpdateLast(kLogDone, QStringLiteral("\"%s\" (%s) inlagd: %s."), {kundnamn, kundnr, termsText});
        Q_UNUSED(harbg);
    }
    return result;
}

int TAdkBankGiro::TBytBetalarnummer(const QStringList& aLista)
{
    FTAndradeBetnr.clear();
    int result = 0;
    TTAndraBetalarnummerTK05 rec;
    const QString blank = BlankRecord();
    for (const QString& line : aLista) {
        rec.betalarnummer = foundation::GetDelimitedField(line, QLatin1Char('\t'), 0);
        rec.nyttbetalarnummer = foundation::GetDelimitedField(line, QLatin1Char('\t'), 1);
        const QString built = TAndraBetalarnummer(rec);
        if (built == blank)
            continue;
        FTAndradeBetnr.append(built);
        ++result;
    }
    return result;
}

// ---- Answers and extracts ----------------------------------------------------------------

TFMedgivandesvarTK73 TAdkBankGiro::FMedgivandesvar(const QString& Rad)
{
    TFMedgivandesvarTK73 r = TBankGiroObject::FMedgivandesvar(Rad);
    FMedsvar.emplace_back(r.betalarnummer, std::make_unique<TMedgivandesvarHolder>(r));
    return r;
}

TFMedgivandeutdrag TAdkBankGiro::FMedgivandeutdrag(const QString& Rad)
{
    TFMedgivandeutdrag r = TBankGiroObject::FMedgivandeutdrag(Rad);
    FMedutdrag.emplace_back(r.betalarnummer, std::make_unique<TMedgivandeutdragHolder>(r));
    return r;
}

int TAdkBankGiro::FLasInMedgivandesvar(QStringList& Rader)
{
    FAnswerOutcome = {};
    if (Rader.isEmpty()) {
        LogMsg(kLogError, QStringLiteral("Det fanns inga rader i den valda medgivandesvarfilen."));
        return 0;
    }
    // Records left by a read that failed belong to no file the user chose now.
    FMedsvar.clear();
    FMedutdrag.clear();

    // 1. The whole file is checked before a record is read: a file cut, damaged, mixed or
    //    disowned by its end record changes no customer at all.
    TMandateFile file;
    if (const std::optional<TFileProblem> p = CheckMandateFile(Rader, FAGFileLayout, file)) {
        Rader.clear();
        LogAndRaise(kLogError, p->text + QStringLiteral(" Ingen kund har uppdaterats."),
                    p->args);
    }
    const int count = int(Rader.size());
    int read = 0;
    FExtractLayout = file.layout;
    struct ForgetLayout {
        std::optional<TAGFileLayoutVersion>& layout;
        ~ForgetLayout() { layout.reset(); }
    } forgetLayout{FExtractLayout};
    for (int i = 0; i < count; ++i) {
        if (foundation::Breathe(false) && FOnProgress)
            FOnProgress(i + 1, count);
        const QString& rad = std::as_const(Rader).at(i);
        // Blank lines and the opening, end and other records were judged by the check.
        const std::optional<qint64> code = TryReadInteger(GetTextPart(rad, 1, 2));
        if (!code)
            continue;
        if (*code == 0 && file.extract) {
            FMedgivandeutdrag(rad);
            ++read;
        } else if ((*code == 3 || *code == 73) && !file.extract) {
            FMedgivandesvar(rad);
            ++read;
        }
    }
    Rader.clear();

    // 2. One walk over the customers finds, for each number the records carry, every
    //    customer that holds it: by payer number or bankgiro number, and an extract also
    //    by personal or organisation number.
    QHash<QString, std::vector<QString>> byNumber, byOrg;
    for (const auto& [key, holder] : FMedsvar)
        byNumber.insert(key, {});
    for (const auto& [key, holder] : FMedutdrag) {
        byNumber.insert(key, {});
        byOrg.insert(holder->Utdrag().personorgnr, {});
    }
    if ((!FMedsvar.empty() || !FMedutdrag.empty()) && FHittaBetnr) {
        platform::TDataSet& h = *FHittaBetnr;
        platform::TField* kundnrF = h.FieldByName(QStringLiteral("kundnr"));
        platform::TField* betnrF = h.FieldByName(QStringLiteral("betalarnr"));
        platform::TField* bgiroF = h.FieldByName(QStringLiteral("bgiro"));
        platform::TField* orgnrF = h.FieldByName(QStringLiteral("orgnr"));
        for (h.First(); !h.Eof(); h.Next()) {
            foundation::Breathe(false);
            const QString kundnr = Trim(kundnrF->AsString());
            const auto hold = [&](QHash<QString, std::vector<QString>>& index, const QString& key) {
                if (key.isEmpty())
                    return;
                const auto it = index.find(key);
                if (it != index.end() && (it->empty() || it->back() != kundnr))
                    it->push_back(kundnr);
            };
            hold(byNumber, matchKey(betnrF->AsString(), 16));
            hold(byNumber, matchKey(bgiroF->AsString(), 16));
            if (!FMedutdrag.empty())
                hold(byOrg, matchKey(orgnrF->AsString(), 12));
        }
    }

    // 3. Each record, in the file's order, goes to its one customer. An answer sets a
    //    state, so a file read again changes nothing more. After refusals in a row the
    //    records left are not tried: they wait for the next read of the file.
    FEjUppdaterade.clear();
    FEjUppdateradeSet.clear();
    int refusedInARow = 0;
    QStringList notTried;
    QSet<QString> notTriedSet;
    const auto write = [&](const QString& kundnr, const auto& apply) {
        if (refusedInARow >= kRefusalsInARow) {
            if (!FEjUppdateradeSet.contains(kundnr) && !notTriedSet.contains(kundnr)) {
                notTriedSet.insert(kundnr);
                notTried << kundnr;
            }
            return;
        }
        const int made = FPostsMade;
        const int refused = FPostsRefused;
        apply();
        ++FAnswerOutcome.applied;
        if (FPostsRefused > refused)
            ++refusedInARow;
        else if (FPostsMade > made)
            refusedInARow = 0;
    };
    QStringList unmatched;
    for (const auto& [key, holder] : FMedsvar) {
        const TFMedgivandesvarTK73& svar = holder->Svar();
        const std::vector<QString>& holders = byNumber.value(key);
        if (holders.empty())
            unmatched << StripLeadingZeros(key);
        else if (const auto kundnr = chooseCustomer(holders, QStringLiteral("betalarnummer"), StripLeadingZeros(key)))
            write(*kundnr, [&] { FTryckInMedSvarIAdmin(*kundnr, svar); });
        else
            ++FAnswerOutcome.severalCustomers;
    }
    for (const auto& [key, holder] : FMedutdrag) {
        const TFMedgivandeutdrag& utdrag = holder->Utdrag();
        std::optional<QString> kundnr;
        if (const std::vector<QString>& holders = byNumber.value(key); !holders.empty())
            kundnr = chooseCustomer(holders, QStringLiteral("betalarnummer"), StripLeadingZeros(key));
        else if (const std::vector<QString>& owners = byOrg.value(utdrag.personorgnr); !owners.empty())
            kundnr = chooseCustomer(owners, QStringLiteral("person-/organisationsnummer"), utdrag.personorgnr);
        else {
            unmatched << StripLeadingZeros(key);
            continue;
        }
        if (kundnr)
            write(*kundnr, [&] { FTryckInMedUtdragIAdmin(*kundnr, utdrag); });
        else
            ++FAnswerOutcome.severalCustomers;
    }

    // 4. What no customer took.
    for (const QString& payer : std::as_const(unmatched))
        LogMsg(kLogError, QStringLiteral("Kunde inte hitta någon kund med betalarnummer \"%s\"."), {payer});
    FAnswerOutcome.noCustomer = int(unmatched.size());
    FMedsvar.clear();
    FMedutdrag.clear();

    // 5. A customer whose answer could not be written, or was not tried, keeps waiting:
    //    the file must be read again, so it is not done with.
    if (!notTried.isEmpty())
        LogMsg(kLogError,
               notTried.size() == 1
                   ? QStringLiteral("Visma Administration tog inte emot ändringar av %d kunder i följd. Filens övriga "
                                    "poster har inte prövats: kunden %s har inte uppdaterats.")
                   : QStringLiteral("Visma Administration tog inte emot ändringar av %d kunder i följd. Filens övriga "
                                    "poster har inte prövats: kunderna %s har inte uppdaterats."),
               {refusedInARow, foundation::ListText(notTried)});
    if (!FEjUppdaterade.isEmpty()) {
        const QStringList failed = std::exchange(FEjUppdaterade, {});
        FEjUppdateradeSet.clear();
        LogAndRaise(kLogError,
                    failed.size() == 1
                        ? QStringLiteral("Kunden %s kunde inte uppdateras med sitt medgivandesvar. Läs in filen igen "
                                         "när felet är åtgärdat.")
                        : QStringLiteral("Kunderna %s kunde inte uppdateras med sina medgivandesvar. Läs in filen "
                                         "igen när felet är åtgärdat."),
                    {foundation::ListText(failed)});
    }
    return read;
}

void TAdkBankGiro::notUpdated(const QString& Kundnr)
{
    if (!FEjUppdateradeSet.contains(Kundnr)) {
        FEjUppdateradeSet.insert(Kundnr);
        FEjUppdaterade << Kundnr;
    }
}

QString TAdkBankGiro::customerTerms(const QString& Kundnr)
{
    adk::TAdkDataSet& k = *FAdkKunder;
    if (!k.Active())
        k.MakeOpen();
    k.EmptyDataSet();
    if (!k.MatchOnKeyField(Kundnr) || k.IsEmpty()
        || k.FieldByAdkIndex(kKundNr)->AsString().compare(Kundnr, Qt::CaseInsensitive) != 0)
        return {};
    return Trim(k.FieldByAdkIndex(kKundBetvillk)->AsString());
}

std::optional<QString> TAdkBankGiro::chooseCustomer(const std::vector<QString>& aKundnr, const QString& aWhat,
                                                    const QString& aNumber)
{
    if (aKundnr.size() == 1)
        return aKundnr.front();
    // A number held twice goes to the customer that asked; with none or several asking,
    // nobody can tell whose answer it is.
    std::optional<QString> waiting;
    int count = 0;
    for (const QString& kundnr : aKundnr) {
        const QString terms = customerTerms(kundnr);
        if (terms.compare(QLatin1String("BAG-V"), Qt::CaseInsensitive) == 0
            || terms.compare(QLatin1String("MAG-V"), Qt::CaseInsensitive) == 0) {
            waiting = kundnr;
            ++count;
        }
    }
    if (count == 1)
        return waiting;
    LogMsg(kLogError, QStringLiteral("Flera kunder har %s \"%s\": %s. Ingen av dem har uppdaterats."),
           {aWhat, aNumber, foundation::ListText(QStringList(aKundnr.begin(), aKundnr.end()))});
    return std::nullopt;
}

bool TAdkBankGiro::positionCustomer(const QString& Kundnr)
{
    adk::TAdkDataSet& k = *FAdkKunder;
    if (!k.Active())
        k.MakeOpen();
    // Only the customer looked for is kept: a long file must not pile up every row.
    k.EmptyDataSet();
    const bool found = k.MatchOnKeyField(Kundnr) && !k.IsEmpty();
    const QString current = found ? k.FieldByAdkIndex(kKundNr)->AsString() : QString();
    if (!found || current.compare(Kundnr, Qt::CaseInsensitive) != 0) {
        LogMsg(kLogError, QStringLiteral("Fel kund /kundnr \"%s\") hittades när kundnr \"%s\" söktes med Visma Integration."),
            {current, Kundnr});
        return false;
    }
    return true;
}

bool TAdkBankGiro::applyCommentCode(const QString& Kommentarskod)
{
    const int code = int(ReadInteger(Kommentarskod, 0));
    for (const CommentCode& c : kCommentCodes) {
        if (c.code != code)
            continue;
        QString terms;
        switch (c.terms) {
        case TermsTo::None:
            break;
        case TermsTo::PAG:
            terms = kPAG;
            break;
        case TermsTo::Standard:
            terms = FStdBetVillk;
            break;
        case TermsTo::StandardAG:
            terms = FStdBetVillkAG;
            break;
        }
        return SetMedSvarInfoPaKund(c.msgType, terms, QString::fromUtf8(c.text));
    }
    return SetMedSvarInfoPaKund(2, kPAG, platform::Format(QStringLiteral("Okänd kommentarskod \"%s\"."), {Kommentarskod}));
}

bool TAdkBankGiro::FTryckInMedSvarIAdmin(const QString& Kundnr, const TFMedgivandesvarTK73& Svar)
{
    if (!positionCustomer(Kundnr)) {
        notUpdated(Kundnr);
        return false;
    }
    return applyCommentCode(Svar.kommentarskod);
}

bool TAdkBankGiro::FTryckInMedUtdragIAdmin(const QString& Kundnr, const TFMedgivandeutdrag& Utdrag)
{
    // Only a mandate the payer's bank has approved may be debited; one under inquiry
    // leaves the customer as it is.
    if (Utdrag.status != 1 || Utdrag.status2 != 0) {
        QString payer = StripLeadingZeros(Trim(Utdrag.betalarnummer));
        if (payer.isEmpty())
            payer = Trim(Utdrag.personorgnr);
        if (Utdrag.status == 2)
            LogMsg(kLogWarning, QStringLiteral("Medgivandet för betalarnummer %s är under förfrågan hos Bankgirot."),
                   {payer});
        else
            LogMsg(kLogWarning,
                   QStringLiteral("Medgivandet för betalarnummer %s är inte godkänt för Autogiro hos Bankgirot "
                                  "(status %s)."),
                   {payer, Utdrag.status2 != 0 ? QStringLiteral("%1/%2").arg(Utdrag.status).arg(Utdrag.status2)
                                               : QString::number(Utdrag.status)});
        return false;
    }
    // An approved extract record stands for a mandate in force.
    if (!positionCustomer(Kundnr)) {
        notUpdated(Kundnr);
        return false;
    }
    const int refused = FPostsRefused;
    const bool result = applyCommentCode(QStringLiteral("32"));
    // A refused approval leaves the record to be read again whole; its account and payer
    // number need not wait for a refusal too.
    if (FPostsRefused == refused)
        UppdateraInfoPaKund(Utdrag.betalarnummer, Utdrag.kontonummer);
    return result;
}

bool TAdkBankGiro::postCustomerField(int aField, const QString& aValue, const QString& aFailure,
                                     const QString& aNamn, const QString& aNr)
{
    adk::TAdkDataSet& k = *FAdkKunder;
    try {
        k.Edit();
        k.FieldByAdkIndex(aField)->SetAsString(aValue);
        k.Post();
        ++FPostsMade;
        return true;
    } catch (const platform::Exception& e) {
        LogMsg(kLogError, aFailure, {aNamn, aNr});
        LogMsg(kLogError, QStringLiteral("%s"), {e.message()});
        k.Cancel();
        ++FPostsRefused;
        notUpdated(Trim(aNr));
        return false;
    }
}

bool TAdkBankGiro::SetMedSvarInfoPaKund(int Status, const QString& Betvillk, const QString& Info)
{
    adk::TAdkDataSet& k = *FAdkKunder;
    const QString namn = k.FieldByAdkIndex(kKundNamn)->AsString();
    const QString nr = k.FieldByAdkIndex(kKundNr)->AsString();
    if (!Betvillk.isEmpty()) {
        LogMsg(kLogHeading, QStringLiteral("Uppdaterar betalningsvillkor på kund \"%s\" (%s) från \"%s\" till \"%s\"."),
            {namn, nr, k.FieldByAdkIndex(kKundBetvillk)->AsString(), Betvillk});
        postCustomerField(kKundBetvillk, Betvillk,
                          QStringLiteral("Det gick inte att uppdatera betalningsvillkor på kund \"%s\" (%s)."), namn,
                          nr);
    }
    LogMsg(TAGLogType(Status), QStringLiteral("%s (%s): %s"), {namn, nr, Info});
    return !Betvillk.isEmpty();
}

bool TAdkBankGiro::UppdateraInfoPaKund(const QString& Betnr, const QString& Kontonr)
{
    adk::TAdkDataSet& k = *FAdkKunder;
    const QString namn = k.FieldByAdkIndex(kKundNamn)->AsString();
    const QString nr = k.FieldByAdkIndex(kKundNr)->AsString();
    const QString a = Trim(StripLeadingZeros(Kontonr));
    if (!a.isEmpty() && FKontonrFaltAdkIndex != 0) {
        const QString current = k.FieldByAdkIndex(FKontonrFaltAdkIndex)->AsString();
        const QString account = a.left(4) + QLatin1Char(',') + StripLeadingZeros(a.mid(4));
        if (current.compare(account, Qt::CaseInsensitive) != 0) {
            LogMsg(kLogHeading, QStringLiteral("Uppdaterar kontonummer på kund \"%s\" (%s) från \"%s\" till \"%s\"."),
                {namn, nr, current, account});
            // The record is read again whole: its payer number need not wait for a refusal too.
            if (!postCustomerField(FKontonrFaltAdkIndex, account,
                                   QStringLiteral("Det gick inte att uppdatera kontonummer på kund \"%s\" (%s)."),
                                   namn, nr))
                return false;
        }
    }
    // A payer number of zeros or blanks is none: it never replaces the customer's own.
    const QString payer = StripLeadingZeros(Trim(Betnr));
    if (FBetalarnrFaltAdkIndex == 0 || payer.isEmpty())
        return false;
    const QString current = k.FieldByAdkIndex(FBetalarnrFaltAdkIndex)->AsString();
    if (payer.compare(current, Qt::CaseInsensitive) == 0)
        return true;
    LogMsg(kLogHeading, QStringLiteral("Uppdaterar betalarnummer på kund \"%s\" (%s) från \"%s\" till \"%s\"."),
        {namn, nr, current, payer});
    postCustomerField(FBetalarnrFaltAdkIndex, payer,
                      QStringLiteral("Det gick inte att uppdatera betalarnummer på kund \"%s\" (%s)."), namn, nr);
    return true;
}

} // namespace bgc
