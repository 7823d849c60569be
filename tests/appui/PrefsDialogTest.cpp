/*
 * Drives the preferences dialog both through the main window's settings action and directly. It
 * checks that each INI setting appears in its named control, that typed input is saved on OK and
 * nothing is saved on Cancel, and that validation, page memory, file choosers, the company search
 * and the integration-menu installation behave as scripted. The fixture writes keys with store,
 * opens the dialog through editPrefs and reads results back with readIni. Outcomes of message and
 * file dialogs come from a scripted service: a test queues answers and file choices before it
 * triggers an action, then compares the recorded messages, file requests and beeps.
 */
#include "tests/appdata/AppFixture.h"
#include "tests/appui/ModalDialogs.h"

#include "adklink/widgets/frmSelectSPCSCompany.h"
#include "app/data/dmHtmlMail.h"
#include "app/ui/frmEditCompaniesList.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmPrefs.h"
#include "foundation/widgets/DbDispLbl.h"
#include "platform/widgets/DBCtrls.h"

#include <QAction>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace apptest;
using app::TPrefsDialog;

namespace {

// One setting as the INI file holds it, the control that shows it and what the user does.
struct Setting {
    // Object name that findChild looks up anywhere under the dialog; it must equal the widget's
    // objectName exactly.
    const char* control;
    QString section;
    // Key inside section; together they address one line of the INI file read back by readIni.
    QString key;
    QString stored;   // in the file before; empty: no key
    QString shown;    // an edit's text, a list's text, "1"/"0" for a check box
    QString input;    // typed, chosen from the list, or "click"
    QString saved;    // in the file after OK
};

// Shared by every test below; it keeps one main form alive across editPrefs calls, so a test can
// open the dialog more than once through the same window.
class PrefsDialogTest : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        // The dialog remembers its last page in a static, so it is reset here; otherwise a page
        // left open in one test would be the first page of the next.
        TPrefsDialog::RememberedPage = TPrefsDialog::pgAllmant;
    }
    void TearDown() override
    {
        // Destroyed before DemoTest::TearDown, so the window never outlives the objects it was
        // constructed with.
        form.reset();
        DemoTest::TearDown();
    }

    // Scripted answers, together with the log of messages, beeps and file requests that the dialog
    // produced.
    platform::ScriptedDialogService& answers() { return *env->dialogs; }
    app::TMailModule& mail() { return d().MailModuleInstance(); }

    // One row per control across the dialog's pages. For the combos, the file holds a number while
    // shown is the list text: KontonrfaltCombo stores "1", shows its list entry and, after "Kund /
    // E-post" is chosen, saves "4". Check boxes take "click" and toggle, so NyaAgChk goes from "1"
    // to "0".
    std::vector<Setting> settings() const
    {
        // The local mail string shadows the mail() member inside this method only.
        const QString ag = "AutoGiro", folders = "Folders", general = "General", tmpl = "Mail Template", mail = "Mail";
        return {
            {"BankGironrEdit", ag, "BankGironr", "5050-1055", "5050-1055", "123-4566", "123-4566"},
            {"NyaAgChk", ag, "Ag layout", "1", "1", "click", "0"},
            {"KundnrForetagEdit", ag, u("Kundnr Företag"), "", "", "4567", "4567"},
            {"KundnrPrivatEdit", ag, "Kundnr Privat", "123456", "123456", "654321", "654321"},
            {"KontonrfaltCombo", ag, u("Kontonrfält"), "1", u("Kund / Anmärkning 1"), "Kund / E-post", "4"},
            {"BetalarnrfaltCombo", ag, u("Betalarnrfält"), "2", u("Kund / Anmärkning 2"), "Kund / Kundnummer", "14"},
            {"BetalningsvillkorEdit", ag, "Betalningsvillkor", "AG*", "AG*", "AG1*", "AG1*"},
            {"MarkeraUtskrivenChk", ag, "Markera utskriven", "1", "1", "click", "0"},
            {"BetalsattEdit", ag, "Betalsatt", "BG", "BG", "PG", "PG"},
            {"StdBetvillkEdit", ag, "Standard betvillk AG", "AG", "AG", "AG30", "AG30"},
            {"AdminForetagEdit", folders, "Admin Foretag", company(), company(), path("ftg2"), path("ftg2")},
            {"FilerEdit", folders, "Filer", filesRoot(), filesRoot(), path("filer2"), path("filer2")},
            {"BankWebEdit", folders, "BankWeb", "https://a.example/", "https://a.example/", "https://b.example/",
             "https://b.example/"},
            {"CompanyUserNameEdit", general, "CompanyUserName", "anna", "anna", "bertil", "bertil"},
            {"CompanyPasswordEdit", general, "CompanyPassword", "pw1", "pw1", "pw2", "pw2"},
            {"CompanySqlUserNameEdit", general, "CompanySqlUserName", "sa", "sa", "sb", "sb"},
            {"CompanySqlPasswordEdit", general, "CompanySqlPassword", "sq1", "sq1", "sq2", "sq2"},
            {"CompanySqlAuthModeCombo", general, "CompanySqlAuthMode", "1", "SQL", "Visma", "2"},
            {"InvoiceTemplateEdit", tmpl, "Invoice Template", "/m/a.ef.xml", "/m/a.ef.xml", "/m/b.ef.xml",
             "/m/b.ef.xml"},
            {"InvoiceSendMailChk", tmpl, "Invoice Send Mail", "0", "0", "click", "1"},
            {"InvoiceSubjectEdit", tmpl, "Invoice Subject", "Avisering", "Avisering", "Dragning", "Dragning"},
            {"HostEdit", mail, "Host", "smtp.a.example", "smtp.a.example", "smtp.b.example", "smtp.b.example"},
            {"UserNameEdit", mail, "UserName", "ua", "ua", "ub", "ub"},
            {"PasswordEdit", mail, "Password", "pa", "pa", "pb", "pb"},
            {"FromNameEdit", mail, "From Name", "Demo AB", "Demo AB", "Demo HB", "Demo HB"},
            {"FromAddressEdit", mail, "From Address", "a@a.example", "a@a.example", "b@b.example", "b@b.example"},
        };
    }
    // Rows with an empty stored value are skipped, so their key stays absent; the cancel test
    // relies on this for the Mail section.
    void store(const std::vector<Setting>& all)
    {
        for (const Setting& s : all)
            if (!s.stored.isEmpty())
                writeIni(s.section, s.key, s.stored);
    }

    // Reduces a control to the string form of Setting.shown. Any other widget, or a nullptr from a
    // failed lookup (qobject_cast of null gives null), yields a marker that matches no expected
    // value.
    static QString shownBy(QWidget* w)
    {
        if (auto* e = qobject_cast<platform::TDBEdit*>(w))
            return e->text();
        if (auto* c = qobject_cast<platform::TDBCheckBox*>(w))
            return c->isChecked() ? "1" : "0";
        if (auto* l = qobject_cast<platform::TDBLookupComboBox*>(w))
            return l->currentText();
        return "<no control>";
    }
    // An edit has its text replaced by typing over a full selection. A check box ignores input and
    // is toggled once. A combo has its item picked by text.
    static void enter(QWidget* w, const QString& input)
    {
        if (auto* e = qobject_cast<platform::TDBEdit*>(w)) {
            e->selectAll();
            QTest::keyClicks(e, input);
        } else if (auto* c = qobject_cast<platform::TDBCheckBox*>(w)) {
            c->click();
        } else if (auto* l = qobject_cast<platform::TDBLookupComboBox*>(w)) {
            const int index = l->findText(input);
            // ASSERT in a void helper returns from enter only, and the test goes on with the next
            // row.
            ASSERT_GE(index, 0) << input.toStdString();
            l->setCurrentIndex(index);
            // setCurrentIndex alone never emits activated, the signal a user's own choice sends,
            // so it is emitted by hand.
            emit l->activated(index);
        }
    }
    template <class W = QWidget>
    static W* control(QWidget& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The main window's settings action, the dialog handled by act; true when it was shown.
    bool editPrefs(const std::function<bool(TPrefsDialog&)>& act)
    {
        // Created once per test and then reused, so later calls hook the same window.
        if (!form)
            form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
        bool shown = false;
        // The hook receives the dialog that the action built and shows it without a modal loop, so
        // its widgets can be found and focused. Whatever act returns is what the hook hands back
        // to the form.
        form->ShowPrefsDialog = [&](TPrefsDialog& dialog) {
            shown = true;
            dialog.show();
            return act(dialog);
        };
        form->ExecuteAction(form->findChild<QAction*>("EditPrefs"));
        // false means the action finished without ever reaching the dialog.
        return shown;
    }
    // OK closes the dialog only when its checks pass, so success needs both hidden and Accepted; a
    // refused OK leaves it visible.
    static bool ok(TPrefsDialog& dialog)
    {
        control<QPushButton>(dialog, "OkBtn")->click();
        return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
    }

    // Where the integration-menu file is looked for first; tests that create this folder let the
    // dialog find or create the file there.
    QString menuFolder() const { return path("special/CommonAppData/SPCS/SPCS Administration/Gemensamma filer"); }
    QString menuFile() const { return menuFolder() + "/DynamicMenu.xml"; }
    // A missing or unreadable file gives an empty array, so byte comparisons and counts need no
    // separate existence check.
    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList messageTexts() const { return messageTexts(env->dialogs->messages); }
    // Keeps only the texts, in the order the messages were shown, so whole sequences compare in
    // one EXPECT.
    static QStringList messageTexts(const std::vector<platform::MessageRequest>& messages)
    {
        QStringList out;
        for (const platform::MessageRequest& m : messages)
            out << m.text;
        return out;
    }

    std::unique_ptr<app::TMainForm> form;
};

TEST_F(PrefsDialogTest, EveryPageShowsItsSettingsAndOkSavesEveryOneReadableByItsOwnerOnly)
{
    const std::vector<Setting> all = settings();
    store(all);
    EXPECT_TRUE(editPrefs([&](TPrefsDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u("Inställningar"));
        // Five tabs are expected, one of them being pgEPostkonto, pgSokvagar, pgAllmant and
        // pgEAvisering used below.
        EXPECT_EQ(dialog.Pages()->count(), 5);
        // Every value is checked before any is entered, so one entry cannot change what a later
        // control shows first.
        for (const Setting& s : all)
            EXPECT_EQ(shownBy(control(dialog, s.control)), s.shown) << s.control;
        for (const Setting& s : all)
            enter(control(dialog, s.control), s.input);
        return ok(dialog);
    }));
    // Every row's saved value must be in the file after OK, including combo numbers such as "14"
    // for BetalarnrfaltCombo.
    for (const Setting& s : all)
        EXPECT_EQ(readIni(s.section, s.key), s.saved) << s.control;
    // The file holds passwords, so after saving no group or other read or write bit may remain;
    // only the owner's bits are allowed.
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(iniFile()) & others, QFileDevice::Permissions());
    // The whole flow, entry plus save, must produce exactly one beep, and it must be of the
    // information type.
    EXPECT_EQ(answers().beeps, std::vector<platform::MsgDlgType>({platform::MsgDlgType::mtInformation}));
}

// Mended: both field lists read "Kund / Anmä", so the two notes fields could not be told
// apart.
TEST_F(PrefsDialogTest, TheFieldListsAreWideEnoughToTellTheNotesFieldsApart)
{
    store(settings());
    EXPECT_TRUE(editPrefs([&](TPrefsDialog& dialog) {
        // Lets pending layout run, so the combos have their final widths before they are measured.
        QApplication::processEvents();
        for (const char* name : {"KontonrfaltCombo", "BetalarnrfaltCombo"}) {
            auto* combo = control<QComboBox>(dialog, name);
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            // The edit-field part excludes the drop-down arrow, so it is the width actually left
            // for text in the current style.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            for (const char* text : {"Kund / Anmärkning 1", "Kund / Anmärkning 2"})
                EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(u(text))) << name;
        }
        // Not accepted, so nothing from this test is saved.
        return false;
    }));
}

// Mended: reading the file again after a cancel filled only the keys the file holds, so
// an edit of a setting it lacked stayed in the record, was posted, and the next save
// of the settings (an update check, a bank address) wrote it.
TEST_F(PrefsDialogTest, CancelWritesNothingAndLeavesNoEditForALaterSave)
{
    std::vector<Setting> all = settings();
    // Clearing stored for Mail leaves those keys absent, so the dialog edits settings the file
    // lacks.
    for (Setting& s : all)
        if (s.section == "Mail")
            s.stored.clear();   // settings the file does not hold yet
    store(all);
    d();
    // The exact bytes are snapshotted, so Cancel must leave the file byte for byte equal, not just
    // equal in its values.
    const QByteArray before = bytes(iniFile());
    EXPECT_TRUE(editPrefs([&](TPrefsDialog& dialog) {
        for (const Setting& s : all)
            enter(control(dialog, s.control), s.input);
        control<QPushButton>(dialog, "CancelBtn")->click();
        // Cancel gives Rejected, so this returns false and editPrefs still reports that the dialog
        // was shown.
        return dialog.result() == QDialog::Accepted;
    }));
    EXPECT_EQ(bytes(iniFile()), before);
    // Each record must be back in browse state; one left in edit would carry the typed values into
    // any later save.
    for (platform::TClientDataSet* record : {d().AutoGiroInstallningar(), d().Sokvagar(), mail().MailPrefs()})
        EXPECT_EQ(record->State(), platform::dsBrowse) << record->Name().toStdString();

    // A save after the cancel must write the original values back and leave every Mail key reading
    // as empty.
    d().SaveSettings();
    mail().SaveSettings();
    for (const Setting& s : all)
        EXPECT_EQ(readIni(s.section, s.key), s.section == "Mail" ? QString() : s.stored) << s.control;
}

TEST_F(PrefsDialogTest, TheDialogOpensOnThePageItWasLastClosedOn)
{
    d();
    {
        // The inner scope destroys this dialog while pgEPostkonto is showing, and that page is
        // what the next dialog starts on.
        TPrefsDialog dialog(d(), mail());
        EXPECT_EQ(dialog.Pages()->currentIndex(), TPrefsDialog::pgAllmant);
        // The help context follows the current page: 2100 for pgAllmant, 2200 for pgSokvagar, 2000
        // for pgEPostkonto.
        EXPECT_EQ(dialog.HelpContext(), 2100);
        dialog.Pages()->setCurrentIndex(TPrefsDialog::pgSokvagar);
        EXPECT_EQ(dialog.HelpContext(), 2200);
        dialog.Pages()->setCurrentIndex(TPrefsDialog::pgEPostkonto);
        EXPECT_EQ(dialog.HelpContext(), 2000);
    }
    // Starts on pgEPostkonto rather than pgAllmant because SetUp resets the remembered page only
    // once per test.
    TPrefsDialog again(d(), mail());
    EXPECT_EQ(again.Pages()->currentIndex(), TPrefsDialog::pgEPostkonto);
    EXPECT_EQ(again.Pages()->tabText(TPrefsDialog::pgEPostkonto), "E-postkonto");
}

TEST_F(PrefsDialogTest, CaptionsComeFromTheFieldsAndTheNewLayoutDisablesTheCompanyNumber)
{
    // Ag layout 0 makes NyaAgChk start unchecked, which leaves KundnrForetagEdit enabled.
    writeIni("AutoGiro", "Ag layout", "0");
    TPrefsDialog dialog(d(), mail());
    EXPECT_EQ(control<QCheckBox>(dialog, "NyaAgChk")->text(), u("Använd filformat för nya autogiro"));
    EXPECT_EQ(control<QCheckBox>(dialog, "MarkeraUtskrivenChk")->text(), u("Markera fakturor som utskrivna"));
    EXPECT_EQ(control<QCheckBox>(dialog, "InvoiceSendMailChk")->text(), u("Skicka e-avisering med e-post"));
    EXPECT_EQ(control<QLabel>(dialog, "BetalarnrfaltLbl")->text(),
              u("Fält för att identifiera kunden hos BankGiro Centralen (betalarnr)"));
    EXPECT_EQ(control<QLabel>(dialog, "AdminForetagLbl")->text(), u("Mapp för Visma Administrationföretag"));
    EXPECT_EQ(control<QComboBox>(dialog, "BetalarnrfaltCombo")->maxVisibleItems(), 12);
    EXPECT_EQ(control<QLineEdit>(dialog, "CompanyPasswordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(control<QWidget>(dialog, "InvoiceBodyTextMemo")->isHidden());

    auto* company = control<QWidget>(dialog, "KundnrForetagEdit");
    auto* label = control<QWidget>(dialog, "KundnrForetagLbl");
    EXPECT_TRUE(company->isEnabled());
    // Checking the new layout disables both the company number edit and its label; unchecking
    // enables both again.
    control<QCheckBox>(dialog, "NyaAgChk")->click();
    EXPECT_FALSE(company->isEnabled());
    EXPECT_FALSE(label->isEnabled());
    control<QCheckBox>(dialog, "NyaAgChk")->click();
    EXPECT_TRUE(company->isEnabled());
    EXPECT_TRUE(label->isEnabled());
}

TEST_F(PrefsDialogTest, LeavingACustomerNumberDropsItsDashes)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"-123", "123"}, {"12-34-5", "12345"}, {"777", "777"}};
    TPrefsDialog dialog(d(), mail());
    dialog.show();
    // Both customer-number edits get the same three cases; KundnrPrivatEdit runs first, so its
    // last good value is "777".
    for (const char* name : {"KundnrPrivatEdit", "KundnrForetagEdit"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.typed);
            auto* edit = control<platform::TDBEdit>(dialog, name);
            // Enabled by hand, because the layout setting in the file may have disabled the
            // company edit.
            edit->setEnabled(true);
            enter(edit, u(c.typed));
            // A FocusOut sent straight to the edit runs the leave handling without needing real
            // window focus.
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(edit, &out);
            // Dashes go in both the field and the edit's text: "12-34-5" becomes "12345" and
            // "-123" becomes "123".
            EXPECT_EQ(edit->Field()->AsString(), c.stored);
            EXPECT_EQ(edit->text(), c.stored);
        }
    EXPECT_TRUE(answers().messages.empty());

    // A text that is no number even without its dashes is refused when the edit is left.
    auto* edit = control<platform::TDBEdit>(dialog, "KundnrPrivatEdit");
    // "12-a" is still no number once its dash is dropped, so one error is shown and the field
    // keeps "777" from the last accepted case.
    enter(edit, "12-a");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
    ASSERT_EQ(answers().messages.size(), 1u);
    EXPECT_EQ(answers().messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(edit->Field()->AsString(), "777");
}

// Mended: "Vårt Bankgironr" took anything, and "Fakturera" then wrote it into every record
// of the payment order as the payee's number.
TEST_F(PrefsDialogTest, OkRefusesABankgiroNumberThatIsNoneAndAsksAboutAWrongCheckDigit)
{
    auto person = std::make_shared<PersonAtScreen>();
    // Messages now go to this person, whose queued answers and record are checked per case.
    platform::setDialogService(person);
    const QString stored = "5555-5555";   // its check digit is wrong, and it was saved so
    // answer is only read when asked is true; mrNo stands for the user declining to save.
    struct Case {
        const char* typed;             // nullptr: left as stored
        const char* refusal = nullptr;
        bool asked = false;
        int answer = platform::mrNo;
    };
    // Letters, "123 45" and the nine digits of "1234-56789" are refused outright. "123-4567" is
    // questioned once per answer. Spaces around the dash, no dash and empty are all accepted, and
    // a kept value is never questioned.
    const Case cases[] = {
        {"12ab-x", "Vårt Bankgironr \"12ab-x\" är inget bankgironummer. Ett bankgironummer har 7 eller 8 siffror, "
                   "till exempel 123-4566 eller 5050-1055."},
        {"123 45", "Vårt Bankgironr \"123 45\" är inget bankgironummer. Ett bankgironummer har 7 eller 8 siffror, "
                   "till exempel 123-4566 eller 5050-1055."},
        {"1234-56789", "Vårt Bankgironr \"1234-56789\" är inget bankgironummer. Ett bankgironummer har 7 eller 8 "
                       "siffror, till exempel 123-4566 eller 5050-1055."},
        {"123-4567", nullptr, true, platform::mrNo},
        {"123-4567", nullptr, true, platform::mrYes},
        {"5050 - 1055"},
        {"1234566"},
        {""},          // not filled in yet: the processes say so
        {nullptr},     // kept as it was: not questioned again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "kept");
        writeIni("AutoGiro", "BankGironr", stored);
        form.reset();   // the window goes before the data module it was given
        // Each case starts from fresh data that holds the stored number.
        create();
        person->messages.clear();
        // One answer is queued only when a question is expected; allAnswered later proves it was
        // used.
        if (c.asked)
            person->pushMessage(c.answer);
        // A case is refused when its text is rejected outright or when the user answers No to the
        // check-digit question.
        const bool refused = c.refusal || (c.asked && c.answer == platform::mrNo);
        EXPECT_TRUE(editPrefs([&](TPrefsDialog& dialog) {
            auto* edit = control<platform::TDBEdit>(dialog, "BankGironrEdit");
            if (c.typed) {
                edit->selectAll();
                // Backspace after select-all empties the edit, so the "" case really ends empty
                // before typing nothing.
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, u(c.typed));
            }
            // Leaving for another page first shows that a refused OK brings the user back to
            // pgAllmant with the Bankgiro edit focused.
            dialog.Pages()->setCurrentIndex(TPrefsDialog::pgEPostkonto);
            control<QPushButton>(dialog, "OkBtn")->click();
            EXPECT_EQ(dialog.isVisible(), refused);
            if (refused) {
                EXPECT_EQ(dialog.Pages()->currentIndex(), TPrefsDialog::pgAllmant);
                EXPECT_EQ(dialog.focusWidget(), edit);
                control<QPushButton>(dialog, "CancelBtn")->click();
            }
            return dialog.result() == QDialog::Accepted;
        }));
        EXPECT_TRUE(person->allAnswered());
        QStringList expected;
        if (c.refusal)
            expected << u(c.refusal);
        if (c.asked)
            expected << u("Kontrollsiffran i Vårt Bankgironr \"%1\" stämmer inte: numret är troligen felskrivet."
                          "\r\n\r\nVill du spara det ändå?")
                            .arg(u(c.typed));
        EXPECT_EQ(messageTexts(person->messages), expected);
        // A refused case keeps stored, an accepted typed one is saved exactly as typed (spaces
        // included for "5050 - 1055"), and a kept one stays stored.
        EXPECT_EQ(readIni("AutoGiro", "BankGironr"), refused ? stored : c.typed ? u(c.typed) : stored);
    }
}

TEST_F(PrefsDialogTest, MailingNoticesWithoutATemplateKeepsTheDialogOpenUntilCancelled)
{
    // Sending is on while no template key exists, so OK is refused with a warning and the dialog
    // switches to pgEAvisering.
    writeIni("Mail Template", "Invoice Send Mail", "1");
    TPrefsDialog dialog(d(), mail());
    dialog.show();
    control<QPushButton>(dialog, "OkBtn")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Pages()->currentIndex(), TPrefsDialog::pgEAvisering);
    ASSERT_EQ(answers().messages.size(), 1u);
    EXPECT_EQ(answers().messages[0].text,
              u("Det går inte att skicka e-faktura med e-post om ingen fakturamall har angetts."));
    EXPECT_EQ(answers().messages[0].type, platform::MsgDlgType::mtWarning);

    control<QPushButton>(dialog, "CancelBtn")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PrefsDialogTest, TheFolderAndTemplateAreChosenInFileDialogs)
{
    writeIni("Mail Template", "Invoice Template", "/m/a.ef.xml");
    TPrefsDialog dialog(d(), mail());
    // Queued file choices are used in order, one per trigger; an empty list stands for a cancelled
    // chooser.
    answers().pushFiles({path("bankfiler")});
    dialog.BrowseAutoGiro()->trigger();
    answers().pushFiles({"/m/ny.ef.xml"});
    dialog.SelInvTmpl()->trigger();
    answers().pushFiles({});
    dialog.SelInvTmpl()->trigger();   // cancelled: as it was

    ASSERT_EQ(answers().fileRequests.size(), 3u);
    EXPECT_EQ(answers().fileRequests[0].kind, platform::FileRequest::Folder);
    // The folder chooser starts at the files root without its trailing separator.
    EXPECT_EQ(answers().fileRequests[0].folder, platform::ExcludeTrailingPathDelimiter(filesRoot()));
    // The template chooser starts in Mallar below the files root, preselects the current template
    // and filters on *.ef.xml.
    EXPECT_EQ(answers().fileRequests[1].folder, filesRoot() + "Mallar");
    EXPECT_EQ(answers().fileRequests[1].fileName, "/m/a.ef.xml");
    EXPECT_TRUE(answers().fileRequests[1].filter.contains("*.ef.xml"));
    EXPECT_EQ(d().Sokvagar()->FieldByName("Filer")->AsString(), path("bankfiler"));
    EXPECT_EQ(control<QLineEdit>(dialog, "FilerEdit")->text(), path("bankfiler"));
    // The third, cancelled request left the template chosen by the second.
    EXPECT_EQ(mail().TemplatePrefs()->FieldByName("Invoice Template")->AsString(), "/m/ny.ef.xml");
}

TEST_F(PrefsDialogTest, ChoosingTheCompanyFetchesAMissingBankgiroNumber)
{
    // The expected number is read from the prm table of the test company.
    const QString bankgiro = column("select bgiro from prm").value(0).toString();
    ASSERT_FALSE(bankgiro.isEmpty());
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "empty");
        // The same run is done with an empty number and with one already filled in.
        writeIni("AutoGiro", "BankGironr", filled ? "5050-1055" : "");
        writeIni("Folders", "Admin Foretag", "");
        create();
        answers().messages.clear();
        TPrefsDialog dialog(d(), mail());
        // The hook points the search at the company, waits up to five seconds for its walk to end
        // on that path, then accepts.
        dialog.ShowCompanySearch = [&](adk::TSelectSPCSCompanyDialog& search) {
            search.SetFullPath(company());
            search.show();
            const bool found =
                QTest::qWaitFor([&] { return !search.Walking() && search.FullPath() == company(); }, 5000);
            search.accept();
            return found;
        };
        dialog.BrowseAdmin()->trigger();
        EXPECT_EQ(d().Sokvagar()->FieldByName("Admin Foretag")->AsString(), company());
        EXPECT_TRUE(d().AdkDatabase()->Connected());
        // A filled number is kept; an empty one is taken from the company.
        EXPECT_EQ(d().AutoGiroInstallningar()->FieldByName("BankGironr")->AsString(),
                  filled ? "5050-1055" : bankgiro);
        // The message listing fetched information appears only when something was fetched.
        EXPECT_EQ(messageTexts(), filled ? QStringList()
                                         : QStringList({u("Följande information har automatiskt hämtats från Visma "
                                                          "Administration:\r\n\r\nBankgiro\r\n")}));
    }
}

TEST_F(PrefsDialogTest, TestingTheConnectionOffersToInstallTheSixMenuEntries)
{
    // With this folder present the menu file is looked for and created here.
    QDir().mkpath(menuFolder());
    TPrefsDialog dialog(d(), mail());
    // A wrong folder: an error, nothing installed.
    control<platform::TDBEdit>(dialog, "AdminForetagEdit")->setText("/finns/inte");
    // A folder that does not exist gives a single error message and leaves the menu file
    // uncreated.
    dialog.TestConnectionA()->trigger();
    EXPECT_EQ(messageTexts(),
              QStringList({u("Det gick inte att ansluta till Visma Integration. Kontrollera sökvägen och försök igen.")}));
    EXPECT_FALSE(QFileInfo::exists(menuFile()));

    // The company's folder, yes and yes: six entries, also when they are there already.
    control<platform::TDBEdit>(dialog, "AdminForetagEdit")->setText(company());
    // Two runs prove that installing over an existing file still leaves six entries, not twelve.
    for (int run = 0; run < 2; ++run) {
        answers().messages.clear();
        // Two Yes answers are queued for the questions among the three messages a run shows.
        answers().pushMessage(platform::mrYes);
        answers().pushMessage(platform::mrYes);
        dialog.TestConnectionA()->trigger();
        const QStringList texts = messageTexts();
        ASSERT_EQ(texts.size(), 3) << texts.join('|').toStdString();
        EXPECT_TRUE(texts[0].startsWith(u("Det gick att ansluta till Visma Integration.")));
        EXPECT_EQ(texts[1], u("Hittade menyfilen\r\n\r\n") + menuFile() + u(".\r\n Vill du uppdatera denna menyfil?"));
        EXPECT_EQ(texts[2],
                  u("Applikationen har lagts till i Integration-menyn.\r\nGlöm inte att starta om Visma Administration"));
        const QByteArray menu = bytes(menuFile());
        EXPECT_EQ(menu.count("<MenuItem"), 6);
        EXPECT_TRUE(menu.contains("/ftg %F /register %R /id %U /medgivandesvar"));
        EXPECT_TRUE(menu.contains(QFile::encodeName(foundation::ApplicationExeName())));
    }
}

TEST_F(PrefsDialogTest, UpdatingTheMenuTwiceAddsThenRemoves)
{
    QDir().mkpath(menuFolder());
    TPrefsDialog dialog(d(), mail());
    answers().pushMessage(platform::mrYes);
    // The same action adds the entries when they are missing and removes them when present, each
    // time after one Yes.
    dialog.UpdateIntegrationMenuA()->trigger();
    EXPECT_EQ(bytes(menuFile()).count("<MenuItem"), 6);
    answers().pushMessage(platform::mrYes);
    dialog.UpdateIntegrationMenuA()->trigger();
    EXPECT_EQ(bytes(menuFile()).count("<MenuItem"), 0);
    EXPECT_EQ(messageTexts().last(),
              u("Applikationen har tagits bort från Integration-menyn.\r\nGlöm inte att starta om Visma Administration"));
}

// A sub-menu of the program's name that another program put there is not removed, and
// the message says so instead of telling of a removal.
TEST_F(PrefsDialogTest, ASubMenuOfTheSameNameThatIsNotTheProgramsStays)
{
    QDir().mkpath(menuFolder());
    // The plain sub-menu and the one marked for another company are both treated as foreign.
    for (const char* marks : {"", " meta_company=\"Annat\""}) {
        SCOPED_TRACE(marks);
        // Same name as the program's sub-menu, but its item points at /opt/annat.
        const QByteArray menu = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DynamicMenuSetup><Menu "
                                           "Name=\"Mirelkovand AutoGiro\"")
                                + marks + "><MenuItem Path=\"/opt/annat\">Starta AutoGiro</MenuItem></Menu></DynamicMenuSetup>";
        {
            QFile f(menuFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(menu);
        }
        TPrefsDialog dialog(d(), mail());
        answers().messages.clear();
        answers().beeps.clear();
        answers().pushMessage(platform::mrYes);
        dialog.UpdateIntegrationMenuA()->trigger();
        EXPECT_EQ(messageTexts().last(), u("Undermenyn \"Mirelkovand AutoGiro\" i menyfilen \"") + menuFile()
                                             + u("\" har inte lagts upp av applikationen och har därför lämnats kvar."));
        EXPECT_EQ(answers().messages.back().type, platform::MsgDlgType::mtWarning);
        // The foreign sub-menu and its one item are left as they were.
        EXPECT_EQ(bytes(menuFile()).count("<MenuItem"), 1);
        EXPECT_TRUE(bytes(menuFile()).contains("/opt/annat"));
    }
}

TEST_F(PrefsDialogTest, WithoutAMenuFileTheUserChoosesOneOrTheInstallationStops)
{
    TPrefsDialog dialog(d(), mail());
    // No menu file exists and the chooser is cancelled, so the installation stops with one
    // message.
    answers().pushFiles({});
    dialog.UpdateIntegrationMenuA()->trigger();
    EXPECT_EQ(messageTexts(), QStringList({u("Installationen avbröts: ingen menyfil angavs.")}));

    // A found file declined: the user's own choice is updated.
    QDir().mkpath(menuFolder());
    answers().messages.clear();
    // No to the first question, then egen.xml is chosen: the six entries go there and nothing is
    // written at the default path.
    answers().pushMessage(platform::mrNo);
    answers().pushFiles({path("egen.xml")});
    dialog.UpdateIntegrationMenuA()->trigger();
    EXPECT_EQ(bytes(path("egen.xml")).count("<MenuItem"), 6);
    EXPECT_FALSE(QFileInfo::exists(menuFile()));
}

TEST_F(PrefsDialogTest, TheCompanyListIsOpenedFromTheDialog)
{
    TPrefsDialog dialog(d(), mail());
    QString shown;
    // The hook only records the list's title, so no window stays open.
    dialog.ShowCompaniesList = [&](app::TEditCompaniesList& list) { shown = list.windowTitle(); };
    dialog.EditCompaniesA()->trigger();
    EXPECT_EQ(shown, u("Flera företag"));
}

// Mended: an address that came with line breaks (typed over several lines, pasted) was
// kept with them, and the settings file could then not be written at all.
TEST_F(PrefsDialogTest, ABankAddressNeverKeepsALineBreak)
{
    const struct {
        const char* entered;
        const char* saved;
    } cases[] = {
        {"https://bank.example/\r\n", "https://bank.example/"},
        {"https://bank.example/\r\nlogin\r\n", "https://bank.example/login"},
        {"https://bank.example/\n  a \rb", "https://bank.example/ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        platform::TClientDataSet& folders = *d().Sokvagar();
        // The record is edited and saved directly; both the file and the record must then hold the
        // cleaned text.
        folders.Edit();
        folders.FieldByName("BankWeb")->SetAsString(u(c.entered));
        d().SaveSettings();
        EXPECT_EQ(readIni("Folders", "BankWeb"), u(c.saved));
        EXPECT_EQ(folders.FieldByName("BankWeb")->AsString(), u(c.saved));
    }

    // Pasted into the dialog's edit.
    EXPECT_TRUE(editPrefs([&](TPrefsDialog& dialog) {
        auto* edit = control<platform::TDBEdit>(dialog, "BankWebEdit");
        edit->clear();
        // insert stands for a paste, which can bring line breaks that typing in a single-line edit
        // would not.
        edit->insert("https://pasted.example/\r\nx");
        return ok(dialog);
    }));
    EXPECT_FALSE(readIni("Folders", "BankWeb").contains('\n'));
    EXPECT_FALSE(readIni("Folders", "BankWeb").contains('\r'));
    EXPECT_TRUE(readIni("Folders", "BankWeb").startsWith("https://pasted.example/"));
}

// --- The main window's actions -----------------------------------------------------------

TEST_F(PrefsDialogTest, PaymentTermsWithoutAConnectionOfferTheSettingsFirst)
{
    // A folder that does not exist, so the program starts with no connection.
    writeIni("Folders", "Admin Foretag", "/finns/inte");
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    int prefsShown = 0;
    // Counts the openings and returns false, as a cancelled dialog would.
    form->ShowPrefsDialog = [&](TPrefsDialog&) {
        ++prefsShown;
        return false;
    };
    bool termsShown = false;
    form->ShowPayTermsDialog = [&](app::TPayTermsDialog&) { termsShown = true; };
    QAction* terms = form->findChild<QAction*>("EditPaymentTerms");
    ASSERT_TRUE(terms->isEnabled());

    // No declines the offer to open the settings, so neither dialog opens.
    answers().pushMessage(platform::mrNo);
    form->ExecuteAction(terms);
    ASSERT_EQ(answers().messages.size(), 1u);
    EXPECT_TRUE(answers().messages[0].text.startsWith(u("Programmet är inte anslutet till Visma Integration.")));
    EXPECT_EQ(prefsShown, 0);

    // Yes opens the settings, but since they were not accepted there is still no connection and
    // the terms stay closed.
    answers().pushMessage(platform::mrYes);
    form->ExecuteAction(terms);
    EXPECT_EQ(prefsShown, 1);
    EXPECT_FALSE(termsShown);   // still not connected

    // The configured company connects: straight to the terms.
    writeIni("Folders", "Admin Foretag", company());
    // Settings are reloaded with a working company and the database is disconnected, so the action
    // must connect by itself before showing the terms.
    d().LoadSettings();
    d().AdkDatabase()->SetConnected(false);
    answers().messages.clear();
    form->ExecuteAction(terms);
    EXPECT_TRUE(termsShown);
    // A successful connection shows the terms without any message.
    EXPECT_TRUE(answers().messages.empty());
}

} // namespace
