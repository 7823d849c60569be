// Downloads from the maker's server, the update information, the update check's
// dialogue and remote assistance, against an HTTPS server on loopback whose certificate
// the test trusts: what lands in the private download folder (complete, interrupted,
// refused, wrong digest), what runs, and that nothing comes over plain HTTP or from a
// server whose certificate does not verify.
#include "app/data/RemoteAssistance.h"
#include "app/data/WebUpdate.h"
#include "platform/DialogService.h"
#include "tests/FileTestUtil.h"
#include "tests/HttpTestServer.h"
#include "tests/TlsTestCert.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace app;
using agxtest::HttpTestServer;
using agxtest::TlsTestCert;
using platform::MsgDlgType;

namespace {

// Turns a UTF-8 literal into a QString, so the expected Swedish messages with their non-ASCII
// letters compare equal to what the code under test builds.
QString u(const char* s) { return QString::fromUtf8(s); }

// Gives the lower-case hex SHA-256 of the bytes. Tests pass this as the expected digest, and the
// parsed information is expected to hold the same lower-case form even when it was offered in
// upper case.
QByteArray sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Gives each test its own temporary root for the special folders, a test certificate trusted for
// the fixture's lifetime, an HTTPS server using that certificate and a scripted dialog service.
// Members are built in declaration order, so cert must come before trust and server, which take it
// in their initializers.
class WebUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives a null array when the variable is unset, which lets TearDown tell "unset"
        // apart from "set to empty" when it restores the variable.
        savedRoot = qgetenv("AGX_SPECIAL_FOLDERS_ROOT");
        // Sends every special folder under the temporary directory, so downloads land inside it
        // and vanish with it.
        qputenv("AGX_SPECIAL_FOLDERS_ROOT", dir.filePath("special").toLocal8Bit());
        platform::setDialogService(answers);
        // Read only after the variable is set, so the download folder lies under dir; the first
        // test checks this.
        folder = DownloadFolder();
    }
    void TearDown() override
    {
        // Clears the global service so nothing after this test reaches this fixture's answers
        // object.
        platform::setDialogService(nullptr);
        if (savedRoot.isNull())
            qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
        else
            qputenv("AGX_SPECIAL_FOLDERS_ROOT", savedRoot);
    }

    // Files in the download folder other than those named.
    QStringList folderFiles() const
    {
        // Hidden and system files are listed too, so any leftover partial or temporary file fails
        // the equality checks. Directories are left out, and sorting by name keeps the expected
        // lists in a fixed order.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // The update information the server offers at /ag21.INF.
    void offer(const QByteArray& ini) { server.answer("/ag21.INF", {200, ini, "text/plain", -1}); }

    // The HTTPS address of the information on the trusted server; tests use it as the updater's
    // URL and in expected messages.
    QString infoUrl() const { return QString::fromUtf8(server.url("/ag21.INF")); }

    QTemporaryDir dir;
    QByteArray savedRoot;
    TlsTestCert cert;
    // Keeps cert trusted until the fixture is destroyed, so only server's certificate verifies;
    // certificates made inside a test without a scope stay untrusted.
    TlsTestCert::TrustScope trust{cert};
    HttpTestServer server{cert.serverConfiguration()};
    // Held by shared pointer so a test can swap in a fresh service mid-test and register it again.
    std::shared_ptr<platform::ScriptedDialogService> answers = std::make_shared<platform::ScriptedDialogService>();
    QString folder;
    // Each file that a Start callback was asked to run, in call order; empty means nothing was
    // started.
    QStringList started;
};

// Bodies far larger than the cuts the cases use (30000 and 20000 bytes), so a truncated transfer
// never matches its digest or the whole body.
const QByteArray kProgram = QByteArray("new program ") + QByteArray(70000, 'x');
const QByteArray kTool = QByteArray("remote tool ") + QByteArray(50000, 'y');

} // namespace

// --- Downloads --------------------------------------------------------------------------

TEST_F(WebUpdateTest, DownloadFolderIsTheUsersAlone)
{
    EXPECT_TRUE(folder.startsWith(dir.filePath("special")));
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// Runs each case twice, once to a new name and once over an existing file. It checks that only a
// complete, digest-matching body lands, and that failures leave no trace.
TEST_F(WebUpdateTest, DownloadLandsWholeAndCheckedOrNotAtAll)
{
    const struct {
        const char* what;
        HttpTestServer::Answer answer;
        QByteArray digest;
        bool lands;
    } cases[] = {
        {"complete and checked", {200, kProgram, "application/octet-stream", -1}, sha(kProgram), true},
        {"complete, upper-case digest", {200, kProgram, "application/octet-stream", -1}, sha(kProgram).toUpper(), true},
        {"interrupted", {200, kProgram, "application/octet-stream", 30000}, sha(kProgram), false},
        {"refused", {404, "gone", "text/plain", -1}, sha("gone"), false},
        {"server error", {503, "busy", "text/plain", -1}, {}, false},
        {"another file", {200, kTool, "application/octet-stream", -1}, sha(kProgram), false},
    };
    // Every case starts from the same state: no target, and old.bin holding its old contents.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = folder + "file.bin";
        QFile::remove(target);
        testenv::WriteBytes(folder + "old.bin", "old contents");
        server.answer("/file.bin", c.answer);
        // A failure must throw in both situations: writing a file that did not exist, and
        // replacing one that did.
        for (const QString& name : {target, folder + "old.bin"}) {
            bool raised = false;
            try {
                DownloadFile(QUrl(QString::fromUtf8(server.url("/file.bin"))), name, c.digest);
            } catch (const platform::Exception& e) {
                raised = true;
                // Every failure message must name the address, so the user can tell which download
                // failed.
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(server.url("/file.bin")))) << e.message().toStdString();
            }
            EXPECT_EQ(raised, !c.lands);
        }
        EXPECT_EQ(QFileInfo::exists(target), c.lands);
        // In the "another file" case a complete kTool body arrives but is checked against
        // kProgram's digest, so it must not land.
        EXPECT_EQ(testenv::ReadBytes(target), c.lands ? c.answer.body : QByteArray());
        // A failed download leaves the file it would have replaced as it was.
        EXPECT_EQ(testenv::ReadBytes(folder + "old.bin"), c.lands ? c.answer.body : QByteArray("old contents"));
        // Exactly these names, so no temporary or partial file survives a failed or finished
        // download.
        EXPECT_EQ(folderFiles(), c.lands ? QStringList({"file.bin", "old.bin"}) : QStringList({"old.bin"}));
        QFile::remove(folder + "old.bin");
    }
    // Only the owner may read what arrived.
    server.answer("/file.bin", {200, kProgram, "application/octet-stream", -1});
    // An empty digest skips the check, so this call must not throw; it is used only to inspect the
    // new file's permissions.
    DownloadFile(QUrl(QString::fromUtf8(server.url("/file.bin"))), folder + "file.bin", {});
    EXPECT_EQ(QFileInfo(folder + "file.bin").permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// Over plain HTTP, or from a server whose certificate does not verify, anyone on the way
// could hand over another file (and the information with the digest that vouches for it).
TEST_F(WebUpdateTest, OnlyHttpsWithACertificateThatVerifiesIsFetched)
{
    // A server without a TLS configuration, serving over plain HTTP.
    HttpTestServer plain;
    // No TrustScope is made for this certificate, so verification against it fails.
    TlsTestCert strangersCert;
    HttpTestServer stranger(strangersCert.serverConfiguration());
    // Trusted, but issued only for other.example, so checking it against the loopback address
    // fails on the host name.
    TlsTestCert otherNamesCert(QStringLiteral("DNS:other.example"));
    TlsTestCert::TrustScope trustOtherName(otherNamesCert);
    HttpTestServer misnamed(otherNamesCert.serverConfiguration());
    const struct {
        const char* what;
        HttpTestServer* server;
        QStringList reasons;   // the message holds them: ours in Swedish, then Qt's detail
    } cases[] = {
        {"plain HTTP", &plain, {u("hämtas inte: program och uppdateringar hämtas bara över en krypterad förbindelse (https)")}},
        {"certificate nobody trusts", &stranger,
         {u("Det gick inte att hämta \""), u("Serverns certifikat godtogs inte: certifikatet är självsignerat och inte betrott ("),
          "self-signed"}},
        {"certificate for another name", &misnamed,
         {u("Serverns certifikat godtogs inte: certifikatet är utfärdat för ett annat namn än serverns ("), "host name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each server would hand over the real file, so any refusal has to come from the client's
        // checks.
        c.server->answer("/file.bin", {200, kProgram, "application/octet-stream", -1});
        const QUrl url(QString::fromUtf8(c.server->url("/file.bin")));
        QString message;
        try {
            DownloadFile(url, folder + "file.bin", sha(kProgram));
        } catch (const platform::Exception& e) {
            message = e.message();
        }
        for (const QString& reason : c.reasons)
            EXPECT_TRUE(message.contains(reason)) << message.toStdString();
        // The message must give the specific reason rather than the generic TLS failure text.
        EXPECT_FALSE(message.contains("SSL handshake failed")) << message.toStdString();
        EXPECT_TRUE(message.contains(url.toString())) << message.toStdString();
        // Zero requests means the refusal happened before any HTTP request reached the server: for
        // plain HTTP nothing is sent, and for TLS the handshake is abandoned.
        EXPECT_EQ(c.server->countFor("/file.bin"), 0) << "no request reached the server";
        EXPECT_TRUE(folderFiles().isEmpty());
    }
    // The same file from the trusted server arrives.
    server.answer("/file.bin", {200, kProgram, "application/octet-stream", -1});
    // The same file and digest from the trusted server arrive, so the cases above failed only
    // because of the transport.
    DownloadFile(QUrl(QString::fromUtf8(server.url("/file.bin"))), folder + "file.bin", sha(kProgram));
    EXPECT_EQ(testenv::ReadBytes(folder + "file.bin"), kProgram);
}

TEST_F(WebUpdateTest, OnlyWebAddressesAreFetched)
{
    testenv::WriteBytes(dir.filePath("local.txt"), "local");
    // A local file URL and an unparsable address are both refused, and neither creates the target.
    EXPECT_THROW(DownloadFile(QUrl::fromLocalFile(dir.filePath("local.txt")), folder + "x", {}), platform::Exception);
    EXPECT_THROW(DownloadFile(QUrl("not an address"), folder + "x", {}), platform::Exception);
    EXPECT_FALSE(QFileInfo::exists(folder + "x"));
}

// A server that sends a byte now and then never lets the idle timer run out: the request
// ends by its deadline or when the user stops it in the waiting state, and changes nothing.
TEST_F(WebUpdateTest, SlowServerIsLeftByTheDeadlineOrTheUsersStop)
{
    // A small body that, as the comment above the test says, trickles out slowly. The download
    // therefore stays alive past the idle timer and can only end through the deadline or the user.
    server.answer("/slow.bin", {200, QByteArray(20, 's'), "application/octet-stream", -1, {}, 250});
    const QUrl url(QString::fromUtf8(server.url("/slow.bin")));
    const struct {
        const char* what;
        TDownloadLimits limits;
        bool userStops;
        QString reason;
    } cases[] = {
        {"deadline", {1 << 20, 2000}, false, u("Servern hade inte svarat färdigt efter 2 sekunder.")},
        {"user stops", kProgramLimits, true, u("Hämtningen avbröts.")},
    };
    QStringList warnings;
    // The handler must be a capture-free lambda to convert to QtMessageHandler, so the list is
    // reached through a static pointer.
    static QStringList* caught = nullptr;
    caught = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        *caught << m;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::WriteBytes(folder + "slow.bin", "old contents");
        // Exactly one scripted answer per case for the waiting dialog; clearing first keeps
        // waits[0] tied to this case.
        answers->waits.clear();
        answers->pushWait(c.userStops);
        QString message;
        try {
            DownloadFile(url, folder + "slow.bin", {}, c.limits, u("Hämtar det långsamma..."));
        } catch (const platform::Exception& e) {
            message = e.message();
        }
        // The exact text: the address, then the reason, either the deadline or the user's stop.
        EXPECT_EQ(message, u("Det gick inte att hämta \"%1\": %2").arg(url.toString(), c.reason));
        // The old file is untouched and no partial file is left, whichever way the request ended.
        EXPECT_EQ(testenv::ReadBytes(folder + "slow.bin"), "old contents");
        EXPECT_EQ(folderFiles(), QStringList({"slow.bin"}));
        // Exactly one waiting dialog, showing the text passed to DownloadFile.
        ASSERT_EQ(answers->waits.size(), 1u);
        EXPECT_EQ(answers->waits[0].text, u("Hämtar det långsamma..."));
    }
    // Restores the previous handler before the final check, so later Qt messages go where they did
    // before the test.
    qInstallMessageHandler(previous);
    // An aborted reply is not read.
    EXPECT_TRUE(warnings.filter("not open").isEmpty()) << warnings.join('\n').toStdString();
}

// --- The update information ---------------------------------------------------------------

TEST_F(WebUpdateTest, UpdateInformationIsReadWithItsAddressesResolved)
{
    // Covers a comment line, spaces around the version, a relative URL, an upper-case digest, an
    // Info value in a one-byte encoding, and a second section with an absolute URL and a digest
    // too short to be SHA-256.
    offer("; the newest program\r\n[AutoGiro]\r\nVersion= 1.2.0.5 \r\nURL=files/AutoGiro-1.2.0.5.tar.gz\r\nSHA256="
          + sha(kProgram).toUpper() + "\r\nInfo=R\xe4ttelser.\r\n\r\n[Fjarrhjalp]\r\nURL=https://other.example/tool.exe\r\n"
          "SHA256=12ab\r\n");
    TWebUpdater updater;
    updater.URL = infoUrl();
    // Fetches the information from URL, keeps a copy on disk and parses it.
    const TUpdateInfo info = updater.FetchUpdateInfo();
    ASSERT_TRUE(info.Program.has_value());
    EXPECT_EQ(info.Program->Version, "1.2.0.5");
    // The relative URL resolves against the information's address: /ag21.INF on the server becomes
    // /files/AutoGiro-1.2.0.5.tar.gz there.
    EXPECT_EQ(info.Program->Url.toString(), QString::fromUtf8(server.url("/files/AutoGiro-1.2.0.5.tar.gz")));
    EXPECT_EQ(info.Program->Sha256, sha(kProgram));
    EXPECT_EQ(info.Program->Info, QString::fromUtf8("Rättelser."));
    ASSERT_TRUE(info.RemoteTool.has_value());
    EXPECT_EQ(info.RemoteTool->Url.toString(), "https://other.example/tool.exe");
    // "12ab" is not a 64-digit hex value, so the digest is dropped to empty rather than kept.
    EXPECT_TRUE(info.RemoteTool->Sha256.isEmpty()) << "not a SHA-256";
    // Kept under the program's own name, outside the download folder.
    EXPECT_TRUE(folderFiles().isEmpty());
    // The kept copy sits outside the download folder, so it can never be mistaken for a download
    // there.
    EXPECT_EQ(QFileInfo(UpdateInfoFileName()).fileName(), "ag21.INF");
    EXPECT_FALSE(UpdateInfoFileName().startsWith(folder));
    EXPECT_TRUE(testenv::ReadBytes(UpdateInfoFileName()).startsWith("; the newest program"));

    // A file with neither known section yields neither entry.
    offer("[Annat]\r\nx=1\r\n");
    const TUpdateInfo none = updater.FetchUpdateInfo();
    EXPECT_FALSE(none.Program.has_value());
    EXPECT_FALSE(none.RemoteTool.has_value());
}

TEST_F(WebUpdateTest, InformationBeyondItsLimitIsRefusedAndTheKeptOneStays)
{
    offer("[AutoGiro]\r\nVersion=1.0\r\n");
    TWebUpdater updater;
    updater.URL = infoUrl();
    updater.FetchUpdateInfo();
    // 600 * 1024 = 614400 bytes, beyond the 524288-byte limit that the expected message names.
    offer("[AutoGiro]\r\nVersion=2.0\r\n;" + QByteArray(600 * 1024, 'x') + "\r\n");
    try {
        updater.FetchUpdateInfo();
        ADD_FAILURE() << "an information file of 600 kB was taken";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().contains(u("Svaret är större än 524288 byte."))) << e.message().toStdString();
    }
    // The refused answer does not replace the copy kept from the first fetch.
    EXPECT_EQ(testenv::ReadBytes(UpdateInfoFileName()), "[AutoGiro]\r\nVersion=1.0\r\n");
}

// --- The update check -----------------------------------------------------------------------

class UpdateWizardTest : public WebUpdateTest {
protected:
    bool run()
    {
        TWebUpdater updater;
        updater.URL = infoUrl();
        TWebUpdateWizard wizard;
        wizard.CurrentVersion = "1.0.0.1";
        wizard.Start = [this](const QString& file) {
            started << file;
            return 0;
        };
        return wizard.Execute(updater);
    }
    void offerProgram(const QByteArray& version, const QByteArray& digest)
    {
        // The relative URL resolves to /AutoGiro.tar.gz on the same server, which the next line
        // makes serve kProgram.
        offer("[AutoGiro]\r\nVersion=" + version + "\r\nURL=AutoGiro.tar.gz\r\nSHA256=" + digest
              + "\r\nInfo=Nya funktioner.\r\n");
        server.answer("/AutoGiro.tar.gz", {200, kProgram, "application/octet-stream", -1});
    }
    QString lastMessage() const { return answers->messages.empty() ? QString() : answers->messages.back().text; }
};

TEST_F(UpdateWizardTest, NewerVersionIsFetchedCheckedAndStartedWhenTheUserAgrees)
{
    offerProgram("1.0.1.0", sha(kProgram));
    // The answer to the confirmation box, used only if the wizard asks.
    answers->pushMessage(platform::mrYes);
    EXPECT_TRUE(run());
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtConfirmation);
    EXPECT_EQ(answers->messages[0].text,
              QString::fromUtf8("Version 1.0.1.0 av AutoGiro finns att hämta (du har version 1.0.0.1).\r\n\r\n"
                                "Nya funktioner.\r\n\r\nVill du hämta och installera den nu?"));
    // Start receives the downloaded file's path in the download folder.
    EXPECT_EQ(started, QStringList({folder + "AutoGiro.tar.gz"}));
    EXPECT_EQ(testenv::ReadBytes(folder + "AutoGiro.tar.gz"), kProgram);
}

TEST_F(UpdateWizardTest, NothingIsFetchedOrStartedUnlessANewerCheckedVersionArrives)
{
    const struct {
        const char* what;
        QByteArray version;
        QByteArray digest;
        int answer;                 // to the question, when asked
        bool asked;
        bool programRequested;
        const char* message;        // the last box's text begins so
    } cases[] = {
        {"same version", "1.0.0.1", sha(kProgram), platform::mrYes, false, false,
         "Du har den senaste versionen av AutoGiro (1.0.0.1)."},
        {"older version", "0.9", sha(kProgram), platform::mrYes, false, false, "Du har den senaste versionen"},
        {"user declines", "2.0", sha(kProgram), platform::mrNo, true, false, "Version 2.0 av AutoGiro"},
        {"no digest", "2.0", "", platform::mrYes, false, false, "Det gick inte att hämta den nya versionen.\r\n\r\n"
                                                                "Uppdateringsinformationen anger"},
        {"wrong digest", "2.0", sha(kTool), platform::mrYes, true, true, "Det gick inte att hämta den nya versionen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted before each case, so the check sees only this case's requests.
        const qsizetype before = server.countFor("/AutoGiro.tar.gz");
        offerProgram(c.version, c.digest);
        answers->pushMessage(c.answer);
        EXPECT_FALSE(run());
        // "Asked" means the first box shown was the confirmation.
        EXPECT_EQ(!answers->messages.empty() && answers->messages[0].type == MsgDlgType::mtConfirmation, c.asked);
        EXPECT_EQ(server.countFor("/AutoGiro.tar.gz") - before, c.programRequested ? 1 : 0);
        EXPECT_TRUE(lastMessage().startsWith(QString::fromUtf8(c.message))) << lastMessage().toStdString();
        EXPECT_TRUE(started.isEmpty());
        // Even after a fetch with a wrong digest, no file is left behind.
        EXPECT_FALSE(QFileInfo::exists(folder + "AutoGiro.tar.gz"));
        // A fresh service per case, so messages[0] is this case's first box and an unused scripted
        // answer does not carry into the next case.
        answers = std::make_shared<platform::ScriptedDialogService>();
        platform::setDialogService(answers);
    }
}

TEST_F(UpdateWizardTest, InformationOverPlainHttpIsRefusedWithTheReason)
{
    HttpTestServer plain;
    plain.answer("/ag21.INF", {200, "[AutoGiro]\r\nVersion=9.0\r\nURL=AutoGiro.tar.gz\r\nSHA256=" + sha(kProgram) + "\r\n",
                               "text/plain", -1});
    TWebUpdater updater;
    updater.URL = QString::fromUtf8(plain.url("/ag21.INF"));
    TWebUpdateWizard wizard;
    wizard.CurrentVersion = "1.0.0.1";
    wizard.Start = [this](const QString& file) {
        started << file;
        return 0;
    };
    // Refused before any request: the box gives the address and the reason, and the plain server
    // sees nothing.
    EXPECT_FALSE(wizard.Execute(updater));
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
    EXPECT_EQ(lastMessage(), u("Det gick inte att hämta information om uppdateringar från \"%1\".\r\n\r\n\"%1\" hämtas "
                               "inte: program och uppdateringar hämtas bara över en krypterad förbindelse (https), så "
                               "att ingen på vägen kan byta ut dem.")
                                 .arg(updater.URL));
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(started.isEmpty());

    // The information may not send the program itself over plain HTTP either.
    offer("[AutoGiro]\r\nVersion=9.0\r\nURL=" + plain.url("/AutoGiro.tar.gz") + "\r\nSHA256=" + sha(kProgram) + "\r\n");
    plain.answer("/AutoGiro.tar.gz", {200, kProgram, "application/octet-stream", -1});
    answers->pushMessage(platform::mrYes);
    EXPECT_FALSE(run());
    // One error from the first part plus this refusal; no confirmation came between them, so the
    // scripted yes went unused.
    ASSERT_EQ(answers->messages.size(), 2u) << "refused before the question";
    EXPECT_TRUE(lastMessage().startsWith(u("Det gick inte att hämta den nya versionen."))) << lastMessage().toStdString();
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(UpdateWizardTest, UnreachableInformationIsReported)
{
    // An empty 404 answer; the error box must name the address and the status.
    server.answer("/ag21.INF", {404, "", "text/plain", -1});
    EXPECT_FALSE(run());
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
    EXPECT_TRUE(lastMessage().startsWith(QString::fromUtf8("Det gick inte att hämta information om uppdateringar från \"")
                                         + infoUrl() + "\".\r\n\r\n"))
        << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains("404"));
}

// Only information that names a version no newer than ours says the program is the latest:
// an empty or binary file, or a portal's page served in its place, says nothing.
TEST_F(UpdateWizardTest, InformationThatNamesNoVersionIsReportedAsUnreadable)
{
    // In order: empty, binary bytes, an HTML page, a section with no Version, a non-numeric
    // version, a version followed by markup, and only the remote-assistance section. Each must
    // give the unreadable-information error, never "latest version".
    const QByteArray cases[] = {
        "",
        QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xfe[\x00", 15),
        "<!DOCTYPE html><html><body><h1>Logga in på gästnätet</h1></body></html>",
        "[AutoGiro]\r\nURL=AutoGiro.tar.gz\r\n",
        "[AutoGiro]\r\nVersion=senaste\r\n",
        "[AutoGiro]\r\nVersion=9.9.9.9<a href='https://evil.example/'>KLICKA</a>\r\n",
        "[Fjarrhjalp]\r\nURL=/TeamViewerQS_sv.exe\r\n",
    };
    for (const QByteArray& body : cases) {
        SCOPED_TRACE(body.toStdString());
        answers->messages.clear();
        offer(body);
        EXPECT_FALSE(run());
        ASSERT_EQ(answers->messages.size(), 1u);
        EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);
        EXPECT_EQ(lastMessage(), u("Informationen om uppdateringar från \"%1\" gick inte att läsa: den anger ingen "
                                   "version av AutoGiro.")
                                     .arg(infoUrl()));
    }
}

// --- Remote assistance ----------------------------------------------------------------------

class RemoteAssistanceTest : public WebUpdateTest {
protected:
    // Asks for remote assistance with the trusted information address, a Start that records the
    // file, and a log callback that collects each logged text.
    void run()
    {
        GetRemoteAssistance({infoUrl(),
                             [this](const QString& file) {
                                 started << file;
                                 return 0;
                             },
                             [this](const QString& text) { logged << text; }});
    }
    QStringList logged;
    void offerTool(const QByteArray& digest, HttpTestServer::Answer tool)
    {
        // The leading slash makes the tool's address resolve against the server root, giving
        // /dl/TeamViewerQS_sv.exe.
        offer("[Fjarrhjalp]\r\nURL=/dl/TeamViewerQS_sv.exe\r\nSHA256=" + digest + "\r\n");
        server.answer("/dl/TeamViewerQS_sv.exe", tool);
    }
    // The tool's fixed place in the download folder; a file already there is started without any
    // download.
    QString toolPath() const { return folder + "TeamViewerQS_sv.exe"; }
    QString warning(const QString& address) const
    {
        // The fixed start of every warning, followed by the address the user is sent to.
        return QString::fromUtf8("Det gick inte att hämta programmet för fjärrhjälp. Gå till Mirelkovands hemsida, ")
               + kMakerWebAddress + QString::fromUtf8(", och under Support hittar du länken till programmet.\r\n\r\n")
               + address;
    }
    // The warning, where to find the tool, then why it could not be fetched.
    void expectWarning(const platform::MessageRequest& shown, const QString& address, const QString& why) const
    {
        EXPECT_EQ(shown.type, MsgDlgType::mtWarning);
        // After the fixed head and the address come a blank line and the reason, which must start
        // with why.
        const QString head = warning(address) + "\r\n\r\n";
        EXPECT_TRUE(shown.text.startsWith(head)) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.mid(head.size()).startsWith(why)) << shown.text.toStdString();
    }
};

TEST_F(RemoteAssistanceTest, ToolIsFetchedOnceCheckedAndStarted)
{
    offerTool(sha(kTool), {200, kTool, "application/octet-stream", -1});
    run();
    EXPECT_TRUE(answers->messages.empty());
    EXPECT_EQ(started, QStringList({toolPath()}));
    EXPECT_EQ(testenv::ReadBytes(toolPath()), kTool);

    // From then on the tool is used as it is: nothing more is fetched.
    const qsizetype requests = server.requests().size();
    // The second call finds the tool in the folder, so it makes no request and starts it again.
    run();
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(started, QStringList({toolPath(), toolPath()}));
}

TEST_F(RemoteAssistanceTest, ToolAlreadyThereIsStartedWithoutAnyDownload)
{
    // An existing file is started as it is, with no information fetched and no digest checked.
    testenv::WriteBytes(toolPath(), "the tool");
    run();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(started, QStringList({toolPath()}));
    EXPECT_EQ(testenv::ReadBytes(toolPath()), "the tool");
}

TEST_F(RemoteAssistanceTest, ToolThatCannotBeFetchedWholeAndCheckedIsNotStarted)
{
    const QString toolUrl = QString::fromUtf8(server.url("/dl/TeamViewerQS_sv.exe"));
    const QString fetching = u("Det gick inte att hämta \"%1\": ");
    const struct {
        const char* what;
        QByteArray info;               // empty: the information is refused
        HttpTestServer::Answer tool;
        QString address;               // where the warning sends the user
        QString why;                   // the start of its reason
    } cases[] = {
        {"interrupted", "[Fjarrhjalp]\r\nURL=/dl/TeamViewerQS_sv.exe\r\nSHA256=" + sha(kTool),
         {200, kTool, "application/octet-stream", 20000}, toolUrl, fetching.arg(toolUrl)},
        {"refused", "[Fjarrhjalp]\r\nURL=/dl/TeamViewerQS_sv.exe\r\nSHA256=" + sha(kTool), {403, "no", "text/plain", -1},
         toolUrl, fetching.arg(toolUrl)},
        {"wrong digest", "[Fjarrhjalp]\r\nURL=/dl/TeamViewerQS_sv.exe\r\nSHA256=" + sha(kProgram),
         {200, kTool, "application/octet-stream", -1}, toolUrl,
         u("Filen från \"%1\" är inte den väntade: dess kontrollsumma (SHA-256) stämmer inte.").arg(toolUrl)},
        {"no digest given", "[Fjarrhjalp]\r\nURL=/dl/TeamViewerQS_sv.exe\r\n", {200, kTool, "application/octet-stream", -1},
         kRemoteToolUrl, u("Uppdateringsinformationen anger ingen kontrollsumma (SHA256) för programmet för fjärrhjälp.")},
        {"no information", "", {200, kTool, "application/octet-stream", -1}, kRemoteToolUrl, fetching.arg(infoUrl())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers->messages.clear();
        // An empty info field stands for a 404 on the information itself.
        if (c.info.isEmpty())
            server.answer("/ag21.INF", {404, "", "text/plain", -1});
        else
            offer(c.info);
        server.answer("/dl/TeamViewerQS_sv.exe", c.tool);
        logged.clear();
        run();
        ASSERT_EQ(answers->messages.size(), 1u);
        expectWarning(answers->messages[0], c.address, c.why);
        // The log says what the box says.
        EXPECT_EQ(logged, QStringList({answers->messages[0].text}));
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(toolPath()));
    }
}

// The information's address may end in the tool's name: what comes from there is never
// found later in the download folder and started as the tool.
TEST_F(RemoteAssistanceTest, InformationFromAnAddressNamedLikeTheToolIsNeverStarted)
{
    // The information's own address ends in the tool's file name, and what it serves is
    // information, not the tool.
    server.answer("/dl/TeamViewerQS_sv.exe", {200, "[Fjarrhjalp]\r\nURL=/dl/TeamViewerQS_sv.exe\r\n", "text/plain", -1});
    // Run twice: had the first run kept the information under the tool's name, the second would
    // find it and start it.
    for (int run = 1; run <= 2; ++run) {
        answers->messages.clear();
        GetRemoteAssistance({QString::fromUtf8(server.url("/dl/TeamViewerQS_sv.exe")), [this](const QString& file) {
                                 started << file;
                                 return 0;
                             }});
        ASSERT_EQ(answers->messages.size(), 1u) << run;
        EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtWarning);
        EXPECT_TRUE(started.isEmpty()) << run;
        EXPECT_TRUE(folderFiles().isEmpty()) << run;
    }
}

TEST_F(RemoteAssistanceTest, InformationOrToolOverPlainHttpIsNeverFetched)
{
    HttpTestServer plain;
    plain.answer("/ag21.INF", {200, "[Fjarrhjalp]\r\nURL=/TeamViewerQS_sv.exe\r\nSHA256=" + sha(kTool) + "\r\n",
                               "text/plain", -1});
    plain.answer("/TeamViewerQS_sv.exe", {200, kTool, "application/octet-stream", -1});
    // The trusted server's information points the tool at the plain server.
    offer("[Fjarrhjalp]\r\nURL=" + plain.url("/TeamViewerQS_sv.exe") + "\r\nSHA256=" + sha(kTool) + "\r\n");
    // First the information itself over plain HTTP, then HTTPS information whose tool address is
    // plain HTTP.
    for (const QString& info : {QString::fromUtf8(plain.url("/ag21.INF")), infoUrl()}) {
        SCOPED_TRACE(info.toStdString());
        answers->messages.clear();
        GetRemoteAssistance({info, [this](const QString& file) {
                                 started << file;
                                 return 0;
                             }});
        ASSERT_EQ(answers->messages.size(), 1u);
        // The refused address is no place to get the tool from.
        const QString refused = info == infoUrl() ? QString::fromUtf8(plain.url("/TeamViewerQS_sv.exe")) : info;
        expectWarning(answers->messages[0], kRemoteToolUrl,
                      u("\"%1\" hämtas inte: program och uppdateringar hämtas bara över en krypterad").arg(refused));
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(toolPath()));
    }
    // Neither the information nor the tool was ever requested from the plain server.
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST_F(RemoteAssistanceTest, WithoutNetworkTheWarningComesOnceAndNothingStarts)
{
    // An HTTPS address that nothing answers; the warning still comes exactly once.
    const QString unreachable = HttpTestServer::unreachableUrl("/ag21.INF", "https");
    GetRemoteAssistance({unreachable, [this](const QString& file) {
                             started << file;
                             return 0;
                         }});
    ASSERT_EQ(answers->messages.size(), 1u);
    expectWarning(answers->messages[0], kRemoteToolUrl, u("Det gick inte att hämta \"%1\": ").arg(unreachable));
    EXPECT_TRUE(started.isEmpty());
}
