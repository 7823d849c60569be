// TData: the invoice selections and the payment-order file ("Fakturera").
#include "app/data/dmMain.h"

#include "platform/Ansi.h"
#include "foundation/AppStartup.h"
#include "engine/BGCAdkBankGiro.h"
#include "foundation/DataSetIE.h"
#include "platform/DateTime.h"
#include "foundation/StrUtil.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

#include <iterator>
#include <vector>

namespace app {

using platform::TClientDataSet;
using platform::TField;
using platform::TFieldType;

namespace {

const QString kBetalningsVillkor = QStringLiteral("BetalningsVillkor");

QStringList invoiceSql(const QStringList& conditions)
{
    QStringList sql = {
        QStringLiteral("select"),
        QStringLiteral("  f.doknr,"),
        QStringLiteral("  f.datum1 fakturadatum,"),
        QStringLiteral("  f.datum2 forfallodag,"),
        QStringLiteral("  f.totalt,"),
        QStringLiteral("  f.fkttyp as fakturatyp,"),
        QStringLiteral("  f.betvillk, f.saldo,"),
        QStringLiteral("  f.h_skvhus,"),
        QStringLiteral("  k.kundnr, k.namn, k.bgiro, k.pgiro, k.anm1, k.anm2, k.eanloc,"),
        QStringLiteral("  k.leveanloc, k.levtel, k.levtel2, k.levtel3, k.epost, k.tel, k.tel2, "),
        QStringLiteral("  k.tel3, k.fax, k.levfax, k.orgnr"),
        QStringLiteral("from"),
        QStringLiteral("  oof f,"),
        QStringLiteral("  kund k"),
        QStringLiteral("where"),
        QStringLiteral("  f.doktyp = 'F' and"),
        QStringLiteral("  f.ej_klar = 0 and"),
        QStringLiteral("  f.makul = 0 and"),
    };
    sql << conditions;
    sql << QStringLiteral("  k.kundnr = f.kundnr") << QStringLiteral("order by")
        << QStringLiteral("  f.doknr, k.bgiro, k.pgiro") << QString();
    return sql;
}

// The invoice columns, their types and widths, and where a file's invoice takes each
// from: the invoice (true) or its customer, by API field number.
struct InvoiceColumn {
    const char* name;
    TFieldType type;
    int size;
    bool fromInvoice;
    int adkField;   // -1: the file's own number
};
const InvoiceColumn kInvoiceColumns[] = {
    {"doknr", platform::ftInteger, 0, true, -1},
    {"fakturadatum", platform::ftDate, 0, true, 8},
    {"forfallodag", platform::ftDate, 0, true, 9},
    {"totalt", platform::ftFloat, 0, true, 61},
    {"fakturatyp", platform::ftString, 4, true, 13},
    {"betvillk", platform::ftString, 10, true, 46},
    {"saldo", platform::ftFloat, 0, true, 62},
    {"h_skvhus", platform::ftBoolean, 0, true, 127},
    {"kundnr", platform::ftString, 16, false, 0},
    {"namn", platform::ftString, 50, false, 1},
    {"bgiro", platform::ftString, 13, false, 23},
    {"pgiro", platform::ftString, 13, false, 24},
    {"anm1", platform::ftString, 60, false, 46},
    {"anm2", platform::ftString, 60, false, 47},
    {"eanloc", platform::ftString, 20, false, 68},
    {"leveanloc", platform::ftString, 20, false, 69},
    {"levtel", platform::ftString, 20, false, 19},
    {"levtel2", platform::ftString, 20, false, 20},
    {"levtel3", platform::ftString, 20, false, 75},
    {"epost", platform::ftString, 70, false, 62},
    {"tel", platform::ftString, 20, false, 9},
    {"tel2", platform::ftString, 20, false, 10},
    {"tel3", platform::ftString, 20, false, 74},
    {"fax", platform::ftString, 20, false, 11},
    {"levfax", platform::ftString, 20, false, 21},
    {"orgnr", platform::ftString, 14, false, 25},
};

void copyValue(TField& to, const TField& from)
{
    if (from.IsNull()) {
        to.Clear();
        return;
    }
    const TFieldType t = to.DataType();
    if (platform::IsStringType(t))
        to.SetAsString(from.AsString());
    else if (platform::IsIntegerType(t))
        to.SetAsLargeInt(from.AsLargeInt());
    else if (platform::IsFloatType(t))
        to.SetAsFloat(from.AsFloat());
    else if (t == platform::ftBoolean)
        to.SetAsBoolean(from.AsBoolean());
    else
        to.SetAsDateTime(from.AsDateTime());
}

} // namespace

void TData::createInvoiceQueries()
{
    const struct {
        TADOQuery& query;
        const char* name;
        QStringList conditions;
    } queries[] = {
        {FFakturor, "Fakturor",
         {QStringLiteral("  f.utsk = 0 and"), QStringLiteral("  f.betvillk like :BetalningsVillkor and")}},
        {FFktnrIntervallFakturor, "FktnrIntervallFakturor",
         {QStringLiteral("  f.betvillk like :BetalningsVillkor and"), QStringLiteral("  f.doknr >= :FktnrStart and"),
          QStringLiteral("  f.doknr <= :FktnrSlut and")}},
        {FForfallodagIntervallFakturor, "ForfallodagIntervallFakturor",
         {QStringLiteral("  f.betvillk like :BetalningsVillkor and"), QStringLiteral("  f.datum2 >= :FfdagStart and"),
          QStringLiteral("  f.datum2 <= :FfdagSlut and")}},
    };
    for (const auto& q : queries) {
        q.query.SetName(QString::fromLatin1(q.name));
        q.query.SetConnection(&FOdbcDb);
        q.query.SetSQL(invoiceSql(q.conditions));
        for (const InvoiceColumn& c : kInvoiceColumns)
            q.query.AddFieldDef(QString::fromLatin1(c.name), c.type, c.size);
    }

    FImportFktnrForUnderlagCDS.SetName(QStringLiteral("ImportFktnrForUnderlagCDS"));
    for (const InvoiceColumn& c : kInvoiceColumns) {
        const QString name = QString::fromLatin1(c.name);
        FImportFktnrForUnderlagCDS.AddField(name == QLatin1String("h_skvhus") ? name : name.toUpper(), c.type, c.size);
    }
    FImportFktnrForUnderlagCDS.CreateDataSet();
}

// ---- Selections -----------------------------------------------------------------------

void TData::selectInvoices(TADOQuery& aQuery)
{
    aQuery.Close();
    QString terms = FAutoGiroInstallningar.FieldByName(QStringLiteral("Betalningsvillkor"))->AsString();
    terms.replace(QLatin1Char('*'), QLatin1Char('%'));
    aQuery.SetParam(kBetalningsVillkor, terms, platform::ftString);
}

TADOQuery* TData::GetNonPrintedInvoices()
{
    selectInvoices(FFakturor);
    FFakturor.Open();
    return &FFakturor;
}

TADOQuery* TData::GetInvoicesInNumberInterval(int aStart, int aEnd)
{
    TADOQuery& q = FFktnrIntervallFakturor;
    selectInvoices(q);
    q.SetParam(QStringLiteral("FktnrStart"), aStart, platform::ftInteger);
    q.SetParam(QStringLiteral("FktnrSlut"), aEnd, platform::ftInteger);
    q.Open();
    return &q;
}

TADOQuery* TData::GetInvoicesInDateInterval(platform::TDateTime aStart, platform::TDateTime aEnd)
{
    TADOQuery& q = FForfallodagIntervallFakturor;
    selectInvoices(q);
    q.SetParam(QStringLiteral("FfdagStart"), aStart, platform::ftDateTime);
    q.SetParam(QStringLiteral("FfdagSlut"), aEnd, platform::ftDateTime);
    q.Open();
    return &q;
}

TClientDataSet* TData::PrepareImportInvoices(const QString& afile)
{
    TClientDataSet& cds = FImportFktnrForUnderlagCDS;
    if (cds.State() == platform::dsEdit || cds.State() == platform::dsInsert)
        cds.Cancel();
    cds.SetIndexFieldNames(QString());
    cds.EmptyDataSet();

    // Only the first column is the file's: the others never reach the invoice's fields.
    TField* doknr = cds.FieldByName(QStringLiteral("DOKNR"));
    const QStringList lines = platform::LoadLinesFromFile(afile);
    cds.DisableControls();
    struct Enable {
        TClientDataSet& ds;
        ~Enable() { ds.EnableControls(); }
    } enable{cds};
    for (const QString& line : lines) {
        const QString number = platform::Trim(foundation::GetDelimitedField(line, QLatin1Char('\t'), 0));
        if (number.isEmpty() && platform::Trim(line).isEmpty())
            continue;
        cds.Append();
        try {
            doknr->SetAsString(number);
            cds.Post();
        } catch (...) {
            cds.Cancel();
            throw;
        }
    }
    cds.SetIndexFieldNames(QStringLiteral("DOKNR"));

    // In number order; the numbers the company does not hold are left out as the rows
    // are built again, never deleted one by one.
    std::vector<int> numbers;
    numbers.reserve(size_t(cds.RecordCount()));
    for (cds.First(); !cds.Eof(); cds.Next())
        numbers.push_back(doknr->AsInteger());
    cds.EmptyDataSet();

    adk::TAdkDataSet& fakturor = *FAdkFakturor;
    adk::TAdkDataSet& kunder = *FAdkKunder;
    if (!fakturor.Active())
        fakturor.MakeOpen();
    if (!kunder.Active())
        kunder.MakeOpen();
    for (const int nr : numbers) {
        fakturor.EmptyDataSet();
        kunder.EmptyDataSet();
        if (!fakturor.AdkNavFind(QString::number(nr), true, true)) {
            DoLogMessage(kLogError, false, QStringLiteral("Fakturanr \"%d\" kunde inte hittas i systemet."), {nr});
            continue;
        }
        const QString kundnr = fakturor.FieldByAdkIndex(14)->AsString();
        if (!kunder.AdkNavFind(kundnr, true, true)) {
            DoLogMessage(kLogError, false,
                         QString::fromUtf8("Hittade inte någon kund med kundnr \"%s\" som angetts på faktura \"%d\"."),
                         {kundnr, nr});
            continue;
        }
        cds.Append();
        try {
            doknr->SetAsInteger(nr);
            for (size_t i = 0; i < std::size(kInvoiceColumns); ++i) {
                const InvoiceColumn& c = kInvoiceColumns[i];
                if (c.adkField >= 0)
                    copyValue(*cds.Fields(int(i)), *(c.fromInvoice ? fakturor : kunder).FieldByAdkIndex(c.adkField));
            }
            cds.Post();
        } catch (...) {
            cds.Cancel();
            throw;
        }
    }
    cds.First();
    return &cds;
}

// ---- The payment order ----------------------------------------------------------------

int TData::SkapaAutoGiroUnderlag(platform::TDataSet& aInvoices)
{
    DoLogMessage(kLogHeading, false, QString::fromUtf8("--- Skapa underlag för fakturering via AutoGiro ---"));
    bgc::TAdkBankGiro& bg = *FBG;
    bg.setMarkeraFakturaUtsk(FAutoGiroInstallningar.FieldByName(QStringLiteral("Markera utskriven"))->AsBoolean());
    bg.setFakturor(&aInvoices);

    if (foundation::FindCmdLineSwitch(QStringLiteral("debug"))) {
        // What was selected, and with which payment terms.
        const QString folder =
            platform::IncludeTrailingPathDelimiter(QFileInfo(foundation::ApplicationExeName()).absolutePath());
        auto* query = qobject_cast<TADOQuery*>(&aInvoices);
        const TADOQuery& terms = query && query->ParamNames().contains(kBetalningsVillkor) ? *query : FFakturor;
        platform::SaveLinesToFile(folder + QStringLiteral("Fakturor info.txt"),
                                  {QStringLiteral("Betalningsvillkor = ") + terms.ParamValue(kBetalningsVillkor).toString()});
        foundation::SaveDataSetToTextFile(aInvoices, folder + QStringLiteral("Fakturor.txt"), QLatin1Char('\t'), false);
        aInvoices.First();
    }

    bg.TUnderlag().clear();
    bg.TUnderlagForetag().clear();
    FPaymentNotices = 0;

    const QString folder = FilesRootDir() + kFolderToBGC + QLatin1Char('/');
    if (!aInvoices.IsEmpty()) {
        // Known before the engine marks a single invoice printed: without these there
        // would be no file for the invoices it marks.
        if (bg.BGCCustNo() == 0) {
            DoLogMessage(kLogWarning, false,
                         QString::fromUtf8("För att kunna debitera PlusGiro eller bankkonton måste kundnummer för "
                                           "Autogiro Privat vara ifyllt i inställningarna."));
            return 0;
        }
        const QFileInfo target(folder);
        if (!target.isDir() || !target.isWritable())
            RapporteraFel(QString::fromUtf8("Betalningsunderlaget kan inte sparas i mappen \"%s\"."), {folder});
    }

    const int count = bg.TSkapaUnderlag();

    QStringList& lines = bg.TUnderlag();
    QStringList& companyLines = bg.TUnderlagForetag();
    const auto save = [&](QStringList& aLines, const QString& aPrefix) {
        aLines.insert(0, bg.TOppningspost(false));
        const QString name = CheckFileName(folder, aPrefix, QString(), QStringLiteral(".txt"));
        platform::SaveLinesToFile(name, aLines);
        return name;
    };
    if (!lines.isEmpty()) {
        const QString name = save(lines, QStringLiteral("BET_"));
        DoLogMessage(kLogDone, false, QStringLiteral("%d fakturor lades in i betalningsunderlaget."), {count});
        DoLogMessage(kLogDone, false,
                     QString::fromUtf8("Betalningsunderlag \"%s\" ligger i mappen \"%s\" och kan nu skickas till banken."),
                     {QFileInfo(name).fileName(), kFolderToBGC});
    } else if (!companyLines.isEmpty()) {
        const QString name = save(companyLines, QStringLiteral("BET_F_"));
        DoLogMessage(kLogDone, false,
                     QString::fromUtf8("Betalningsunderlag \"%s\" ligger i mappen \"%s\" och kan nu skickas till banken."),
                     {QFileInfo(name).fileName(), kFolderToBGC});
    } else {
        DoLogMessage(kLogNothingToDo, false, QStringLiteral("Inga Autogiro fakturor fanns att behandla."));
    }
    return count;
}

} // namespace app
