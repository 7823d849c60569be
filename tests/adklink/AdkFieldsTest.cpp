/*
 * Checks the accounting link's name tables: the display name of each table, the names of a few
 * admin modules, each table's list of field descriptions, and the label chosen for a field index.
 * TableAndModuleNames pins sample names and requires every table from 1 up to kAdkTableCount - 1
 * to have a non-empty name that no other table shares. FieldDescriptionLists checks the length and
 * first entry of each list, and requires that a table not named in its cases has no list at all.
 * DisplayLabels shows when AdkFieldDisplayLabel falls back to the default label it is given.
 */
#include "adklink/AdkFields.h"

#include <gtest/gtest.h>
#include <set>

using namespace adk;

TEST(AdkFields, TableAndModuleNames)
{
    // The cases include atIngen and the one-past-last value kAdkTableCount, and both expect an
    // empty name, so the lookup must accept values outside the named tables without failing.
    const struct {
        TAdkTable table;
        const char* name;
    } names[] = {
        {atIngen, ""}, {atKunder, "Kunder"}, {atFakturor, "Fakturor"}, {atLevFakturor, "Leverantörsfakturor"},
        {atSpeditor, "Speditör"}, {atBestallningrader, "Beställningsrader"},
        {atInkommandeFoljesedelrader, "Inkommandeföljesedelsrader"}, {atFriKategori1, "Fri kategori 1"},
        {atFriKategori10, "Fri kategori 10"}, {atBortskrivningskoder, "Bortskrivningar"},
        {atInstallningar2, "Inställningar 2"}, {atInstallningar3, "Inställningar3"},
        {atSkattereduktionPaAvtal, "Skattereduktion på avtal"}, {TAdkTable(kAdkTableCount), ""},
    };
    // Expected names are decoded as UTF-8 because several hold non-ASCII letters; the streamed
    // table value tells which case failed.
    for (const auto& n : names)
        EXPECT_EQ(AdkTableDisplayName(n.table), QString::fromUtf8(n.name)) << n.table;

    // Every table but atIngen has a name of its own.
    std::set<QString> distinct;
    // Starts at 1 to leave out atIngen, whose name is empty, and stops before kAdkTableCount,
    // which is no table.
    for (int t = 1; t < kAdkTableCount; ++t) {
        EXPECT_FALSE(AdkTableDisplayName(TAdkTable(t)).isEmpty()) << t;
        distinct.insert(AdkTableDisplayName(TAdkTable(t)));
    }
    // With N = kAdkTableCount the set must hold N - 1 names; two tables sharing a name would leave
    // it one short, so with N = 10 nine distinct names are required.
    EXPECT_EQ(distinct.size(), size_t(kAdkTableCount - 1));

    EXPECT_EQ(AdminModuleName(amBarcode), "Visa streckkod");
    EXPECT_EQ(AdminModuleName(amTaxReduction), "Skattereduktion på husarbete");
    EXPECT_EQ(AdminModuleName(amVerificationSeries), "VerificationSerier");
    EXPECT_EQ(AdminModuleName(amPriceFourDecimals), "4 decimaler för priser");
}

TEST(AdkFields, FieldDescriptionLists)
{
    // length is the number of entries the table's description list must have; field0 is its first
    // entry.
    const struct {
        TAdkTable table;
        int length;
        const char* field0;
    } lists[] = {
        {atKunder, 136, "Kundnr"}, {atArtiklar, 78, "Artikelnr"}, {atOfferter, 150, "Offertnr"},
        {atOffertrader, 52, "Artikelnr"}, {atOrder, 150, "Ordernr"}, {atOrderrader, 52, "Artikelnr"},
        {atFakturor, 150, "Fakturanr"}, {atFakturarader, 52, "Artikelnr"}, {atLevFakturor, 47, "Löpnr"},
        {atLevFakturarader, 52, "Artikelnnummer"}, {atProjekt, 23, "Kod för projekt, unikt."},
        {atKonto, 25, "Årsid, A-J"}, {atLeverantorer, 65, "Leverantörsnumer, unikt"},
        {atLeveransvillkor, 3, "Kod för leveransvillkoret, unikt"}, {atLeveranssatt, 3, "Kod för leveranssätt, unikt"},
        {atBetalningsvillkor, 4, "Kod för betalningsvillkor, unikt"}, {atSprak, 4, "Kod för språket"},
        {atValutor, 7, "Kod för valuta, unikt"}, {atKundkategorier, 4, "Kategori"},
        {atDistrikt, 3, "Kod för distrikt, unikt"}, {atSaljare, 6, "Signatur"},
        {atRabattavtal, 6, "Kod för rabattavtal, unikt"}, {atArtikelgrupper, 3, "Kod för artikelgruppen"},
        {atArtikelkonto, 17, "Konteringskod"}, {atEnheter, 7, "Enhetskod"}, {atResultatenheter, 4, "Årsid, A-J"},
        {atPrislistor, 16, "Prislista"}, {atInstallningar, 81, "Företagsnamn"}, {atInventering, 14, "Artnr"},
        {atManuellinleverans, 18, "Dokumentnummer som raden tillhör, manuell inleverans"},
        {atManuellutleverans, 16, "Dokumentnummer som raden tillhör, manuell utleverans"},
        {atSpeditor, 4, "Speditörkod"}, {atVerifikationer, 20, "År"}, {atVerifikationsrader, 16, "År"},
        {atAvtal, 120, "Avtalnr"},
    };
    // Collects each table given a list here, so the later loop can require a null list for every
    // other table.
    std::set<int> withList;
    for (const auto& l : lists) {
        SCOPED_TRACE(l.table);
        withList.insert(l.table);
        PFieldNamesArray list = AdkFieldNames(l.table);
        // ASSERT ends the whole test on a null list, because the next lines would dereference it.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), l.length);
        EXPECT_EQ(list->at(0), QString::fromUtf8(l.field0));
    }
    // Covers every table value from 0 to kAdkTableCount - 1, atIngen included, that the cases
    // above did not name.
    for (int t = 0; t < kAdkTableCount; ++t) {
        if (!withList.count(t)) {
            EXPECT_EQ(AdkFieldNames(TAdkTable(t)), nullptr) << t;
        }
    }

    // The first thirty customer descriptions in order, compared in one go through mid(0, 30).
    const QStringList customers = {"Kundnr", "Namn", "Kortnamn", "Adress", "Adress 2", "Besöksadress", "Postnr",
                                   "Ort", "Land", "Telefon", "Telefon 2", "Fax", "Lev. namn", "Lev. adress",
                                   "Lev. adress 2", "Lev. besöksadress", "Lev. postnr", "Lev. ort", "Lev. land",
                                   "Lev. telefon", "Lev. telefon 2", "Lev. fax", "Referens", "Bankgiro", "Postgiro",
                                   "Organisationsnr", "Kategori", "Distrikt", "Säljare", "Leveransvillkor"};
    EXPECT_EQ(AdkFieldNames(atKunder)->mid(0, 30), customers);
    // Entries at fixed indexes pin the order deeper in a list, not just its first entry; the texts
    // are matched exactly as stored, spelling included.
    EXPECT_EQ(AdkFieldNames(atFakturor)->at(14), "Kundnummer");
    EXPECT_EQ(AdkFieldNames(atFakturor)->at(9), "Förfallodag");
    EXPECT_EQ(AdkFieldNames(atEnheter)->at(4), "Antal decimaler");
    EXPECT_EQ(AdkFieldNames(atEnheter)->at(5), "ISO-enhet");
    EXPECT_EQ(AdkFieldNames(atBetalningsvillkor)->at(2),
              "Koder som anger hur betalvillkor och förfallodag ska behandals, numeriskt=fakturadatum + fältinnehåll.");
    EXPECT_EQ(AdkFieldNames(atInventering)->at(12), "Inventerad");
}

TEST(AdkFields, DisplayLabels)
{
    PFieldNamesArray customers = AdkFieldNames(atKunder);
    // Index 80 lies inside the 136-entry customer list but has no description; 136 is one past its
    // end; -1 stands for no field; a null list has no entries. Each of these four cases gets the
    // default "FIELD".
    const struct {
        PFieldNamesArray list;
        int index;
        const char* label;
    } cases[] = {
        {customers, 0, "Kundnr"}, {customers, 1, "Namn"},
        {customers, 80, "FIELD"},   // no description
        {customers, 136, "FIELD"},  // beyond the list
        {customers, -1, "FIELD"},   // no API field
        {nullptr, 0, "FIELD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdkFieldDisplayLabel(c.list, c.index, QStringLiteral("FIELD")), QString::fromUtf8(c.label))
            << c.index;
}
