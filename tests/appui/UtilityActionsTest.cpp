// The main window's utility actions: the file viewer and About dialogs, the bank-files
// folder, remote assistance and the update check (against an HTTPS server on loopback
// whose certificate the test trusts).
#include "tests/appui/MainFormFixture.h"
#include "tests/appui/ModalDialogs.h"

#include "app/data/RemoteAssistance.h"
#include "app/data/WebUpdate.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmFWEditor.h"
#include "platform/IniFile.h"
#include "tests/FileTestUtil.h"
#include "tests/HttpTestServer.h"
#include "tests/TlsTestCert.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest/QTest>

using namespace app;
using namespace apptest;
using agxtest::HttpTestServer;
using platform::MsgDlgType;

namespace {

// Fixture for the utility-action tests. Members are built in declaration order, so cert exists
// before trust takes it and before server is built from its serverConfiguration(); reordering
// these three fields would hand them an unconstructed certificate.
class UtilityActionsTest : public MainFormTest {
protected:
    // Runs the base start and then replaces the window's hooks, so form is only dereferenced after
    // the base start has run.
    void start(const QStringList& args = {})
    {
        MainFormTest::start(args);
        // Records every document the window asks the shell to open and returns 0. The tests read 0
        // as a successful open and -1 as one with no program to open it.
        form->ShellOpen = [this](const QString& document) {
            opened << document;
            return 0;
        };
        // Records each dialog instead of running it: the dialog itself, its class name and its
        // parent. For a file-viewer dialog it also records how many layouts its list holds.
        form->ShowModal = [this](QDialog& dialog) {
            shown << &dialog;
            dialogClass = dialog.metaObject()->className();
            dialogParent = dialog.parentWidget();
            if (auto* viewer = qobject_cast<TFixedWithEditWindow*>(&dialog))
                viewerLayouts = viewer->LayoutList()->count();
        };
        // "&Inställningar..." belongs to the settings dialog; here it only counts.
        form->SetActionHandler(action("EditPrefs"), [this](QAction*) { ++settingsShown; });
    }
    // Writes the bank-files folder into the "Filer" field of the paths dataset, with Edit before
    // the change and Post after it. Tests pass an empty string or a single space to mean that no
    // folder is configured.
    void setFilesFolder(const QString& folder)
    {
        platform::TClientDataSet* paths = data->Sokvagar();
        paths->Edit();
        paths->FieldByName("Filer")->SetAsString(folder);
        paths->Post();
    }
    // Points the update check and remote assistance at a given address through the forced-URL
    // preference, so both fetch from the loopback server.
    void setForcedUrl(const QString& url)
    {
        platform::TClientDataSet* prefs = data->WebUpdatePrefs();
        prefs->Edit();
        prefs->FieldByName("Tvingande URL")->SetAsString(url);
        prefs->Post();
    }
    QString iniValue(const char* key) const
    {
        return platform::IniFile(data->IniFileName()).ReadString("Webbuppdatering", key, "<none>");
    }

    QStringList opened;
    QList<QDialog*> shown;
    QString dialogClass;
    QWidget* dialogParent = nullptr;
    // Stays -1 unless a file-viewer dialog was shown.
    int viewerLayouts = -1;
    // Counts triggers of the settings action, whose handler is replaced in start.
    int settingsShown = 0;
    agxtest::TlsTestCert cert;
    // Trusts the test certificate for as long as the fixture lives, so HTTPS requests to the
    // loopback server are accepted.
    agxtest::TlsTestCert::TrustScope trust{cert};
    HttpTestServer server{cert.serverConfiguration()};
};

} // namespace

// Each action must show exactly one dialog, parented to the main window, which gives the total of
// 2 checked at the end.
TEST_F(UtilityActionsTest, DialogActionsShowTheirDialogsOwnedByTheWindow)
{
    start();
    action("ExamineFile")->trigger();
    EXPECT_EQ(dialogClass, "app::TFixedWithEditWindow");
    EXPECT_EQ(dialogParent, form.get());
    EXPECT_EQ(viewerLayouts, 8) << "the data module's layouts";
    action("ShowAboutBox")->trigger();
    EXPECT_EQ(dialogClass, "app::TAboutDialog");
    EXPECT_EQ(dialogParent, form.get());
    EXPECT_EQ(shown.size(), 2);
}

// "Undersök fil..." and "Skapa underlag från fil med fakturanummer" open their file dialogs
// in the bank-files folder, whatever was chosen before and wherever: without a folder of
// their own they opened where the last dialog had been.
TEST_F(UtilityActionsTest, FileDialogsOfTheBankFilesOpenInTheirFolder)
{
    start();
    const QString bank = dir.filePath("bank");
    setFilesFolder(bank);
    // Invoicing asks for the company's bankgiro number before its dialog.
    platform::TClientDataSet* ag = data->AutoGiroInstallningar();
    ag->Edit();
    ag->FieldByName("BankGironr")->SetAsString("5050-1055");
    ag->Post();
    const QString elsewhere = dir.filePath("annan/fil.txt");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("annan")));
    testenv::WriteBytes(elsewhere, "82\r\n");
    // The viewer's load-file action is triggered while its dialog is "shown", so that
    // "ExamineFile" also reaches a file dialog whose folder can be recorded.
    form->ShowModal = [](QDialog& dialog) {
        if (auto* viewer = qobject_cast<TFixedWithEditWindow*>(&dialog))
            viewer->LoadFileToGridAction()->trigger();
    };
    // Returns the folder of the single file request that an action makes. If there is none it
    // returns "(none)", so the comparison fails with a readable value instead of indexing an empty
    // list.
    const auto folderOfNextOpening = [&](const char* name) {
        answers->fileRequests.clear();
        action(name)->trigger();
        EXPECT_EQ(answers->fileRequests.size(), 1u) << name;
        return answers->fileRequests.empty() ? QString("(none)") : answers->fileRequests[0].folder;
    };
    // Each action is checked twice: once fresh, and again after two other open dialogs have each
    // chosen a file in another folder.
    for (const char* name : {"ExamineFile", "SkapaUnderlagFranFilA"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(folderOfNextOpening(name), bank);
        // A file chosen elsewhere, by this dialog or another.
        answers->pushFiles({elsewhere});
        ASSERT_TRUE(data->OpenAutoGiroDialog.Execute());
        answers->pushFiles({elsewhere});
        ASSERT_TRUE(form->OpenFakturorDialog.Execute());
        EXPECT_EQ(folderOfNextOpening(name), bank);
    }
    // The test never creates the bank folder itself, so it must have been made along the way.
    EXPECT_TRUE(QFileInfo(bank).isDir());
}

TEST_F(UtilityActionsTest, BankFilesFolderIsOpenedOrTheSettingsOffered)
{
    testenv::WriteBytes(dir.filePath("plainfile"), "x");
    // A path under a plain file, so it can never be made into a folder.
    const QString blocked = dir.filePath("plainfile") + "/bank";
    const struct {
        const char* what;
        QString folder;
        int answer;               // to the question, when one is asked
        // A first character of '\0' means no message is expected.
        const char* question;     // empty: none
        bool opens;
        int settings;
    } cases[] = {
        {"configured", dir.filePath("bank"), platform::mrYes, "", true, 0},
        {"none configured, yes", "", platform::mrYes,
         "Ingen mapp har angetts där filer till och från banken respektive Visma Administration skall lagras. "
         "Vill du göra det nu?", false, 1},
        {"none configured, no", " ", platform::mrNo, "Ingen mapp har angetts", false, 0},
        {"cannot be made, yes", blocked, platform::mrYes, "Mappen för bankfiler går inte att komma åt", false, 1},
        {"cannot be made, no", blocked, platform::mrNo, "Mappen för bankfiler går inte att komma åt", false, 0},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers->messages.clear();
        opened.clear();
        settingsShown = 0;
        setFilesFolder(c.folder);
        // An answer is queued even for the cases where no question is expected.
        answers->pushMessage(c.answer);
        action("MappGenvag")->trigger();
        if (*c.question) {
            ASSERT_EQ(answers->messages.size(), 1u);
            EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtWarning);
            EXPECT_TRUE(answers->messages[0].text.startsWith(u(c.question))) << answers->messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(answers->messages.empty());
            // A new dialog service drops the answer that was queued but never used, so it cannot
            // answer the next case's question.
            answers = std::make_shared<platform::ScriptedDialogService>();   // drop the unused answer
            platform::setDialogService(answers);
        }
        // The folder is opened with a trailing slash added, for example ".../bank" becomes
        // ".../bank/".
        EXPECT_EQ(opened, c.opens ? QStringList({c.folder + "/"}) : QStringList());
        // The settings dialog opens only when the question was answered Yes.
        EXPECT_EQ(settingsShown, c.settings);
    }
    // The last message comes from the final case, the blocked folder answered No, and its full
    // text names the path with a slash appended.
    EXPECT_EQ(u("Mappen för bankfiler går inte att komma åt, \"%1/\". Vill du korrigera den nu?").arg(blocked),
              answers->messages.back().text);
}

TEST_F(UtilityActionsTest, RemoteAssistanceFetchesTheToolThroughTheForcedAddressAndStartsIt)
{
    // 4000 bytes of padding give the download a body bigger than a short string.
    const QByteArray tool = "remote tool " + QByteArray(4000, 't');
    // The information file names the tool's path and the hex SHA-256 of its exact bytes. The
    // download has to match this checksum.
    server.answer("/ag21.INF", {200, "[Fjarrhjalp]\r\nURL=/TeamViewerQS_sv.exe\r\nSHA256="
                                         + QCryptographicHash::hash(tool, QCryptographicHash::Sha256).toHex() + "\r\n",
                                "text/plain", -1});
    server.answer("/TeamViewerQS_sv.exe", {200, tool, "application/octet-stream", -1});
    start();
    setForcedUrl(QString::fromUtf8(server.url("/ag21.INF")));

    // Nothing while a process runs.
    form->SetWorkingGuard(true);
    form->GetRemoteAssistanceAExecute(action("GetRemoteAssistanceA"));
    EXPECT_TRUE(server.requests().isEmpty());
    form->SetWorkingGuard(false);

    action("GetRemoteAssistanceA")->trigger();
    EXPECT_TRUE(answers->messages.empty());
    // The tool is saved in the download folder under kRemoteToolFileName, not under the name it is
    // served with, and that saved file is what gets opened.
    EXPECT_EQ(opened, QStringList({DownloadFolder() + kRemoteToolFileName}));
    EXPECT_EQ(testenv::ReadBytes(opened.value(0)), tool);
    // The guard is released again after a successful run.
    EXPECT_FALSE(form->WorkingGuard());
}

// Mended: remote assistance that could not fetch its tool showed a box that did not say
// why, and wrote nothing to the log. Its warning, with the reason, is in the log once.
TEST_F(UtilityActionsTest, RemoteAssistanceThatCannotFetchItsToolIsLoggedAsItsBoxSaysIt)
{
    // 64 characters is the length of a SHA-256 hex digest. The tool's 404 ends the run before any
    // checksum is compared.
    server.answer("/ag21.INF", {200, "[Fjarrhjalp]\r\nURL=/TeamViewerQS_sv.exe\r\nSHA256=" + QByteArray(64, 'a') + "\r\n",
                                "text/plain", -1});
    server.answer("/TeamViewerQS_sv.exe", {404, "", "text/plain", -1});
    start();
    setForcedUrl(QString::fromUtf8(server.url("/ag21.INF")));
    // Only log rows added after this point are inspected.
    const int rowsBefore = log().RowCount();
    action("GetRemoteAssistanceA")->trigger();
    ASSERT_EQ(answers->messages.size(), 1u);
    const QString shown = answers->messages[0].text;
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtWarning);
    EXPECT_TRUE(shown.contains(u("Det gick inte att hämta \"%1\"").arg(QString::fromUtf8(server.url("/TeamViewerQS_sv.exe")))))
        << shown.toStdString();
    QStringList rows;
    for (int r = rowsBefore; r < log().RowCount(); ++r)
        rows << log().MessageText(r);
    // The box's text, in its log-row form, must appear exactly once among the new rows.
    EXPECT_EQ(rows.count(LogRowText(shown)), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(form->WorkingGuard());
}

TEST_F(UtilityActionsTest, UpdateCheckSavesTheAddressAndTimeAndEmptiesTheStatus)
{
    // Offering the program's own version means no update is available.
    server.answer("/ag21.INF", {200, "[AutoGiro]\r\nVersion=" AGX_PROJECT_VERSION "\r\n", "text/plain", -1});
    start();
    setForcedUrl(QString::fromUtf8(server.url("/ag21.INF")));
    action("LetaUppdatering")->trigger();
    // (Saving reloads the settings, whose notice of incomplete settings may follow.)
    ASSERT_GE(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].text, u("Du har den senaste versionen av AutoGiro (" AGX_PROJECT_VERSION ")."));
    EXPECT_EQ(server.countFor("/ag21.INF"), 1);
    EXPECT_EQ(form->StatusText(0), "");
    EXPECT_EQ(iniValue("Senaste URL"), QString::fromUtf8(server.url("/ag21.INF")));
    // The time saved for the last check is the fixture clock's time.
    EXPECT_EQ(data->WebUpdatePrefs()->FieldByName("Senaste kontroll")->AsDateTime(), clockTime());
    EXPECT_NE(iniValue("Senaste kontroll"), "<none>");

    // An unreachable server: the failure is shown, the check is recorded all the same.
    server.answer("/ag21.INF", {500, "", "text/plain", -1});
    answers->messages.clear();
    action("LetaUppdatering")->trigger();
    ASSERT_GE(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
    EXPECT_EQ(form->StatusText(0), "");
}

// Mended: an update check that failed showed its box and wrote nothing to the log. Each
// failure that ends the check is in the log too, once, as its box says it.
TEST_F(UtilityActionsTest, AFailedUpdateCheckIsLoggedAsItsBoxSaysIt)
{
    const QByteArray program = "program";
    const QByteArray offer = "[AutoGiro]\r\nVersion=99.0\r\nURL=/AutoGiro-99.0.tar.gz\r\nSHA256="
                             + QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex() + "\r\n";
    const struct {
        const char* what;
        // An empty value here makes the server answer 500 for the information file.
        QByteArray info;       // the information file; empty: the server fails it
        int programStatus;     // the server's answer for the program
        bool startFails;
        const char* says;      // the start of the box's text
    } cases[] = {
        {"the information cannot be fetched", {}, 200, false, "Det gick inte att hämta information om uppdateringar"},
        {"the information names no version", "<html>Logga in</html>\r\n", 200, false, "Informationen om uppdateringar"},
        {"an offer without a checksum", "[AutoGiro]\r\nVersion=99.0\r\nURL=/AutoGiro-99.0.tar.gz\r\n", 200, false,
         "Det gick inte att hämta den nya versionen."},
        {"the program cannot be fetched", offer, 404, false, "Det gick inte att hämta den nya versionen."},
        {"the program does not start", offer, 200, true, "Det gick inte att starta"},
    };
    start();
    setForcedUrl(QString::fromUtf8(server.url("/ag21.INF")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer("/ag21.INF", {c.info.isEmpty() ? 500 : 200, c.info, "text/plain", -1});
        server.answer("/AutoGiro-99.0.tar.gz", {c.programStatus, program, "application/octet-stream", -1});
        // -1 makes the installer's start fail, only in the last case.
        form->ShellOpen = [&](const QString&) { return c.startFails ? -1 : 0; };
        answers->messages.clear();
        // Yes accepts an offer. In the cases without one, this answer is never asked for.
        answers->pushMessage(platform::mrYes);   // to the offer, where there is one
        const int rowsBefore = log().RowCount();
        action("LetaUppdatering")->trigger();

        // Only error boxes are counted, so the offer question and any notices are ignored.
        std::vector<platform::MessageRequest> errors;
        for (const auto& m : answers->messages)
            if (m.type == MsgDlgType::mtError)
                errors.push_back(m);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].text.startsWith(u(c.says))) << errors[0].text.toStdString();
        QStringList rows;
        for (int r = rowsBefore; r < log().RowCount(); ++r)
            rows << log().MessageText(r);
        EXPECT_EQ(rows.count(LogRowText(errors[0].text)), 1) << rows.join('\n').toStdString();
    }
}

TEST_F(UtilityActionsTest, AForcedPlainHttpAddressIsRefusedWithTheReason)
{
    // A server with no certificate, reached over plain HTTP.
    HttpTestServer plain;
    plain.answer("/ag21.INF", {200, "[AutoGiro]\r\nVersion=99.0\r\n", "text/plain", -1});
    start();
    setForcedUrl(QString::fromUtf8(plain.url("/ag21.INF")));
    action("LetaUppdatering")->trigger();
    ASSERT_GE(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
    EXPECT_TRUE(answers->messages[0].text.contains(u("hämtas bara över en krypterad förbindelse (https)")))
        << answers->messages[0].text.toStdString();
    // The address is refused before any request is made to it.
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// A server that sends a byte every now and then kept the check waiting for minutes with no
// way out; the user stops it in the waiting box, and the information kept stays.
TEST_F(UtilityActionsTest, ASlowUpdateCheckIsStoppedInItsWaitingBox)
{
    server.answer("/ag21.INF", {200, "[AutoGiro]\r\nVersion=99.0\r\nURL=a.tar.gz\r\nSHA256=" + QByteArray(64, 'a'),
                                "text/plain", -1, {}, 200});
    start();
    setForcedUrl(QString::fromUtf8(server.url("/ag21.INF")));
    // A dialog service that really shows dialogs, so the progress box can be acted on.
    auto person = std::make_shared<PersonAtScreen>();
    platform::setDialogService(person);
    const struct {
        const char* what;
        std::function<void(QProgressDialog&)> stop;
    } cases[] = {
        {"Esc", [](QProgressDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"Avbryt", [](QProgressDialog& box) {
             for (QPushButton* b : box.findChildren<QPushButton*>())
                 if (b->text() == "Avbryt")
                     b->click();
         }},
        {"closed", [](QProgressDialog& box) { box.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A stored information file is written before each case. Its content must be unchanged
        // after the check is stopped.
        testenv::WriteBytes(UpdateInfoFileName(), "[AutoGiro]\r\nVersion=1.0\r\n");
        person->messages.clear();
        bool waited = false;
        QString said;
        // Runs when a progress dialog appears and sets waited if that happens within kWaitMs. The
        // callback records the label, checks the status bar, stops the box in the case's way, and
        // checks that the box is hidden.
        whenShown<QProgressDialog>(
            [&](QProgressDialog& box) {
                said = box.labelText();
                EXPECT_EQ(form->StatusText(0), u("Letar efter uppdateringar på Internet..."));
                c.stop(box);
                EXPECT_FALSE(box.isVisible());
            },
            &waited, PersonAtScreen::kWaitMs);
        action("LetaUppdatering")->trigger();
        EXPECT_TRUE(waited);
        EXPECT_EQ(said, u("Letar efter uppdateringar på Internet..."));
        ASSERT_FALSE(person->messages.empty());
        // The failure box names the address twice: once as the source of the information and once
        // with the reason the fetch ended.
        EXPECT_EQ(person->messages[0].text, u("Det gick inte att hämta information om uppdateringar från \"%1\".\r\n\r\n"
                                              "Det gick inte att hämta \"%1\": Hämtningen avbröts.")
                                                .arg(QString::fromUtf8(server.url("/ag21.INF"))));
        // The file on disk must still hold its original content after the check is stopped.
        EXPECT_EQ(testenv::ReadBytes(UpdateInfoFileName()), "[AutoGiro]\r\nVersion=1.0\r\n");
        EXPECT_EQ(form->StatusText(0), "");
    }
}

// An information file's text is shown as text: a link or markup in it shows as written,
// never as a live link or bold type.
TEST_F(UtilityActionsTest, TheUpdateQuestionShowsTheServersTextAsText)
{
    const QByteArray info = "<a href='https://evil.example/'><b>KLICKA HÄR</b></a> och <b>fet</b>";
    server.answer("/ag21.INF", {200, "[AutoGiro]\r\nVersion=99.0\r\nURL=a.tar.gz\r\nSHA256=" + QByteArray(64, 'a')
                                         + "\r\nInfo=" + info + "\r\n",
                                "text/plain", -1});
    start();
    setForcedUrl(QString::fromUtf8(server.url("/ag21.INF")));
    auto person = std::make_shared<PersonAtScreen>();
    platform::setDialogService(person);
    // No declines the offer, so the program file should never be requested.
    person->pushMessage(platform::mrNo);
    action("LetaUppdatering")->trigger();
    // read holds the question's text exactly as the person saw it. The server's markup must appear
    // in it unchanged.
    ASSERT_FALSE(person->read.empty());
    EXPECT_EQ(person->read[0], u("Version 99.0 av AutoGiro finns att hämta (du har version " AGX_PROJECT_VERSION ").\n\n")
                                   + QString::fromUtf8(info) + u("\n\nVill du hämta och installera den nu?"));
    EXPECT_EQ(server.countFor("/a.tar.gz"), 0);
}

TEST_F(UtilityActionsTest, BetaProgramsReadTheBetaUpdateInformationOnce)
{
    for (const char* path : {"/ag21_beta.INF", "/forced_beta.INF"})
        server.answer(path, {200, "[AutoGiro]\r\nVersion=0.1\r\n", "text/plain", -1});
    // The program is started with the "/beta" argument.
    start({"/beta"});
    data->WebUpdater().URL = QString::fromUtf8(server.url("/ag21.INF"));
    action("LetaUppdatering")->trigger();
    action("LetaUppdatering")->trigger();
    // Both checks ask for the "_beta" information file derived from the configured address, and
    // never for the configured file itself.
    EXPECT_EQ(server.countFor("/ag21_beta.INF"), 2);
    EXPECT_EQ(server.countFor("/ag21.INF"), 0);
    EXPECT_EQ(iniValue("Senaste URL"), QString::fromUtf8(server.url("/ag21_beta.INF")));

    // A forced address that already names the beta information is used as it is.
    setForcedUrl(QString::fromUtf8(server.url("/forced_beta.INF")));
    action("LetaUppdatering")->trigger();
    // A forced address already ending in "_beta.INF" is fetched unchanged, once.
    EXPECT_EQ(server.countFor("/forced_beta.INF"), 1);
    EXPECT_EQ(iniValue("Senaste URL"), QString::fromUtf8(server.url("/forced_beta.INF")));
}

// Mended: with nothing to open, or nothing to open it with, these actions did nothing at
// all (the bank's page even asked whether it was the right one).
TEST_F(UtilityActionsTest, ActionsThatOpenNothingSayWhy)
{
    const QString programDir = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(programDir));
    // The third argument places the program in programDir, which is the folder searched for the
    // manual and the installer.
    MainFormTest::start({}, {}, programDir + "/AutoGiro");
    QStringList tried;
    form->ShellOpen = [&](const QString& document) {
        tried << document;
        // Every open fails, so each action must explain why.
        return -1;   // no program on this machine opens it
    };
    QStringList remembered;
    form->AskBankWebAddress = [] { return u("https://bank.example/"); };
    // Returns the texts shown so far and clears them, so each step sees only its own messages.
    const auto said = [&]() {
        QStringList texts;
        for (const platform::MessageRequest& m : answers->messages)
            texts << m.text;
        answers->messages.clear();
        return texts;
    };
    const auto nothingOpens = [](const QString& target) {
        return u("Det finns inget program på datorn som kan öppna \"%1\".").arg(target);
    };

    action("UserManualPDFShortcut")->trigger();
    // A missing manual is reported with the program folder and a trailing slash, and no open is
    // attempted.
    EXPECT_EQ(said(), QStringList{u("Användarmanualen \"AnvändarmanualAutoGiro.pdf\" finns inte i programmets mapp \"%1/\".")
                                      .arg(programDir)});
    EXPECT_TRUE(tried.isEmpty());

    testenv::WriteBytes(programDir + u("/AnvändarmanualAutoGiro.pdf"), "%PDF");
    setFilesFolder(dir.filePath("bank"));
    QDir().mkpath(dir.filePath("bank"));
    const struct {
        const char* what;
        std::function<void()> act;
        QString target;
    } cases[] = {
        {"user manual", [&] { action("UserManualPDFShortcut")->trigger(); }, programDir + u("/AnvändarmanualAutoGiro.pdf")},
        {"bank files folder", [&] { action("MappGenvag")->trigger(); }, dir.filePath("bank") + "/"},
        {"stored bank page", [&] { form->ViewBankWeb(u("https://bank.example/"), {}); }, u("https://bank.example/")},
        {"bank page asked for", [&] { form->ViewBankWeb({}, [&](const QString& a) { remembered << a; }); },
         u("https://bank.example/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tried.clear();
        c.act();
        // Each case tries its target once and shows only the "no program" message.
        EXPECT_EQ(tried, QStringList{c.target});
        EXPECT_EQ(said(), QStringList{nothingOpens(c.target)}) << "and no question whether it was the right page";
    }
    EXPECT_TRUE(remembered.isEmpty());

    // A missing installer is reported together with the note on the driver.
    action("InstallOLEDB")->trigger();
    EXPECT_EQ(said(), QStringList{u("Installationsprogrammet för databasdrivrutinen, \"VFPOLEDBSetup.sh\", finns inte i "
                                    "programmets mapp \"%1/\". Inget har installerats.\r\n\r\nDatabasdrivrutinen är redan "
                                    "installerad.")
                                      .arg(programDir)});
}
