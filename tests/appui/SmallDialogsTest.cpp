/*
 * Tests the interval, currency conversion and bank address dialogs by finding their controls by
 * object name with control<> and setting or clicking them directly, or from a handler that
 * whenShown runs once a dialog is shown. The DialogTest fixture installs a scripted dialog
 * service, so the error messages the dialogs raise are recorded in answers->messages rather than
 * shown. The interval dialog remembers its texts for the whole run, so its fixture clears that
 * memory before and after each test. The currency fixture builds a conversion dataset with one
 * posted row and a three-row currency table that the dialog reads.
 */
#include "app/ui/frmEnterBankAddress.h"
#include "app/ui/frmEnterIntervalDialog.h"
#include "app/ui/frmValutaOmvandling.h"
#include "tests/appui/ModalDialogs.h"

#include "platform/DateTime.h"
#include "platform/DialogService.h"
#include "platform/widgets/QtTranslation.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMultiMap>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace app;
using apptest::control;
using apptest::whenShown;
using platform::TClientDataSet;

namespace {

// Every dialog test routes message boxes through the scripted service, and each test then inspects
// the type and text of what was shown.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setDialogService(answers); }
    // The service is removed again so that it does not outlive the fixture that owns it.
    void TearDown() override { platform::setDialogService(nullptr); }
    std::shared_ptr<platform::ScriptedDialogService> answers = std::make_shared<platform::ScriptedDialogService>();
};

// --- interval -----------------------------------------------------------------------

class IntervalDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The dialog opens with what was last typed in the run, so the memory is cleared both here
        // and in TearDown; otherwise the result of a test would depend on the tests run before it.
        ForgetEnteredInterval();
    }
    void TearDown() override
    {
        ForgetEnteredInterval();
        DialogTest::TearDown();
    }
    // Types the texts, chooses the kind and presses "Fortsätt"; answers whether it closed.
    static bool fortsatt(TEnterIntervalDialog& d, const QString& from, const QString& to, TIntervalType type)
    {
        control<QLineEdit>(d, "FromEdit")->setText(from);
        control<QLineEdit>(d, "ToEdit")->setText(to);
        control<QRadioButton>(d, type == itDueDate ? "DueDateRB" : "InvNoRB")->setChecked(true);
        // The dialog is shown before the click so that isVisible afterwards shows whether the
        // button closed it; a dialog that was never shown would read as not visible either way.
        d.show();
        control<QPushButton>(d, "FortsattBtn")->click();
        return !d.isVisible() && d.result() == QDialog::Accepted;
    }
    // A fresh dialog is constructed, so what it shows comes from the remembered interval and not
    // from any dialog still in use.
    static void expectOpensWith(const QString& from, const QString& to, TIntervalType type)
    {
        TEnterIntervalDialog d;
        EXPECT_EQ(control<QLineEdit>(d, "FromEdit")->text(), from);
        EXPECT_EQ(control<QLineEdit>(d, "ToEdit")->text(), to);
        EXPECT_EQ(d.IntervalType(), type);
    }
};

TEST_F(IntervalDialogTest, RemembersWhatWasTypedForTheRun)
{
    // With the memory cleared, the dialog opens with empty texts and the invoice-number kind.
    expectOpensWith("", "", itInvoiceNumber);
    {
        TEnterIntervalDialog d;
        ASSERT_TRUE(fortsatt(d, "100", "200", itInvoiceNumber));
        EXPECT_EQ(d.FromInvNo(), 100);
        EXPECT_EQ(d.ToInvNo(), 200);
    }
    expectOpensWith("100", "200", itInvoiceNumber);
    {
        TEnterIntervalDialog d;
        ASSERT_TRUE(fortsatt(d, "2024-01-01", "2024-01-31", itDueDate));
        EXPECT_EQ(d.FromDate(), platform::EncodeDate(2024, 1, 1));
        EXPECT_EQ(d.ToDate(), platform::EncodeDate(2024, 1, 31));
    }
    expectOpensWith("2024-01-01", "2024-01-31", itDueDate);
    {
        TEnterIntervalDialog d;
        // Text typed and then cancelled is not remembered: the dialog at 278 still opens with the
        // accepted date interval.
        control<QLineEdit>(d, "FromEdit")->setText("7");
        control<QPushButton>(d, "AvbrytBtn")->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    expectOpensWith("2024-01-01", "2024-01-31", itDueDate);
    EXPECT_TRUE(answers->messages.empty());
}

// Texts that do not read, and an interval that begins after its end (which would
// select nothing and say only that there was nothing to invoice).
TEST_F(IntervalDialogTest, TextsThatDoNotReadKeepTheDialogOpenAndAreRemembered)
{
    struct Case {
        const char* from;
        const char* to;
        TIntervalType type;
        const char* message;
        const char* focus;   // the edit named, which takes the focus
    };
    // A trailing blank ("1 ") or an empty text is no integer, and 2026-02-30 is no date; each of
    // these names the one edit at fault. The two reversed intervals name both edits, so they
    // expect no focus.
    const Case cases[] = {
        {"10", "abc", itInvoiceNumber, "\"Till och med\": 'abc' är inte ett giltigt heltal", "ToEdit"},
        {"1 ", "2", itInvoiceNumber, "\"Från och med\": '1 ' är inte ett giltigt heltal", "FromEdit"},
        {"", "2", itInvoiceNumber, "\"Från och med\": '' är inte ett giltigt heltal", "FromEdit"},
        {"2024-13-01", "2024-01-31", itDueDate, "\"Från och med\": '2024-13-01' är inte ett giltigt datum", "FromEdit"},
        {"2026-02-01", "2026-02-30", itDueDate, "\"Till och med\": '2026-02-30' är inte ett giltigt datum", "ToEdit"},
        {"2024-01-01", "31/1", itDueDate, "\"Till och med\": '31/1' är inte ett giltigt datum", "ToEdit"},
        {"200", "100", itInvoiceNumber,
         "Intervallet börjar efter sitt slut: \"Från och med\" (200) kommer efter \"Till och med\" (100).", nullptr},
        {"2024-02-01", "2024-01-31", itDueDate,
         "Intervallet börjar efter sitt slut: \"Från och med\" (2024-02-01) kommer efter \"Till och med\" (2024-01-31).",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + QString(" / ") + c.to).toStdString());
        // The list is cleared for each case, so the size check counts only the message from that
        // case.
        answers->messages.clear();
        {
            TEnterIntervalDialog d;
            EXPECT_FALSE(fortsatt(d, c.from, c.to, c.type));
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(answers->messages.size(), 1u);
            EXPECT_EQ(answers->messages[0].type, platform::MsgDlgType::mtError);
            EXPECT_EQ(answers->messages[0].text, QString::fromUtf8(c.message));
            // The edit named in the message takes the focus with its whole text selected, so
            // typing replaces it at once.
            if (c.focus) {
                EXPECT_EQ(d.focusWidget(), control<QLineEdit>(d, c.focus));
                EXPECT_EQ(control<QLineEdit>(d, c.focus)->selectedText(), control<QLineEdit>(d, c.focus)->text());
            }
        }
        // Even texts that were refused are remembered: the next dialog opens with exactly what was
        // typed.
        expectOpensWith(c.from, c.to, c.type);
    }
    // One number or one day is an interval.
    TEnterIntervalDialog d;
    EXPECT_TRUE(fortsatt(d, "100", "100", itInvoiceNumber));
    TEnterIntervalDialog day;
    EXPECT_TRUE(fortsatt(day, "2024-01-31", "2024-01-31", itDueDate));
}

// --- currency -----------------------------------------------------------------------

class CurrencyDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The factory gives an active, empty dataset, and one row is appended and posted so the
        // dialog has a row to fill in.
        valutaOmv = CreateValutaOmvCD();
        valutaOmv->Append();
        valutaOmv->Post();
        valutor.AddField(QStringLiteral("valutakod"), platform::ftString, 3);
        valutor.AddField(QStringLiteral("land"), platform::ftString, 30);
        valutor.AddField(QStringLiteral("koep"), platform::ftFloat);
        valutor.CreateDataSet();
        valutor.AppendRecord({"EUR", "EMU-länder  ", 11.5});
        valutor.AppendRecord({"SEK", "Sverige", 1.0});
        valutor.AppendRecord({"USD", "USA", 10.25});
    }
    QVariant value(const char* field) const { return valutaOmv->FieldByName(QLatin1String(field))->AsVariant(); }
    // setCurrentIndex alone does not emit activated, because Qt emits activated only for a user's
    // choice. The signal is emitted by hand so that the dialog reacts as it would to a real
    // choice. The ASSERT leaves only this helper when the country is missing.
    static void choose(TValutaOmvandlingDialog& d, const QString& land)
    {
        auto* list = control<QComboBox>(d, "ValutaCB");
        const int i = list->findText(land);
        ASSERT_GE(i, 0) << land.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
    static void typeRate(TValutaOmvandlingDialog& d, const QString& text)
    {
        // Selecting everything and inserting replaces the whole text, in the way a user would type
        // over it.
        auto* edit = control<QLineEdit>(d, "KursEdit");
        edit->selectAll();
        edit->insert(text);
    }

    // This dataset receives the code, country and rates that the dialog settles on, and its
    // AnvandPaAlla field records the use-for-all tick.
    std::unique_ptr<TClientDataSet> valutaOmv;
    // The currency rows offered in the combo box, by code, country and buying rate.
    TClientDataSet valutor;
};

// The captions of a dialog's controls by their access key ("&x"), lower case.
QMultiMap<QChar, QString> accessKeys(const QWidget& dialog)
{
    QMultiMap<QChar, QString> keys;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* l = qobject_cast<const QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text();
        else if (auto* g = qobject_cast<const QGroupBox*>(w))
            text = g->title();
        // The loop stops one short of the end, so a trailing '&' has no key. A doubled "&&" is a
        // literal ampersand and is skipped whole by the ++i below. For example, "Fr&ån och med"
        // gives 'å', while "A && B" gives no key.
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text[i] == QLatin1Char('&')) {
                if (text[i + 1] != QLatin1Char('&'))
                    keys.insert(text[i + 1].toLower(), text);
                ++i;
            }
    }
    return keys;
}

// Mended: "Ange intervall" had Alt+F for both "Från och med" and "Fortsätt".
TEST_F(CurrencyDialogTest, EachAccessKeyOfTheSmallDialogsBelongsToOneControl)
{
    TEnterIntervalDialog interval;
    TEnterBankAddressDialog bank;
    TValutaOmvandlingDialog currency(*valutaOmv, valutor);
    for (const QDialog* d : std::initializer_list<const QDialog*>{&interval, &bank, &currency}) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        const QMultiMap<QChar, QString> keys = accessKeys(*d);
        // A dialog with no access keys at all would pass the uniqueness check trivially, so at
        // least one key is required.
        EXPECT_FALSE(keys.isEmpty());
        // On failure, the message lists every caption that shares the key.
        for (const QChar key : keys.uniqueKeys())
            EXPECT_EQ(keys.count(key), 1) << QString(key).toStdString() << ": "
                                          << QStringList(keys.values(key)).join(" | ").toStdString();
    }
}

TEST_F(CurrencyDialogTest, FactoryGivesTheFieldsAndLabels)
{
    // These are the expected fields in order, as name, type, size and label; the float and boolean
    // fields report size 0.
    const std::vector<std::tuple<QString, platform::TFieldType, int, QString>> fields = {
        {"Valutakod", platform::ftString, 10, "Valutakod"},
        {"Valuta", platform::ftString, 50, "Valuta"},
        {"Kurs_Admin", platform::ftFloat, 0, "Valutakurs i Visma Administration"},
        {"Kurs", platform::ftFloat, 0, "Kurs"},
        {"AnvandPaAlla", platform::ftBoolean, 0, "Använd för alla filer"},
    };
    auto ds = CreateValutaOmvCD();
    // The factory returns the dataset already open, with no rows.
    EXPECT_TRUE(ds->Active());
    EXPECT_TRUE(ds->IsEmpty());
    ASSERT_EQ(ds->FieldCount(), int(fields.size()));
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const auto& [name, type, size, label] = fields[size_t(i)];
        EXPECT_EQ(ds->Fields(i)->FieldName(), name);
        EXPECT_EQ(ds->Fields(i)->DataType(), type);
        EXPECT_EQ(ds->Fields(i)->Size(), size);
        EXPECT_EQ(ds->Fields(i)->DisplayLabel(), label);
    }
}

TEST_F(CurrencyDialogTest, OpensOnTheStandardCurrencyAndTakesAnotherCountrysRate)
{
    bool shown = false;
    // The handler runs when the dialog is shown and drives it; shown records that it ran.
    whenShown<TValutaOmvandlingDialog>(
        [](TValutaOmvandlingDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Valutaomvandling");
            // The code "SEK" selects the Sverige row, and its buying rate of 1.0 fills both rate
            // edits.
            EXPECT_EQ(control<QComboBox>(d, "ValutaCB")->currentText(), "Sverige");
            EXPECT_EQ(control<QLineEdit>(d, "KursAdminEdit")->text(), "1");
            EXPECT_EQ(control<QLineEdit>(d, "KursEdit")->text(), "1");
            choose(d, "USA");
            // The chosen country's rate of 10.25 is shown with a decimal comma in both edits.
            EXPECT_EQ(control<QLineEdit>(d, "KursAdminEdit")->text(), "10,25");
            EXPECT_EQ(control<QLineEdit>(d, "KursEdit")->text(), "10,25");
            // Only the rate to use is changed, so the result keeps the administration rate of
            // 10.25 next to the typed 10.5.
            typeRate(d, "10,5");
            control<QPushButton>(d, "AnvandBtn")->click();
        },
        &shown);
    // Execute returns true when "Använd" closes the dialog.
    EXPECT_TRUE(TValutaOmvandlingDialog::Execute("SEK", *valutaOmv, valutor));
    EXPECT_TRUE(shown);
    // The row is posted, so the dataset is back in browse state and still holds its one row.
    EXPECT_EQ(valutaOmv->State(), platform::dsBrowse);
    EXPECT_EQ(valutaOmv->RecordCount(), 1);
    EXPECT_EQ(value("Valutakod"), "USD");
    EXPECT_EQ(value("Valuta"), "USA");
    EXPECT_EQ(value("Kurs_Admin"), 10.25);
    EXPECT_EQ(value("Kurs"), 10.5);
    EXPECT_FALSE(valutaOmv->FieldByName("AnvandPaAlla")->AsBoolean());
}

TEST_F(CurrencyDialogTest, UseForAllFilesSkipsTheDialogForTheRestOfTheRun)
{
    whenShown<TValutaOmvandlingDialog>([](TValutaOmvandlingDialog& d) {
        // The name with its blanks is what the combo box lists.
        choose(d, "EMU-länder  ");
        control<QCheckBox>(d, "AnvandPaAllaCB")->click();
        control<QPushButton>(d, "AnvandBtn")->click();
    });
    ASSERT_TRUE(TValutaOmvandlingDialog::Execute("SEK", *valutaOmv, valutor));
    EXPECT_EQ(value("Valuta"), "EMU-länder") << "the country without its blanks";
    EXPECT_EQ(value("Kurs"), 11.5);

    bool shown = false;
    // This time, a dialog that appeared would set shown.
    whenShown<TValutaOmvandlingDialog>([](TValutaOmvandlingDialog&) {}, &shown);
    EXPECT_TRUE(TValutaOmvandlingDialog::Execute("SEK", *valutaOmv, valutor));
    // Pending events are processed before shown is checked, so a dialog whose showing was only
    // queued would still be caught.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    // The rate is still the 11.5 from the first call, because the second call skipped the dialog.
    EXPECT_EQ(value("Kurs"), 11.5);
}

TEST_F(CurrencyDialogTest, ClosingWithoutUseGivesFalseAndForgetsUseForAll)
{
    // ticked only, and ticked and then posted by choosing a currency
    for (const bool chooseAfterTicking : {false, true}) {
        // In both cases the box is ticked but the dialog is closed without "Använd"; in the
        // second, choosing a currency also posts the row with the tick in it.
        SCOPED_TRACE(chooseAfterTicking);
        whenShown<TValutaOmvandlingDialog>([chooseAfterTicking](TValutaOmvandlingDialog& d) {
            control<QCheckBox>(d, "AnvandPaAllaCB")->click();
            if (chooseAfterTicking)
                choose(d, "USA");
            d.close();
        });
        EXPECT_FALSE(TValutaOmvandlingDialog::Execute("SEK", *valutaOmv, valutor));
        // The tick is not kept after a close without "Använd", even when choosing a currency has
        // posted it.
        EXPECT_FALSE(valutaOmv->FieldByName("AnvandPaAlla")->AsBoolean());
        EXPECT_EQ(valutaOmv->State(), platform::dsBrowse);

        bool shown = false;
        // Because the handler sets shown, this proves that the next Execute asks again rather than
        // reusing the earlier answer.
        whenShown<TValutaOmvandlingDialog>([](TValutaOmvandlingDialog& d) { d.reject(); }, &shown);
        EXPECT_FALSE(TValutaOmvandlingDialog::Execute("SEK", *valutaOmv, valutor));
        EXPECT_TRUE(shown) << "asked again for the next file";
    }
}

TEST_F(CurrencyDialogTest, MissingCodesKeepWhatWasLookedUpBefore)
{
    // A code is found whatever its case; an unknown one keeps the values of "EUR".
    whenShown<TValutaOmvandlingDialog>([](TValutaOmvandlingDialog& d) {
        EXPECT_EQ(control<QComboBox>(d, "ValutaCB")->currentText(), "Sverige");
        control<QPushButton>(d, "AnvandBtn")->click();
    });
    // A lower-case "sek" still selects the Sverige row.
    EXPECT_TRUE(TValutaOmvandlingDialog::Execute("sek", *valutaOmv, valutor));

    whenShown<TValutaOmvandlingDialog>([](TValutaOmvandlingDialog& d) {
        // For an unknown code nothing is selected in the list, yet the administration rate shows
        // 11,5.
        EXPECT_EQ(control<QComboBox>(d, "ValutaCB")->currentIndex(), -1);
        EXPECT_EQ(control<QLineEdit>(d, "KursAdminEdit")->text(), "11,5");
        control<QPushButton>(d, "AnvandBtn")->click();
    });
    EXPECT_TRUE(TValutaOmvandlingDialog::Execute("XYZ", *valutaOmv, valutor));
    // The stored code is the one that was passed in, while the country and both rates are those of
    // the EUR row.
    EXPECT_EQ(value("Valutakod"), "XYZ");
    EXPECT_EQ(value("Valuta"), "EMU-länder");
    EXPECT_EQ(value("Kurs_Admin"), 11.5);
    EXPECT_EQ(value("Kurs"), 11.5);
}

TEST_F(CurrencyDialogTest, ARateThatDoesNotReadKeepsTheDialogOpen)
{
    bool stillOpen = false;
    whenShown<TValutaOmvandlingDialog>([&](TValutaOmvandlingDialog& d) {
        // "tio" does not read as a decimal: pressing "Använd" raises one error and leaves the
        // dialog open, and the second rate is then accepted.
        typeRate(d, "tio");
        control<QPushButton>(d, "AnvandBtn")->click();
        stillOpen = d.isVisible();
        typeRate(d, "9,75");
        control<QPushButton>(d, "AnvandBtn")->click();
    });
    EXPECT_TRUE(TValutaOmvandlingDialog::Execute("SEK", *valutaOmv, valutor));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(answers->messages[0].text, QString::fromUtf8("'tio' är inte ett giltigt decimaltal för fältet Kurs"));
    EXPECT_EQ(value("Kurs"), 9.75);
    // Only the rate to use changes; the administration rate stays at Sverige's 1.0.
    EXPECT_EQ(value("Kurs_Admin"), 1.0);
}

TEST_F(CurrencyDialogTest, AnEmptyRowAndAClosedCurrencyTable)
{
    // The dialog appends the row when there is none and opens the currency rows itself.
    valutaOmv->EmptyDataSet();
    // The fields are defined but CreateDataSet is never called, so this table starts closed.
    TClientDataSet closed;
    closed.AddField(QStringLiteral("valutakod"), platform::ftString, 3);
    closed.AddField(QStringLiteral("land"), platform::ftString, 30);
    closed.AddField(QStringLiteral("koep"), platform::ftFloat);
    whenShown<TValutaOmvandlingDialog>([](TValutaOmvandlingDialog& d) {
        // After the dialog opens the table, it has no rows, so the list offers nothing.
        EXPECT_EQ(control<QComboBox>(d, "ValutaCB")->count(), 0);
        control<QPushButton>(d, "AnvandBtn")->click();
    });
    EXPECT_TRUE(TValutaOmvandlingDialog::Execute("SEK", *valutaOmv, closed));
    EXPECT_TRUE(closed.Active());
    // The emptied dataset gets one appended row, which holds the passed code and no rate.
    EXPECT_EQ(valutaOmv->RecordCount(), 1);
    EXPECT_EQ(value("Valutakod"), "SEK");
    // No currency was chosen and no rate was typed, so Kurs is null and reads as an invalid
    // QVariant.
    EXPECT_FALSE(value("Kurs").isValid());
}

// --- bank address ---------------------------------------------------------------------

TEST_F(DialogTest, BankAddressIsTheTypedLinesOrNothing)
{
    // The typed text is stored one line at a time, each line ending in CRLF, and a trailing
    // newline adds no empty line. Cancelling, or saving empty text, gives an empty address.
    struct Case {
        const char* typed;
        bool save;
        const char* address;
    };
    const Case cases[] = {
        {"https://www.banken.se", true, "https://www.banken.se\r\n"},
        {"https://www.banken.se", false, ""},
        {"https://a.se\nhttps://b.se", true, "https://a.se\r\nhttps://b.se\r\n"},
        {"https://a.se\n", true, "https://a.se\r\n"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.typed + QString(c.save ? " saved" : " cancelled")).toStdString());
        // The address starts non-empty, so the cancelled and empty cases show that the empty
        // result replaces it rather than leaving "earlier".
        QString address = QStringLiteral("earlier");
        bool shown = false;
        whenShown<TEnterBankAddressDialog>(
            [&c](TEnterBankAddressDialog& d) {
                d.LinkMemo()->setPlainText(QString::fromUtf8(c.typed));
                control<QPushButton>(d, c.save ? "SparaBtn" : "AvbrytBtn")->click();
            },
            &shown);
        AskBankAddress(address);
        EXPECT_TRUE(shown);
        EXPECT_EQ(address, QString::fromUtf8(c.address));
    }
}

// The dialog tells the user to choose "Klistra in" from the field's own menu: that menu
// speaks Swedish as the single-line fields' menus do.
TEST_F(DialogTest, TheBankAddressFieldsMenuIsSwedish)
{
    // The test cannot check Swedish menu texts without Qt's Swedish catalogue, so a missing
    // catalogue fails the test at once.
    ASSERT_TRUE(platform::InstallSwedishQtTranslation(*qApp)) << "Qt's Swedish catalogue (qt6-translations-l10n) is missing";
    // Every translator attached directly to the application is removed and deleted on exit, so
    // later tests see untranslated Qt texts again.
    const auto removeTranslation = qScopeGuard([] {
        for (QTranslator* t : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    });
    const auto texts = [](QMenu* menu) {
        // createStandardContextMenu hands the new menu to the caller, so it is owned here and
        // deleted when the lambda returns.
        std::unique_ptr<QMenu> owned(menu);
        QStringList shown;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                shown << a->text().section(QLatin1Char('\t'), 0, 0);   // without the key
        return shown;
    };
    TEnterBankAddressDialog d;
    const QStringList memo = texts(d.LinkMemo()->createStandardContextMenu());
    // These are the menu's Swedish texts with their '&' access keys, in the order the menu gives
    // them.
    EXPECT_EQ(memo, QStringList({"&Ångra", "&Gör om", "Klipp u&t", "&Kopiera", "Klistra &in", "Ta bort", "Markera alla"}))
        << memo.join(" | ").toStdString();
    QLineEdit line;
    const QStringList single = texts(line.createStandardContextMenu());
    // The single-line edit's menu is checked for the same paste text, which is the one the
    // dialog's instruction refers to.
    EXPECT_TRUE(single.contains("Klistra &in")) << single.join(" | ").toStdString();
}

} // namespace
