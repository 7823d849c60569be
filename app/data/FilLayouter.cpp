/*
 * Fills two in-memory datasets with fixed descriptions of the Bankgirot file layouts. FilLayouter
 * gets one row per layout, and FilLayoutdetaljer gets one row per field, linked to FilLayouter as
 * its master through the Layout column. A field's position comes from the record definitions in
 * engine/BGCLayouts.h where one exists. Blanks and reserves use literal column ranges instead.
 */
#include "app/data/FilLayouter.h"

#include "engine/BGCLayouts.h"

namespace app {

namespace {

// The first and last column of a field, both inclusive, so cols(15, 15) is a single column.
struct TPos {
    int start;
    int end;
};

// Takes the position from the shared record definition, so this table follows any change made
// there.
constexpr TPos at(const bgc::TRecordField& f) { return {f.first, f.last}; }
constexpr TPos cols(int start, int end) { return {start, end}; }

struct TLayoutDef {
    const char* layout;
    const char* name;
};

struct TFieldDef {
    const char* layout;
    const char* rowType;
    TPos pos;
    const char* name;
    const char* description;
};

using O = bgc::layout::Oppningspost;
using B = bgc::layout::Betalningspost;
using S = bgc::layout::Medgivandesvar;
using I = bgc::layout::InlaggMedgivande;

// Eight layouts. Only FA, FB, FE and PB have field rows below, so FC, FD, FF and FG show no
// details.
const TLayoutDef kLayouts[] = {
    {"FA", "-> BGC - Medgivanden"},
    {"FB", "-> BGC - Betalningsunderlag"},
    {"FC", "-> BGC - Makulering/ändring av uppdrag"},
    {"FD", "<- BGC - Redovisning av utförda och avvisade betalningar"},
    {"FE", "<- BGC - Medgivandeavisering"},
    {"FF", "<- BGC - Fellista/registerkontroll"},
    {"FG", "<- BGC - Redovisning av makulerade/ändrade medgivanden"},
    {"PB", "-> BGC - Betalningsunderlag"},
};

// FB and PB describe the same opening and payment records (O and B) under different field names.
// The literal ranges fill the gaps between defined fields up to column 80, for example 19–62 of
// the opening record and 70–80 of the payment record.
const TFieldDef kFields[] = {
    {"FB", "01", at(O::tk), "Posttyp", "01 = öppningspost"},
    {"FB", "01", at(O::skrivdag), "Skrivdatum", ""},
    {"FB", "01", at(O::layoutnamn), "AUTOGIRO", ""},
    {"FB", "01", cols(19, 62), "Blanka", ""},
    {"FB", "01", at(O::kundnummer), "Kundnummer", "Högerställt och nollutfyllt"},
    {"FB", "01", at(O::bankgironummer), "Bankgironummer", "Högerställt och nollutfyllt"},
    {"FB", "01", cols(79, 80), "Blanka", ""},
    {"FB", "82", at(B::tk), "Posttyp", "82 = debitering, 32 = kreditering"},
    {"FB", "82", at(B::betalningsdag), "Betalningsdag", ""},
    {"FB", "82", at(B::periodkod), "Periodkod", "Periodkod (PK) 0=betalning utförst endast på angiven dag enligt pos 3-10. Övr PK se nedan**"},
    {"FB", "82", at(B::antal), "Blanka periodkod = 0", "Blanka om periodkoden är 0. Vid självförnyande uppdrag kan antal gånger anges, högerställt,\r\nnollutfyllt. Lämnas fältet blankt med periodkod 1-8 gäller transaktionen tills den makuleras."},
    {"FB", "82", cols(15, 15), "Blank", ""},
    {"FB", "82", at(B::betalarnummer), "Betalarnummer", "Högerställt och nollutfyllt"},
    {"FB", "82", at(B::belopp), "Belopp", "Belopp, högerställt och nollutfyllt. De två sista siffrorna anger ören."},
    {"FB", "82", at(B::bankgironummer), "Bankgironummer", "Betalningsmottagarens bankgironummer, högerställt och nollutfyllt."},
    {"FB", "82", at(B::referens), "Referens", "Referens, vänsterställt och blankutfyllt."},
    {"FB", "82", cols(70, 80), "Blanka", ""},
    {"FE", "73", at(S::tk), "Transaktionskod", ""},
    {"FE", "73", at(S::bankgironummer), "Betalningsmottagaren", ""},
    {"FE", "73", at(S::betalarnummer), "Betalarnummer", "Betalarnummer"},
    {"FE", "73", at(S::kontonummer), "Bankkontonummer", ""},
    {"FE", "73", at(S::personorgnr), "Person-/Orgnr", ""},
    {"FE", "73", cols(57, 61), "Reserv", "Nollutfyllt eller blankt"},
    {"FE", "73", at(S::infokod), "Informationskod", ""},
    {"FE", "73", at(S::kommentarskod), "Kommentarskod", ""},
    {"FE", "73", at(S::atgardsdatum), "Åtgärdsdatum", ""},
    {"FE", "73", cols(74, 80), "Reserv", "Blanka"},
    {"FA", "04", at(I::tk), "Transaktionskod", ""},
    {"FA", "04", at(I::bankgironummer), "Mottagarens Bankgiro", ""},
    {"FA", "04", at(I::betalarnummer), "Betalarnummer", ""},
    {"FA", "04", at(I::kontonummer), "Bankkontonummer", "Endast för de som inte har Bankgironummer. Clearingnr 29-32, kontonr 33-44."},
    {"FA", "04", at(I::personorgnr), "Person-/orgnr", ""},
    {"FA", "04", cols(57, 76), "Reserv", ""},
    {"FA", "04", cols(77, 78), "Svar på nyinlägg", "Om nyinlägg via internetbank skall avvisas \"AV\"."},
    {"FA", "04", cols(79, 80), "Reserv", ""},
    {"PB", "01", at(O::tk), "Transaktionskod", ""},
    {"PB", "01", at(O::skrivdag), "Skrivdatum", ""},
    {"PB", "01", at(O::layoutnamn), "Layoutnamn", ""},
    {"PB", "01", cols(19, 62), "Reserv", ""},
    {"PB", "01", at(O::kundnummer), "Bet.mot. kundnummer", ""},
    {"PB", "01", at(O::bankgironummer), "Bet.mot. bankgironr", ""},
    {"PB", "01", cols(79, 80), "Reserv", ""},
    {"PB", "82", at(B::tk), "Transaktionskod", ""},
    {"PB", "82", at(B::betalningsdag), "Förfallodag", ""},
    {"PB", "82", at(B::periodkod), "Periodkod", ""},
    {"PB", "82", at(B::antal), "Antal självförnyande", ""},
    {"PB", "82", cols(15, 15), "Reserv", ""},
    {"PB", "82", at(B::betalarnummer), "Betalarnummer", ""},
    {"PB", "82", at(B::belopp), "Belopp", ""},
    {"PB", "82", at(B::bankgironummer), "Bet.mot. bankgiro", ""},
    {"PB", "82", at(B::referens), "Referens", ""},
    {"PB", "82", cols(70, 80), "Reserv", ""},
};

// The tables contain å, ä and ö, so the bytes are read as UTF-8.
QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

void CreateFilLayouter(platform::TClientDataSet& FilLayouter, platform::TClientDataSet& FilLayoutdetaljer)
{
    using namespace platform;
    // The detail dataset is closed and detached from its master before the master is closed and
    // rebuilt. It is attached again only after the master holds its rows.
    FilLayoutdetaljer.Close();
    FilLayoutdetaljer.SetMasterSource(nullptr, {});
    FilLayouter.Close();

    FilLayouter.SetName(QStringLiteral("FilLayouter"));
    FilLayouter.ClearFields();
    FilLayouter.AddField(QStringLiteral("Layout"), ftString, 10);
    FilLayouter.AddField(QStringLiteral("Name"), ftString, 100);
    // Description is left as a null QVariant for every layout.
    FilLayouter.AddField(QStringLiteral("Description"), ftMemo);
    FilLayouter.CreateDataSet();
    for (const TLayoutDef& l : kLayouts)
        FilLayouter.AppendRecord({text(l.layout), text(l.name), QVariant()});
    FilLayouter.First();

    FilLayoutdetaljer.SetName(QStringLiteral("FilLayoutdetaljer"));
    FilLayoutdetaljer.ClearFields();
    FilLayoutdetaljer.AddField(QStringLiteral("Layout"), ftString, 20);
    FilLayoutdetaljer.AddField(QStringLiteral("RowType"), ftString, 10);
    FilLayoutdetaljer.AddField(QStringLiteral("StartPos"), ftInteger);
    FilLayoutdetaljer.AddField(QStringLiteral("EndPos"), ftInteger);
    // Names must fit 20 characters: "Antal självförnyande" and "Blanka periodkod = 0" are exactly
    // 20.
    FilLayoutdetaljer.AddField(QStringLiteral("Name"), ftString, 20);
    // 512 characters hold every description, including the one with a CR LF line break inside it;
    // the column is displayed 50 wide.
    FilLayoutdetaljer.AddField(QStringLiteral("Description"), ftString, 512)->SetDisplayWidth(50);
    // The index sorts by layout, row type and start column, so fields appear in column order
    // whatever their order in kFields, where FE rows come before FA rows.
    FilLayoutdetaljer.SetIndexFieldNames(QStringLiteral("Layout;RowType;StartPos"));
    FilLayoutdetaljer.SetMasterSource(&FilLayouter, QStringLiteral("Layout"));
    FilLayoutdetaljer.CreateDataSet();
    // Each row keeps its own layout, whichever layout is current meanwhile.
    for (const TFieldDef& f : kFields)
        FilLayoutdetaljer.AppendRecord(
            {text(f.layout), text(f.rowType), f.pos.start, f.pos.end, text(f.name), text(f.description)});
    // Both datasets are left positioned on their first row.
    FilLayoutdetaljer.First();
}

} // namespace app
