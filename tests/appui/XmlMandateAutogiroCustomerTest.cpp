// Mandates from a web form or the internet bank for customers already on Autogiro terms,
// and what the two mandate imports of the main window check, ask and say, and in what order, driven
// offscreen through the window's actions and dialogs as a person would.
#include "tests/appdata/MandateCompany.h"
#include "tests/appui/ModalDialogs.h"
#include "tests/engine/MandateLayouts.h"

#include "app/ui/LogView.h"
#include "app/ui/frmCompareXmlCustInfo.h"
#include "app/ui/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace apptest;
using app::TCompareCustWXmlInfoDialog;

namespace {

const QString kOnlineQuestion = QStringLiteral("Har du godkänt dina medgivande på BGC Online?");

class MandateImports : public MandateCompany {
protected:
    void SetUp() override
    {
        MandateCompany::SetUp();
        platform::setDialogService(person);
    }
    void TearDown() override
    {
        form.reset();
        MandateCompany::TearDown();
    }

    QString xmlFolder() const { return filesRoot() + u("Hämtade medgivanden/"); }
    QString fromBgc() const { return filesRoot() + u("Från BGC/"); }
    QString write(const QString& folder, const QString& name, const QString& text)
    {
        QDir().mkpath(folder);
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return folder + name;
    }
    // A web-form document of one mandate, as Bankgirot's form writes it.
    QString webForm(const char* name, const char* payer, const char* clearing, const char* account)
    {
        return write(xmlFolder(), u(name),
                     u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement><MedgivandeViaHemsida>"
                       "<Bankgironr>5050-1055</Bankgironr>"
                       "<Betalarnummer_x002F_Kundnummer>%1</Betalarnummer_x002F_Kundnummer>"
                       "<Betalares_x0020_Namn>Anna Ek</Betalares_x0020_Namn>"
                       "<Kontoinnehavarens_x0020_personnr>194001011230</Kontoinnehavarens_x0020_personnr>"
                       "<Clearingnr>%2</Clearingnr><Kontonr>%3</Kontonr>"
                       "</MedgivandeViaHemsida></DocumentElement>")
                         .arg(u(payer), u(clearing), u(account)));
    }
    QString inetbankFile(const char* name, const QStringList& lines)
    {
        QDir().mkpath(fromBgc());
        platform::SaveLinesToFile(fromBgc() + u(name), lines);
        return fromBgc() + u(name);
    }
    void openWindow() { form = std::make_unique<app::TMainForm>(&d(), app::DataLinks(d())); }
    void trigger(const char* name) { form->findChild<QAction*>(QLatin1String(name))->trigger(); }
    // The next comparison dialog: act on it, then approve; false when none was shown.
    void approveNext(bool* shown, std::function<void(TCompareCustWXmlInfoDialog&)> act = {})
    {
        whenShown<TCompareCustWXmlInfoDialog>(
            [act](TCompareCustWXmlInfoDialog& dlg) {
                if (act)
                    act(dlg);
                control<QPushButton>(dlg, "GodkannBtn")->click();
            },
            shown, PersonAtScreen::kWaitMs);
    }
    QStringList logged() const
    {
        QStringList rows;
        for (int i = 0; i < form->LogView()->RowCount(); ++i)
            rows << form->LogView()->MessageText(i);
        return rows;
    }
    QStringList questionsAsked() const
    {
        QStringList asked;
        for (const platform::MessageRequest& m : person->messages)
            if (m.type != platform::MsgDlgType::mtError)
                asked << m.text;
        return asked;
    }

    std::shared_ptr<PersonAtScreen> person = std::make_shared<PersonAtScreen>();
    std::unique_ptr<app::TMainForm> form;
};

// Mended: a customer on Autogiro terms that sent a web-form mandate for the account it
// has went to "BAG" unless the answer was "Ja", the log saying only that it was updated;
// the next "Begär autogiro" asked Bankgirot for the mandate it holds, whose answer
// (already registered) left the customer waiting and its invoices out of every order. It
// keeps its terms whatever the answer, and the log says so. A mandate for an account the
// customer does not hold is a new mandate for Bankgirot: requested unless approved
// already, and said so; an account the user keeps ("Rör ej") is the customer's still.
TEST_F(MandateImports, ACustomerOnAutogiroTermsKeepsThemForTheAccountItHas)
{
    const QString kept = u("\"Anna Ek\" (4001) har redan autogiro och behåller betalningsvillkoret \"%1\".");
    const QString renewed = u("\"Anna Ek\" (4001) hade autogiro med betalningsvillkoret \"%1\" för ett annat konto. "
                              "Medgivandet för kontot \"8327,2222226\" begärs hos Bankgirot med \"Begär autogiro\": "
                              "betalningsvillkoret är nu \"BAG\".");
    const struct {
        const char* what;
        const char* terms;          // the customer's before
        const char* clearing;       // the mandate's account
        const char* account;
        int online;                 // the answer to the question about the online service
        bool keepAccount;           // "Rör ej" ticked for the account
        const char* termsAfter;
        const char* accountAfter;
        QString said;               // the row about the terms; empty: none
        const char* accountBefore = "5000,1111116";
    } cases[] = {
        {"the account it has, not approved online", "AG", "5000", "1111116", platform::mrNo, false, "AG",
         "5000,1111116", kept.arg(u("AG"))},
        {"the account it has, approved online", "AG", "5000", "1111116", platform::mrYes, false, "AG", "5000,1111116",
         kept.arg(u("AG"))},
        {"a period's terms, the account with its leading zeros", "AG_M", "5000", "0001111116", platform::mrNo, false,
         "AG_M", "5000,1111116", kept.arg(u("AG_M"))},
        {"another account, not approved online", "AG", "8327", "2222226", platform::mrNo, false, "BAG",
         "8327,2222226", renewed.arg(u("AG"))},
        {"another account kept out by the user", "AG", "8327", "2222226", platform::mrNo, true, "AG", "5000,1111116",
         kept.arg(u("AG"))},
        {"another account, approved online", "AG", "8327", "2222226", platform::mrYes, false, "AG", "8327,2222226",
         kept.arg(u("AG"))},
        {"a customer not on Autogiro", "PAG", "5000", "1111116", platform::mrNo, false, "BAG", "5000,1111116",
         QString()},
        {"waiting for its answer", "BAG-V", "5000", "1111116", platform::mrYes, false, "AG", "5000,1111116",
         QString()},
        // No account on record is no other account: Bankgirot's mandate is for this one.
        {"no account on record, not approved online", "AG", "8327", "2222226", platform::mrNo, false, "AG",
         "8327,2222226", kept.arg(u("AG")), ""},
    };
    openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(u("DELETE FROM kund"));
        add({"4001", "Anna Ek", c.terms, "12345", c.accountBefore, "194001011230"});
        const QString file = webForm("webb.xml", "12345", c.clearing, c.account);
        const int rowsBefore = form->LogView()->RowCount();
        person->messages.clear();
        person->pushFiles({file});
        person->pushMessage(c.online);
        bool shown = false;
        approveNext(&shown, [&](TCompareCustWXmlInfoDialog& dlg) {
            EXPECT_EQ(dlg.HeaderText(), u("Befintlig kund"));
            if (c.keepAccount)
                control<QCheckBox>(dlg, "KontonrLasCB")->click();
        });
        trigger("LasInXmlMedgivandeA");
        ASSERT_TRUE(shown);
        EXPECT_TRUE(person->allAnswered());
        EXPECT_EQ(col("betvillk", u("4001")), u(c.termsAfter));
        EXPECT_EQ(col("anm1", u("4001")), u(c.accountAfter));
        const QStringList rows = logged().mid(rowsBefore);
        EXPECT_TRUE(rows.contains(u("\"Anna Ek\" (4001) har uppdaterats."))) << rows.join(QStringLiteral("\n")).toStdString();
        const QStringList said = rows.filter(u("betalningsvillkoret"));
        EXPECT_EQ(said, c.said.isEmpty() ? QStringList() : QStringList{c.said}) << rows.join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(QFileInfo::exists(xmlFolder() + u("Behandlade/webb.xml")));
        QDir(xmlFolder() + u("Behandlade")).removeRecursively();
    }
    EXPECT_FALSE(form->WorkingGuard());
}

// The same through "Medgivande via Internetbank", whose mandates are imported by the same
// road once the bank's file is kept as XML.
TEST_F(MandateImports, AnInternetBankMandateLeavesACustomerOnAutogiroTermsOnThem)
{
    using namespace mandatelayout;
    add({"4001", "Anna Ek", "AG", "12345", "5000,1111116", "194001011230"});
    const QString file = inetbankFile("EMEDGIV.txt", {InetOpening(),
                                                      InetMandate("0000000000012345", "5000000001111116",
                                                                  "194001011230"),
                                                      InetName("Anna Ek", ""), InetEnd(2)});
    openWindow();
    person->pushFiles({file});
    person->pushMessage(platform::mrNo);
    bool shown = false;
    approveNext(&shown);
    trigger("LasInMedgivandeViaInetbankA");
    ASSERT_TRUE(shown);
    EXPECT_EQ(col("betvillk", u("4001")), u("AG"));
    EXPECT_EQ(col("anm1", u("4001")), u("5000,1111116"));
    EXPECT_TRUE(logged().contains(u("\"Anna Ek\" (4001) har redan autogiro och behåller betalningsvillkoret \"AG\".")))
        << logged().join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(QFileInfo::exists(fromBgc() + u("Behandlade/EMEDGIV.txt")));
}

// Mended: both imports asked whether the mandates were approved in Bankgirot's online
// service before they found that a file would be refused, and then refused it. Every
// chosen file is read and checked first (a document without a mandate, a damaged
// internet-bank file, another payee's file answered "Nej"): refused, nothing is asked
// about the online service, nothing is written, and every file stays where it was.
TEST_F(MandateImports, AFileThatIsRefusedIsRefusedBeforeTheQuestionAboutTheOnlineService)
{
    using namespace mandatelayout;
    add({"4001", "Anna Ek", "PAG", "12345"});
    const QString good = webForm("bra.xml", "12345", "5000", "1111116");
    const QString noMandate =
        write(xmlFolder(), u("inga.xml"),
              u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement><Medgivande>"
                "<Betalarnummer>12345</Betalarnummer></Medgivande></DocumentElement>"));
    const QString otherPayee =
        write(xmlFolder(), u("annan.xml"),
              u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement><MedgivandeViaHemsida>"
                "<Bankgironr>5805-6201</Bankgironr><Betalarnummer_x002F_Kundnummer>12345"
                "</Betalarnummer_x002F_Kundnummer></MedgivandeViaHemsida></DocumentElement>"));
    const QStringList goodInet = {InetOpening(), InetMandate("0000000000012345", "5000000001111116", ""),
                                  InetName("Anna Ek", ""), InetEnd(2)};
    const QString inetGood = inetbankFile("EMEDGIV1.txt", goodInet);
    // Its end record counts three records where it holds two.
    const QString inetDamaged = inetbankFile(
        "EMEDGIV2.txt", {InetOpening(), InetMandate("0000000000012345", "5000000001111116", ""),
                         InetName("Anna Ek", ""), InetEnd(3)});
    const struct {
        const char* what;
        const char* action;
        QStringList chosen;
        QStringList asked;      // the questions, the error aside
        const char* error;      // what the error box says, in part
    } cases[] = {
        {"a document without a mandate", "LasInXmlMedgivandeA", {noMandate}, {},
         "Inga medgivanden hittades i Xml-dokumentet"},
        {"a document without a mandate after one with", "LasInXmlMedgivandeA", {good, noMandate}, {},
         "Inga medgivanden hittades i Xml-dokumentet"},
        {"another payee's document, answered No", "LasInXmlMedgivandeA", {otherPayee},
         {u("Filen \"%1\" har medgivanden för bankgironummer 5805-6201, men \"Vårt Bankgironr\" i inställningarna "
            "är 5050-1055. Filen kan höra till ett annat företag, och dess medgivanden skulle då föras in på det här "
            "företagets kunder med samma nummer.\r\n\r\nVill du ändå läsa in filen?")
              .arg(otherPayee)},
         "har medgivanden för bankgironummer 5805-6201, inte för"},
        {"a damaged internet-bank file", "LasInMedgivandeViaInetbankA", {inetDamaged}, {},
         "anger 3 poster (transaktionskod 52-56) men filen innehåller 2"},
        {"a damaged internet-bank file after a good one", "LasInMedgivandeViaInetbankA", {inetGood, inetDamaged}, {},
         "anger 3 poster (transaktionskod 52-56) men filen innehåller 2"},
    };
    openWindow();
    int compared = 0;
    d().setCompareXmlMandate([&compared](const QDomElement&) {
        ++compared;
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        person->messages.clear();
        person->pushFiles(c.chosen);
        for (qsizetype i = 0; i < c.asked.size(); ++i)
            person->pushMessage(platform::mrNo);
        trigger(c.action);
        EXPECT_TRUE(person->allAnswered());
        EXPECT_EQ(questionsAsked(), c.asked);
        ASSERT_FALSE(person->messages.empty());
        EXPECT_EQ(person->messages.back().type, platform::MsgDlgType::mtError);
        EXPECT_TRUE(person->messages.back().text.contains(u(c.error))) << person->messages.back().text.toStdString();
        EXPECT_EQ(compared, 0) << "a mandate was shown";
        EXPECT_EQ(col("betvillk", u("4001")), u("PAG"));
        for (const QString& file : c.chosen)
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_TRUE(QDir(xmlFolder()).entryList({u("MEDGINETB_*")}, QDir::Files).isEmpty())
            << "a bank file was kept as XML";
    }
    EXPECT_FALSE(form->WorkingGuard());
}

// Mended: three web-form documents chosen at once, the second another payee's and answered
// "Nej": the refusal named the second alone and said nothing of the first and the third,
// of which nothing was imported either. It says what became of each other file, as the
// internet-bank road says it.
TEST_F(MandateImports, AnotherPayeesFileAmongSeveralIsRefusedSayingWhatBecameOfTheOthers)
{
    using namespace mandatelayout;
    add({"4001", "Anna Ek", "PAG", "12345"});
    const QStringList inet = {InetOpening(), InetMandate("0000000000012345", "5000000001111116", ""),
                              InetName("Anna Ek", ""), InetEnd(2)};
    QStringList inetOtherPayee;
    for (const QString& line : inet)
        inetOtherPayee << QString(line).replace(u(kBg), u("0058056201"));
    const QString webOtherPayee =
        write(xmlFolder(), u("b.xml"),
              u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DocumentElement><MedgivandeViaHemsida>"
                "<Bankgironr>5805-6201</Bankgironr><Betalarnummer_x002F_Kundnummer>12345"
                "</Betalarnummer_x002F_Kundnummer></MedgivandeViaHemsida></DocumentElement>"));
    const struct {
        const char* what;
        const char* action;
        QStringList chosen;   // the second another payee's
    } cases[] = {
        {"web-form documents", "LasInXmlMedgivandeA",
         {webForm("a.xml", "12345", "5000", "1111116"), webOtherPayee, webForm("c.xml", "12345", "5000", "1111116")}},
        {"internet-bank files", "LasInMedgivandeViaInetbankA",
         {inetbankFile("a.txt", inet), inetbankFile("b.txt", inetOtherPayee), inetbankFile("c.txt", inet)}},
    };
    openWindow();
    int compared = 0;
    d().setCompareXmlMandate([&compared](const QDomElement&) {
        ++compared;
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString second = QFileInfo(c.chosen[1]).fileName();
        const QString refusal =
            u("Filen \"%1\" har medgivanden för bankgironummer 5805-6201, inte för \"Vårt Bankgironr\" 5050-1055. Den "
              "har inte lästs in och ligger kvar.\r\nFilen \"%2\" har kontrollerats före den men inte lästs in. Filen "
              "\"%3\" har inte lästs.")
                .arg(second, QFileInfo(c.chosen[0]).fileName(), QFileInfo(c.chosen[2]).fileName());
        person->messages.clear();
        person->pushFiles(c.chosen);
        person->pushMessage(platform::mrNo);
        trigger(c.action);
        EXPECT_TRUE(person->allAnswered());
        ASSERT_EQ(person->messages.size(), 2u) << "the payee question and the refusal";
        EXPECT_TRUE(person->messages[0].text.startsWith(u("Filen \"%1\" har medgivanden").arg(c.chosen[1])));
        EXPECT_EQ(person->messages[1].type, platform::MsgDlgType::mtError);
        EXPECT_TRUE(person->messages[1].text.endsWith(refusal)) << person->messages[1].text.toStdString();
        EXPECT_TRUE(logged().last().endsWith(app::LogRowText(refusal))) << logged().last().toStdString();
        EXPECT_EQ(compared, 0) << "a mandate was shown";
        EXPECT_EQ(col("betvillk", u("4001")), u("PAG"));
        for (const QString& file : c.chosen)
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
    EXPECT_FALSE(form->WorkingGuard());
}

// The internet-bank road reads its checked files one by one as the other roads do: a
// customer of the second file that the accounting program refuses stops the run naming
// that file and what the first was, not with the accounting program's error alone.
TEST_F(MandateImports, ACustomerRefusedInTheSecondInternetBankFileIsNamedWithItsFile)
{
    using namespace mandatelayout;
    add({"4001", "Anna Ek", "PAG", "12345"});
    add({"4002", "Bo Lind", "PAG", "23456"});
    const QString first = inetbankFile("EMEDGIV1.txt", {InetOpening(),
                                                        InetMandate("0000000000012345", "5000000001111116", ""),
                                                        InetName("Anna Ek", ""), InetEnd(2)});
    const QString second = inetbankFile("EMEDGIV2.txt", {InetOpening(),
                                                         InetMandate("0000000000023456", "8327000000012345", ""),
                                                         InetName("Bo Lind", ""), InetEnd(2)});
    openWindow();
    person->pushFiles({first, second});
    person->pushMessage(platform::mrNo);
    bool shownFirst = false, shownSecond = false;
    approveNext(&shownFirst, [&](TCompareCustWXmlInfoDialog&) {
        // The second file's customer is refused when it is written.
        approveNext(&shownSecond, [&](TCompareCustWXmlInfoDialog&) { inject("AdkUpdate", 1); });
    });
    trigger("LasInMedgivandeViaInetbankA");
    ASSERT_TRUE(shownFirst);
    ASSERT_TRUE(shownSecond);
    EXPECT_TRUE(person->allAnswered());
    ASSERT_FALSE(person->messages.empty());
    EXPECT_EQ(person->messages.back().type, platform::MsgDlgType::mtError);
    const QString box = person->messages.back().text;
    EXPECT_TRUE(box.startsWith(u("Filen \"EMEDGIV2.txt\" kunde inte läsas in: "))) << box.toStdString();
    EXPECT_TRUE(box.endsWith(u("\r\nFilen \"EMEDGIV1.txt\" har lästs in helt före den."))) << box.toStdString();
    EXPECT_EQ(col("anm1", u("4001")), u("5000,1111116"));
    EXPECT_EQ(col("anm1", u("4002")), u(""));
    EXPECT_FALSE(form->WorkingGuard());
}

} // namespace
