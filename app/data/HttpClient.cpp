#include "app/data/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <memory>

namespace app {

THttpResult HttpTransfer(const THttpRequest& Request)
{
    THttpResult result;
    const QString scheme = Request.url.scheme().toLower();
    if (!Request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.errorText = QStringLiteral("Ogiltig adress: \"%1\".").arg(Request.url.toString());
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(Request.url);
    for (const auto& [name, value] : Request.headers)
        request.setRawHeader(name, value);
    // A redirect to plain HTTP from HTTPS is not followed (Qt's default), others are.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The server's certificate must verify, whatever a default elsewhere says: there is no
    // way to turn that off.
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    std::unique_ptr<QNetworkReply> reply(
        manager.sendCustomRequest(request, Request.method, Request.body));
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(Request.idleTimeoutMs);
    bool timedOut = false;
    bool tooLarge = false;

    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        result.body += reply->readAll();
        if (result.body.size() > Request.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&] { idle.start(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idle.stop();
    if (!tooLarge)
        result.body += reply->readAll();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut)
        result.errorText = QStringLiteral("Servern svarade inte inom %1 sekunder.").arg(Request.idleTimeoutMs / 1000);
    else if (tooLarge)
        result.errorText = QStringLiteral("Svaret är större än %1 byte.").arg(Request.maxBytes);
    else if (result.status != 0 && (result.status < 200 || result.status > 299))
        result.errorText = QStringLiteral("Servern svarade %1 %2.")
                               .arg(result.status)
                               .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                               .replace(QStringLiteral(" ."), QStringLiteral("."));
    else if (reply->error() != QNetworkReply::NoError)
        result.errorText = reply->errorString();
    else if (result.status == 0)
        result.errorText = QStringLiteral("Servern svarade inte.");
    return result;
}

} // namespace app
