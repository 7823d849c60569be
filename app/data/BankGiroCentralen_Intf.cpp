/*
 * Builds SOAP 1.1 requests for the Downloader service, sends them through HttpTransfer and turns
 * the replies into text or an ESOAPFault. Each call asks MessageProperties for the operation's
 * namespace, action, element names and location. It wraps the parameters with requestEnvelope and
 * hands the reply body to ReadSoapAnswer. Fetch returns that result as text; Query and Logon pass
 * it through integerResult to get an integer. A process-wide table maps interface identifiers to
 * proxy factories: TDownloaderRegistration adds and removes the Downloader entry, and CreateProxy
 * builds proxies from it.
 */
#include "app/data/BankGiroCentralen_Intf.h"

#include "app/data/HttpClient.h"
#include "engine/BGCXmlDocument.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace app {

const QUuid IID_Downloader(QStringLiteral("{E3CCD86F-1862-4AF4-BA03-D24B5737D8C2}"));
const QString kDownloaderInterfaceName = QStringLiteral("Downloader");
const QString kDownloaderLibraryName = QStringLiteral("BankGiroCentralen");
const QString kDownloaderNamespace = QStringLiteral("http://www.bankgirot.se/webservices/");
const QString kDownloaderLocation = QStringLiteral("https://ws.bankgirot.se/MvHWS/Downloader.asmx");
// 16 << 20 is 16 777 216 bytes, that is 16 MiB.
const qint64 kDownloaderMaxBytes = qint64(16) << 20;
const int kDownloaderQuotedChars = 200;

namespace {

const QString kSoapEnvelope = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kWsdlFile = QStringLiteral("Downloader.wsdl");

// The start of a server's text for a message: a whole answer would flood the log.
QString quoted(const QString& text)
{
    // Text of at most 200 characters is returned whole; longer text is cut to 200 and gets an
    // ellipsis.
    if (text.size() <= kDownloaderQuotedChars)
        return text;
    qsizetype n = kDownloaderQuotedChars;
    // Cutting right after a high surrogate would split a character in two, so the cut moves back
    // one: if the 200th unit is a high surrogate, only 199 units are kept.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QString::fromUtf8("…");
}

// Searches the ordered pairs in turn, so the first pair with that name wins; a name that is not
// there gives an empty string.
QString valueOf(const TMessageProperties& props, const QString& name)
{
    for (const auto& [key, value] : props)
        if (key == name)
            return value;
    return {};
}

// Builds soap:Envelope, soap:Body and then the operation element, with one text child per
// parameter in the order given, all in ns.
QByteArray requestEnvelope(const QString& element, const QString& ns, const QVector<QPair<QString, QString>>& params)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeNamespace(kSoapEnvelope, QStringLiteral("soap"));
    w.writeStartElement(kSoapEnvelope, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapEnvelope, QStringLiteral("Body"));
    // ns becomes the default namespace before the operation element starts, so the operation and
    // its parameters carry no prefix.
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, element);
    for (const auto& [name, value] : params)
        w.writeTextElement(ns, name, value);
    // Three closings, one each for the operation element, Body and Envelope.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

} // namespace

TSoapAnswer ReadSoapAnswer(const QByteArray& xml, const QString& ns, const QString& responseElement,
                           const QString& resultElement)
{
    TSoapAnswer answer;
    // A text that bgc::XmlShapeProblem rejects never reaches the stream reader; its reason becomes
    // parseError and nothing else is set.
    if (const std::optional<QString> hostile = bgc::XmlShapeProblem(xml)) {
        answer.parseError = *hostile;
        return answer;
    }
    QXmlStreamReader r(xml);
    // There are three stages. Elements are walked until the envelope's Body starts. Body's
    // children are then checked until a Fault or the response element turns up. After that, that
    // element's descendants are searched.
    bool inBody = false;
    bool inResponse = false;
    bool inFault = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = r.name();
        // Before Body, start elements are only checked and not skipped, so the reader descends
        // into Envelope and finds Body there.
        if (!inBody) {
            inBody = r.namespaceUri() == kSoapEnvelope && name == QLatin1String("Body");
        } else if (!inResponse && !inFault) {
            if (r.namespaceUri() == kSoapEnvelope && name == QLatin1String("Fault")) {
                inFault = answer.fault = true;
            } else if (r.namespaceUri() == ns && name == responseElement) {
                inResponse = true;
            } else {
                // Any other child of Body is skipped together with its whole subtree.
                r.skipCurrentElement();
            }
        } else if (inFault) {
            // SOAP 1.1 fault parts are unqualified.
            if (name == QLatin1String("faultcode"))
                answer.faultCode = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else if (name == QLatin1String("faultstring"))
                answer.faultString = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else
                r.skipCurrentElement();
        } else if (name == resultElement && !answer.hasResult) {
            // Only the first result element counts. IncludeChildElements gives the joined text of
            // nested elements instead of an error.
            answer.result = r.readElementText(QXmlStreamReader::IncludeChildElements);
            answer.hasResult = true;
        } else {
            r.skipCurrentElement();
        }
    }
    // The whole document is read: a result or fault followed by a cut or by junk is no
    // answer at all.
    if (r.hasError()) {
        // A fresh answer replaces the one built so far, so a result or fault read before the error
        // is dropped and only parseError is set.
        TSoapAnswer broken;
        broken.parseError = QStringLiteral("%1 (rad %2, kolumn %3)")
                                .arg(r.errorString())
                                .arg(r.lineNumber())
                                .arg(r.columnNumber());
        return broken;
    }
    return answer;
}

namespace {

// The table is constructed on first use, so a registration made from any object's constructor
// finds it ready, whatever order static objects are built in.
QHash<QUuid, TProxyFactory>& proxyClasses()
{
    static QHash<QUuid, TProxyFactory> classes;
    return classes;
}

} // namespace

TDownloaderRegistration::TDownloaderRegistration()
{
    RegisterProxyClass(IID_Downloader, [] { return std::make_unique<TDownloader_Proxy>(); });
}

// Removes the entry again; after that, CreateProxy for IID_Downloader returns an empty pointer.
TDownloaderRegistration::~TDownloaderRegistration()
{
    UnRegisterProxyClass(IID_Downloader);
}

TDownloader_Proxy::TDownloader_Proxy(QString Location)
    : FLocation(std::move(Location))
{
}

// For Operation "Fetch", Action is the namespace followed by "Fetch" and the output name is
// "FetchResponse"; the remap entries are the same for every operation.
TMessageProperties TDownloader_Proxy::MessageProperties(const QString& Operation) const
{
    const QString& ns = kDownloaderNamespace;
    return {
        {QStringLiteral("Action"), ns + Operation},
        {QStringLiteral("Location"), FLocation},
        {QStringLiteral("remap_Fetch"), ns + QStringLiteral("Fetch")},
        {QStringLiteral("remap_Logon"), ns + QStringLiteral("Logon")},
        {QStringLiteral("remap_Query"), ns + QStringLiteral("Query")},
        {QStringLiteral("SOAPInputNameOverride"), Operation},
        {QStringLiteral("SOAPOutputNameOverride"), Operation + QStringLiteral("Response")},
        {QStringLiteral("Style"), QStringLiteral("document")},
        {QStringLiteral("TargetNamespace"), ns},
        {QStringLiteral("Type"), QStringLiteral("SOAP")},
        {QStringLiteral("Use"), QStringLiteral("literal")},
        {QStringLiteral("Wsdl"), kWsdlFile},
    };
}

QString TDownloader_Proxy::call(const QString& Operation, const QVector<QPair<QString, QString>>& Params)
{
    // Namespace, element names, location and action are all read back from MessageProperties, so
    // the message sent cannot differ from the properties.
    const TMessageProperties props = MessageProperties(Operation);
    const QString ns = valueOf(props, QStringLiteral("TargetNamespace"));
    const QString responseElement = valueOf(props, QStringLiteral("SOAPOutputNameOverride"));
    // For example, "Logon" expects a "LogonResult" element inside "LogonResponse".
    const QString resultElement = Operation + QStringLiteral("Result");

    THttpRequest request;
    request.url = QUrl(valueOf(props, QStringLiteral("Location")));
    request.method = "POST";
    request.headers = {
        {"Content-Type", "text/xml; charset=utf-8"},
        {"SOAPAction", '"' + valueOf(props, QStringLiteral("Action")).toUtf8() + '"'},
    };
    request.body = requestEnvelope(valueOf(props, QStringLiteral("SOAPInputNameOverride")), ns, Params);
    // Only Logon is marked as carrying credentials; Fetch and Query are not.
    request.carriesCredentials = Operation == QLatin1String("Logon");
    request.maxBytes = kDownloaderMaxBytes;
    request.waitText = QString::fromUtf8("Väntar på svar från Bankgirots tjänst för medgivanden...");
    const THttpResult reply = HttpTransfer(request);

    const QString where = QStringLiteral("%1.%2 (%3)").arg(kDownloaderInterfaceName, Operation, FLocation);
    const TSoapAnswer answer = ReadSoapAnswer(reply.body, ns, responseElement, resultElement);
    // A fault is only set when the whole reply parsed, and it is checked before the transfer's
    // status. So a failed transfer whose body is a well-formed fault reports the faultstring and
    // faultcode, each cut to 200 characters. The transfer's own error text comes next, and the
    // parse and missing-result errors are reported only for a good transfer.
    if (answer.fault)
        throw ESOAPFault(QStringLiteral("%1: %2 [%3]").arg(where, quoted(answer.faultString), quoted(answer.faultCode)));
    if (!reply.ok())
        throw ESOAPFault(QStringLiteral("%1: %2").arg(where, reply.errorText));
    if (!answer.parseError.isEmpty())
        throw ESOAPFault(QStringLiteral("%1: svaret ger ingen %2, det är ingen felfri XML (%3).")
                             .arg(where, resultElement, answer.parseError));
    if (!answer.hasResult)
        throw ESOAPFault(QStringLiteral("%1: svaret saknar %2.").arg(where, resultElement));
    return answer.result;
}

namespace {

// Trims the whitespace, then needs the whole text to be a base-10 int: " 0\n" gives 0, while "0x1"
// or an empty text raises with the text quoted.
int integerResult(const QString& operation, const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw ESOAPFault(QStringLiteral("%1.%2: svaret \"%3\" är inget heltal.").arg(kDownloaderInterfaceName, operation, quoted(text)));
    return value;
}

} // namespace

QString TDownloader_Proxy::Fetch()
{
    // Fetch sends no parameters and returns the result text exactly as it came.
    return call(QStringLiteral("Fetch"), {});
}

int TDownloader_Proxy::Query(bool test)
{
    const QString op = QStringLiteral("Query");
    // The flag goes out as the text "true" or "false".
    return integerResult(op, call(op, {{QStringLiteral("test"), test ? QStringLiteral("true") : QStringLiteral("false")}}));
}

int TDownloader_Proxy::Logon(const QString& userName, const QString& password)
{
    const QString op = QStringLiteral("Logon");
    // Parameters go out in this order, userName before password.
    return integerResult(op, call(op, {{QStringLiteral("userName"), userName}, {QStringLiteral("password"), password}}));
}

void RegisterProxyClass(const QUuid& Iid, TProxyFactory Factory)
{
    // insert replaces any factory already registered for the same identifier.
    proxyClasses().insert(Iid, std::move(Factory));
}

void UnRegisterProxyClass(const QUuid& Iid)
{
    proxyClasses().remove(Iid);
}

std::unique_ptr<TDownloader_Proxy> CreateProxy(const QUuid& Iid)
{
    const auto it = proxyClasses().constFind(Iid);
    // An unregistered identifier gives nullptr; otherwise each call builds a new proxy.
    return it == proxyClasses().constEnd() ? nullptr : (*it)();
}

} // namespace app
