/*
 * Performs one HTTP or HTTPS exchange synchronously by running a local event loop. The loop ends
 * when the reply finishes, when an idle or overall timer aborts it, when the body grows past the
 * limit, or when the user stops it from the waiting state. A request that carries credentials uses
 * manual redirects, and each redirect is judged before the next request goes out; other requests
 * let Qt follow redirects. Flags set by the handlers then decide, in a fixed order, which single
 * error text the result carries.
 */
#include "app/data/HttpClient.h"

#include "platform/DialogService.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace app {

namespace {

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Rounds up to whole seconds: 1500 gives 2, 60000 gives 60.
int seconds(int ms)
{
    return (ms + 999) / 1000;
}

// Why a certificate was not accepted, in Swedish, with Qt's own words after it.
QString certificateProblem(const QSslError& e)
{
    QString why;
    switch (e.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        why = QString::fromUtf8("certifikatet är självsignerat och inte betrott");
        break;
    case QSslError::HostNameMismatch:
        why = QString::fromUtf8("certifikatet är utfärdat för ett annat namn än serverns");
        break;
    case QSslError::CertificateExpired:
        why = QString::fromUtf8("certifikatet har gått ut");
        break;
    case QSslError::CertificateNotYetValid:
        why = QString::fromUtf8("certifikatet gäller ännu inte");
        break;
    case QSslError::CertificateRevoked:
        why = QString::fromUtf8("certifikatet har återkallats");
        break;
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        why = QString::fromUtf8("certifikatets utfärdare är inte betrodd");
        break;
    default:
        why = QString::fromUtf8("certifikatet kunde inte kontrolleras");
        break;
    }
    return QStringLiteral("%1 (%2)").arg(why, e.errorString());
}

} // namespace

THttpResult HttpTransfer(const THttpRequest& Request)
{
    THttpResult result;
    const QString scheme = Request.url.scheme().toLower();
    // Checked before anything is sent; the result then keeps status 0.
    if (!Request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.errorText = QStringLiteral("Ogiltig adress: \"%1\".").arg(Request.url.toString());
        return result;
    }
    // Credentials are refused for plain http before any connection is made.
    if (Request.carriesCredentials && !isHttps(Request.url)) {
        result.errorText = QString::fromUtf8("Inloggningsuppgifter skickas bara över en krypterad förbindelse (https), "
                                             "inte till \"%1\".")
                               .arg(Request.url.toString());
        return result;
    }

    QNetworkAccessManager manager;
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(Request.idleTimeoutMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(Request.deadlineMs);
    bool timedOut = false;
    bool pastDeadline = false;
    bool tooLarge = false;
    bool stopped = false;
    QUrl refusedRedirect;
    QStringList certificateProblems;
    std::unique_ptr<QNetworkReply> reply;
    std::unique_ptr<platform::Waiting> waiting;

    // The idle timer is restarted by each arrival of data or upload progress. When it expires, it
    // aborts whichever reply is current, which is why reply is captured by reference: it is
    // replaced on each redirect.
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // Started once, for the first request, and left running across redirects, so it bounds the
    // whole exchange.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        reply->abort();
    });

    // A redirect that keeps credentials on their server is followed here, one request at
    // a time, so that none leaves before it is judged.
    QUrl url = Request.url;
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(url);
        for (const auto& [name, value] : Request.headers)
            request.setRawHeader(name, value);
        // A redirect to plain HTTP from HTTPS is not followed (Qt's default), others are.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             Request.carriesCredentials ? QNetworkRequest::ManualRedirectPolicy
                                                        : QNetworkRequest::NoLessSafeRedirectPolicy);
        // The server's certificate must verify, whatever a default elsewhere says: there
        // is no way to turn that off.
        QSslConfiguration tls = request.sslConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);

        // Only the last response's body and certificate problems are kept.
        result.body.clear();
        certificateProblems.clear();
        // Resetting deletes the previous reply along with its connections, so its signals no
        // longer reach the loop.
        reply.reset(manager.sendCustomRequest(request, Request.method, Request.body));
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            idle.start();
            result.body += reply->readAll();
            // The check comes after appending, so the body may already hold somewhat more than
            // maxBytes when the abort happens.
            if (result.body.size() > Request.maxBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&] { idle.start(); });
        QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
            for (const QSslError& e : errors)
                certificateProblems << certificateProblem(e);
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

        // If the reply is already finished, no wait is shown and the loop does not run.
        if (!reply->isFinished()) {
            // The waiting state is begun once and kept across redirects. Its stop callback aborts
            // the current reply unless that reply has already finished.
            if (!waiting)
                waiting = platform::dialogService().beginWait(
                    {Request.waitText.isEmpty()
                         ? QString::fromUtf8("Väntar på svar från %1...").arg(Request.url.host())
                         : Request.waitText},
                    [&] {
                        if (!reply || reply->isFinished())
                            return;
                        stopped = true;
                        reply->abort();
                    });
            idle.start();
            if (!deadline.isActive())
                deadline.start();
            // The reply may finish while the waiting state is being shown, and running the loop
            // after finished was emitted would wait until a timer fired. Without a waiting object,
            // user input is held back while the loop runs.
            if (!reply->isFinished())
                loop.exec(waiting ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        }
        idle.stop();
        // An aborted reply is closed: there is nothing more to read.
        if (reply->isOpen())
            result.body += reply->readAll();

        // Without credentials, Qt has already followed redirects, so one pass is enough; an
        // aborted exchange is never followed any further.
        if (!Request.carriesCredentials || stopped || timedOut || pastDeadline || tooLarge)
            break;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // Only a 3xx status with a redirect target leads on.
        if (status < 300 || status > 399 || target.isEmpty())
            break;
        const QUrl next = url.resolved(target);
        if (!isHttps(next) || next.host().compare(Request.url.host(), Qt::CaseInsensitive) != 0
            || next.port(443) != Request.url.port(443)) {
            refusedRedirect = next;
            break;
        }
        // Only a redirect that keeps the request as it is (307, 308) is followed.
        if ((status != 307 && status != 308) || redirects >= 5)
            break;
        // Reached only for a 307 or 308 within five followed redirects. A 301, 302 or 303, or a
        // sixth redirect, ends the loop, and its 3xx status becomes the error.
        url = next;
    }
    deadline.stop();
    waiting.reset();

    // Taken from the last reply, so an unfollowed or refused redirect reports its 3xx status.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The causes are checked in this order, so a stop, timeout or size limit is reported instead
    // of the abort error Qt gives for it. An empty reason phrase would leave "500 ."; the replace
    // turns that into "500.".
    if (stopped)
        result.errorText = QString::fromUtf8("Hämtningen avbröts.");
    else if (timedOut)
        result.errorText = QStringLiteral("Servern svarade inte inom %1 sekunder.").arg(seconds(Request.idleTimeoutMs));
    else if (pastDeadline)
        result.errorText = QString::fromUtf8("Servern hade inte svarat färdigt efter %1 sekunder.")
                               .arg(seconds(Request.deadlineMs));
    else if (tooLarge)
        result.errorText = QString::fromUtf8("Svaret är större än %1 byte.").arg(Request.maxBytes);
    else if (!refusedRedirect.isEmpty())
        result.errorText = QString::fromUtf8("Servern skickade vidare till \"%1\", men inloggningsuppgifter skickas inte "
                                             "vidare till en annan server.")
                               .arg(refusedRedirect.toString());
    else if (result.status != 0 && (result.status < 200 || result.status > 299))
        result.errorText = QStringLiteral("Servern svarade %1 %2.")
                               .arg(result.status)
                               .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                               .replace(QStringLiteral(" ."), QStringLiteral("."));
    else if (!certificateProblems.isEmpty())
        result.errorText = QString::fromUtf8("Serverns certifikat godtogs inte: %1.").arg(certificateProblems.join(QStringLiteral("; ")));
    else if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        result.errorText = QString::fromUtf8("Den krypterade förbindelsen kunde inte upprättas (%1).").arg(reply->errorString());
    else if (reply->error() != QNetworkReply::NoError)
        result.errorText = reply->errorString();
    else if (result.status == 0)
        result.errorText = QStringLiteral("Servern svarade inte.");
    return result;
}

} // namespace app
