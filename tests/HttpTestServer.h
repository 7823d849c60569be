#pragma once
// A small HTTP/1.1 server on loopback for the tests that download or call a web service:
// Qt's QTcpServer on a free port, answering from a table of paths. It runs in the test's
// own thread, so it answers while the code under test waits in its event loop. Every
// request is recorded. An answer can be cut short (the connection closed after some of
// the body) to stand for an interrupted transfer, or dripped a byte at a time to stand for
// a server that never quite stops sending. Given a TLS configuration (a certificate and
// its key, tests/TlsTestCert.h) it speaks HTTPS.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace agxtest {

class HttpTestServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        // >= 0: only this many bytes of the body are sent, then the connection closes
        // (the Content-Length still announces the whole body).
        qsizetype cutAfter = -1;
        // More header lines ("Location: ...").
        QList<QByteArray> headers = {};
        // > 0: the body is sent one byte every dripMs milliseconds.
        int dripMs = 0;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;   // names in lower case
        QByteArray body;
    };

    HttpTestServer() : m_server(std::make_unique<QTcpServer>()) { listen(); }
    explicit HttpTestServer(const QSslConfiguration& tls) : m_tls(true)
    {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        m_server = std::move(server);
        listen();
    }

    quint16 port() const { return m_server->serverPort(); }
    QByteArray url(const QByteArray& path) const
    {
        return (m_tls ? "https" : "http") + QByteArray("://127.0.0.1:") + QByteArray::number(port()) + path;
    }
    void answer(const QByteArray& path, Answer a) { m_answers[path] = std::move(a); }
    const QList<Request>& requests() const { return m_requests; }
    qsizetype countFor(const QByteArray& path) const
    {
        qsizetype n = 0;
        for (const Request& r : m_requests)
            n += r.path == path;
        return n;
    }

    // An address on loopback where nothing listens: a port that was free a moment ago.
    static QString unreachableUrl(const QString& path, const QString& scheme = QStringLiteral("http"))
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path);
    }

private:
    void listen()
    {
        m_server->listen(QHostAddress::LocalHost, 0);
        // A TLS connection is pending only once its handshake is done.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] { onData(s, *buffer); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                if (s->bytesAvailable() > 0)
                    onData(s, *buffer);
            }
        });
    }

    void onData(QTcpSocket* s, QByteArray& buffer)
    {
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        m_requests << r;

        const Answer a = m_answers.value(r.path, Answer{404, "not found", "text/plain", -1});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 200 ? " OK" : " Status")
                          + "\r\nContent-Type: " + a.contentType
                          + "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        for (const QByteArray& h : a.headers)
            head += h + "\r\n";
        if (a.cutAfter >= 0)
            head += "Connection: close\r\n";
        if (a.dripMs > 0) {
            s->write(head + "\r\n");
            auto* drip = new QTimer(s);
            auto left = std::make_shared<QByteArray>(a.body);
            QObject::connect(drip, &QTimer::timeout, s, [s, drip, left] {
                if (left->isEmpty()) {
                    drip->stop();
                    return;
                }
                s->write(left->left(1));
                left->remove(0, 1);
            });
            drip->start(a.dripMs);
            return;
        }
        s->write(head + "\r\n" + (a.cutAfter >= 0 ? a.body.left(a.cutAfter) : a.body));
        if (a.cutAfter >= 0) {
            s->flush();
            s->disconnectFromHost();
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
};

} // namespace agxtest
