/*
 * Maps the table and module enumerations to their Swedish display names and builds the per-table
 * field-description lists that label API fields. The names sit in arrays indexed by enum value.
 * Each field list is declared as a length plus its leading descriptions and expanded once, on
 * first use, into a full per-table list. Lookups check the enum range and fall back to empty text,
 * nullptr or the caller's field name.
 */
#include "adklink/AdkFields.h"

#include <array>
#include <initializer_list>

namespace adk {

namespace {

// Indexed by TAdkTable, so the entries must follow the enum order exactly; entry 0 belongs to
// atIngen and is empty. A shorter list would leave trailing null pointers, and a longer one does
// not compile.
constexpr std::array<const char*, kAdkTableCount> kTableNames = {
    "", "Kunder", "Artiklar", "Offerter", "Offertrader", "Order", "Orderrader",
    "Fakturor", "Fakturarader", "Leverantörsfakturor", "Leverantörsfakturarader", "Projekt",
    "Konto", "Leverantörer", "Leveransvillkor", "Leveranssätt", "Betalningsvillkor", "Språk",
    "Valutor", "Kundkategorier", "Distrikt", "Säljare", "Rabattavtal", "Rabattavtalsrader",
    "Artikelgrupper", "Artikelkonto", "Enheter", "Resultatenheter", "Prislistor",
    "Inställningar", "Inventering", "Manuellinleverans", "Manuellutleverans", "Speditör",
    "Beställningar", "Beställningsrader", "Inkommandeföljesedel", "Inkommandeföljesedelsrader",
    "Kolli", "Kollirader", "Leveransaviseringskolli", "Leveransaviseringskollirader",
    "Försäljningspriser", "Inköpspriser", "Paketartiklar", "Betalsätt",
    "Fri kategori 1", "Fri kategori 2", "Fri kategori 3", "Fri kategori 4", "Fri kategori 5",
    "Fri kategori 6", "Fri kategori 7", "Fri kategori 8", "Fri kategori 9", "Fri kategori 10",
    "Medlemmar", "Artikelbenämningar", "Leveransadresser", "Inställningar 2",
    "Kundreferenspersoner", "Leverantörreferenspersoner", "Landskoder", "Kundinbetalningar",
    "Bortskrivningar", "Leverantörinbetalningar", "Verifikationer", "Verifikationsrader",
    "Bokföringsår", "Rabattkoder", "Kontakter", "Kontakttitlar", "Kontaktgrupper",
    "Kontaktkopplingar", "Skattereduktion", "Avtal", "Avtalrader", "Skattereduktion på order",
    "Skattereduktion på avtal", "Verifikationsserier", "Bokföringshistorik", "Periodiseringar",
    "Kundartiklar", "Kopplade underlag", "Husarbetstyper", "Inställningar3",
};

// Indexed by TAdminActiveModule in enum order.
constexpr std::array<const char*, kAdminActiveModuleCount> kModuleNames = {
    "Visa streckkod", "Skattereduktion på husarbete", "Kvantitetsredovisning",
    "Transaktionsinformation", "Subkonton", "Standard leverantörsfaktura attest",
    "VerificationSerier", "4 decimaler för priser",
};

// One table's list: its length and the described fields from field 0 on. Fields the
// system never shows carry no description; they keep the API's own field name.
struct FieldList {
    TAdkTable table;
    // The table's total number of API fields; its list is padded with empty entries up to this
    // length.
    int length;
    // Descriptions for fields 0, 1, 2 and so on in order; fields after the last one get none.
    std::initializer_list<const char*> texts;
};

// Only the tables listed here get a field list; AdkFieldNames returns nullptr for every other
// table.
const std::initializer_list<FieldList> kFieldLists = {
    {atKunder, 136, {"Kundnr", "Namn", "Kortnamn", "Adress", "Adress 2", "Besöksadress", "Postnr",
                     "Ort", "Land", "Telefon", "Telefon 2", "Fax", "Lev. namn", "Lev. adress",
                     "Lev. adress 2", "Lev. besöksadress", "Lev. postnr", "Lev. ort", "Lev. land",
                     "Lev. telefon", "Lev. telefon 2", "Lev. fax", "Referens", "Bankgiro",
                     "Postgiro", "Organisationsnr", "Kategori", "Distrikt", "Säljare",
                     "Leveransvillkor"}},
    {atArtiklar, 78, {"Artikelnr"}},
    {atOfferter, 150, {"Offertnr"}},
    {atOffertrader, 52, {"Artikelnr"}},
    {atOrder, 150, {"Ordernr"}},
    {atOrderrader, 52, {"Artikelnr"}},
    {atFakturor, 150, {"Fakturanr", "Ordernr", "Avtalsnr", "Journalnr", "Vernr", "Ej klar",
                       "Utskriven", "Makulerad", "Fakturadatum", "Förfallodag", "Levererad",
                       "Plocklista", "Följesedel", "Fakturatyp", "Kundnummer"}},
    {atFakturarader, 52, {"Artikelnr"}},
    {atLevFakturor, 47, {"Löpnr"}},
    {atLevFakturarader, 52, {"Artikelnnummer"}},
    {atProjekt, 23, {"Kod för projekt, unikt."}},
    {atKonto, 25, {"Årsid, A-J"}},
    {atLeverantorer, 65, {"Leverantörsnumer, unikt"}},
    {atLeveransvillkor, 3, {"Kod för leveransvillkoret, unikt"}},
    {atLeveranssatt, 3, {"Kod för leveranssätt, unikt"}},
    {atBetalningsvillkor, 4, {"Kod för betalningsvillkor, unikt", "Text för betalningsvillkor",
                              "Koder som anger hur betalvillkor och förfallodag ska behandals, "
                              "numeriskt=fakturadatum + fältinnehåll."}},
    {atSprak, 4, {"Kod för språket"}},
    {atValutor, 7, {"Kod för valuta, unikt"}},
    {atKundkategorier, 4, {"Kategori"}},
    {atDistrikt, 3, {"Kod för distrikt, unikt"}},
    {atSaljare, 6, {"Signatur"}},
    {atRabattavtal, 6, {"Kod för rabattavtal, unikt"}},
    {atArtikelgrupper, 3, {"Kod för artikelgruppen"}},
    {atArtikelkonto, 17, {"Konteringskod"}},
    {atEnheter, 7, {"Enhetskod", "Inhemsk", "Språkkod", "Enhet", "Antal decimaler", "ISO-enhet"}},
    {atResultatenheter, 4, {"Årsid, A-J"}},
    {atPrislistor, 16, {"Prislista"}},
    {atInstallningar, 81, {"Företagsnamn"}},
    {atInventering, 14, {"Artnr", "Benämning", "Artikelgrupp", "Lagerplats", "Enhet", "Inv.antal",
                         "Inv.datum", "I lager", "Diff", "Senast inv.datum", "Diff", "Acc.diff",
                         "Inventerad"}},
    {atManuellinleverans, 18, {"Dokumentnummer som raden tillhör, manuell inleverans"}},
    {atManuellutleverans, 16, {"Dokumentnummer som raden tillhör, manuell utleverans"}},
    {atSpeditor, 4, {"Speditörkod"}},
    {atVerifikationer, 20, {"År"}},
    {atVerifikationsrader, 16, {"År"}},
    {atAvtal, 120, {"Avtalnr"}},
};

const std::array<TFieldNamesArray, kAdkTableCount>& fieldLists()
{
    // A function-local static, so the lists are built once on the first call, and C++ runs that
    // initialization only once even across threads.
    static const std::array<TFieldNamesArray, kAdkTableCount> lists = [] {
        std::array<TFieldNamesArray, kAdkTableCount> l;
        for (const FieldList& f : kFieldLists) {
            // Indexing by the enum puts each list in its table's slot; a table that is not listed
            // keeps an empty list.
            QStringList& list = l[f.table];
            for (const char* t : f.texts)
                list << QString::fromUtf8(t);
            // atEnheter has length 7 and six texts, so one empty entry is appended for field 6.
            // Texts beyond the length are kept, not cut.
            while (list.size() < f.length)
                list << QString();
        }
        return l;
    }();
    return lists;
}

} // namespace

QString AdkTableDisplayName(TAdkTable table)
{
    // Out-of-range values return empty text instead of reading past the array.
    if (table < 0 || table >= kAdkTableCount)
        return {};
    return QString::fromUtf8(kTableNames[table]);
}

QString AdminModuleName(TAdminActiveModule module)
{
    if (module < 0 || module >= kAdminActiveModuleCount)
        return {};
    return QString::fromUtf8(kModuleNames[module]);
}

PFieldNamesArray AdkFieldNames(TAdkTable table)
{
    // The pointer refers to the static lists and stays valid for the program's lifetime; an empty
    // list gives nullptr.
    if (table < 0 || table >= kAdkTableCount)
        return nullptr;
    const TFieldNamesArray& list = fieldLists()[table];
    return list.isEmpty() ? nullptr : &list;
}

QString AdkFieldDisplayLabel(PFieldNamesArray list, int adkIndex, const QString& fieldName)
{
    // With the atEnheter list, index 4 gives "Antal decimaler"; index 6 is empty and returns
    // fieldName.
    if (!list || adkIndex < 0 || adkIndex >= list->size() || list->at(adkIndex).isEmpty())
        return fieldName;
    return list->at(adkIndex);
}

} // namespace adk
