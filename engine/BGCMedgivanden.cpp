// TAdkBankGiro: mandate requests built from the customers (TK 04, TK 03, TK 05), and
// Bankgirot's mandate answers and extracts matched to the customers and written onto them.
#include "engine/BGCAdkBankGiro.h"

#include "engine/BGCLayouts.h"
#include "engine/BGCReportCheck.h"
#include "foundation/BreatheUnit.h"
#include "foundation/OrgNoUtil.h"
#include "foundation/StrUtil.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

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

namespace {

// A customer's account as its clearing number's first four digits and its account number
// read as a number, the digits counted whatever blanks, hyphens and dots stand between
// them ("8327-9, 123 456 789-0"); a text without a comma is an account at clearing 3300,
// as a request reads it. None for a text that holds anything else, or a clearing number
// of other than four or five digits.
std::optional<std::pair<QString, qint64>> accountParts(const QString& aAccount)
{
    for (const QChar c : aAccount)
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && !c.isSpace()
            && !QStringView(u"-.,").contains(c))
            return std::nullopt;
    const qsizetype commas = aAccount.count(QLatin1Char(','));
    if (commas > 1)
        return std::nullopt;
    const QString clearing =
        commas == 0 ? QStringLiteral("3300") : DigitsOnly(foundation::GetDelimitedField(aAccount, QLatin1Char(','), 0));
    const QString number =
        DigitsOnly(commas == 0 ? aAccount : foundation::GetDelimitedField(aAccount, QLatin1Char(','), 1));
    if (clearing.size() != 4 && clearing.size() != 5)
        return std::nullopt;
    const std::optional<qint64> n = TryReadInteger(number);
    if (!n)
        return std::nullopt;
    return std::pair{clearing.left(4), *n};
}

} // namespace

bool SameAccount(const QString& aHeld, const QString& aOther)
{
    if (aHeld.compare(aOther, Qt::CaseInsensitive) == 0)
        return true;
    const auto held = accountParts(aHeld);
    return held && held == accountParts(aOther);
}

bool SamePayerNumber(const QString& aHeld, const QString& aOther)
{
    if (aHeld.compare(aOther, Qt::CaseInsensitive) == 0)
        return true;
    // Only numbers of digits (and hyphens) are one payer number when their digits are.
    if (!IsDigitsOrHyphens(Trim(aHeld)) || !IsDigitsOrHyphens(Trim(aOther)))
        return false;
    const QString key = matchKey(aHeld, 16);
    return !key.isEmpty() && key == matchKey(aOther, 16);
}

bool IsAutogiroBetvillk(const QString& Betvillk, const QString& aPattern, const QString& aStandardAG)
{
    const QString code = Trim(Betvillk);
    if (code.isEmpty())
        return false;
    for (const QString& control : {kBAG, kMAG, kPAG})
        if (code.compare(control, Qt::CaseInsensitive) == 0
            || code.compare(control + QStringLiteral("-V"), Qt::CaseInsensitive) == 0)
            return false;
    if (code.compare(Trim(aStandardAG), Qt::CaseInsensitive) == 0)
        return true;
    for (const QString& period : PeriodkodBetVillk)
        if (!period.isEmpty() && code.compare(period, Qt::CaseInsensitive) == 0)
            return true;
    // As the invoices' selection reads the pattern: "*" (and SQL's "%") any text, "_"
    // any one character, letters in either case.
    QString expression;
    for (const QChar c : Trim(aPattern))
        expression += c == QLatin1Char('*') || c == QLatin1Char('%') ? QStringLiteral(".*")
                      : c == QLatin1Char('_')                        ? QStringLiteral(".")
                                                                     : QRegularExpression::escape(QString(c));
    return !expression.isEmpty()
           && QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                 QRegularExpression::CaseInsensitiveOption)
                  .match(code)
                  .hasMatch();
}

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

    // 2. Each record's customer: the one a read that began with this file chose, so that
    //    a read finished later decides nothing again; otherwise chosen now.
    const std::size_t records = FMedsvar.empty() ? FMedutdrag.size() : FMedsvar.size();
    std::vector<TAnswerChoice> choices;
    if (FResumed) {
        choices = std::move(*FResumed);
        FResumed.reset();
        if (choices.size() != records) {
            FMedsvar.clear();
            FMedutdrag.clear();
            LogAndRaise(kLogError,
                        QStringLiteral("Filen har %d poster, men den tidigare inläsningen av den förde in %d. Ingen "
                                       "kund har uppdaterats."),
                        {qint64(records), qint64(choices.size())});
        }
    } else {
        choices = chooseAnswerCustomers(file.bankgiro);
    }
    if (FOnAnswersChosen)
        FOnAnswersChosen(choices);

    // 3. Each record, in the file's order, goes to its one customer. After refusals in a
    //    row the records left are not tried: they wait for the next read of the file.
    FEjUppdaterade.clear();
    FEjUppdateradeSet.clear();
    int refusedInARow = 0;
    QStringList notTried;
    QSet<QString> notTriedSet;
    QStringList unmatched;   // log lines
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const TAnswerChoice& c = choices[i];
        const QString key = FMedsvar.empty() ? FMedutdrag[i].first : FMedsvar[i].first;
        switch (c.kind) {
        case TAnswerChoice::NoCustomer:
            // A record without a payer number is named by its personal number.
            if (const QString payer = StripLeadingZeros(key); !payer.isEmpty() || !FMedsvar.empty())
                unmatched << platform::Format(QStringLiteral("Kunde inte hitta någon kund med betalarnummer \"%s\"."),
                                              {payer});
            else
                unmatched << platform::Format(
                    QStringLiteral("Kunde inte hitta någon kund med person-/organisationsnummer \"%s\"."),
                    {Trim(FMedutdrag[i].second->Utdrag().personorgnr)});
            continue;
        case TAnswerChoice::Several:
            ++FAnswerOutcome.severalCustomers;
            continue;
        case TAnswerChoice::OtherPayee:
            ++FAnswerOutcome.otherPayee;
            continue;
        case TAnswerChoice::Customer:
            break;
        }
        ++FAnswerOutcome.applied;
        if (c.applied)
            continue;
        if (refusedInARow >= kRefusalsInARow) {
            if (!FEjUppdateradeSet.contains(c.kundnr) && !notTriedSet.contains(c.kundnr)) {
                notTriedSet.insert(c.kundnr);
                notTried << c.kundnr;
            }
            continue;
        }
        const int made = FPostsMade;
        const int refused = FPostsRefused;
        const int notWritten = FNotWritten;
        if (FMedsvar.empty())
            FTryckInMedUtdragIAdmin(c.kundnr, FMedutdrag[i].second->Utdrag());
        else
            FTryckInMedSvarIAdmin(c.kundnr, FMedsvar[i].second->Svar());
        if (FPostsRefused > refused)
            ++refusedInARow;
        else if (FPostsMade > made)
            refusedInARow = 0;
        if (FNotWritten == notWritten && FOnAnswerApplied)
            FOnAnswerApplied(i);
    }

    // 4. What no customer took.
    for (const QString& text : std::as_const(unmatched))
        LogMsg(kLogError, QStringLiteral("%s"), {text});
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

std::vector<TAdkBankGiro::TAnswerChoice> TAdkBankGiro::chooseAnswerCustomers(const QString& aFilePayee)
{
    // One walk over the customers finds, for each number the records carry, every
    // customer that holds it: by payer number or bankgiro number, and an extract also by
    // personal or organisation number, in whatever form the customer holds it.
    struct Owner {
        QString kundnr;
        QString century;   // the century the customer's number carries, if any
    };
    QHash<QString, std::vector<QString>> byNumber;
    QHash<QString, std::vector<Owner>> byOrg;
    for (const auto& [key, holder] : FMedsvar)
        byNumber.insert(key, {});
    for (const auto& [key, holder] : FMedutdrag) {
        byNumber.insert(key, {});
        if (const QString org = foundation::OrgNoKey(holder->Utdrag().personorgnr); !org.isEmpty())
            byOrg.insert(org, {});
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
            if (!FMedutdrag.empty()) {
                const QString orgnr = orgnrF->AsString();
                const auto it = byOrg.find(foundation::OrgNoKey(orgnr));
                if (it != byOrg.end() && (it->empty() || it->back().kundnr != kundnr))
                    it->push_back({kundnr, foundation::OrgNoCentury(orgnr)});
            }
        }
    }

    std::vector<TAnswerChoice> choices;
    const auto choose = [&](const std::optional<QString>& kundnr) {
        choices.push_back(kundnr ? TAnswerChoice{TAnswerChoice::Customer, *kundnr}
                                 : TAnswerChoice{TAnswerChoice::Several, {}});
    };
    const QString filePayee = BankgiroText(aFilePayee);
    for (const auto& [key, holder] : FMedsvar) {
        // An answer for another payee is no answer to this company's request, whoever
        // holds its payer number here. Comment codes 29 and 30 say that the payee number
        // of our own request was wrong or is closed: Bankgirot then echoes that number,
        // and the answer is ours.
        const int comment = int(ReadInteger(holder->Svar().kommentarskod, 0));
        if (const QString payee = BankgiroText(holder->Svar().mottagarensbg);
            comment != 29 && comment != 30 && !filePayee.isEmpty() && payee != filePayee) {
            LogMsg(kLogError,
                   QStringLiteral("Medgivandesvaret för betalarnummer \"%s\" gäller bankgironummer %s, inte filens %s. "
                                  "Det har inte förts in på någon kund."),
                   {StripLeadingZeros(key), payee, filePayee});
            choices.push_back({TAnswerChoice::OtherPayee, {}});
            continue;
        }
        const std::vector<QString>& holders = byNumber.value(key);
        if (holders.empty())
            choices.push_back({TAnswerChoice::NoCustomer, {}});
        else
            choose(chooseCustomer(holders, QStringLiteral("betalarnummer"), StripLeadingZeros(key)));
    }
    // A customer an extract finds by its payer number is that record's: another record of
    // the same person (a second mandate, another payer number) is not theirs as well.
    const std::size_t first = choices.size();
    QSet<QString> foundByPayer;
    for (const auto& [key, holder] : FMedutdrag) {
        if (const std::vector<QString>& holders = byNumber.value(key); !holders.empty()) {
            choose(chooseCustomer(holders, QStringLiteral("betalarnummer"), StripLeadingZeros(key)));
            if (choices.back().kind == TAnswerChoice::Customer)
                foundByPayer.insert(choices.back().kundnr);
        } else {
            choices.push_back({TAnswerChoice::NoCustomer, {}});
        }
    }
    for (std::size_t i = 0; i < FMedutdrag.size(); ++i) {
        if (!byNumber.value(FMedutdrag[i].first).empty())
            continue;
        const TFMedgivandeutdrag& utdrag = FMedutdrag[i].second->Utdrag();
        // Where both numbers carry a century, the centuries agree too.
        const QString century = foundation::OrgNoCentury(utdrag.personorgnr);
        std::vector<QString> owners;
        for (const Owner& o : byOrg.value(foundation::OrgNoKey(utdrag.personorgnr)))
            if ((o.century.isEmpty() || century.isEmpty() || o.century == century) && !foundByPayer.contains(o.kundnr))
                owners.push_back(o.kundnr);
        if (owners.empty())
            continue;
        choose(chooseCustomer(owners, QStringLiteral("person-/organisationsnummer"), utdrag.personorgnr));
        choices[first + i] = choices.back();
        choices.pop_back();
    }
    return choices;
}

void TAdkBankGiro::notUpdated(const QString& Kundnr)
{
    ++FNotWritten;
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
        if (c.terms == TermsTo::StandardAG) {
            // An approval confirms what stands: a customer already on Autogiro terms keeps
            // their period, and a cancellation the user asked for is not undone.
            adk::TAdkDataSet& k = *FAdkKunder;
            const QString current = Trim(k.FieldByAdkIndex(kKundBetvillk)->AsString());
            if (current.compare(kMAG, Qt::CaseInsensitive) == 0
                || current.compare(kMAG + QStringLiteral("-V"), Qt::CaseInsensitive) == 0) {
                LogMsg(kLogWarning,
                       QStringLiteral("%s (%s): Bankgirot har kvar medgivandet, men kunden har betalningsvillkoret "
                                      "\"%s\" (makulering). Betalningsvillkoret har inte ändrats."),
                       {k.FieldByAdkIndex(kKundNamn)->AsString(), k.FieldByAdkIndex(kKundNr)->AsString(), current});
                return false;
            }
            if (IsAutogiroBetvillk(current, FAutogiroBetvillk, FStdBetVillkAG))
                return SetMedSvarInfoPaKund(c.msgType, QString(), QString::fromUtf8(c.text));
        }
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
        // A record without a payer number is named by its personal number, as such.
        const QString payer = StripLeadingZeros(Trim(Utdrag.betalarnummer));
        const QString who = payer.isEmpty() ? QStringLiteral("person-/organisationsnummer ") + Trim(Utdrag.personorgnr)
                                            : QStringLiteral("betalarnummer ") + payer;
        if (Utdrag.status == 2)
            LogMsg(kLogWarning, QStringLiteral("Medgivandet för %s är under förfrågan hos Bankgirot."), {who});
        else
            LogMsg(kLogWarning,
                   QStringLiteral("Medgivandet för %s är inte godkänt för Autogiro hos Bankgirot (status %s)."),
                   {who, Utdrag.status2 != 0 ? QStringLiteral("%1/%2").arg(Utdrag.status).arg(Utdrag.status2)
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
    bool posted = true;
    if (!Betvillk.isEmpty()) {
        LogMsg(kLogHeading, QStringLiteral("Uppdaterar betalningsvillkor på kund \"%s\" (%s) från \"%s\" till \"%s\"."),
            {namn, nr, k.FieldByAdkIndex(kKundBetvillk)->AsString(), Betvillk});
        posted = postCustomerField(kKundBetvillk, Betvillk,
                                   QStringLiteral("Det gick inte att uppdatera betalningsvillkor på kund \"%s\" (%s)."),
                                   namn, nr);
    }
    // The outcome is said of a customer whose terms took it only.
    if (posted)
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
        if (!SameAccount(current, account)) {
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
    if (SamePayerNumber(current, payer))
        return true;
    LogMsg(kLogHeading, QStringLiteral("Uppdaterar betalarnummer på kund \"%s\" (%s) från \"%s\" till \"%s\"."),
        {namn, nr, current, payer});
    postCustomerField(FBetalarnrFaltAdkIndex, payer,
                      QStringLiteral("Det gick inte att uppdatera betalarnummer på kund \"%s\" (%s)."), namn, nr);
    return true;
}

} // namespace bgc
