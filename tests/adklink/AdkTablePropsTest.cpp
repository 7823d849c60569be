/*
 * Tests the fixed properties behind the data sets: which sort orders each table keeps and where
 * the others fall back, the library's numbers for orders and tables, and the fields a search or
 * row key compares. They also cover field ranges, master-row links, fields needing program
 * settings, tables blocked by module, edition or version, and how error codes are judged into
 * None, Pass or Report. Each function works on enum values and version texts alone; none loads the
 * library. Out-of-range input falls back to a default, gives -1, or throws a platform::Exception
 * whose message messageOf captures.
 */
#include "adklink/AdkTableProps.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace adk;

namespace {

// Returns the message of a thrown platform::Exception, or "no exception"; other exception types
// are not caught and fail the test.
QString messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const platform::Exception& e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

// Every table with its default sort order and the number of sort orders it keeps
// (the default and the timestamp order included).
struct TableSortOrders {
    TAdkTable table;
    TAdkSortOrder defaultOrder;
    int kept;
};
// One row per TAdkTable, in enum order. Row tables keep only asIngen. Verification series,
// accruals and house-work types keep their default alone, so even the time-stamp order falls back
// there.
const TableSortOrders kTableSortOrders[] = {
    {atIngen, asIngen, 1}, {atKunder, asKundnr, 7}, {atArtiklar, asArtikelnr, 10},
    {atOfferter, asOffertNr, 8}, {atOffertrader, asIngen, 1}, {atOrder, asOrderNr, 19},
    {atOrderrader, asIngen, 1}, {atFakturor, asFakturaNr, 22}, {atFakturarader, asIngen, 1},
    {atLevFakturor, asLevFakturaNr, 17}, {atLevFakturarader, asIngen, 1}, {atProjekt, asProjektkod, 7},
    {atKonto, asKontonr, 5}, {atLeverantorer, asLevNr, 6}, {atLeveransvillkor, asLevvillkorKod, 2},
    {atLeveranssatt, asLevsattKod, 2}, {atBetalningsvillkor, asBetvillkKod, 2}, {atSprak, asSprakKod, 3},
    {atValutor, asValutaKod, 2}, {atKundkategorier, asKundkategoriKod, 2}, {atDistrikt, asDistriktKod, 2},
    {atSaljare, asSaljareKod, 2}, {atRabattavtal, asRabattAvtalnr, 3},
    {atRabattavtalsrader, asRabattavtalsraderArtNr, 3}, {atArtikelgrupper, asArtikelgruppKod, 2},
    {atArtikelkonto, asArtikelkontoKod, 2}, {atEnheter, asEnhetskod, 3}, {atResultatenheter, asResultatenhet, 2},
    {atPrislistor, asPrislista, 2}, {atInstallningar, asIngen, 1}, {atInventering, asInventeringArtikelnr, 5},
    {atManuellinleverans, asManuellInleverans, 2}, {atManuellutleverans, asManuellUtleverans, 2},
    {atSpeditor, asIngen, 1}, {atBestallningar, asBestallningNr, 11}, {atBestallningrader, asIngen, 1},
    {atInkommandeFoljesedel, asInkommandefoljesedelNr, 7}, {atInkommandeFoljesedelrader, asIngen, 1},
    {atKolli, asKolliOrderNr, 2}, {atKollirader, asIngen, 1},
    {atLeveransaviseringskolli, asLevAviKolliInkommandefoljesedelNr, 2},
    {atLeveransaviseringskollirader, asIngen, 1}, {atForsaljningspriser, asForsaljningspriserArtNr, 7},
    {atInkopspriser, asInkopspriserArtNrGrund, 7}, {atPaketartiklar, asPaketArtiklarRadNrPaket, 4},
    {atBetalsatt, asBetalsatt, 2}, {atFriKategori1, asMedlemmarFrikategori1, 2},
    {atFriKategori2, asMedlemmarFrikategori2, 2}, {atFriKategori3, asMedlemmarFrikategori3, 2},
    {atFriKategori4, asMedlemmarFrikategori4, 2}, {atFriKategori5, asMedlemmarFrikategori5, 2},
    {atFriKategori6, asMedlemmarFrikategori6, 2}, {atFriKategori7, asMedlemmarFrikategori7, 2},
    {atFriKategori8, asMedlemmarFrikategori8, 2}, {atFriKategori9, asMedlemmarFrikategori9, 2},
    {atFriKategori10, asMedlemmarFrikategori10, 2}, {atMedlemmar, asMedlemmarNr, 17},
    {atArtikelbenamningar, asArtikelbenamningNr, 2}, {atLeveransadresser, asLevAdressKundNr, 2},
    {atInstallningar2, asIngen, 1}, {atKundRefPersoner, asErReferensKunder, 2},
    {atLevRefPersoner, atErReferensLev, 2}, {atLandskoder, asLandskod, 2},
    {atKundinbetalningar, asKundInbetFaktura, 9}, {atBortskrivningskoder, asBortskrivningskod, 2},
    {atLevinbetalningar, asLevInbetAlla, 6}, {atVerifikationer, asVerificationNr, 3},
    {atVerifikationsrader, asIngen, 1}, {atBokforingsar, asBokforingsar, 3}, {atRabattkoder, asRabattkod, 2},
    {atKontakter, asKontaktID, 21}, {atKontakttitlar, asKontakttitelkod, 3},
    {atKontaktgrupper, asKontaktgruppKod, 3}, {atKontaktkopplingar, asKoppladeKontakterOchKontaktgrupper, 3},
    {atSkattereduktion, asSkattereduktionFakturanr, 8}, {atAvtal, asAvtalnr, 3}, {atAvtalrader, asIngen, 1},
    {atSkattereduktionPaOrder, asSkattereduktionOrdernr, 3}, {atSkattereduktionPaAvtal, asSkattereduktionAvtalnr, 3},
    {atVerifikationsserier, asVerifikationSerie, 1}, {atBokforingshistorik, asBokhistNr, 3},
    {atPeriodiseringar, asPeriodiseringarKonto, 1}, {atKundartiklar, asKundartiklarArtnrKundnr, 3},
    {atKoppladeUnderlag, asKopplUnderlagLevFakt, 2}, {atHusarbetstyper, asHusarbetstyperId, 1},
    {atInstallningar3, asIngen, 1},
};

} // namespace

// For every table: the default, how many sort orders it keeps, that every other order
// becomes the default, and that a search under a kept order compares a field the table
// has.
TEST(AdkSortOrders, EveryTableKeepsItsOwnOrdersAndFallsBackToItsDefault)
{
    // Ensures the list covers every table, so the loop below checks them all.
    ASSERT_EQ(std::size(kTableSortOrders), size_t(kAdkTableCount));
    for (const TableSortOrders& t : kTableSortOrders) {
        SCOPED_TRACE(t.table);
        // asIngen asks for the default.
        EXPECT_EQ(CheckSortOrder(t.table, asIngen), t.defaultOrder);
        int kept = 0;
        // Every enum value is tried: a kept order returns itself, and any other gives the table's
        // default.
        for (int o = 0; o < kAdkSortOrderCount; ++o) {
            const TAdkSortOrder order = TAdkSortOrder(o);
            const TAdkSortOrder checked = CheckSortOrder(t.table, order);
            if (checked == order) {
                ++kept;
                // atIngen has no fields (highest index -1), so no key field is checked.
                if (t.table == atIngen)
                    continue;
                const int field = GetSortOrderKeyField(t.table, order, t.table);
                // The time-stamp order may give -1 on a table without a stamp field, as inventory
                // does; every other kept order must compare a real field.
                EXPECT_GE(field, order == asTidstampel ? -1 : 0) << o;
                EXPECT_LE(field, GetAdkMaxFieldIndex(t.table)) << o;
            } else {
                EXPECT_EQ(checked, t.defaultOrder) << o;
            }
        }
        EXPECT_EQ(kept, t.kept);
        // asSpeditor and asFriKategori are kept by no table, not even the forwarders' or a free
        // category's. The value one past the last order falls back too.
        EXPECT_EQ(CheckSortOrder(t.table, asSpeditor), t.defaultOrder);
        EXPECT_EQ(CheckSortOrder(t.table, asFriKategori), t.defaultOrder);
        EXPECT_EQ(CheckSortOrder(t.table, TAdkSortOrder(kAdkSortOrderCount)), t.defaultOrder);
    }
}

// A foreign order falls back, so the customer table given the invoice number uses the customer
// number. Each free-category table keeps only its own category order, the members keep every one,
// and row tables fall to asIngen.
TEST(AdkSortOrders, CheckedOrders)
{
    const struct {
        TAdkTable table;
        TAdkSortOrder order, expected;
    } cases[] = {
        {atKunder, asFakturaNr, asKundnr},
        {atKunder, asTidstampel, asTidstampel},
        {atKunder, asKundEpost, asKundEpost},
        {atKunder, asKundPostnummer, asKundPostnummer},
        {atVerifikationsserier, asTidstampel, asVerifikationSerie},
        {atRabattavtalsrader, asIngen, asRabattavtalsraderArtNr},
        {atRabattavtalsrader, asRabattavtalsraderArtGrp, asRabattavtalsraderArtGrp},
        {atAvtal, asKundnr, asKundnr},
        {atFakturor, asKassakvittoKundnamn, asKassakvittoKundnamn},
        {atFakturor, asKundnr, asFakturaNr},
        {atBetalningsvillkor, asKundnr, asBetvillkKod},
        {atInventering, asInvetneringArtikelgrupp, asInvetneringArtikelgrupp},
        {atFriKategori3, asMedlemmarFrikategori4, asMedlemmarFrikategori3},
        {atMedlemmar, asMedlemmarFrikategori4, asMedlemmarFrikategori4},
        {atFakturarader, asFakturaNr, asIngen},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckSortOrder(c.table, c.order), c.expected) << c.table << " " << c.order;
}

// GetAdkSortOrderNo gives the number the library expects; asIngen and any value past the last
// order give -1. Enum values may share a number, as project code and project name do at 23.
TEST(AdkSortOrders, ApiNumbers)
{
    const struct {
        TAdkSortOrder order;
        int number;
    } cases[] = {
        {asIngen, -1}, {asKundnr, 0}, {asKundNamn, 1}, {asFakturaNr, 12}, {asBetvillkKod, 30},
        {asProjektkod, 23}, {asProjektnamn, 23}, {asLevKortnamn, 25}, {asProjektKlaraNamn, 97},
        {asInventeringArtikelnr, 16}, {asInventeringArtikelben, 17}, {asInvetneringArtikelgrupp, 20},
        {asInventeringArtikellagervara, 91}, {asManuellUtleverans, 99}, {asManuellInleverans, 98},
        {asSpeditor, 100}, {asBestallningNr, 101}, {asBetalsatt, 129}, {asKundEpost, 240},
        {TAdkSortOrder(kAdkSortOrderCount), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAdkSortOrderNo(c.order), c.number) << c.order;

    // Only the project name and the inventory orders share numbers with other orders;
    // no order has 24.
    std::map<int, std::set<int>> byNumber;
    // Starting at 1 leaves asIngen out, so the -1 check below proves every real order has a
    // number.
    for (int o = 1; o < kAdkSortOrderCount; ++o)
        byNumber[GetAdkSortOrderNo(TAdkSortOrder(o))].insert(o);
    EXPECT_EQ(byNumber.count(24), 0u);
    EXPECT_EQ(byNumber.count(-1), 0u);
    std::set<int> shared;
    for (const auto& [number, orders] : byNumber)
        if (orders.size() > 1)
            shared.insert(number);
    EXPECT_EQ(shared, (std::set<int>{16, 17, 20, 23, 91}));
    // Numbers 16 and 91 each pair an article order with an inventory order, so a number alone does
    // not tell which order it came from.
    EXPECT_EQ(byNumber[16], (std::set<int>{asArtikelnr, asInventeringArtikelnr}));
    EXPECT_EQ(byNumber[91], (std::set<int>{asArtikelLagerplats, asInventeringArtikellagervara}));
}

// GetSortOrderKeyField(table, order, dataSet) returns the field index that a search under the
// order compares in the data set's table.
TEST(AdkSortOrders, KeyFieldsOfASearch)
{
    const struct {
        TAdkTable table;
        TAdkSortOrder order;
        TAdkTable dataSet;
        int field;
    } cases[] = {
        {atKunder, asKundEpost, atKunder, 62},
        {atKunder, asKundSorteringsbegrepp, atKunder, 58},
        {atFakturor, asTidstampel, atFakturor, 137},
        {atInventering, asTidstampel, atInventering, -1},
        {atKunder, asTidstampel, atKunder, 94},
        {atVerifikationsserier, asTidstampel, atVerifikationsserier, 0},
        {atFakturarader, asFakturaNr, atFakturarader, 0},
        {atFakturor, asKassakvittonr, atFakturor, 121},
        {atFakturor, asFakturaDatum, atFakturor, 8},
        {atFakturor, asFakturaObetaldaKundnr, atFakturor, 14},
        {atMedlemmar, asMedlemmarFrikategori10, atMedlemmar, 27},
        {atArtiklar, asArtikelStreckkod, atArtiklar, 67},
        // A free-category table is searched by its code, the members by their category.
        {atFriKategori4, asIngen, atFriKategori4, 0},
        {atFriKategori10, asMedlemmarFrikategori10, atFriKategori10, 0},
        {atMedlemmar, asMedlemmarFrikategori4, atMedlemmar, 21},
        // The customer number's field is the data set's own table's.
        {atKunder, asKundnr, atKunder, 0},
        {atAvtal, asKundnr, atAvtal, 5},
        {atKunder, asKundnr, atFakturor, 14},
        {atKunder, asKundnr, atOrder, 14},
        {atKunder, asKundnr, atOfferter, 14},
        // Checked first: the invoices do not keep the customer order.
        {atFakturor, asKundnr, atArtiklar, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSortOrderKeyField(c.table, c.order, c.dataSet), c.field) << c.table << " " << c.order;

    // The customer order on an articles data set has no field to compare, so the call throws; the
    // message names the order's id and the data set's display name.
    EXPECT_EQ(messageOf([] { GetSortOrderKeyField(atKunder, asKundnr, atArtiklar); }),
              "Den angivna sorteringsordningen (id: 1) kan inte användas på \"Artiklar\".");
}

TEST(AdkSortOrders, KeysOfARow)
{
    // KeySortOrder returns the order itself only for orders that make up a row's key, and asIngen
    // otherwise.
    EXPECT_EQ(KeySortOrder(asRabattavtalsraderArtGrp), asRabattavtalsraderArtGrp);
    EXPECT_EQ(KeySortOrder(asRabattavtalsraderArtNr), asRabattavtalsraderArtNr);
    EXPECT_EQ(KeySortOrder(asArtikelbenamningNr), asArtikelbenamningNr);
    EXPECT_EQ(KeySortOrder(asInkopspriserLevNrArtNr), asInkopspriserLevNrArtNr);
    EXPECT_EQ(KeySortOrder(asBetalsatt), asIngen);
    EXPECT_EQ(KeySortOrder(asPaketArtiklarArtnr), asIngen);
    EXPECT_EQ(KeySortOrder(asKundnr), asIngen);

    const struct {
        TAdkTable table;
        TAdkSortOrder order;
        std::set<int> key;
    } cases[] = {
        {atPrislistor, asPrislista, {0, 1}},
        {atRabattavtalsrader, asRabattavtalsraderArtGrp, {0, 2}},
        {atRabattavtalsrader, asRabattavtalsraderArtNr, {0, 3}},
        {atForsaljningspriser, asForsaljningspriserEjGrundlista, {0, 1, 2}},
        {atKundinbetalningar, asKundInbetFaktura, {1, 25}},
        {atKundinbetalningar, asKundInbetFakturarader, {1, 25}},
        {atKontakter, asKontaktKundnr, {2, 3}},
        {atKontakter, asKontaktLevSign, {1, 4}},
        {atKunder, asKundNamn, {1}},
        {atFakturor, asIngen, {0}},
        {atRabattavtalsrader, asIngen, {0}},
    };
    // Fields 0 to 30 are scanned, which covers every expected key field. A key may span fields, as
    // a price list's 0 and 1 do. With asIngen only field 0 counts, even on discount rows, whose
    // default order's key is 0 and 3.
    for (const auto& c : cases) {
        std::set<int> key;
        for (int p = 0; p <= 30; ++p)
            if (IsKeyField(c.table, c.order, p, c.table))
                key.insert(p);
        EXPECT_EQ(key, c.key) << c.table << " " << c.order;
    }
}

TEST(AdkTables, ApiTableNumbers)
{
    // Every table has its own number, together 0 to 84.
    std::set<int> numbers;
    for (int t = 1; t < kAdkTableCount; ++t)
        numbers.insert(GetAdkTableIndex(TAdkTable(t)));
    EXPECT_EQ(numbers.size(), size_t(kAdkTableCount - 1));
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), 84);

    const struct {
        TAdkTable table;
        int number;
    } cases[] = {
        {atKunder, 0}, {atArtiklar, 1}, {atOrder, 2}, {atOrderrader, 3}, {atOfferter, 4}, {atOffertrader, 5},
        {atFakturor, 6}, {atRabattavtal, 21}, {atArtikelgrupper, 22}, {atBestallningrader, 33},
        {atRabattavtalsrader, 34}, {atPaketartiklar, 35}, {atArtikelbenamningar, 36},
        {atForsaljningspriser, 37}, {atInkopspriser, 38}, {atBetalsatt, 39}, {atMedlemmar, 50},
        {atInkommandeFoljesedel, 51}, {atLeveransaviseringskollirader, 56}, {atLeveransadresser, 57},
        {atInstallningar3, 84},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAdkTableIndex(c.table), c.number) << c.table;

    // With two tables the first wins unless it is atIngen, in which case the second is used; both
    // atIngen gives -1.
    EXPECT_EQ(GetAdkTableIndex(atIngen, atFakturor), 6);
    EXPECT_EQ(GetAdkTableIndex(atKunder, atFakturor), 0);
    EXPECT_EQ(GetAdkTableIndex(atIngen, atIngen), -1);
    // A value past the last table throws rather than returning -1.
    EXPECT_EQ(messageOf([] { GetAdkTableIndex(TAdkTable(kAdkTableCount)); }),
              "Index 86 is missing as a case in TAdkDataSet.GetAdkTableIndex");
}

TEST(AdkTables, FieldsAndRows)
{
    // Highest field index per table: atIngen has none (-1), and atInstallningar3 has only field 0.
    const struct {
        TAdkTable table;
        int maxField;
    } maxima[] = {
        {atIngen, -1}, {atInstallningar3, 0}, {atKunder, 135}, {atFakturor, 149}, {atFakturarader, 51},
        {atArtiklar, 77}, {atBetalningsvillkor, 3}, {atInventering, 13}, {atEnheter, 6}, {atAvtal, 119},
        {atInstallningar2, 91}, {atKoppladeUnderlag, 7}, {atHusarbetstyper, 5},
    };
    for (const auto& m : maxima)
        EXPECT_EQ(GetAdkMaxFieldIndex(m.table), m.maxField) << m.table;
    for (int t = 1; t < kAdkTableCount; ++t)
        EXPECT_GE(GetAdkMaxFieldIndex(TAdkTable(t)), 0) << t;

    // Each master with its row table, the field holding its rows and the field holding their
    // count. In every pair the count field directly follows the rows field, as 103 and 104 do.
    const struct {
        TAdkTable master, rows;
        int rowsField, countField;
    } masters[] = {
        {atOfferter, atOffertrader, 103, 104}, {atOrder, atOrderrader, 103, 104},
        {atFakturor, atFakturarader, 103, 104}, {atLevFakturor, atLevFakturarader, 36, 37},
        {atBestallningar, atBestallningrader, 39, 40}, {atInkommandeFoljesedel, atInkommandeFoljesedelrader, 14, 15},
        {atKolli, atKollirader, 13, 14}, {atLeveransaviseringskolli, atLeveransaviseringskollirader, 12, 13},
        {atVerifikationer, atVerifikationsrader, 14, 15}, {atAvtal, atAvtalrader, 82, 83},
    };
    std::set<int> withRows;
    for (const auto& m : masters) {
        withRows.insert(m.master);
        EXPECT_EQ(GetAdkRowTable(m.master), m.rows);
        EXPECT_TRUE(GetAdkHasRows(m.master));
        EXPECT_EQ(GetMasterRowsField(m.master), m.rowsField);
        EXPECT_EQ(GetMasterRowCountField(m.master), m.countField);
        EXPECT_LE(m.countField, GetAdkMaxFieldIndex(m.master));
    }
    // Every other table, atIngen included, has no rows and -1 for both fields.
    for (int t = 0; t < kAdkTableCount; ++t) {
        if (withRows.count(t))
            continue;
        EXPECT_FALSE(GetAdkHasRows(TAdkTable(t))) << t;
        EXPECT_EQ(GetMasterRowsField(TAdkTable(t)), -1) << t;
        EXPECT_EQ(GetMasterRowCountField(TAdkTable(t)), -1) << t;
    }

    for (int t = 0; t < kAdkTableCount; ++t) {
        // Only the two parcel tables and their row tables need AdkFirst after AdkFind.
        const bool expected = t == atKolli || t == atKollirader || t == atLeveransaviseringskolli
                              || t == atLeveransaviseringskollirader;
        EXPECT_EQ(NeedsAdkFirstAfterAdkFind(TAdkTable(t)), expected) << t;
    }
}

TEST(AdkTables, FieldsThatDependOnProgramSettings)
{
    const TAdkProgramSettings none;
    const TAdkProgramSettings barcode{piArtikelStreckkod};
    const TAdkProgramSettings construction{piOmvandByggSkatt};
    const struct {
        TAdkTable table;
        int field;
        TAdkProgramSettings settings;
        bool ok;
    } cases[] = {
        {atKunder, 0, none, true}, {atKunder, 135, none, true}, {atKunder, 136, none, false},
        {atKunder, -1, construction, false}, {atKunder, 78, none, false}, {atKunder, 78, construction, true},
        {atFakturor, 119, barcode, false}, {atFakturor, 119, construction, true}, {atOrder, 119, none, false},
        {atOfferter, 118, none, true}, {atArtikelkonto, 10, none, true}, {atArtikelkonto, 11, none, false},
        {atArtikelkonto, 13, none, false}, {atArtikelkonto, 13, construction, true}, {atArtikelkonto, 14, none, true},
        {atArtiklar, 67, none, false}, {atArtiklar, 67, barcode, true}, {atArtiklar, 67, construction, false},
        {atLeverantorer, 67, none, false}, {atIngen, 0, barcode, false},
    };
    // A field must lie within the table's range; customers accept 0 to 135 but not 136 or -1. Some
    // fields also need a setting: customer 78, invoice 119 and article-account 13 need
    // piOmvandByggSkatt, and article 67 needs piArtikelStreckkod. Order 119 and article-account 11
    // are refused without settings, and atIngen accepts nothing.
    for (const auto& c : cases)
        EXPECT_EQ(GetAdkFieldOkToUse(c.table, c.field, c.settings), c.ok) << c.table << " " << c.field;
}

TEST(AdkTables, TablesSwitchedOffByModules)
{
    const QString taxText = QStringLiteral("Denna tabell \"%1\" är inte tillgänglig när skattereduktion är "
                                           "inaktiverat i Visma Administration.");
    const QString seriesText = QStringLiteral("Denna tabell \"Verifikationsserier\" är inte tillgänglig när "
                                              "verifikationsserier är inaktiverat i Visma Administration.");
    const TAdminActivatedModules none;
    const TAdminActivatedModules tax{amTaxReduction};
    const TAdminActivatedModules series{amVerificationSeries, amBarcode};
    // The tax-reduction tables are switched off from version 5.1 on unless amTaxReduction is
    // active. Below 5.1, or with an empty version, nothing is switched off. The series table needs
    // amVerificationSeries.
    const struct {
        const char* version;
        TAdminActivatedModules modules;
        TAdkTable table;
        QString msg;   // empty: not switched off
    } cases[] = {
        {"5.0.9.9", none, atSkattereduktionPaAvtal, ""},
        {"5.0.1.0", none, atSkattereduktion, ""},    // a 5.0 library, not 5.1
        {"", none, atVerifikationsserier, ""},
        {"5.1.0.0", none, atSkattereduktionPaAvtal, taxText.arg("Skattereduktion på avtal")},
        {"19.0.0.1", none, atSkattereduktion, taxText.arg("Skattereduktion")},
        {"19.0.0.1", series, atSkattereduktionPaOrder, taxText.arg("Skattereduktion på order")},
        {"19.0.0.1", tax, atSkattereduktionPaOrder, ""},
        {"19.0.0.1", tax, atVerifikationsserier, seriesText},
        {"19.0.0.1", series, atVerifikationsserier, ""},
        {"19.0.0.1", none, atKunder, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // msg starts with leftover text, to show that the call overwrites it and clears it when
        // the table is not switched off.
        QString msg = QStringLiteral("stale");
        EXPECT_EQ(IsTableSwitchedOff(QString::fromLatin1(c.version), c.modules, c.table, msg), !c.msg.isEmpty())
            << c.table;
        EXPECT_EQ(msg, c.msg);
    }
}

TEST(AdkTables, AvailabilityByEditionAndVersion)
{
    const struct {
        TAdkProgram program;
        TAdkTable table;
        const char* version;
        bool available;
    } cases[] = {
        {apForening, atAvtal, "5.1", true}, {apForening, atAvtal, "5.0", false},
        {apForening, atAvtalrader, "5.1", true}, {apAdmin500, atAvtal, "19.0", false},
        {apAdmin2000, atFriKategori3, "19.0", false}, {apForening, atFriKategori3, "4.0", true},
        {apAdmin2000, atMedlemmar, "19.0", false}, {apAdmin2000, atArtikelbenamningar, "19.0", true},
        {apAdmin2000, atKontakter, "4.9", false}, {apAdmin2000, atKontakter, "5.0", true},
        {apAdmin2000, atSkattereduktion, "5.0", true}, {apForening, atSkattereduktion, "19.0", false},
        {apAdmin2000, atBokforingshistorik, "5.0.9", false}, {apAdmin2000, atBokforingshistorik, "5.1", true},
        {apAdmin2000, atPeriodiseringar, "4.0", true}, {apAdmin1000, atOfferter, "19.0", false},
        {apAdmin1000, atOrder, "19.0", true}, {apAdmin500, atOrder, "19.0", false},
        {apForening, atSprak, "19.0", false}, {apAdmin500, atSprak, "19.0", true},
        {apUnknown, atKunder, "19.0", false},
    };
    // Each case checks an edition with a minimum version. Contracts need apForening at 5.1,
    // contacts need 5.0 and posting history 5.1. Admin2000 lacks members and free categories,
    // Admin1000 lacks offers and Admin500 lacks orders. apForening lacks languages and tax
    // reduction, and apUnknown has nothing.
    for (const auto& c : cases)
        EXPECT_EQ(IsTableAvailable(c.program, c.table, QString::fromLatin1(c.version)), c.available)
            << c.program << " " << c.table << " " << c.version;
    // An empty version still allows customers on each known edition.
    for (TAdkProgram p : {apAdmin2000, apAdmin1000, apAdmin500, apForening})
        EXPECT_TRUE(IsTableAvailable(p, atKunder, QString())) << p;
}

// JudgeAdkError gives None for code 0 and otherwise Pass or Report. Here 103 always passes, and
// 488 and 523 pass on reads but are reported on writes. 209 passes only with currency and language
// ignored, and 379 only with bsBuildService. 210 and 522 pass while no module is required; with
// modules required, 210 passes if bar codes are ignored and 522 if tax reduction is. Among these
// rows, every other code is reported, and on writes only 103 passes.
TEST(AdkErrors, JudgementPerCode)
{
    using A = TAdkErrorAction;
    const TAdkBehaviourSettings noneIgnored;
    const TAdkBehaviourSettings allIgnored{bsBarCode, bsTaxReduction, bsCurrencyAndLanguage, bsBuildService};
    // Every ignorable setting except bsBuildService.
    const TAdkBehaviourSettings dataModule{bsBarCode, bsTaxReduction, bsCurrencyAndLanguage};
    const TAdminActivatedModules noneRequired;
    const TAdminActivatedModules required{amBarcode, amTaxReduction};
    const struct {
        int32_t rc;
        TAdkRWDirection direction;
        TAdkBehaviourSettings ignored;
        TAdminActivatedModules required;
        A action;
    } cases[] = {
        {0, rwWrite, noneIgnored, required, A::None},
        {103, rwUnknown, noneIgnored, required, A::Pass},
        {103, rwWrite, noneIgnored, required, A::Pass},
        {488, rwUnknown, noneIgnored, required, A::Pass},
        {488, rwRead, noneIgnored, required, A::Pass},
        {488, rwWrite, allIgnored, noneRequired, A::Report},
        {523, rwUnknown, noneIgnored, required, A::Pass},
        {523, rwWrite, allIgnored, noneRequired, A::Report},
        {209, rwUnknown, noneIgnored, noneRequired, A::Report},
        {209, rwUnknown, {bsCurrencyAndLanguage}, noneRequired, A::Pass},
        {209, rwWrite, allIgnored, noneRequired, A::Report},
        {210, rwUnknown, noneIgnored, noneRequired, A::Pass},
        {210, rwUnknown, noneIgnored, required, A::Report},
        {210, rwUnknown, {bsBarCode}, required, A::Pass},
        {210, rwWrite, noneIgnored, noneRequired, A::Report},
        {379, rwUnknown, dataModule, noneRequired, A::Report},
        {379, rwUnknown, {bsBuildService}, noneRequired, A::Pass},
        {522, rwUnknown, noneIgnored, noneRequired, A::Pass},
        {522, rwUnknown, {bsBarCode}, required, A::Report},
        {522, rwUnknown, {bsTaxReduction}, required, A::Pass},
        {522, rwWrite, allIgnored, noneRequired, A::Report},
        {208, rwUnknown, allIgnored, noneRequired, A::Report},
        {115, rwUnknown, allIgnored, noneRequired, A::Report},
        {79, rwUnknown, allIgnored, noneRequired, A::Report},
        {-1, rwUnknown, allIgnored, noneRequired, A::Report},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeAdkError(c.rc, c.direction, c.ignored, c.required), c.action)
            << c.rc << " direction " << c.direction;

    // The data module's settings on reads: only 379 of these is reported.
    for (int32_t rc : {209, 210, 488, 522, 523})
        EXPECT_EQ(JudgeAdkError(rc, rwUnknown, dataModule, noneRequired), A::Pass) << rc;

    // 208 is judged Report above yet is not reportable here, so IsReportableError and
    // JudgeAdkError differ case by case.
    EXPECT_FALSE(IsReportableError(208));
    EXPECT_FALSE(IsReportableError(488));
    EXPECT_TRUE(IsReportableError(522));
    EXPECT_TRUE(IsReportableError(0));
}
