// A payment report read and booked in the company: approved and refused debits and
// payouts, references the application could or could not turn into invoice numbers, the
// check for payments booked before, and booking that never books a payment twice.
#include "tests/engineadk/EngineAdkFixture.h"

#include "engine/BGCRecords.h"
#include "tests/engine/ReportFiles.h"
#include "platform/DialogService.h"
#include "foundation/Dialogs_svSE.h"

#include <QFile>

using namespace engineadktest;
using platform::FormatFloat;

namespace {

QString Compose(std::initializer_list<std::pair<int, QString>> fields)
{
    QString line(bgc::kRecordWidth, QLatin1Char(' '));
    for (const auto& [first, text] : fields)
        line.replace(first - 1, text.size(), text);
    return line;
}

// A debit (82) or payout (32) record of a payment report on 20 March 2024.
QString Payment(const char* tk, const char* ref, qint64 ore, const char* status = "",
                const char* date = "20240320")
{
    QString l = Compose({{1, S(tk)}, {3, S(date)}, {16, QStringLiteral("0000197001011234")},
                         {32, QString::number(ore).rightJustified(12, QLatin1Char('0'))},
                         {44, QStringLiteral("0050501055")}, {54, S(ref)}, {80, S(status)}});
    return l;
}

// The payments in a report of the layout their statuses belong to.
QStringList Report(std::initializer_list<QString> payments) { return reportfiles::Report(payments); }

// The application's reference conversion as these tests want it: "O..." is an order
// without invoice, "X..." matches nothing, "R..." is left alone, anything else is taken
// for an invoice number.
void Convert(bgc::TAGSrcFileType, QString& ref, bgc::TAGConvertResult& result)
{
    const QString t = ref.trimmed();
    if (t.startsWith(QLatin1Char('O')))
        result = bgc::crOrderNoNoInvoice;
    else if (t.startsWith(QLatin1Char('X')))
        result = bgc::crNotFound;
    else if (!t.startsWith(QLatin1Char('R'))) {
        ref = t;
        result = bgc::crInvoice;
    }
}

QString Amount(double kronor) { return FormatFloat(QStringLiteral("# ##0.00"), kronor); }

class Booking : public EngineAdk {
protected:
    void SetUp() override
    {
        EngineAdk::SetUp();
        add(Customer{"2001", "Anna Andersson", "197001011234"});
        for (int nr : {3001, 3002, 3003})
            add(Invoice{nr, "2001", "AG", "2024-03-10", "2024-04-14", 1000});
        // In euro at 2 kronor: a payment's amount in kronor and in the invoice's currency
        // differ, so each shows which of the two was written.
        exec(QStringLiteral("UPDATE oof SET valuta = 'EUR', valkurs = 2 WHERE doktyp = 'F'"));
    }

    QStringList read(QStringList lines)
    {
        Probe& e = bg();
        e.FLasInBGCRapport(lines,
                           {.LogMsgProc =
                                [this](int type, bool updateLast, const QString& msg, const platform::FmtArgs& args) {
                                    log.push_back({type, updateLast, platform::Format(msg, args)});
                                },
                            .ConvertRefNoProc = Convert});
        return lines;
    }

    // What the main window does with a report: read it, ask when a payment looks booked
    // already, and book unless the user says no.
    void readAndBook(const QStringList& lines)
    {
        read(lines);
        if (bg().FinnsNagonBetalning()
            && foundation::SvMessageDlgDefButton(QStringLiteral("Vill du verkligen läsa in den här betalningsfilen?"),
                                                 platform::MsgDlgType::mtWarning,
                                                 platform::Buttons(platform::mbYes, platform::mbNo), 0,
                                                 platform::mbNo)
                   != platform::mrYes)
            return;
        bg().SkrivBetalningarTillAdmin();
    }

    // Rows of kundinbet: invoice, date, amount without and with customer currencies,
    // exchange rate, payment method.
    QVariantList payments(const char* columns = "faktnr")
    {
        return column(QStringLiteral("SELECT %1 FROM kundinbet ORDER BY inbetnr").arg(QLatin1String(columns)));
    }
    int paymentsOf(int invoice)
    {
        return value(QStringLiteral("SELECT count(*) FROM kundinbet WHERE faktnr = ?"), {invoice}).toInt();
    }
};

} // namespace

TEST_F(Booking, ApprovedPaymentsAreBookedAndRefusedOnesReported)
{
    read(Report({
        Payment("82", "3001", 25000),
        Payment("82", "3002", 12345, "0"),
        Payment("82", "3003", 10000, "1"),
        Payment("82", "3003", 10100, "2"),
        Payment("82", "3003", 10200, "9"),
        Payment("82", "3003", 10300, "5"),
        Payment("32", "3001", 5000),
        Payment("32", "3002", 5100, "1"),
        Payment("32", "3002", 5200, "5"),
    }));
    ASSERT_EQ(bg().FKundInbet.size(), 3u);
    const QString payer = QStringLiteral("0000197001011234");
    EXPECT_EQ(texts(0), (QStringList{
                            S("Täckning saknas på kontot för betalarnummer \"%1\", 100,00.").arg(payer),
                            S("Ingen autogirokoppling finns hos Bankgiro Centralen för betalarnummer \"%1\". Belopp "
                              "101,00.").arg(payer),
                            S("Täckning saknas för \"%1\", %2.").arg(payer, Amount(-51)),
                        }));
    EXPECT_EQ(texts(2), (QStringList{
                            S("Ingen täckning på kontot för betalarnummer \"%1\", 102,00. Ytterligare försök kommer "
                              "att göras.").arg(payer),
                            S("Okänd status \"5\", betalarnummer \"%1\", belopp: 103,00.").arg(payer),
                            S("Okänd status \"5\", betalarnummer \"%1\", belopp: %2.").arg(payer, Amount(-52)),
                        }));

    log.clear();
    EXPECT_FALSE(bg().FinnsNagonBetalning());
    bg().SkrivBetalningarTillAdmin();
    EXPECT_TRUE(bg().FKundInbet.empty());
    EXPECT_EQ(payments("faktnr"), (QVariantList{3001, 3002, 3001}));
    EXPECT_EQ(payments("datum"), (QVariantList{"2024-03-20", "2024-03-20", "2024-03-20"}));
    EXPECT_EQ(payments("beloppinh"), (QVariantList{250.0, 123.45, -50.0}));
    // The accounting program turns them into kronor at the invoice's rate.
    EXPECT_EQ(payments("belopp"), (QVariantList{500.0, 246.9, -100.0}));
    EXPECT_EQ(payments("betsatt"), (QVariantList{"BG", "BG", "BG"}));
    EXPECT_EQ(texts(-1), (QStringList{S("Inbetalning gjort för \"3001\", belopp: %1").arg(Amount(250)),
                                      S("Inbetalning gjort för \"3002\", belopp: %1").arg(Amount(123.45)),
                                      S("Inbetalning gjort för \"3001\", belopp: %1").arg(Amount(-50))}));
}

TEST_F(Booking, PaymentsWithoutAnInvoiceNumberAreToldAndDropped)
{
    const struct {
        const char* tk;
        const char* ref;
        int type;
        const char* text;
    } cases[] = {
        {"82", "R77", 0, "Inbetalningens referens har inte omvandlats. Ref: \"R77\", belopp %1."},
        {"82", "X77", 0, "Inbetalning saknar fakturareferens. Ref: \"X77\", belopp %1."},
        {"82", "O77", 0, "Inbetalning saknar fakturareferens. Order: \"O77\", belopp %1."},
        // The handler said invoice, but the reference is no invoice number.
        {"82", "ABC", 0, "Inbetalning saknar fakturareferens. Ref: \"ABC\", belopp %1."},
        {"32", "R77", 2, "Utbetalningens referens har inte omvandlats. Ref: \"R77             \", belopp %1."},
        {"32", "X77", 2, "Utbetalning saknar fakturareferens. Ref: \"X77             \", belopp %1."},
        {"32", "O77", 2, "Utbetalning saknar fakturareferens. Order: \"O77             \", belopp %1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tk) + " " + c.ref);
        log.clear();
        read(Report({Payment(c.tk, c.ref, 7700)}));
        EXPECT_TRUE(bg().FKundInbet.empty());
        const double amount = c.tk == std::string("82") ? 77.0 : -77.0;
        QStringList expected{S(c.text).arg(Amount(amount))};
        if (c.type == 0)
            expected << S("Ingen inbetalning skapades.");
        EXPECT_EQ(texts(c.type), expected);
    }
    EXPECT_TRUE(payments().isEmpty());
}

TEST_F(Booking, WithCustomerCurrenciesTheAmountGoesToTheCurrencyField)
{
    const QString ini = company() + QStringLiteral("/Ftg.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("CurrencyClient=0", "CurrencyClient=1");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    read(Report({Payment("82", "3001", 25000), Payment("32", "3002", 5000)}));
    bg().SkrivBetalningarTillAdmin();
    EXPECT_EQ(payments("belopp"), (QVariantList{250.0, -50.0}));
    // The accounting program turns them into the invoice's currency at the invoice's rate,
    // or at the one given.
    EXPECT_EQ(payments("beloppinh"), (QVariantList{125.0, -50.0}));
    // A debit has no exchange rate of its own; a payout is booked at 1.
    EXPECT_EQ(payments("valkurs"), (QVariantList{0.0, 1.0}));

    // The check compares the same field.
    read(Report({Payment("82", "3001", 25000)}));
    EXPECT_TRUE(bg().FinnsNagonBetalning());
}

TEST_F(Booking, APaymentCountsAsBookedOnlyForTheSameInvoiceDayAndAmount)
{
    const struct {
        const char* name;
        std::vector<std::tuple<int, const char*, double>> booked;   // invoice, date, amount
        bool found;
        int alike = -1;   // how many such payments; -1: as many as found
    } cases[] = {
        {"nothing booked", {}, false},
        {"same day, amount within 0.001", {{3001, "2024-03-20", 250.0005}}, true},
        {"same day, amount 0.01 off", {{3001, "2024-03-20", 250.01}}, false},
        {"another day", {{3001, "2024-03-19", 250.0}}, false},
        {"another invoice", {{3002, "2024-03-20", 250.0}}, false},
        {"among newer and older payments",
         {{3001, "2024-03-01", 250.0}, {3001, "2024-03-25", 250.0}, {3001, "2024-03-20", 250.0}}, true},
        {"older ones only", {{3001, "2024-03-01", 250.0}, {3001, "2024-02-01", 250.0}}, false},
        {"the same payment twice", {{3001, "2024-03-20", 250.0}, {3001, "2024-03-19", 250.0},
                                    {3001, "2024-03-20", 250.0}}, true, 2},
    };
    read(Report({Payment("82", "3001", 25000)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM kundinbet"));
        int n = 0;
        for (const auto& [invoice, date, amount] : c.booked)
            exec(QStringLiteral("INSERT INTO kundinbet (kundnr, faktnr, datum, beloppinh, inbetnr) "
                                "VALUES ('2001', ?, ?, ?, ?)"),
                 {invoice, S(date), amount, ++n});
        EXPECT_EQ(bg().FinnsNagonBetalning(), c.found);
        EXPECT_EQ(bg().BokfordaLika(), std::vector<int>{c.alike >= 0 ? c.alike : int(c.found)});
        EXPECT_EQ(bg().FKundInbet.size(), 1u);
    }

    // The list itself: empty finds nothing, and every payment of it is looked at.
    exec(QStringLiteral("INSERT INTO kundinbet (kundnr, faktnr, datum, beloppinh, inbetnr) "
                        "VALUES ('2001', 3003, '2024-03-20', 30.0, 99)"));
    read(Report({}));
    EXPECT_FALSE(bg().FinnsNagonBetalning());
    read(Report({Payment("82", "3002", 2000), Payment("82", "3003", 3000)}));
    EXPECT_TRUE(bg().FinnsNagonBetalning());
}

TEST_F(Booking, TheUserDecidesAboutAFileReadTwiceAndADeclinedFileIsNeverBookedLater)
{
    auto dialogs = std::make_shared<platform::ScriptedDialogService>();
    platform::setDialogService(dialogs);
    struct Restore {
        ~Restore() { platform::setDialogService(nullptr); }
    } restore;

    const QStringList first = Report({Payment("82", "3001", 25000), Payment("82", "3002", 10000)});
    readAndBook(first);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(payments(), (QVariantList{3001, 3002}));

    // The same file again: asked, and declined.
    dialogs->pushMessage(platform::mrNo);
    readAndBook(first);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_EQ(payments(), (QVariantList{3001, 3002}));

    // The next file books its own payment only.
    readAndBook(Report({Payment("82", "3003", 30000)}));
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(payments(), (QVariantList{3001, 3002, 3003}));

    // Asked again and accepted: booked a second time, as the user wished.
    dialogs->pushMessage(platform::mrYes);
    readAndBook(first);
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(payments(), (QVariantList{3001, 3002, 3003, 3001, 3002}));
}

TEST_F(Booking, APaymentBookedBeforeAnExceptionIsNotBookedAgain)
{
    read(Report({Payment("82", "3001", 10000), Payment("82", "3002", 20000), Payment("82", "3003", 30000)}));
    int done = 0;
    bg().setOnLogMsg([&](int, bool, const QString& msg, const platform::FmtArgs&) {
        if (msg.startsWith(QLatin1String("Inbetalning gjort")) && ++done == 2)
            throw platform::Exception(QStringLiteral("Loggen är full."));
    });
    EXPECT_EQ(adktest::raised([&] { bg().SkrivBetalningarTillAdmin(); }), QStringLiteral("Loggen är full."));
    EXPECT_EQ(payments(), (QVariantList{3001, 3002}));
    ASSERT_EQ(bg().FKundInbet.size(), 1u);

    bg().setOnLogMsg({});
    bg().SkrivBetalningarTillAdmin();
    EXPECT_EQ(payments(), (QVariantList{3001, 3002, 3003}));
    EXPECT_TRUE(bg().FKundInbet.empty());
}

TEST_F(Booking, APaymentTheCompanyRefusesIsReportedAndTheOthersAreBooked)
{
    read(Report({Payment("82", "3001", 10000), Payment("82", "3002", 20000)}));
    bg().FAdkKundInbet->MakeOpen();
    inject("AdkAdd", 112);
    bg().SkrivBetalningarTillAdmin();
    EXPECT_EQ(payments(), (QVariantList{3002}));
    EXPECT_TRUE(bg().FKundInbet.empty());
    const QStringList errors = texts(0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(texts(-1), (QStringList{S("Problemet relaterar till referens \"3001\", belopp: %1").arg(Amount(100)),
                                      S("Inbetalning gjort för \"3002\", belopp: %1").arg(Amount(200))}));
}

// The caller hears of each payment tried, and may stop the booking there: the payments
// not tried are not booked, and leave the list too.
TEST_F(Booking, TheCallerHearsOfEachPaymentTriedAndMayStopTheBooking)
{
    const struct {
        const char* what;
        bool refuseFirst;
        int stopAfter;   // calls
        std::vector<std::pair<std::size_t, bool>> heard;
        QVariantList booked;
    } cases[] = {
        {"all tried", false, 9, {{0, true}, {1, true}, {2, true}}, {3001, 3002, 3003}},
        {"stopped after a booking", false, 1, {{0, true}}, {3001}},
        {"stopped after a refusal", true, 1, {{0, false}}, {}},
        {"going on after a refusal", true, 9, {{0, false}, {1, true}, {2, true}}, {3002, 3003}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM kundinbet"));
        read(Report({Payment("82", "3001", 10000), Payment("82", "3002", 20000), Payment("82", "3003", 30000)}));
        if (!bg().FAdkKundInbet->Active())
            bg().FAdkKundInbet->MakeOpen();
        if (c.refuseFirst)
            inject("AdkAdd", 112);
        std::vector<std::pair<std::size_t, bool>> heard;
        bg().SkrivBetalningarTillAdmin([&](std::size_t index, bool booked) {
            heard.push_back({index, booked});
            return int(heard.size()) < c.stopAfter;
        });
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(payments(), c.booked);
        EXPECT_TRUE(bg().FKundInbet.empty());
    }
}

TEST_F(Booking, AReportCountsAndTotalsItsApprovedPayments)
{
    const QStringList out = read(Report({Payment("82", "3001", 10000), Payment("82", "3002", 20000, "2"),
                                         Payment("82", "3003", 30000, "0")}));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(bgc::GetTextPart(out[0], 1, 2), QStringLiteral("29"));
    EXPECT_EQ(bgc::GetTextPart(out[0], 13, 20), QStringLiteral("00000003"));
    EXPECT_EQ(bgc::GetTextPart(out[0], 21, 32), QStringLiteral("000000040000"));
    ASSERT_EQ(bg().FKundInbet.size(), 2u);
    EXPECT_EQ(bg().FKundInbet[0]->Fakturanr(), 3001);
    EXPECT_EQ(bg().FKundInbet[0]->Datum(), platform::EncodeDate(2024, 3, 20));
    EXPECT_EQ(bg().FKundInbet[0]->Belopp(), bgc::TOre(10000));
    EXPECT_FALSE(bg().FKundInbet[0]->Utbetalning());
    EXPECT_EQ(bg().FKundInbet[1]->Fakturanr(), 3003);
}
