// The mail module: settings, the e-invoice template, the notice of one invoice and its
// sending.
#include "app/data/dmHtmlMail.h"
#include "app/data/SettingsFields.h"

#include "adklink/AdkVCL.h"
#include "app/data/dmMain.h"
#include "foundation/DataSetIE.h"
#include "platform/Ansi.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace app {

// The first module constructed sets this, and only that module's destructor clears it, so a later
// module never replaces it.
TMailModule* MailModule = nullptr;

namespace {

// The INI sections for the two settings records. kInvoiceSendMail is also the template record's
// field that turns e-invoice mail on.
const QString kSectionMail = QStringLiteral("Mail");
const QString kSectionMailTemplate = QStringLiteral("Mail Template");
const QString kInvoiceSendMail = QStringLiteral("Invoice Send Mail");

// The customer's fields the notice needs.
constexpr int kCustomerName = 1;
// These are indexes passed to FieldByAdkIndex, in the same numbering as the field column of
// kVarMappings.
constexpr int kCustomerMail = 62;
// The invoice's customer number and the row's type.
constexpr int kInvoiceCustomer = 14;
// A row whose type reads "T" is rendered with the text-row template; any other row uses the
// ordinary row template.
constexpr int kRowType = 19;

// What a template variable reads: 0 the customer, 6 the invoice, 7 the invoice's row,
// 27 the company's settings. The order counts: a name that occurs twice resolves to its
// first row.
struct VarMapping {
    const char* name;   // UTF-8; empty: no variable reaches the field
    // One of 0, 6, 7 or 27; fieldText returns an empty text for any other table.
    int table;
    // The index passed to FieldByAdkIndex on that table's data set.
    int field;
};
// Every row goes into FVarMappings, empty names included, but only named rows enter the lookup,
// and names match without regard to case: "fakturanr" in a template reaches invoice field 0.
const VarMapping kVarMappings[] = {
    {"Fakturanr", 6, 0},
    {"Ordernr", 6, 1},
    {"Avtalsnr", 6, 2},
    {"Journalnr", 6, 3},
    {"Vernr", 6, 4},
    {"Ej klar", 6, 5},
    {"Utskriven", 6, 6},
    {"Makulerad", 6, 7},
    {"Fakturadatum", 6, 8},
    {"Förfallodag", 6, 9},
    {"Levererad", 6, 10},
    {"Plocklista", 6, 11},
    {"Följesedel", 6, 12},
    {"Fakturatyp", 6, 13},
    {"Kundnummer", 6, 14},
    {"Namn", 6, 15},
    {"Postadress", 6, 16},
    {"Postadress 2", 6, 17},
    {"Postnr", 6, 18},
    {"Ort", 6, 19},
    {"Land", 6, 20},
    {"Lev.uppg. namn", 6, 21},
    {"Lev.uppg. adress", 6, 22},
    {"Lev.uppg. adress 2", 6, 23},
    {"Lev.uppg. posnr", 6, 24},
    {"Lev.uppg. ort", 6, 25},
    {"Lev.uppg. land", 6, 26},
    {"Referens", 6, 27},
    {"Ert ordernr", 6, 28},
    {"Ert offertnr", 6, 29},
    {"Vår referens", 6, 30},
    {"Distrikt", 6, 31},
    {"Säljare", 6, 32},
    {"Valuta", 6, 33},
    {"Språk", 6, 34},
    {"Valutakurs", 6, 35},
    {"Valutaenhet", 6, 36},
    {"Krav", 6, 37},
    {"Kravavgift", 6, 38},
    {"Räntefakturering", 6, 39},
    {"Export", 6, 40},
    {"Ink. moms", 6, 41},
    {"Skapa restorder", 6, 42},
    {"Prislista", 6, 43},
    {"Fakturarabatt %", 6, 44},
    {"Rabattavtal", 6, 45},
    {"Betalningsvillkor", 6, 46},
    {"Leveransvillkor", 6, 47},
    {"Leveranssätt", 6, 48},
    {"Text 1", 6, 49},
    {"Text 2", 6, 50},
    {"Text 3", 6, 51},
    {"Moms 1", 6, 52},
    {"Moms 2", 6, 53},
    {"Moms 3", 6, 54},
    {"Moms 4", 6, 55},
    {"Frakt", 6, 56},
    {"Momskod frakt", 6, 57},
    {"Expeditionsavgift", 6, 58},
    {"Momskod exp.avgift", 6, 59},
    {"Öresavrundning", 6, 60},
    {"Totalt", 6, 61},
    {"Saldo/kundfordran", 6, 62},
    {"Projekt", 6, 63},
    {"Resultatenhet", 6, 64},
    {"Momsunderlag 0", 6, 65},
    {"Momsunderlag 1", 6, 66},
    {"Momsunderlag 2", 6, 67},
    {"Momsunderlag 3", 6, 68},
    {"Momsunderlag 4", 6, 69},
    {"Momsbelopp 1", 6, 70},
    {"Momsbelopp 2", 6, 71},
    {"Momsbelopp 3", 6, 72},
    {"Momsbelopp 4", 6, 73},
    {"Dröjsmålsränta %", 6, 74},
    {"Kontonr kundfordran", 6, 75},
    {"Kontonr frakt", 6, 76},
    {"Kontonr exp.avgift", 6, 77},
    {"Saldo inhemsk valuta", 6, 78},
    {"unnamed79", 6, 79},
    {"Orginalfaktura", 6, 80},
    {"Konto moms 1", 6, 81},
    {"Konto moms 2", 6, 82},
    {"Konto moms 3", 6, 83},
    {"Konto moms 4", 6, 84},
    {"Konto avrundning", 6, 85},
    {"Konto för rabatt", 6, 86},
    {"Momsreg.nr/VAT nr", 6, 87},
    {"Samlingsfaktura", 6, 88},
    {"Kvartalsredovisning EU", 6, 89},
    {"Tredjepartshandel EU", 6, 90},
    {"Avser avsänt arbetsbeting", 6, 91},
    {"Avser utfört arbetsbeting", 6, 92},
    {"Behåll texter", 6, 93},
    {"Extra dokument", 6, 94},
    {"Beställning skapad", 6, 95},
    {"Brutto", 6, 96},
    {"Netto", 6, 97},
    {"Totalt exkl.moms", 6, 98},
    {"Totalt momsbelopp", 6, 99},
    {"Täckningsbidrag", 6, 100},
    {"Värde", 6, 101},
    {"Fakturatyp", 6, 102},
    {"Antal rader", 6, 104},
    {"Lokal anmärkning", 6, 105},
    {"Faktura som skall krediteras", 6, 106},
    {"Vad skall kopieras vid skapandet", 6, 107},
    {"EAN lokaliseringskod", 6, 108},
    {"Leverans EAN lok.kod", 6, 109},
    {"Speditör", 6, 110},
    {"Kreditfakturor skall påverka lagret", 6, 111},
    {"OCRnr på faktura", 6, 112},
    {"Landskod", 6, 113},
    {"Lev Landskod", 6, 114},
    {"Orderunderlagsnr", 6, 115},
    {"Kontraktnr", 6, 116},
    {"Total sändningsvikt", 6, 117},
    {"Datum 3", 6, 118},
    {"Byggtjänst", 6, 119},
    {"Senaste betalning", 6, 120},
    {"Kassakvitto", 6, 121},
    {"ADK_OOI_HEAD_STOCK_SHIP_VER_DATE", 6, 122},
    {"ADK_OOI_HEAD_REDUCED_GENERAL_PENSION_FEE", 6, 123},
    {"FKTKOMM", 6, 124},
    {"FKTKOMSKI", 6, 125},
    {"FKTKOMHAM", 6, 126},
    {"H_SKVHUS", 6, 127},
    {"H_MANUELL", 6, 128},
    {"H_UNDERLAG", 6, 129},
    {"H_SKATTRED", 6, 130},
    {"H_PERSANT", 6, 131},
    {"H_ROTARB", 6, 132},
    {"H_ORGNR", 6, 133},
    {"H_FASTBET", 6, 134},
    {"H_ATTBET", 6, 135},
    {"Artikelnr", 7, 0},
    {"Leverantörens artnr", 7, 1},
    {"Levererat antal", 7, 2},
    {"Beställt antal", 7, 3},
    {"Restnoterat antal", 7, 4},
    {"á pris", 7, 5},
    {"Kalkylpris", 7, 6},
    {"Rabatt", 7, 7},
    {"Beloppsrabatt", 7, 8},
    {"Summa", 7, 9},
    {"Summa inhemsk valuta", 7, 10},
    {"Kontonr", 7, 11},
    {"Resultatenhet", 7, 12},
    {"Projekt", 7, 13},
    {"Text", 7, 14},
    {"Enhet", 7, 15},
    {"Momskod", 7, 16},
    {"Restnotera", 7, 17},
    {"Lev.datum för restnoterat", 7, 18},
    {"Radtyp", 7, 19},
    {"Täckningsgrad", 7, 20},
    {"Täckningsbidrag", 7, 21},
    {"Skriv ut", 7, 22},
    {"Skriv ut på följesedel", 7, 23},
    {"unnamed24", 7, 24},
    {"Streckkod", 7, 25},
    {"DATUM3", 7, 26},
    {"ARTTYP", 7, 27},
    {"", 7, 28},
    {"", 7, 29},
    {"", 7, 30},
    {"Radnummer", 7, 31},
    {"Kopplingstyp", 7, 32},
    {"Kopplingsdokument", 7, 33},
    {"Kopplingsnummer", 7, 34},
    {"Serienummer", 7, 35},
    {"Batchnummer", 7, 36},
    {"Bästföre", 7, 37},
    {"Avi antal 1", 7, 38},
    {"Avi antal 2", 7, 39},
    {"Ftg.Företagsnamn", 27, 0},
    {"Ftg.Postadress", 27, 1},
    {"Ftg.Besöksadress", 27, 2},
    {"Ftg.Postnr", 27, 3},
    {"Ftg.Ort", 27, 4},
    {"Ftg.Landskod", 27, 5},
    {"Ftg.Telefonnummer", 27, 6},
    {"Ftg.Telefonnummer 2", 27, 7},
    {"Ftg.Fax", 27, 8},
    {"Ftg.Bankgironummer", 27, 9},
    {"Ftg.Postgironummer", 27, 10},
    {"Ftg.Organisationsnummer", 27, 11},
    {"Ftg.Momsregistreringsnummer", 27, 12},
    {"Ftg.VAT-nr", 27, 13},
    {"Ftg.Språkkod", 27, 14},
    {"Ftg.Valuta", 27, 15},
    {"Ftg.Branchkod", 27, 16},
    {"Ftg.E-postadress", 27, 17},
    {"Ftg.Hemsida", 27, 18},
    {"Ftg.Säte", 27, 19},
    {"Ftg.Lev.uppg. namn", 27, 20},
    {"Ftg.Lev.uppg. adress", 27, 21},
    {"Ftg.Lev.uppg. adress 2", 27, 22},
    {"Ftg.Lev.uppg. postnummer", 27, 23},
    {"Ftg.Lev.uppg. ort", 27, 24},
    {"Ftg.Lev.uppg. postadress", 27, 25},
    {"Ftg.Lev.uppg. land", 27, 26},
    {"Ftg.Lev.uppg. telefon", 27, 27},
    {"Ftg.Lev.uppg. referens", 27, 28},
    {"Ftg.EAN-lokaliseringsnummer", 27, 29},
    {"Ftg.Lev.uppg. EAN-lokaliseringsnummer", 27, 30},
    {"Ftg.IBAN-nummer", 27, 31},
    {"Ftg.Swift-adress", 27, 32},
    {"Ftg.Bankens namn", 27, 33},
    {"Ftg.Bankens adress", 27, 34},
    {"Ftg.Bankens adress 2", 27, 35},
    {"Ftg.Bankens postnummer", 27, 36},
    {"Ftg.Bankens ortsnamn", 27, 37},
    {"Ftg.Bankens land", 27, 38},
    {"Ftg.Kontonummer", 27, 39},
    {"Ftg.Landskod", 27, 40},
    {"Ftg.Lev.uppg. landskod", 27, 41},
};

// The templates an e-invoice template file names, with the texts of what can be wrong.
struct TemplateRef {
    // The tag, directly under the root, of the element that names one template file.
    const char* node;
    // The member returning the THTMLTemplate that the named file is set on.
    THTMLTemplate* (TMailModule::*which)();
    // Format strings for the three errors, each with one %s: the missing element's tag, the
    // missing "filename" tag, and the full path that was not found.
    const char* noNode;
    const char* noFileName;
    const char* noFile;
};

} // namespace

// Builds the two settings records, the variable table and the four accounting data sets, then
// reads the settings. The data sets are not opened here; PrepareHtmlInvoice opens what it needs.
TMailModule::TMailModule(TData& aData, QObject* parent) : QObject(parent), FData(aData)
{
    if (!MailModule)
        MailModule = this;
    setObjectName(QStringLiteral("MailModule"));

    using namespace platform;
    // The field names here are the keys that prefString, InvoiceSendMail and MailSender read back.
    DefineFields(FMailPrefs, "MailPrefs",
                 {{"Host", ftString, 100, "E-postserver"},
                  {"UserName", ftString, 40, "Användare"},
                  {"Password", ftString, 100, "Lösenord"},
                  {"SMTPPort", ftInteger, 0, "Port"},
                  {"From Name", ftString, 300, "Från namn"},
                  {"From Organisation", ftString, 300, "Från organisation"},
                  {"From Address", ftString, 300, "Från e-postadress"}});
    FMailPrefs.CreateDataSet();
    DefineFields(FTemplatePrefs, "TemplatePrefs",
                 {{"Invoice Template", ftString, 300, "Aviseringsmall"},
                  {"Invoice Send Mail", ftBoolean, 0, "Skicka e-avisering med e-post"},
                  {"Invoice Subject", ftString, 300, "Ämne"},
                  {"Invoice Body Text", ftMemo, 0, "Meddelande"},
                  {"Invoice Body Html", ftMemo, 0, "Meddelande (html)"}});
    FTemplatePrefs.CreateDataSet();
    // A newly added template record starts with e-invoice mail off, so mail stays off unless the
    // setting turns it on.
    FTemplatePrefs.OnNewRecord = [](TDataSet& d) { d.FieldByName(kInvoiceSendMail)->SetAsBoolean(false); };

    FVarMappings.SetName(QStringLiteral("VarMappings"));
    FVarMappings.AddField(QStringLiteral("Variable"), ftString, 40);
    FVarMappings.AddField(QStringLiteral("AdkTable"), ftInteger);
    FVarMappings.AddField(QStringLiteral("AdkField"), ftInteger);
    FVarMappings.AddField(QStringLiteral("AdkLookupTable"), ftInteger);
    FVarMappings.AddField(QStringLiteral("AdkLookupField"), ftInteger);
    FVarMappings.CreateDataSet();
    // FMappingOf keeps the first (table, field) for each case-folded name. So "Fakturatyp"
    // resolves to invoice field 13, never 102, and "Ftg.Landskod" to settings field 5, never 40.
    for (const VarMapping& m : kVarMappings) {
        const QString name = QString::fromUtf8(m.name);
        FVarMappings.AppendRecord({name, m.table, m.field, QVariant(), QVariant()});
        if (!name.isEmpty() && !FMappingOf.contains(name.toCaseFolded()))
            FMappingOf.insert(name.toCaseFolded(), {m.table, m.field});
    }
    FVarMappings.First();

    FHtml.setObjectName(QStringLiteral("Html"));
    FHtmlRows.setObjectName(QStringLiteral("HtmlRows"));
    FHtmlTextRows.setObjectName(QStringLiteral("HtmlTextRows"));

    // Each set is bound to the company's database. With atIngen neither table nor order is set,
    // which is how the rows set is made; it is then attached below as the invoice's child table.
    const auto adkDataSet = [&aData](adk::TAdkTable table, adk::TAdkSortOrder order, const char* name) {
        auto ds = std::make_unique<adk::TAdkDataSet>();
        ds->SetName(QString::fromLatin1(name));
        ds->SetDatabase(aData.AdkDatabase());
        if (table != adk::atIngen) {
            ds->SetAdkTable(table);
            ds->SetAdkSortOrder(order);
        }
        // Nothing is fetched on opening: the settings set is fetched explicitly in
        // PrepareHtmlInvoice, and the invoice and customer sets are positioned by AdkNavFind.
        ds->SetFetchAllOnOpen(false);
        return ds;
    };
    FAdkInvoice = adkDataSet(adk::atFakturor, adk::asFakturaNr, "AdkInvoice");
    FAdkInvoiceRows = adkDataSet(adk::atIngen, adk::asIngen, "AdkInvoiceRows");
    FAdkInvoice->SetChildTable(FAdkInvoiceRows.get());
    FAdkCustomer = adkDataSet(adk::atKunder, adk::asKundnr, "AdkCustomer");
    FAdkPrm = adkDataSet(adk::atInstallningar, adk::asIngen, "AdkPrm");

    LoadSettings();
}

TMailModule::~TMailModule()
{
    // The rows go before their invoice, every set before the company they are bound to.
    FAdkInvoice->SetChildTable(nullptr);
    FAdkInvoiceRows.reset();
    FAdkInvoice.reset();
    FAdkCustomer.reset();
    FAdkPrm.reset();
    // The global is cleared only when it points here, so destroying a second module leaves the
    // first one's pointer in place.
    if (MailModule == this)
        MailModule = nullptr;
}

// ---- Settings ---------------------------------------------------------------------------

void TMailModule::LoadSettings()
{
    // Both records are read from the same INI file, each from its own section.
    const QString ini = FData.IniFileName();
    foundation::ReadRecordFromIni(FMailPrefs, ini, kSectionMail);
    foundation::ReadRecordFromIni(FTemplatePrefs, ini, kSectionMailTemplate);
}

void TMailModule::SaveSettings()
{
    // Each record is saved through TData to the section it was read from.
    FData.SaveSettingsSection(FMailPrefs, kSectionMail);
    FData.SaveSettingsSection(FTemplatePrefs, kSectionMailTemplate);
}

void TMailModule::ClearSettings()
{
    // Pending edits are cancelled before emptying, so no half-edited values survive into a reload.
    for (platform::TClientDataSet* ds : {&FMailPrefs, &FTemplatePrefs}) {
        ds->CancelEditing();
        ds->EmptyDataSet();
    }
}

void TMailModule::SetInstance(const QString& aInstance)
{
    // The records are emptied first, so the reload starts with no row.
    ClearSettings();
    LoadSettings();
}

bool TMailModule::InvoiceSendMail() const
{
    // An empty record, as before any settings are read, counts as off.
    return !FTemplatePrefs.IsEmpty() && FTemplatePrefs.FieldByName(kInvoiceSendMail)->AsBoolean();
}

QString TMailModule::prefString(const platform::TClientDataSet& aPrefs, const QString& aField) const
{
    // Gives an empty text when the record has no row, so callers need no check of their own.
    return aPrefs.IsEmpty() ? QString() : aPrefs.FieldByName(aField)->AsString();
}

// ---- Templates --------------------------------------------------------------------------

void TMailModule::LoadEInvoiceTemplate(const QString& aFile)
{
    // A path that is not an existing file, including an empty template setting, returns without
    // error and leaves the three templates as they were.
    QFile file(aFile);
    if (!QFileInfo(aFile).isFile())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(platform::Format(QString::fromUtf8("E-fakturamallen \"%s\" kan inte läsas: %s"),
                                                   {aFile, file.errorString()}));
    QDomDocument doc;
    QString error;
    int line = 0;
    // The parser's message and line number both go into the error text.
    if (!doc.setContent(&file, &error, &line))
        throw platform::Exception(platform::Format(QString::fromUtf8("E-fakturamallen \"%s\" kan inte läsas: %s (rad %d)"),
                                                   {aFile, error, line}));
    const QString kRoot = QStringLiteral("einvoicetemplate");
    const QDomElement root = doc.documentElement();
    // The root must be named exactly einvoicetemplate; the comparison is case-sensitive.
    if (root.tagName() != kRoot)
        throw platform::Exception(platform::Format(
            QStringLiteral("E-fakturamallens rotnod heter \"%s\" men skall heta \"%s\"."), {root.tagName(), kRoot}));

    static const TemplateRef refs[] = {
        {"headtemplate", &TMailModule::Html, "E-fakturamallen saknar referensnod (%s) till fakturahuvud.",
         "E-fakturamallen saknar referensnod (%s) för fakturahuvudets filnamn.",
         "Mallen för e-fakturans fakturahuvud (%s) kan inte hittas."},
        {"rowtemplate", &TMailModule::HtmlRows, "E-fakturamallen saknar referensnod (%s) till fakturarader.",
         "E-fakturamallen saknar referensnod (%s) för fakturaradernas filnamn.",
         "Mallen för e-fakturans fakturarader (%s) kan inte hittas."},
        {"textrowtemplate", &TMailModule::HtmlTextRows, "E-fakturamallen saknar referensnod (%s) till fakturatextrader.",
         "E-fakturamallen saknar referensnod (%s) för fakturatextradernas filnamn.",
         "Mallen för e-fakturans fakturatextrader (%s) kan inte hittas."},
    };
    // File names inside the template file are relative to its own folder: "/mallar/e.xml" with
    // filename "huvud.htm" gives "/mallar/huvud.htm".
    const QString folder = platform::IncludeTrailingPathDelimiter(QFileInfo(aFile).path());
    const QString kFileName = QStringLiteral("filename");
    for (const TemplateRef& ref : refs) {
        const QString node = QString::fromLatin1(ref.node);
        const QDomElement child = root.firstChildElement(node);
        if (child.isNull())
            throw platform::Exception(platform::Format(QString::fromUtf8(ref.noNode), {node}));
        const QDomElement name = child.firstChildElement(kFileName);
        if (name.isNull())
            throw platform::Exception(platform::Format(QString::fromUtf8(ref.noFileName), {kFileName}));
        // The templates are handled in the order head, rows, text rows. Each path is set on its
        // template before its existence check, so after a failure the earlier templates keep their
        // new files and the failing one keeps the missing path.
        const QString path = folder + name.text();
        (this->*ref.which)()->SetTemplateFile(path);
        if (!QFileInfo(path).isFile())
            throw platform::Exception(platform::Format(QString::fromUtf8(ref.noFile), {path}));
    }
}

namespace {

// The money fields of the invoice (6) and its rows (7): the totals, VAT, freight, fees,
// balances, prices, discounts in kronor and the sums; not the rate, percentages,
// quantities or the weight.
bool isAmount(int table, int field)
{
    // Field numbers are as in kVarMappings. Only these fields are formatted as amounts; every
    // other field keeps its own text.
    static const QSet<int> invoice = {52, 53, 54, 55, 56, 58, 60, 61, 62, 65, 66, 67, 68, 69, 70, 71, 72, 73,
                                      78, 96, 97, 98, 99, 100, 101, 129, 130, 135};
    static const QSet<int> row = {5, 6, 8, 9, 10, 21};
    return (table == 6 && invoice.contains(field)) || (table == 7 && row.contains(field));
}

} // namespace

QString TMailModule::fieldText(const Mapping& aMapping) const
{
    const adk::TAdkDataSet* ds = nullptr;
    switch (aMapping.table) {
    case 0: ds = FAdkCustomer.get(); break;
    case 6: ds = FAdkInvoice.get(); break;
    case 7: ds = FAdkInvoiceRows.get(); break;
    case 27: ds = FAdkPrm.get(); break;
    default: return {};
    }
    // An unopened or empty set gives an empty text, so a variable of a table with no record, such
    // as an empty rows set, becomes empty.
    if (!ds->Active() || ds->IsEmpty())
        return {};
    try {
        const platform::TField* f = ds->FieldByAdkIndex(aMapping.field);
        // A sum shows its öre ("116,10", not "116,1"); a price kept with four decimals
        // shows them.
        if (isAmount(aMapping.table, aMapping.field) && !f->IsNull())
            return platform::FormatFloat(QStringLiteral("0.00##"), f->AsFloat());
        return f->AsString();
    } catch (const platform::Exception&) {
        // A field this version of the accounting program does not have.
        return {};
    }
}

void TMailModule::FillTemplateVariables(THTMLTemplate& aTemplate)
{
    aTemplate.ExtractVariables();
    // A template with no variables is an error, so a wrong or empty template file is reported
    // instead of being mailed as is.
    if (aTemplate.VariableCount() == 0)
        throw platform::Exception(platform::Format(QStringLiteral("Html-mallen \"%s\" (%s) innehåller inga variabler."),
                                                   {aTemplate.TemplateFile(), aTemplate.objectName()}));
    for (int i = 0; i < aTemplate.VariableCount(); ++i) {
        const QString name = aTemplate.GetVariableName(i);
        // Lookup is by case-folded name, so a variable matches whatever its letter case. A name
        // with no mapping, such as "fakturarader", is not set here.
        const auto found = FMappingOf.constFind(name.toCaseFolded());
        // Field values are HTML-escaped. Only the rows block set in PrepareHtmlInvoice goes into
        // the head unescaped, since it is HTML built from the row templates.
        if (found != FMappingOf.cend())
            aTemplate.SetVariableValue(name, HtmlEscape(fieldText(*found)));
    }
}

// ---- The notice -------------------------------------------------------------------------

bool TMailModule::PrepareHtmlInvoice(int aInvoiceNo)
{
    // Returns false without opening anything when e-invoice mail is off.
    if (!InvoiceSendMail())
        return false;

    adk::TAdkDataSet& prm = *FAdkPrm;
    adk::TAdkDataSet& invoice = *FAdkInvoice;
    adk::TAdkDataSet& customer = *FAdkCustomer;
    // The settings set is opened and fetched only when it is not yet active, and then it stays
    // open across invoices.
    if (!prm.Active()) {
        prm.MakeOpen();
        prm.FetchAllNow(false);
        prm.First();
    }

    // Closes the invoice set on every exit, whether by return or by throw. It swallows errors from
    // Close so they cannot replace an exception already in flight.
    struct CloseInvoice {
        adk::TAdkDataSet& ds;
        ~CloseInvoice()
        {
            try {
                ds.Close();
            } catch (const std::exception&) {
            }
        }
    } closeInvoice{invoice};
    if (!invoice.Active())
        invoice.MakeOpen();
    // The set is emptied before the search, so no record of a previous invoice remains.
    invoice.EmptyDataSet();
    if (!invoice.AdkNavFind(QString::number(aInvoiceNo), true, true))
        throw platform::Exception(
            platform::Format(QStringLiteral("Fakturanr \"%d\" kunde inte hittas i systemet."), {aInvoiceNo}));

    if (!customer.Active())
        customer.MakeOpen();
    customer.EmptyDataSet();
    // The customer is looked up by the number stored on the invoice, while the invoice set is
    // still open.
    const QString customerNo = invoice.FieldByAdkIndex(kInvoiceCustomer)->AsString();
    if (!customer.AdkNavFind(customerNo, true, true))
        throw platform::Exception(
            platform::Format(QString::fromUtf8("Hittade inte någon kund med kundnr \"%s\" som angetts på faktura \"%d\"."),
                             {customerNo, aInvoiceNo}));

    // The template file is read again for each invoice, so a changed file is used on the next
    // notice.
    LoadEInvoiceTemplate(prefString(FTemplatePrefs, QStringLiteral("Invoice Template")));
    FillTemplateVariables(FHtml);

    adk::TAdkDataSet& rows = *FAdkInvoiceRows;
    const QStringList names = [this] {
        QStringList out;
        for (int i = 0; i < FHtml.VariableCount(); ++i)
            out << FHtml.GetVariableName(i);
        return out;
    }();
    // Only a head variable named fakturarader, in any letter case, receives the rows; the other
    // head variables were filled just above.
    for (const QString& name : names) {
        if (name.compare(QStringLiteral("fakturarader"), Qt::CaseInsensitive) != 0)
            continue;
        QString text;
        // An inactive rows set leaves the block empty. Otherwise the rows are rendered in order,
        // each with its own template: an article row, a "T" row and another article row give row,
        // text-row and row HTML one after another.
        if (rows.Active())
            for (rows.First(); !rows.Eof(); rows.Next()) {
                THTMLTemplate& row =
                    rows.FieldByAdkIndex(kRowType)->AsString() == QLatin1String("T") ? FHtmlTextRows : FHtmlRows;
                FillTemplateVariables(row);
                row.Execute();
                text += row.Html();
            }
        FHtml.SetVariableValue(name, text);
    }
    // Renders the head with every variable set; the result stays in FHtml.
    FHtml.Execute();
    return true;
}

QString TMailModule::CustomerMailAddress() const
{
    const adk::TAdkDataSet& customer = *FAdkCustomer;
    if (!customer.Active() || customer.IsEmpty())
        return {};
    // Trimmed, so an address of only spaces counts as none in MailInvoice.
    return customer.FieldByAdkIndex(kCustomerMail)->AsString().trimmed();
}

TSmtpSender TMailModule::MailSender() const
{
    TSmtpSender smtp;
    smtp.Host = prefString(FMailPrefs, QStringLiteral("Host"));
    smtp.Username = prefString(FMailPrefs, QStringLiteral("UserName"));
    smtp.Password = prefString(FMailPrefs, QStringLiteral("Password"));
    // A port of 0 falls back to 25; this includes the case where there is no record at all.
    smtp.Port = FMailPrefs.IsEmpty() ? 0 : FMailPrefs.FieldByName(QStringLiteral("SMTPPort"))->AsInteger();
    if (smtp.Port == 0)
        smtp.Port = 25;
    return smtp;
}

bool TMailModule::MailInvoice(const QString& aSubject, const QString& aInvoice, const QStringList& aAttatchFiles)
{
    // No mail is sent when the setting is off or no attachment is named. Here false means not
    // sent, not a failure.
    if (!InvoiceSendMail() || aAttatchFiles.isEmpty())
        return false;
    const QString address = CustomerMailAddress();
    if (address.isEmpty())
        return false;

    // Cleared first, so the recipients and attachments of the previous notice do not carry over.
    FMailMsg.Clear();
    // The sender's address whenever one is set, with the name when there is one.
    const QString fromAddress = prefString(FMailPrefs, QStringLiteral("From Address")).trimmed();
    if (!fromAddress.isEmpty())
        FMailMsg.From = TMailAddress{fromAddress, prefString(FMailPrefs, QStringLiteral("From Name"))};
    FMailMsg.Recipients.push_back({address, FAdkCustomer->FieldByAdkIndex(kCustomerName)->AsString()});
    FMailMsg.Subject = prefString(FTemplatePrefs, QStringLiteral("Invoice Subject"));
    // The invoice HTML is read as lines and rejoined with CRLF plus a final CRLF, so the body ends
    // in a line break whatever the file's own line endings were.
    FMailMsg.HtmlBody = platform::LoadLinesFromFile(aInvoice).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Names that are not existing files are skipped. If none exist, the mail still goes, without
    // attachments.
    for (const QString& file : aAttatchFiles)
        if (QFileInfo(file).isFile())
            FMailMsg.Attachments << file;

    TSmtpSender smtp = MailSender();
    // The hook is copied onto this sender for this message only.
    smtp.BeforeMessageEnd = FBeforeMessageEnd;
    // Checked after the message is built. A missing server raises an error rather than returning
    // the false that means not sent.
    if (smtp.Host.trimmed().isEmpty())
        throw platform::Exception(
            QString::fromUtf8("Ingen server för att skicka e-post har angetts i inställningarna."));
    // Errors from Send pass to the caller, so true is returned only when Send returns normally.
    smtp.Send(FMailMsg);
    return true;
}

} // namespace app
