/*
 * Describes, for each table and sort order of a record API, which sort orders a table allows,
 * which field a search compares, which fields make up a key, how many fields a table has and which
 * tables carry row tables. It also decides which tables a program edition and version provide, and
 * how an API return code is handled. The static lists in the unnamed namespace are folded once, on
 * the first call to catalogue(), into arrays indexed by table or sort order. The exported
 * functions read only those arrays or scan the small constant lists directly, so they need no
 * set-up call.
 */
#include "adklink/AdkTableProps.h"

#include "platform/Format.h"
#include "foundation/WinUtil.h"

#include <array>
#include <initializer_list>

using platform::Exception;
using platform::Format;

namespace adk {

namespace {

// --- Data -----------------------------------------------------------------------------

struct SortRange {
    // Inclusive lower bound of a run of sort orders taken in enumeration order.
    TAdkSortOrder first;
    // Inclusive upper bound; if it lies before first, the expanding loops in Catalogue add
    // nothing.
    TAdkSortOrder last;
    // Not explicit, so a bare order inside a braced list becomes a one-order range, e.g.
    // asKundEpost becomes the range asKundEpost..asKundEpost.
    SortRange(TAdkSortOrder single) : first(single), last(single) {}
    SortRange(TAdkSortOrder f, TAdkSortOrder l) : first(f), last(l) {}
};

// Tables, their default sort order, the further orders they allow (ranges in enumeration
// order) and whether the timestamp order is allowed.
struct SortRule {
    // Every table listed here gets the same default, allowed orders and timestamp flag.
    std::initializer_list<TAdkTable> tables;
    // Always marked allowed as well, so CheckSortOrder keeps it when it is asked for explicitly.
    TAdkSortOrder defaultOrder;
    // An empty list leaves the table with only its default order, plus asTidstampel when timestamp
    // is true.
    std::initializer_list<SortRange> allowed;
    // When true, Catalogue also marks asTidstampel as allowed for every listed table.
    bool timestamp;
};

// Tables listed in more than one rule take their default and timestamp flag from the last such
// rule, while their allowed orders accumulate. Tables listed in no rule keep asIngen as their
// default and allow no order.
const std::initializer_list<SortRule> kSortRules = {
    {{atIngen, atOffertrader, atOrderrader, atFakturarader, atLevFakturarader, atInstallningar, atSpeditor,
      atBestallningrader, atInkommandeFoljesedelrader, atKollirader, atLeveransaviseringskollirader,
      atInstallningar2, atVerifikationsrader, atAvtalrader, atInstallningar3},
     asIngen, {}, false},
    {{atKunder}, asKundnr, {asKundNamn, {asKundKortnamn, asKundSorteringsbegrepp}, asKundEpost}, true},
    {{atArtiklar}, asArtikelnr,
     {{asArtikelnamn, asArtikelgrupp}, asArtikelSaknas, asArtikelLagerplats, asArtikelWebShop, asArtikelStreckkod},
     true},
    {{atOfferter}, asOffertNr, {asOffertDatum, {asOffertEjOrderKundnr, asOffertEjUtskrivenKundnamn}}, true},
    {{atOrder}, asOrderNr,
     {asOrderDatum, asLeveransDatum, {asOrderEjFakturaKundnr, asOrderIngenFoljesedelLeveransdatum},
      asOrderEjFakturerade, asOrderEjLevererade, asOrderEjLevereradeKundnr},
     true},
    {{atFakturor}, asFakturaNr,
     {asFakturaDatum, {asFakturaJournalfordForfallodatum, asFakturaAvtalFakturanr},
      {asKassakvittonr, asKassakvittoKundnamn}},
     true},
    {{atLevFakturor}, asLevFakturaNr,
     {asLevFakturaForfallodatum, {asLevFakturaObetaldaFakturanr, asLevFakturaEjJournalfordFakturanr}}, true},
    {{atProjekt}, asProjektkod, {asProjektnamn, {asProjektEjKlaraProjektkod, asProjektKlaraNamn}}, true},
    {{atKonto}, asKontonr, {asKontoText, asKontoAkrivaKontonr, asKontoAktivaKontonamn}, true},
    {{atLeverantorer}, asLevNr, {asLevNamn, {asLevKortnamn, asLevTelefon}}, true},
    {{atLeveransvillkor}, asLevvillkorKod, {}, true},
    {{atLeveranssatt}, asLevsattKod, {}, true},
    {{atBetalningsvillkor}, asBetvillkKod, {}, true},
    {{atSprak}, asSprakKod, {asSprakNamn}, true},
    {{atValutor}, asValutaKod, {}, true},
    {{atKundkategorier}, asKundkategoriKod, {}, true},
    {{atDistrikt}, asDistriktKod, {}, true},
    {{atSaljare}, asSaljareKod, {}, true},
    {{atRabattavtal}, asRabattAvtalnr, {asRabattAvtaltext}, true},
    {{atRabattavtalsrader}, asRabattavtalsraderArtNr, {asRabattavtalsraderArtGrp}, true},
    {{atArtikelgrupper}, asArtikelgruppKod, {}, true},
    {{atArtikelkonto}, asArtikelkontoKod, {}, true},
    {{atEnheter}, asEnhetskod, {asEnhetSprakkod}, true},
    {{atResultatenheter}, asResultatenhet, {}, true},
    {{atPrislistor}, asPrislista, {}, true},
    {{atInventering}, asInventeringArtikelnr, {{asInventeringArtikelben, asInventeringArtikellagervara}}, true},
    {{atManuellinleverans}, asManuellInleverans, {}, true},
    {{atManuellutleverans}, asManuellUtleverans, {}, true},
    {{atBestallningar}, asBestallningNr, {{asBestallningLevrantorsNr, asBestallningEjLevereradLevrantorsLevDatum}}, true},
    {{atInkommandeFoljesedel}, asInkommandefoljesedelNr,
     {{asInkommandefoljesedelLevNr, asInkommandefoljesedelEjLevereradLevNamn}}, true},
    {{atKolli}, asKolliOrderNr, {}, true},
    {{atLeveransaviseringskolli}, asLevAviKolliInkommandefoljesedelNr, {}, true},
    {{atForsaljningspriser}, asForsaljningspriserArtNr,
     {{asForsaljningspriserGrundArtNr, asForsaljningspriserEjGrundlista}}, true},
    {{atInkopspriser}, asInkopspriserArtNrGrund, {{asInkopspriserArtNrStaffling, asInkopspriserLevNrArtNr}}, true},
    {{atPaketartiklar}, asPaketArtiklarRadNrPaket, {asPaketArtiklarArtnrPaket, asPaketArtiklarArtnr}, true},
    {{atBetalsatt}, asBetalsatt, {}, true},
    {{atFriKategori1}, asMedlemmarFrikategori1, {}, true},
    {{atFriKategori2}, asMedlemmarFrikategori2, {}, true},
    {{atFriKategori3}, asMedlemmarFrikategori3, {}, true},
    {{atFriKategori4}, asMedlemmarFrikategori4, {}, true},
    {{atFriKategori5}, asMedlemmarFrikategori5, {}, true},
    {{atFriKategori6}, asMedlemmarFrikategori6, {}, true},
    {{atFriKategori7}, asMedlemmarFrikategori7, {}, true},
    {{atFriKategori8}, asMedlemmarFrikategori8, {}, true},
    {{atFriKategori9}, asMedlemmarFrikategori9, {}, true},
    {{atFriKategori10}, asMedlemmarFrikategori10, {}, true},
    {{atMedlemmar}, asMedlemmarNr, {{asMedlemmarFornamn, asMedlemmarFrikategori10}}, true},
    {{atArtikelbenamningar}, asArtikelbenamningNr, {}, true},
    {{atLeveransadresser}, asLevAdressKundNr, {}, true},
    {{atKundRefPersoner}, asErReferensKunder, {}, true},
    {{atLevRefPersoner}, atErReferensLev, {}, true},
    {{atLandskoder}, asLandskod, {}, true},
    {{atKundinbetalningar}, asKundInbetFaktura,
     {{asKundInbetBortskrivningar, asKundInbetFakturarader}, asKundinbetalningarDatum}, true},
    {{atBortskrivningskoder}, asBortskrivningskod, {}, true},
    {{atLevinbetalningar}, asLevInbetAlla, {{asLevInbetFaktororAlla, asLevInbetBetaldaFakturor}}, true},
    {{atVerifikationer}, asVerificationNr, {asVerificationTransaktionsdatum}, true},
    {{atBokforingsar}, asBokforingsar, {asBokforingsarStart}, true},
    {{atRabattkoder}, asRabattkod, {}, true},
    {{atKontakter}, asKontaktID, {{asKontakt, asKontaktAnnatSign}}, true},
    {{atKontakttitlar}, asKontakttitelkod, {asKontakttitelnamn}, true},
    {{atKontaktgrupper}, asKontaktgruppKod, {asKontaktgruppNamn}, true},
    {{atKontaktkopplingar}, asKoppladeKontakterOchKontaktgrupper, {asKoppladeKontakterOchKontaktgrupperGruppID}, true},
    {{atSkattereduktion}, asSkattereduktionFakturanr,
     {{asSkattereduktionFakturanrVerkstallda, asSkattereduktionPIDFaktura}}, true},
    {{atAvtal}, asAvtalnr, {asKundnr}, true},
    {{atSkattereduktionPaOrder}, asSkattereduktionOrdernr,
     {asSkattereduktionOrderPersonnr, asSkattereduktionOrderPersonnrOrder}, false},
    {{atSkattereduktionPaAvtal}, asSkattereduktionAvtalnr,
     {asSkattereduktionAvtalPersonnr, asSkattereduktionAvtalPersonnrAvtal}, false},
    {{atVerifikationsserier}, asVerifikationSerie, {}, false},
    {{atBokforingshistorik}, asBokhistNr, {asBokhistDatum, asBokhistText}, false},
    {{atPeriodiseringar}, asPeriodiseringarKonto, {}, false},
    {{atKundartiklar}, asKundartiklarArtnrKundnr, {asKundartiklarKundnrArtnr, asKundartiklarKundnrKundartnr}, false},
    {{atKoppladeUnderlag}, asKopplUnderlagLevFakt, {asKopplUnderlagVerifikation}, false},
    {{atHusarbetstyper}, asHusarbetstyperId, {}, false},
};

// The API field a search compares, by sort order (asIngen, asKundnr and asTidstampel
// are decided by the table).
struct KeyFieldGroup {
    // The API field index that the orders in this group compare.
    int field;
    // If an order appears in several groups, the last group wins, because Catalogue overwrites
    // keyField in list order.
    std::initializer_list<TAdkSortOrder> orders;
};
// Orders in no group keep kUnset (-2) in Catalogue::keyField. GetSortOrderKeyField returns that
// value unchanged for them.
const std::initializer_list<KeyFieldGroup> kKeyFields = {
    {0, {asLevNr, asOffertNr, asOrderNr, asFakturaNr, asLevFakturaNr, asArtikelnr, asProjektkod, asLevvillkorKod, asLevsattKod, asBetvillkKod, asSprakKod, asValutaKod, asKundkategoriKod, asDistriktKod, asSaljareKod, asRabattAvtalnr, asArtikelgruppKod, asArtikelkontoKod, asEnhetskod, asPrislista, asOffertEjUtskrivenOffertnr, asOrderOmvandOrdernr, asOrderEjUtskrivenOrdernr, asOrderIngenFoljesedelOrdernr, asFakturaJournalfordFakturanr, asFakturaManuellFakturanr, asFakturaEjUtskrivenFakturanr, asFakturaEjRanteFakturanr, asFakturaAvtalFakturanr, asArtikelSaknas, asProjektEjKlaraProjektkod, asProjektKlaraProjektkod, asInventeringArtikelnr, asManuellUtleverans, asManuellInleverans, asBestallningNr, asBestallningLevrantorsNr, asBestallningEjUtskrivenBestNr, asBestallningEjLevereradBestNr, asRabattavtalsraderArtGrp, asRabattavtalsraderArtNr, asPaketArtiklarRadNrPaket, asPaketArtiklarArtnrPaket, asForsaljningspriserLista, asForsaljningspriserGrundlista, asForsaljningspriserEjGrundlista, asInkopspriserArtNrGrund, asInkopspriserArtNrStaffling, asInkopspriserArtnrAlla, asBetalsatt, asMedlemmarNr, asInkommandefoljesedelNr, asInkommandefoljesedelEjLevereradNr, asInkommandefoljesedelEjLevereradLevNr, asLevAdressKundNr, asErReferensKunder, atErReferensLev, asLandskod, asKundInbetBortskrivningar, asKundInbetAvgift, asKundInbetEjJournalforda, asKundInbetBortskrivningsValuta, asKundInbetFakturarader, asBortskrivningskod, asLevInbetAlla, asOrderEjFakturerade, asBokforingsar, asRabattkod, asKontaktID, asKontakttitelkod, asKontaktgruppKod, asKoppladeKontakterOchKontaktgrupper, asSkattereduktionFakturanr, asSkattereduktionFakturanrVerkstallda, asSkattereduktionFakturanrGodkanda, asSkattereduktionPIDFaktura, asOrderEjLevererade, asAvtalnr, asVerifikationSerie, asBokhistNr, asSkattereduktionOrdernr, asSkattereduktionOrderPersonnrOrder, asSkattereduktionAvtalnr, asSkattereduktionAvtalPersonnrAvtal, asKundartiklarArtnrKundnr, asHusarbetstyperId}},
    {1, {asKundNamn, asLevNamn, asArtikelnamn, asKontonr, asProjektnamn, asSprakNamn, asRabattAvtaltext, asResultatenhet, asLevFakturaObetaldaLevnr, asLevFakturaBetaldaLevnr, asLevFakturaUtlandsbetalningLevnr, asLevFakturaInrikesLevnr, asKontoAkrivaKontonr, asProjektEjKlaraNamn, asProjektKlaraNamn, asInventeringArtikelben, asBestallningEjUtskrivenLevrantorsNr, asBestallningEjLevereradLevNr, asPaketArtiklarArtnr, asArtikelbenamningNr, asForsaljningspriserArtNr, asForsaljningspriserGrundArtNr, asForsaljningspriserInteGrundArtnr, asInkopspriserLevNrGrund, asInkopspriserLevNrStaffling, asInkopspriserLevNrArtNr, asMedlemmarFornamn, asInkommandefoljesedelLevNr, asKundInbetFaktura, asVerificationNr, asBokforingsarStart, asKontaktAnnatSign, asKontakttitelnamn, asKontaktgruppNamn, asKoppladeKontakterOchKontaktgrupperGruppID, asSkattereduktionPersonnr, asSkattereduktionPersonnrVerkstallda, asSkattereduktionPersonnrGodkanda, asBokhistDatum, asSkattereduktionOrderPersonnr, asSkattereduktionAvtalPersonnr, asKundartiklarKundnrArtnr, asKundartiklarKundnrKundartnr}},
    {2, {asKundKortnamn, asKontoText, asLevKortnamn, asLevFakturaObetaldaLevnamn, asLevFakturaUtlandsbetalningLevnamn, asLevFakturaInrikesLevnamn, asKontoAktivaKontonamn, asInvetneringArtikelgrupp, asBestallningLevNamn, asBestallningEjLevereradLevNamn, asMedlemmarEfternamn, asInkommandefoljesedelLevNamn, asInkommandefoljesedelEjLevereradLevNamn, asEnhetSprakkod, asKundInbetFakturaBetDatum, asVerificationTransaktionsdatum, asKontakt, asKontaktKund, asKontaktLeverantor, asKontaktAnnat, asKontaktReklamSMS, asKontaktReklamEpost, asPeriodiseringarKonto, asKundinbetalningarDatum, asKopplUnderlagLevFakt}},
    {3, {asArtikelKortnamn, asInventeringArtikellagervara, asKontaktKundnr, asKontaktKundSign}},
    {4, {asArtikelgrupp, asKontaktLevnr, asKontaktLevSign, asBokhistText}},
    {5, {asLevInbetFaktororAlla, asLevInbetObetFakturor, asLevInbetVantandeFakturor, asLevInbetBetaldaFakturor, asKontakttitel, asKontaktKundtitel, asKontaktLeverantortitel, asKontaktAnnanTitel, asKopplUnderlagVerifikation}},
    {6, {asKundPostnummer, asLevFakturaObetaldaFakturanr, asLevFakturaUtlandsbetalningFakturanr, asLevFakturaInrikesFakturanr, asLevFakturaEjJournalfordFakturanr, asMedlemmarPostnr}},
    {8, {asOffertDatum, asOrderDatum, asFakturaDatum, asArtikelSorteringsbegrepp, asOffertEjUtskrivenDatum, asOrderEjUtskrivenDatum, asOrderIngenFoljesedelDatum, asFakturaObetaldaDatum, asFakturaEjUtskrivenDatum}},
    {9, {asLeveransDatum, asLevFakturaForfallodatum, asLevTelefon, asOrderEjUtkrivenLeveransdatum, asOrderIngenFoljesedelLeveransdatum, asFakturaJournalfordForfallodatum, asLevFakturaObetaldaForfallodatum, asLevFakturaUtlandsbetalningForfallodatum, asLevFakturaInrikesForfallodatum}},
    {10, {asLevAviKolliInkommandefoljesedelNr, asKontaktforetag, asKontaktKundforetag, asKontaktLeverantorforetag, asKontaktAnnatForetag}},
    {11, {asMedlemmarPersonnr, asKolliOrderNr}},
    {14, {asOffertEjOrderKundnr, asOffertEjUtskrivenKundnr, asOrderEjFakturaKundnr, asOrderEjUtkrivenKundnr, asOrderIngenFoljesedelKundnr, asFakturaJournalfordKundnr, asFakturaObetaldaKundnr, asFakturaBetaldaKundnr, asFakturaEjUtskrivenKundnr, asFakturaEjRanteKundnr, asKassakvittoKundnr, asOrderEjLevereradeKundnr}},
    {15, {asOffertEjUtskrivenKundnamn, asOrderEjUtkrivenKundnamn, asOrderIngenFoljesedelKundnamn, asFakturaJournalfordKundnamn, asFakturaEjUtskrivenKundnamn, asKassakvittoKundnamn}},
    {16, {asArtikelLagerplats}},
    {17, {asMedlemmarKategori}},
    {18, {asMedlemmarFrikategori1}},
    {19, {asMedlemmarFrikategori2}},
    {20, {asMedlemmarFrikategori3}},
    {21, {asMedlemmarFrikategori4}},
    {22, {asMedlemmarFrikategori5}},
    {23, {asMedlemmarFrikategori6}},
    {24, {asMedlemmarFrikategori7}},
    {25, {asMedlemmarFrikategori8}},
    {26, {asMedlemmarFrikategori9}},
    {27, {asMedlemmarFrikategori10}},
    {29, {asBestallningEjUtskrivenLevDatum, asBestallningEjLevereradLevrantorsLevDatum}},
    {31, {asLevSorteringsbegrepp}},
    {58, {asKundSorteringsbegrepp}},
    {62, {asKundEpost}},
    {67, {asArtikelStreckkod}},
    {71, {asArtikelWebShop}},
    {118, {asKassakvittoDatum}},
    {121, {asKassakvittonr}},
};

// The timestamp field of the tables that allow the timestamp order.
struct TableGroup {
    // The field index stored for each listed table. A -1 here is passed through unchanged by
    // GetSortOrderKeyField.
    int value;
    // Tables in no group keep kUnset (-2).
    std::initializer_list<TAdkTable> tables;
};
// Read only through GetSortOrderKeyField when the checked order is asTidstampel.
const std::initializer_list<TableGroup> kTimestampFields = {
    {-1, {atRabattavtalsrader, atInventering, atKolli, atLeveransaviseringskolli}},
    {2, {atLeveransvillkor, atLeveranssatt, atDistrikt, atArtikelgrupper, atFriKategori1, atFriKategori2, atFriKategori3, atFriKategori4, atFriKategori5, atFriKategori6, atFriKategori7, atFriKategori8, atFriKategori9, atFriKategori10, atKontakttitlar, atKontaktgrupper}},
    {3, {atBetalningsvillkor, atSprak, atKundkategorier, atRabattavtal, atResultatenheter, atBetalsatt, atKundRefPersoner, atLevRefPersoner, atLandskoder, atBortskrivningskoder, atBokforingsar, atRabattkoder, atKontaktkopplingar}},
    {4, {atArtikelbenamningar}},
    {5, {atSaljare}},
    {6, {atValutor, atEnheter}},
    {7, {atForsaljningspriser}},
    {9, {atSkattereduktion}},
    {10, {atInkopspriser}},
    {12, {atManuellutleverans, atPaketartiklar}},
    {14, {atManuellinleverans, atLeveransadresser}},
    {15, {atPrislistor}},
    {16, {atArtikelkonto}},
    {19, {atVerifikationer}},
    {21, {atProjekt}},
    {22, {atKonto, atInkommandeFoljesedel}},
    {23, {atKontakter}},
    {38, {atKundinbetalningar}},
    {43, {atLevFakturor}},
    {44, {atBestallningar, atMedlemmar}},
    {48, {atLevinbetalningar}},
    {54, {atLeverantorer}},
    {75, {atArtiklar}},
    {94, {atKunder}},
    {112, {atAvtal}},
    {137, {atOfferter, atOrder, atFakturor}},
};

// The highest usable field index per table. GetAdkFieldOkToUse rejects every index above it, so a
// -1 entry, or the kUnset (-2) left for an unlisted table, makes every field unusable.
const std::initializer_list<TableGroup> kMaxFieldIndex = {
    {-1, {atIngen}},
    {0, {atInstallningar3}},
    {2, {atLeveransvillkor, atLeveranssatt, atDistrikt, atArtikelgrupper, atFriKategori1, atFriKategori2, atFriKategori3, atFriKategori4, atFriKategori5, atFriKategori6, atFriKategori7, atFriKategori8, atFriKategori9, atFriKategori10, atKontakttitlar, atKontaktgrupper}},
    {3, {atBetalningsvillkor, atSprak, atKundkategorier, atResultatenheter, atSpeditor, atBetalsatt, atKundRefPersoner, atLevRefPersoner, atLandskoder, atBortskrivningskoder, atRabattkoder, atKontaktkopplingar, atKundartiklar}},
    {4, {atArtikelbenamningar, atVerifikationsserier}},
    {5, {atSaljare, atRabattavtal, atHusarbetstyper}},
    {6, {atValutor, atRabattavtalsrader, atEnheter, atLeveransaviseringskollirader, atBokforingsar, atBokforingshistorik}},
    {7, {atKollirader, atForsaljningspriser, atKoppladeUnderlag}},
    {10, {atInkopspriser, atSkattereduktion, atSkattereduktionPaOrder, atSkattereduktionPaAvtal}},
    {12, {atPaketartiklar}},
    {13, {atInventering, atLeveransaviseringskolli}},
    {14, {atKolli}},
    {15, {atPrislistor, atManuellutleverans, atLeveransadresser, atVerifikationsrader}},
    {16, {atArtikelkonto}},
    {17, {atManuellinleverans}},
    {19, {atVerifikationer}},
    {22, {atProjekt, atPeriodiseringar}},
    {23, {atInkommandeFoljesedel, atKontakter}},
    {24, {atKonto}},
    {38, {atKundinbetalningar}},
    {44, {atMedlemmar}},
    {46, {atLevFakturor}},
    {48, {atBestallningar, atLevinbetalningar}},
    {51, {atOffertrader, atOrderrader, atFakturarader, atLevFakturarader, atBestallningrader, atInkommandeFoljesedelrader, atAvtalrader}},
    {64, {atLeverantorer}},
    {77, {atArtiklar}},
    {80, {atInstallningar}},
    {91, {atInstallningar2}},
    {119, {atAvtal}},
    {135, {atKunder}},
    {149, {atOfferter, atOrder, atFakturor}},
};

// The API's table number, in enumeration order.
constexpr std::array<int, kAdkTableCount> kApiTableIndex = {
    -1, 0, 1, 4, 5, 2, 3,                                   // atIngen .. atOrderrader
    6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, // atFakturor .. atRabattavtal
    34,                                                     // atRabattavtalsrader
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,         // atArtikelgrupper .. atBestallningrader
    51, 52, 53, 54, 55, 56,                                 // atInkommandeFoljesedel .. atLeveransaviseringskollirader
    37, 38, 35,                                             // atForsaljningspriser, atInkopspriser, atPaketartiklar
    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,         // atBetalsatt .. atMedlemmar
    36,                                                     // atArtikelbenamningar
    57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, // atLeveransadresser ..
    71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, // .. atInstallningar3
};

// Master tables, their row table, and the master fields with the rows and their count.
struct RowTable {
    // The table whose records own rows.
    TAdkTable master;
    // The table holding those rows; GetAdkRowTable returns it.
    TAdkTable rows;
    // The master's field index that refers to its rows.
    int rowsField;
    // The master's field index holding the number of rows.
    int rowCountField;
};
// Searched linearly by rowTableOf. Only the first entry for a master counts.
constexpr RowTable kRowTables[] = {
    {atOfferter, atOffertrader, 103, 104},
    {atOrder, atOrderrader, 103, 104},
    {atFakturor, atFakturarader, 103, 104},
    {atLevFakturor, atLevFakturarader, 36, 37},
    {atBestallningar, atBestallningrader, 39, 40},
    {atInkommandeFoljesedel, atInkommandeFoljesedelrader, 14, 15},
    {atKolli, atKollirader, 13, 14},
    {atLeveransaviseringskolli, atLeveransaviseringskollirader, 12, 13},
    {atVerifikationer, atVerifikationsrader, 14, 15},
    {atAvtal, atAvtalrader, 82, 83},
};

// Key sets of the sort orders whose rows are identified by more than one field.
struct KeySet {
    // Every field position that belongs to the key. IsKeyField accepts exactly these positions.
    std::initializer_list<int> fields;
    // May contain ranges. An order in two sets maps to the later set, because Catalogue overwrites
    // keySet in list order.
    std::initializer_list<SortRange> orders;
};
// Orders with a key set bypass the single key field in IsKeyField. For asRabattavtalsraderArtGrp
// only positions 0 and 2 count, so position 1 gives false.
const std::initializer_list<KeySet> kKeySets = {
    {{0, 1},
     {asPrislista, asArtikelbenamningNr, asForsaljningspriserArtNr, asForsaljningspriserGrundArtNr,
      asForsaljningspriserGrundlista, asInkopspriserArtNrGrund, asInkopspriserArtnrAlla, asInkopspriserLevNrGrund,
      asRabattkod, asKoppladeKontakterOchKontaktgrupper, asKoppladeKontakterOchKontaktgrupperGruppID,
      asSkattereduktionPIDFaktura, asSkattereduktionOrderPersonnrOrder, asSkattereduktionAvtalPersonnrAvtal}},
    {{0, 2}, {asRabattavtalsraderArtGrp}},
    {{0, 3}, {asRabattavtalsraderArtNr}},
    {{0, 1, 2},
     {asForsaljningspriserInteGrundArtnr, asForsaljningspriserEjGrundlista, asInkopspriserArtNrStaffling,
      asInkopspriserLevNrStaffling}},
    {{1, 25}, {{asKundInbetFaktura, asKundInbetFakturarader}}},
    {{2, 3}, {asKontaktKundnr}},
    {{2, 4}, {asKontaktLevnr}},
    {{1, 3}, {asKontaktKundSign}},
    {{1, 4}, {asKontaktLevSign}},
};

// --- Tables built once from the data --------------------------------------------------

constexpr int kUnset = -2;

// Lookup tables expanded from the lists above, so each query becomes a single array access instead
// of a list scan.
struct Catalogue {
    // The order used when a requested order is not allowed. It starts as asIngen for every table.
    std::array<TAdkSortOrder, kAdkTableCount> defaultOrder{};
    // Value-initialised to false, so tables listed in no rule never allow the timestamp order.
    std::array<bool, kAdkTableCount> timestampAllowed{};
    // allowed[table][order]
    std::array<std::array<bool, kAdkSortOrderCount>, kAdkTableCount> allowed{};
    // The API field per sort order; kUnset where no group lists the order.
    std::array<int, kAdkSortOrderCount> keyField{};
    // The timestamp field per table; kUnset where no group lists the table.
    std::array<int, kAdkTableCount> timestampField{};
    // The highest field index per table; kUnset where no group lists the table.
    std::array<int, kAdkTableCount> maxField{};
    // Value-initialised to null. A non-null entry points into kKeySets, whose elements live for
    // the whole program.
    std::array<const KeySet*, kAdkSortOrderCount> keySet{};

    // Runs once, through the function-local static in catalogue().
    Catalogue()
    {
        // The sentinels are written before the lists are applied, so any entry a list does not
        // touch stays recognisable as unset.
        defaultOrder.fill(asIngen);
        keyField.fill(kUnset);
        timestampField.fill(kUnset);
        maxField.fill(kUnset);
        // Ranges are expanded by integer value. A range such as {asKundKortnamn,
        // asKundSorteringsbegrepp} allows every order whose enumeration value lies between the
        // two, inclusive.
        for (const SortRule& r : kSortRules)
            for (TAdkTable t : r.tables) {
                defaultOrder[t] = r.defaultOrder;
                timestampAllowed[t] = r.timestamp;
                // The default is allowed even when it also appears in the range list; setting it
                // twice does no harm.
                allowed[t][r.defaultOrder] = true;
                for (const SortRange& range : r.allowed)
                    for (int o = range.first; o <= range.last; ++o)
                        allowed[t][o] = true;
                if (r.timestamp)
                    allowed[t][asTidstampel] = true;
            }
        // Later groups overwrite earlier ones for the same order.
        for (const KeyFieldGroup& g : kKeyFields)
            for (TAdkSortOrder o : g.orders)
                keyField[o] = g.field;
        for (const TableGroup& g : kTimestampFields)
            for (TAdkTable t : g.tables)
                timestampField[t] = g.value;
        for (const TableGroup& g : kMaxFieldIndex)
            for (TAdkTable t : g.tables)
                maxField[t] = g.value;
        // Same range expansion as for allowed orders, storing the address of the key set instead
        // of a flag.
        for (const KeySet& k : kKeySets)
            for (const SortRange& range : k.orders)
                for (int o = range.first; o <= range.last; ++o)
                    keySet[o] = &k;
    }
};

// Builds the Catalogue on the first call and returns the same object afterwards. C++11 guarantees
// that this static initialisation happens once, even under concurrent first calls.
const Catalogue& catalogue()
{
    // Const after construction; every caller only reads it.
    static const Catalogue c;
    return c;
}

// Keeps table values inside the catalogue arrays before they are used as indices.
bool validTable(TAdkTable t) { return t >= 0 && t < kAdkTableCount; }
// The same bounds check for sort-order values, which index keyField, keySet and the inner allowed
// arrays.
bool validOrder(TAdkSortOrder o) { return o >= 0 && o < kAdkSortOrderCount; }

// Returns a pointer into the constant kRowTables, or null when the table owns no rows. The three
// row lookups below map null to atIngen or -1.
const RowTable* rowTableOf(TAdkTable master)
{
    for (const RowTable& r : kRowTables)
        if (r.master == master)
            return &r;
    return nullptr;
}

} // namespace

// --- Sort orders ----------------------------------------------------------------------

int GetAdkSortOrderNo(TAdkSortOrder SortOrder)
{
    // Maps the enumeration value to the API's sort-order number. Values 1..24 and 26..98 shift
    // down by one, so 5 gives 4. A few named orders have fixed numbers. Values 106..245 shift down
    // by five, so 110 gives 105. Any other value gives -1.
    const int n = SortOrder;
    if ((n >= 1 && n <= 24) || (n >= 26 && n <= 98))
        return n - 1;
    // Reached only for values outside 1..24 and 26..98.
    switch (SortOrder) {
    case asProjektnamn: return 23;
    case asInventeringArtikelnr: return 16;
    case asInventeringArtikelben: return 17;
    case asInvetneringArtikelgrupp: return 20;
    case asInventeringArtikellagervara: return 91;
    case asManuellUtleverans: return 99;
    case asManuellInleverans: return 98;
    case asSpeditor: return 100;
    default: break;
    }
    // Checked after the switch, so a named case always takes precedence over this range.
    if (n >= 106 && n <= 245)
        return n - 5;
    return -1;
}

// Returns the order itself when the table allows it, otherwise the table's default. An
// out-of-range table gives asIngen. An out-of-range order, e.g. a negative value, gives the
// table's default.
TAdkSortOrder CheckSortOrder(TAdkTable Table, TAdkSortOrder SortOrder)
{
    if (!validTable(Table))
        return asIngen;
    const Catalogue& c = catalogue();
    // validOrder must be checked first, because an out-of-range value would index past the end of
    // the allowed row.
    if (validOrder(SortOrder) && c.allowed[Table][SortOrder])
        return SortOrder;
    return c.defaultOrder[Table];
}

// Validates the order through CheckSortOrder first, so an order the table does not allow is
// resolved through the table's default. For atAvtal with asKundnr the result is 5; for atOrder
// with asKundnr it is 14.
int GetSortOrderKeyField(TAdkTable Table, TAdkSortOrder SortOrder, TAdkTable DataSetTable)
{
    const TAdkSortOrder order = CheckSortOrder(Table, SortOrder);
    switch (order) {
    case asIngen:
        // Unsorted access compares field 0.
        return 0;
    case asKundnr:
        // asKundnr is shared by several tables, so the data set's table, not Table, chooses the
        // customer-number field.
        switch (DataSetTable) {
        case atKunder: return 0;
        case atAvtal: return 5;
        case atOfferter:
        case atOrder:
        case atFakturor: return 14;
        default:
            // Any other data set with asKundnr throws an Exception that carries the order's number
            // and the table's display name, instead of returning a field.
            throw Exception(Format("Den angivna sorteringsordningen (id: %s) kan inte användas på \"%s\".",
                                   {QString::number(int(order)), AdkTableDisplayName(DataSetTable)}));
        }
    case asTidstampel:
        // May return kUnset or -1 when kTimestampFields does not provide a usable field for the
        // table.
        return catalogue().timestampField[Table];
    default:
        // A free-category table's own order is by its code; the member register's
        // category fields that this order compares there do not exist in it.
        if (Table >= atFriKategori1 && Table <= atFriKategori10 && order >= asMedlemmarFrikategori1
            && order <= asMedlemmarFrikategori10)
            return 0;
        // Orders that no key-field group lists yield kUnset.
        return catalogue().keyField[order];
    }
}

// Passes the order through unchanged only for the two discount-row orders or an order whose
// enumeration value lies between asArtikelbenamningNr and asInkopspriserLevNrArtNr inclusive;
// every other order becomes asIngen.
TAdkSortOrder KeySortOrder(TAdkSortOrder SortOrder)
{
    if (SortOrder == asRabattavtalsraderArtGrp || SortOrder == asRabattavtalsraderArtNr
        || (SortOrder >= asArtikelbenamningNr && SortOrder <= asInkopspriserLevNrArtNr))
        return SortOrder;
    return asIngen;
}

// True when Position is part of the key used by SortOrder. Orders with a key set are checked
// against the whole set. All others compare Position with the single field from
// GetSortOrderKeyField, which may throw for asKundnr.
bool IsKeyField(TAdkTable Table, TAdkSortOrder SortOrder, int Position, TAdkTable DataSetTable)
{
    if (validOrder(SortOrder))
        if (const KeySet* k = catalogue().keySet[SortOrder]) {
            for (int f : k->fields)
                if (f == Position)
                    return true;
            // A key set that does not contain Position answers false directly; the single key
            // field is never consulted for such orders.
            return false;
        }
    return GetSortOrderKeyField(Table, SortOrder, DataSetTable) == Position;
}

// --- Tables ---------------------------------------------------------------------------

int GetAdkMaxFieldIndex(TAdkTable Table)
{
    // An out-of-range table gives -1. A valid table that kMaxFieldIndex does not list gives kUnset
    // (-2).
    return validTable(Table) ? catalogue().maxField[Table] : -1;
}

// Translates a table to the API's table number. atIngen stands for DataSetTable, so a data set can
// ask with no explicit table.
int GetAdkTableIndex(TAdkTable Table, TAdkTable DataSetTable)
{
    const TAdkTable t = Table == atIngen ? DataSetTable : Table;
    // Throws only when the substituted table is out of range, before kApiTableIndex is indexed.
    if (!validTable(t))
        throw Exception(Format("Index %d is missing as a case in %S", {int(t), "TAdkDataSet.GetAdkTableIndex"}));
    return kApiTableIndex[t];
}

// Returns atIngen for tables without rows, and GetAdkHasRows tests exactly that.
TAdkTable GetAdkRowTable(TAdkTable Table)
{
    const RowTable* r = rowTableOf(Table);
    return r ? r->rows : atIngen;
}

bool GetAdkHasRows(TAdkTable Table) { return GetAdkRowTable(Table) != atIngen; }

// -1 when the table owns no rows.
int GetMasterRowsField(TAdkTable MasterTable)
{
    const RowTable* r = rowTableOf(MasterTable);
    return r ? r->rowsField : -1;
}

// -1 when the table owns no rows, matching GetMasterRowsField.
int GetMasterRowCountField(TAdkTable MasterTable)
{
    const RowTable* r = rowTableOf(MasterTable);
    return r ? r->rowCountField : -1;
}

// The answer depends only on the table: the two package tables and their row tables need a
// first-record call after a find.
bool NeedsAdkFirstAfterAdkFind(TAdkTable Table)
{
    return Table == atKolli || Table == atKollirader || Table == atLeveransaviseringskolli
           || Table == atLeveransaviseringskollirader;
}

// An index must lie within 0..GetAdkMaxFieldIndex(Table). On top of that, a few fields need a
// program setting. For atArtikelkonto, index 12 needs piOmvandByggSkatt, while 10 and 14 are
// allowed without it.
bool GetAdkFieldOkToUse(TAdkTable Table, int AdkIndex, TAdkProgramSettings ProgramSettings)
{
    // For a table whose maximum is -1 or -2, every non-negative index fails this test.
    if (AdkIndex < 0 || AdkIndex > GetAdkMaxFieldIndex(Table))
        return false;
    // Read once because three table groups below depend on the same setting.
    const bool construction = ProgramSettings.contains(piOmvandByggSkatt);
    switch (Table) {
    case atKunder:
        return AdkIndex != 78 || construction;
    case atOfferter:
    case atOrder:
    case atFakturor:
        return AdkIndex != 119 || construction;
    case atArtikelkonto:
        return (AdkIndex < 11 || AdkIndex > 13) || construction;
    case atArtiklar:
        return AdkIndex != 67 || ProgramSettings.contains(piArtikelStreckkod);
    default:
        return true;
    }
}

// Returns true and sets Msg to a formatted text only when the module a table needs is not active.
// For any other outcome Msg is left empty.
bool IsTableSwitchedOff(const QString& DllVersion, TAdminActivatedModules ActiveModules, TAdkTable Table,
                        QString& Msg)
{
    // Cleared first, so callers never see a message from an earlier call when the result is false.
    Msg.clear();
    // API versions below 5.1 never switch tables off.
    if (foundation::CompareVersions(DllVersion, QStringLiteral("5.1")) < 0)
        return false;
    const char* text = nullptr;
    if ((Table == atSkattereduktion || Table == atSkattereduktionPaOrder || Table == atSkattereduktionPaAvtal)
        && !ActiveModules.contains(amTaxReduction))
        text = "Denna tabell \"%s\" är inte tillgänglig när skattereduktion är inaktiverat i Visma Administration.";
    else if (Table == atVerifikationsserier && !ActiveModules.contains(amVerificationSeries))
        text = "Denna tabell \"%s\" är inte tillgänglig när verifikationsserier är inaktiverat i Visma Administration.";
    // A null text means no module rule matched, so the table stays on.
    if (!text)
        return false;
    // The chosen text has one %s, which is filled with the table's display name.
    Msg = Format(text, {AdkTableDisplayName(Table)});
    return true;
}

// Each rule below can only mark the table unavailable; the one exception is the apForening block,
// which clears the flag again for the agreement tables. apUnknown never has any table.
bool IsTableAvailable(TAdkProgram Program, TAdkTable Table, const QString& ProductVersion)
{
    if (Program == apUnknown)
        return false;
    // Tests membership of Table in a short list by linear search.
    auto in = [Table](std::initializer_list<TAdkTable> tables) {
        for (TAdkTable t : tables)
            if (t == Table)
                return true;
        return false;
    };
    bool notAvailable = false;
    // The range check uses enumeration order, covering every table from atFriKategori1 through
    // atMedlemmar.
    if ((Program == apAdmin2000 || Program == apAdmin1000 || Program == apAdmin500)
        && Table >= atFriKategori1 && Table <= atMedlemmar)
        notAvailable = true;
    if ((Program == apAdmin1000 || Program == apAdmin500 || Program == apForening)
        && in({atOfferter, atOffertrader, atBestallningar, atBestallningrader, atLeveransaviseringskolli,
               atLeveransaviseringskollirader, atPaketartiklar}))
        notAvailable = true;
    if ((Program == apAdmin500 || Program == apForening)
        && in({atOrder, atOrderrader, atProjekt, atDistrikt, atSaljare, atInventering, atManuellinleverans,
               atManuellutleverans, atInkommandeFoljesedel, atInkommandeFoljesedelrader, atKolli, atKollirader,
               atInkopspriser, atAvtal, atAvtalrader, atSkattereduktionPaOrder, atSkattereduktionPaAvtal}))
        notAvailable = true;
    if (Program == apForening) {
        if (in({atSprak, atValutor, atSpeditor, atArtikelbenamningar, atKontakttitlar, atKontaktgrupper,
                atKontaktkopplingar, atSkattereduktion}))
            notAvailable = true;
        // Runs after the apAdmin500/apForening rule that marks atAvtal and atAvtalrader
        // unavailable, so for apForening those two tables are restored. The version checks below
        // still apply to them.
        if (in({atAvtal, atAvtalrader}))
            notAvailable = false;
    }
    // Version checks run only while the table is still available. They mark tables in the
    // enumeration range as unavailable when ProductVersion is below the stated version.
    if (!notAvailable && Table >= atVerifikationer && Table <= atSkattereduktion
        && foundation::CompareVersions(ProductVersion, QStringLiteral("5.0")) < 0)
        notAvailable = true;
    if (!notAvailable && Table >= atAvtal && Table <= atBokforingshistorik
        && foundation::CompareVersions(ProductVersion, QStringLiteral("5.1")) < 0)
        notAvailable = true;
    return !notAvailable;
}

// --- Judging API results --------------------------------------------------------------

TAdkErrorAction JudgeAdkError(int32_t Rc, TAdkRWDirection Direction, TAdkBehaviourSettings IgnoredErrorsOnRead,
                              TAdminActivatedModules RequiredActiveModules)
{
    // Decides between ignoring a return code, passing it silently or reporting it. A zero-like
    // success code needs no action at all.
    if (Rc == kRcOk)
        return TAdkErrorAction::None;
    // The read-side exceptions never apply to writes, so every one of these codes is reported for
    // rwWrite.
    if (Direction != rwWrite) {
        bool passes = false;
        switch (Rc) {
        case kRcReadCurrencyAndLanguage:
            passes = IgnoredErrorsOnRead.contains(bsCurrencyAndLanguage);
            break;
        case kRcReadBarCode:
            // Passes when the barcode module is not required or the caller has chosen to ignore
            // barcode errors. With amBarcode required and bsBarCode absent, the code is reported.
            passes = !RequiredActiveModules.contains(amBarcode) || IgnoredErrorsOnRead.contains(bsBarCode);
            break;
        case kRcReadBuildService:
            passes = IgnoredErrorsOnRead.contains(bsBuildService);
            break;
        case kRcReadIgnored:
        case kRcReadIgnored2:
            passes = true;
            break;
        case kRcReadTaxReduction:
            // Same rule as for barcodes, applied to the tax-reduction module and bsTaxReduction.
            passes = !RequiredActiveModules.contains(amTaxReduction) || IgnoredErrorsOnRead.contains(bsTaxReduction);
            break;
        default:
            break;
        }
        if (passes)
            return TAdkErrorAction::Pass;
    }
    // Having nothing to read passes in either direction.
    if (Rc == kRcNothingToRead)
        return TAdkErrorAction::Pass;
    return TAdkErrorAction::Report;
}

// Everything except these two codes is reportable, including success.
bool IsReportableError(int32_t Rc) { return Rc != kRcDateNotConverted && Rc != kRcReadIgnored; }

// Builds the report text from the error and the table's field names. When the error names this
// data set's table and its field name parses as a non-negative integer, the current value of that
// field is appended.
QString AdkErrorReportText(const AdkErrorRec& Err, TAdkTable Table, const QString& DataSetTableName,
                           const std::function<QString(int)>& FieldValue)
{
    QString msg = FormatAdkError(Err, QString(), AdkFieldNames(Table));
    // The error's table name must match DataSetTableName; otherwise the field name could refer to
    // another table's fields.
    if (platform::SameText(GetAdkErrorTableName(Err), DataSetTableName)) {
        const auto n = platform::TryStrToInt(GetAdkErrorFieldName(Err));
        // For example, a field name of "12" calls FieldValue(12). An empty callback appends an
        // empty value, and a non-numeric or negative name appends nothing.
        if (n && *n >= 0)
            msg = Format("%s Värde \"%s\"", {msg, FieldValue ? FieldValue(*n) : QString()});
    }
    return msg;
}

} // namespace adk
