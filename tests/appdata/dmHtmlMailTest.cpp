// Payment notices: the message as a mail reader parses it, the notice of a demo invoice,
// and the notices of a payment order sent to a real SMTP server on loopback.
#include "tests/appdata/AppFixture.h"
#include "tests/appdata/SmtpServer.h"
#include "tests/TlsTestCert.h"

#include "app/data/dmHtmlMail.h"
#include "adklink/AdkVCL.h"
#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace apptest;

namespace {

void writeBytes(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A port on loopback where nothing listens.
int closedPort()
{
    // Binding to port 0 lets the kernel pick a free loopback port, and getsockname reads back
    // which one it chose. Closing the socket without listen leaves that port with nothing behind
    // it, so a connect to it is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The one message a server on loopback received when msg was sent to it without a login.
QJsonObject sentThrough(SmtpServer& server, const app::TMailMessage& msg)
{
    // A port of zero or less means the server did not start, and its error text says why. This is
    // an EXPECT rather than an ASSERT, so the send below is still tried.
    EXPECT_GT(server.port(), 0) << server.errors().toStdString();
    // No Username is set, so the sender does not log in, and the timeouts stay at their defaults.
    app::TSmtpSender smtp;
    smtp.Host = QStringLiteral("127.0.0.1");
    smtp.Port = server.port();
    smtp.Send(msg);
    const QList<QJsonObject> got = server.messages();
    // Exactly one message must have arrived. value(0) gives an empty object when none did, so the
    // checks that follow fail instead of indexing past the list.
    EXPECT_EQ(got.size(), 1);
    return got.value(0);
}

} // namespace

// ---- The message ----------------------------------------------------------------------------

TEST(MailMessage, AReaderGetsSwedishHeadersTheLatin1BodyAndTheAttachment)
{
    // The QTemporaryDir and the attachment in it are removed when the test returns.
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("Inv1001.html"));
    // The attachment is written through StringToAnsi with CRLF line ends. The attachment's part is
    // therefore expected to declare windows-1252, the same as the body.
    writeBytes(attachment, platform::StringToAnsi(u("<p>Faktura åäö</p>\r\n")));

    app::TMailMessage msg;
    // The display name holds "&" and non-ASCII letters, so it must come out as an encoded word and
    // still read back unchanged.
    msg.From = app::TMailAddress{QStringLiteral("avisering@foretaget.se"), u("Företaget Åkesson & Co")};
    // The comma and the inner quotes force a quoted display name. The expected To header shows
    // each inner quote escaped with a backslash inside the outer quotes.
    msg.Recipients.push_back({QStringLiteral("anna.berg@example.se"), u("Berg, Anna \"Öst\"")});
    // A line break in the subject must not start a header of its own.
    msg.Subject = u("Betalningsavisering för mars – Ämne\r\nBcc: spion@example.se");
    // "€" exists in windows-1252 but "Ł" and "ź" do not. The body check below expects those two as
    // numeric character references: Ł is U+0141 = 321 and ź is U+017A = 378, so they become &#321;
    // and &#378;.
    msg.HtmlBody = u("<p>Åsa € Łódź</p>");
    msg.Attachments << attachment;

    SmtpServer server;
    const QJsonObject m = sentThrough(server, msg);
    // "defects" is the server-side parser's list of problems with the message. The whole JSON
    // report is printed when it is not empty.
    EXPECT_EQ(m["defects"].toArray().size(), 0) << QJsonDocument(m).toJson().toStdString();
    EXPECT_EQ(m["mail_from"].toString(), "avisering@foretaget.se");
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"anna.berg@example.se"}));
    // The CR and the LF of the injected break each became a space, which gives the two spaces
    // before "Bcc:". The fake header stays inside the subject's text.
    EXPECT_EQ(headerOf(m, "subject"), u("Betalningsavisering för mars – Ämne  Bcc: spion@example.se"));
    EXPECT_EQ(headerOf(m, "from"), u("Företaget Åkesson & Co <avisering@foretaget.se>"));
    EXPECT_EQ(headerOf(m, "to"), u("\"Berg, Anna \\\"Öst\\\"\" <anna.berg@example.se>"));
    // No header named bcc exists, so the injected line never became a header of its own.
    EXPECT_FALSE(m["header_names"].toArray().contains("bcc"));
    EXPECT_TRUE(m["date_ok"].toBool());
    // The Message-ID ends in the domain of the From address.
    EXPECT_TRUE(headerOf(m, "message-id").endsWith("@foretaget.se>"));

    // The body comes first as a text/html part, and the attachment comes after it.
    const QJsonArray parts = partsOf(m);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0]["content_type"].toString(), "text/html");
    EXPECT_EQ(parts[0]["charset"].toString(), "windows-1252");
    EXPECT_EQ(parts[0]["text"].toString(), u("<p>Åsa € &#321;ód&#378;</p>"));
    EXPECT_EQ(parts[1]["disposition"].toString(), "attachment");
    EXPECT_EQ(parts[1]["filename"].toString(), "Inv1001.html");
    EXPECT_EQ(parts[1]["content_type"].toString(), "text/html");
    // The attachment must arrive with exactly the number of bytes that were written to disk.
    EXPECT_EQ(parts[1]["size"].toInt(), readBytes(attachment).size());
    EXPECT_EQ(parts[1]["charset"].toString(), "windows-1252");

    // Every header line is plain ASCII.
    const QByteArray raw = server.raw(1);
    // The header block ends at the first empty line, "\r\n\r\n". Splitting on '\n' leaves a '\r'
    // at each line's end, which is ASCII. Any non-ASCII character in a header would mean a name or
    // subject was not encoded.
    for (const QByteArray& line : raw.left(raw.indexOf("\r\n\r\n")).split('\n'))
        for (const char c : line)
            EXPECT_TRUE(uchar(c) < 0x80) << line.toStdString();
}

// What libcurl says in English reaches the log in Swedish, with the address and the time.
TEST(MailMessage, AServerThatCannotBeReachedOrDoesNotAnswerIsToldInSwedish)
{
    // In "silent" mode the server accepts the connection but never answers, which is the "no
    // answer" case.
    SmtpServer silent(QStringLiteral("silent"));
    ASSERT_GT(silent.port(), 0) << silent.errors().toStdString();
    // Nothing listens on this port, so the connection is refused rather than timed out.
    const int closed = closedPort();
    // "reason" is only a prefix for the refused case. The elapsed time follows "(efter ", so the
    // expected text is matched with startsWith.
    const struct {
        const char* what;
        int port;
        QString reason;   // after "via <url>: "
    } cases[] = {
        {"nothing listens", closed, u("det gick inte att ansluta till 127.0.0.1 port %1 (efter ").arg(closed)},
        {"no answer", silent.port(), u("servern svarade inte i tid")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app::TMailMessage msg;
        msg.Recipients.push_back({QStringLiteral("anna@example.se"), QString()});
        app::TSmtpSender smtp;
        smtp.Host = QStringLiteral("127.0.0.1");
        smtp.Port = c.port;
        // The short timeouts keep the silent case near one second. The refused case fails at once
        // and never reaches them.
        smtp.ConnectTimeoutSeconds = 2;
        smtp.ResponseTimeoutSeconds = 1;
        // adktest::raised returns the raised exception's text, and "no exception" when Send
        // returns normally, as the password test below relies on.
        const QString error = adktest::raised([&] { smtp.Send(msg); });
        EXPECT_TRUE(error.startsWith(u("Det gick inte att skicka e-post via smtp://127.0.0.1:%1: ").arg(c.port) + c.reason))
            << error.toStdString();
        // None of libcurl's English phrases for a refused connection or a timeout may survive into
        // the translated text.
        for (const char* english : {"Failed", "connect to", "timed out", "milliseconds", "timeout"})
            EXPECT_FALSE(error.contains(QLatin1String(english))) << error.toStdString();
    }
}

// This test is not in MailTest, so no TrustScope holds the test certificate and its self-signed
// certificate fails verification. The sender has a password set, yet it still stops instead of
// falling back to a clear connection.
TEST(MailMessage, AServerThatOffersTlsIsOnlySpokenToOverTls)
{
    // Its certificate is self-signed: the connection is refused rather than carried on in
    // clear, the password with it.
    SmtpServer server(QStringLiteral("tls"));
    ASSERT_GT(server.port(), 0) << server.errors().toStdString();
    app::TMailMessage msg;
    msg.Recipients.push_back({QStringLiteral("anna@example.se"), QString()});
    app::TSmtpSender smtp;
    smtp.Host = QStringLiteral("127.0.0.1");
    smtp.Port = server.port();
    smtp.Username = QStringLiteral("u");
    smtp.Password = QStringLiteral("hemligt-ord");
    const QString error = adktest::raised([&] { smtp.Send(msg); });
    EXPECT_TRUE(error.startsWith(u("Det gick inte att skicka e-post via smtp://127.0.0.1:"))) << error.toStdString();
    // The reason for the failure is passed on with the word "certificate" in it.
    EXPECT_TRUE(error.contains(QStringLiteral("certificate"))) << error.toStdString();
    // The password must not appear in the error text.
    EXPECT_FALSE(error.contains(QStringLiteral("hemligt-ord")));
    // The connection stopped before any message was handed over.
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(MailMessage, ATextAttachmentDeclaresTheCharacterSetItIsWrittenIn)
{
    QTemporaryDir dir;
    // The same text is written in each encoding below. It includes "€" and "–", which exist in
    // windows-1252 but not in Latin-1.
    const QString text = u("<p>Åsa Öberg € – Ängelholm</p>\r\n");
    const QByteArray bom8("\xEF\xBB\xBF");
    const QByteArray bom16("\xFF\xFE");
    QByteArray utf16;
    for (const QChar c : text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    const struct {
        const char* file;
        QByteArray bytes;
        // The PDF holds non-ASCII bytes yet must declare no charset. The plain ASCII text file is
        // still declared as windows-1252.
        const char* charset;   // null: none declared
    } cases[] = {
        {"ansi.html", platform::StringToAnsi(text), "windows-1252"},
        {"utf8.htm", text.toUtf8(), "utf-8"},
        {"utf8-bom.txt", bom8 + text.toUtf8(), "utf-8"},
        {"utf16.html", bom16 + utf16, "utf-16"},
        {"ascii.txt", "plain text\r\n", "windows-1252"},
        {"bilaga.pdf", "%PDF-1.4 \xC5\xC4", nullptr},
    };
    app::TMailMessage msg;
    msg.Recipients.push_back({QStringLiteral("anna@example.se"), QString()});
    for (const auto& c : cases) {
        writeBytes(dir.filePath(c.file), c.bytes);
        msg.Attachments << dir.filePath(c.file);
    }
    SmtpServer server;
    const QJsonArray parts = partsOf(sentThrough(server, msg));
    // The message has no HtmlBody, yet there is one part before the attachments. That is why each
    // case's part is parts[i + 1].
    ASSERT_EQ(parts.size(), 1 + qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto& c = cases[i];
        const QJsonValue part = parts[i + 1];
        EXPECT_EQ(part["filename"].toString(), c.file);
        EXPECT_EQ(part["charset"].toString(), c.charset ? c.charset : QString()) << c.file;
        // Read as declared, the text is what was written.
        if (c.charset && QByteArray(c.file) != "ascii.txt") {
            // Decoding the files that start with a BOM leaves U+FEFF at the front of the text. It
            // is removed before comparing.
            EXPECT_EQ(part["text"].toString().remove(QChar(0xFEFF)), text) << c.file;
        }
    }
}

// In these cases nothing offers working encryption: "plain" advertises no STARTTLS, and
// "refuse-tls" answers STARTTLS with 454. A login must not be tried in either. Without a login the
// mail still goes in clear.
TEST(MailMessage, APasswordGoesOutOnlyOverAnEncryptedConnection)
{
    const QByteArray password = "hemligt-ord";
    const struct {
        const char* what;
        const char* mode;   // of the raw server
        const char* user;   // empty: no login
        bool sent;
    } cases[] = {
        {"no STARTTLS offered", "plain", "avisering", false},
        {"STARTTLS answered 454", "refuse-tls", "avisering", false},
        {"no login, no STARTTLS offered", "plain", "", true},
        {"no login, STARTTLS answered 454", "refuse-tls", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawSmtpServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        app::TMailMessage msg;
        msg.From = app::TMailAddress{QStringLiteral("avisering@foretaget.se"), QString()};
        msg.Recipients.push_back({QStringLiteral("anna@example.se"), QString()});
        msg.Subject = QStringLiteral("Avisering");
        app::TSmtpSender smtp;
        smtp.Host = QStringLiteral("127.0.0.1");
        smtp.Port = server.port();
        smtp.Username = QString::fromLatin1(c.user);
        smtp.Password = QString::fromLatin1(password);
        const QString error = adktest::raised([&] { smtp.Send(msg); });

        const QByteArray got = server.received();
        // Commands begin after a line break, so searching the upper-cased transcript for "\nAUTH"
        // finds any AUTH command in any letter case.
        EXPECT_FALSE(got.toUpper().contains("\nAUTH")) << got.toStdString();
        const QByteArray nul(1, '\0');
        // AUTH PLAIN sends NUL, user, NUL, password in base64. Together with the raw and the
        // base64 password, this covers the usual forms in which the secret could travel.
        const QByteArray plainLogin = nul + "avisering" + nul + password;
        for (const QByteArray& secret : {password, password.toBase64(), plainLogin.toBase64()})
            EXPECT_FALSE(got.contains(secret)) << secret.toStdString();
        // DATA appears in the transcript only in the no-login cases, where the message is sent in
        // clear.
        EXPECT_EQ(got.contains("\r\nDATA\r\n"), c.sent) << got.toStdString();
        if (c.sent) {
            EXPECT_EQ(error, "no exception") << error.toStdString();
        } else {
            EXPECT_EQ(error, u("Det gick inte att skicka e-post via smtp://127.0.0.1:%1: Servern erbjuder ingen "
                               "krypterad anslutning, så lösenordet skickas inte.")
                                 .arg(server.port()));
            // The sender stops before MAIL FROM, so not even the envelope reaches the server.
            EXPECT_FALSE(got.contains("MAIL FROM")) << "nothing of the message goes either";
        }
    }
}

// What Send raised: its text, and whether it says the message was not delivered (the
// connection failed while its text went) or the server did not answer.
struct Raised {
    QString text = "no exception";
    const char* kind = "";   // "not delivered", "no answer" or ""
};
// The two SMTP-specific exceptions are tried before the general platform::Exception, so the more
// specific kind is recorded whenever one of them is raised. Other exception types are not caught
// here.
Raised raisedBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const app::ESmtpNotDelivered& e) {
        return {e.message(), "not delivered"};
    } catch (const app::ESmtpNoAnswer& e) {
        return {e.message(), "no answer"};
    } catch (const platform::Exception& e) {
        return {e.message(), ""};
    }
    // Reached only when f returned, which gives the default "no exception" with an empty kind.
    return {};
}

// A mail counts as delivered once its final "." has gone. The hook before the end runs
// when all of the text but its last line has reached the server, and not at all when the
// sending fails before; what it raises keeps the end, and so the message, from the server.
// A connection cut while the text goes, before or after the hook, is told as the message
// not delivered; a server silent after the end is not.
TEST(MailMessage, TheHookBeforeTheEndRunsOnceAllButTheEndHasGone)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        const char* mode;      // of the raw server
        // 24 << 20 is 25,165,824 bytes. That is large enough that the server resets while the text
        // is still going out, so the hook is never reached in that case.
        qsizetype attached;    // bytes
        bool hookRaises;
        const char* error;     // part of Send's error; "no exception"
        const char* kind;      // of Send's error
        bool hookRuns;
        bool endArrives;       // the final "."
    } cases[] = {
        {"accepted", "plain", 3000, false, "no exception", "", true, true},
        {"the hook raises", "plain", 3000, true, "Avbruten.", "", true, false},
        {"reset in the middle of the text", "drop-in-text", qsizetype(24) << 20, false,
         "Det gick inte att skicka e-post via", "not delivered", false, false},
        // The server resets the connection after the text's first line, which the hook
        // waits for: all of the text but its end has gone, and the end cannot.
        {"reset before the end went", "drop-in-text", 3000, false, "Det gick inte att skicka e-post via",
         "not delivered", true, false},
        {"silent after the end", "stall", 3000, false, "servern svarade inte i tid", "no answer", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawSmtpServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        // A "drop-in-text" server records only the start of the text, so the hook waits for that
        // instead of the last line.
        const bool cut = QByteArray(c.mode) == "drop-in-text";
        // The attachment is the message's last part: its last line comes right before the end.
        QByteArray content(c.attached, 'x');
        // The first eight bytes become "Faktura\n", so the attachment is text and not a run of x's
        // alone.
        content.replace(0, 8, "Faktura\n");
        // &c - cases is the case's index in the array. This gives Inv0.txt to Inv4.txt, so no case
        // reuses another's file.
        const QString file = dir.filePath(QStringLiteral("Inv%1.txt").arg(&c - cases));
        writeBytes(file, content);
        const QByteArray b64 = content.toBase64();
        // Base64 lines are 76 characters long, so (size - 1) / 76 * 76 is where the last line
        // starts. For 3000 bytes the base64 is 4000 characters: 3999 / 76 = 52, and 52 * 76 =
        // 3952. The last line is therefore the final 48 characters followed by CRLF.
        const QByteArray lastBeforeEnd = b64.mid((b64.size() - 1) / 76 * 76) + "\r\n";

        app::TMailMessage msg;
        msg.From = app::TMailAddress{QStringLiteral("avisering@foretaget.se"), QString()};
        msg.Recipients.push_back({QStringLiteral("anna@example.se"), QString()});
        msg.Subject = QStringLiteral("Avisering");
        msg.HtmlBody = QStringLiteral("<p>Faktura</p>");
        msg.Attachments << file;
        app::TSmtpSender smtp;
        smtp.Host = QStringLiteral("127.0.0.1");
        smtp.Port = server.port();
        // One second keeps the "stall" case, where the server never answers the end, short.
        smtp.ResponseTimeoutSeconds = 1;
        int hooked = 0;
        QByteArray atHook;
        // The hook polls the server's transcript until what it waits for has arrived, or 10
        // seconds have passed. It then snapshots the transcript, so the checks below show exactly
        // what had gone when the hook ran.
        smtp.BeforeMessageEnd = [&] {
            ++hooked;
            // A cutting server writes down the text's first line only, then resets.
            const QByteArray waitFor = cut ? QByteArray("Date: ") : lastBeforeEnd;
            QElapsedTimer clock;
            clock.start();
            while (!server.received().contains(waitFor) && clock.elapsed() < 10000)
                QThread::msleep(10);
            // After the first line arrives, the reset still has to travel back to the sender.
            // Waiting 300 ms gives it time to arrive before the hook returns.
            if (cut)
                QThread::msleep(300);   // the reset's way back
            atHook = server.received();
            // An exception from the hook must stop the end from going. Send's error then carries
            // "Avbruten.".
            if (c.hookRaises)
                throw platform::Exception(QStringLiteral("Avbruten."));
        };
        const Raised raised = raisedBy([&] { smtp.Send(msg); });
        EXPECT_TRUE(raised.text.contains(u(c.error))) << raised.text.toStdString();
        EXPECT_STREQ(raised.kind, c.kind) << raised.text.toStdString();
        // The hook runs at most once per Send, and never when sending failed earlier, as in the 24
        // MiB reset case.
        EXPECT_EQ(hooked, c.hookRuns ? 1 : 0);
        if (c.hookRuns) {
            EXPECT_TRUE(atHook.contains("DATA\r\n")) << "the text went before";
            // Behind a cutting server the last line never arrives, so it is expected only from
            // servers that keep reading.
            EXPECT_EQ(atHook.contains(lastBeforeEnd), !cut) << "all of it but the end";
            // The closing boundary line, which ends in "--", must not have gone before the hook.
            // It belongs to the end that follows the hook.
            EXPECT_FALSE(atHook.contains("--\r\n")) << "the closing line is the end";
            EXPECT_FALSE(atHook.contains("\r\n.\r\n"));
        }
        QElapsedTimer clock;
        clock.start();
        // If the end should arrive, the loop waits up to 5 s for it. If it should not, the loop
        // waits 500 ms before concluding that it did not come.
        while (!server.received().contains("\r\n.\r\n") && clock.elapsed() < (c.endArrives ? 5000 : 500))
            QThread::msleep(10);
        EXPECT_EQ(server.received().contains("\r\n.\r\n"), c.endArrives);
    }
}

// A server that takes DATA and never answers it is given up once, after the response
// timeout: the QUIT that follows is not waited for as long again.
TEST(MailMessage, AServerSilentAfterDataIsGivenUpAfterOneTimeout)
{
    // In "silent-at-data" mode the server answers up to DATA and then stays silent.
    RawSmtpServer server(QStringLiteral("silent-at-data"));
    ASSERT_GT(server.port(), 0);
    app::TMailMessage msg;
    msg.Recipients.push_back({QStringLiteral("anna@example.se"), QString()});
    msg.Subject = QStringLiteral("Avisering");
    app::TSmtpSender smtp;
    smtp.Host = QStringLiteral("127.0.0.1");
    smtp.Port = server.port();
    smtp.ResponseTimeoutSeconds = 4;
    bool hooked = false;
    smtp.BeforeMessageEnd = [&] { hooked = true; };
    QElapsedTimer clock;
    clock.start();
    const Raised raised = raisedBy([&] { smtp.Send(msg); });
    const qint64 took = clock.elapsed();
    EXPECT_STREQ(raised.kind, "no answer") << raised.text.toStdString();
    EXPECT_TRUE(raised.text.contains(u("servern svarade inte i tid"))) << raised.text.toStdString();
    // DATA was never answered, so no text went and the hook before the end did not run.
    EXPECT_FALSE(hooked) << "nothing of the text went";
    // At least the 4-second response timeout must have passed.
    EXPECT_GE(took, 4000);
    // Waiting a second 4-second timeout for the QUIT would take the total past 8 s, so staying
    // under 7 s shows the timeout was spent only once.
    EXPECT_LT(took, 7000) << "one timeout, and not a second for the QUIT";
}

TEST(MailMessage, OnlyAPlainAddressReachesTheEnvelope)
{
    // Each address breaks a rule: an injected line break, no "@", a space, angle brackets, an
    // empty local part or domain, an empty string, or a non-ASCII local part.
    for (const char* address : {"anna@example.se\r\nRCPT TO:<x@y.se>", "ingen-snabel-a", "anna berg@example.se",
                                "<anna@example.se>", "anna@", "@example.se", "", "åsa@example.se"}) {
        app::TMailMessage msg;
        msg.Recipients.push_back({u(address), QString()});
        EXPECT_THROW(msg.Compose(), platform::Exception) << address;
        // The recipient is reset to a valid one, so the second Compose fails on the From address
        // alone.
        msg.Recipients = {{QStringLiteral("ok@example.se"), QString()}};
        msg.From = app::TMailAddress{u(address), QString()};
        EXPECT_THROW(msg.Compose(), platform::Exception) << address;
    }
}

TEST(MailMessage, ALongSubjectIsFoldedIntoShortEncodedWords)
{
    // "trimmed" drops the last repeat's trailing space. The result is far longer than one header
    // line, and it contains "å", which forces encoding.
    const QString subject = QString(u("Påminnelse om autogirodragning ")).repeated(6).trimmed();
    const QByteArray encoded = app::EncodeHeaderText(subject);
    // Each piece between LFs must be at most 77 bytes.
    for (const QByteArray& line : encoded.split('\n'))
        EXPECT_LE(line.size(), 77) << line.toStdString();
    // A plain ASCII subject comes back unchanged, without encoded words.
    EXPECT_EQ(app::EncodeHeaderText(QStringLiteral("Plain subject")), "Plain subject");
}

// ---- The mail module on the demo company ----------------------------------------------------

class MailTest : public DemoTest {
protected:
    // Each test gets a template set in "mallar/". einvoice.xml names one file for the head, one
    // for article rows and one for text rows. Variables are written HTML-escaped as &lt;name&gt;,
    // the way they sit in an HTML page.
    void SetUp() override
    {
        DemoTest::SetUp();
        templates = path("mallar") + QLatin1Char('/');
        writeBytes(templates + "einvoice.xml",
                   "<?xml version=\"1.0\"?>\n<einvoicetemplate>\n"
                   "  <headtemplate><filename>head.htm</filename></headtemplate>\n"
                   "  <rowtemplate><filename>row.htm</filename></rowtemplate>\n"
                   "  <textrowtemplate><filename>textrow.htm</filename></textrowtemplate>\n"
                   "</einvoicetemplate>\n");
        // The head is written in the ANSI code page. It mixes the case of variable names and holds
        // one variable the module does not know.
        writeBytes(templates + "head.htm",
                   platform::StringToAnsi(u("<html><body>\n<p>Till &lt;namn&gt; (&lt;KUNDNUMMER&gt;)</p>\n"
                                            "<p>Faktura &lt;Fakturanr&gt; från &lt;Ftg.Företagsnamn&gt;</p>\n"
                                            "<table>&lt;fakturarader&gt;</table>\n"
                                            "<p>[&lt;Okänd variabel&gt;]</p>\n</body></html>\n")));
        writeBytes(templates + "row.htm",
                   "<tr><td>&lt;Artikelnr&gt;</td><td>&lt;Text&gt;</td><td>&lt;Projekt&gt;</td></tr>\n");
        writeBytes(templates + "textrow.htm", "<tr><td colspan=\"3\"><i>&lt;Text&gt;</i></td></tr>\n");

        // The mail module reads these settings. "Invoice Send Mail" = 1 switches it on, and the
        // switched-off test sets it to 0.
        writeIni("Mail Template", "Invoice Template", templates + "einvoice.xml");
        writeIni("Mail Template", "Invoice Send Mail", "1");
        writeIni("Mail Template", "Invoice Subject", subject);
        writeIni("Mail", "Host", "127.0.0.1");
        writeIni("Mail", "From Address", "avisering@foretaget.se");
        writeIni("Mail", "From Name", u("Företaget Åkesson & Co"));
    }

    // The result of ConnectToAdmin is only EXPECTed, so the data is returned even if the
    // connection failed.
    app::TData& connectedData()
    {
        app::TData& data = d();
        EXPECT_TRUE(data.ConnectToAdmin({}, {}, {}));
        return data;
    }
    // The ASSERT returns from this helper alone. The calling test goes on and finds no messages.
    void useServer(const SmtpServer& server)
    {
        ASSERT_GT(server.port(), 0);
        writeIni("Mail", "SMTPPort", QString::number(server.port()));
    }

    // The invoice's rows become: an article, a text row, an article; the invoice's
    // project differs from the rows'.
    int invoiceWithRows(const QString& name)
    {
        const int nr = value("SELECT doknr FROM oof WHERE doktyp = 'F' ORDER BY doknr LIMIT 1").toInt();
        const QVariant id = value("SELECT id FROM oof WHERE doktyp = 'F' AND doknr = ?", {nr});
        exec("UPDATE oof SET namn = ?, projekt = 'P-FAKT' WHERE id = ?", {name, id});
        exec("DELETE FROM oor WHERE huvud_id = ?", {id});
        const struct {
            const char* artnr;
            const char* text;
            const char* radtyp;
        } rows[] = {{"A1", "Gräsklippning", ""}, {"", "Gäller mars", "T"}, {"B2", "Snöröjning", ""}};
        int pos = 0;
        for (const auto& r : rows) {
            ++pos;
            exec("INSERT INTO oor (doktyp, huvud_id, pos, artnr, text, radtyp, projekt, radnr) "
                 "VALUES ('F', ?, ?, ?, ?, ?, 'P-RAD', ?)",
                 {id, pos, u(r.artnr), u(r.text), u(r.radtyp), pos});
        }
        return nr;
    }

    // The invoices of a payment-order file, and their customers' addresses.
    QStringList invoicesOf(const QString& file)
    {
        // The invoice numbers are read from the payment-order file in the bank folder, in the
        // file's own order.
        return invoicesOfPaymentOrder(platform::LoadLinesFromFile(toBgc() + file));
    }
    // A new run of "Fakturera" on the server with no invoice to place: it sends what waits.
    void nextRunOn(const SmtpServer& server)
    {
        // The port is written to the settings before create() builds a new TData, so the new
        // instance reads it.
        useServer(server);
        // The log is cleared, so checks after this run see only its messages.
        log.clear();
        app::TData& next = create();
        ASSERT_TRUE(next.ConnectToAdmin({}, {}, {}));
        // The interval 1 to 0 selects no invoice, so the run places none and returns 0. It still
        // sends the notices left waiting.
        EXPECT_EQ(next.SkapaAutoGiroUnderlag(*next.GetInvoicesInNumberInterval(1, 0)), 0);
    }
    // The invoices of the newest payment order whose customers have an e-mail address.
    QStringList invoicesWithMail()
    {
        QStringList out;
        // Only invoices whose customer has an address are kept, in the order's order, because only
        // those are mailed.
        for (const QString& nr : invoicesOf(filesIn(toBgc()).last()))
            if (!mailOf(nr).isEmpty())
                out << nr;
        return out;
    }
    QString mailOf(const QString& invoice)
    {
        return value("SELECT k.epost FROM oof f JOIN kund k ON k.kundnr = f.kundnr WHERE f.doktyp = 'F' AND f.doknr = ?",
                     {invoice})
            .toString();
    }
    QStringList printedOf(const QStringList& invoices)
    {
        QStringList out;
        for (const QString& nr : invoices)
            out << value("SELECT utsk FROM oof WHERE doktyp = 'F' AND doknr = ?", {nr}).toString();
        return out;
    }

    QString templates;
    const QString subject = u("Avisering – betalning via Autogiro från Företaget");
    // A login needs STARTTLS with a certificate the program trusts.
    agxtest::TlsTestCert cert;
    agxtest::TlsTestCert::TrustScope trust{cert};
};

TEST_F(MailTest, TheNoticeFillsTheHeadAndOneTemplatePerRowInTheRowsOrder)
{
    // The name holds "&", "<" and ">", which the notice must escape.
    const int nr = invoiceWithRows(u("Nilsson & Söner <AB>"));
    app::TData& data = connectedData();
    app::TMailModule mail(data);
    ASSERT_TRUE(mail.PrepareHtmlInvoice(nr));

    const QString customer = value("SELECT kundnr FROM oof WHERE doktyp = 'F' AND doknr = ?", {nr}).toString();
    const QString company = value("SELECT namn FROM prm").toString();
    // Names without regard to case; the customer's name escaped; an unknown variable empty;
    // "Projekt" in a row is the invoice's.
    EXPECT_EQ(mail.Html()->Html(),
              u("<html><body>\r\n<p>Till Nilsson &amp; Söner &#60;AB&#62; (%1)</p>\r\n"
                "<p>Faktura %2 från %3</p>\r\n"
                "<table><tr><td>A1</td><td>Gräsklippning</td><td>P-FAKT</td></tr>\r\n"
                "<tr><td colspan=\"3\"><i>Gäller mars</i></td></tr>\r\n"
                "<tr><td>B2</td><td>Snöröjning</td><td>P-FAKT</td></tr>\r\n</table>\r\n"
                "<p>[]</p>\r\n</body></html>\r\n")
                  .arg(customer, QString::number(nr), company));
    // The invoice's dataset is closed again after preparing, while the customer's still has the
    // invoice's customer in its first field.
    EXPECT_FALSE(mail.AdkInvoice()->Active());
    EXPECT_EQ(mail.AdkCustomer()->FieldByAdkIndex(0)->AsString(), customer);
}

// Mended: a sum showed as the accounting program's float text ("116,1"). Sums and prices
// show their öre, a four-decimal price all four; rates, percentages and quantities stay
// as they are.
TEST_F(MailTest, SumsInTheNoticeShowTheirOre)
{
    const int nr = invoiceWithRows(u("Nilsson"));
    const QVariant id = value("SELECT id FROM oof WHERE doktyp = 'F' AND doknr = ?", {nr});
    // These values cover each kind of field: a sum with one decimal, a balance with none, a rate
    // and a percentage.
    exec("UPDATE oof SET totalt = 116.1, moms1 = 23.2, saldo = 116, valkurs = 10.5, fktrab = 12.5 WHERE id = ?", {id});
    exec("UPDATE oor SET summa = 1160.1, pris = 12.3456, bestant = 2.5, rabatt = 7.5 WHERE huvud_id = ? AND artnr = 'A1'",
         {id});
    // The second article has a negative sum, a one-decimal price and whole numbers for quantity
    // and discount.
    exec("UPDATE oor SET summa = -40, pris = 0.1, bestant = 3, rabatt = 0 WHERE huvud_id = ? AND artnr = 'B2'", {id});
    writeBytes(templates + "head.htm", "<p>&lt;Totalt&gt; &lt;Moms 1&gt; &lt;Saldo/kundfordran&gt; &lt;Valutakurs&gt; "
                                       "&lt;Fakturarabatt %&gt;</p>&lt;fakturarader&gt;");
    writeBytes(templates + "row.htm",
               platform::StringToAnsi(u("<p>&lt;Summa&gt; &lt;á pris&gt; &lt;Beställt antal&gt; &lt;Rabatt&gt;</p>")));
    app::TData& data = connectedData();
    app::TMailModule mail(data);
    ASSERT_TRUE(mail.PrepareHtmlInvoice(nr));
    // The sums and prices come out as 116.1 → "116,10", 116 → "116,00", 1160.1 → "1160,10", -40 →
    // "-40,00" and 0.1 → "0,10". The price 12.3456 keeps four decimals. The rate 10,5, the
    // percentages 12,5 and 7,5, and the quantities 2,5 and 3 are left as they are. The text row
    // still uses textrow.htm.
    EXPECT_EQ(mail.Html()->Html().toStdString(),
              "<p>116,10 23,20 116,00 10,5 12,5</p><p>1160,10 12,3456 2,5 7,5</p>\r\n"
              "<tr><td colspan=\"3\"><i>Gäller mars</i></td></tr>\r\n<p>-40,00 0,10 3 0</p>\r\n\r\n");
}

TEST_F(MailTest, SwitchedOffNothingIsReadAndNothingIsSent)
{
    writeIni("Mail Template", "Invoice Send Mail", "0");
    SmtpServer server;
    useServer(server);
    app::TData& data = connectedData();
    app::TMailModule mail(data);
    // The module reports itself off as soon as the setting is 0.
    EXPECT_FALSE(mail.InvoiceSendMail());
    EXPECT_FALSE(mail.PrepareHtmlInvoice(1001));
    // When switched off, the module opens neither the company's settings nor the customer table.
    EXPECT_FALSE(mail.AdkPrm()->Active());
    EXPECT_FALSE(mail.AdkCustomer()->Active());
    const QString file = templates + "head.htm";
    // MailInvoice also refuses, and the server confirms that nothing arrived.
    EXPECT_FALSE(mail.MailInvoice({}, file, {file}));
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(MailTest, AFaultyTemplateFileSaysWhatIsWrong)
{
    const struct {
        const char* xml;
        const char* message;   // %1: the templates' folder
    } cases[] = {
        {"<EInvoiceTemplate/>", "E-fakturamallens rotnod heter \"EInvoiceTemplate\" men skall heta \"einvoicetemplate\"."},
        {"<einvoicetemplate><rowtemplate/></einvoicetemplate>",
         "E-fakturamallen saknar referensnod (headtemplate) till fakturahuvud."},
        {"<einvoicetemplate><headtemplate><filename>head.htm</filename></headtemplate><rowtemplate/>"
         "</einvoicetemplate>",
         "E-fakturamallen saknar referensnod (filename) för fakturaradernas filnamn."},
        {"<einvoicetemplate><headtemplate><filename>head.htm</filename></headtemplate>"
         "<rowtemplate><filename>row.htm</filename></rowtemplate>"
         "<textrowtemplate><filename>saknas.htm</filename></textrowtemplate></einvoicetemplate>",
         "Mallen för e-fakturans fakturatextrader (%1saknas.htm) kan inte hittas."},
        {"<einvoicetemplate><headtemplate><filename>plain.htm</filename></headtemplate>"
         "<rowtemplate><filename>row.htm</filename></rowtemplate>"
         "<textrowtemplate><filename>textrow.htm</filename></textrowtemplate></einvoicetemplate>",
         "Html-mallen \"%1plain.htm\" (Html) innehåller inga variabler."},
    };
    // This head file is valid HTML with no variable, for the last case.
    writeBytes(templates + "plain.htm", "<html><body>Inga variabler</body></html>\n");
    app::TData& data = connectedData();
    app::TMailModule mail(data);
    for (const auto& c : cases) {
        writeBytes(templates + "faulty.xml", c.xml);
        // The module is already built, so the template path is changed through its own settings
        // dataset with Edit and Post, not through the ini file.
        mail.TemplatePrefs()->Edit();
        mail.TemplatePrefs()->FieldByName("Invoice Template")->SetAsString(templates + "faulty.xml");
        mail.TemplatePrefs()->Post();
        QString expected = u(c.message);
        // Messages that name a file carry the templates' folder in place of %1.
        if (expected.contains(QStringLiteral("%1")))
            expected = expected.arg(templates);
        EXPECT_EQ(adktest::raised([&] { mail.PrepareHtmlInvoice(1001); }), expected) << c.xml;
        // After each failure the invoice's dataset is left closed.
        EXPECT_FALSE(mail.AdkInvoice()->Active());
    }
}

TEST_F(MailTest, PortZeroOrNoneMeansTwentyFive)
{
    const struct {
        const char* port;
        int expected;
        const char* url;
    } cases[] = {{"", 25, "smtp://127.0.0.1:25"},
                 {"0", 25, "smtp://127.0.0.1:25"},
                 {"587", 587, "smtp://127.0.0.1:587"},
                 {"465", 465, "smtps://127.0.0.1:465"}};
    for (const auto& c : cases) {
        writeIni("Mail", "SMTPPort", c.port);
        // A new module is built for each case, so it reads the SMTPPort just written.
        app::TMailModule mail(d());
        EXPECT_EQ(mail.MailSender().Port, c.expected) << c.port;
        // Port 465 gives the smtps scheme, which means TLS from the start. The other ports use
        // smtp.
        EXPECT_EQ(mail.MailSender().Url(), c.url) << c.port;
    }
}

TEST_F(MailTest, EveryInvoiceOfThePaymentOrderMailsItsNoticeToItsCustomer)
{
    // This server requires a login with "avisering" and "hemligt-ord" over STARTTLS. The test
    // certificate is trusted through the fixture's trust scope.
    SmtpServer server(QStringLiteral("accept"), QStringLiteral("avisering"), QStringLiteral("hemligt-ord"),
                      cert.certFile(), cert.keyFile());
    useServer(server);
    writeIni("Mail", "UserName", "avisering");
    writeIni("Mail", "Password", "hemligt-ord");
    // Some customers without an address.
    exec("UPDATE kund SET epost = '' WHERE kundnr IN (SELECT kundnr FROM oof WHERE doktyp = 'F' AND doknr % 3 = 0)");
    app::TData& data = connectedData();
    QList<int> progress;
    // The signal fires once for each invoice placed, counting from 1 up to count.
    QObject::connect(&data, &app::TData::PaymentNoticeProgress, [&](int n) { progress << n; });

    const int count = data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1030));
    ASSERT_GT(count, 0);
    const QStringList files = filesIn(toBgc());
    ASSERT_EQ(files.size(), 1);
    const QStringList invoices = invoicesOf(files[0]);
    ASSERT_EQ(invoices.size(), count);
    ASSERT_EQ(progress.size(), count);
    EXPECT_EQ(progress.first(), 1);
    EXPECT_EQ(progress.last(), count);

    QStringList withMail, without;
    for (const QString& nr : invoices)
        (mailOf(nr).isEmpty() ? without : withMail) << nr;
    ASSERT_FALSE(withMail.isEmpty());
    ASSERT_FALSE(without.isEmpty());

    const QList<QJsonObject> got = server.messages();
    // Messages arrive in the order of the invoices in the payment order, so the i-th message
    // belongs to the i-th invoice with an address.
    ASSERT_EQ(got.size(), withMail.size()) << server.errors().toStdString();
    for (int i = 0; i < got.size(); ++i) {
        const QJsonObject& m = got[i];
        const QString nr = withMail[i];
        // Each notice is saved under e-aviseringar/<payment-order file>/Inv<nr>.html. The
        // attachment must have that file's size.
        const QString file = filesRoot() + "e-aviseringar/" + files[0] + "/Inv" + nr + ".html";
        EXPECT_EQ(m["user"].toString(), "avisering");
        EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({mailOf(nr)}));
        EXPECT_EQ(headerOf(m, "subject"), subject);
        EXPECT_EQ(headerOf(m, "from"), u("Företaget Åkesson & Co <avisering@foretaget.se>"));
        const QString name = value("SELECT k.namn FROM kund k JOIN oof f ON f.kundnr = k.kundnr "
                                   "WHERE f.doktyp = 'F' AND f.doknr = ?",
                                   {nr})
                                 .toString();
        // The To header starts with the customer's name from kund.
        EXPECT_TRUE(headerOf(m, "to").startsWith(name)) << headerOf(m, "to").toStdString();
        const QJsonArray parts = partsOf(m);
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0]["charset"].toString(), "windows-1252");
        // The body is the rendered head template, with this invoice's number in it.
        EXPECT_TRUE(parts[0]["text"].toString().contains(u("Faktura %1 från").arg(nr)));
        EXPECT_EQ(parts[1]["filename"].toString(), "Inv" + nr + ".html");
        EXPECT_EQ(parts[1]["size"].toInt(), readBytes(file).size());
    }

    // Each announcement is replaced by its outcome; the password is nowhere in the log.
    const QString first = withMail[0];
    // The log entry right after the first announcement must be its outcome, with updateLast set,
    // so it replaces the announcement line.
    const auto announced = std::find_if(log.begin(), log.end(), [&](const Logged& l) {
        return l.text == u("Skickar e-faktura \"%1\" till \"%2\"").arg(first, mailOf(first));
    });
    ASSERT_NE(announced, log.end());
    EXPECT_EQ(announced[1].text, u("E-avisering \"%1\" skickad till \"%2\".").arg(first, mailOf(first)));
    EXPECT_TRUE(announced[1].updateLast);
    // A customer without an address gets a log line of its own, but not at the error level, as the
    // loop below checks.
    EXPECT_TRUE(allTexts().contains(
        u("Det gick inte att skicka e-faktura \"%1\" eftersom kunden saknar e-postadress.").arg(without[0])));
    EXPECT_FALSE(allTexts().join('\n').contains("hemligt-ord"));
    for (const QString& error : texts(app::kLogError))
        EXPECT_FALSE(error.contains(QStringLiteral("e-faktura"))) << error.toStdString();
}

TEST_F(MailTest, ASenderAddressWithoutANameStillSetsTheSender)
{
    // An empty From Name leaves the From header as the bare address, and the envelope sender is
    // unaffected.
    writeIni("Mail", "From Name", "");
    SmtpServer server;
    useServer(server);
    const int nr = invoiceWithRows(QStringLiteral("Anna Berg"));
    exec("UPDATE kund SET epost = 'anna@example.se' WHERE kundnr = (SELECT kundnr FROM oof WHERE doktyp = 'F' AND "
         "doknr = ?)",
         {nr});
    app::TData& data = connectedData();
    app::TMailModule mail(data);
    ASSERT_TRUE(mail.PrepareHtmlInvoice(nr));
    const QString file = path("notice.html");
    mail.Html()->SaveHtmlAs(file);
    // saknas.pdf does not exist. It is skipped instead of failing the mail, so the message has the
    // body and one attachment.
    ASSERT_TRUE(mail.MailInvoice({}, file, {file, path("saknas.pdf")}));
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["mail_from"].toString(), "avisering@foretaget.se");
    EXPECT_EQ(headerOf(got[0], "from"), "avisering@foretaget.se");
    EXPECT_EQ(partsOf(got[0]).size(), 2) << "the missing file is skipped";
}

// Whatever goes wrong with the notices, every invoice placed is in the file and marked;
// the notices that did not go out wait, and the next run that reaches the server sends
// each of them once.
TEST_F(MailTest, ANoticeThatFailsWaitsForTheNextRunAndThePaymentOrderIsWrittenAllTheSame)
{
    const struct {
        const char* what;
        // A null mode starts no server, and its port comes from closedPort. "announced" is false
        // when the notice could not be created, so the headline is the creation failure instead of
        // the sending failure.
        const char* mode;   // the server's; null: none runs
        const char* reason; // the error line begins so
        const char* because = "";   // and holds this
        bool announced = true;
    } cases[] = {
        {"faulty template", "accept", "E-fakturamallens rotnod heter", "", false},
        {"no server configured", nullptr, "Ingen server för att skicka e-post har angetts i inställningarna."},
        {"nothing listens", nullptr, "Det gick inte att skicka e-post via smtp://127.0.0.1:"},
        {"refuses", "refuse", "Det gick inte att skicka e-post via smtp://127.0.0.1:"},
        {"drops the connection", "drop", "Det gick inte att skicka e-post via smtp://127.0.0.1:"},
        {"wrong password", "login", "Det gick inte att skicka e-post via smtp://127.0.0.1:"},
        {"no encryption offered", "plain", "Det gick inte att skicka e-post via smtp://127.0.0.1:",
         ": Servern erbjuder ingen krypterad anslutning, så lösenordet skickas inte."},
    };
    int run = 0;
    QStringList withMail;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SmtpServer> server;
        // "login" requires the password "rätt" while the settings hold "fel-ord", so the login is
        // refused. "plain" starts a server with no certificate, so no STARTTLS is offered and the
        // password is not sent.
        if (c.mode && QByteArray(c.mode) == "login")
            server = std::make_unique<SmtpServer>(QStringLiteral("accept"), QStringLiteral("u"), QStringLiteral("rätt"),
                                                  cert.certFile(), cert.keyFile());
        else if (c.mode && QByteArray(c.mode) == "plain")
            server = std::make_unique<SmtpServer>(QStringLiteral("accept"));
        else if (c.mode)
            server = std::make_unique<SmtpServer>(QString::fromLatin1(c.mode), QString(), QString(), cert.certFile(),
                                                  cert.keyFile());
        // An empty Host is the "no server configured" case.
        writeIni("Mail", "Host", QByteArray(c.what) == "no server configured" ? "" : "127.0.0.1");
        writeIni("Mail", "SMTPPort", QString::number(server ? server->port() : closedPort()));
        writeIni("Mail", "UserName", "u");
        writeIni("Mail", "Password", "fel-ord");
        writeIni("Mail Template", "Invoice Template",
                 templates + (QByteArray(c.what) == "faulty template" ? "faulty.xml" : "einvoice.xml"));
        // faulty.xml is rewritten on every run, but only the "faulty template" case points the
        // settings at it.
        writeBytes(templates + "faulty.xml", "<EInvoiceTemplate/>");

        log.clear();
        // Each run has a new TData and a cleared log, while the bank folder and the waiting
        // notices stay from the earlier runs.
        app::TData& data = create();
        ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
        // Every run places the same invoices: the marks of the run before are undone, so
        // that the interval holds none already in a payment order.
        exec("UPDATE oof SET utsk = 0 WHERE doktyp = 'F' AND doknr BETWEEN 1001 AND 1030");
        const int count = data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1030));
        ++run;
        ASSERT_GT(count, 0);
        const QStringList files = filesIn(toBgc());
        // Each run writes one more payment-order file.
        ASSERT_EQ(files.size(), run);
        const QStringList invoices = invoicesOf(files.last());
        EXPECT_EQ(invoices.size(), count);
        // All invoices are placed and marked, whatever happened to the notices.
        EXPECT_EQ(printedOf(invoices), QStringList(count, QStringLiteral("1")));
        if (server) {
            // Whether the server refused, dropped the connection or denied the login, no message
            // reached it.
            EXPECT_TRUE(server->messages().isEmpty());
        }

        withMail.clear();
        for (const QString& i : invoices)
            if (!mailOf(i).isEmpty())
                withMail << i;
        ASSERT_FALSE(withMail.isEmpty());
        const QString nr = withMail.first();
        const QStringList errors = texts(app::kLogError);
        const QString headline = c.announced
            ? u("Det gick inte att skicka e-faktura \"%1\" till följande adress \"%2\".").arg(nr, mailOf(nr))
            : u("Det gick inte att skapa e-faktura \"%1\".").arg(nr);
        // The reason must be on the error line right after the headline.
        const qsizetype at = errors.indexOf(headline);
        ASSERT_GE(at, 0) << errors.join('\n').toStdString();
        ASSERT_LT(at + 1, errors.size());
        EXPECT_TRUE(errors[at + 1].startsWith(u(c.reason))) << errors[at + 1].toStdString();
        EXPECT_TRUE(errors[at + 1].contains(u(c.because))) << errors[at + 1].toStdString();
        // The wrong password never reaches the log.
        EXPECT_FALSE(allTexts().join('\n').contains(u("fel-ord")));
        EXPECT_TRUE(allTexts().contains(u("%1 fakturor lades in i betalningsunderlaget.").arg(count)));
        // Every run's notices wait, those of the earlier runs too.
        EXPECT_EQ(allTexts().last(), u("%1 e-aviseringar skickas vid nästa fakturering.").arg(withMail.size() * run));
    }

    // A run that reaches the server sends what every earlier order kept, each once, and
    // keeps nothing more.
    SmtpServer server;
    useServer(server);
    // No login for the final run, since this server has no certificate.
    writeIni("Mail", "UserName", "");
    log.clear();
    app::TData& data = create();
    ASSERT_TRUE(data.ConnectToAdmin({}, {}, {}));
    // A run with no invoice to place still sends every waiting notice.
    EXPECT_EQ(data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1, 0)), 0);
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), withMail.size() * run) << server.errors().toStdString();
    // Each order's notice of each invoice: as many as there were runs.
    QMap<QString, int> times, expected;
    // Every run's order has its own Inv<nr>.html, so each file name must arrive once per run.
    for (const QJsonObject& m : got)
        ++times[partsOf(m)[1].toObject()["filename"].toString()];
    for (const QString& nr : withMail)
        expected["Inv" + nr + ".html"] = run;
    EXPECT_EQ(times, expected);
    EXPECT_TRUE(texts(app::kLogError).isEmpty()) << texts(app::kLogError).join('\n').toStdString();
    // Nothing is left waiting, so no .aviseringar file stays in the notices' folder.
    EXPECT_EQ(QDir(filesRoot() + "e-aviseringar").entryList({"*.aviseringar"}, QDir::Files), QStringList());
}

// A server that takes each notice whole, its final "." too, and keeps it, but cuts the
// connection before it answers: each notice may have reached its customer, so none is
// sent again, none counted as waiting, and the log names each invoice.
TEST_F(MailTest, ANoticeWhoseEndReachedTheServerIsNeverSentAgain)
{
    // This server keeps each message, its final "." included, and then cuts the connection without
    // answering.
    SmtpServer cutting(QStringLiteral("drop-after-end"));
    useServer(cutting);
    app::TData& data = connectedData();
    const int count = data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1030));
    ASSERT_GT(count, 0);
    const QStringList withMail = invoicesWithMail();
    ASSERT_FALSE(withMail.isEmpty());
    // The server received and kept each notice exactly once.
    EXPECT_EQ(cutting.messages().size(), withMail.size()) << "the server kept each";
    const QStringList warnings = texts(app::kLogWarning);
    // Each invoice with an address gets a warning saying that its notice may have gone and is not
    // sent again.
    for (const QString& nr : withMail)
        EXPECT_TRUE(warnings.contains(
            u("E-aviseringen för faktura \"%1\" kan ha skickats till \"%2\" och skickas inte igen.").arg(nr, mailOf(nr))))
            << warnings.join('\n').toStdString();
    EXPECT_FALSE(allTexts().join('\n').contains(u("skickas vid nästa fakturering"))) << allTexts().join('\n').toStdString();
    // No notice is left waiting, so no .aviseringar file stays either.
    EXPECT_EQ(QDir(filesRoot() + "e-aviseringar").entryList({"*.aviseringar"}, QDir::Files), QStringList());

    SmtpServer server;
    // A later run on a working server sends nothing, since nothing waits.
    nextRunOn(server);
    EXPECT_TRUE(server.messages().isEmpty()) << "none a second time";
}

// A server that resets the connection while a notice's text goes: here each notice is
// recorded as possibly sent (held there until the server has reset) before the end of its
// text is handed over, and that end cannot go. Not delivered, each notice waits, none is
// named as possibly sent, and the next run sends each once.
TEST_F(MailTest, ANoticeCutOffBeforeItsEndWaitsForTheNextRun)
{
    RawSmtpServer cutting(QStringLiteral("drop-in-text"));
    ASSERT_GT(cutting.port(), 0);
    writeIni("Mail", "SMTPPort", QString::number(cutting.port()));
    writeIni("Mail", "UserName", "");   // the raw server offers no encryption
    const QString hold = path("hold");
    // The program's fault switch is given the path of a hold file through the environment.
    const char* const holdSwitch = "AGX_FAULT_HOLD_BEFORE_MAIL_END";
    qputenv(holdSwitch, QFile::encodeName(hold));
    // The guard unsets the switch even when an ASSERT returns from the test early.
    struct Unset {
        const char* name;
        ~Unset() { qunsetenv(name); }
    } unset{holdSwitch};
    std::atomic<bool> done{false};
    std::atomic<int> held{0};
    // Each time the hold file appears, this thread counts it and waits until the server has
    // received as many "Date: " lines as there have been holds, which is one per notice. After 200
    // ms more it removes the file so the sending can go on.
    std::thread release([&] {
        while (!done) {
            if (QFileInfo::exists(hold)) {
                ++held;
                // The server resets once the text's first line ("Date: ...") is in.
                QElapsedTimer clock;
                clock.start();
                while (cutting.received().count("\r\nDate: ") < held && clock.elapsed() < 10000)
                    QThread::msleep(10);
                QThread::msleep(200);
                QFile::remove(hold);
            }
            QThread::msleep(10);
        }
    });
    app::TData& data = connectedData();
    const int count = data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1030));
    // "done" is set only after sending has finished, so the thread cannot miss a hold file that
    // appears late. The join waits for it to stop.
    done = true;
    release.join();
    qunsetenv(holdSwitch);
    ASSERT_GT(count, 0);
    const QStringList withMail = invoicesWithMail();
    ASSERT_FALSE(withMail.isEmpty());
    // A hold came for each notice with an address, so each was recorded before its end was handed
    // over.
    EXPECT_EQ(held, withMail.size()) << "each notice was recorded before its end";
    EXPECT_FALSE(allTexts().join('\n').contains(u("kan ha skickats"))) << allTexts().join('\n').toStdString();
    // The last log line counts every notice as waiting.
    EXPECT_EQ(allTexts().last().toStdString(),
              u("%1 e-aviseringar skickas vid nästa fakturering.").arg(withMail.size()).toStdString());

    SmtpServer server;
    nextRunOn(server);
    QStringList sent;
    for (const QJsonObject& m : server.messages())
        sent << partsOf(m)[1].toObject()["filename"].toString();
    QStringList expected;
    for (const QString& nr : withMail)
        expected << "Inv" + nr + ".html";
    // The next run sends each waiting notice once, in the order of the invoices in the payment
    // order.
    EXPECT_EQ(sent.join(' ').toStdString(), expected.join(' ').toStdString()) << "each once, in the order's order";
    EXPECT_EQ(QDir(filesRoot() + "e-aviseringar").entryList({"*.aviseringar"}, QDir::Files), QStringList());
}

// A payment order under the name of an earlier one (whose file has gone to the bank, maybe
// another company's) whose notices are still in their folder: the new order's notices are
// saved and mailed from a folder of their own, and the earlier ones stay as they were.
TEST_F(MailTest, AnOrderUnderAnEarlierOrdersNameKeepsItsNoticesApart)
{
    SmtpServer server;
    useServer(server);
    // This is the name the first payment order of the fixture's day gets, so the new order takes
    // the same name.
    const QString order = "BET_240315_1.txt";   // the fixture's day
    const QString earlier = filesRoot() + "e-aviseringar/" + order + "/";
    ASSERT_TRUE(QDir().mkpath(earlier));
    // Each invoice number 1001 to 1030 gets an earlier notice whose text is known.
    const auto kept = [](int nr) { return "<html><body>Faktura " + QByteArray::number(nr) + " till en tidigare kund</body></html>\r\n"; };
    for (int nr = 1001; nr <= 1030; ++nr) {
        QFile f(earlier + "Inv" + QString::number(nr) + ".html");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(kept(nr)) == kept(nr).size());
    }

    app::TData& data = connectedData();
    ASSERT_GT(data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1030)), 0);
    // The bank folder holds only the new order, under that same name.
    ASSERT_EQ(filesIn(toBgc()), QStringList{order});
    const QList<QJsonObject> got = server.messages();
    ASSERT_FALSE(got.isEmpty()) << server.errors().toStdString();
    for (const QJsonObject& m : got) {
        const QJsonArray parts = partsOf(m);
        ASSERT_EQ(parts.size(), 2);
        const QString name = parts[1]["filename"].toString();
        // The body is the new notice, not the earlier notice that has the same file name.
        EXPECT_FALSE(parts[0]["text"].toString().contains("tidigare kund")) << name.toStdString();
        // The new notices are saved under "<order> (2)/", and their sizes match what was sent.
        EXPECT_EQ(parts[1]["size"].toInt(), readBytes(filesRoot() + "e-aviseringar/" + order + " (2)/" + name).size());
    }
    // The earlier notices are left byte for byte as they were.
    for (int nr = 1001; nr <= 1030; ++nr)
        EXPECT_EQ(readBytes(earlier + "Inv" + QString::number(nr) + ".html"), kept(nr)) << nr;
}

// Without a journal no notice may go out: the order is published all the same, and the
// log says that its notices are not sent.
TEST_F(MailTest, NoticesThatCannotBeKeptAreNotSentAndTheOrderStands)
{
    SmtpServer server;
    useServer(server);
    QDir().mkpath(filesRoot());
    // A file named e-aviseringar stands where the notices' folder would be created, so no notice
    // can be saved.
    QFile blocker(filesRoot() + "e-aviseringar");   // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    app::TData& data = connectedData();
    const int count = data.SkapaAutoGiroUnderlag(*data.GetInvoicesInNumberInterval(1001, 1030));
    ASSERT_GT(count, 0);
    const QStringList files = filesIn(toBgc());
    ASSERT_EQ(files.size(), 1);
    // The payment order is still written, and its invoices are marked.
    EXPECT_EQ(printedOf(invoicesOf(files[0])), QStringList(count, QStringLiteral("1")));
    // No notice was sent.
    EXPECT_TRUE(server.messages().isEmpty());
    const QStringList errors = texts(app::kLogError);
    // One error line names the order and says its notices could not be saved and are not sent. The
    // reason follows after the colon.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const QString& e) {
        return e.startsWith(u("E-aviseringarna för betalningsunderlaget \"%1\" kunde inte sparas och skickas inte: ")
                                .arg(files[0]));
    })) << errors.join('\n').toStdString();
}
