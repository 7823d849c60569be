// TData: the invoice selections and the payment-order file ("Fakturera").
#include "app/data/dmMain.h"
#include "app/data/UnfinishedFile.h"

#include "platform/Ansi.h"
#include "foundation/AppStartup.h"
#include "foundation/BreatheUnit.h"
#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCRecords.h"
#include "foundation/DataSetIE.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/DateTime.h"
#include "foundation/StrUtil.h"
#include "platform/SysUtils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
    // A line of the file that is no number is named to the user by this field.
    FImportFktnrForUnderlagCDS.FieldByName(QStringLiteral("DOKNR"))->SetDisplayLabel(QStringLiteral("Fakturanr"));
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
    cds.CancelEditing();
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
    int repeated = 0;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        // An invoice listed twice would be debited twice.
        const int nr = doknr->AsInteger();
        if (!numbers.empty() && numbers.back() == nr) {
            if (repeated != nr)
                DoLogMessage(kLogWarning, false,
                             QString::fromUtf8("Fakturanr \"%d\" står flera gånger i filen och tas med en gång."), {nr});
            repeated = nr;
            continue;
        }
        numbers.push_back(nr);
    }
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
//
// The invoices marked printed are exactly those in published payment orders, whatever
// stops a run (UnfinishedFile.h).

namespace {

// Different reasons named at the end of a run that left invoices out; the log has every one.
constexpr int kReasonsNamed = 3;

QString reasonLines(const QStringList& aReasons)
{
    QString out;
    for (const QString& r : aReasons)
        out += QStringLiteral("\r\n") + r;
    return out;
}

QString invoiceList(const std::vector<int>& aInvoices)
{
    QStringList numbers;
    for (const int nr : aInvoices)
        numbers << QString::number(nr);
    return foundation::ListText(numbers);
}

// Marks the invoices of a saved unfinished payment order printed, takes those whose
// mark failed out of the file (saved again), and gives it its final name, in aPublished
// when given; a file left without records is removed instead. Returns the invoices taken
// out; aReasons receives why each was. aNameMarks: each mark gets a row of its own, for
// an order whose invoices the log may not name (its run was stopped, perhaps by the log).
std::vector<int> finishPaymentOrder(TData& aData, bgc::TAdkBankGiro& aBG, const QString& aUnfinished,
                                    QStringList& aLines, const std::vector<int>& aToMark,
                                    QHash<int, QString>& aReasons, QString* aPublished = nullptr,
                                    bool aNameMarks = false)
{
    TMarkCounter marks;
    // Tens of thousands of marks take seconds: the window shows how far they are, as
    // often as it is pumped, not once per invoice.
    const int count = int(aToMark.size());
    QElapsedTimer sinceShown;
    sinceShown.start();
    if (count > 0)
        emit aData.MarkingProgress(0, count);
    const QString order = aUnfinished.chopped(kUnfinishedSuffix.size());
    // Nothing is marked, and the file does not go to the bank, while the log file lacks
    // rows: the marks made stay, named, and the next run finishes the file.
    std::vector<int> marked;
    const auto checkLogFile = [&] {
        if (!aData.LogLacksRows())
            return;
        QString left = platform::Format(
            QString::fromUtf8("Betalningsunderlaget \"%s\" har inte slutförts. Nästa \"Fakturera\" slutför det."),
            {QFileInfo(order).fileName()});
        if (!marked.empty())
            left += platform::Format(marked.size() == 1
                                         ? QString::fromUtf8(" Fakturan %s har redan markerats som utskriven.")
                                         : QString::fromUtf8(" Fakturorna %s har redan markerats som utskrivna."),
                                     {invoiceList(marked)});
        aData.CheckLogFile(left);
    };
    checkLogFile();
    const std::vector<int> failed = aBG.MarkeraUtskrivna(aToMark, [&](int aDoknr) {
        marks.Marked();
        marked.push_back(aDoknr);
        if (aNameMarks)
            aData.DoLogMessage(kLogDone, false,
                               QString::fromUtf8("Fakturanr \"%d\" från en avbruten körning har markerats som "
                                                 "utskriven."),
                               {aDoknr});
        if (sinceShown.elapsed() >= 100) {
            emit aData.MarkingProgress(int(marks.Count()), count);
            sinceShown.restart();
        }
        checkLogFile();
        foundation::Breathe();
    }, &aReasons);
    checkLogFile();
    if (count > 0)
        emit aData.MarkingProgress(int(marks.Count()), count);
    if (!failed.empty())
        bgc::RemoveInvoiceRecords(aLines, QSet<int>(failed.begin(), failed.end()));
    if (aLines.size() > 1)
        aData.KeepPaymentNotices(order, aLines);
    QString published;
    try {
        published = PublishUnfinished(aData, aUnfinished, aLines, !failed.empty(), [&](const QString& aName) {
            aData.PaymentNoticesPublishedAs(order, aName);
        });
    } catch (const platform::Exception& e) {
        // The marks made stay: the file is finished by the next run.
        aData.RapporteraFel(QString::fromUtf8("%s\r\n%d fakturor har redan markerats som utskrivna. Nästa \"Fakturera\" "
                                              "slutför betalningsunderlaget \"%s\"."),
                            {e.message(), int(aToMark.size() - failed.size()), QFileInfo(order).fileName()});
    }
    if (aPublished)
        *aPublished = published;
    return failed;
}

// Finishes the payment orders an interrupted run left in the folder: their invoices not
// yet marked are marked (when the settings mark), those whose mark fails are taken out,
// and each file is published. Undoing one instead is not safe: an invoice in it may have
// been printed before that run. Returns the invoices of the files published; the ones
// taken out are added to aLeftOut, and why to aReasons.
QSet<int> finishInterruptedPaymentOrders(TData& aData, bgc::TAdkBankGiro& aBG, const QString& aFolder,
                                         std::vector<int>& aLeftOut, QHash<int, QString>& aReasons)
{
    QSet<int> published;
    for (const QString& name : UnfinishedFiles(aData, aFolder, QStringLiteral("BET_"))) {
        const QString file = aFolder + name;
        QStringList lines = LoadUnfinished(aData, file);
        // The file is judged by its own records: an opening record, then debits and
        // credits that each name their invoice. Anything else was not written here.
        bool ours = !lines.isEmpty() && bgc::GetTextPart(lines.first(), 1, 2) == QLatin1String("01");
        std::vector<int> invoices;
        QSet<int> inFile;
        for (qsizetype i = 1; ours && i < lines.size(); ++i) {
            const int nr = bgc::InvoiceNumberOfRecord(lines.at(i));
            ours = nr != 0;
            if (ours && !inFile.contains(nr)) {
                inFile.insert(nr);
                invoices.push_back(nr);
            }
        }
        if (!ours)
            aData.RapporteraFel(QString::fromUtf8("Filen \"%s\" i mappen \"%s\" är inget betalningsunderlag som kan "
                                                  "slutföras. Kontrollera den och ta bort den innan du fakturerar igen."),
                                {name, kFolderToBGC});

        QString publishedAs;
        const std::vector<int> failed = finishPaymentOrder(
            aData, aBG, file, lines, aBG.MarkeraFakturaUtsk() ? invoices : std::vector<int>{}, aReasons, &publishedAs,
            true);
        for (const int nr : failed)
            inFile.remove(nr);
        aLeftOut.insert(aLeftOut.end(), failed.begin(), failed.end());
        published += inFile;
        const QString finalName =
            publishedAs.isEmpty() ? name.chopped(kUnfinishedSuffix.size()) : QFileInfo(publishedAs).fileName();
        if (inFile.isEmpty())
            aData.DoLogMessage(kLogWarning, false,
                               QString::fromUtf8("Betalningsunderlaget \"%s\" från en avbruten körning togs bort: ingen "
                                                 "av dess fakturor kunde markeras som utskriven."),
                               {finalName});
        else
            aData.DoLogMessage(kLogWarning, false,
                               QString::fromUtf8("Betalningsunderlaget \"%s\" från en avbruten körning har slutförts "
                                                 "med %d fakturor och ligger i mappen \"%s\"."),
                               {finalName, int(inFile.size()), kFolderToBGC});
    }
    return published;
}

// The invoices of a selection already marked printed, in the order of the selection:
// one pass over its rows (left on the first) and one query over the printed invoices
// between its lowest and highest number.
std::vector<int> printedInvoicesOf(platform::TDataSet& aInvoices, TADOConnection& aDb)
{
    QSet<int> selected;
    int lowest = 0, highest = 0;
    std::vector<int> order;
    const TField* doknr = aInvoices.FieldByName(QStringLiteral("doknr"));
    for (aInvoices.First(); !aInvoices.Eof(); aInvoices.Next()) {
        const int nr = doknr->AsInteger();
        if (selected.isEmpty() || nr < lowest)
            lowest = nr;
        if (selected.isEmpty() || nr > highest)
            highest = nr;
        if (!selected.contains(nr)) {
            selected.insert(nr);
            order.push_back(nr);
        }
    }
    aInvoices.First();
    if (selected.isEmpty())
        return {};
    TADOQuery printed;
    printed.SetConnection(&aDb);
    printed.SetSQL({QStringLiteral("select doknr from oof"),
                    QStringLiteral("where doktyp = 'F' and utsk <> 0 and doknr >= :Fran and doknr <= :Till")});
    printed.SetParam(QStringLiteral("Fran"), lowest, platform::ftInteger);
    printed.SetParam(QStringLiteral("Till"), highest, platform::ftInteger);
    printed.Open();
    QSet<int> marked;
    const TField* nr = printed.FieldByName(QStringLiteral("doknr"));
    for (; !printed.Eof(); printed.Next())
        marked.insert(nr->AsInteger());
    std::erase_if(order, [&](int n) { return !marked.contains(n); });
    return order;
}

} // namespace

int TData::SkapaAutoGiroUnderlag(platform::TDataSet& aInvoices)
{
    DoLogMessage(kLogHeading, false, QString::fromUtf8("--- Skapa underlag för fakturering via AutoGiro ---"));
    // Every record carries the payee's number: an order to the bank with a wrong one
    // is refused there, or worse, credited to someone else.
    CheckBankgiroSetting();
    bgc::TAdkBankGiro& bg = *FBG;
    bg.setMarkeraFakturaUtsk(FAutoGiroInstallningar.FieldByName(QStringLiteral("Markera utskriven"))->AsBoolean());
    bg.setFakturor(&aInvoices);

    const QString folder = FilesRootDir() + kFolderToBGC + QLatin1Char('/');
    // Invoices whose mark failed: in no file, not marked, and the run fails at its end.
    std::vector<int> leftOut;
    QHash<int, QString> whyLeftOut;
    RemoveLeftovers(*this, folder, QStringLiteral("BET_"));
    const QSet<int> finished = finishInterruptedPaymentOrders(*this, bg, folder, leftOut, whyLeftOut);
    bg.setRedanLagda(finished);
    // The selection was made before their marks: made again, it no longer holds them.
    if (!finished.isEmpty())
        if (auto* query = qobject_cast<TADOQuery*>(&aInvoices); query && query->Active()) {
            query->Close();
            query->Open();
        }

    if (foundation::FindCmdLineSwitch(QStringLiteral("debug"))) {
        // What was selected, and with which payment terms.
        const QString programFolder =
            platform::IncludeTrailingPathDelimiter(QFileInfo(foundation::ApplicationExeName()).absolutePath());
        auto* query = qobject_cast<TADOQuery*>(&aInvoices);
        const TADOQuery& terms = query && query->ParamNames().contains(kBetalningsVillkor) ? *query : FFakturor;
        platform::SaveLinesToFile(programFolder + QStringLiteral("Fakturor info.txt"),
                                  {QStringLiteral("Betalningsvillkor = ") + terms.ParamValue(kBetalningsVillkor).toString()});
        foundation::SaveDataSetToTextFile(aInvoices, programFolder + QStringLiteral("Fakturor.txt"), QLatin1Char('\t'),
                                          false);
        aInvoices.First();
    }

    bg.TUnderlag().clear();
    bg.TUnderlagForetag().clear();
    FPaymentNotices = 0;

    if (!aInvoices.IsEmpty()) {
        // Known before a single invoice is placed: without these there would be no file,
        // only payment notices for debits that never happen.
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

    // An interval or a file of invoice numbers may hold invoices already in a payment
    // order (marked printed). Placing them again is allowed, to make a lost order anew,
    // but only when the user says so: otherwise they are left out.
    std::vector<int> again;
    struct NoFilter {
        TClientDataSet* invoices = nullptr;
        ~NoFilter()
        {
            if (invoices) {
                invoices->SetFiltered(false);
                invoices->SetOnFilterRecord({});
            }
        }
    } noFilter;
    if (&aInvoices == &FFktnrIntervallFakturor || &aInvoices == &FForfallodagIntervallFakturor
        || &aInvoices == &FImportFktnrForUnderlagCDS) {
        again = printedInvoicesOf(aInvoices, FOdbcDb);
        std::erase_if(again, [&](int nr) { return finished.contains(nr); });
    }
    if (!again.empty()) {
        const int n = int(again.size());
        const QString question =
            n == 1 ? QString::fromUtf8("1 faktura i urvalet finns redan i ett betalningsunderlag. Ta med den igen?")
                   : platform::Format(QString::fromUtf8("%d fakturor i urvalet finns redan i ett betalningsunderlag. "
                                                        "Ta med dem igen?"),
                                      {n});
        if (foundation::SvMessageDlgDefButton(question, platform::MsgDlgType::mtConfirmation,
                                              platform::Buttons(platform::mbYes, platform::mbNo), 0, platform::mbNo)
            != platform::mrYes) {
            auto& invoices = static_cast<TClientDataSet&>(aInvoices);
            const QSet<int> leaveOut(again.begin(), again.end());
            noFilter.invoices = &invoices;
            invoices.SetOnFilterRecord([leaveOut](platform::TDataSet& ds, bool& accept) {
                accept = !leaveOut.contains(ds.FieldByName(QStringLiteral("doknr"))->AsInteger());
            });
            invoices.SetFiltered(true);
            invoices.First();
            DoLogMessage(kLogInfo, false,
                         n == 1 ? QString::fromUtf8("1 faktura som redan finns i ett betalningsunderlag togs inte med: %s.")
                                : QString::fromUtf8("%d fakturor som redan finns i ett betalningsunderlag togs inte med: "
                                                    "%s."),
                         n == 1 ? platform::FmtArgs{invoiceList(again)} : platform::FmtArgs{n, invoiceList(again)});
            again.clear();
        }
    }

    int count = bg.TSkapaUnderlag();

    QStringList& lines = bg.TUnderlag();
    QStringList& companyLines = bg.TUnderlagForetag();
    const QString ready =
        QString::fromUtf8("Betalningsunderlag \"%s\" ligger i mappen \"%s\" och kan nu skickas till banken.");
    if (!lines.isEmpty()) {
        lines.insert(0, bg.TOppningspost(false));
        const QString unfinished = SaveUnfinished(*this, folder, QStringLiteral("BET_"), lines,
                                                  QString::fromUtf8("Ingen faktura har markerats som utskriven."));
        QString name;

        std::vector<int> toMark;
        for (const bgc::TLagdFaktura& f : bg.LagdaFakturor())
            if (f.markera)
                toMark.push_back(f.doknr);
        const std::vector<int> failed = finishPaymentOrder(*this, bg, unfinished, lines, toMark, whyLeftOut, &name);
        QSet<int> inFile;
        for (const bgc::TLagdFaktura& f : bg.LagdaFakturor())
            inFile.insert(f.doknr);
        for (const int nr : failed)
            inFile.remove(nr);
        // An invoice taken out of a finished file that this run placed and marked is in
        // a file after all.
        std::erase_if(leftOut, [&](int nr) { return inFile.contains(nr); });
        leftOut.insert(leftOut.end(), failed.begin(), failed.end());
        count -= int(failed.size());
        if (count > 0) {
            DoLogMessage(kLogDone, false, QStringLiteral("%d fakturor lades in i betalningsunderlaget."), {count});
            DoLogMessage(kLogDone, false, ready, {QFileInfo(name).fileName(), kFolderToBGC});
        }
        QStringList placedAgain;
        for (const int nr : again)
            if (inFile.contains(nr))
                placedAgain << QString::number(nr);
        if (!placedAgain.isEmpty())
            DoLogMessage(kLogWarning, false,
                         QString::fromUtf8("Fakturor som redan fanns i ett betalningsunderlag och lades in igen: %s."),
                         {placedAgain.join(QStringLiteral(", "))});
    } else if (!companyLines.isEmpty()) {
        companyLines.insert(0, bg.TOppningspost(false));
        const QString name = CheckFileName(folder, QStringLiteral("BET_F_"), QString(), QStringLiteral(".txt"));
        platform::SaveLinesToFile(name, companyLines);
        DoLogMessage(kLogDone, false, ready, {QFileInfo(name).fileName(), kFolderToBGC});
    } else {
        DoLogMessage(kLogNothingToDo, false, QStringLiteral("Inga Autogiro fakturor fanns att behandla."));
    }

    // Only now that the order is published and its invoices are marked.
    SendPaymentNotices();

    if (leftOut.empty())
        return count;
    // Why, too: where the log cannot be written (a full disk), this is all that is read.
    QStringList reasons;
    for (const int nr : leftOut)
        if (const QString why = whyLeftOut.value(nr); !why.isEmpty() && !reasons.contains(why))
            reasons << why;
    if (reasons.size() > kReasonsNamed) {
        reasons.resize(kReasonsNamed);
        reasons << QStringLiteral("…");
    }
    if (leftOut.size() == 1)
        RapporteraFel(QString::fromUtf8("Fakturan %d kunde inte markeras som utskriven och togs inte med i något "
                                        "betalningsunderlag.%s"),
                      {leftOut.front(), reasonLines(reasons)});
    RapporteraFel(QString::fromUtf8("Fakturorna %s kunde inte markeras som utskrivna och togs inte med i något "
                                    "betalningsunderlag.%s"),
                  {invoiceList(leftOut), reasonLines(reasons)});
    return count;
}

} // namespace app
