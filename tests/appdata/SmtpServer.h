#pragma once
// A real SMTP server on loopback for a test (fixtures/smtpd.py over Debian's
// python3-aiosmtpd), on a free port, stopped with the object. What it received is read
// back as the e-mail parser of Python's standard library understood it.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace apptest {

class SmtpServer {
public:
    // mode: "accept", "refuse" (550 to every recipient) or "drop" (the connection cut
    // once the message data arrived). With a user, AUTH is required. With a certificate
    // and its key (PEM files), STARTTLS is offered with them.
    explicit SmtpServer(const QString& mode = QStringLiteral("accept"), const QString& user = {},
                        const QString& password = {}, const QString& certFile = {}, const QString& keyFile = {})
    {
        QStringList args{QStringLiteral(AGX_FIXTURES "/smtpd.py"), m_dir.path(), mode};
        if (!user.isEmpty())
            args << user << password;
        if (!certFile.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("SMTPD_CERT"), certFile);
            env.insert(QStringLiteral("SMTPD_KEY"), keyFile);
            m_process.setProcessEnvironment(env);
        }
        // Debian's python: the one on PATH may lack the distribution's modules.
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~SmtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // 0 when the server did not come up.
    int port() const { return m_port; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

    // The messages received, in order.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        for (int n = 1;; ++n) {
            QFile f(m_dir.filePath(QString::number(n) + QStringLiteral(".json")));
            if (!f.open(QIODevice::ReadOnly))
                return out;
            out << QJsonDocument::fromJson(f.readAll()).object();
        }
    }
    // The bytes of message n (1-based) as they arrived.
    QByteArray raw(int n) const
    {
        QFile f(m_dir.filePath(QString::number(n) + QStringLiteral(".eml")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// A bare SMTP server (fixtures/rawsmtpd.py) that never encrypts and writes down every
// line it receives: mode "plain" offers no STARTTLS, "refuse-tls" answers it 454.
class RawSmtpServer {
public:
    explicit RawSmtpServer(const QString& mode)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(AGX_FIXTURES "/rawsmtpd.py"), m_dir.path(), mode});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~RawSmtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    RawSmtpServer(const RawSmtpServer&) = delete;
    RawSmtpServer& operator=(const RawSmtpServer&) = delete;

    int port() const { return m_port; }
    // Every line received so far, as it arrived.
    QByteArray received() const
    {
        QFile f(m_dir.filePath(QStringLiteral("received.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Parts of a received message.
inline QJsonArray partsOf(const QJsonObject& m) { return m.value(QStringLiteral("parts")).toArray(); }
inline QString headerOf(const QJsonObject& m, const char* name)
{
    return m.value(QStringLiteral("headers")).toObject().value(QString::fromLatin1(name)).toString();
}

} // namespace apptest
