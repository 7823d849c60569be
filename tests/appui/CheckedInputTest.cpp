// What a user gave the program before is checked where the window's processes use it, at
// a screen on the demo company: a stored bankgiro number that is none stops every way of
// invoicing and the mandate request before anything is asked, written or marked, and a
// file of invoice numbers asks before placing invoices already in a payment order.
#include "tests/appdata/AppFixture.h"
#include "tests/appui/ModalDialogs.h"

#include "app/ui/LogView.h"
#include "app/ui/frmEnterIntervalDialog.h"
#include "app/ui/frmMain.h"
#include "platform/Ansi.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace apptest;

namespace {

class CheckedInput : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setDialogService(person);
        create();
        form = std::make_unique<app::TMainForm>(data.get(), app::DataLinks(*data));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        QApplication::setQuitOnLastWindowClosed(true);
        DemoTest::TearDown();
    }

    void run(const char* name)
    {
        auto* a = form->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    QStringList logTexts() const
    {
        QStringList out;
        for (int i = 0; i < form->LogView()->RowCount(); ++i)
            out << form->LogView()->MessageText(i);
        return out;
    }
    QStringList unprintedAutogiro()
    {
        return strings("select f.doknr from oof f, kund k where f.doktyp = 'F' and f.ej_klar = 0 and f.makul = 0 and "
                       "k.kundnr = f.kundnr and f.utsk = 0 and f.betvillk like 'AG%' order by f.doknr");
    }
    QStringList printed() { return strings("select doknr from oof where doktyp = 'F' and utsk <> 0 order by doknr"); }
    QString write(const QString& file, const QStringList& lines)
    {
        platform::SaveLinesToFile(file, lines);
        return file;
    }

    std::shared_ptr<PersonAtScreen> person = std::make_shared<PersonAtScreen>();
    std::unique_ptr<app::TMainForm> form;
};

// Mended: "Fakturera" wrote "12ab-x" into every record as 0000000012 and marked the
// invoices printed; the interval and the file were asked for first.
TEST_F(CheckedInput, ABankgiroNumberThatIsNoneStopsEveryWayOfInvoicingAndTheMandateRequest)
{
    exec("UPDATE kund SET anm2 = kundnr, pgiro = '12345-6' WHERE betvillk IN ('BAG', 'MAG')");
    ASSERT_FALSE(unprintedAutogiro().isEmpty());
    const QStringList printedBefore = printed();
    const QStringList termsBefore = strings("select kundnr || betvillk from kund order by kundnr");
    const struct {
        const char* stored;
        const char* failure;
    } numbers[] = {
        {"12ab-x", "Vårt Bankgironr \"12ab-x\" i inställningarna är inget bankgironummer: det ska ha 7 eller 8 "
                   "siffror. Rätta det under Alternativ, Inställningar."},
        {"55-55", "Vårt Bankgironr \"55-55\" i inställningarna är inget bankgironummer: det ska ha 7 eller 8 "
                  "siffror. Rätta det under Alternativ, Inställningar."},
        {"", "Vårt Bankgironr är inte ifyllt i inställningarna. Fyll i det under Alternativ, Inställningar."},
    };
    // "Fakturera" in its three ways, and "Begär autogiro".
    const char* const actions[] = {"SkapaAutoGiroUnderl", "CreateAGFromIntervalA", "SkapaUnderlagFranFilA",
                                   "SkapaMedgivandeunderlag"};
    for (const auto& n : numbers) {
        // As the settings dialog leaves it (an empty value in the file would keep the last).
        platform::TClientDataSet& settings = *data->AutoGiroInstallningar();
        settings.Edit();
        settings.FieldByName("BankGironr")->SetAsString(u(n.stored));
        settings.Post();
        for (const char* action : actions) {
            SCOPED_TRACE(std::string(n.stored) + " " + action);
            person->messages.clear();
            bool intervalAsked = false;
            form->ShowIntervalDialog = [&](app::TEnterIntervalDialog&) { return !(intervalAsked = true); };
            run(action);
            // Nothing else is asked: no interval, no file.
            EXPECT_FALSE(intervalAsked);
            ASSERT_EQ(person->messages.size(), 1u);
            EXPECT_EQ(person->messages[0].text, u(n.failure));
            EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
            EXPECT_TRUE(person->fileRequests.empty());
            EXPECT_TRUE(person->allAnswered());
            EXPECT_TRUE(logTexts().contains(u(n.failure)));
            EXPECT_EQ(QDir(toBgc()).entryList(QDir::Files | QDir::Hidden), QStringList());
            EXPECT_EQ(printed(), printedBefore);
            EXPECT_EQ(strings("select kundnr || betvillk from kund order by kundnr"), termsBefore);
            EXPECT_FALSE(form->WorkingGuard());
        }
    }
}

// Mended: a file listing invoices already in a payment order (and paid) placed them in a
// new one without a word.
TEST_F(CheckedInput, AFileOfInvoiceNumbersAsksBeforePlacingInvoicesAlreadyInAnOrder)
{
    const QStringList due = unprintedAutogiro();
    ASSERT_GE(due.size(), 3);
    const QString a = due[0], b = due[1], c = due[2];
    const auto placedBy = [&](const QString& order) {
        return invoicesOfPaymentOrder(platform::LoadLinesFromFile(toBgc() + order));
    };
    const auto invoiceFrom = [&](const QStringList& numbers, std::optional<int> answer) {
        person->messages.clear();
        person->pushFiles({write(path("fakturor.txt"), numbers)});
        if (answer)
            person->pushMessage(*answer);
        run("SkapaUnderlagFranFilA");
        EXPECT_TRUE(person->allAnswered());
    };

    // Nothing of the list in an order yet: nothing asked.
    invoiceFrom({a, b}, std::nullopt);
    EXPECT_TRUE(person->messages.empty());
    EXPECT_EQ(placedBy("BET_240315_1.txt"), QStringList({a, b}));

    // No, the default: only the new invoice is placed, and the log names those left out.
    invoiceFrom({b, c, a}, platform::mrNo);
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].text, u("2 fakturor i urvalet finns redan i ett betalningsunderlag. Ta med dem igen?"));
    EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtConfirmation);
    EXPECT_EQ(person->messages[0].defaultButton, std::optional(platform::mbNo));
    EXPECT_EQ(placedBy("BET_240315_2.txt"), QStringList({c}));
    EXPECT_TRUE(logTexts().contains(
        u("2 fakturor som redan finns i ett betalningsunderlag togs inte med: %1 och %2.").arg(a, b)));

    // Yes: all three again, named in the log.
    invoiceFrom({a, b, c}, platform::mrYes);
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].text, u("3 fakturor i urvalet finns redan i ett betalningsunderlag. Ta med dem igen?"));
    EXPECT_EQ(placedBy("BET_240315_3.txt"), QStringList({a, b, c}));
    EXPECT_TRUE(logTexts().contains(
        u("Fakturor som redan fanns i ett betalningsunderlag och lades in igen: %1, %2, %3.").arg(a, b, c)));
}

} // namespace
