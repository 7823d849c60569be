#pragma once
// The accounting program's tables and fields as the system names them: the table
// enumeration, the Swedish display names, the module names and the field-description
// lists that label an API data set's fields (indexed by the API field number).
#include "adklink/EnumSet.h"

#include <QString>
#include <QStringList>

namespace adk {

// In API order of the link; ordinal ranges matter (availability rule, sort-order tables).
enum TAdkTable : int {
    atIngen, atKunder, atArtiklar, atOfferter, atOffertrader, atOrder, atOrderrader,
    atFakturor, atFakturarader, atLevFakturor, atLevFakturarader, atProjekt, atKonto,
    atLeverantorer, atLeveransvillkor, atLeveranssatt, atBetalningsvillkor, atSprak,
    atValutor, atKundkategorier, atDistrikt, atSaljare, atRabattavtal, atRabattavtalsrader,
    atArtikelgrupper, atArtikelkonto, atEnheter, atResultatenheter, atPrislistor,
    atInstallningar, atInventering, atManuellinleverans, atManuellutleverans, atSpeditor,
    atBestallningar, atBestallningrader, atInkommandeFoljesedel, atInkommandeFoljesedelrader,
    atKolli, atKollirader, atLeveransaviseringskolli, atLeveransaviseringskollirader,
    atForsaljningspriser, atInkopspriser, atPaketartiklar, atBetalsatt,
    atFriKategori1, atFriKategori2, atFriKategori3, atFriKategori4, atFriKategori5,
    atFriKategori6, atFriKategori7, atFriKategori8, atFriKategori9, atFriKategori10,
    atMedlemmar, atArtikelbenamningar, atLeveransadresser, atInstallningar2,
    atKundRefPersoner, atLevRefPersoner, atLandskoder, atKundinbetalningar,
    atBortskrivningskoder, atLevinbetalningar, atVerifikationer, atVerifikationsrader,
    atBokforingsar, atRabattkoder, atKontakter, atKontakttitlar, atKontaktgrupper,
    atKontaktkopplingar, atSkattereduktion, atAvtal, atAvtalrader, atSkattereduktionPaOrder,
    atSkattereduktionPaAvtal, atVerifikationsserier, atBokforingshistorik, atPeriodiseringar,
    atKundartiklar, atKoppladeUnderlag, atHusarbetstyper, atInstallningar3
};
constexpr int kAdkTableCount = atInstallningar3 + 1;

enum TAdminActiveModule : int {
    amBarcode, amTaxReduction, amQuantityAccounting, amTransactionInfo, amSubAccounts,
    amDefaultSupInvAttest, amVerificationSeries, amPriceFourDecimals
};
constexpr int kAdminActiveModuleCount = amPriceFourDecimals + 1;
using TAdminActivatedModules = EnumSet<TAdminActiveModule>;

// Field descriptions of one table, entry n for API field n; an empty entry has none.
using TFieldNamesArray = QStringList;
using PFieldNamesArray = const TFieldNamesArray*;

// The Swedish display name ("Fakturor"); empty for atIngen and values outside the
// enumeration.
QString AdkTableDisplayName(TAdkTable table);

// The module's name in the accounting program ("Visa streckkod").
QString AdminModuleName(TAdminActiveModule module);

// The table's field-description list, or nullptr for a table without one.
PFieldNamesArray AdkFieldNames(TAdkTable table);

// The display label of API field `adkIndex` by a list: its entry when that is not empty,
// otherwise `fieldName`. A negative index or one beyond the list keeps `fieldName`.
QString AdkFieldDisplayLabel(PFieldNamesArray list, int adkIndex, const QString& fieldName);

} // namespace adk
