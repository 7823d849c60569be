#include "tests/appdata/AppFixture.h"

#include "platform/Ansi.h"
#include "engine/BGCAdkBankGiro.h"
#include "platform/SysUtils.h"
#include "tests/FileTestUtil.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>


using namespace apptest;
using platform::TClientDataSet;
using platform::TDataSet;

namespace {

const char* const kSelectable = "select f.doknr from oof f, kund k where f.doktyp = 'F' and f.ej_klar = 0 and "
                                "f.makul = 0 and k.kundnr = f.kundnr and ";

QStringList doknrOf(TDataSet& ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("doknr")->AsString();
    ds.First();
    return out;
}

} // namespace

class FaktureraTest : public DemoTest {
protected:
    QStringList selectable(const QString& conditions)
    {
        return strings(kSelectable + conditions + " order by f.doknr");
    }
    QStringList printed() { return strings("select doknr from oof where doktyp = 'F' and utsk = 1 order by doknr"); }
    QStringList printedOf(const QStringList& invoices)
    {
        QStringList out;
        for (const QString& nr : invoices)
            out << value("select utsk from oof where doktyp = 'F' and doknr = ?", {nr}).toString();
        return out;
    }
    // The message of what the run raises; empty when it raises nothing.
    QString failureOf(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const platform::Exception& e) {
            return e.message();
        }
        return {};
    }
    QStringList paymentOrder(const QString& name)
    {
        QFile f(toBgc() + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_FALSE(bytes.contains("\r\n\r\n"));
        return platform::SplitLines(platform::AnsiToString(bytes));
    }
};

TEST_F(FaktureraTest, UnprintedAutogiroInvoicesBecomeAPaymentOrderAndAreMarkedPrinted)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const QStringList before = printed();

    app::TADOQuery* invoices = data.GetNonPrintedInvoices();
    EXPECT_EQ(invoices->ParamValue("BetalningsVillkor").toString(), "AG%");
    const QStringList selected = doknrOf(*invoices);
    ASSERT_EQ(selected, selectable("f.utsk = 0 and f.betvillk like 'AG%'"));
    ASSERT_GE(selected.size(), 5);
    // Dates arrive as dates, the same as the API's.
    invoices->First();
    ASSERT_TRUE(data.AdkFakturor()->AdkNavFind(selected[0], true, true));
    EXPECT_EQ(invoices->FieldByName("forfallodag")->AsDateTime(),
              data.AdkFakturor()->FieldByAdkIndex(9)->AsDateTime());
    EXPECT_EQ(invoices->FieldByName("forfallodag")->DataType(), platform::ftDate);

    log.clear();
    const int count = data.SkapaAutoGiroUnderlag(*invoices);
    ASSERT_GT(count, 0);
    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    const QStringList lines = paymentOrder("BET_240315_1.txt");
    ASSERT_EQ(invoicesOfPaymentOrder(lines).size(), count);
    ASSERT_GT(lines.size(), count + 1) << "the demo has split invoices that do not divide evenly";
    EXPECT_EQ(lines[0], "0120240315AUTOGIRO" + QString(44, ' ') + "123456" + "0050501055" + "  ");
    for (const QString& l : lines) {
        EXPECT_EQ(l.size(), 80);
        EXPECT_TRUE(l.startsWith("01") || l.startsWith("82") || l.startsWith("32")) << l.toStdString();
    }

    // Exactly the invoices in the file were marked printed, all of them selected ones.
    const QStringList placed = invoicesOfPaymentOrder(lines);
    for (const QString& nr : placed)
        EXPECT_TRUE(selected.contains(nr)) << nr.toStdString();
    QStringList expectedPrinted = before + placed;
    std::sort(expectedPrinted.begin(), expectedPrinted.end(), [](const QString& a, const QString& b) {
        return a.toInt() < b.toInt();
    });
    EXPECT_EQ(printed(), expectedPrinted);

    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().icon, app::kLogHeading);
    EXPECT_EQ(log.front().text, u("--- Skapa underlag för fakturering via AutoGiro ---"));
    EXPECT_TRUE(texts(app::kLogDone).contains(QStringLiteral("%1 fakturor lades in i betalningsunderlaget.").arg(count)));
    EXPECT_EQ(log.back().icon, app::kLogDone);
    EXPECT_EQ(log.back().text, u("Betalningsunderlag \"BET_240315_1.txt\" ligger i mappen \"Till BGC\" och kan nu "
                                 "skickas till banken."));

    // Once printed they are not selected again; what is left cannot be placed either.
    const QStringList left = doknrOf(*data.GetNonPrintedInvoices());
    for (const QString& nr : placed)
        EXPECT_FALSE(left.contains(nr)) << nr.toStdString();
    log.clear();
    EXPECT_EQ(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 0);
    EXPECT_EQ(filesIn(toBgc()).size(), 1);
    EXPECT_EQ(log.back().icon, app::kLogNothingToDo);
    EXPECT_EQ(log.back().text, "Inga Autogiro fakturor fanns att behandla.");
}

TEST_F(FaktureraTest, IntervalsOfNumbersAndDueDatesTakePrintedInvoicesToo)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));

    const QString printedOne =
        value(QString(kSelectable) + "f.utsk = 1 and f.betvillk like 'AG%' order by f.doknr limit 1").toString();
    ASSERT_FALSE(printedOne.isEmpty());
    EXPECT_EQ(doknrOf(*data.GetInvoicesInNumberInterval(printedOne.toInt(), printedOne.toInt())),
              QStringList({printedOne}));
    EXPECT_EQ(doknrOf(*data.GetInvoicesInNumberInterval(1001, 1012)),
              selectable("f.betvillk like 'AG%' and f.doknr between 1001 and 1012"));
    EXPECT_TRUE(data.GetInvoicesInNumberInterval(1012, 1001)->IsEmpty());

    // A due date as both ends: that day's invoices, whatever the time of day given.
    const QString due =
        value(QString(kSelectable) + "f.betvillk like 'AG%' order by f.doknr limit 1 offset 2", {}).toString();
    const QString day = value("select datum2 from oof where doktyp = 'F' and doknr = ?", {due}).toString();
    const platform::TDateTime d0 = platform::FromQDate(QDate::fromString(day, Qt::ISODate));
    const QStringList thatDay = selectable(QStringLiteral("f.betvillk like 'AG%' and f.datum2 = '%1'").arg(day));
    ASSERT_TRUE(thatDay.contains(due));
    EXPECT_EQ(doknrOf(*data.GetInvoicesInDateInterval(d0, d0)), thatDay);
    EXPECT_EQ(doknrOf(*data.GetInvoicesInDateInterval(d0 + 0.75, d0 + 0.25)), thatDay);
    EXPECT_FALSE(doknrOf(*data.GetInvoicesInDateInterval(d0 + 1, d0 + 400)).contains(due));
    EXPECT_EQ(doknrOf(*data.GetInvoicesInDateInterval(d0 - 400, d0 + 400)),
              selectable(QStringLiteral("f.betvillk like 'AG%' and f.datum2 between date('%1', '-400 days') and "
                                        "date('%1', '+400 days')").arg(day)));

    // Two runs on one day: two files.
    data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1006));
    data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1007, 1012));
    EXPECT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt", "BET_240315_2.txt"}));
}

// Mended: an interval placed invoices of an earlier payment order again without a word.
TEST_F(FaktureraTest, AnIntervalPlacesInvoicesOfAnEarlierOrderAgainOnlyWhenTheUserSaysSo)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    exec("UPDATE oof SET utsk = 0 WHERE doktyp = 'F' AND doknr BETWEEN 1001 AND 1012");
    platform::ScriptedDialogService& answers = *env->dialogs;

    data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1006));
    EXPECT_TRUE(answers.messages.empty()) << "nothing of the interval was in an order";
    const QStringList first = invoicesOfPaymentOrder(paymentOrder("BET_240315_1.txt"));
    ASSERT_GE(first.size(), 2);
    const QString question =
        u("%1 fakturor i urvalet finns redan i ett betalningsunderlag. Ta med dem igen?").arg(first.size());

    // No (also what a run without anyone to answer takes): the earlier order's invoices
    // are left out, the rest placed.
    QStringList second;
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered No" : "nobody to answer");
        answers.messages.clear();
        log.clear();
        if (answered)
            answers.pushMessage(platform::mrNo);
        exec("UPDATE oof SET utsk = 0 WHERE doktyp = 'F' AND doknr BETWEEN 1007 AND 1012");
        QFile::remove(toBgc() + "BET_240315_2.txt");
        data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1012));
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text, question);
        EXPECT_EQ(answers.messages[0].type, platform::MsgDlgType::mtConfirmation);
        EXPECT_EQ(answers.messages[0].defaultButton, std::optional(platform::mbNo));
        second = invoicesOfPaymentOrder(paymentOrder("BET_240315_2.txt"));
        EXPECT_FALSE(second.isEmpty());
        for (const QString& nr : first)
            EXPECT_FALSE(second.contains(nr)) << nr.toStdString();
        EXPECT_TRUE(texts(app::kLogInfo).contains(
            u("%1 fakturor som redan finns i ett betalningsunderlag togs inte med: %2 och %3.")
                .arg(first.size())
                .arg(first.mid(0, first.size() - 1).join(", "), first.last())))
            << allTexts().join('\n').toStdString();
        EXPECT_EQ(doknrOf(*data.GetInvoicesInNumberInterval(1001, 1012)),
                  selectable("f.betvillk like 'AG%' and f.doknr between 1001 and 1012"))
            << "the selection keeps no filter";
    }

    // Yes: both orders' invoices again, and the log names them.
    answers.messages.clear();
    log.clear();
    answers.pushMessage(platform::mrYes);
    data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1012));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text,
              u("%1 fakturor i urvalet finns redan i ett betalningsunderlag. Ta med dem igen?")
                  .arg(first.size() + second.size()));
    const QStringList both = first + second;
    EXPECT_EQ(invoicesOfPaymentOrder(paymentOrder("BET_240315_3.txt")), both);
    EXPECT_TRUE(texts(app::kLogWarning).contains(
        u("Fakturor som redan fanns i ett betalningsunderlag och lades in igen: %1.").arg(both.join(", "))));

    // One invoice: said in the singular.
    answers.messages.clear();
    log.clear();
    exec("UPDATE oof SET utsk = 0 WHERE doktyp = 'F' AND doknr BETWEEN 1001 AND 1012 AND doknr <> ?", {first[0]});
    data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1012));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, u("1 faktura i urvalet finns redan i ett betalningsunderlag. Ta med den igen?"));
    EXPECT_TRUE(texts(app::kLogInfo).contains(u("1 faktura som redan finns i ett betalningsunderlag togs inte med: %1.")
                                                  .arg(first[0])));
}

// Mended: nothing moved in the window while tens of thousands of invoices were marked.
TEST_F(FaktureraTest, MarkingReportsItsProgressByTimeNotPerInvoice)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    std::vector<std::pair<int, int>> reported;
    QObject::connect(&data, &app::TData::MarkingProgress, [&](int marked, int count) {
        reported.emplace_back(marked, count);
    });
    const int placed = data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices());
    ASSERT_GE(placed, 3);
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported.front(), std::pair(0, placed));
    EXPECT_EQ(reported.back(), std::pair(placed, placed));
    for (size_t i = 1; i < reported.size(); ++i)
        EXPECT_LE(reported[i - 1].first, reported[i].first);
    EXPECT_LT(reported.size(), size_t(placed) + 1) << "these marks take less than the reporting interval";
}

TEST_F(FaktureraTest, ThePaymentTermsSettingBecomesALikePattern)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const struct {
        const char* setting;
        const char* parameter;
    } cases[] = {{"AG*", "AG%"}, {"*AG*", "%AG%"}, {"AG", "AG"}, {"AG_K*", "AG_K%"}};
    for (const auto& c : cases) {
        TClientDataSet* ag = data.AutoGiroInstallningar();
        ag->Edit();
        ag->FieldByName("Betalningsvillkor")->SetAsString(c.setting);
        ag->Post();
        app::TADOQuery* q = data.GetNonPrintedInvoices();
        EXPECT_EQ(q->ParamValue("BetalningsVillkor").toString(), c.parameter);
        EXPECT_EQ(doknrOf(*q), selectable(QStringLiteral("f.utsk = 0 and f.betvillk like '%1'").arg(c.parameter)))
            << c.setting;
    }
    // Without a star exactly that code.
    EXPECT_FALSE(doknrOf(*data.GetInvoicesInNumberInterval(1001, 1030)).isEmpty());
    for (const QVariant& v : column(kSelectable + QString("f.betvillk like 'AG' and f.doknr between 1001 and 1030")))
        EXPECT_EQ(value("select betvillk from oof where doktyp = 'F' and doknr = ?", {v}).toString(), "AG");
}

TEST_F(FaktureraTest, InvoiceNumbersFromAFile)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    exec("UPDATE oof SET kundnr = '9999' WHERE doktyp = 'F' AND doknr = 1003");
    const QString file = path("fakturor.txt");
    platform::SaveLinesToFile(file, {u("1002\tnågot annat\t2024-13-45"), "1001", "999", "", "1003", "1001", "1001"});

    TClientDataSet* cds = data.PrepareImportInvoices(file);
    EXPECT_EQ(doknrOf(*cds), QStringList({"1001", "1002"}));
    EXPECT_EQ(texts(app::kLogError),
              QStringList({u("Fakturanr \"999\" kunde inte hittas i systemet."),
                           u("Hittade inte någon kund med kundnr \"9999\" som angetts på faktura \"1003\".")}));
    // Listed three times, debited once.
    EXPECT_EQ(texts(app::kLogWarning), QStringList({u("Fakturanr \"1001\" står flera gånger i filen och tas med en gång.")}));

    // Filled from the invoice and its customer as the API reads them.
    cds->First();
    const QSqlQuery row = [&] {
        QSqlQuery q(sql());
        q.exec("select f.datum2, f.saldo, f.betvillk, f.fkttyp, f.h_skvhus, k.kundnr, k.namn, k.anm2, k.orgnr "
               "from oof f, kund k where f.doktyp = 'F' and f.doknr = 1001 and k.kundnr = f.kundnr");
        q.next();
        return q;
    }();
    EXPECT_EQ(platform::ToQDate(cds->FieldByName("FORFALLODAG")->AsDateTime()),
              QDate::fromString(row.value(0).toString(), Qt::ISODate));
    EXPECT_DOUBLE_EQ(cds->FieldByName("SALDO")->AsFloat(), row.value(1).toDouble());
    EXPECT_EQ(cds->FieldByName("BETVILLK")->AsString(), row.value(2).toString());
    EXPECT_EQ(cds->FieldByName("FAKTURATYP")->AsString(), row.value(3).toString());
    EXPECT_EQ(cds->FieldByName("h_skvhus")->AsBoolean(), row.value(4).toInt() != 0);
    EXPECT_EQ(cds->FieldByName("KUNDNR")->AsString(), row.value(5).toString());
    EXPECT_EQ(cds->FieldByName("NAMN")->AsString(), row.value(6).toString());
    EXPECT_EQ(cds->FieldByName("ANM2")->AsString(), row.value(7).toString());
    EXPECT_EQ(cds->FieldByName("ORGNR")->AsString(), row.value(8).toString());

    // The engine takes the file's invoices as it takes the query's.
    EXPECT_EQ(data.SkapaAutoGiroUnderlag(*cds), 2);
    EXPECT_EQ(invoicesOfPaymentOrder(paymentOrder("BET_240315_1.txt")), QStringList({"1001", "1002"}));

    // A first column that is no number ends the import with the field's error.
    platform::SaveLinesToFile(file, {"1001", "tusen"});
    EXPECT_THROW(data.PrepareImportInvoices(file), platform::EConvertError);
}

TEST_F(FaktureraTest, WithoutThePrivateCustomerNumberNothingIsWrittenAndNothingMarked)
{
    writeIni("AutoGiro", "Kundnr Privat", "0");
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const QStringList before = strings("select doknr || ':' || utsk from oof where doktyp = 'F' order by doknr");
    app::TADOQuery* invoices = data.GetNonPrintedInvoices();
    ASSERT_FALSE(invoices->IsEmpty());

    log.clear();
    EXPECT_EQ(data.SkapaAutoGiroUnderlag(*invoices), 0);
    EXPECT_EQ(texts(app::kLogWarning),
              QStringList({u("För att kunna debitera PlusGiro eller bankkonton måste kundnummer för Autogiro Privat "
                             "vara ifyllt i inställningarna.")}));
    EXPECT_TRUE(filesIn(toBgc()).isEmpty());
    EXPECT_EQ(strings("select doknr || ':' || utsk from oof where doktyp = 'F' order by doknr"), before);
}

TEST_F(FaktureraTest, AFolderThatCannotTakeTheFileStopsTheRunBeforeAnythingIsMarked)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const QStringList before = printed();
    ASSERT_TRUE(QDir(toBgc()).removeRecursively());
    QFile blocker(filesRoot() + "Till BGC");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_THROW(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), platform::Exception);
    EXPECT_EQ(printed(), before);
}

// A notice goes out once its invoice is in a published payment order and marked printed,
// never for an invoice the order lost on the way.
TEST_F(FaktureraTest, PaymentNoticesGoOutOnlyForThePublishedOrderAndWhenTheMailSettingsSaySo)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        if (on)
            writeIni("Mail Template", "Invoice Send Mail", "1");
        app::TData& data = create();
        ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
        EXPECT_EQ(data.InvoiceSendMail(), on);
        QStringList noticed;
        QStringList seenAtNotice;   // the order's files and the invoice's mark, as each notice left
        data.setPaymentNoticeSender([&](int nr) {
            noticed << QString::number(nr);
            seenAtNotice << filesIn(toBgc()).join(' ') + " utsk=" + printedOf({QString::number(nr)}).join(QString());
        });
        if (on)
            inject("AdkUpdate", 112);   // the first mark fails: that invoice leaves the order
        const QString failure = failureOf(
            [&] { data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(on ? 1001 : 1016, on ? 1015 : 1030)); });
        EXPECT_EQ(failure.isEmpty(), !on) << failure.toStdString();
        const QStringList files = filesIn(toBgc());
        const QStringList inFile = invoicesOfPaymentOrder(paymentOrder(files.last()));
        ASSERT_GT(inFile.size(), 0);
        EXPECT_EQ(noticed, on ? inFile : QStringList());
        EXPECT_EQ(seenAtNotice, on ? QStringList(inFile.size(), files.join(' ') + " utsk=1") : QStringList());
        QStringList placed;
        for (const bgc::TLagdFaktura& f : data.BG()->LagdaFakturor())
            placed << QString::number(f.doknr);
        EXPECT_EQ(placed.size(), inFile.size() + (on ? 1 : 0)) << "one mark failed";
    }
}

TEST_F(FaktureraTest, TheDebugSwitchWritesTheSelectionBesideTheProgram)
{
    foundation::SetCommandLine({path("app/AutoGiro"), "-DEBUG"});
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    app::TADOQuery* invoices = data.GetInvoicesInNumberInterval(1001, 1010);
    const int rows = invoices->RecordCount();
    data.SkapaAutoGiroUnderlag(*invoices);
    EXPECT_EQ(platform::LoadLinesFromFile(path("app/Fakturor info.txt")), QStringList({"Betalningsvillkor = AG%"}));
    EXPECT_EQ(platform::LoadLinesFromFile(path("app/Fakturor.txt")).size(), rows);
}

// --- The marks and the file always agree ------------------------------------------------

// A mark that fails takes its invoice out of the file (a split invoice's two records
// alike); the file is published with the rest and the run fails naming the invoice and
// why (the log may be on the same full disk), and the next run places the invoice.
TEST_F(FaktureraTest, AnInvoiceWhoseMarkFailsIsTakenOutOfTheFileAndTheRunFails)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const QStringList before = printed();
    app::TADOQuery* invoices = data.GetNonPrintedInvoices();
    const QStringList selected = doknrOf(*invoices);

    inject("AdkUpdate", 112);   // the first mark
    const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*invoices); });
    const QRegularExpression named(u("^Fakturan (\\d+) kunde inte markeras som utskriven och togs inte med i något "
                                     "betalningsunderlag\\.\r\n(.+)$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = named.match(failure);
    ASSERT_TRUE(m.hasMatch()) << failure.toStdString();
    const QString left = m.captured(1);
    EXPECT_TRUE(selected.contains(left));
    const QStringList all = allTexts();
    const qsizetype told =
        all.indexOf(u("Det gick inte att markera faktura \"%1\" som utskriven på grund av följande fel:").arg(left));
    ASSERT_GE(told, 0);
    EXPECT_EQ(m.captured(2), all.value(told + 1)) << "the reason the log gave";

    ASSERT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
    const QStringList inFile = invoicesOfPaymentOrder(paymentOrder("BET_240315_1.txt"));
    EXPECT_FALSE(inFile.contains(left));
    EXPECT_EQ(printedOf({left}), QStringList({"0"}));
    EXPECT_EQ(printedOf(inFile), QStringList(inFile.size(), "1"));
    EXPECT_EQ(printed().size(), before.size() + inFile.size());
    // Published, then failed: the file's lines before the error.
    EXPECT_EQ(log.back().icon, app::kLogError);
    EXPECT_EQ(log.back().text, failure);
    EXPECT_TRUE(texts(app::kLogDone).contains(u("%1 fakturor lades in i betalningsunderlaget.").arg(inFile.size())));

    log.clear();
    EXPECT_EQ(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 1);
    EXPECT_EQ(invoicesOfPaymentOrder(paymentOrder("BET_240315_2.txt")), QStringList({left}));
    EXPECT_EQ(printedOf({left}), QStringList({"1"}));
}

// Another program holds the company's database while the marks run: the marks that wait
// in vain leave their invoices out of the file, the others are made once it lets go.
TEST_F(FaktureraTest, ADatabaseLockedWhileTheMarksRunLeavesTheirInvoicesOut)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", name);
        other.setDatabaseName(company() + "/company.db");
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE")) << lock.lastError().text().toStdString();
        data.setOnLogMessage([&](QObject*, int icon, bool updateLast, const QString& msg) {
            log.push_back({icon, updateLast, msg});
            if (msg.startsWith(u("Det gick inte att markera faktura")) && other.transaction() == false)
                QSqlQuery(other).exec("COMMIT");
        });
        app::TADOQuery* invoices = data.GetInvoicesInNumberInterval(1001, 1010);
        const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*invoices); });
        EXPECT_TRUE(failure.contains(u("kunde inte markeras som utskriven och togs inte med i något "
                                       "betalningsunderlag.\r\n")))
            << failure.toStdString();
        other.close();
    }
    QSqlDatabase::removeDatabase(name);

    // The first mark waited in vain; the lock went with its failure.
    const QStringList marks = texts(app::kLogError).filter(u("Det gick inte att markera faktura"));
    ASSERT_EQ(marks.size(), 1);
    const QString left = marks.at(0).section('"', 1, 1);
    EXPECT_EQ(marks.at(0), u("Det gick inte att markera faktura \"%1\" som utskriven på grund av följande fel:").arg(left));
    const QStringList inFile = invoicesOfPaymentOrder(paymentOrder("BET_240315_1.txt"));
    EXPECT_FALSE(inFile.contains(left));
    EXPECT_FALSE(inFile.isEmpty());
    EXPECT_EQ(printedOf(inFile), QStringList(inFile.size(), "1"));
    EXPECT_EQ(printedOf({left}), QStringList({"0"}));

    // The next run places it.
    EXPECT_EQ(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()) > 0, true);
    EXPECT_TRUE(invoicesOfPaymentOrder(paymentOrder("BET_240315_2.txt")).contains(left));
}

// A disk too full for the file: nothing is marked, no file is left, and the run fails
// saying why.
TEST_F(FaktureraTest, AFullDiskLeavesNoFileAndNothingMarked)
{
    const QStringList before = printed();
    const int verdict = testenv::RunInChild([] { return true; }, [this] {
        app::TData& data = d();
        if (!data.ConnectToAdmin({}, {}, {}))
            return 10;
        app::TADOQuery* invoices = data.GetNonPrintedInvoices();
        // The company's own writes are done: only the payment order meets the limit.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{};
        ::getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = 1024;
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            return 11;
        const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*invoices); });
        return failure.contains(u("större än vad som tillåts")) && failure.contains(u("Ingen faktura har markerats"))
                   ? 0
                   : 12;
    });
    EXPECT_EQ(verdict, 0);
    EXPECT_TRUE(QDir(toBgc()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(printed(), before);

    // With room on the disk the same invoices go out.
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    EXPECT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 0);
    EXPECT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt"}));
}

// The disk fills while the invoices of a payment order are marked (a tmpfs of its own for
// "Till BGC", filled as the marks begin), and a failed mark takes its invoice out of the
// file, which cannot be saved again: the run says how many invoices are already marked and
// that the next "Fakturera" finishes the file.
TEST_F(FaktureraTest, AFullDiskWhileMarkingSaysWhatIsMarkedAndWhatFinishesIt)
{
    const QString folder = toBgc();
    const int verdict = testenv::RunInChild([] { return true; }, [&] {
        app::TData& data = d();
        if (!data.ConnectToAdmin({}, {}, {}))
            return 10;
        if (!testenv::MountSmallDiskOver(folder))
            return 20;
        QObject::connect(&data, &app::TData::MarkingProgress, [&](int aMarked, int) {
            if (aMarked != 0)
                return;
            testenv::FillDisk(folder);
        });
        inject("AdkUpdate", 112);   // the first mark fails: its invoice leaves the file
        const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1015)); });
        const QStringList inFile = invoicesOfPaymentOrder(paymentOrder("BET_240315_1.txt.ofullbordad"));
        const QString expected = u("Disken är full.\r\n%1 fakturor har redan markerats som utskrivna. Nästa \"Fakturera\" "
                                   "slutför betalningsunderlaget \"BET_240315_1.txt\".")
                                     .arg(inFile.size() - 1);
        if (!failure.endsWith(expected)) {
            std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
            return 12;
        }
        return printedOf(inFile.mid(1)) == QStringList(inFile.size() - 1, "1") ? 0 : 13;
    });
    if (verdict == 20)
        GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(verdict, 0);
}

// A payment order an interrupted run left unfinished is finished by the next run before
// anything else: its invoices marked, those whose mark fails taken out, the file
// published under the name it was given.
TEST_F(FaktureraTest, AnUnfinishedPaymentOrderIsFinishedFirst)
{
    const struct {
        const char* what;
        bool marking;          // the setting "Markera utskriven"
        bool failFirstMark;    // the recovery's first mark fails
        bool selectNothing;    // the run after it has nothing of its own
    } cases[] = {
        {"marks", true, false, false},
        {"a mark fails, the run places it", true, true, false},
        {"a mark fails, nothing else to do", true, true, true},
        {"no marks", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : QDir(toBgc()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(toBgc() + f);
        exec("UPDATE oof SET utsk = 0 WHERE doktyp = 'F' AND doknr BETWEEN 1001 AND 1015");
        // An interrupted run: its whole file saved, one mark made.
        app::TData& first = create();
        ASSERT_TRUE(first.ConnectToAdmin({}, {}, {}));
        TClientDataSet* ag = first.AutoGiroInstallningar();
        ag->Edit();
        ag->FieldByName("Markera utskriven")->SetAsBoolean(false);
        ag->Post();
        first.SkapaAutoGiroUnderlag(*first.GetInvoicesInNumberInterval(1001, 1015));
        ASSERT_TRUE(QFile::rename(toBgc() + "BET_240315_1.txt", toBgc() + "BET_240315_1.txt.ofullbordad"));
        const QByteArray bytes = testenv::ReadBytes(toBgc() + "BET_240315_1.txt.ofullbordad");
        const QStringList interrupted = invoicesOfPaymentOrder(platform::SplitLines(platform::AnsiToString(bytes)));
        ASSERT_GE(interrupted.size(), 3);
        exec("UPDATE oof SET utsk = 1 WHERE doktyp = 'F' AND doknr = ?", {interrupted[0]});
        // A name of its own: no other run takes its number.
        EXPECT_EQ(first.CheckFileName(toBgc(), "BET_", "", ".txt"), toBgc() + "BET_240315_2.txt");

        app::TData& data = create();
        ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
        if (!c.marking) {
            ag = data.AutoGiroInstallningar();
            ag->Edit();
            ag->FieldByName("Markera utskriven")->SetAsBoolean(false);
            ag->Post();
        }
        const QStringList printedBefore = printed();
        app::TADOQuery* invoices =
            c.selectNothing ? data.GetInvoicesInNumberInterval(1, 0) : data.GetNonPrintedInvoices();
        log.clear();
        if (c.failFirstMark)
            inject("AdkUpdate", 112);
        const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*invoices); });

        const QString failed = c.failFirstMark ? interrupted[1] : QString();
        QStringList finished = interrupted;
        finished.removeAll(failed);
        EXPECT_EQ(failure.isEmpty(), !c.selectNothing);
        if (!failure.isEmpty()) {
            EXPECT_TRUE(failure.startsWith(u("Fakturan %1 kunde inte markeras som utskriven och togs inte med i något "
                                             "betalningsunderlag.\r\n").arg(failed)))
                << failure.toStdString();
        }
        ASSERT_TRUE(QFile::exists(toBgc() + "BET_240315_1.txt"));
        EXPECT_FALSE(QFile::exists(toBgc() + "BET_240315_1.txt.ofullbordad"));
        const QStringList published = invoicesOfPaymentOrder(paymentOrder("BET_240315_1.txt"));
        EXPECT_EQ(published, finished);
        if (!c.failFirstMark) {
            EXPECT_EQ(testenv::ReadBytes(toBgc() + "BET_240315_1.txt"), bytes);
        }
        EXPECT_TRUE(allTexts().contains(u("Betalningsunderlaget \"BET_240315_1.txt\" från en avbruten körning har "
                                          "slutförts med %1 fakturor och ligger i mappen \"Till BGC\".")
                                            .arg(finished.size())));
        // Each invoice it marks is named, the one marked before it not.
        QStringList named;
        for (const QString& nr : interrupted)
            if (allTexts().contains(u("Fakturanr \"%1\" från en avbruten körning har markerats som utskriven.").arg(nr)))
                named << nr;
        const QStringList marked = c.marking ? finished.mid(1) : QStringList();
        EXPECT_EQ(named, marked);
        // Before anything else: after the heading, a failed mark's two lines and the marks.
        EXPECT_EQ(allTexts().indexOf(QRegularExpression(u("Betalningsunderlaget .* avbruten körning .*"))),
                  (c.failFirstMark ? 3 : 1) + marked.size());

        // What the run placed of its own is in a second file, none of it twice.
        QStringList inFiles = published;
        if (QFile::exists(toBgc() + "BET_240315_2.txt"))
            inFiles += invoicesOfPaymentOrder(paymentOrder("BET_240315_2.txt"));
        EXPECT_EQ(inFiles.removeDuplicates(), 0);
        if (c.marking) {
            // Selected again after the marks: no invoice of the finished file comes up.
            EXPECT_FALSE(allTexts().join('\n').contains(u("finns redan i betalningsunderlaget")));
            // The marks and the files agree.
            QStringList marked = printed();
            for (const QString& nr : printedBefore)
                marked.removeAll(nr);
            QStringList expected = inFiles;
            for (const QString& nr : printedBefore)
                expected.removeAll(nr);
            std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.toInt() < b.toInt(); });
            EXPECT_EQ(marked, expected);
            EXPECT_EQ(printedOf({failed.isEmpty() ? interrupted[2] : failed}),
                      QStringList({c.failFirstMark && c.selectNothing ? "0" : "1"}));
        } else {
            EXPECT_EQ(printed(), printedBefore);
        }
    }
}

// An unfinished payment order whose final name another file took (an older version let a
// second company publish under it) is published under the next free number, and the
// notices of its invoices go out; the other file stays as it is.
TEST_F(FaktureraTest, AnUnfinishedOrderWhoseNameIsTakenIsPublishedUnderTheNextFreeNumber)
{
    app::TData& first = d();
    ASSERT_TRUE(first.ConnectToAdmin({}, {}, {}));
    TClientDataSet* ag = first.AutoGiroInstallningar();
    ag->Edit();
    ag->FieldByName("Markera utskriven")->SetAsBoolean(false);
    ag->Post();
    first.SkapaAutoGiroUnderlag(*first.GetInvoicesInNumberInterval(1001, 1010));
    ASSERT_TRUE(QFile::rename(toBgc() + "BET_240315_1.txt", toBgc() + "BET_240315_1.txt.ofullbordad"));
    const QByteArray bytes = testenv::ReadBytes(toBgc() + "BET_240315_1.txt.ofullbordad");
    const QStringList interrupted = invoicesOfPaymentOrder(platform::SplitLines(platform::AnsiToString(bytes)));
    ASSERT_GE(interrupted.size(), 3);
    testenv::WriteBytes(toBgc() + "BET_240315_1.txt", "another company's order\r\n");

    writeIni("Mail Template", "Invoice Send Mail", "1");
    app::TData& data = create();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    QStringList noticed;
    data.setPaymentNoticeSender([&](int nr) { noticed << QString::number(nr); });
    log.clear();
    const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1, 0)); });
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(testenv::ReadBytes(toBgc() + "BET_240315_1.txt"), QByteArray("another company's order\r\n"));
    EXPECT_EQ(testenv::ReadBytes(toBgc() + "BET_240315_2.txt"), bytes);
    EXPECT_EQ(filesIn(toBgc()), QStringList({"BET_240315_1.txt", "BET_240315_2.txt"}));
    EXPECT_EQ(QDir(toBgc()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_TRUE(allTexts().contains(u("Det finns redan en fil med namnet \"BET_240315_1.txt\" i mappen \"Till BGC\". "
                                      "Filen \"BET_240315_1.txt.ofullbordad\" fick namnet \"BET_240315_2.txt\".")))
        << allTexts().join('\n').toStdString();
    EXPECT_TRUE(allTexts().contains(u("Betalningsunderlaget \"BET_240315_2.txt\" från en avbruten körning har "
                                      "slutförts med %1 fakturor och ligger i mappen \"Till BGC\".")
                                        .arg(interrupted.size())));
    EXPECT_EQ(noticed, interrupted);
    EXPECT_EQ(printedOf(interrupted), QStringList(interrupted.size(), "1"));
}

// What is not a payment order of ours stays as it is, and nothing else is done.
TEST_F(FaktureraTest, AnUnfinishedFileThatIsNoPaymentOrderStopsTheRun)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    const QStringList before = printed();
    const QByteArray junk("82 inte en betalningspost\r\n");
    testenv::WriteBytes(toBgc() + "BET_240314_3.txt.ofullbordad", junk);
    const QString failure = failureOf([&] { data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()); });
    EXPECT_EQ(failure, u("Filen \"BET_240314_3.txt.ofullbordad\" i mappen \"Till BGC\" är inget betalningsunderlag "
                         "som kan slutföras. Kontrollera den och ta bort den innan du fakturerar igen."));
    EXPECT_EQ(QDir(toBgc()).entryList(QDir::Files | QDir::Hidden), QStringList({"BET_240314_3.txt.ofullbordad"}));
    EXPECT_EQ(testenv::ReadBytes(toBgc() + "BET_240314_3.txt.ofullbordad"), junk);
    EXPECT_EQ(printed(), before);
}

// Mended: "12ab-x" as our bankgiro number was written as 0000000012 into every record of
// the payment order, and its invoices were marked printed. What the number may hold is
// judged before anything is written, marked or moved; the hyphens and blanks of a good one
// are the engine's to drop.
TEST_F(FaktureraTest, ABankgiroSettingThatIsNoNumberStopsTheOrderAndTheMandateRequestBeforeAnythingChanges)
{
    app::TData& data = d();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    exec("UPDATE kund SET anm2 = kundnr, pgiro = '12345-6' WHERE betvillk IN ('BAG', 'MAG')");
    // An order an earlier run left unfinished is not finished either.
    const QByteArray unfinished("01 ofullbordad\r\n");
    testenv::WriteBytes(toBgc() + "BET_240314_1.txt.ofullbordad", unfinished);
    const QStringList printedBefore = printed();
    const QStringList termsBefore = strings("select kundnr || betvillk from kund order by kundnr");
    ASSERT_FALSE(strings("select kundnr from kund where betvillk in ('BAG', 'MAG')").isEmpty());
    const struct {
        const char* stored;
        const char* failure;
    } cases[] = {
        {"12ab-x", "Vårt Bankgironr \"12ab-x\" i inställningarna är inget bankgironummer: det ska ha 7 eller 8 "
                   "siffror. Rätta det under Alternativ, Inställningar."},
        {"123456", "Vårt Bankgironr \"123456\" i inställningarna är inget bankgironummer: det ska ha 7 eller 8 "
                   "siffror. Rätta det under Alternativ, Inställningar."},
        {"1234-56789", "Vårt Bankgironr \"1234-56789\" i inställningarna är inget bankgironummer: det ska ha 7 eller "
                       "8 siffror. Rätta det under Alternativ, Inställningar."},
        {"", "Vårt Bankgironr är inte ifyllt i inställningarna. Fyll i det under Alternativ, Inställningar."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // As the settings dialog leaves it (an empty value in the file would keep the last).
        platform::TClientDataSet& settings = *data.AutoGiroInstallningar();
        settings.Edit();
        settings.FieldByName("BankGironr")->SetAsString(u(c.stored));
        settings.Post();
        log.clear();
        EXPECT_EQ(failureOf([&] { data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()); }), u(c.failure));
        EXPECT_EQ(failureOf([&] { data.SkapaMedgivandefil(); }), u(c.failure));
        EXPECT_EQ(texts(app::kLogError), QStringList({u(c.failure), u(c.failure)}));
        EXPECT_EQ(QDir(toBgc()).entryList(QDir::Files | QDir::Hidden), QStringList({"BET_240314_1.txt.ofullbordad"}));
        EXPECT_EQ(testenv::ReadBytes(toBgc() + "BET_240314_1.txt.ofullbordad"), unfinished);
        EXPECT_EQ(printed(), printedBefore);
        EXPECT_EQ(strings("select kundnr || betvillk from kund order by kundnr"), termsBefore);
    }

    // Hyphens and blanks between the digits: the opening record carries the digits alone
    // in its columns 69-78.
    QFile::remove(toBgc() + "BET_240314_1.txt.ofullbordad");
    writeIni("AutoGiro", "BankGironr", "5050 - 1055");
    data.LoadSettings();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    EXPECT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 0);
    const QStringList order = paymentOrder("BET_240315_1.txt");
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(order[0].mid(68, 10), "0050501055");
    EXPECT_EQ(data.SkapaMedgivandefil() > 0, true);
    EXPECT_EQ(platform::LoadLinesFromFile(toBgc() + "MEDG_240315_1.txt").value(1).mid(2, 10), "0050501055");
}
