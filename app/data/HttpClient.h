#pragma once
// One blocking HTTP exchange for the few places that reach a web server: the update
// information, the downloads and the mandate download service. The caller waits while
// the application's events keep being handled (as a modal dialog would); the working
// guard of the main window keeps a second process from starting meanwhile.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace app {

struct THttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers = {};
    QByteArray body = {};
    // A body larger than this is cut off and reported as a failure.
    qint64 maxBytes = qint64(256) << 20;
    // No byte for this long ends the exchange as a failure.
    int idleTimeoutMs = 60000;
};

struct THttpResult {
    int status = 0;          // the HTTP status; 0 when no answer came
    QByteArray body;         // what arrived, also of a failed exchange
    QString errorText;       // empty when the body arrived whole with a 2xx status

    bool ok() const { return errorText.isEmpty(); }
};

// Sends the request and waits for the whole answer. Over https the server's certificate
// must verify against the trusted certificates (Qt's default configuration: the
// system's). A status outside 2xx, a broken or cut connection, a certificate that does
// not verify, a body beyond maxBytes or a timeout give errorText (in Swedish where it is
// ours, with the transport's own reason).
THttpResult HttpTransfer(const THttpRequest& Request);

} // namespace app
