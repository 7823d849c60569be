/*
 * Tests the company list dialog and the company choice dialog on the demo company. A new instance
 * is added through the folder search, or with Shift held by a typed path. The instance is named
 * after its folder, and its settings file lives in a folder beside the base settings. Names that
 * are no folder of their own, or that another instance already has, are refused. Renaming and
 * removing leave old folders in place. Choosing a row switches instance, settings, log and mail.
 * Dialog answers are queued in advance on the scripted dialog service and used up in order.
 */
#include "tests/appdata/AppFixture.h"

#include "adklink/widgets/frmSelectSPCSCompany.h"
#include "app/data/dmHtmlMail.h"
#include "app/ui/frmPrefs.h"
#include "app/ui/frmEditCompaniesList.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSelectCompanyInstance.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace apptest;

namespace {

// The demo company is the base company; the company list holds what a test adds.
class CompanyDialogsTest : public DemoTest {
protected:
    // The dataset behind the company list; rows() and addInstance() read and write it directly.
    platform::TClientDataSet& list() { return *d().Foretagslista(); }
    platform::ScriptedDialogService& answers() { return *env->dialogs; }

    // "Namn|Instans" of every row the list shows now.
    QStringList rows()
    {
        QStringList r;
        // Reads by record index, so the expected lists also check the order the list shows.
        for (int i = 0; i < list().RecordCount(); ++i)
            r << list().DisplayTextAt(i, 0) + "|" + list().DisplayTextAt(i, 2);
        return r;
    }
    void addInstance(const QString& name)
    {
        // The middle field is left null and the instance is given the same text as the name, so a
        // row reads "Ftg1|Ftg1".
        list().AppendRecord({name, QVariant(), name});
    }
    // Holds Shift over the dialog, types the path into the text box and adds (or changes).
    void typed(app::TEditCompaniesList& dialog, const QString& path, QAction* action = nullptr)
    {
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        // The Shift press sent to the grid switches the dialog to typed paths; the ASSERT confirms
        // the switch took.
        QApplication::sendEvent(dialog.Grid(), &shift);
        ASSERT_TRUE(dialog.ManualPaths());
        // Queued before the trigger, since the add asks for the path with an input prompt.
        answers().pushInput(path);
        (action ? action : dialog.AddCompany())->trigger();
        // The mode falls back after one add, so each typed path needs its own Shift press.
        EXPECT_FALSE(dialog.ManualPaths());
    }
    // Reads the company path from the named instance's own settings file.
    QString instanceCompany(const QString& instance) { return readIni("Folders", "Admin Foretag", instance); }
    QString errorShown() const
    {
        // Returns the first error message shown, or an empty string when there was none, which the
        // tests compare with "".
        for (const platform::MessageRequest& m : env->dialogs->messages)
            if (m.type == platform::MsgDlgType::mtError)
                return m.text;
        return QString();
    }
};

TEST_F(CompanyDialogsTest, AddingThroughTheSearchWritesTheNewInstancesSettingsAtOnce)
{
    d();
    addInstance("Ftg1");
    app::TEditCompaniesList dialog(d());
    EXPECT_EQ(dialog.windowTitle(), "Flera företag");
    EXPECT_EQ(rows(), QStringList({"Ftg1|Ftg1"}));   // the base company is no instance
    EXPECT_EQ(dialog.Grid()->model()->rowCount(), 1);

    QString searchedFrom;
    // Replaces the modal search. It shows it and waits up to 5 seconds for the walk to end on the
    // demo company. Its return value tells the dialog whether to add what was found.
    dialog.ShowCompanySearch = [&](adk::TSelectSPCSCompanyDialog& search) {
        searchedFrom = search.Root();
        search.show();
        const bool found = QTest::qWaitFor([&] { return !search.Walking() && search.FullPath() == company(); }, 5000);
        search.accept();
        return found;
    };
    dialog.AddCompany()->trigger();
    EXPECT_EQ(errorShown(), "");
    // The search starts in the parent folder of the current company path, with a trailing slash.
    EXPECT_EQ(searchedFrom, QFileInfo(company()).path() + "/");
    EXPECT_EQ(rows(), QStringList({u("Demoföretaget|Demoföretaget"), "Ftg1|Ftg1"}));
    // The instance's settings are written as soon as it is added, not when the dialog closes.
    EXPECT_EQ(instanceCompany(u("Demoföretaget")), company());
    EXPECT_EQ(readIni("Folders", "Admin Foretag"), company());   // the base settings as they were

    // A cancelled search changes nothing.
    dialog.ShowCompanySearch = [](adk::TSelectSPCSCompanyDialog&) { return false; };
    // The search reports nothing found, so no row is added.
    dialog.AddCompany()->trigger();
    EXPECT_EQ(list().RecordCount(), 2);
}

// A company added under "Flera företag" gets a settings file only its owner can read, as
// the others (it comes to hold passwords); settings left with "Avbryt" keep neither it nor
// the folder made for it, while one that was there before stays.
TEST_F(CompanyDialogsTest, AnAddedCompanysSettingsAreTheOwnersAloneAndGoWithCancelledSettings)
{
    d();
    writeIni("Folders", "Admin Foretag", "/data/Gammal/admin", "Gammal");
    // Instance folders live beside the base settings file, so "Ny" is looked for here.
    const QString work = QFileInfo(iniFile()).path() + "/";
    // Both runs share one fixture; the cancelled run goes first, so the confirmed run starts with
    // no "Ny" folder.
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        app::TMainForm form(&d(), app::DataLinks(d()));
        form.ShowPrefsDialog = [&](app::TPrefsDialog& prefs) {
            prefs.ShowCompaniesList = [&](app::TEditCompaniesList& list) {
                typed(list, "/data/Ny/admin");
                // This path names the existing instance "Gammal", whose settings must survive both
                // runs.
                typed(list, "/data/Gammal/admin");
            };
            prefs.EditCompaniesAExecute();
            // The mask keeps the user, group and other bits and drops Qt's owner bits. Only user
            // read and write may remain.
            EXPECT_EQ(QFile::permissions(work + "Ny/AutoGiro.ini") & 0x0777,
                      QFileDevice::ReadUser | QFileDevice::WriteUser);
            // The return value stands for the settings being confirmed or cancelled.
            return confirmed;
        };
        form.ExecuteAction(form.findChild<QAction*>("EditPrefs"));
        EXPECT_EQ(QFileInfo::exists(work + "Ny"), confirmed);
        EXPECT_EQ(readIni("Folders", "Admin Foretag", "Gammal"), "/data/Gammal/admin");
        EXPECT_EQ(rows().contains("Ny|Ny"), confirmed);
    }
}

TEST_F(CompanyDialogsTest, WithShiftThePathIsTypedAndABureauCompanyIsNamedAfterItsNumber)
{
    app::TEditCompaniesList dialog(d());
    // The instance is named "1234", the folder above "bokf", rather than "bokf" itself.
    typed(dialog, "/data/1234/bokf/admin");
    ASSERT_EQ(answers().inputs.size(), 1u);
    EXPECT_EQ(answers().inputs[0].caption, u("Ange sökväg till företaget"));
    EXPECT_EQ(answers().inputs[0].prompt, u("Sökväg"));
    // The prompt opens with the current company path filled in.
    EXPECT_EQ(answers().inputs[0].value, company());
    EXPECT_EQ(rows(), QStringList({"1234|1234"}));
    EXPECT_EQ(instanceCompany("1234"), "/data/1234/bokf/admin");

    // Here the name is taken from the folder directly above "admin".
    typed(dialog, "/data/Kunder/admin");
    EXPECT_EQ(rows(), QStringList({"1234|1234", "Kunder|Kunder"}));

    // A null answer cancels the prompt. Shift is sent by hand here because typed() would check
    // that the mode reset after an add.
    answers().pushInput(std::nullopt);   // cancelled
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(dialog.Grid(), &shift);
    dialog.AddCompany()->trigger();
    EXPECT_EQ(list().RecordCount(), 2);
}

// Mended: the instance name is a folder beside the base settings, so a name that names no
// folder of its own, or another instance's, would write into those settings.
TEST_F(CompanyDialogsTest, ANameThatIsNoFolderOfItsOwnOrAnotherInstancesIsRefused)
{
    d();
    addInstance("Ftg1");
    writeIni("Folders", "Admin Foretag", "/x/Ftg1", "Ftg1");
    app::TEditCompaniesList dialog(d());
    // Each path gives an empty, dot, root, "admin"-only or backslash name. Or it gives
    // "ftg1"/"FTG1", which clash with the existing "Ftg1" when case is ignored.
    const char* paths[] = {"/data/", "", "/data/.", "/data/..", "/", "/admin", "C:\\Data\\", "/y/ftg1", "/z/FTG1/admin"};
    for (const char* path : paths) {
        // Cleared for each path, so errorShown() sees only this attempt's error.
        env->dialogs->messages.clear();
        typed(dialog, QString::fromUtf8(path));
        EXPECT_NE(errorShown(), "") << path;
        EXPECT_EQ(rows(), QStringList({"Ftg1|Ftg1"})) << path;
    }
    EXPECT_EQ(readIni("Folders", "Admin Foretag"), company());
    EXPECT_EQ(instanceCompany("Ftg1"), "/x/Ftg1");
    // No folder was made for any refused name.
    EXPECT_EQ(QDir(workFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"Ftg1"}));
    // No name such as ".." led a write one level above the work folder.
    EXPECT_FALSE(QFileInfo::exists(workFolder() + "../AutoGiro.ini"));
}

TEST_F(CompanyDialogsTest, ChangingRenamesTheCurrentInstanceAndLeavesItsOldFolder)
{
    d();
    addInstance("Ftg1");
    writeIni("Folders", "Admin Foretag", "/x/Ftg1", "Ftg1");
    app::TEditCompaniesList dialog(d());

    // The folder name is still "Ftg1", so the same instance keeps its name and only its company
    // path changes.
    typed(dialog, "/y/Ftg1", dialog.EditCompany());   // the same instance, another company
    EXPECT_EQ(errorShown(), "");
    EXPECT_EQ(instanceCompany("Ftg1"), "/y/Ftg1");

    typed(dialog, "/y/Ftg2", dialog.EditCompany());
    EXPECT_EQ(rows(), QStringList({"Ftg2|Ftg2"}));
    EXPECT_EQ(instanceCompany("Ftg2"), "/y/Ftg2");
    // The renamed row has its own settings, and the old instance's file still holds its last path.
    EXPECT_EQ(instanceCompany("Ftg1"), "/y/Ftg1");
}

TEST_F(CompanyDialogsTest, AddingWhileAnInstanceIsActiveCreatesItBesideIt)
{
    d();
    addInstance("Ftg1");
    // With Ftg1 active, a naive path beside the current settings would fall inside Ftg1's folder.
    d().SetInstance("Ftg1");
    ASSERT_EQ(foundation::CurrentInstanceName, "Ftg1");
    app::TEditCompaniesList dialog(d());
    typed(dialog, "/y/Ftg2");
    EXPECT_TRUE(QFileInfo::exists(workFolder() + "Ftg2/AutoGiro.ini"));
    EXPECT_FALSE(QFileInfo::exists(workFolder() + "Ftg1/Ftg2"));
}

TEST_F(CompanyDialogsTest, RemovingAsksWithTheNameAndLeavesTheFolder)
{
    d();
    addInstance("Ftg1");
    writeIni("Folders", "Admin Foretag", "/x/Ftg1", "Ftg1");
    app::TEditCompaniesList dialog(d());
    // The first answer is No: the question is asked, but the row stays.
    answers().pushMessage(platform::mrNo);
    dialog.RemoveCompany()->trigger();
    ASSERT_EQ(answers().messages.size(), 1u);
    EXPECT_EQ(answers().messages[0].text, u("Ta bort \"Ftg1\" från listan?"));
    EXPECT_EQ(answers().messages[0].type, platform::MsgDlgType::mtWarning);
    EXPECT_EQ(rows(), QStringList({"Ftg1|Ftg1"}));

    answers().pushMessage(platform::mrYes);
    dialog.RemoveCompany()->trigger();
    EXPECT_TRUE(rows().isEmpty());
    // Removal drops the row but leaves the instance's settings file.
    EXPECT_EQ(instanceCompany("Ftg1"), "/x/Ftg1");
    // With no row left, nothing is asked, so the message count stays at 2.
    dialog.RemoveCompany()->trigger();   // an empty list: nothing to ask
    EXPECT_EQ(answers().messages.size(), 2u);
}

// --- Choosing the company to work with ---------------------------------------------------

TEST_F(CompanyDialogsTest, TheBaseCompanyAndEveryInstanceAreListedAndChoosingSwitches)
{
    d();
    addInstance("Ftg1");
    // The path does not exist, yet choosing Ftg1 still switches to it.
    writeIni("Folders", "Admin Foretag", "/finns/inte", "Ftg1");
    ASSERT_EQ(d().CompanyName(), u("Demoföretaget AB"));

    app::TSelectCompanyDialog dialog(d());
    EXPECT_EQ(dialog.windowTitle(), u("Välj företag"));
    EXPECT_TRUE(dialog.VersionText().startsWith("Version "));
    QTreeWidget* view = dialog.CompanyList();
    // The base company comes first, under its company name, with an empty instance column.
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(0)->text(0), u("Demoföretaget AB"));
    EXPECT_EQ(view->topLevelItem(0)->text(1), "");
    EXPECT_EQ(view->topLevelItem(1)->text(1), "Ftg1");
    // The current company's row is preselected, so OK is usable at once.
    EXPECT_TRUE(view->topLevelItem(0)->isSelected());
    EXPECT_TRUE(dialog.OkBtn()->isEnabled());

    view->setCurrentItem(view->topLevelItem(1));
    dialog.OkBtn()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(foundation::CurrentInstanceName, "Ftg1");
    EXPECT_EQ(d().CompanyAdminFolder(), "/finns/inte");

    app::TSelectCompanyDialog back(d());
    back.CompanyList()->setCurrentItem(back.CompanyList()->topLevelItem(0));
    back.OkBtn()->click();
    // Choosing the base row clears the instance name and restores the base company path.
    EXPECT_EQ(foundation::CurrentInstanceName, "");
    EXPECT_EQ(d().CompanyAdminFolder(), company());
}

// Under a work folder named on the command line, as under the default one, a chosen
// company has its own settings, log and mail account, and confirming the settings writes
// its own file, never the base company's.
TEST_F(CompanyDialogsTest, UnderAWorkFolderTheChosenCompanyKeepsItsOwnSettingsAndMail)
{
    const QString work = path("arbetsmapp");
    // With "/workfolder" given, instance folders are made under that folder rather than beside the
    // program.
    foundation::SetCommandLine({path("app/AutoGiro"), "/workfolder", work});
    // The list holds section, key, value triples, which the loop steps through three at a time, so
    // its length must stay a multiple of three.
    const QStringList base = {"Folders", "Admin Foretag", company(), "Folders", "Adk", installation(),
                              "Folders", "Filer", filesRoot(), "AutoGiro", "BankGironr", "5050-1055",
                              "AutoGiro", "Kundnr Privat", "123456", "Mail", "From Address", "bas@foretaget.se",
                              "Mail", "Host", "smtp.bas.se", "Mail Template", "Invoice Subject", "Bas"};
    for (qsizetype i = 0; i < base.size(); i += 3)
        writeIni(base[i], base[i + 1], base[i + 2]);
    const QStringList andra = {"Folders", "Admin Foretag", "/finns/inte", "Mail", "From Address", "andra@foretaget.se",
                               "Mail", "Host", "smtp.andra.se", "Mail Template", "Invoice Subject", "Andra"};
    for (qsizetype i = 0; i < andra.size(); i += 3)
        writeIni(andra[i], andra[i + 1], andra[i + 2], "Andra");
    ASSERT_EQ(iniFile("Andra"), work + "/Andra/AutoGiro.ini");
    // A byte snapshot of the base file, compared after the settings are confirmed.
    const QByteArray baseFile = [&] {
        QFile f(iniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    d();
    addInstance("Andra");
    // The mail module is made before the switch; the checks after choosing show it takes up the
    // new instance's mail settings.
    app::TMailModule mail(d());
    ASSERT_EQ(mail.MailSender().Host, "smtp.bas.se");

    app::TSelectCompanyDialog dialog(d());
    const QList<QTreeWidgetItem*> items = dialog.CompanyList()->findItems("Andra", Qt::MatchExactly, 1);
    ASSERT_EQ(items.size(), 1);
    dialog.CompanyList()->setCurrentItem(items[0]);
    dialog.OkBtn()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(d().IniFileName(), work + "/Andra/AutoGiro.ini");
    EXPECT_EQ(d().LogFileName(), work + "/Andra/AutoGiro.log");
    EXPECT_EQ(d().CompanyAdminFolder(), "/finns/inte");
    EXPECT_EQ(mail.MailSender().Host, "smtp.andra.se");
    EXPECT_EQ(mail.MailPrefs()->FieldByName("From Address")->AsString(), "andra@foretaget.se");
    EXPECT_EQ(mail.TemplatePrefs()->FieldByName("Invoice Subject")->AsString(), "Andra");

    // Confirmed settings: the chosen company's file gets its own values, the base company's
    // file stays as it was.
    app::TMainForm form(&d(), app::DataLinks(d()));
    // Confirms the settings dialog as it opened, without changes.
    form.ShowPrefsDialog = [](app::TPrefsDialog&) { return true; };
    form.ExecuteAction(form.findChild<QAction*>("EditPrefs"));
    EXPECT_EQ(readIni("Mail", "From Address", "Andra"), "andra@foretaget.se");
    EXPECT_EQ(readIni("Mail", "Host", "Andra"), "smtp.andra.se");
    EXPECT_EQ(readIni("Mail Template", "Invoice Subject", "Andra"), "Andra");
    EXPECT_EQ(readIni("Folders", "Admin Foretag", "Andra"), "/finns/inte");
    QFile f(iniFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The base file must be byte for byte the same.
    EXPECT_EQ(f.readAll(), baseFile);
    EXPECT_FALSE(QFileInfo::exists(path("app/Andra"))) << "nothing beside the program";
}

TEST_F(CompanyDialogsTest, WhenNoRowIsTheCurrentCompanyNothingIsSelectedUntilTheUserChooses)
{
    d();
    addInstance("Ftg1");
    // The base row is renamed so that no row's name matches the current company, which leaves
    // nothing preselected.
    ASSERT_TRUE(list().Locate("Instans", ""));   // the base company's row, renamed
    list().Edit();
    list().FieldByName("Namn")->SetAsString("Demo");
    list().Post();

    app::TSelectCompanyDialog dialog(d());
    EXPECT_TRUE(dialog.CompanyList()->selectedItems().isEmpty());
    EXPECT_FALSE(dialog.OkBtn()->isEnabled());
    // A click on the disabled OK button does not accept the dialog.
    dialog.OkBtn()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.CompanyList()->setCurrentItem(dialog.CompanyList()->topLevelItem(1));
    EXPECT_TRUE(dialog.OkBtn()->isEnabled());
}

TEST_F(CompanyDialogsTest, TheMainWindowsCompanyActionRunsTheDialog)
{
    d();
    addInstance("Ftg1");
    app::TMainForm form(&d(), app::DataLinks(d()));
    QAction* select = form.findChild<QAction*>("SelectCompanyA");
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->isEnabled());
    // Nobody to answer: the dialog counts as cancelled and the company stays.
    EXPECT_TRUE(form.RunAction(select));
    EXPECT_EQ(foundation::CurrentInstanceName, "");
}

} // namespace
