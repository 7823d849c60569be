#pragma once
// One blocking HTTP exchange for the few places that reach a web server: the update
// information, the downloads and the mandate download service. While the caller waits,
// the dialog service shows the waiting state, where the user may stop the exchange; the
// application's events keep being handled meanwhile, user input only when that state is
// a window that keeps it away from the others.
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
    // The whole exchange takes no longer than this, however slowly the bytes come.
    int deadlineMs = 120000;
    // What the waiting state says; empty: that the program waits for the server.
    QString waitText = {};
    // A user name and password in the request: sent over https alone, and never on to
    // another server that a redirect names.
    bool carriesCredentials = false;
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
// not verify, a body beyond maxBytes, a timeout, a deadline passed or the user's stop
// give errorText (in Swedish, with the transport's own reason where there is one).
THttpResult HttpTransfer(const THttpRequest& Request);

} // namespace app
