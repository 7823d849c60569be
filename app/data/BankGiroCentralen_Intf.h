#pragma once
// The client side of Bankgirot's mandate download web service: SOAP 1.1, document/literal,
// at "/MvHWS/Downloader.asmx". Declared and tested; no action of the program calls it.
//
//   TDownloader_Proxy proxy;                 // Location: the service on Bankgirot's host
//   if (proxy.Logon(user, password) == 0) ...
//   QString mandates = proxy.Fetch();
//
// A call that cannot reach the service, an HTTP error, a SOAP fault, an answer that is not
// well-formed XML throughout or one without the expected result element raises
// ESOAPFault with the reason. Logon's credentials go over https alone, and never on to
// another server that a redirect names.
#include "platform/SysUtils.h"

#include <QPair>
#include <QString>
#include <QUuid>
#include <QVector>
#include <functional>
#include <memory>

namespace app {

class ESOAPFault : public platform::Exception {
public:
    using Exception::Exception;
};

// The service's identity as the program registers it.
extern const QUuid IID_Downloader;              // {E3CCD86F-1862-4AF4-BA03-D24B5737D8C2}
extern const QString kDownloaderInterfaceName;  // "Downloader"
extern const QString kDownloaderLibraryName;    // "BankGiroCentralen"
extern const QString kDownloaderNamespace;      // the target namespace, ends in "/webservices/"
extern const QString kDownloaderLocation;       // HTTPS, path "/MvHWS/Downloader.asmx"
// The largest answer a call takes (a mandate file of some 200 000 records); a larger one
// fails the call.
extern const qint64 kDownloaderMaxBytes;
// How much of an answer's text an error message quotes.
extern const int kDownloaderQuotedChars;

// The message properties of one call, in the order they are set.
using TMessageProperties = QVector<QPair<QString, QString>>;

class TDownloader_Proxy {
public:
    explicit TDownloader_Proxy(QString Location = kDownloaderLocation);
    virtual ~TDownloader_Proxy() = default;

    QString InterfaceName() const { return kDownloaderInterfaceName; }
    QString Location() const { return FLocation; }
    void SetLocation(const QString& Location) { FLocation = Location; }

    QString Fetch();
    int Query(bool test);
    int Logon(const QString& userName, const QString& password);

    // What every call of Operation sets before it is sent.
    TMessageProperties MessageProperties(const QString& Operation) const;

private:
    // Sends the operation with its parameters (name, text) and answers the text of its
    // result element.
    QString call(const QString& Operation, const QVector<QPair<QString, QString>>& Params);

    QString FLocation;
};

// What a reply's body holds: the text of the result element, or a fault.
struct TSoapAnswer {
    bool hasResult = false;
    QString result;
    bool fault = false;
    QString faultCode;
    QString faultString;
    QString parseError;
};

// Reads a SOAP 1.1 reply: the text of resultElement inside responseElement (namespace ns)
// of the envelope's body, or the body's fault; parseError (the parser's message and
// where) when the text is not well-formed XML up to its end, or why a text no reply can
// be is not parsed (bgc::XmlShapeProblem).
TSoapAnswer ReadSoapAnswer(const QByteArray& xml, const QString& ns, const QString& responseElement,
                           const QString& resultElement);

// The proxy classes registered by interface identifier.
using TProxyFactory = std::function<std::unique_ptr<TDownloader_Proxy>()>;
void RegisterProxyClass(const QUuid& Iid, TProxyFactory Factory);
void UnRegisterProxyClass(const QUuid& Iid);
// A new proxy of the class registered for Iid; empty when none is.
std::unique_ptr<TDownloader_Proxy> CreateProxy(const QUuid& Iid);

// TDownloader_Proxy registered for IID_Downloader while the object lives; the program
// holds one for its whole run. An explicit object, not a static one in this unit: the
// linker leaves out of the program a unit of a static library that nothing calls.
class TDownloaderRegistration {
public:
    TDownloaderRegistration();
    ~TDownloaderRegistration();
    TDownloaderRegistration(const TDownloaderRegistration&) = delete;
    TDownloaderRegistration& operator=(const TDownloaderRegistration&) = delete;
};

} // namespace app
