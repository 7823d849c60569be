// The XML-mandate dialogs on a demo company, driven offscreen as a person would: the
// comparison of a mandate with its customer, the customer search, and the two mandate
// imports of the main window.
#include "tests/appdata/MandateCompany.h"
#include "tests/appdata/LockHolder.h"
#include "tests/appui/ModalDialogs.h"
#include "tests/engine/MandateLayouts.h"

#include "app/ui/LogView.h"
#include "app/ui/frmCompareXmlCustInfo.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSearchForCustomer.h"
#include "platform/Ansi.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace apptest;
using app::TCompareCustWXmlInfoDialog;
using app::TSearchCustomerDialog;

namespace {

// Someone at the screen: dialogs are shown, questions answered from the script.
class PersonAnswers : public platform::ScriptedDialogService {
public:
    // Reporting interactive makes the code under test show its dialogs and put its questions to
    // the script; the tests that want a run without a person switch to env->dialogs instead.
    bool interactive() const override { return true; }
};

// The processes pump events before their dialogs open: a dialog is waited for.
constexpr int kWaitMs = 10000;

// Forwards to apptest::whenShown with the fixed wait, so the action runs on the next D that opens.
// It must be registered before the call that opens the dialog, because that call blocks while the
// dialog is modal. The tests read the optional flag afterwards to check that the dialog appeared
// at all.
template <class D>
void onceShown(std::function<void(D&)> act, bool* shown = nullptr)
{
    // The action is moved in, so each std::function passed here is used by one watcher only.
    apptest::whenShown<D>(std::move(act), shown, kWaitMs);
}

// Reads every entry of the box in index order, so whole lists can be compared at once, order
// included; an empty box gives an empty list.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A web-page mandate of (element, text) pairs; an element may carry attributes, and a
// text that begins with "<" is inner XML.
QString mandate(std::initializer_list<std::pair<const char*, const char*>> nodes)
{
    // Every mandate goes inside one MedgivandeViaHemsida element, so each call yields exactly one
    // mandate, whatever the number of pairs.
    QString xml = QStringLiteral("<MedgivandeViaHemsida>");
    // The pairs are written in the order given. Tests that need an element first, such as
    // Clearingnr before Kontonr, rely on that order.
    for (const auto& [name, text] : nodes) {
        // The opening tag keeps the whole name, attributes and namespace declarations included.
        // For example, "Namn_adress ID=\"1\"" opens as <Namn_adress ID="1">.
        const QString open = u(name);
        // Plain text is escaped, so "&" becomes "&amp;" and cannot break the document. A text
        // starting with "<", such as the Övrig_x0020_info items, is inserted as child elements
        // unchanged. An empty text gives an empty element.
        const QString inner = u(text).startsWith(QLatin1Char('<')) ? u(text) : u(text).toHtmlEscaped();
        // The closing tag takes only the part before the first space. So <Namn_adress ID="1">
        // closes as </Namn_adress>, and "b:Bankgironr xmlns:b=..." closes as </b:Bankgironr>.
        xml += QLatin1Char('<') + open + QLatin1Char('>') + inner + QStringLiteral("</")
               + open.section(QLatin1Char(' '), 0, 0) + QLatin1Char('>');
    }
    // An empty list of pairs still gives a well-formed, empty MedgivandeViaHemsida element.
    return xml + QStringLiteral("</MedgivandeViaHemsida>");
}

// Wraps the mandates, joined without separators, in an XML declaration and a DocumentElement root.
// An empty list gives a root with no mandate, like the document the refusal test writes by hand.
QString document(const QStringList& mandates)
{
    return u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement>") + mandates.join(QString())
           + u("</DocumentElement>");
}

// The fixture every test here uses: a demo company with the scripted person installed. It also
// offers helpers that run an import and read back what the mandate row and the customers hold.
class XmlMandateDialogs : public MandateCompany {
protected:
    void SetUp() override
    {
        // The company must exist before the service is swapped, so the base setup runs first.
        MandateCompany::SetUp();
        // Every test starts with a person at the screen. Tests that need an unattended run replace
        // this service themselves and restore it where later steps need the person again.
        platform::setDialogService(person);
    }

    // Counts all rows of kund. It is used to prove that approving a matched or chosen customer
    // created none.
    int customers() { return value(QStringLiteral("SELECT count(*) FROM kund")).toInt(); }

    // Connects the data module and installs the real comparison dialog as its mandate hook. Tests
    // that drive the main window directly call this through SetUp of CustomerSearch or through
    // import.
    app::TData& connected()
    {
        app::TData& data = d();
        // All three connection arguments are empty; a failed connection is reported but the test
        // goes on.
        EXPECT_TRUE(data.ConnectToAdmin({}, {}, {}));
        // The program's own hook, as the main window sets it.
        data.setCompareXmlMandate(
            [&data](const QDomElement& m) { return TCompareCustWXmlInfoDialog::Execute(data, m); });
        // The reference is to the fixture's own data module, so hooks set on it stay in force for
        // later calls in the same test.
        return data;
    }

    // Imports the XML text with the user acting on each mandate's dialog in turn; false
    // when a dialog was not shown.
    bool import(const QString& xml, std::vector<std::function<void(TCompareCustWXmlInfoDialog&)>> acts,
                bool approvedOnBgcOnline = false)
    {
        // Connecting first matters, because connected() installs its own hook, which the one below
        // replaces.
        app::TData& data = connected();
        // Counts every dialog opened during this import, whether or not an act was given for it.
        int shown = 0;
        // The hook captures the counter and the list of acts by reference. Each mandate takes the
        // next act in turn: the first mandate gets acts[0], the second acts[1], and so on.
        data.setCompareXmlMandate([&](const QDomElement& m) {
            // The watcher is registered before Execute, because Execute blocks until the user
            // closes the dialog. A mandate beyond the list gets no watcher.
            if (size_t(shown) < acts.size())
                onceShown<TCompareCustWXmlInfoDialog>(acts[size_t(shown)]);
            // Counting past the end makes a document with more mandates than acts return false,
            // just as one with fewer does.
            ++shown;
            return TCompareCustWXmlInfoDialog::Execute(data, m);
        });
        // Runs the import with the flag saying whether the mandates were approved in the online
        // service. The tests expect "BAG" when it is false and "AG" when it is true.
        data.ImporteraXmlMedgivande(xml, approvedOnBgcOnline);
        // True only on an exact match. With two acts and a single mandate, shown ends at 1 and the
        // result is false.
        return size_t(shown) == acts.size();
    }

    // Reads the named field of XmlMedgivandenCD as a string. The tests use it to see which
    // customer and account a mandate was recorded with, after the dialog has closed.
    QString row(const char* field) { return d().XmlMedgivandenCD()->FieldByName(u(field))->AsString(); }

    // The same object serves as the dialog service, so queued answers, file choices, messages and
    // beeps can be read back by every test.
    std::shared_ptr<PersonAnswers> person = std::make_shared<PersonAnswers>();
};

// --- what the dialog shows --------------------------------------------------------------

TEST_F(XmlMandateDialogs, TheMandateIsLoadedIntoTheChoicesAndTheAccountRuleApplies)
{
    // One row per account-rule case: the mandate and the account text the dialog and the mandate
    // row are expected to show.
    struct Case {
        const char* what;
        QString xml;
        const char* kontonr;
    };
    const Case cases[] = {
        {"account without clearing number", mandate({{"Kontonr", "00001234567"}}), "1234,567"},
        {"a personal account number stays whole", mandate({{"Kontonr", "1955"}}), "3300,1955"},
        // Mended: beside its clearing number the account number lost its leading zero.
        {"clearing number first", mandate({{"Clearingnr", "8327-9"}, {"Kontonr", "0012345"}}), "8327-9,0012345"},
        {"an account number beginning with 0", mandate({{"Clearingnr", "6000"}, {"Kontonr", "046815699"}}),
         "6000,046815699"},
    };
    // Each case runs through a full import on the same company. The mandates are rejected, so no
    // customer state carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString shown;
        // The account is read before the click, because "Avvisa" closes the dialog and ends
        // Execute.
        ASSERT_TRUE(import(document({c.xml}), {[&](TCompareCustWXmlInfoDialog& dlg) {
                               shown = control<QComboBox>(dlg, "KontonrCB")->currentText();
                               control<QPushButton>(dlg, "AvvisaBtn")->click();
                           }}));
        // For example, the test expects "00001234567" on its own to show as "1234,567", while
        // "0012345" after clearing number "8327-9" keeps its zeros as "8327-9,0012345".
        EXPECT_EQ(shown, u(c.kontonr));
        EXPECT_EQ(row("Kontonr"), u(c.kontonr));
        // "Avvisa" records the mandate as not approved, even though its account was filled in.
        EXPECT_EQ(row("Godkand"), "False");
    }
}

TEST_F(XmlMandateDialogs, NameAndAddressLinesAreOfferedInAllThreeBoxes)
{
    // The two Namn_adress lines carry no role of their own, so the test checks that each one is
    // offered in the name and both address boxes.
    const QString xml = document({mandate({{"Namn_adress ID=\"1\"", "Eva Ek"},
                                           {"Namn_adress ID=\"2\"", "Bygatan 2"},
                                           {"Betalares_x0020_Postnr", "111 22"},
                                           {"Betalares_x0020_Postort", "Malmö"},
                                           {"Kontoinnehavarens_x0020_personnr", "197505050042"},
                                           {"Information", "Ring först"},
                                           {"Övrig_x0020_info",
                                            "<item><name>Tel</name><value>0701</value></item>"}})});
    // A single mandate with no matching customer, so the dialog compares it as a new customer.
    ASSERT_TRUE(import(xml, {[&](TCompareCustWXmlInfoDialog& dlg) {
                           EXPECT_EQ(dlg.windowTitle(), u("Läs in kundinformation"));
                           EXPECT_EQ(dlg.HeaderText(), u("Ny kund"));
                           // All three boxes hold the same two lines in document order; their
                           // starting choices differ, as the next lines check.
                           for (const char* box : {"NamnCB", "Adress1CB", "Adress2CB"})
                               EXPECT_EQ(items(control<QComboBox>(dlg, box)), (QStringList{u("Eva Ek"), u("Bygatan 2")}))
                                   << box;
                           EXPECT_EQ(control<QComboBox>(dlg, "NamnCB")->currentText(), u("Eva Ek"));
                           EXPECT_EQ(control<QComboBox>(dlg, "Adress1CB")->currentText(), u("Bygatan 2"));
                           // The second address starts empty, because the name and first address
                           // have already taken the two lines.
                           EXPECT_EQ(control<QComboBox>(dlg, "Adress2CB")->currentText(), QString());
                           EXPECT_EQ(items(control<QComboBox>(dlg, "OrtCB")), QStringList{u("Malmö")});
                           // The twelve-digit number from the mandate is offered in ten-digit form
                           // with a dash: "197505050042" becomes "750505-0042".
                           EXPECT_EQ(control<QComboBox>(dlg, "PersOrgnrCB")->currentText(), u("750505-0042"));
                           // The memo holds the Information text first, then one "name: value"
                           // line per Övrig_x0020_info item. The expected CRLF text is converted
                           // to "\n" because the plain-text edit returns single line breaks.
                           EXPECT_EQ(control<QPlainTextEdit>(dlg, "InformationMemo")->toPlainText(),
                                     u("Ring först\r\nTel: 0701\r\n").replace(u("\r\n"), u("\n")));
                           // Nothing is locked for a new customer, and it has no values of its own.
                           for (const char* box : {"NamnCB", "BetalarnrCB", "PersOrgnrCB", "KontonrCB"})
                               EXPECT_TRUE(control<QComboBox>(dlg, box)->isEnabled()) << box;
                           // A new customer has no stored values, so the customer-side fields are
                           // empty.
                           EXPECT_EQ(control<QLineEdit>(dlg, "NamnKundEdit")->text(), QString());
                           EXPECT_EQ(control<QLabel>(dlg, "NamnL")->text(), u("Namn"));
                           EXPECT_EQ(control<QLabel>(dlg, "BetalarnrL")->text(), u("Betalarnummer (ANM2)"));
                           EXPECT_EQ(control<QLabel>(dlg, "KontonrL")->text(), u("Kontonummer (ANM1)"));
                       }}));
}

// --- approving --------------------------------------------------------------------------

TEST_F(XmlMandateDialogs, AMatchedMandateApprovedThroughTheDialogWritesWhatTheUserChose)
{
    // The customer fields are given in this order: number, name, payment terms, payer number,
    // account and personal number. The readbacks below show the payer number as "1234" and the
    // account as "1111,1".
    add({"4001", "Anna Ek", "PAG", "1234", "1111,1", "194001011230"});
    // The payer number "1234" and the ten-digit form of the stored personal number both point at
    // customer 4001. The name and street differ from the customer's, so the user has something to
    // choose.
    const QString xml = document({mandate({{"Betalarnummer_x002F_Kundnummer", "1234"},
                                           {"Kontoinnehavarens_x0020_personnr", "4001011230"},
                                           {"Betalares_x0020_Namn", "Anna Eklund"},
                                           {"Betalares_x0020_Adress_1", "Storgatan 1"},
                                           {"Betalares_x0020_Postort", "Lund"},
                                           {"Clearingnr", "8327"},
                                           {"Kontonr", "12345"},
                                           {"Information", "Ring först"}})});
    ASSERT_TRUE(import(xml, {[&](TCompareCustWXmlInfoDialog& dlg) {
                           // The matching customer was found, so the heading names an existing
                           // customer.
                           EXPECT_EQ(dlg.HeaderText(), u("Befintlig kund"));
                           // The customer's own payer and personal numbers stay unless unlocked.
                           for (const char* box : {"BetalarnrCB", "PersOrgnrCB"})
                               EXPECT_FALSE(control<QComboBox>(dlg, box)->isEnabled()) << box;
                           for (const char* lock : {"BetalarnrLasCB", "PersOrgnrLasCB"})
                               EXPECT_TRUE(control<QCheckBox>(dlg, lock)->isChecked()) << lock;
                           EXPECT_TRUE(control<QComboBox>(dlg, "NamnCB")->isEnabled());
                           EXPECT_EQ(control<QLineEdit>(dlg, "NamnKundEdit")->text(), u("Anna Ek"));
                           EXPECT_EQ(control<QLineEdit>(dlg, "BetalarnrKundEdit")->text(), u("1234"));
                           EXPECT_EQ(control<QLineEdit>(dlg, "KontonrKundEdit")->text(), u("1111,1"));
                           EXPECT_EQ(control<QLineEdit>(dlg, "KundnrEdit")->text(), u("4001"));

                           // Enter in a value goes on to the next one; it approves nothing.
                           QLineEdit* ort = control<QComboBox>(dlg, "OrtCB")->lineEdit();
                           ort->setFocus();
                           QTest::keyClick(ort, Qt::Key_Return);
                           // The dialog stays open and focus moves on, so a Return in a field
                           // cannot approve a mandate by accident.
                           EXPECT_TRUE(dlg.isVisible());
                           EXPECT_NE(QApplication::focusWidget(), ort);

                           // The user keeps the customer's name, corrects the street and approves.
                           control<QCheckBox>(dlg, "NamnLasCB")->click();
                           EXPECT_FALSE(control<QComboBox>(dlg, "NamnCB")->isEnabled());
                           // setEditText replaces the combo's text without adding an entry. The
                           // edited street is what gets written.
                           control<QComboBox>(dlg, "Adress1CB")->setEditText(u("Storgatan 1 B"));
                           control<QComboBox>(dlg, "OrtCB")->lineEdit()->setText(u("Lund C"));
                           QPlainTextEdit* memo = control<QPlainTextEdit>(dlg, "InformationMemo");
                           memo->moveCursor(QTextCursor::End);
                           memo->insertPlainText(u("Gärna kväll"));
                           // With clearing and account both present, the click approves and closes
                           // at once, with no question asked.
                           control<QPushButton>(dlg, "GodkannBtn")->click();
                           EXPECT_FALSE(dlg.isVisible());
                       }}));
    EXPECT_TRUE(person->messages.empty()) << "a complete account asks nothing";
    EXPECT_EQ(col("namn", "4001"), u("Anna Ek"));
    EXPECT_EQ(col("postadr", "4001"), u("Storgatan 1 B"));
    EXPECT_EQ(col("ort", "4001"), u("Lund C"));
    // The clearing and account numbers are joined with a comma: "8327" and "12345" become
    // "8327,12345".
    EXPECT_EQ(col("anm1", "4001"), u("8327,12345"));
    EXPECT_EQ(col("anm2", "4001"), u("1234"));
    // No online approval was claimed at import, so the test expects "BAG" rather than "AG".
    EXPECT_EQ(col("betvillk", "4001"), u("BAG"));
    // The memo text is stored with CRLF between lines and begins with a CRLF, including the line
    // the user added.
    EXPECT_EQ(col("info", "4001"), u("\r\nRing först\r\nGärna kväll")) << "the notes keep their line breaks";
    // The matched customer is updated in place, so the company still has exactly one customer.
    EXPECT_EQ(customers(), 1);
}

// Mended: "Godkänn" with the dialog's defaults erased what a mandate lacks (a web-page
// mandate without an address, an internet-bank one with only its name line), and a
// customer without a payer number kept none and could never be requested. A value the
// mandate lacks starts locked where the customer has one; the payer number starts open
// where the customer has none. The user can still open a locked row.
TEST_F(XmlMandateDialogs, ApprovingWithTheDefaultsErasesNothingTheCustomerHas)
{
    // Each case pairs a customer with a mandate that lacks some of its values, and lists the locks
    // that should start ticked.
    const struct {
        const char* what;
        Kund kund;
        QString xml;
        // Six slots for at most five names; the unused slots are nullptr, which the check below
        // skips.
        const char* locked[6];   // the rows that start locked, by their boxes
        const char* anm2;        // the payer number afterwards
    } cases[] = {
        {"a web-page mandate without address",
         {"1001", "Anna Ek", "PAG", "1234", "8327,1", "194001011230"},
         mandate({{"Betalarnummer_x002F_Kundnummer", "1234"},
                  {"Kontoinnehavarens_x0020_personnr", "4001011230"},
                  {"Betalares_x0020_Namn", "Anna Ek"},
                  {"Clearingnr", "8327"},
                  {"Kontonr", "12"}}),
         {"BetalarnrLasCB", "PersOrgnrLasCB", "Adress1LasCB", "PostnrLasCB", "OrtLasCB", nullptr},
         "1234"},
        {"an internet-bank mandate with its name line only, for a customer without a payer number",
         {"1002", "Bo Lind", "PAG", "", "", "197505050042"},
         mandate({{"Betalarnummer_x002F_Kundnummer", "5678"},
                  {"Clearingnr", "8327"},
                  {"Kontonr", "12"},
                  {"Kontoinnehavarens_x0020_personnr", "7505050042"},
                  {"Namn_adress ID=\"1\"", "Bo Lind"},
                  {"Namn_adress ID=\"2\"", ""}}),
         {"PersOrgnrLasCB", "Adress1LasCB", "PostnrLasCB", "OrtLasCB", nullptr, nullptr},
         "5678"},
    };
    // All eight lock boxes of the dialog. Each is checked against the case, so a lock that should
    // be open is tested as strictly as one that should be ticked.
    const char* const locks[] = {"NamnLasCB",   "Adress1LasCB",   "Adress2LasCB", "PostnrLasCB",
                                 "OrtLasCB",    "BetalarnrLasCB", "PersOrgnrLasCB", "KontonrLasCB"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying kund gives each case a single customer, so the mandate can only match that one.
        exec(QStringLiteral("DELETE FROM kund"));
        add(c.kund);
        // Every customer gets an address that neither mandate carries. The default approval must
        // keep it.
        exec(u("UPDATE kund SET postadr = 'Sjövägen 57', postnr = '12345', ort = 'Lund'"));
        ASSERT_TRUE(import(document({c.xml}), {[&](TCompareCustWXmlInfoDialog& dlg) {
                               for (const char* lock : locks) {
                                   // A lock is expected ticked only when its name appears among
                                   // the case's non-null entries.
                                   const bool expected = std::any_of(std::begin(c.locked), std::end(c.locked),
                                                                     [&](const char* l) { return l && !qstrcmp(l, lock); });
                                   EXPECT_EQ(control<QCheckBox>(dlg, lock)->isChecked(), expected) << lock;
                               }
                               // Still the user's to change.
                               control<QCheckBox>(dlg, "OrtLasCB")->click();
                               EXPECT_TRUE(control<QComboBox>(dlg, "OrtCB")->isEnabled());
                               control<QCheckBox>(dlg, "OrtLasCB")->click();
                               control<QPushButton>(dlg, "GodkannBtn")->click();
                           }}));
        // The address, postal code and town survive, because their locks started ticked.
        EXPECT_EQ(col("postadr", u(c.kund.kundnr)), u("Sjövägen 57"));
        EXPECT_EQ(col("postnr", u(c.kund.kundnr)), u("12345"));
        EXPECT_EQ(col("ort", u(c.kund.kundnr)), u("Lund"));
        // In the first case the payer number "1234" stays. In the second case the customer had
        // none, its payer lock started open, and it takes the mandate's "5678".
        EXPECT_EQ(col("anm2", u(c.kund.kundnr)), u(c.anm2));
        // Clearing "8327" and account "12" are joined as "8327,12" in both cases.
        EXPECT_EQ(col("anm1", u(c.kund.kundnr)), u("8327,12"));
        EXPECT_EQ(col("betvillk", u(c.kund.kundnr)), u("BAG"));
    }
}

TEST_F(XmlMandateDialogs, ApprovingWithoutClearingOrAccountNumberNeedsAYes)
{
    // One row per missing-account case, with the confirmation text expected for it.
    struct Case {
        const char* what;
        QString xml;
        const char* question;
    };
    const Case cases[] = {
        {"no account at all", mandate({{"Betalares_x0020_Namn", "Åsa Öberg"}}),
         "Inget clearingnummer har angetts.\r\n\r\nÄr detta korrekt?"},
        {"clearing number only", mandate({{"Betalares_x0020_Namn", "Åsa Öberg"}, {"Clearingnr", "8327"}}),
         "Inget kontonummer har angetts.\r\n\r\nÄr detta korrekt?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without customers, so the new customer's name can be counted exactly.
        exec(QStringLiteral("DELETE FROM kund"));
        person->messages.clear();
        // Answers are taken in queue order: the first question gets No, the second gets Yes.
        person->pushMessage(platform::mrNo);
        person->pushMessage(platform::mrYes);
        // The mandate has no payer or personal number, so it compares as a new customer.
        ASSERT_TRUE(import(document({c.xml}), {[&](TCompareCustWXmlInfoDialog& dlg) {
                               // The first click asks and gets No, so nothing is created yet.
                               control<QPushButton>(dlg, "GodkannBtn")->click();
                               EXPECT_TRUE(dlg.isVisible()) << "No keeps the dialog open";
                               // The second click asks again and gets Yes, and the dialog approves
                               // and closes.
                               control<QPushButton>(dlg, "GodkannBtn")->click();
                               EXPECT_FALSE(dlg.isVisible());
                           }}));
        // Exactly one question per click; only the first is inspected here.
        ASSERT_EQ(person->messages.size(), 2u);
        EXPECT_EQ(person->messages[0].text, u(c.question));
        EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtConfirmation);
        // The question defaults to No, so Enter at the prompt keeps the dialog open.
        EXPECT_EQ(person->messages[0].defaultButton, platform::mbNo);
        // Only the approval after Yes created the customer; the click answered No added none.
        EXPECT_EQ(value(u("SELECT count(*) FROM kund WHERE namn = 'Åsa Öberg'")).toInt(), 1)
            << "created once approved";
    }
}

// --- finding the customer ---------------------------------------------------------------

// Mended: a personal number matched only a customer holding it in the very form the
// mandate gave, and a payer number that is an invoice's number was looked up as the
// invoice's customer number among the payer numbers: both showed "Ny kund".
TEST_F(XmlMandateDialogs, TheMandateFindsItsCustomerByAnyFormOfThePersonalNumberOrByAnInvoice)
{
    // One row per lookup case: the personal number the customer holds, and a mandate that should
    // still find that customer.
    struct Case {
        const char* what;
        const char* held;     // the customer's "orgnr"
        QString xml;
    };
    const Case cases[] = {
        {"twelve digits against twelve with a dash", "19641223-9391",
         mandate({{"Kontoinnehavarens_x0020_personnr", "196412239391"}})},
        {"twelve digits against ten", "641223-9391", mandate({{"Kontoinnehavarens_x0020_personnr", "196412239391"}})},
        {"ten digits against twelve", "196412239391", mandate({{"Kontoinnehavarens_x0020_personnr", "6412239391"}})},
        {"ten with a dash against twelve with a dash", "19641223-9391",
         mandate({{"Kontoinnehavarens_x0020_personnr", "641223-9391"}})},
        {"an invoice's number as payer number", "", mandate({{"Betalarnummer_x002F_Kundnummer", "5001"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied so each case holds exactly the two customers and the one invoice
        // added below.
        exec(QStringLiteral("DELETE FROM kund"));
        exec(QStringLiteral("DELETE FROM oof"));
        // A second customer with another payer number and personal number, so the match must pick
        // 1001 out of two.
        add({"1000", "Bo Annan", "PAG", "9000", "", "5501011234"});
        add({"1001", "Anna Ek", "PAG", "1234", "", c.held});
        // Invoice 5001 belongs to customer 1001. In the last case the mandate's payer number 5001
        // matches neither payer number (9000 or 1234), so it can only be found through this
        // invoice.
        exec(QStringLiteral("INSERT INTO oof (doktyp, doknr, kundnr) VALUES ('F', 5001, '1001')"));
        // Both are read inside the dialog, because they are gone once "Avvisa" closes it.
        QString header, shown;
        ASSERT_TRUE(import(document({c.xml}), {[&](TCompareCustWXmlInfoDialog& dlg) {
                               header = dlg.HeaderText();
                               shown = control<QLineEdit>(dlg, "KundnrEdit")->text();
                               control<QPushButton>(dlg, "AvvisaBtn")->click();
                           }}));
        EXPECT_EQ(header, u("Befintlig kund"));
        EXPECT_EQ(shown, u("1001"));
        // Even a rejected mandate records the customer it matched.
        EXPECT_EQ(row("Kundnr"), u("1001"));
        EXPECT_EQ(row("Status"), u("1"));
    }
}

// Mended: approving wrote the mandate's ten-digit form over the customer's own, so
// "19641223-9391" lost its century.
TEST_F(XmlMandateDialogs, ApprovingWritesAPersonalNumberOnlyWhenItIsAnotherAndInTheCustomersForm)
{
    // One row per write case: the number held, the number given, what the customer holds
    // afterwards, and the refused number if any.
    struct Case {
        const char* what;
        const char* held;
        const char* given;     // in the mandate
        const char* written;   // the customer's afterwards
        // Left null, the case expects no warning at all.
        const char* refused = nullptr;   // the number the log says was not written
    };
    // The same person given in another form keeps the customer's form. Another valid number is
    // written in the customer's form: "197505050042" becomes "19750505-0042" for a twelve-digit
    // held number, and "750505-0042" for a ten-digit held number.
    const Case cases[] = {
        {"the same person, twelve digits held", "19641223-9391", "6412239391", "19641223-9391"},
        {"the same person given with its century", "641223-9391", "196412239391", "641223-9391"},
        {"another number into twelve with a dash", "19641223-9391", "197505050042", "19750505-0042"},
        {"another number into twelve, its century from the date", "196412239391", "7505050042", "197505050042"},
        {"another number into ten with a dash", "641223-9391", "197505050042", "750505-0042"},
        {"another number into ten", "6412239391", "750505-0042", "7505050042"},
        {"a number that fails its check is not written", "19641223-9391", "7505050043", "19641223-9391", "750505-0043"},
        {"a mandate without a number leaves the customer's", "19641223-9391", "", "19641223-9391"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM kund"));
        // Each case uses one customer whose payer number matches the mandate, so the heading is
        // always "Befintlig kund".
        add({"4001", "Anna Ek", "PAG", "1234", "1111,1", c.held});
        // Clearing the log keeps the warning check to this case alone.
        log.clear();
        const QString xml = document({mandate({{"Betalarnummer_x002F_Kundnummer", "1234"},
                                               {"Betalares_x0020_Namn", "Anna Ek"},
                                               {"Kontoinnehavarens_x0020_personnr", c.given},
                                               {"Clearingnr", "8327"},
                                               {"Kontonr", "12345"}})});
        ASSERT_TRUE(import(xml, {[&](TCompareCustWXmlInfoDialog& dlg) {
                               EXPECT_EQ(dlg.HeaderText(), u("Befintlig kund"));
                               // Opening the lock lets the mandate's number take part; otherwise
                               // the held number would stay without being compared.
                               control<QCheckBox>(dlg, "PersOrgnrLasCB")->click();   // the mandate's number is wanted
                               EXPECT_TRUE(control<QComboBox>(dlg, "PersOrgnrCB")->isEnabled());
                               control<QPushButton>(dlg, "GodkannBtn")->click();
                           }}));
        // For example, "7505050042" into "196412239391" gives "197505050042", and "6412239391"
        // against "19641223-9391" leaves the held value unchanged.
        EXPECT_EQ(col("orgnr", "4001"), u(c.written));
        // A refused personal number does not stop the approval; the terms still become "BAG".
        EXPECT_EQ(col("betvillk", "4001"), u("BAG")) << "approved all the same";
        // Exactly one warning when a number was refused, naming it in ten-digit dash form
        // alongside the kept number. No warning is expected otherwise, including for an empty
        // number.
        EXPECT_EQ(texts(app::kLogWarning),
                  c.refused ? QStringList{u("Person- eller organisationsnumret \"%1\" i medgivandet från \"Anna Ek\" "
                                            "är inte giltigt: kundens \"%2\" behölls.")
                                              .arg(u(c.refused), u(c.held))}
                            : QStringList());
    }
}

// --- the customer search ----------------------------------------------------------------

class CustomerSearch : public XmlMandateDialogs {
protected:
    void SetUp() override
    {
        XmlMandateDialogs::SetUp();
        // Seven customers "Kund 7001" to "Kund 7007" with payer numbers "97001" to "97007". The
        // temporary strings live until add returns.
        for (const char* nr : {"7001", "7002", "7003", "7004", "7005", "7006", "7007"})
            add({nr, (std::string("Kund ") + nr).c_str(), "PAG", (std::string("9") + nr).c_str()});
        // Names that test the search: a lower- and an upper-case å, an Ä, two names ending in
        // "Berg", and names containing the SQL wildcards "%" and "_" next to look-alikes.
        add({"100", "åke Berg"});
        add({"101", "Åsa Alm"});
        add({"102", "Ärla AB"});
        add({"103", "Bertil Berg"});
        add({"104", "50% rabatt AB"});
        add({"105", "500 AB"});
        add({"106", "a_b AB"});
        add({"107", "axb AB"});
        // Connecting after the adds, so the connection sees all fifteen customers.
        connected();
    }
    // The numbers the grid shows after a search for the text.
    QStringList search(TSearchCustomerDialog& dlg, const QString& text)
    {
        // Setting the text alone does not search; the action must be triggered.
        dlg.SearchEdit()->setText(text);
        dlg.SearchNowA()->trigger();
        QStringList shown;
        // Column 0 holds the customer numbers; column 1 is headed "Namn".
        const QAbstractItemModel* m = dlg.Grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            shown << m->index(r, 0).data().toString();
        return shown;
    }
};

// Searches by customer number first and by name otherwise, matching from the start of the field,
// and shows at most six customers.
TEST_F(CustomerSearch, FindsUpToSixByNumberElseByNameAsTheyBegin)
{
    TSearchCustomerDialog dlg(d());
    EXPECT_EQ(dlg.windowTitle(), u("Sök kund"));
    EXPECT_EQ(dlg.Grid()->model()->headerData(1, Qt::Horizontal).toString(), u("Namn"));
    struct Case {
        const char* text;
        QStringList numbers;
    };
    const Case cases[] = {
        {"700", {"7001", "7002", "7003", "7004", "7005", "7006"}},
        {"10", {"100", "101", "102", "103", "104", "105"}},
        {"kund 7007", {"7007"}},
        {"Å", {"100", "101"}},          // Swedish letters in either case, in Swedish order
        {"ä", {"102"}},
        {"50%", {"104"}},                // the wildcards are letters of the text
        {"a_", {"106"}},
        {"ber", {"103"}},
    };
    // Each search replaces the grid of the one before, and none of these matches shows a message.
    for (const Case& c : cases)
        EXPECT_EQ(search(dlg, u(c.text)), c.numbers) << c.text;
    EXPECT_TRUE(person->messages.empty());

    // A search without a match empties the grid and reports one error naming the text.
    EXPECT_EQ(search(dlg, u("Zorro")), QStringList());
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_EQ(person->messages[0].text,
              u("Ingen kund med kundnummer eller namn som börjar på  \"Zorro\" hittas i Visma Administration."));
    // The dialog must be shown for its result to be set by choosing.
    dlg.show();
    // With an empty grid, choosing leaves the dialog rejected.
    dlg.SelectCustA()->trigger();
    EXPECT_EQ(dlg.result(), QDialog::Rejected) << "nothing to choose";
}

TEST_F(CustomerSearch, TheChosenCustomerIsTheOneTheMandateUpdates)
{
    // Payer number "5555" belongs to no customer, so the mandate starts as a new one.
    const QString xml = document({mandate({{"Betalarnummer_x002F_Kundnummer", "5555"},
                                           {"Betalares_x0020_Namn", "Kund Sjutusenfem"},
                                           {"Clearingnr", "8327"},
                                           {"Kontonr", "12345"}})});
    ASSERT_TRUE(import(xml, {[&](TCompareCustWXmlInfoDialog& dlg) {
                           EXPECT_EQ(dlg.HeaderText(), u("Ny kund"));
                           bool searched = false;
                           // Registered before the action that opens the search, because the
                           // search dialog is modal.
                           onceShown<TSearchCustomerDialog>(
                               [&](TSearchCustomerDialog& s) {
                                   // "700" fills the grid with six customers, 7001 to 7006.
                                   EXPECT_EQ(search(s, u("700")).size(), 6);
                                   // Row 4 is the fifth of those six, so customer 7005 is the one
                                   // chosen.
                                   s.Grid()->setCurrentIndex(s.Grid()->model()->index(4, 0));
                                   s.SelectCustA()->trigger();
                               },
                               &searched);
                           dlg.SokKundA()->trigger();
                           ASSERT_TRUE(searched);
                           // Choosing records the customer on the mandate row right away, before
                           // anything is approved.
                           EXPECT_EQ(row("Kundnr"), u("7005"));
                           EXPECT_EQ(row("Status"), u("1"));
                           EXPECT_EQ(control<QLineEdit>(dlg, "KundnrEdit")->text(), u("7005"));
                           EXPECT_EQ(control<QLineEdit>(dlg, "NamnKundEdit")->text(), u("Kund 7005"));
                           // The payer box switches to the chosen customer's "97005", not the
                           // mandate's "5555".
                           EXPECT_EQ(control<QComboBox>(dlg, "BetalarnrCB")->currentText(), u("97005"))
                               << "the customer's own payer number";
                           // Mended: the heading went on saying "Ny kund".
                           EXPECT_EQ(dlg.HeaderText(), u("Befintlig kund"));

                           // A cancelled search shows the mandate's customer again.
                           onceShown<TSearchCustomerDialog>([&](TSearchCustomerDialog& s) {
                               // Reject after a search: the row found for "Bertil" must not be
                               // taken.
                               search(s, u("Bertil"));
                               s.reject();
                           });
                           // The second search opens from the same dialog; its watcher was queued
                           // just above.
                           dlg.SokKundA()->trigger();
                           EXPECT_EQ(control<QLineEdit>(dlg, "KundnrEdit")->text(), u("7005"));
                           EXPECT_EQ(row("Kundnr"), u("7005"));
                           control<QPushButton>(dlg, "GodkannBtn")->click();
                       }}));
    // Seven customers plus eight from SetUp make fifteen, so the approval updated 7005 instead of
    // adding one.
    EXPECT_EQ(customers(), 15) << "no customer created";
    // The mandate's name was not locked, so it replaces "Kund 7005".
    EXPECT_EQ(col("namn", "7005"), u("Kund Sjutusenfem"));
    EXPECT_EQ(col("anm1", "7005"), u("8327,12345"));
    EXPECT_EQ(col("betvillk", "7005"), u("BAG"));
    // A neighbouring customer stays as it was, showing that only the chosen row was written.
    EXPECT_EQ(col("namn", "7004"), u("Kund 7004"));
}

// --- the main window's actions ----------------------------------------------------------

class MandateActions : public XmlMandateDialogs {
protected:
    // Start folder of the web-page import, under the company's file root.
    QString xmlFolder() const { return filesRoot() + u("Hämtade medgivanden/"); }
    // Start folder of the internet-bank import.
    QString fromBgc() const { return filesRoot() + u("Från BGC/"); }
    // Creates the folder if needed, writes the bytes and returns the full path. The file closes
    // when f goes out of scope, before the caller hands the path on.
    QString write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return folder + name;
    }
    // Finds the main window's action by object name; a missing name gives a null pointer.
    QAction* action(const char* name) { return form->findChild<QAction*>(QLatin1String(name)); }
    // Approves the next comparison dialog with its defaults; each call covers one dialog.
    void approveNext()
    {
        onceShown<TCompareCustWXmlInfoDialog>(
            [](TCompareCustWXmlInfoDialog& dlg) { control<QPushButton>(dlg, "GodkannBtn")->click(); });
    }
    // The window goes before the data module it was given.
    void TearDown() override
    {
        // The main window is destroyed first, while the data module it was given still exists.
        form.reset();
        XmlMandateDialogs::TearDown();
    }

    // Created in each test only after the files and customers it needs are in place.
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(MandateActions, WebPageMandatesAreAskedAboutAndImportedFromTheirFolder)
{
    // Customer 4001 with payer number "1234" and no account, so the mandate below fills in the
    // account.
    add({"4001", "Anna Ek", "PAG", "1234"});
    const QString file = write(xmlFolder(), u("webb.xml"),
                               document({mandate({{"Betalarnummer_x002F_Kundnummer", "1234"},
                                                  {"Clearingnr", "8327"},
                                                  {"Kontonr", "12345"}})})
                                   .toUtf8());
    // The window is built over the fixture's data module, so the readbacks below see what its
    // actions write.
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    QAction* tile = action("HamtaMedgivandeFranNatetGenvag");
    ASSERT_TRUE(tile->isEnabled());

    // Cancel at the question: nothing is read and the file stays.
    person->pushFiles({file});
    person->pushMessage(platform::mrCancel);
    tile->trigger();
    // Exactly one file was requested, starting in the downloaded-mandates folder.
    ASSERT_EQ(person->fileRequests.size(), 1u);
    EXPECT_EQ(QDir(person->fileRequests[0].folder), QDir(xmlFolder()));
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].text, u("Har du godkänt dina medgivande på BGC Online?"));
    // Cancel is the question's default, so pressing Enter at it reads nothing.
    EXPECT_EQ(person->messages[0].defaultButton, platform::mbCancel);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(col("betvillk", "4001"), u("PAG"));

    // Approved in Bankgirot's service: the customer collects by Autogiro at once.
    person->pushFiles({file});
    person->pushMessage(platform::mrYes);
    approveNext();
    // The menu action and the tile run the same import; both ask for the file and put the same
    // question.
    action("LasInXmlMedgivandeA")->trigger();
    // Approved online, the customer's terms become "AG" instead of "BAG".
    EXPECT_EQ(col("betvillk", "4001"), u("AG"));
    EXPECT_EQ(col("anm1", "4001"), u("8327,12345"));
    // A processed file is moved into Behandlade below its folder.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(xmlFolder() + u("Behandlade/webb.xml")));
    EXPECT_EQ(QDir(person->fileRequests.back().folder), QDir(xmlFolder())) << "the start folder stays";
    // The last sound of the run is an information beep.
    EXPECT_EQ(person->beeps.back(), platform::MsgDlgType::mtInformation);
    // The guard is released once the run ends, so another run could start.
    EXPECT_FALSE(form->WorkingGuard());
}

// Mended: a customer chosen with "Sök kund" for a mandate that lacks its name, address and
// personal number was compared as a new one: every "Rör ej" stayed unticked, "Godkänn"
// wrote the customer's name and address empty, and the log named it "". A customer chosen
// by hand is compared as one the mandate found: its values beside the mandate's, what the
// mandate lacks kept, a payer number taken from the mandate only where the customer has none.
TEST_F(MandateActions, ACustomerChosenWithSokKundKeepsWhatTheMandateLacks)
{
    const struct {
        const char* what;
        const char* payer;     // the customer's before
        const char* account;
        std::vector<const char*> locked;   // the rows locked once it is chosen, by their boxes
        const char* payerAfter;
    } cases[] = {
        {"a customer without payer number or account", "", "",
         {"NamnLasCB", "Adress1LasCB", "PostnrLasCB", "OrtLasCB", "PersOrgnrLasCB"}, "55501"},
        {"a customer with both", "1008", "6000,046815699",
         {"NamnLasCB", "Adress1LasCB", "PostnrLasCB", "OrtLasCB", "PersOrgnrLasCB", "BetalarnrLasCB"}, "1008"},
    };
    const char* const locks[] = {"NamnLasCB",   "Adress1LasCB",   "Adress2LasCB",   "PostnrLasCB",
                                 "OrtLasCB",    "BetalarnrLasCB", "PersOrgnrLasCB", "KontonrLasCB"};
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    // Makes the dialog the active window before keys and mouse clicks are sent, so QTest's events
    // reach it and not another window.
    const auto activate = [](QWidget& w) {
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same two customers whose names both begin with "Nilsson".
        exec(QStringLiteral("DELETE FROM kund"));
        add({"1003", "Nilsson Bygg AB"});
        add({"1008", "Nilsson El-installationer AB", "PAG", c.payer, c.account});
        exec(u("UPDATE kund SET postadr = 'Ringvägen 28', postnr = '972 17', ort = 'Luleå' WHERE kundnr = '1008'"));
        // A payer number that no customer holds, an account, and nothing else.
        const QString file = write(xmlFolder(), u("webb.xml"),
                                   document({mandate({{"Betalarnummer_x002F_Kundnummer", "55501"},
                                                      {"Clearingnr", "8327"},
                                                      {"Kontonr", "12345"}})})
                                       .toUtf8());
        // Only the log rows this case adds are checked further down.
        const int rowsBefore = form->LogView()->RowCount();
        person->messages.clear();
        person->pushFiles({file});
        // No to the online-service question, so approval gives "BAG".
        person->pushMessage(platform::mrNo);   // not approved in the online service
        bool compared = false, searched = false;
        onceShown<TCompareCustWXmlInfoDialog>(
            [&](TCompareCustWXmlInfoDialog& dlg) {
                EXPECT_EQ(dlg.HeaderText(), u("Ny kund"));
                onceShown<TSearchCustomerDialog>(
                    [&](TSearchCustomerDialog& s) {
                        activate(s);
                        // Typed key by key into the search field, then searched with the button,
                        // as a person would.
                        QTest::keyClicks(control<QLineEdit>(s, "SokEdit"), u("nilsson"));
                        QTest::mouseClick(control<QPushButton>(s, "SokBtn"), Qt::LeftButton);
                        QTableView* grid = control<QTableView>(s, "KunderGrid");
                        // Both "Nilsson" customers are found; the second row is customer 1008.
                        ASSERT_EQ(grid->model()->rowCount(), 2);
                        const QModelIndex second = grid->model()->index(1, 1);
                        EXPECT_EQ(second.data().toString(), u("Nilsson El-installationer AB"));
                        // A click on the centre of the name cell selects that row before "Välj" is
                        // pressed.
                        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(second).center());
                        QTest::mouseClick(control<QPushButton>(s, "ValjBtn"), Qt::LeftButton);
                    },
                    &searched);
                activate(dlg);
                // F3 opens the customer search from the comparison dialog; the watcher registered
                // above handles it.
                QTest::keyClick(&dlg, Qt::Key_F3);
                ASSERT_TRUE(searched);
                EXPECT_EQ(dlg.HeaderText(), u("Befintlig kund"));
                EXPECT_EQ(control<QLineEdit>(dlg, "KundnrEdit")->text(), u("1008"));
                EXPECT_EQ(control<QLineEdit>(dlg, "NamnKundEdit")->text(), u("Nilsson El-installationer AB"));
                EXPECT_EQ(control<QLineEdit>(dlg, "OrtKundEdit")->text(), u("Luleå"));
                // The mandate's account is offered as "8327,12345".
                EXPECT_EQ(control<QComboBox>(dlg, "KontonrCB")->currentText(), u("8327,12345"));
                EXPECT_EQ(control<QComboBox>(dlg, "BetalarnrCB")->currentText(), u(c.payerAfter));
                for (const char* lock : locks) {
                    const bool expected = std::find_if(c.locked.begin(), c.locked.end(), [&](const char* l) {
                                              return !qstrcmp(l, lock);
                                          }) != c.locked.end();
                    EXPECT_EQ(control<QCheckBox>(dlg, lock)->isChecked(), expected) << lock;
                }
                // The locked name box keeps the customer's name out of the mandate's reach.
                EXPECT_FALSE(control<QComboBox>(dlg, "NamnCB")->isEnabled());
                QTest::mouseClick(control<QPushButton>(dlg, "GodkannBtn"), Qt::LeftButton);
                EXPECT_FALSE(dlg.isVisible());
            },
            &compared);
        action("LasInXmlMedgivandeA")->trigger();
        ASSERT_TRUE(compared);
        // Only the online-service question is asked; the mandate has clearing and account numbers,
        // so approving asks nothing.
        EXPECT_EQ(person->messages.size(), 1u) << "only the question about the online service";
        EXPECT_EQ(customers(), 2) << "no customer created";
        EXPECT_EQ(col("namn", "1008"), u("Nilsson El-installationer AB"));
        EXPECT_EQ(col("postadr", "1008"), u("Ringvägen 28"));
        EXPECT_EQ(col("postnr", "1008"), u("972 17"));
        EXPECT_EQ(col("ort", "1008"), u("Luleå"));
        EXPECT_EQ(col("anm1", "1008"), u("8327,12345"));
        EXPECT_EQ(col("anm2", "1008"), u(c.payerAfter));
        EXPECT_EQ(col("betvillk", "1008"), u("BAG"));
        // The other "Nilsson" customer is untouched.
        EXPECT_EQ(col("namn", "1003"), u("Nilsson Bygg AB"));
        QStringList rows;
        // Reads only the rows added since the import started.
        for (int i = rowsBefore; i < form->LogView()->RowCount(); ++i)
            rows << form->LogView()->MessageText(i);
        EXPECT_TRUE(rows.contains(u("\"Nilsson El-installationer AB\" (1008) har uppdaterats.")))
            << rows.join(QStringLiteral("\n")).toStdString();
        // Clears the processed folder, so the next case starts without this case's moved webb.xml.
        QDir(xmlFolder() + u("Behandlade")).removeRecursively();
    }
    // The guard is released after both runs.
    EXPECT_FALSE(form->WorkingGuard());
}

// Mended: a web-form document for another payee (its mandates name the payee's bankgiro
// and organisation number) was imported without a word, its mandates changing this
// company's customers of the same numbers. It is imported only when the user says so,
// asked naming both numbers; "Nej", like a run without a person, shows no mandate,
// changes nothing, leaves the file and ends the run with an error. A document naming our
// own number, in any form, is not asked about.
TEST_F(MandateActions, AnotherPayeesWebFormMandatesAreImportedOnlyWhenTheUserSaysSo)
{
    add({"4001", "Anna Ek", "PAG", "1234"});
    // Writes a web-form document naming a bankgiro number and an organisation number, with a
    // mandate that matches customer 4001.
    const auto webForm = [&](const char* bankgiro) {
        return write(xmlFolder(), u("webb.xml"),
                     document({mandate({{"Bankgironr", bankgiro},
                                        {"Organisationsnr", "556036-0793"},
                                        {"Betalarnummer_x002F_Kundnummer", "1234"},
                                        {"Clearingnr", "8327"},
                                        {"Kontonr", "12345"}})})
                         .toUtf8());
    };
    // Filled with the full path of the file, as the question is expected to name it.
    const QString question =
        u("Filen \"%1\" har medgivanden för bankgironummer 5805-6201, men \"Vårt Bankgironr\" i inställningarna är "
          "5050-1055. Filen kan höra till ett annat företag, och dess medgivanden skulle då föras in på det här "
          "företagets kunder med samma nummer.\r\n\r\nVill du ändå läsa in filen?");
    // The log line names only the file name, not the path.
    const QString refused = u("Filen \"webb.xml\" har medgivanden för bankgironummer 5805-6201, inte för \"Vårt "
                              "Bankgironr\" 5050-1055. Den har inte lästs in och ligger kvar.");
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    // Searches the whole log for an exact line.
    const auto logged = [&](const QString& text) {
        for (int i = 0; i < form->LogView()->RowCount(); ++i)
            if (form->LogView()->MessageText(i) == text)
                return true;
        return false;
    };

    // "Nej" at the screen, then the default of a run without a person.
    const std::shared_ptr<platform::ScriptedDialogService> answerers[] = {person, env->dialogs};
    for (const auto& answerer : answerers) {
        platform::setDialogService(answerer);
        const QString file = webForm("5805-6201");
        answerer->messages.clear();
        answerer->pushFiles({file});
        // Only the person gets a queued No; the unattended service is left to its default.
        if (answerer == person)
            answerer->pushMessage(platform::mrNo);
        int shown = 0;
        // A counting hook replaces the dialog, so any mandate that reached the comparison would
        // show up as a count.
        d().setCompareXmlMandate([&shown](const QDomElement&) {
            ++shown;
            return false;
        });
        action("LasInXmlMedgivandeA")->trigger();
        EXPECT_EQ(shown, 0) << "a mandate was shown";
        ASSERT_GE(answerer->messages.size(), 1u);
        // The payee question comes first, before the online-service one.
        EXPECT_EQ(answerer->messages[0].text, question.arg(file)) << "asked before the online service";
        // No is the default, so an unattended run refuses the file.
        EXPECT_EQ(answerer->messages[0].defaultButton, platform::mbNo);
        EXPECT_TRUE(QFileInfo::exists(file));
        // Terms and account are unchanged, so the refusal wrote nothing.
        EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
        EXPECT_EQ(col("anm1", "4001"), u(""));
        EXPECT_TRUE(logged(refused));
        EXPECT_FALSE(form->WorkingGuard());
    }
    // The person and the real dialog return for the imports below.
    platform::setDialogService(person);
    d().setCompareXmlMandate([this](const QDomElement& m) { return TCompareCustWXmlInfoDialog::Execute(d(), m); });

    // "Ja", and a document naming our own number: imported.
    for (const char* bankgiro : {"5805-6201", "0050501055"}) {
        SCOPED_TRACE(bankgiro);
        exec(u("UPDATE kund SET betvillk = 'PAG', anm1 = ''"));
        const QString file = webForm(bankgiro);
        person->messages.clear();
        person->pushFiles({file});
        person->pushMessage(platform::mrYes);
        // The other payee's number needs two Yes answers, one for the payee question and one for
        // the online-service question. The own number needs only the second.
        if (QByteArray(bankgiro) == "5805-6201")
            person->pushMessage(platform::mrYes);
        approveNext();
        action("LasInXmlMedgivandeA")->trigger();
        // Two questions for the other payee, one for the own number.
        EXPECT_EQ(person->messages.size(), QByteArray(bankgiro) == "5805-6201" ? 2u : 1u);
        // Both documents were imported and approved online, giving "AG".
        EXPECT_EQ(col("betvillk", "4001"), u("AG"));
        EXPECT_EQ(col("anm1", "4001"), u("8327,12345"));
        EXPECT_FALSE(QFileInfo::exists(file));
        // Clears the processed folder so the second pass can move its file of the same name.
        QDir(xmlFolder() + u("Behandlade")).removeRecursively();
    }
}

// Mended: a web-form document whose elements carry a namespace prefix was read as nothing
// ("Läser in 0 medgivanden"), changed nothing, went to "Behandlade" and the run ended as a
// success; a prefixed "Bankgironr" in a plain document escaped the payee question; and
// the "Name" and "Value" of "Övrig_x0020_info" were looked for in small letters only.
// Elements are known by their local names in any case, and a document in which no
// mandate is found is refused saying so, and stays where it was.
TEST_F(MandateActions, AWebFormDocumentIsReadByItsElementsLocalNamesAndOneWithoutMandatesIsRefused)
{
    // Customer 4001 is matched by payer number "1234" in every part of this test.
    add({"4001", "Anna Ek", "PAG", "1234"});
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));

    // Every element prefixed: the mandate is shown, approved and written.
    const QString prefixed = write(
        xmlFolder(), u("prefix.xml"),
        u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><m:DocumentElement xmlns:m=\"urn:medgivanden\">"
          "<m:MedgivandeViaHemsida><m:Betalarnummer_x002F_Kundnummer>1234</m:Betalarnummer_x002F_Kundnummer>"
          "<m:Betalares_x0020_Namn>Anna Ek</m:Betalares_x0020_Namn><m:Clearingnr>8327</m:Clearingnr>"
          "<m:Kontonr>12345</m:Kontonr><m:Övrig_x0020_info><m:Item><m:Name>Tel</m:Name><m:Value>0701</m:Value>"
          "</m:Item></m:Övrig_x0020_info></m:MedgivandeViaHemsida></m:DocumentElement>")
            .toUtf8());
    person->pushFiles({prefixed});
    // The only answer queued; the prefixed document names no bankgiro number, so no payee question
    // is asked.
    person->pushMessage(platform::mrYes);   // approved in Bankgirot's service
    QString shownAccount, shownInformation;
    bool shown = false;
    onceShown<TCompareCustWXmlInfoDialog>(
        [&](TCompareCustWXmlInfoDialog& dlg) {
            shownAccount = control<QComboBox>(dlg, "KontonrCB")->currentText();
            shownInformation = control<QPlainTextEdit>(dlg, "InformationMemo")->toPlainText();
            control<QPushButton>(dlg, "GodkannBtn")->click();
        },
        &shown);
    action("LasInXmlMedgivandeA")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownAccount, u("8327,12345"));
    // The prefixed "Name" and "Value" of the item become "Tel: 0701".
    EXPECT_EQ(shownInformation, u("Tel: 0701\n"));
    EXPECT_EQ(col("betvillk", "4001"), u("AG"));
    EXPECT_EQ(col("anm1", "4001"), u("8327,12345"));
    // A document that was read goes to Behandlade like any other.
    EXPECT_TRUE(QFileInfo::exists(xmlFolder() + u("Behandlade/prefix.xml")));

    // No mandate in it at all: refused, and left where it was.
    const QString none = write(xmlFolder(), u("inga.xml"),
                               u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement><Medgivande>"
                                 "<Betalarnummer>1234</Betalarnummer></Medgivande></DocumentElement>")
                                   .toUtf8());
    person->messages.clear();
    person->pushFiles({none});
    action("LasInXmlMedgivandeA")->trigger();
    // The document is refused before the online-service question is put.
    ASSERT_EQ(person->messages.size(), 1u) << "nothing asked";
    EXPECT_EQ(person->messages.back().type, platform::MsgDlgType::mtError);
    EXPECT_TRUE(person->messages.back().text.contains(
        u("Inga medgivanden hittades i Xml-dokumentet: dess rotelement \"DocumentElement\" har inget element "
          "\"MedgivandeViaHemsida\" eller \"MedgivandeViaInternetbank\".")))
        << person->messages.back().text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(none));
    EXPECT_FALSE(QFileInfo::exists(xmlFolder() + u("Behandlade/inga.xml")));
    // Still "AG" from the first part, so the refused document wrote nothing.
    EXPECT_EQ(col("betvillk", "4001"), u("AG"));
    // Reset so the payee check below starts from "PAG" and an empty account.
    exec(u("UPDATE kund SET betvillk = 'PAG', anm1 = ''"));

    // Another payee's number in a prefixed element: asked about, and "Nej" reads nothing.
    const QString payee = write(xmlFolder(), u("betalare.xml"),
                                document({mandate({{"b:Bankgironr xmlns:b=\"urn:bankgiro\"", "5805-6201"},
                                                   {"Betalarnummer_x002F_Kundnummer", "1234"},
                                                   {"Kontonr", "12345"}})})
                                    .toUtf8());
    person->messages.clear();
    person->pushFiles({payee});
    person->pushMessage(platform::mrNo);
    int compared = 0;
    // A counting hook stands in for the dialog, as in the payee test.
    d().setCompareXmlMandate([&compared](const QDomElement&) {
        ++compared;
        return false;
    });
    action("LasInXmlMedgivandeA")->trigger();
    EXPECT_EQ(compared, 0) << "a mandate was shown";
    ASSERT_GE(person->messages.size(), 1u);
    // Only the beginning is compared; the full question was checked in the payee test.
    EXPECT_TRUE(person->messages[0].text.startsWith(
        u("Filen \"%1\" har medgivanden för bankgironummer 5805-6201").arg(payee)))
        << person->messages[0].text.toStdString();
    EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
    EXPECT_TRUE(QFileInfo::exists(payee));

    EXPECT_FALSE(form->WorkingGuard());
}

TEST_F(MandateActions, InternetBankMandatesBecomeCustomersThroughTheDialog)
{
    using namespace mandatelayout;
    // The internet-bank import starts in this folder, so the file is written there.
    QDir().mkpath(fromBgc());
    const QString file = fromBgc() + u("EMEDGIV.txt");
    // One internet-bank mandate with payer number 5678, a name line and a postal line, framed by
    // the layout's opening and end records.
    platform::SaveLinesToFile(file, {InetOpening(), InetMandate("0000000000005678", "3300000000001955", ""),
                                     InetName("Åsa Öberg", ""), InetPostal("21212", "Malmö"), InetEnd(3)});
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    person->pushFiles({file});
    // No to the online-service question, so the new customer gets "BAG".
    person->pushMessage(platform::mrNo);
    approveNext();
    // The shortcut runs the same internet-bank import as the menu action.
    action("LasInMedgivandeViaInetbankGenvag")->trigger();
    EXPECT_TRUE(person->fileRequests[0].folder.endsWith(u("Från BGC")));
    // Found by name, because the new customer's number is chosen by the import.
    const QString created = value(u("SELECT kundnr FROM kund WHERE namn = 'Åsa Öberg'")).toString();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(col("ort", created), u("Malmö"));
    EXPECT_EQ(col("betvillk", created), u("BAG")) << "not yet approved in Bankgirot's service";
    EXPECT_TRUE(QFileInfo::exists(fromBgc() + u("Behandlade/EMEDGIV.txt")));
    // The status bar's first panel is empty again after the run.
    EXPECT_EQ(form->StatusText(0), QString());
}

// A mandate without a payer number is left out: the one dialog is the other mandate's,
// and the run ends with the warning of one not done whole.
TEST_F(MandateActions, AnInternetBankMandateWithoutAPayerNumberEndsTheRunIncomplete)
{
    using namespace mandatelayout;
    // Bo Lind's stored personal number matches the first mandate's twelve-digit number in
    // ten-digit form.
    add({"4001", "Bo Lind", "PAG", "", "", "750505-0042"});
    QDir().mkpath(fromBgc());
    const QString file = fromBgc() + u("EMEDGIV.txt");
    // The first mandate carries only zeros where the payer number goes; the second, for Åsa Öberg,
    // carries 5678.
    platform::SaveLinesToFile(file, {InetOpening(), InetMandate("0000000000000000", "3300000000001955", "197505050042"),
                                     InetName("Bo Lind", ""), InetMandate("0000000000005678", "3300000000001956", ""),
                                     InetName("Åsa Öberg", ""), InetEnd(4)});
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    person->pushFiles({file});
    // Yes to the online-service question; the single approveNext below covers the one dialog
    // shown.
    person->pushMessage(platform::mrYes);
    approveNext();
    action("LasInMedgivandeViaInetbankA")->trigger();
    // The mandate without a payer number changed nothing on Bo Lind.
    EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
    EXPECT_FALSE(value(u("SELECT kundnr FROM kund WHERE namn = 'Åsa Öberg'")).toString().isEmpty());
    ASSERT_FALSE(person->beeps.empty());
    // The run ends with a warning beep, not an information beep.
    EXPECT_EQ(person->beeps.back(), platform::MsgDlgType::mtWarning);
    EXPECT_FALSE(form->WorkingGuard());
}

TEST_F(MandateActions, AFileOfAnotherKindStopsBeforeTheCompanyIsTouched)
{
    add({"4001", "Anna Ek", "PAG", "1234"});
    // An XML mandate document placed where the internet-bank import starts, then chosen for that
    // import.
    const QString file = write(fromBgc(), u("webb.xml"), document({mandate({{"Betalarnummer_x002F_Kundnummer", "1234"}})}).toUtf8());
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    person->pushFiles({file});
    action("LasInMedgivandeViaInetbankA")->trigger();
    // A single error and no further question: the file type is rejected first.
    ASSERT_EQ(person->messages.size(), 1u);
    EXPECT_EQ(person->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_TRUE(person->messages[0].text.startsWith(u("Filen som valts"))) << person->messages[0].text.toStdString();
    // The rejected file is neither moved nor read.
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
}

TEST_F(MandateActions, AnotherRunOnTheCompanyStopsTheImportBeforeItAsks)
{
    add({"4001", "Anna Ek", "PAG", "1234"});
    const QString file = write(xmlFolder(), u("webb.xml"),
                               document({mandate({{"Betalarnummer_x002F_Kundnummer", "1234"}})}).toUtf8());
    // Holds the company lock for the whole test, as another run would.
    LockHolder otherRun(company());
    ASSERT_TRUE(otherRun.holding());
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    person->pushFiles({file});
    action("LasInXmlMedgivandeA")->trigger();
    // The lock is checked before the online-service question, so that question is never asked.
    ASSERT_EQ(person->messages.size(), 1u) << "no question about the online service";
    EXPECT_TRUE(person->messages[0].text.startsWith(u("Ett annat AutoGiro arbetar redan med företaget")))
        << person->messages[0].text.toStdString();
    // The file stays and the customer is unchanged.
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
}

TEST_F(MandateActions, WithoutAPersonNoMandateIsApprovedAndTheLogSaysSo)
{
    add({"4001", "Anna Ek", "PAG", "1234"});
    const QString file = write(xmlFolder(), u("webb.xml"),
                               document({mandate({{"Betalarnummer_x002F_Kundnummer", "1234"},
                                                  {"Betalares_x0020_Namn", "Anna Ek"}})})
                                   .toUtf8());
    // From here on no person is at the screen.
    platform::setDialogService(env->dialogs);
    form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d()));
    // The question's default ends the run before anything is read.
    env->dialogs->pushFiles({file});
    action("LasInXmlMedgivandeA")->trigger();
    // The default answer stopped the run, so the file was neither read nor moved.
    EXPECT_TRUE(QFileInfo::exists(file));

    // Answered all the same, the mandate has nobody to approve it.
    env->dialogs->pushFiles({file});
    // Yes is queued, so the run reads the mandate, but no person approves it in the dialog.
    env->dialogs->pushMessage(platform::mrYes);
    action("LasInXmlMedgivandeA")->trigger();
    // Unapproved, the customer keeps "PAG".
    EXPECT_EQ(col("betvillk", "4001"), u("PAG"));
    bool logged = false;
    // Any log row containing the text counts; the row may carry more text after it.
    for (int i = 0; i < form->LogView()->RowCount(); ++i)
        logged = logged
                 || form->LogView()->MessageText(i).contains(
                     u("Medgivandet från \"Anna Ek\" (betalarnummer 1234) har inte godkänts"));
    EXPECT_TRUE(logged);
}

} // namespace
