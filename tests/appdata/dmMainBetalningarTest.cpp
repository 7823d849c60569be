// Payment reports on a demo company: the whole road (invoice, Bankgirot's answer, read and
// book), duplicates asked about, refused debits, conversion into "Till Admin", the Dibs,
// Klarna and Handelsbanken exports, and the reference lookup with hostile references.
#include "tests/appdata/AppFixture.h"

#include "engine/BGCAdkBankGiro.h"
#include "foundation/BreatheUnit.h"
#include "platform/Ansi.h"
#include "platform/SysUtils.h"
#include "standin/bgc/BgcAnswer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <set>
#include <tuple>

using namespace apptest;

namespace {

using Booked = std::tuple<int, QString, qint64>;   // invoice, date, öre

const QString kDuplicateQuestionStart = u("Det finns betalningar i den här filen");

class Reports : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        // The demo's order 100001 has invoice 1001; this one has none.
        exec("INSERT INTO oof (doktyp, doknr, koppl_dok2, kundnr, erorder) VALUES ('O', 100002, 0, '1001', 'W5001')");
    }
    QString fromBgc() const { return filesRoot() + u("Från BGC/"); }
    QString toAdmin() const { return filesRoot() + u("Till Admin/"); }
    QString processed() const { return fromBgc() + u("Behandlade/"); }

    QString put(const QString& name, const QStringList& lines)
    {
        QDir().mkpath(fromBgc());
        platform::SaveLinesToFile(fromBgc() + name, lines);
        return fromBgc() + name;
    }
    QString putUtf8(const QString& name, const char* text)
    {
        return put(name, platform::SplitLines(u(text)));
    }

    app::TData& connected()
    {
        app::TData& data = d();
        EXPECT_TRUE(data.ConnectToAdmin({}, {}, {}));
        return data;
    }

    // One file as the main window runs it: the run's start and end around it.
    bool run(const QString& file, bool convert)
    {
        app::TData& data = d();
        data.BeginReportRun();
        struct End {
            app::TData& data;
            ~End() { data.EndReportRun(); }
        } end{data};
        return data.ProcessReportFile(file, convert);
    }

    int lastPayment() { return value("SELECT coalesce(max(inbetnr), 0) FROM kundinbet").toInt(); }
    std::multiset<Booked> bookedSince(int inbetnr)
    {
        std::multiset<Booked> out;
        QSqlQuery q(sql());
        q.prepare("SELECT faktnr, datum, beloppinh, betsatt FROM kundinbet WHERE inbetnr > ?");
        q.addBindValue(inbetnr);
        EXPECT_TRUE(q.exec());
        while (q.next()) {
            EXPECT_EQ(q.value(3).toString(), "BG");
            out.insert({q.value(0).toInt(), q.value(1).toString(), qRound64(q.value(2).toDouble() * 100)});
        }
        return out;
    }
    // The approved debits and payouts of a report: what booking must have put into the
    // company (a payout as a negative payment).
    static std::multiset<Booked> approvedPayments(const QStringList& report)
    {
        std::multiset<Booked> out;
        for (const QString& l : report)
            if ((l.startsWith("82") || l.startsWith("32")) && l.mid(79, 1) == "0") {
                const QString d = l.mid(2, 8);
                const qint64 ore = l.mid(31, 12).toLongLong();
                out.insert({l.mid(53, 16).trimmed().toInt(), d.left(4) + "-" + d.mid(4, 2) + "-" + d.mid(6, 2),
                            l.startsWith("32") ? -ore : ore});
            }
        return out;
    }
    // An 80-column record of blanks with each text written from its column on.
    static QString rec(std::initializer_list<std::pair<int, const char*>> fields)
    {
        QString line(80, QLatin1Char(' '));
        for (const auto& [first, text] : fields)
            line.replace(first - 1, int(strlen(text)), QString::fromUtf8(text));
        return line;
    }
    // A payment order of debits on 20 March 2024 with these references and öre.
    static QStringList order(std::initializer_list<std::pair<const char*, const char*>> debits)
    {
        QStringList out{rec({{1, "01"}, {3, "20240315"}, {11, "AUTOGIRO"}, {63, "123456"}, {69, "0055555555"}})};
        for (const auto& [ref, ore] : debits)
            out << rec({{1, "82"}, {3, "20240320"}, {11, "0"}, {16, "0000197001011234"}, {32, ore}, {44, "0055555555"},
                        {54, ref}});
        return out;
    }
    QStringList duplicateQuestions() const
    {
        QStringList out;
        for (const auto& m : env->dialogs->messages)
            if (m.text.startsWith(kDuplicateQuestionStart))
                out << m.text;
        return out;
    }
    QStringList lines(const QString& file) { return platform::LoadLinesFromFile(file); }
};

} // namespace

TEST_F(Reports, InvoicedAnsweredReadAndBookedOnceWhateverTheReportIsReadAgain)
{
    app::TData& data = connected();
    ASSERT_GT(data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices()), 3);
    const QStringList order = lines(toBgc() + "BET_240315_1.txt");
    // Refused: two invoices with one record each (a split payment's last record has one of
    // its own).
    QStringList all, refs;
    for (const QString& l : order)
        if (l.startsWith("82"))
            all << l.mid(53, 16).trimmed();
    for (const QString& r : all)
        if (all.count(r) == 1)
            refs << r;
    ASSERT_GT(refs.size(), 3);
    const QStringList report = bgcstandin::PaymentReport(
        order, {{refs[1], QLatin1Char('1')}, {refs[3], QLatin1Char('2')}}, QDateTime(QDate(2024, 3, 20), QTime(6, 0)));
    const QString file = put("BFEP.IAGAG.K0123456.D240320.txt", report);
    EXPECT_TRUE(data.CheckFileContents(file, bgc::agcBetalningsinformation, true));

    const int before = lastPayment();
    log.clear();
    ASSERT_TRUE(run(file, false));
    const std::multiset<Booked> approved = approvedPayments(report);
    EXPECT_EQ(approved.size(), size_t(order.size() - 1 - 2));
    EXPECT_EQ(bookedSince(before), approved);
    // The two refused debits are told, and the file has gone to "Behandlade".
    EXPECT_EQ(texts(app::kLogError).filter(u("Täckning saknas på kontot")).size(), 1);
    EXPECT_EQ(texts(app::kLogError).filter(u("Ingen autogirokoppling")).size(), 1);
    EXPECT_TRUE(texts(app::kLogDone).contains(u("Filen \"BFEP.IAGAG.K0123456.D240320.txt\" har lästs in i Mirelkovand AutoGiro.")));
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(filesIn(processed()).size(), 1);
    EXPECT_TRUE(duplicateQuestions().isEmpty());

    // The same report again: the user is asked, the default (no) books nothing, and the
    // file stays where it is.
    const QString again = put("BFEP.IAGAG.K0123456.D240320.txt", report);
    const int afterFirst = lastPayment();
    log.clear();
    EXPECT_FALSE(run(again, false));
    ASSERT_EQ(duplicateQuestions().size(), 1);
    EXPECT_TRUE(duplicateQuestions().first().contains(again));
    EXPECT_TRUE(bookedSince(afterFirst).empty());
    EXPECT_TRUE(QFileInfo::exists(again));
    EXPECT_FALSE(texts(app::kLogDone).join("\n").contains(u("har lästs in")));

    // A yes books it again: the user chose so, and is told. (A minute later: the file
    // read first lies in "Behandlade" under this minute's name.)
    platform::SetClock([] { return testNow() + platform::EncodeTime(0, 1, 0, 0); });
    env->dialogs->pushMessage(platform::mrYes);
    EXPECT_TRUE(run(again, false));
    EXPECT_EQ(bookedSince(afterFirst), approved);
    EXPECT_TRUE(texts(app::kLogDone).contains(u("Läser in inbetalningar trots risk för multipla inbetalningar på fakturor.")));
}

TEST_F(Reports, AWrongPaymentMethodReadsAndBooksNothingAndSaysNoSuccess)
{
    writeIni("AutoGiro", "Betalsatt", "XX");
    app::TData& data = connected();
    const QString file = put("report.txt", bgcstandin::PaymentReport(order({{"1001", "000000010000"}}), {},
                                                                     QDateTime(QDate(2024, 3, 20), QTime(6, 0))));
    const int before = lastPayment();
    log.clear();
    for (bool convert : {false, true}) {
        EXPECT_FALSE(run(file, convert));
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    EXPECT_TRUE(bookedSince(before).empty());
    EXPECT_FALSE(QFileInfo::exists(toAdmin() + "report.txt"));
    EXPECT_EQ(texts(app::kLogError),
              QStringList(2, u("Betalsättet \"XX\" som angetts i \"Betalsätt\" i inställningarna är felaktigt.")));
    EXPECT_TRUE(texts(app::kLogDone).isEmpty());
    EXPECT_EQ(data.BG()->KundInbetBetKod(), QString());
}

TEST_F(Reports, AConvertedReportLiesInTillAdminWithItsApprovedPayments)
{
    connected();
    const QString file = put("report.txt", bgcstandin::PaymentReport(
                                               order({{"1001", "000000015000"}, {"1002", "000000015000"},
                                                      {"1003", "000000015000"}}),
                                               {{"1002", QLatin1Char('1')}}, QDateTime(QDate(2024, 3, 20), {})));
    log.clear();
    ASSERT_TRUE(run(file, true));
    const QStringList out = lines(toAdmin() + "report.txt");
    ASSERT_EQ(out.size(), 4);   // opening, two payments, end
    EXPECT_EQ(out[0].left(2), "11");
    EXPECT_EQ(platform::Columns(out[1], 1, 2) + platform::Columns(out[1], 23, 32), "012403201001");
    EXPECT_EQ(platform::Columns(out[2], 29, 32), "1003");
    EXPECT_EQ(platform::Columns(out[3], 1, 32), "2955555555  00000003000000030000");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(filesIn(processed()).size(), 1);
    EXPECT_TRUE(texts(app::kLogDone).contains(
        u("Filen \"report.txt\" ligger nu i mappen \"Till Admin\" och kan läsas in i Visma Administration.")));
}

// ---- Dibs, Klarna and Handelsbanken ------------------------------------------------------

namespace {
// Order 100001 of the demo has invoice 1001; invoice 1002 exists.
const char* const kDibs = "Transaktioner för Demoföretaget AB\n"
                          "Ordernr,Belopp,Tidpunkt för auktorisation,Tidpunkt för återbetalning,Debiteringstidpunkt\n"
                          "100001,150.00,24-05-2013 10:15,,\n"
                          "1002,25.50,,,25-05-2013 08:00\n"
                          "\n"
                          "Summa,175.50,,,\n";
const char* const kKlarna = "Klarna avräkning maj 2013\n"
                            "Ordernummer, Fakturanummer, Belopp, Datum\n"
                            "K-1, 1001, 100.00, 2013-05-24\n"
                            "K-2, 1002, 50.00, 2013-05-25\n"
                            "   \n";
const char* const kHandelsbanken =
    "Kontohavare;Konto;BIC/IBAN;Valuta;Bokföringsdag;Valutadag;Referens;Insättning;Uttag;Saldo\n"
    "Demoföretaget AB;6000-123456789;HANDSESS;SEK;2024-03-14;2024-03-15;Faktura 1001 tack;150,00;;150,00\n"
    "Demoföretaget AB;6000-123456789;HANDSESS;SEK;2024-03-14;2024-03-15;Hyra;;500,00;-350,00\n"
    "Demoföretaget AB;6000-123456789;HANDSESS;SEK;;2024-03-16;Faktura 1002;25,50;;-324,50\n";
} // namespace

TEST_F(Reports, DibsAndKlarnaPaymentsAreBookedOnTheirInvoices)
{
    connected();
    const struct {
        const char* name;
        const char* text;
        std::multiset<Booked> booked;
    } cases[] = {
        {"dibs.csv", kDibs, {{1001, "2013-05-24", 15000}, {1002, "2013-05-25", 2550}}},
        {"klarna.csv", kKlarna, {{1001, "2013-05-24", 10000}, {1002, "2013-05-25", 5000}}},
    };
    for (const auto& c : cases) {
        const QString file = putUtf8(c.name, c.text);
        const int before = lastPayment();
        EXPECT_TRUE(run(file, false)) << c.name;
        EXPECT_EQ(bookedSince(before), c.booked) << c.name;
        EXPECT_FALSE(QFileInfo::exists(file)) << c.name;
    }
    EXPECT_TRUE(allTexts().contains(u("Referens \"100001\" fanns på order \"100001\" kopplad till faktura \"1001\".")));
}

TEST_F(Reports, AHandelsbankenExportIsNotReadForBookingAndStays)
{
    connected();
    const QString file = putUtf8("hb.csv", kHandelsbanken);
    const int before = lastPayment();
    EXPECT_THROW(run(file, false), platform::Exception);
    EXPECT_TRUE(bookedSince(before).empty());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(texts(app::kLogError).contains(
        u("ConvertFile(): Fel uppstod: Hantering av Handelsbankens filer är inte komplett.")));
}

TEST_F(Reports, EachExportConvertsWithItsReferencesTurnedIntoInvoiceNumbers)
{
    writeIni("Handelsbanken", "Ordernr RegExp", "Faktura (\\d+)");
    app::TData& data = connected();
    const struct {
        const char* name;
        const char* text;
        QStringList references;   // columns 29-53 of the payment records
    } cases[] = {
        {"dibs.csv", kDibs, {"1001", "1002"}},
        {"klarna.csv", kKlarna, {"1001", "1002"}},
        {"hb.csv", kHandelsbanken, {"1001", "1002"}},
    };
    for (const auto& c : cases) {
        const QString file = putUtf8(c.name, c.text);
        ASSERT_TRUE(run(file, true)) << c.name;
        const QStringList out = lines(toAdmin() + c.name);
        QStringList refs;
        for (const QString& l : out)
            if (l.startsWith("01"))
                refs << platform::Trim(platform::Columns(l, 29, 53));
        EXPECT_EQ(refs, c.references) << c.name;
        EXPECT_TRUE(out.last().startsWith("29")) << c.name;
    }
    EXPECT_TRUE(data.RefWashing()->IsEmpty());
}

// ---- Mended faults ------------------------------------------------------------------------

TEST_F(Reports, AnAmountThatCannotBeReadStopsTheConversionAndKeepsTheFile)
{
    connected();
    const QString file = putUtf8("dibs.csv", "Ordernr,Belopp,Tidpunkt för auktorisation\n"
                                             "100001,150.00,24-05-2013 10:15\n"
                                             "1002,15O.00,24-05-2013 10:15\n");
    EXPECT_THROW(run(file, true), platform::Exception);
    EXPECT_FALSE(QFileInfo::exists(toAdmin() + "dibs.csv"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(texts(app::kLogError).filter(u("\"15O.00\" för referens \"1002\" är inget tal")).size(), 1);
}

TEST_F(Reports, ACancelledPaymentDateStopsTheFileInsteadOfBookingToday)
{
    writeIni("Dibs", "Justera betdag", "1");
    writeIni("Dibs", "Flytta betdag", "0");
    connected();
    const QString file = putUtf8("dibs.csv", kDibs);
    const int before = lastPayment();
    env->dialogs->pushInput(std::nullopt);
    EXPECT_THROW(run(file, false), platform::Exception);
    EXPECT_TRUE(bookedSince(before).empty());
    EXPECT_TRUE(QFileInfo::exists(file));

    // Answered once, the one date goes to every payment.
    env->dialogs->pushInput(QString("2024-03-01"));
    EXPECT_TRUE(run(file, false));
    EXPECT_EQ(bookedSince(before), (std::multiset<Booked>{{1001, "2024-03-01", 15000}, {1002, "2024-03-01", 2550}}));
    ASSERT_EQ(env->dialogs->inputs.size(), 2u);
    EXPECT_EQ(env->dialogs->inputs[1].caption, "Ange betalningsdag");
}

TEST_F(Reports, AHandelsbankenReferenceEditedShorterKeepsNoTailOfTheOldOne)
{
    writeIni("Handelsbanken", "Ordernr RegExp", "Faktura (\\d+)");
    app::TData& data = connected();
    QStringList shown;
    data.ConvertedRefsDialog = [&](platform::TClientDataSet& refs) {
        for (refs.First(); !refs.Eof(); refs.Next())
            shown << refs.FieldByName("OrgRef")->AsString() + " -> " + refs.FieldByName("Ref")->AsString();
        refs.First();
        refs.Edit();
        refs.FieldByName("Ref")->SetAsString("77");
        refs.Post();
    };
    ASSERT_TRUE(run(putUtf8("hb.csv", kHandelsbanken), true));
    EXPECT_EQ(shown, QStringList({"Faktura 1001 tack -> 1001", "Faktura 1002 -> 1002"}));
    const QStringList out = lines(toAdmin() + "hb.csv");
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(platform::Columns(out[1], 29, 53), QString("77").leftJustified(25));
    EXPECT_EQ(platform::Columns(out[2], 29, 53), QString("1002").leftJustified(25));
}

TEST_F(Reports, ACurrencyChosenForAllFilesAppliesToEveryLaterFileOfTheRun)
{
    app::TData& data = connected();
    int asked = 0;
    data.CurrencyDialog = [&](const QString& std) {
        ++asked;
        EXPECT_EQ(std, "SEK");
        platform::TClientDataSet& cd = *data.ValutaOmvCD();
        cd.Edit();
        cd.FieldByName("Kurs")->SetAsFloat(10.5);
        cd.FieldByName("AnvandPaAlla")->SetAsBoolean(true);
        cd.Post();
        return true;
    };
    data.BeginReportRun();
    for (const char* name : {"k1.csv", "k2.csv"})
        ASSERT_TRUE(data.ProcessReportFile(putUtf8(name, kKlarna), true));
    data.EndReportRun();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(platform::Trim(platform::Columns(lines(toAdmin() + "k2.csv")[1], 54, 65)), "105000");
}

// ---- Reference checks ---------------------------------------------------------------------

TEST_F(Reports, BgmaxAndTotalInReferencesAreRewrittenIntoTillAdmin)
{
    writeIni("BGMAX", "Ordernr RegExp", "W(\\d+)");
    app::TData& data = connected();
    // Order 100001 of the demo has invoice 1001; order 100002 has none.
    const QString bgmax = put("bgmax.txt", {
        rec({{1, "01"}, {3, "BGMAX"}, {23, "01"}, {25, "20240315101112123456"}, {45, "P"}}),
        rec({{1, "05"}, {3, "0055555555"}, {23, "SEK"}}),
        rec({{1, "20"}, {3, "0012345678"}, {13, "W100001"}, {38, "000000000000015000"}, {56, "2"}, {57, "0"},
             {58, "000000000001"}}),
        rec({{1, "21"}, {3, "0012345678"}, {13, "W9999"}, {38, "000000000000001000"}, {56, "2"}}),
        rec({{1, "20"}, {3, "0012345678"}, {13, "W9999"}, {38, "000000000000001000"}, {56, "2"}, {57, "0"},
             {58, "000000000002"}}),
        rec({{1, "22"}, {3, "0012345678"}, {13, "W100002"}, {38, "000000000000002550"}, {56, "2"}}),
        rec({{1, "15"}, {3, "00000000000000000000000099601234567"}, {38, "20240315"}, {46, "00001"},
             {51, "000000000000017550"}, {69, "SEK"}, {72, "00000002"}}),
        rec({{1, "70"}, {3, "00000002"}, {11, "00000001"}, {19, "00000001"}, {27, "00000001"}}),
    });
    ASSERT_TRUE(data.CheckRefsInFile(bgmax));
    const QStringList out = lines(toAdmin() + "bgmax.txt");
    EXPECT_EQ(platform::Columns(out[2], 13, 37), QString("1001").leftJustified(25));
    EXPECT_EQ(platform::Columns(out[3], 13, 37), QString("W9999").leftJustified(25));   // code 21: not offered
    EXPECT_EQ(platform::Columns(out[4], 13, 37), QString("W9999").leftJustified(25));   // no such order
    EXPECT_EQ(platform::Columns(out[5], 13, 37), QString("Ordernr:100002").leftJustified(25));
    EXPECT_EQ(out[6], lines(bgmax)[6]);

    const QString totalin = put("totalin.txt", {
        rec({{1, "00"}, {3, "NORDEA TOTALIN"}, {26, "20240315"}}),
        rec({{1, "10"}, {3, "0055555555"}, {38, "SEK"}}),
        rec({{1, "20"}, {3, "1002"}, {38, "000000015000"}}),
        rec({{1, "25"}, {3, "Order 100001"}, {38, "000000002550"}}),
        rec({{1, "99"}, {3, "00000002"}}),
    });
    ASSERT_TRUE(data.CheckRefsInFile(totalin));
    const QStringList tin = lines(toAdmin() + "totalin.txt");
    EXPECT_EQ(platform::Columns(tin[2], 3, 37), QString("1002").leftJustified(35));
    EXPECT_EQ(platform::Columns(tin[3], 3, 37), QString("Order 100001").leftJustified(35));

    // A Dibs export has no references to check: nothing is written as if checked.
    log.clear();
    EXPECT_FALSE(data.CheckRefsInFile(putUtf8("dibs.csv", kDibs)));
    EXPECT_FALSE(QFileInfo::exists(toAdmin() + "dibs.csv"));
    EXPECT_TRUE(texts(app::kLogDone).isEmpty());
}

TEST_F(Reports, HostileReferencesAreLookedUpAsPlainText)
{
    writeIni("Klarna", "Ordernrfalt", "2");   // "Ert ordernummer": a text column
    app::TData& data = connected();
    const int orders = value("SELECT count(*) FROM oof").toInt();
    const QStringList hostile = {
        "1' OR '1'='1",
        "1; DELETE FROM oof; --",
        "x') OR 1=1 --",
        "\"; DROP TABLE kund; --",
        "O'Brien",
    };
    for (bgc::TAGSrcFileType type : {bgc::sftAutoGiro, bgc::sftKlarna}) {
        for (const QString& h : hostile) {
            QString ref = h;
            bgc::TAGConvertResult result = bgc::crRefNo;
            log.clear();
            EXPECT_NO_THROW(data.OnRefNoConvert(type, ref, result)) << h.toStdString();
            EXPECT_EQ(ref, h);
            // A number column refuses the text; a text column finds nothing.
            EXPECT_TRUE(result == bgc::crRefNo || result == bgc::crNotFound) << h.toStdString();
        }
        data.EndReportRun();
    }
    EXPECT_EQ(value("SELECT count(*) FROM oof").toInt(), orders);
    EXPECT_GT(value("SELECT count(*) FROM kund").toInt(), 0);

    // The same text stored in the column is found as what it is.
    exec("UPDATE oof SET erorder = ? WHERE doktyp = 'O' AND doknr = 100001", {hostile[0]});
    QString ref = hostile[0];
    bgc::TAGConvertResult result = bgc::crRefNo;
    data.OnRefNoConvert(bgc::sftKlarna, ref, result);
    EXPECT_EQ(result, bgc::crInvoice);
    EXPECT_EQ(ref, "1001");
    data.EndReportRun();
}

TEST_F(Reports, AReferenceBecomesTheInvoiceItStandsFor)
{
    app::TData& data = connected();
    const struct {
        bgc::TAGSrcFileType type;
        const char* ref;
        bgc::TAGConvertResult result;
        const char* after;
        int icon;
        const char* logged;
    } cases[] = {
        {bgc::sftAutoGiro, " 1002 ", bgc::crInvoice, "1002", app::kLogHeading, "Referens \"1002\" finns på faktura \"1002\"."},
        {bgc::sftAutoGiro, "100001", bgc::crInvoice, "1001", app::kLogHeading,
         "Referens \"100001\" fanns på order \"100001\" kopplad till faktura \"1001\"."},
        {bgc::sftAutoGiro, "100002", bgc::crOrderNoNoInvoice, "Ordernr:100002", app::kLogWarning,
         "Referens \"100002\" fanns på order \"100002\" som saknar faktura."},
        {bgc::sftAutoGiro, "999999", bgc::crNotFound, "999999", app::kLogHeading,
         "Referens \"999999\" hittades inte och har därför inte ändrats."},
        {bgc::sftAutoGiro, "W5000", bgc::crRefNo, "W5000", app::kLogWarning,
         "Referensnumret \"W5000\" är inte ett nummer och behöver behandlas med ett reguljärt uttryck för att "
         "kunna matchas mot order/faktura."},
        {bgc::sftKlarna, "100001", bgc::crInvoice, "1001", app::kLogHeading,
         "Referens \"100001\" fanns på order \"100001\" kopplad till faktura \"1001\"."},
    };
    for (const auto& c : cases) {
        QString ref = u(c.ref);
        bgc::TAGConvertResult result = bgc::crRefNo;
        log.clear();
        data.OnRefNoConvert(c.type, ref, result);
        EXPECT_EQ(result, c.result) << c.ref;
        EXPECT_EQ(ref, u(c.after)) << c.ref;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().icon, c.icon) << c.ref;
        EXPECT_EQ(log.back().text, u(c.logged));
    }
    data.EndReportRun();
}

// A report's references are looked up one after another through the same query, bound
// anew each time, and see what the company got in between; the window is pumped by time,
// not once per reference (the test's clock stands still).
TEST_F(Reports, ManyLookupsReuseTheQueryAndDoNotPumpPerReference)
{
    app::TData& data = connected();
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    foundation::ResetBreathe();
    const std::pair<const char*, const char*> refs[] = {
        {"1002", "1002"}, {"100001", "1001"}, {"999999", "999999"}, {"1003", "1003"}, {"100001", "1001"},
    };
    for (int round = 0; round < 10; ++round)
        for (const auto& [given, after] : refs) {
            QString ref = u(given);
            bgc::TAGConvertResult result = bgc::crRefNo;
            data.OnRefNoConvert(bgc::sftAutoGiro, ref, result);
            EXPECT_EQ(ref, u(after)) << given;
        }
    EXPECT_EQ(turns, 0);

    // An order written after the lookups ran is found by the next one.
    exec("INSERT INTO oof (doktyp, doknr, koppl_dok2, kundnr) VALUES ('O', 999999, 1004, '1001')");
    QString ref = u("999999");
    bgc::TAGConvertResult result = bgc::crRefNo;
    data.OnRefNoConvert(bgc::sftAutoGiro, ref, result);
    EXPECT_EQ(result, bgc::crInvoice);
    EXPECT_EQ(ref, u("1004"));
    data.EndReportRun();
}
