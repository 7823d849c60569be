// The mandate download service's client against a SOAP endpoint on loopback (HTTPS with a
// certificate the test trusts): the requests it sends, the results it reads, the faults
// it raises and where its credentials may go.
#include "app/data/BankGiroCentralen_Intf.h"
#include "tests/HttpTestServer.h"
#include "tests/TlsTestCert.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace app;
using agxtest::HttpTestServer;
using agxtest::TlsTestCert;

namespace {

const QByteArray kPath = "/MvHWS/Downloader.asmx";
const QString kEnv = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

QByteArray envelope(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>"
           + inner + "</soap:Body></soap:Envelope>";
}

QByteArray response(const QByteArray& op, const QByteArray& result)
{
    return envelope("<" + op + "Response xmlns=\"" + kDownloaderNamespace.toUtf8() + "\"><" + op + "Result>" + result
                    + "</" + op + "Result></" + op + "Response>");
}

// A Fetch reply of `size` bytes whose envelope declares 97 namespaces more (as many as its
// response leaves room for), with names of `length` characters that differ only at their
// end, and whose body holds after the response elements that each carry an attribute of
// one local name under every one of them.
QByteArray prefixedAttributesReply(qsizetype size, qsizetype length)
{
    QByteArray declarations;
    QByteArray element = "<e";
    for (int p = 0; p < 97; ++p) {
        const QByteArray prefix = 'p' + QByteArray::number(p).rightJustified(2, '0');
        declarations += " xmlns:" + prefix + "=\"" + QByteArray(length - 3, 'u') + prefix + '"';
        element += ' ' + prefix + ":a=\"\"";
    }
    element += "/>\n";
    QByteArray reply = response("Fetch", "&lt;medgivanden/&gt;").replace("<soap:Envelope", "<soap:Envelope" + declarations);
    const qsizetype at = reply.indexOf("</soap:Body>");
    QByteArray elements;
    while (reply.size() + elements.size() + element.size() <= size)
        elements += element;
    return reply.insert(at, elements + QByteArray(size - reply.size() - elements.size(), ' '));
}

// A Fetch reply of `size` bytes whose result is a text of mandates.
QByteArray plainReply(qsizetype size)
{
    const QByteArray mandate = "&lt;MedgivandeViaHemsida&gt;&lt;Bankgironr&gt;0050501055&lt;/Bankgironr&gt;"
                               "&lt;Betalares_x0020_Namn&gt;Åsa Öberg&lt;/Betalares_x0020_Namn&gt;"
                               "&lt;/MedgivandeViaHemsida&gt;\n";
    const qsizetype frame = response("Fetch", {}).size();
    QByteArray text;
    while (frame + text.size() + mandate.size() <= size)
        text += mandate;
    return response("Fetch", text + QByteArray(size - frame - text.size(), ' '));
}

HttpTestServer::Answer xmlAnswer(int status, const QByteArray& body)
{
    return {status, body, "text/xml; charset=utf-8", -1};
}

// The operation element of a request body and its parameters, by name.
struct SentCall {
    QString element;
    QString ns;
    QMap<QString, QString> params;
};

SentCall parse(const QByteArray& body)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(body, true));
    const QDomElement env = doc.documentElement();
    EXPECT_EQ(env.namespaceURI(), kEnv);
    EXPECT_EQ(env.localName(), "Envelope");
    const QDomElement bodyEl = env.firstChildElement();
    EXPECT_EQ(bodyEl.localName(), "Body");
    const QDomElement op = bodyEl.firstChildElement();
    SentCall call{op.localName(), op.namespaceURI(), {}};
    for (QDomElement p = op.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        EXPECT_EQ(p.namespaceURI(), kDownloaderNamespace) << p.localName().toStdString();
        call.params[p.localName()] = p.text();
    }
    return call;
}

class DownloaderProxyTest : public ::testing::Test {
protected:
    TlsTestCert cert;
    TlsTestCert::TrustScope trust{cert};
    HttpTestServer server{cert.serverConfiguration()};
    TDownloader_Proxy proxy{QString::fromUtf8(server.url(kPath))};
};

} // namespace

TEST(DownloaderProxyDeclaration, IsRegisteredForItsInterfaceAndAddressesTheServicePath)
{
    EXPECT_EQ(CreateProxy(IID_Downloader), nullptr) << "registered only while the program runs";
    const TDownloaderRegistration registration;
    const std::unique_ptr<TDownloader_Proxy> proxy = CreateProxy(IID_Downloader);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->InterfaceName(), "Downloader");
    EXPECT_EQ(IID_Downloader, QUuid(QStringLiteral("{E3CCD86F-1862-4AF4-BA03-D24B5737D8C2}")));
    const QUrl location(proxy->Location());
    EXPECT_EQ(location.scheme(), "https");
    EXPECT_EQ(location.path(), "/MvHWS/Downloader.asmx");
    EXPECT_TRUE(kDownloaderNamespace.endsWith("/webservices/"));
    EXPECT_EQ(CreateProxy(QUuid::createUuid()), nullptr);
}

TEST(DownloaderProxyDeclaration, SetsTheMessagePropertiesInOrder)
{
    TDownloader_Proxy proxy(QStringLiteral("https://host.example/MvHWS/Downloader.asmx"));
    const TMessageProperties props = proxy.MessageProperties(QStringLiteral("Query"));
    QStringList names;
    for (const auto& [name, value] : props)
        names << name;
    EXPECT_EQ(names, QStringList({"Action", "Location", "remap_Fetch", "remap_Logon", "remap_Query",
                                  "SOAPInputNameOverride", "SOAPOutputNameOverride", "Style", "TargetNamespace",
                                  "Type", "Use", "Wsdl"}));
    EXPECT_EQ(props[0].second, kDownloaderNamespace + "Query");
    EXPECT_EQ(props[1].second, "https://host.example/MvHWS/Downloader.asmx");
    EXPECT_EQ(props[3].second, kDownloaderNamespace + "Logon");
    EXPECT_EQ(props[5].second, "Query");
    EXPECT_EQ(props[6].second, "QueryResponse");
    EXPECT_EQ(props[7].second, "document");
    EXPECT_EQ(props[9].second, "SOAP");
    EXPECT_EQ(props[10].second, "literal");
}

TEST_F(DownloaderProxyTest, LogonSendsItsParametersAsDocumentLiteralAndReadsTheResult)
{
    server.answer(kPath, xmlAnswer(200, response("Logon", " 7 ")));
    EXPECT_EQ(proxy.Logon(QStringLiteral("anna"), QString::fromUtf8("lö<s>&\"en")), 7);

    ASSERT_EQ(server.requests().size(), 1);
    const HttpTestServer::Request& r = server.requests().first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, kPath);
    EXPECT_EQ(r.headers.value("soapaction"), '"' + kDownloaderNamespace.toUtf8() + "Logon\"");
    EXPECT_TRUE(r.headers.value("content-type").startsWith("text/xml")) << r.headers.value("content-type").data();
    const SentCall call = parse(r.body);
    EXPECT_EQ(call.element, "Logon");
    EXPECT_EQ(call.ns, kDownloaderNamespace);
    EXPECT_EQ(call.params.keys(), QStringList({"password", "userName"}));
    EXPECT_EQ(call.params["userName"], "anna");
    EXPECT_EQ(call.params["password"], QString::fromUtf8("lö<s>&\"en"));
}

TEST_F(DownloaderProxyTest, QueryAndFetchSendTheirParametersAndReadTheirResults)
{
    server.answer(kPath, xmlAnswer(200, response("Query", "3")));
    EXPECT_EQ(proxy.Query(true), 3);
    EXPECT_EQ(proxy.Query(false), 3);
    server.answer(kPath, xmlAnswer(200, response("Fetch", "&lt;medgivanden antal=&quot;2&quot;/&gt;")));
    EXPECT_EQ(proxy.Fetch(), "<medgivanden antal=\"2\"/>");

    ASSERT_EQ(server.requests().size(), 3);
    const SentCall first = parse(server.requests()[0].body);
    EXPECT_EQ(first.element, "Query");
    EXPECT_EQ(first.params, (QMap<QString, QString>{{"test", "true"}}));
    EXPECT_EQ(parse(server.requests()[1].body).params["test"], "false");
    const SentCall fetch = parse(server.requests()[2].body);
    EXPECT_EQ(fetch.element, "Fetch");
    EXPECT_TRUE(fetch.params.isEmpty());
    EXPECT_EQ(server.requests()[2].headers.value("soapaction"), '"' + kDownloaderNamespace.toUtf8() + "Fetch\"");
}

TEST_F(DownloaderProxyTest, FaultsAndBrokenAnswersRaiseWithTheirReason)
{
    const struct {
        const char* what;
        HttpTestServer::Answer answer;
        const char* reason;   // part of the message
    } cases[] = {
        {"SOAP fault",
         xmlAnswer(500, envelope("<soap:Fault><faultcode>soap:Client</faultcode>"
                                 "<faultstring>Felaktigt lösenord</faultstring></soap:Fault>")),
         "Felaktigt lösenord [soap:Client]"},
        {"HTTP error without SOAP", {404, "no such service", "text/plain", -1}, "404"},
        {"result element missing", xmlAnswer(200, envelope("<LogonResponse xmlns=\"" + kDownloaderNamespace.toUtf8()
                                                           + "\"/>")),
         "LogonResult"},
        {"other operation's answer", xmlAnswer(200, response("Query", "0")), "LogonResult"},
        {"response in another namespace",
         xmlAnswer(200, envelope("<LogonResponse xmlns=\"urn:other\"><LogonResult>0</LogonResult></LogonResponse>")),
         "LogonResult"},
        {"no integer", xmlAnswer(200, response("Logon", "OK")), "inget heltal"},
        // What a server says is quoted by its start alone.
        {"a long text for an integer", xmlAnswer(200, response("Logon", "OK" + QByteArray(1 << 20, 'x'))),
         "svaret \"OKxxx"},
        {"a long fault",
         xmlAnswer(500, envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Fel"
                                 + QByteArray(1 << 20, 'y') + "</faultstring></soap:Fault>")),
         "Downloader.Logon"},
        {"an answer beyond the limit",
         xmlAnswer(200, response("Logon", "0" + QByteArray(kDownloaderMaxBytes, ' '))),
         "Svaret är större än 16777216 byte."},
        {"not XML", xmlAnswer(200, "<html>proxy error"), "LogonResult"},
        {"cut off", {200, response("Logon", "0"), "text/xml", 40}, "Downloader.Logon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer(kPath, c.answer);
        try {
            proxy.Logon(QStringLiteral("u"), QStringLiteral("p"));
            ADD_FAILURE() << "no exception";
        } catch (const ESOAPFault& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Downloader.Logon")) << e.message().toStdString();
            EXPECT_LT(e.message().size(), 1000) << e.message().left(1000).toStdString();
        }
    }
}

// A result read before the document turned out broken is no result: a cut answer, junk
// after it or an entity bomb gave "no mandates" as a success. A reply no answer of the
// service can be (more attributes on one element than any carries) is not parsed at all.
TEST_F(DownloaderProxyTest, DamagedAnswerIsAnErrorCarryingTheParsersMessage)
{
    const QByteArray whole = response("Fetch", "&lt;medgivanden/&gt;");
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE soap:Envelope [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><FetchResponse xmlns=\""
        + kDownloaderNamespace.toUtf8() + "\"><FetchResult>&e;</FetchResult></FetchResponse></soap:Body></soap:Envelope>";
    QByteArray many;
    for (int i = 0; i < 200; ++i)
        many += " a" + QByteArray::number(i) + "=\"\"";
    const struct {
        const char* what;
        QByteArray body;   // sent whole, with its own length
    } cases[] = {
        {"cut inside the result", whole.left(whole.indexOf("<FetchResult>") + 20)},
        {"cut after the result", whole.left(whole.indexOf("</FetchResult>") + 14)},
        {"junk after the result", whole.left(whole.indexOf("</FetchResult>") + 14) + "<<junk"
                                      + whole.mid(whole.indexOf("</FetchResult>") + 14)},
        {"junk after the envelope", whole + "</soap:Envelope>"},
        {"entity bomb", bomb},
        {"an element with more attributes than any reply carries",
         response("Fetch", "&lt;medgivanden/&gt;").replace("<FetchResult>", "<FetchResult" + many + ">")},
        {"namespace names longer than any reply declares", prefixedAttributesReply(20000, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer(kPath, xmlAnswer(200, c.body));
        try {
            const QString result = proxy.Fetch();
            ADD_FAILURE() << "no exception, the result \"" << result.left(40).toStdString() << "\"";
        } catch (const ESOAPFault& e) {
            EXPECT_TRUE(e.message().startsWith("Downloader.Fetch")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u8"ingen felfri XML")) << e.message().toStdString();
        }
    }
    server.answer(kPath, xmlAnswer(200, whole));
    EXPECT_EQ(proxy.Fetch(), "<medgivanden/>");
}

// A reply is read in time that grows with its bytes, whatever names its namespaces carry:
// Qt's reader compares the namespace names of every pair of an element's attributes of one
// local name, so that long names alike up to their end made a reply of 1 MB cost it 34
// times a plain one, and growing as the square of the size. Such a reply is refused
// unread; one of names as long as may be costs less than twice one of short names. Best
// of three, against the load of a shared machine.
TEST(DownloaderReply, LongNamespaceNamesCostNoMoreThanAPlainReplyOfTheSameSize)
{
    const qsizetype size = 1 << 20;
    const QByteArray plain = plainReply(size);
    const QByteArray hostile = prefixedAttributesReply(size, 5000);
    const QByteArray longest = prefixedAttributesReply(size, 41);   // with the envelope's two, 4 059 characters
    const QByteArray shortest = prefixedAttributesReply(size, 3);
    for (const QByteArray* reply : {&plain, &hostile, &longest, &shortest})
        ASSERT_EQ(reply->size(), size);
    const auto best = [](const QByteArray& xml, bool refused) {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            const TSoapAnswer answer = ReadSoapAnswer(xml, kDownloaderNamespace, QStringLiteral("FetchResponse"),
                                                      QStringLiteral("FetchResult"));
            fastest = std::min(fastest, timer.nsecsElapsed());
            if (refused)
                EXPECT_TRUE(answer.parseError.contains(u8"namnrymder med namn på fler än 4096 tecken"))
                    << answer.parseError.toStdString();
            else
                EXPECT_TRUE(answer.hasResult && answer.parseError.isEmpty()) << answer.parseError.toStdString();
        }
        return double(std::max<qint64>(fastest, 1));
    };
    const double forPlain = best(plain, false);
    const double forHostile = best(hostile, true);
    EXPECT_LT(forHostile / forPlain, 5.0) << forHostile / 1e6 << " ms for the long names, " << forPlain / 1e6
                                          << " ms for the plain reply";
    const double forLongest = best(longest, false);
    const double forShortest = best(shortest, false);
    EXPECT_LT(forLongest / forShortest, 2.0) << forLongest / 1e6 << " ms for the longest names allowed, "
                                             << forShortest / 1e6 << " ms for short names";
}

// The user name and password leave only over TLS and only to the server they were meant
// for: never over plain HTTP, never again after a redirect to another server.
TEST_F(DownloaderProxyTest, LogonCredentialsGoOverHttpsToTheirOwnServerAlone)
{
    HttpTestServer plain;
    plain.answer(kPath, xmlAnswer(200, response("Logon", "0")));
    TDownloader_Proxy overHttp(QString::fromUtf8(plain.url(kPath)));
    try {
        overHttp.Logon(QStringLiteral("anna"), QStringLiteral("hemligt"));
        ADD_FAILURE() << "logged on over plain HTTP";
    } catch (const ESOAPFault& e) {
        EXPECT_TRUE(e.message().contains(u8"Inloggningsuppgifter skickas bara över en krypterad förbindelse (https)"))
            << e.message().toStdString();
    }
    EXPECT_TRUE(plain.requests().isEmpty());
    // What carries no credentials may still use it.
    plain.answer(kPath, xmlAnswer(200, response("Query", "2")));
    EXPECT_EQ(overHttp.Query(false), 2);

    // The same certificate serves the other name, so only the redirect decides.
    HttpTestServer other(cert.serverConfiguration());
    other.answer(kPath, xmlAnswer(200, response("Logon", "0")));
    const QByteArray elsewhere = "https://localhost:" + QByteArray::number(other.port()) + kPath;
    // Another name on the same scheme and port: only the host tells it from this server
    // (here it even reaches this server).
    const QByteArray otherName = "https://localhost:" + QByteArray::number(server.port()) + kPath;
    server.answer(kPath, xmlAnswer(200, response("Logon", "5")));
    const struct {
        const char* what;
        QByteArray location;
        bool follows;
    } cases[] = {
        {"another server", elsewhere, false},
        {"another host on the same port", otherName, false},
        {"the same server", server.url(kPath), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer("/old", {307, "moved", "text/plain", -1, {"Location: " + c.location}});
        const qsizetype before = server.countFor(kPath);
        TDownloader_Proxy redirected(QString::fromUtf8(server.url("/old")));
        try {
            EXPECT_EQ(redirected.Logon(QStringLiteral("anna"), QStringLiteral("hemligt")), 5);
            EXPECT_TRUE(c.follows) << "followed";
        } catch (const ESOAPFault& e) {
            EXPECT_FALSE(c.follows) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.location))) << e.message().toStdString();
        }
        EXPECT_EQ(server.countFor(kPath) - before, c.follows ? 1 : 0);
        if (c.follows) {
            EXPECT_EQ(parse(server.requests().back().body).params["password"], "hemligt");
        }
    }
    EXPECT_TRUE(other.requests().isEmpty());
}

TEST(DownloaderProxyTransport, UnreachableServiceRaises)
{
    TDownloader_Proxy proxy(HttpTestServer::unreachableUrl("/MvHWS/Downloader.asmx"));
    EXPECT_THROW(proxy.Fetch(), ESOAPFault);
}
