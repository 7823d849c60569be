// Mandates from a web form or the internet bank for customers already on Autogiro terms,
// and the order of what the two mandate imports of the main window check and ask, driven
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

} // namespace
