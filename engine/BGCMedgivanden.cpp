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

// Pending records by the text they are matched on; each text gives its records in the
// order read. A record taken through one index is skipped by the others.
class TKeyIndex {
public:
    void add(const QString& key, int entry) { FSlots[key].entries.push_back(entry); }
    // The first record of the key not yet taken, or -1.
    int take(const QString& key, std::vector<char>& taken)
    {
        if (key.isEmpty())
            return -1;
        const auto it = FSlots.find(key);
        if (it == FSlots.end())
            return -1;
        Slot& s = it.value();
        while (s.next < s.entries.size() && taken[s.entries[s.next]])
            ++s.next;
        if (s.next == s.entries.size())
            return -1;
        const int entry = s.entries[s.next++];
        taken[size_t(entry)] = 1;
        return entry;
    }

private:
    struct Slot {
        std::vector<int> entries;
        size_t next = 0;
    };
    QHash<QString, Slot> FSlots;
};

} // namespace

// ---- Requests ------------------------------------------------------------------------

QString TAdkBankGiro::GetMedgivandeKontonr() const
{
    const platform::TDataSet& k = *FKunder;
    const QString bg = fieldText(k, "bgiro");
    if (!bg.isEmpty())
        return ZeroPadStr(DigitsOnly(bg), 16);
    const QString pg = fieldText(k, "pgiro");
    if (!pg.isEmpty())
        return ZeroPadStr(DigitsOnly(pg), 16);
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
    return SetTextPart(ZeroPadStr(DigitsOnly(account), 16), clearing.left(4), 1, 4);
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
    Medgiv.kontonr = GetMedgivandeKontonr();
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

    // 2. One walk over the customers; each finds its records through the indexes.
    TKeyIndex answerIndex, extractIndex, extractOrgIndex;
    for (int i = 0; i < int(FMedsvar.size()); ++i)
        answerIndex.add(FMedsvar[size_t(i)].first, i);
    for (int i = 0; i < int(FMedutdrag.size()); ++i) {
        extractIndex.add(FMedutdrag[size_t(i)].first, i);
        extractOrgIndex.add(FMedutdrag[size_t(i)].second->Utdrag().personorgnr, i);
    }
    std::vector<char> answerTaken(FMedsvar.size(), 0), extractTaken(FMedutdrag.size(), 0);
    if ((!FMedsvar.empty() || !FMedutdrag.empty()) && FHittaBetnr) {
        platform::TDataSet& h = *FHittaBetnr;
        platform::TField* kundnrF = h.FieldByName(QStringLiteral("kundnr"));
        platform::TField* betnrF = h.FieldByName(QStringLiteral("betalarnr"));
        platform::TField* bgiroF = h.FieldByName(QStringLiteral("bgiro"));
        platform::TField* orgnrF = h.FieldByName(QStringLiteral("orgnr"));
        for (h.First(); !h.Eof(); h.Next()) {
            foundation::Breathe(false);
            const QString betKey = matchKey(betnrF->AsString(), 16);
            const QString bgKey = matchKey(bgiroF->AsString(), 16);
            const QString kundnr = Trim(kundnrF->AsString());
            for (;;) {
                int e = answerIndex.take(betKey, answerTaken);
                if (e < 0)
                    e = answerIndex.take(bgKey, answerTaken);
                if (e < 0)
                    break;
                FTryckInMedSvarIAdmin(kundnr, FMedsvar[size_t(e)].second->Svar());
            }
            if (FMedutdrag.empty())
                continue;
            const QString orgKey = matchKey(orgnrF->AsString(), 12);
            for (;;) {
                int e = extractIndex.take(betKey, extractTaken);
                if (e < 0)
                    e = extractIndex.take(bgKey, extractTaken);
                if (e < 0)
                    e = extractOrgIndex.take(orgKey, extractTaken);
                if (e < 0)
                    break;
                FTryckInMedUtdragIAdmin(kundnr, FMedutdrag[size_t(e)].second->Utdrag());
            }
        }
    }

    // 3. What no customer took.
    for (size_t i = 0; i < FMedsvar.size(); ++i)
        if (!answerTaken[i])
            LogMsg(kLogError, QStringLiteral("Kunde inte hitta någon kund med betalarnummer \"%s\"."),
                {StripLeadingZeros(FMedsvar[i].first)});
    for (size_t i = 0; i < FMedutdrag.size(); ++i)
        if (!extractTaken[i])
            LogMsg(kLogError, QStringLiteral("Kunde inte hitta någon kund med betalarnummer \"%s\"."),
                {StripLeadingZeros(FMedutdrag[i].first)});
    FMedsvar.clear();
    FMedutdrag.clear();
    return read;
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
    if (!positionCustomer(Kundnr))
        return false;
    return applyCommentCode(Svar.kommentarskod);
}

bool TAdkBankGiro::FTryckInMedUtdragIAdmin(const QString& Kundnr, const TFMedgivandeutdrag& Utdrag)
{
    // An extract record stands for a mandate in force.
    if (!positionCustomer(Kundnr))
        return false;
    const bool result = applyCommentCode(QStringLiteral("32"));
    UppdateraInfoPaKund(Utdrag.betalarnummer, Utdrag.kontonummer);
    return result;
}

namespace {

// Sets one field of the current customer and posts; a refused post is logged with its
// reason and cancelled, and the read goes on.
void postCustomerField(TBankGiroObject& bg, adk::TAdkDataSet& k, int field, const QString& value,
                       const QString& failure, const QString& namn, const QString& nr)
{
    try {
        k.Edit();
        k.FieldByAdkIndex(field)->SetAsString(value);
        k.Post();
    } catch (const platform::Exception& e) {
        bg.LogMsg(kLogError, failure, {namn, nr});
        bg.LogMsg(kLogError, QStringLiteral("%s"), {e.message()});
        k.Cancel();
    }
}

} // namespace

bool TAdkBankGiro::SetMedSvarInfoPaKund(int Status, const QString& Betvillk, const QString& Info)
{
    adk::TAdkDataSet& k = *FAdkKunder;
    const QString namn = k.FieldByAdkIndex(kKundNamn)->AsString();
    const QString nr = k.FieldByAdkIndex(kKundNr)->AsString();
    if (!Betvillk.isEmpty()) {
        LogMsg(kLogHeading, QStringLiteral("Uppdaterar betalningsvillkor på kund \"%s\" (%s) från \"%s\" till \"%s\"."),
            {namn, nr, k.FieldByAdkIndex(kKundBetvillk)->AsString(), Betvillk});
        postCustomerField(*this, k, kKundBetvillk, Betvillk,
                          QStringLiteral("Det gick inte att uppdatera betalningsvillkor på kund \"%s\" (%s)."), namn, nr);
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
            postCustomerField(*this, k, FKontonrFaltAdkIndex, account,
                              QStringLiteral("Det gick inte att uppdatera kontonummer på kund \"%s\" (%s)."), namn, nr);
        }
    }
    if (FBetalarnrFaltAdkIndex == 0 || Betnr.isEmpty())
        return false;
    const QString payer = StripLeadingZeros(Betnr);
    const QString current = k.FieldByAdkIndex(FBetalarnrFaltAdkIndex)->AsString();
    if (payer.compare(current, Qt::CaseInsensitive) == 0)
        return true;
    LogMsg(kLogHeading, QStringLiteral("Uppdaterar betalarnummer på kund \"%s\" (%s) från \"%s\" till \"%s\"."),
        {namn, nr, current, payer});
    postCustomerField(*this, k, FBetalarnrFaltAdkIndex, payer,
                      QStringLiteral("Det gick inte att uppdatera betalarnummer på kund \"%s\" (%s)."), namn, nr);
    return true;
}

} // namespace bgc
