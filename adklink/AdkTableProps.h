#pragma once
// What the API data set knows of every table: the sort orders it allows and its default,
// the API's number of each sort order, the field a search compares, the key fields, the
// highest field number, the API's table number, the row tables, the fields that depend
// on program settings, the tables the company's modules switch off, and how an API
// result code is judged. Fixed data of the API version the system is built for.
#include "adklink/AdkFields.h"
#include "adklink/AdkLib.h"
#include "adklink/EnumSet.h"

#include <QString>
#include <functional>

namespace adk {

enum TAdkSortOrder : int {
    asIngen, asKundnr, asKundNamn, asLevNr, asLevNamn, asKundKortnamn, asKundPostnummer,
    asKundSorteringsbegrepp, asOffertNr, asOffertDatum, asOrderNr, asOrderDatum,
    asLeveransDatum, asFakturaNr, asFakturaDatum, asLevFakturaNr, asLevFakturaForfallodatum,
    asArtikelnr, asArtikelnamn, asArtikelKortnamn, asArtikelSorteringsbegrepp, asArtikelgrupp,
    asKontonr, asKontoText, asProjektkod, asProjektnamn, asLevKortnamn, asLevSorteringsbegrepp,
    asLevTelefon, asLevvillkorKod, asLevsattKod, asBetvillkKod, asSprakKod, asSprakNamn,
    asValutaKod, asKundkategoriKod, asDistriktKod, asSaljareKod, asRabattAvtalnr,
    asRabattAvtaltext, asArtikelgruppKod, asArtikelkontoKod, asEnhetskod, asResultatenhet,
    asPrislista, asOffertEjOrderKundnr, asOffertEjUtskrivenOffertnr, asOffertEjUtskrivenDatum,
    asOffertEjUtskrivenKundnr, asOffertEjUtskrivenKundnamn, asOrderEjFakturaKundnr,
    asOrderOmvandOrdernr, asOrderEjUtskrivenOrdernr, asOrderEjUtskrivenDatum,
    asOrderEjUtkrivenKundnr, asOrderEjUtkrivenKundnamn, asOrderEjUtkrivenLeveransdatum,
    asOrderIngenFoljesedelOrdernr, asOrderIngenFoljesedelDatum, asOrderIngenFoljesedelKundnr,
    asOrderIngenFoljesedelKundnamn, asOrderIngenFoljesedelLeveransdatum,
    asFakturaJournalfordForfallodatum, asFakturaJournalfordKundnr,
    asFakturaJournalfordKundnamn, asFakturaJournalfordFakturanr, asFakturaObetaldaKundnr,
    asFakturaObetaldaDatum, asFakturaBetaldaKundnr, asFakturaManuellFakturanr,
    asFakturaEjUtskrivenFakturanr, asFakturaEjUtskrivenDatum, asFakturaEjUtskrivenKundnr,
    asFakturaEjUtskrivenKundnamn, asFakturaEjRanteFakturanr, asFakturaEjRanteKundnr,
    asFakturaAvtalFakturanr, asLevFakturaObetaldaFakturanr, asLevFakturaObetaldaLevnr,
    asLevFakturaObetaldaLevnamn, asLevFakturaObetaldaForfallodatum, asLevFakturaBetaldaLevnr,
    asLevFakturaUtlandsbetalningFakturanr, asLevFakturaUtlandsbetalningLevnr,
    asLevFakturaUtlandsbetalningLevnamn, asLevFakturaUtlandsbetalningForfallodatum,
    asLevFakturaInrikesFakturanr, asLevFakturaInrikesLevnr, asLevFakturaInrikesLevnamn,
    asLevFakturaInrikesForfallodatum, asLevFakturaEjJournalfordFakturanr, asArtikelSaknas,
    asArtikelLagerplats, asKontoAkrivaKontonr, asKontoAktivaKontonamn,
    asProjektEjKlaraProjektkod, asProjektEjKlaraNamn, asProjektKlaraProjektkod,
    asProjektKlaraNamn, asInventeringArtikelnr, asInventeringArtikelben,
    asInvetneringArtikelgrupp, asInventeringArtikellagervara, asManuellUtleverans,
    asManuellInleverans, asSpeditor, asBestallningNr, asBestallningLevrantorsNr,
    asBestallningLevNamn, asBestallningEjUtskrivenBestNr, asBestallningEjUtskrivenLevrantorsNr,
    asBestallningEjUtskrivenLevDatum, asBestallningEjLevereradBestNr,
    asBestallningEjLevereradLevNr, asBestallningEjLevereradLevNamn,
    asBestallningEjLevereradLevrantorsLevDatum, asRabattavtalsraderArtGrp,
    asRabattavtalsraderArtNr, asPaketArtiklarRadNrPaket, asPaketArtiklarArtnrPaket,
    asPaketArtiklarArtnr, asArtikelbenamningNr, asForsaljningspriserArtNr,
    asForsaljningspriserGrundArtNr, asForsaljningspriserInteGrundArtnr,
    asForsaljningspriserLista, asForsaljningspriserGrundlista,
    asForsaljningspriserEjGrundlista, asInkopspriserArtNrGrund, asInkopspriserArtNrStaffling,
    asInkopspriserArtnrAlla, asInkopspriserLevNrGrund, asInkopspriserLevNrStaffling,
    asInkopspriserLevNrArtNr, asBetalsatt, asMedlemmarNr, asMedlemmarFornamn,
    asMedlemmarEfternamn, asMedlemmarPostnr, asMedlemmarPersonnr, asMedlemmarKategori,
    asMedlemmarFrikategori1, asMedlemmarFrikategori2, asMedlemmarFrikategori3,
    asMedlemmarFrikategori4, asMedlemmarFrikategori5, asMedlemmarFrikategori6,
    asMedlemmarFrikategori7, asMedlemmarFrikategori8, asMedlemmarFrikategori9,
    asMedlemmarFrikategori10, asInkommandefoljesedelNr, asInkommandefoljesedelLevNr,
    asInkommandefoljesedelLevNamn, asInkommandefoljesedelEjLevereradNr,
    asInkommandefoljesedelEjLevereradLevNr, asInkommandefoljesedelEjLevereradLevNamn,
    asKolliOrderNr, asLevAviKolliInkommandefoljesedelNr, asLevAdressKundNr, asArtikelWebShop,
    asArtikelStreckkod, asEnhetSprakkod, asErReferensKunder, atErReferensLev, asLandskod,
    asKundInbetFaktura, asKundInbetBortskrivningar, asKundInbetAvgift,
    asKundInbetFakturaBetDatum, asKundInbetEjJournalforda, asKundInbetBortskrivningsValuta,
    asKundInbetFakturarader, asBortskrivningskod, asLevInbetAlla, asLevInbetFaktororAlla,
    asLevInbetObetFakturor, asLevInbetVantandeFakturor, asLevInbetBetaldaFakturor,
    asKassakvittonr, asKassakvittoDatum, asKassakvittoKundnr, asKassakvittoKundnamn,
    asOrderEjFakturerade, asVerificationNr, asVerificationTransaktionsdatum, asBokforingsar,
    asBokforingsarStart, asRabattkod, asKontaktID, asKontakt, asKontaktforetag, asKontakttitel,
    asKontaktKund, asKontaktKundforetag, asKontaktKundtitel, asKontaktKundnr,
    asKontaktLeverantor, asKontaktLeverantorforetag, asKontaktLeverantortitel, asKontaktLevnr,
    asKontaktAnnat, asKontaktAnnatForetag, asKontaktAnnanTitel, asKontaktReklamSMS,
    asKontaktReklamEpost, asKontaktKundSign, asKontaktLevSign, asKontaktAnnatSign,
    asKontakttitelkod, asKontakttitelnamn, asKontaktgruppKod, asKontaktgruppNamn,
    asKoppladeKontakterOchKontaktgrupper, asKoppladeKontakterOchKontaktgrupperGruppID,
    asSkattereduktionFakturanr, asSkattereduktionFakturanrVerkstallda,
    asSkattereduktionFakturanrGodkanda, asSkattereduktionPersonnr,
    asSkattereduktionPersonnrVerkstallda, asSkattereduktionPersonnrGodkanda,
    asSkattereduktionPIDFaktura, asOrderEjLevererade, asOrderEjLevereradeKundnr, asAvtalnr,
    asTidstampel, asFriKategori, asVerifikationSerie, asBokhistNr, asBokhistDatum,
    asBokhistText, asSkattereduktionOrdernr, asSkattereduktionOrderPersonnr,
    asSkattereduktionOrderPersonnrOrder, asSkattereduktionAvtalnr,
    asSkattereduktionAvtalPersonnr, asSkattereduktionAvtalPersonnrAvtal,
    asPeriodiseringarKonto, asKundinbetalningarDatum, asKundartiklarArtnrKundnr,
    asKundartiklarKundnrArtnr, asKundartiklarKundnrKundartnr, asKopplUnderlagLevFakt,
    asKopplUnderlagVerifikation, asHusarbetstyperId, asKundEpost
};
constexpr int kAdkSortOrderCount = asKundEpost + 1;

// The direction given to the error judgement; only rwWrite differs in effect.
enum TAdkRWDirection : int { rwUnknown, rwRead, rwWrite };

// Read errors a company's data sets ignore.
enum TAdkBehaviourSetting : int { bsBarCode, bsTaxReduction, bsCurrencyAndLanguage, bsBuildService };
using TAdkBehaviourSettings = EnumSet<TAdkBehaviourSetting>;

// Fields the data sets fetch besides the ordinary ones.
enum TAdkProgramSetting : int { piArtikelStreckkod, piOmvandByggSkatt };
using TAdkProgramSettings = EnumSet<TAdkProgramSetting>;

// --- Sort orders ----------------------------------------------------------------------

// The API's number of a sort order for AdkSetSortOrder; -1 for asIngen (never sent).
int GetAdkSortOrderNo(TAdkSortOrder SortOrder);
// SortOrder when Table allows it, otherwise Table's default.
TAdkSortOrder CheckSortOrder(TAdkTable Table, TAdkSortOrder SortOrder);
// The API field a search under the (checked) sort order compares. The customer number's
// field depends on the data set's own table; on a table without customer numbers this
// raises platform::Exception.
int GetSortOrderKeyField(TAdkTable Table, TAdkSortOrder SortOrder, TAdkTable DataSetTable);
// The sort order whose fields identify a row; asIngen stands for the table's default.
TAdkSortOrder KeySortOrder(TAdkSortOrder SortOrder);
// Whether API field Position belongs to the row key under SortOrder.
bool IsKeyField(TAdkTable Table, TAdkSortOrder SortOrder, int Position, TAdkTable DataSetTable);

// --- Tables ---------------------------------------------------------------------------

// Highest API field number; -1 for atIngen.
int GetAdkMaxFieldIndex(TAdkTable Table);
// The API's table number; atIngen stands for the data set's own table. A value outside
// the enumeration raises platform::Exception.
int GetAdkTableIndex(TAdkTable Table, TAdkTable DataSetTable = atIngen);
// The row table of a table with rows, else atIngen.
TAdkTable GetAdkRowTable(TAdkTable Table);
bool GetAdkHasRows(TAdkTable Table);
// Asked by a detail data set with its master's table: the master field holding the rows
// and the one holding their number; -1 without rows.
int GetMasterRowsField(TAdkTable MasterTable);
int GetMasterRowCountField(TAdkTable MasterTable);
bool NeedsAdkFirstAfterAdkFind(TAdkTable Table);
// Whether the field is read and written with the company's program settings.
bool GetAdkFieldOkToUse(TAdkTable Table, int AdkIndex, TAdkProgramSettings ProgramSettings);

// Whether the company's modules switch the table off; Msg says why. DllVersion is the
// library's four-part file version (AdkDllVersionText), not a display form of it.
bool IsTableSwitchedOff(const QString& DllVersion, TAdminActivatedModules ActiveModules,
                        TAdkTable Table, QString& Msg);
// Whether the table exists in the program edition and API version.
bool IsTableAvailable(TAdkProgram Program, TAdkTable Table, const QString& ProductVersion);

// --- Judging API results --------------------------------------------------------------

enum class TAdkErrorAction {
    None,     // success
    Pass,     // a code the data set lets pass without a report
    Report,   // report through the data set's error route
};
TAdkErrorAction JudgeAdkError(int32_t Rc, TAdkRWDirection Direction,
                              TAdkBehaviourSettings IgnoredErrorsOnRead,
                              TAdminActivatedModules RequiredActiveModules);
// Field reads and writes skip the judgement for these codes (208 and 488).
bool IsReportableError(int32_t Rc);
// The message of a reported code: FormatAdkError with the table's field descriptions,
// and the current value of the field when the record names a field of the data set's
// own table (DataSetTableName from GetAdkTableName; FieldValue answers the current
// record's text of an API field).
QString AdkErrorReportText(const AdkErrorRec& Err, TAdkTable Table, const QString& DataSetTableName,
                           const std::function<QString(int)>& FieldValue);

} // namespace adk
