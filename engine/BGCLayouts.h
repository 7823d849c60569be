#pragma once
// Bankgirot's fixed-width records, each described once as a table of its fields: name,
// first and last column (1-based, inclusive) and kind. The builders and the readers of a
// record both take their columns from here; a column no field names is blank in a
// record the engine writes and is not read.
//
// Where Bankgirot's old and new ("2009") layouts differ, each has its own table, the new
// one named with the suffix 2009. The automatic-reconciliation records (codes 11, 01 and
// 29) are the accounting program's own layout and live here too, since the end record 29
// is also what TSlutpost builds.
#include <QtGlobal>
#include <array>
#include <span>

namespace bgc {

enum class TFieldKind {
    Digits,  // a number: zero-padded on the left to the width when written
    Text,    // left-aligned, blank-filled, cut at the width
    Amount,  // whole öre, zero-padded to the width
    Date,    // "yyyymmdd" (width 8) or "yymmdd" (width 6)
};

struct TRecordField {
    const char* name;
    int first;
    int last;
    TFieldKind kind;

    constexpr int width() const { return last - first + 1; }
};

// One record's table, for whoever walks all of them (the viewer, the tests).
struct TRecordLayout {
    const char* name;
    std::span<const TRecordField> fields;
};

namespace layout {

using enum TFieldKind;

// ---- Files to Bankgirot, and payment reports in the old layout -----------------------

// Opening record TK 01 of payment-order and mandate files (and of an old-layout report,
// which has "9900" in columns 19-22 besides).
struct Oppningspost {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField skrivdag{"skrivdag", 3, 10, Date};
    static constexpr TRecordField layoutnamn{"layoutnamn", 11, 18, Text};  // "AUTOGIRO"
    static constexpr TRecordField kundnummer{"kundnummer", 63, 68, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 69, 78, Digits};
    static constexpr std::array fields{tk, skrivdag, layoutnamn, kundnummer, bankgironummer};
};

// Cancel mandate, TK 03.
struct MakuleraMedgivande {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Digits};
    static constexpr TRecordField betalarnummer{"betalarnummer", 13, 28, Text};
    static constexpr std::array fields{tk, bankgironummer, betalarnummer};
};

// New mandate, TK 04. The account is clearing number (29-32) and account number (33-44).
struct InlaggMedgivande {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Digits};
    static constexpr TRecordField betalarnummer{"betalarnummer", 13, 28, Text};
    static constexpr TRecordField kontonummer{"kontonummer", 29, 44, Text};
    static constexpr TRecordField personorgnr{"personorgnr", 45, 56, Text};
    static constexpr std::array fields{tk, bankgironummer, betalarnummer, kontonummer, personorgnr};
};

// Change of payer number, TK 05.
struct AndraBetalarnummer {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Digits};
    static constexpr TRecordField betalarnummer{"betalarnummer", 13, 28, Text};
    static constexpr TRecordField nyttbankgironummer{"nyttbankgironummer", 29, 38, Digits};
    static constexpr TRecordField nyttbetalarnummer{"nyttbetalarnummer", 39, 54, Digits};
    static constexpr std::array fields{tk, bankgironummer, betalarnummer, nyttbankgironummer, nyttbetalarnummer};
};

// Debit TK 82 and credit TK 32: the order to Bankgirot and the record of a payment report
// (both layouts), which adds the status in column 80.
struct Betalningspost {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField betalningsdag{"betalningsdag", 3, 10, Date};
    static constexpr TRecordField periodkod{"periodkod", 11, 11, Text};
    static constexpr TRecordField antal{"antal", 12, 14, Digits};  // recurring payments (left)
    static constexpr TRecordField betalarnummer{"betalarnummer", 16, 31, Digits};
    static constexpr TRecordField belopp{"belopp", 32, 43, Amount};
    static constexpr TRecordField bankgironummer{"bankgironummer", 44, 53, Digits};
    static constexpr TRecordField referens{"referens", 54, 69, Text};
    static constexpr TRecordField status{"status", 80, 80, Text};  // report only
    static constexpr std::array fields{tk,     betalningsdag,  periodkod, antal, betalarnummer,
                                       belopp, bankgironummer, referens,  status};
};

// Opening record TK 01 of a file from Bankgirot in the old layout: Bankgirot's clearing
// number after "AUTOGIRO", then what the file holds (blank in a payment report,
// "BEVAKNINGSREG" in a watch-register extract, ...). A file to Bankgirot has no clearing
// number there.
struct OppningspostFranBankgirot {
    static constexpr TRecordField tk = Oppningspost::tk;
    static constexpr TRecordField skrivdag = Oppningspost::skrivdag;
    static constexpr TRecordField layoutnamn = Oppningspost::layoutnamn;
    static constexpr TRecordField clearingnummer{"clearingnummer", 19, 22, Digits};  // "9900"
    static constexpr TRecordField innehall{"innehall", 23, 42, Text};
    static constexpr TRecordField kundnummer = Oppningspost::kundnummer;
    static constexpr TRecordField bankgironummer = Oppningspost::bankgironummer;
    static constexpr std::array fields{tk, skrivdag, layoutnamn, clearingnummer, innehall, kundnummer, bankgironummer};
};

// End record TK 09 of a payment report in the old layout; columns 53-56 hold "0000" and
// 69-80 zeros.
struct Slutpost {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField skrivdag{"skrivdag", 3, 10, Date};
    static constexpr TRecordField clearingnummer{"clearingnummer", 11, 14, Digits};  // "9900"
    static constexpr TRecordField summautbetalningar{"summautbetalningar", 29, 40, Amount};
    static constexpr TRecordField antalutbetalningar{"antalutbetalningar", 41, 46, Digits};
    static constexpr TRecordField antalinbetalningar{"antalinbetalningar", 47, 52, Digits};
    static constexpr TRecordField summainbetalningar{"summainbetalningar", 57, 68, Amount};
    static constexpr std::array fields{tk,
                                       skrivdag,
                                       clearingnummer,
                                       summautbetalningar,
                                       antalutbetalningar,
                                       antalinbetalningar,
                                       summainbetalningar};
};

// Mandate answer TK 73 in the old layout (also the code 03 of a mandate answer).
struct Medgivandesvar {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Digits};
    static constexpr TRecordField betalarnummer{"betalarnummer", 13, 28, Text};
    static constexpr TRecordField kontonummer{"kontonummer", 29, 44, Text};
    static constexpr TRecordField personorgnr{"personorgnr", 45, 56, Text};
    static constexpr TRecordField infokod{"infokod", 62, 63, Digits};
    static constexpr TRecordField kommentarskod{"kommentarskod", 64, 65, Digits};
    static constexpr TRecordField atgardsdatum{"atgardsdatum", 66, 73, Date};
    static constexpr TRecordField valideringsdatum{"valideringsdatum", 74, 79, Date};  // yymmdd
    static constexpr std::array fields{tk,      bankgironummer, betalarnummer, kontonummer,     personorgnr,
                                       infokod, kommentarskod,  atgardsdatum,  valideringsdatum};
};

// Opening record TK 01 of a mandate answer in the old layout: "9900" and the payee's
// bankgiro number ahead of the layout's name "AG-MEDAVI".
struct OppningspostMedgivandesvar {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField skrivdag{"skrivdag", 3, 10, Date};
    static constexpr TRecordField clearingnummer{"clearingnummer", 11, 14, Digits};  // "9900"
    static constexpr TRecordField bankgironummer{"bankgironummer", 15, 24, Digits};
    static constexpr TRecordField layoutnamn{"layoutnamn", 25, 44, Text};  // "AG-MEDAVI"
    static constexpr std::array fields{tk, skrivdag, clearingnummer, bankgironummer, layoutnamn};
};

// End record TK 09 of a mandate answer (both layouts).
struct SlutpostMedgivandesvar {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField skrivdag{"skrivdag", 3, 10, Date};
    static constexpr TRecordField clearingnummer{"clearingnummer", 11, 14, Digits};  // "9900"
    static constexpr TRecordField antalposter{"antalposter", 15, 21, Digits};
    static constexpr std::array fields{tk, skrivdag, clearingnummer, antalposter};
};

// One mandate of an extract from the mandate register, old layout (no transaction code).
struct Medgivandeutdrag {
    static constexpr TRecordField bankgironummer{"bankgironummer", 1, 10, Digits};
    static constexpr TRecordField personorgnr{"personorgnr", 11, 22, Text};
    static constexpr TRecordField betalarnummer{"betalarnummer", 23, 38, Text};
    static constexpr TRecordField medgivandetyp{"medgivandetyp", 39, 39, Text};
    static constexpr TRecordField senasteaktivitetsar{"senasteaktivitetsar", 40, 40, Text};
    static constexpr TRecordField datumnyupplagg{"datumnyupplagg", 41, 48, Date};
    static constexpr TRecordField andringsdatum{"andringsdatum", 49, 56, Date};
    static constexpr TRecordField status{"status", 57, 57, Digits};    // 1 approved, 2 under inquiry
    static constexpr TRecordField status2{"status2", 58, 58, Digits};  // 0 the mandate is OK
    static constexpr TRecordField maxbelopp{"maxbelopp", 59, 63, Digits};  // whole kronor
    static constexpr TRecordField kontonummer{"kontonummer", 64, 79, Text};
    static constexpr std::array fields{bankgironummer, personorgnr,   betalarnummer, medgivandetyp,
                                       senasteaktivitetsar, datumnyupplagg, andringsdatum, status,
                                       status2,             maxbelopp,      kontonummer};
};

// ---- Files from Bankgirot in the new layout --------------------------------------------

// Opening record TK 01: "01AUTOGIRO", then the writing date and the layout's name
// ("BET. SPEC & STOPP TK", "AG-MEDAVI", ...).
struct Oppningspost2009 {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField autogiro{"autogiro", 3, 10, Text};  // "AUTOGIRO"
    static constexpr TRecordField skrivdag{"skrivdag", 25, 32, Date};
    static constexpr TRecordField layoutnamn{"layoutnamn", 45, 64, Text};
    static constexpr TRecordField kundnummer{"kundnummer", 65, 70, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 71, 80, Digits};
    static constexpr std::array fields{tk, autogiro, skrivdag, layoutnamn, kundnummer, bankgironummer};
};

// End record TK 09 of a payment report: counts of the records of each kind (deposit
// TK 15, debit TK 82, withdrawal TK 16, payout TK 32, refund withdrawal TK 17, refund
// TK 77); the report carries no sums here.
struct Slutpost2009 {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField skrivdag{"skrivdag", 3, 10, Date};
    static constexpr TRecordField clearingnummer{"clearingnummer", 11, 14, Digits};  // "9900"
    static constexpr TRecordField antalinsattningar{"antalinsattningar", 15, 20, Digits};
    static constexpr TRecordField antalinbetalningar{"antalinbetalningar", 21, 32, Digits};
    static constexpr TRecordField antaluttag{"antaluttag", 33, 38, Digits};
    static constexpr TRecordField antalutbetalningar{"antalutbetalningar", 39, 50, Digits};
    static constexpr TRecordField antalaterbetalningsuttag{"antalaterbetalningsuttag", 51, 56, Digits};
    static constexpr TRecordField antalaterbetalningar{"antalaterbetalningar", 57, 68, Digits};
    static constexpr std::array fields{tk,         skrivdag,           clearingnummer,           antalinsattningar,
                                       antalinbetalningar, antaluttag, antalutbetalningar,
                                       antalaterbetalningsuttag, antalaterbetalningar};
};

// Section opening of a payment report: deposit TK 15 (before its debits TK 82),
// withdrawal TK 16 (before its payouts TK 32) and refund withdrawal TK 17 (before its
// refunds TK 77), each with the amount and the number of the payments it moved.
struct Avsnittspost2009 {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankkontonummer{"bankkontonummer", 3, 37, Digits};
    static constexpr TRecordField betalningsdag{"betalningsdag", 38, 45, Date};
    static constexpr TRecordField lopnummer{"lopnummer", 46, 50, Digits};
    static constexpr TRecordField belopp{"belopp", 51, 68, Amount};
    static constexpr TRecordField antal{"antal", 72, 79, Digits};
    static constexpr std::array fields{tk, bankkontonummer, betalningsdag, lopnummer, belopp, antal};
};

// Refund TK 77: a debit paid back to the payer, with the day and the reason.
struct Aterbetalningspost2009 {
    static constexpr TRecordField tk = Betalningspost::tk;
    static constexpr TRecordField betalningsdag = Betalningspost::betalningsdag;
    static constexpr TRecordField periodkod = Betalningspost::periodkod;
    static constexpr TRecordField antal = Betalningspost::antal;
    static constexpr TRecordField betalarnummer = Betalningspost::betalarnummer;
    static constexpr TRecordField belopp = Betalningspost::belopp;
    static constexpr TRecordField bankgironummer = Betalningspost::bankgironummer;
    static constexpr TRecordField referens = Betalningspost::referens;
    static constexpr TRecordField aterbetalningsdag{"aterbetalningsdag", 70, 77, Date};
    static constexpr TRecordField orsakskod{"orsakskod", 78, 79, Digits};
    static constexpr std::array fields{tk,     betalningsdag,  periodkod, antal,             betalarnummer,
                                       belopp, bankgironummer, referens,  aterbetalningsdag, orsakskod};
};

// Mandate answer TK 73: the old record without the validity date.
struct Medgivandesvar2009 {
    static constexpr TRecordField tk = Medgivandesvar::tk;
    static constexpr TRecordField bankgironummer = Medgivandesvar::bankgironummer;
    static constexpr TRecordField betalarnummer = Medgivandesvar::betalarnummer;
    static constexpr TRecordField kontonummer = Medgivandesvar::kontonummer;
    static constexpr TRecordField personorgnr = Medgivandesvar::personorgnr;
    static constexpr TRecordField infokod = Medgivandesvar::infokod;
    static constexpr TRecordField kommentarskod = Medgivandesvar::kommentarskod;
    static constexpr TRecordField atgardsdatum = Medgivandesvar::atgardsdatum;
    static constexpr std::array fields{tk,      bankgironummer, betalarnummer, kontonummer,
                                       personorgnr, infokod,    kommentarskod, atgardsdatum};
};

// One mandate of an extract from the mandate register, new layout.
struct Medgivandeutdrag2009 {
    static constexpr TRecordField bankgironummer = Medgivandeutdrag::bankgironummer;
    static constexpr TRecordField personorgnr = Medgivandeutdrag::personorgnr;
    static constexpr TRecordField betalarnummer = Medgivandeutdrag::betalarnummer;
    static constexpr TRecordField medgivandetyp = Medgivandeutdrag::medgivandetyp;
    static constexpr TRecordField senasteaktivitetsar{"senasteaktivitetsar", 40, 41, Text};
    static constexpr TRecordField datumnyupplagg{"datumnyupplagg", 42, 49, Date};
    static constexpr TRecordField andringsdatum{"andringsdatum", 50, 57, Date};
    static constexpr TRecordField status{"status", 58, 58, Digits};  // 1 approved, 2 under inquiry
    static constexpr TRecordField kontonummer{"kontonummer", 65, 80, Text};
    static constexpr std::array fields{bankgironummer,      personorgnr,    betalarnummer, medgivandetyp,
                                       senasteaktivitetsar, datumnyupplagg, andringsdatum, status,
                                       kontonummer};
};

// ---- Mandates given in the internet bank (TK 51 to 56 and 59) ---------------------------

struct MedgivInetbankOppningspost {  // TK 51
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField skrivdag{"skrivdag", 3, 10, Date};
    static constexpr TRecordField clearingnummer{"clearingnummer", 11, 14, Digits};  // "9900"
    static constexpr TRecordField bankgironummer{"bankgironummer", 15, 24, Digits};
    static constexpr TRecordField innehall{"innehall", 25, 44, Text};  // "AG-EMEDGIV"
    static constexpr std::array fields{tk, skrivdag, clearingnummer, bankgironummer, innehall};
};

struct MedgivInetbankPost1 {  // TK 52
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Digits};
    static constexpr TRecordField betalarnummer{"betalarnummer", 13, 28, Text};
    static constexpr TRecordField kontonummer{"kontonummer", 29, 44, Text};  // clearing 29-32
    static constexpr TRecordField personorgnr{"personorgnr", 45, 56, Text};
    static constexpr TRecordField meddelandetyp{"meddelandetyp", 62, 62, Digits};
    static constexpr std::array fields{tk, bankgironummer, betalarnummer, kontonummer, personorgnr, meddelandetyp};
};

struct MedgivInetbankInfo {  // TK 53
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField information{"information", 3, 38, Text};
    static constexpr std::array fields{tk, information};
};

struct MedgivInetbankNamnAdr {  // TK 54 and TK 55: two lines of name and address each
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField rad1{"rad1", 3, 38, Text};
    static constexpr TRecordField rad2{"rad2", 39, 74, Text};
    static constexpr std::array fields{tk, rad1, rad2};
};

struct MedgivInetbankPostadress {  // TK 56
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField postnr{"postnr", 3, 7, Digits};
    static constexpr TRecordField postadress{"postadress", 8, 38, Text};
    static constexpr std::array fields{tk, postnr, postadress};
};

struct MedgivInetbankSlutpost {  // TK 59
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField skrivdag{"skrivdag", 3, 10, Date};
    static constexpr TRecordField clearingnummer{"clearingnummer", 11, 14, Digits};  // "9900"
    static constexpr TRecordField antalposter{"antalposter", 15, 21, Digits};
    static constexpr std::array fields{tk, skrivdag, clearingnummer, antalposter};
};

// ---- The accounting program's automatic-reconciliation file ----------------------------

struct AvprickOppningspost {  // code 11
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Digits};
    static constexpr TRecordField datum{"datum", 13, 18, Date};  // yymmdd
    static constexpr TRecordField rubrik{"rubrik", 19, 40, Text};  // "BLANKETTBETALNINGAR"
    static constexpr TRecordField typ{"typ", 47, 47, Digits};  // "4"
    static constexpr TRecordField valuta{"valuta", 60, 62, Text};
    static constexpr std::array fields{tk, bankgironummer, datum, rubrik, typ, valuta};
};

struct AvprickBetalning {  // code 01
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Digits};
    static constexpr TRecordField betalarnummer{"betalarnummer", 13, 22, Digits};
    static constexpr TRecordField datum{"datum", 23, 28, Date};  // yymmdd
    static constexpr TRecordField referens{"referens", 29, 53, Text};
    static constexpr TRecordField belopp{"belopp", 54, 65, Amount};
    static constexpr TRecordField tecken{"tecken", 66, 66, Text};  // "-" for money out
    static constexpr std::array fields{tk, bankgironummer, betalarnummer, datum, referens, belopp, tecken};
};

// End record, code 29; TSlutpost builds the same record.
struct AvprickSlutpost {
    static constexpr TRecordField tk{"tk", 1, 2, Digits};
    static constexpr TRecordField bankgironummer{"bankgironummer", 3, 12, Text};
    static constexpr TRecordField antal{"antal", 13, 20, Digits};
    static constexpr TRecordField total{"total", 21, 32, Amount};
    static constexpr std::array fields{tk, bankgironummer, antal, total};
};

} // namespace layout

// Every table above, by name.
inline constexpr TRecordLayout kRecordLayouts[] = {
    {"Oppningspost", layout::Oppningspost::fields},
    {"MakuleraMedgivande", layout::MakuleraMedgivande::fields},
    {"InlaggMedgivande", layout::InlaggMedgivande::fields},
    {"AndraBetalarnummer", layout::AndraBetalarnummer::fields},
    {"Betalningspost", layout::Betalningspost::fields},
    {"Slutpost", layout::Slutpost::fields},
    {"Medgivandesvar", layout::Medgivandesvar::fields},
    {"OppningspostMedgivandesvar", layout::OppningspostMedgivandesvar::fields},
    {"SlutpostMedgivandesvar", layout::SlutpostMedgivandesvar::fields},
    {"Medgivandeutdrag", layout::Medgivandeutdrag::fields},
    {"Oppningspost2009", layout::Oppningspost2009::fields},
    {"Slutpost2009", layout::Slutpost2009::fields},
    {"OppningspostFranBankgirot", layout::OppningspostFranBankgirot::fields},
    {"Avsnittspost2009", layout::Avsnittspost2009::fields},
    {"Aterbetalningspost2009", layout::Aterbetalningspost2009::fields},
    {"Medgivandesvar2009", layout::Medgivandesvar2009::fields},
    {"Medgivandeutdrag2009", layout::Medgivandeutdrag2009::fields},
    {"MedgivInetbankOppningspost", layout::MedgivInetbankOppningspost::fields},
    {"MedgivInetbankPost1", layout::MedgivInetbankPost1::fields},
    {"MedgivInetbankInfo", layout::MedgivInetbankInfo::fields},
    {"MedgivInetbankNamnAdr", layout::MedgivInetbankNamnAdr::fields},
    {"MedgivInetbankPostadress", layout::MedgivInetbankPostadress::fields},
    {"MedgivInetbankSlutpost", layout::MedgivInetbankSlutpost::fields},
    {"AvprickOppningspost", layout::AvprickOppningspost::fields},
    {"AvprickBetalning", layout::AvprickBetalning::fields},
    {"AvprickSlutpost", layout::AvprickSlutpost::fields},
};

} // namespace bgc
