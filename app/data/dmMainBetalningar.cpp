// TData: reading payment reports ("Läs in betalningar") and converting them to the
// accounting program's automatic-reconciliation file, with the currency and payment-date
// questions and the lookup that turns a payment reference into an invoice number.
#include "app/data/dmMain.h"

#include "engine/BGCAdkBankGiro.h"
#include "foundation/BreatheUnit.h"
#include "foundation/DateUtil.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace app {

using platform::TClientDataSet;
using platform::TField;

namespace {

const QString kOrdernrfalt = QStringLiteral("Ordernrfalt");
const QString kOrdernrRegExp = QStringLiteral("Ordernr RegExp");
const QString kKlarnaColumn = QStringLiteral("referens");

// The lookups name a column of the order table from the settings' own list; anything else
// never reaches the SQL text.
bool isColumnName(const QString& s)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(s).hasMatch();
}

QString setting(const TClientDataSet& ds, const QString& name)
{
    return ds.FieldByName(name)->AsString();
}

bool isInteger(const QString& s)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    return integer.match(s).hasMatch();
}

} // namespace

std::unique_ptr<TClientDataSet> CreateValutaOmvCD()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName(QStringLiteral("ValutaOmvCD"));
    ds->AddField(QStringLiteral("Valutakod"), platform::ftString, 10);
    ds->AddField(QStringLiteral("Valuta"), platform::ftString, 50);
    ds->AddField(QStringLiteral("Kurs_Admin"), platform::ftFloat)
        ->SetDisplayLabel(QStringLiteral("Valutakurs i Visma Administration"));
    ds->AddField(QStringLiteral("Kurs"), platform::ftFloat);
    ds->AddField(QStringLiteral("AnvandPaAlla"), platform::ftBoolean)
        ->SetDisplayLabel(QStringLiteral("Använd för alla filer"));
    ds->CreateDataSet();
    return ds;
}

void TData::createReportComponents()
{
    FRefNoLookupQ.SetName(QStringLiteral("RefNoLookupQ"));
    FRefNoLookupQ.SetConnection(&FOdbcDb);
    FKlarnaRefnoLookupQ.SetName(QStringLiteral("KlarnaRefnoLookupQ"));
    FKlarnaRefnoLookupQ.SetConnection(&FOdbcDb);

    FValutorQ.SetName(QStringLiteral("ValutorQ"));
    FValutorQ.SetConnection(&FGemensammaFilerDb);
    FValutorQ.SetSQL({QStringLiteral("select"), QStringLiteral("  valutakod,"), QStringLiteral("  land,"),
                      QStringLiteral("  koep"), QString(), QStringLiteral("from"), QStringLiteral("  valuta"), QString(),
                      QStringLiteral("where"), QStringLiteral("  iso"), QString(), QStringLiteral("order by"),
                      QStringLiteral("  land,"), QStringLiteral("  valutakod")});
    FValutaOmvCD = CreateValutaOmvCD();

    FRefWashing.SetName(QStringLiteral("RefWashing"));
    const struct {
        const char* name;
        platform::TFieldType type;
        int size;
        const char* label;
        int width;   // 0: hidden
    } fields[] = {
        {"OrgRef", platform::ftWideString, 1024, "Originalreferens", 40},
        {"Ref", platform::ftWideString, 100, "Referens", 30},
        {"Belopp", platform::ftWideString, 20, nullptr, 15},
        {"Datum", platform::ftWideString, 20, nullptr, 15},
        {"Ok", platform::ftBoolean, 0, nullptr, 0},
        {"LineNo", platform::ftInteger, 0, nullptr, 0},
    };
    for (const auto& f : fields) {
        TField* field = FRefWashing.AddField(QString::fromLatin1(f.name), f.type, f.size);
        if (f.label)
            field->SetDisplayLabel(QString::fromUtf8(f.label));
        if (f.width)
            field->SetDisplayWidth(f.width);
        else
            field->SetVisible(false);
    }
    FRefWashing.CreateDataSet();
}

// ---- Checks ---------------------------------------------------------------------------

bool TData::CheckFileContents(const QString& aFile, bgc::TAGFileContains aExpects, bool aRaiseOnMissmatch)
{
    const bgc::TAGFileContains contains = FBG->FileContains(aFile);
    if (contains == aExpects || !aRaiseOnMissmatch)
        return contains == aExpects;
    // A file the detection finds nothing in is no file of another kind: a missing, empty
    // or unknown file is named as what it is.
    QString text = bgc::AGFileContainsText[contains];
    if (contains == bgc::agcOkand)
        text = bgc::AGSrcFileTypeText[FBG->DetermineFileFormat(aFile)];
    if (contains == bgc::agcOkand && FBG->Filtyp() == bgc::sftAutoGiro) {
        if (!QFileInfo(aFile).isFile())
            throw platform::Exception(
                platform::Format(QString::fromUtf8("Filen som valts \"%s\" finns inte."), {aFile}));
        const QStringList lines = platform::LoadLinesFromFile(aFile);
        if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); }))
            throw platform::Exception(platform::Format(QString::fromUtf8("Filen som valts \"%s\" är tom."), {aFile}));
        // An Autogiro record begins with its two-digit transaction code.
        const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const QString& l) { return l.size() >= 2 && digit(l[0]) && digit(l[1]); }))
            throw platform::Exception(platform::Format(
                QString::fromUtf8("Filen som valts \"%s\" innehåller inget som programmet känner igen; programmet "
                                  "förväntade sig \"%s\"."),
                {aFile, bgc::AGFileContainsText[aExpects]}));
    }
    throw platform::Exception(platform::Format(
        QString::fromUtf8("Filen som valts \"%s\" innehåller \"%s\" medan programmet förväntade sig \"%s\""),
        {aFile, text, bgc::AGFileContainsText[aExpects]}));
}

bool TData::CheckInbetPaymentTerms()
{
    adk::TAdkDataSet& ds = *FAdkBetalsatt;
    if (!ds.Active())
        ds.MakeOpen();
    const QString wanted = setting(FAutoGiroInstallningar, QStringLiteral("Betalsatt"));
    const TField* key = ds.Fields(0);
    for (ds.First(); !ds.Eof(); ds.Next())
        if (key->AsString().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---- Questions ------------------------------------------------------------------------

bool TData::AskCurrency(const QString& aStdValuta)
{
    TClientDataSet& ds = *FValutaOmvCD;
    if (!ds.IsEmpty() && ds.FieldByName(QStringLiteral("AnvandPaAlla"))->AsBoolean())
        return true;
    return CurrencyDialog && CurrencyDialog(aStdValuta);
}

void TData::PromptPaymentDate(platform::TDateTime& aDate)
{
    platform::InputRequest r;
    r.caption = QStringLiteral("Ange betalningsdag");
    r.prompt = QStringLiteral("Betalningsdag");
    const std::optional<QString> answer = platform::dialogService().input(r);
    // No date given: the engine stops the file rather than book it on any date.
    if (!answer || platform::Trim(*answer).isEmpty()) {
        aDate = 0;
        return;
    }
    aDate = foundation::StringToDateCurrent(platform::Trim(*answer), platform::Now());
}

// ---- One report -------------------------------------------------------------------------

void TData::BeginReportRun()
{
    TClientDataSet& ds = *FValutaOmvCD;
    ds.EmptyDataSet();
    ds.Append();
    ds.Post();
    FRefWashing.EmptyDataSet();
}

void TData::EndReportRun()
{
    FKlarnaRefnoLookupQ.Close();
    FKlarnaIndex.clear();
}

bool TData::ConsumeAGReport(const QString& Src, const QString& Dst, const TProgressFunc& DisplayProgress,
                            bool ConvertToAvpricFile)
{
    if (!CheckInbetPaymentTerms()) {
        DoLogMessage(kLogError, false,
                     QString::fromUtf8("Betalsättet \"%s\" som angetts i \"Betalsätt\" i inställningarna är felaktigt."),
                     {setting(FAutoGiroInstallningar, QStringLiteral("Betalsatt"))});
        DoLogMessage(kLogHeading, false,
                     QString::fromUtf8("Gå till \"Företagsunderhåll\", \"Företagsinställningar\", \"In- och "
                                       "utbetalningar\", \"Inbetalningar\" "));
        DoLogMessage(kLogHeading, false,
                     QString::fromUtf8("och välj ett korrekt betalsätt för \"Betalsätt för återrapportering Bankgiro\"."));
        return false;
    }
    DoLogMessage(kLogHeading, false,
                 ConvertToAvpricFile ? QStringLiteral("--- Konvertering till Automatisk avprickning ---")
                                     : QStringLiteral("--- Läser in kundinbetalningar ---"));
    try {
        QStringList lines = platform::LoadLinesFromFile(Src);
        bgc::TAdkBankGiro& bg = *FBG;
        bg.setKundInbetBetKod(setting(FAutoGiroInstallningar, QStringLiteral("Betalsatt")));
        bg.setValutakurs(1.0);
        if (AskCurrency(QStringLiteral("SEK"))) {
            const double rate = FValutaOmvCD->FieldByName(QStringLiteral("Kurs"))->AsFloat();
            // A rate of nothing would turn every amount into 0.
            if (!(rate > 0))
                throw platform::Exception(platform::Format(
                    QString::fromUtf8("Valutakursen \"%s\" kan inte användas."),
                    {FValutaOmvCD->FieldByName(QStringLiteral("Kurs"))->AsString()}));
            bg.setValutakurs(rate);
        }
        const bool adjust = FDibsInstallningar.FieldByName(QStringLiteral("Justera betdag"))->AsBoolean();
        const platform::TDateTime adjustWith = FDibsInstallningar.FieldByName(QStringLiteral("Flytta betdag"))->AsInteger();
        bgc::TAGReadOptions options;
        options.AdjustPayDate = adjust;
        options.AdjustPayDateWith = adjustWith;
        options.AskForDateProc = [this](platform::TDateTime& aDate) { PromptPaymentDate(aDate); };
        options.LogMsgProc = [this](bgc::TAGLogType MsgType, bool UpdateLastMsg, const QString& Msg,
                                    const platform::FmtArgs& Args) { DoLogMessage(MsgType, UpdateLastMsg, Msg, Args); };
        options.ConvertRefNoProc = [this](bgc::TAGSrcFileType aFileType, QString& aRefNo,
                                          bgc::TAGConvertResult& ConvResult) {
            OnRefNoConvert(aFileType, aRefNo, ConvResult);
        };
        if (ConvertToAvpricFile) {
            // References recorded by a conversion that failed belong to no file.
            FRefWashing.EmptyDataSet();
            bg.ConvertToAvprick(lines, setting(FAutoGiroInstallningar, QStringLiteral("BankGironr")), std::move(options));
            platform::SaveLinesToFile(Dst, lines);
        } else {
            bg.FLasInBGCRapport(lines, std::move(options));
        }
        foundation::Breathe(true);
    } catch (const std::exception& e) {
        const auto* pe = dynamic_cast<const platform::Exception*>(&e);
        RapporteraFel(QStringLiteral("ConvertFile(): Fel uppstod: %s"), {pe ? pe->message() : QString::fromUtf8(e.what())});
    }
    return true;
}

bool TData::ProcessReportFile(const QString& aFile, bool aConvert)
{
    const QString name = QFileInfo(aFile).fileName();
    const QString dst = FilesRootDir() + kFolderToAdmin + QLatin1Char('/') + name;
    if (!ConsumeAGReport(aFile, dst, {}, aConvert))
        return false;

    if (!aConvert) {
        bgc::TAdkBankGiro& bg = *FBG;
        if (bg.FinnsNagonBetalning()) {
            const QString question = platform::Format(
                QString::fromUtf8(
                    "Det finns betalningar i den här filen \"%s\" som matchar betalningar i Visma Administration och "
                    "det kanske är så att filen redan lästs in. Om en fil med betalningar läses in flera gånger kommer "
                    "flera inbetalningar att skapas och detta kommer att ställa till bekymmer i systemet så vi avråder "
                    "från att läsa in samma fil flera gånger.\r\n\r\nVill du verkligen läsa in den här "
                    "betalningsfilen trots risken för multipla inbetalningar?"),
                {aFile});
            if (foundation::SvMessageDlgDefButton(question, platform::MsgDlgType::mtWarning,
                                                  platform::Buttons(platform::mbYes, platform::mbNo), 0,
                                                  platform::mbNo)
                != platform::mrYes) {
                DoLogMessage(kLogWarning, false,
                             QString::fromUtf8("Betalningarna i filen \"%s\" har inte bokförts. Filen ligger kvar."),
                             {name});
                return false;
            }
            DoLogMessage(kLogDone, false,
                         QString::fromUtf8("Läser in inbetalningar trots risk för multipla inbetalningar på fakturor."));
        }
        bg.SkrivBetalningarTillAdmin();
    }

    // Only a file fully read and booked, or converted, goes to "Behandlade"; a move that
    // fails is logged and raised there.
    foundation::Breathe(true);
    MoveProcessedFile(aFile);
    if (aConvert)
        DoLogMessage(kLogDone, false,
                     QString::fromUtf8("Filen \"%s\" ligger nu i mappen \"%s\" och kan läsas in i Visma Administration."),
                     {name, kFolderToAdmin});
    else
        DoLogMessage(kLogDone, false, QString::fromUtf8("Filen \"%s\" har lästs in i Mirelkovand AutoGiro."), {name});
    return true;
}

// ---- References -------------------------------------------------------------------------

QString TData::cleanedReference(const QString& aExpression, const QString& aReference)
{
    if (aExpression.isEmpty())
        return aReference;
    const QRegularExpression re(aExpression);
    if (!re.isValid())
        throw platform::Exception(platform::Format(
            QString::fromUtf8("Det reguljära uttrycket \"%s\" kan inte användas: %s"), {aExpression, re.errorString()}));
    const QRegularExpressionMatch m = re.match(aReference);
    return m.hasMatch() ? m.captured(1) : aReference;
}

TADOQuery* TData::PrepareKlarnaLookup(const QString& aField)
{
    TADOQuery& q = FKlarnaRefnoLookupQ;
    if (q.Active())
        return &q;
    if (!isColumnName(aField))
        throw platform::Exception(platform::Format(QString::fromUtf8("Fältet \"%s\" finns inte."), {aField}));
    q.SetSQL({QStringLiteral("select"), QStringLiteral("  doknr, doktyp, koppl_dok2, %1 as %2").arg(aField, kKlarnaColumn),
              QStringLiteral("from"), QStringLiteral("  oof"), QStringLiteral("where"),
              QStringLiteral("  doktyp in ('O', 'F')"), QStringLiteral("order by"), QStringLiteral("  %1,").arg(aField),
              QStringLiteral("  doktyp desc")});
    q.Open();
    // One pass: each reference is then found without walking the rows again. The first
    // row of a text wins, as the query's order puts orders before invoices.
    FKlarnaIndex.clear();
    const TField* column = q.FieldByName(kKlarnaColumn);
    int row = 1;
    for (q.First(); !q.Eof(); q.Next(), ++row) {
        const QString key = platform::Trim(column->AsString()).toLower();
        if (!FKlarnaIndex.contains(key))
            FKlarnaIndex.insert(key, row);
    }
    return &q;
}

void TData::OnRefNoConvert(bgc::TAGSrcFileType aFileType, QString& aRefNo, bgc::TAGConvertResult& ConvResult)
{
    const QString org = aRefNo;
    aRefNo = platform::Trim(aRefNo);
    QString column = QStringLiteral("doknr");
    int dataType = 3;
    QString expression;
    const auto orderColumn = [&](const TClientDataSet& settings) {
        const int id = settings.FieldByName(kOrdernrfalt)->AsInteger();
        if (FDibsOrdernrfalt.Locate(QStringLiteral("ID"), id)) {
            column = FDibsOrdernrfalt.FieldByName(QStringLiteral("OdbcFieldName"))->AsString();
            dataType = FDibsOrdernrfalt.FieldByName(QStringLiteral("DataType"))->AsInteger();
        }
    };
    switch (aFileType) {
    case bgc::sftDibs:
        expression = setting(FDibsInstallningar, kOrdernrRegExp);
        orderColumn(FDibsInstallningar);
        break;
    case bgc::sftKlarna:
        orderColumn(FKlarnaInstallningar);
        break;
    case bgc::sftBGMAX:
        expression = setting(FBGMAXInstallningar, kOrdernrRegExp);
        break;
    case bgc::sftXml:
        throw platform::Exception(platform::Format(QStringLiteral("%s - %s: Not implemented yet."),
                                                   {QStringLiteral("TData.OnRefNoConvert()"),
                                                    QStringLiteral("case aFileType of")}));
    default:
        break;
    }
    if (!isColumnName(column))
        throw platform::Exception(platform::Format(QString::fromUtf8("Fältet \"%s\" finns inte."), {column}));

    if (!expression.isEmpty())
        aRefNo = cleanedReference(expression, aRefNo);
    const QString value = dataType == 1 ? QLatin1Char('\'') + aRefNo + QLatin1Char('\'') : aRefNo;
    if (dataType == 3 && !isInteger(value)) {
        DoLogMessage(kLogWarning, false,
                     QString::fromUtf8("Referensnumret \"%s\" är inte ett nummer och behöver behandlas med ett "
                                       "reguljärt uttryck för att kunna matchas mot order/faktura."),
                     {value});
        aRefNo = org;
        return;
    }
    if (aRefNo.isEmpty()) {
        if (platform::Trim(org).isEmpty())
            DoLogMessage(kLogHeading, false, QString::fromUtf8("Referensen är blank och kommer inte att behandlas."));
        else
            DoLogMessage(kLogHeading, false,
                         QString::fromUtf8("Referensen \"%s\" blev blank efter behandling med det angivna reguljära "
                                           "uttrycket \"%s\"."),
                         {org, expression});
        aRefNo = org;
        return;
    }

    // The reference is bound, never written into the SQL text; only the column, taken
    // from the settings' own list, is.
    TADOQuery* query = &FRefNoLookupQ;
    bool found = false;
    try {
        DoLogMessage(kLogHeading, false, QString::fromUtf8("Söker efter referens \"%s\"..."), {value});
        // The window is pumped by time, not per reference: a report's thousands of
        // lookups would otherwise spend most of their time drawing it.
        foundation::Breathe();
        if (aFileType == bgc::sftKlarna) {
            query = PrepareKlarnaLookup(column);
            const auto it = FKlarnaIndex.constFind(aRefNo.toLower());
            found = it != FKlarnaIndex.constEnd();
            if (found)
                query->SetRecNo(it.value());
        } else {
            TADOQuery& q = FRefNoLookupQ;
            q.Close();
            q.SetSQL({QStringLiteral("select"), QStringLiteral("  doknr,"), QStringLiteral("  doktyp,"),
                      QStringLiteral("  koppl_dok2,"), QStringLiteral("  %1 as %2").arg(column, kKlarnaColumn),
                      QStringLiteral("from"), QStringLiteral("  oof"), QStringLiteral("where"),
                      QStringLiteral("  doktyp in ('O', 'F') and"), QStringLiteral("  ("),
                      QStringLiteral("    doknr = :referens or"), QStringLiteral("    %1 = :varde").arg(column),
                      QStringLiteral("  )"), QStringLiteral("order by"), QStringLiteral("  doktyp asc")});
            q.SetParam(QStringLiteral("referens"), aRefNo, platform::ftWideString);
            if (dataType == 3)
                q.SetParam(QStringLiteral("varde"), aRefNo.toLongLong(), platform::ftLargeint);
            else
                q.SetParam(QStringLiteral("varde"), aRefNo, platform::ftWideString);
            q.Open();
            const TField* key = q.FieldByName(kKlarnaColumn);
            for (q.First(); !q.Eof(); q.Next())
                if (platform::Trim(key->AsString()).compare(aRefNo, Qt::CaseInsensitive) == 0) {
                    found = true;
                    break;
                }
            if (!found)
                q.First();
        }
    } catch (const std::exception& e) {
        const auto* pe = dynamic_cast<const platform::Exception*>(&e);
        const QString sql = query->SQLText();
        FRefNoLookupQ.Close();
        throw platform::Exception(platform::Format(
            QString::fromUtf8("Ett fel uppstod när referensnumret skulle matchas mot en order/faktura i Visma "
                              "Administration:\r\n\r\n%s\r\n--- SQL ---\r\n%s"),
            {pe ? pe->message() : QString::fromUtf8(e.what()), sql}));
    }

    const QString orgTrimmed = platform::Trim(org);
    if (!found) {
        aRefNo = org;
        ConvResult = bgc::crNotFound;
        DoLogMessage(kLogHeading, true,
                     QString::fromUtf8("Referens \"%s\" hittades inte och har därför inte ändrats."), {orgTrimmed});
    } else {
        const QString doknr = platform::Trim(query->FieldByName(QStringLiteral("doknr"))->AsString());
        const QString doktyp = platform::Trim(query->FieldByName(QStringLiteral("doktyp"))->AsString());
        const TField* invoiceOf = query->FieldByName(QStringLiteral("koppl_dok2"));
        const qint64 invoice = invoiceOf->IsNull() ? 0 : qint64(invoiceOf->AsFloat());
        if (doktyp == QLatin1String("F")) {
            aRefNo = doknr;
            ConvResult = bgc::crInvoice;
            DoLogMessage(kLogHeading, true, QString::fromUtf8("Referens \"%s\" finns på faktura \"%s\"."),
                         {orgTrimmed, doknr});
        } else if (invoice > 0) {
            aRefNo = QString::number(invoice);
            ConvResult = bgc::crInvoice;
            DoLogMessage(kLogHeading, true,
                         QString::fromUtf8("Referens \"%s\" fanns på order \"%s\" kopplad till faktura \"%s\"."),
                         {orgTrimmed, doknr, aRefNo});
        } else {
            aRefNo = QStringLiteral("Ordernr:") + doknr;
            ConvResult = bgc::crOrderNoNoInvoice;
            DoLogMessage(kLogWarning, true, QString::fromUtf8("Referens \"%s\" fanns på order \"%s\" som saknar faktura."),
                         {orgTrimmed, doknr});
        }
    }
    FRefNoLookupQ.Close();
}

} // namespace app
