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
    // mode: "accept", "refuse" (550 to every recipient), "drop" (the connection cut once
    // the message data arrived), "silent" (connections accepted, never answered) or
    // "stall" (the message data taken, never answered). With a user, AUTH is required.
    explicit SmtpServer(const QString& mode = QStringLiteral("accept"), const QString& user = {},
                        const QString& password = {})
    {
        // The script lies with the data module's fixtures, whichever test program starts it.
        QStringList args{QStringLiteral(AGX_FIXTURES "/../../appdata/fixtures/smtpd.py"), m_dir.path(), mode};
        if (!user.isEmpty())
            args << user << password;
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
    // The connections accepted so far.
    int connections() const
    {
        QFile f(m_dir.filePath(QStringLiteral("connections")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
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

// Parts of a received message.
inline QJsonArray partsOf(const QJsonObject& m) { return m.value(QStringLiteral("parts")).toArray(); }
inline QString headerOf(const QJsonObject& m, const char* name)
{
    return m.value(QStringLiteral("headers")).toObject().value(QString::fromLatin1(name)).toString();
}

} // namespace apptest
