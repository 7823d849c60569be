/*
 * Tests the payment-terms dialog against the connected demo company, with the program's clock
 * fixed at 09:00 on 1 March 2024 so that the default invoice date and the derived due dates are
 * predictable. Most tests build the dialog directly and drive it through its accessors. One test
 * opens it modally from the main form and works it from inside whenShown, with a PersonAtScreen as
 * the dialog service so that refusal boxes are really shown. Helpers pick a term in the grid by
 * code and read the stored days and timestamp back from the database.
 */
#include "tests/appdata/AppFixture.h"
#include "tests/appui/ModalDialogs.h"

#include "adklink/AdkVCL.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmPaymentTerms.h"

#include <QAction>
#include <QHeaderView>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace apptest;
using app::TPayTermsDialog;

namespace {

// The demo company connected; "today" is 1 March 2024.
class PaymentTermsDialogTest : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        // The clock is set before any dialog is built, so the invoice-date picker starts on
        // 2024-03-01.
        platform::SetClock([] { return platform::EncodeDate(2024, 3, 1) + platform::EncodeTime(9, 0, 0, 0); });
        ASSERT_TRUE(d().ConnectToAdmin(company(), {}, {}));
        // Messages recorded while connecting are dropped, so later checks on messages count only
        // what each test triggers.
        env->dialogs->messages.clear();
    }

    adk::TAdkDataSet& terms() { return *d().AdkBetvillk(); }
    platform::ScriptedDialogService& answers() { return *env->dialogs; }

    // Makes the term with that code the current one, as a click in the grid does.
    static void choose(TPayTermsDialog& dialog, const QString& code)
    {
        // Searches column 0 for the code, and the first match becomes current. When no row
        // matches, a failure is added and the current row stays as it was.
        QAbstractItemModel* model = dialog.Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == code) {
                dialog.Grid()->setCurrentIndex(model->index(row, 0));
                return;
            }
        ADD_FAILURE() << "no term " << code.toStdString();
    }
    // Reads the database rather than the dialog, so checks see what was really written. A missing
    // row gives an empty value, whose text is "".
    QString storedDays(const QString& code)
    {
        return column("select dagar from betvillk where kod = ?", {code}).value(0).toString();
    }
    // Used to show that a refused or unchanged save left the row untouched.
    QVariant stamp(const QString& code)
    {
        return column("select tidstampel from betvillk where kod = ?", {code}).value(0);
    }
    // Saving and discarding must be enabled together. A mismatch is flagged, but the result
    // follows the save action alone.
    static bool changed(TPayTermsDialog& dialog)
    {
        EXPECT_EQ(dialog.UpdatePayDays()->isEnabled(), dialog.DiscardChanges()->isEnabled());
        return dialog.UpdatePayDays()->isEnabled();
    }
};

// Only the seven codes beginning with AG appear. Each column must be at least as wide as its
// header's size hint, so no header is cut off.
TEST_F(PaymentTermsDialogTest, OnlyTheAutogiroTermsAreListed)
{
    TPayTermsDialog dialog(d());
    EXPECT_EQ(dialog.windowTitle(), u("Betalningsvillkor i Visma Administration"));
    QAbstractItemModel* model = dialog.Grid()->model();
    QStringList codes;
    for (int row = 0; row < model->rowCount(); ++row)
        codes << model->index(row, 0).data().toString();
    EXPECT_EQ(codes, QStringList({"AG", "AG_H", "AG_HS", "AG_K", "AG_KS", "AG_M", "AG_MS"}));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Kod");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Beskrivning");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Dagar");
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(dialog.Grid()->columnWidth(c), dialog.Grid()->horizontalHeader()->sectionSizeHint(c)) << "header cut: " << c;

    // A term without days shows neither days nor a due date.
    choose(dialog, "AG_M");
    EXPECT_EQ(dialog.TermText()->text(), u("Autogiro månad"));
    EXPECT_EQ(dialog.NumDaysEdit()->text(), "");
    EXPECT_EQ(dialog.DueDateText()->text(), "");
    EXPECT_FALSE(changed(dialog));
}

TEST_F(PaymentTermsDialogTest, TheDaysAndTheWishedDueDateFollowEachOther)
{
    TPayTermsDialog dialog(d());
    choose(dialog, "AG");
    EXPECT_EQ(dialog.InvoiceDatePicker()->date(), QDate(2024, 3, 1));
    EXPECT_EQ(dialog.NumDaysEdit()->text(), "30");
    EXPECT_EQ(dialog.DueDateText()->text(), "2024-03-31");
    EXPECT_EQ(dialog.EndDatePicker()->date(), QDate(2024, 3, 31));
    EXPECT_FALSE(changed(dialog));

    // From 1 March, 30 days to 31 March plus 15 more gives 45.
    dialog.EndDatePicker()->setDate(QDate(2024, 4, 15));
    EXPECT_EQ(dialog.NumDaysEdit()->text(), "45");
    EXPECT_TRUE(changed(dialog));

    // Another invoice date: the days from the two dates, the due date kept.
    dialog.InvoiceDatePicker()->setDate(QDate(2024, 4, 1));
    // 1 April to 15 April is 14 days.
    EXPECT_EQ(dialog.NumDaysEdit()->text(), "14");
    EXPECT_EQ(dialog.EndDatePicker()->date(), QDate(2024, 4, 15));

    // Typed days move the due date; a text that is no number counts as no days.
    dialog.NumDaysEdit()->setText("10");
    // 1 April plus 10 days is 11 April.
    EXPECT_EQ(dialog.EndDatePicker()->date(), QDate(2024, 4, 11));
    dialog.NumDaysEdit()->setText("tio");
    // "tio" counts as 0 days, so the due date falls back onto the invoice date.
    EXPECT_EQ(dialog.EndDatePicker()->date(), QDate(2024, 4, 1));

    // "&Ångra": the stored days again, unchanged.
    dialog.DiscardChanges()->trigger();
    EXPECT_EQ(dialog.NumDaysEdit()->text(), "30");
    EXPECT_FALSE(changed(dialog));
}

TEST_F(PaymentTermsDialogTest, SavingWritesTheDaysToTheAccountingProgram)
{
    TPayTermsDialog dialog(d());
    choose(dialog, "AG");
    const QVariant before = stamp("AG");

    // Saving is enabled by hand because nothing has changed yet. An equal stamp afterwards shows
    // the unchanged value was not written again.
    dialog.UpdatePayDays()->setEnabled(true);   // "&Spara" with the days as they were
    dialog.UpdatePayDays()->trigger();
    EXPECT_EQ(storedDays("AG"), "30");
    EXPECT_EQ(stamp("AG"), before);
    // The dataset must be back in browse state, not left in edit mode after the save.
    EXPECT_EQ(terms().State(), platform::dsBrowse);

    dialog.EndDatePicker()->setDate(QDate(2024, 4, 15));
    dialog.UpdatePayDays()->trigger();
    EXPECT_EQ(storedDays("AG"), "45");
    EXPECT_FALSE(changed(dialog));
    EXPECT_EQ(dialog.DueDateText()->text(), "2024-04-15");

    EXPECT_TRUE(answers().messages.empty());
}

// Mended: letters were saved as no days without a word, -5 (a wished due date before the
// invoice date) as -5 days, and 99999999999 as no days. An empty edit saves a term
// without days.
TEST_F(PaymentTermsDialogTest, OnlyDaysFrom0To999AreSavedAndTheEditTakesDigitsOnly)
{
    // No answers are scripted, so each refusal box must be one the person can simply acknowledge;
    // anything else would fail the test.
    auto person = std::make_shared<PersonAtScreen>();
    platform::setDialogService(person);
    app::TMainForm form(&d(), app::DataLinks(d()));
    const QString refusal = u("Antal dagar måste vara ett heltal från 0 till 999.");
    // Selects everything and deletes it, then types key by key, so the edit's own input filtering
    // applies. "4a5b-" therefore ends up as "45".
    const auto type = [](const char* text) {
        return [text](TPayTermsDialog& dialog) {
            dialog.NumDaysEdit()->selectAll();
            QTest::keyClick(dialog.NumDaysEdit(), Qt::Key_Backspace);
            QTest::keyClicks(dialog.NumDaysEdit(), QString::fromUtf8(text));
        };
    };
    struct Case {
        const char* what;
        std::function<void(TPayTermsDialog&)> enter;
        const char* shown;    // in the days edit
        // A case with a stored value expects a silent save. A case with nullptr expects one error
        // box and no write.
        const char* stored;   // nullptr: refused, the days as they were
    };
    const Case cases[] = {
        {"letters are not taken", type("4a5b-"), "45", "45"},
        {"no days: the term has none", type(""), "", ""},
        {"more than 999", type("1000"), "1000", nullptr},
        {"eleven digits", type("99999999999"), "99999999999", nullptr},
        {"a wished due date before the invoice date",
         [](TPayTermsDialog& dialog) { dialog.EndDatePicker()->setDate(dialog.InvoiceDatePicker()->date().addDays(-5)); },
         "-5", nullptr},
        {"none", type("0"), "0", "0"},
        {"the most", type("999"), "999", "999"},
    };
    bool shown = false;
    // The main form opens the dialog modally, so every case runs inside it once it shows. Closing
    // it at the end lets exec() return.
    whenShown<TPayTermsDialog>(
        [&](TPayTermsDialog& dialog) {
            choose(dialog, "AG");
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                person->messages.clear();
                // The values captured here let a refused save be checked against exactly what was
                // stored before.
                const QString before = storedDays("AG");
                const QVariant stamped = stamp("AG");
                c.enter(dialog);
                EXPECT_EQ(dialog.NumDaysEdit()->text(), u(c.shown));
                // Stops the loop if entering the value did not mark a change, since the save
                // button would otherwise do nothing.
                ASSERT_TRUE(changed(dialog));
                control<QPushButton>(dialog, "UpdatePayDaysBtn")->click();
                if (c.stored) {
                    EXPECT_TRUE(person->messages.empty());
                    EXPECT_EQ(storedDays("AG"), u(c.stored));
                    EXPECT_FALSE(changed(dialog));
                    continue;
                }
                ASSERT_EQ(person->messages.size(), 1u);
                EXPECT_EQ(person->messages[0].text, refusal);
                EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
                EXPECT_EQ(storedDays("AG"), before);
                EXPECT_EQ(stamp("AG"), stamped) << "nothing written";
                EXPECT_EQ(terms().State(), platform::dsBrowse);
                // After a refusal, focus goes back to the days edit for correction.
                EXPECT_EQ(dialog.focusWidget(), dialog.NumDaysEdit());
                EXPECT_TRUE(changed(dialog)) << "the days stay to be corrected";
                // Discarding restores the stored days, so the next case starts from a clean state.
                dialog.DiscardChanges()->trigger();
            }
            control<QPushButton>(dialog, "CloseBtn")->click();
        },
        &shown, PersonAtScreen::kWaitMs);
    form.ExecuteAction(form.findChild<QAction*>("EditPaymentTerms"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(person->allAnswered());
    // The last case stores 999, and that value is still there after the dialog has closed.
    EXPECT_EQ(storedDays("AG"), "999");
}

TEST_F(PaymentTermsDialogTest, ClosingWithUnsavedDaysAsksAndNoKeepsThemOpen)
{
    TPayTermsDialog dialog(d());
    dialog.show();
    choose(dialog, "AG");
    dialog.NumDaysEdit()->setText("12");

    // Scripts the answer to the question that Close raises. No keeps the dialog open with "12"
    // still in the edit.
    answers().pushMessage(platform::mrNo);
    dialog.findChild<QPushButton*>("CloseBtn")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.NumDaysEdit()->text(), "12");
    ASSERT_EQ(answers().messages.size(), 1u);
    EXPECT_EQ(answers().messages[0].text,
              u("Ändringar har gjorts på betalningsvillkor \"Autogiro\" och om du stänger dialogrutan kommer dessa "
                "ändringar inte att sparas.\r\n\r\nVill du stänga dialogrutan utan att förändringarna sparas?"));

    answers().pushMessage(platform::mrYes);
    dialog.findChild<QPushButton*>("CloseBtn")->click();
    // Yes closes without saving, so the stored value stays 30.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(storedDays("AG"), "30");

    // Moving to another term drops unsaved days without asking.
    TPayTermsDialog other(d());
    choose(other, "AG");
    other.NumDaysEdit()->setText("12");
    choose(other, "AG_H");
    EXPECT_FALSE(changed(other));
    // The count stays at two: switching terms raised no question.
    EXPECT_EQ(answers().messages.size(), 2u);
}

// Mended: the filter on "AG*" stayed on the data module's payment terms after the dialog,
// so the payment-term check no longer found the required terms that do not begin with
// "AG" and asked to add them again.
TEST_F(PaymentTermsDialogTest, TheDatasetsOwnFilterIsBackWhenTheDialogCloses)
{
    // The check passes before the dialog exists, and the unfiltered record count is taken here.
    ASSERT_TRUE(d().CheckPaymentTerms());
    const int all = terms().RecordCount();
    {
        TPayTermsDialog dialog(d());
        // While the dialog exists, the dataset is narrowed to fewer records.
        EXPECT_TRUE(terms().Filtered());
        EXPECT_LT(terms().RecordCount(), all);
    }
    // The dialog is destroyed at the end of the scope, and the dataset's unfiltered state must
    // return.
    EXPECT_FALSE(terms().Filtered());
    EXPECT_EQ(terms().Filter(), "");
    EXPECT_EQ(terms().RecordCount(), all);
    EXPECT_TRUE(d().CheckPaymentTerms());

    // A filter of the dataset's own stays as it was.
    terms().SetFilter("TEXT = 'Netto*'");
    terms().SetFiltered(true);
    { TPayTermsDialog dialog(d()); }
    EXPECT_TRUE(terms().Filtered());
    EXPECT_EQ(terms().Filter(), "TEXT = 'Netto*'");
    EXPECT_EQ(terms().RecordCount(), 3);
    // Turned off so later use of the dataset sees every record.
    terms().SetFiltered(false);
}

} // namespace
