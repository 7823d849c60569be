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

// A server script of fixtures/ run by Debian's python (the one on PATH may lack the
// distribution's modules) with a folder of its own; it prints its port on its first line.
class ScriptServer {
public:
    ScriptServer(const QString& script, QStringList args, const QProcessEnvironment& env = {})
    {
        if (!env.isEmpty())
            m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        // The scripts lie with the data module's fixtures, whichever test program starts them.
        m_process.setArguments(QStringList{QStringLiteral(AGX_FIXTURES "/../../appdata/fixtures/") + script, m_dir.path()}
                               + args);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~ScriptServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // 0 when the server did not come up.
    int port() const { return m_port; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

protected:
    QByteArray file(const QString& name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(m_dir.filePath(name)); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

class SmtpServer : public ScriptServer {
public:
    // mode: "accept", "refuse" (550 to every recipient), "drop" (the connection cut at the
    // DATA command, before any of the text), "drop-after-end" (the message taken whole and
    // kept, then the connection cut before any answer), "silent" (connections accepted,
    // never answered), "stall" (the message taken whole and kept, never answered) or
    // "silent-from-<n>" (as "accept" up to the n-th connection, which is never greeted). With a user, AUTH is required.
    // With a certificate and its key (PEM files), STARTTLS is offered with them.
    explicit SmtpServer(const QString& mode = QStringLiteral("accept"), const QString& user = {},
                        const QString& password = {}, const QString& certFile = {}, const QString& keyFile = {})
        : ScriptServer(QStringLiteral("smtpd.py"), user.isEmpty() ? QStringList{mode} : QStringList{mode, user, password},
                       tlsEnvironment(certFile, keyFile))
    {
    }

    // The messages received, in order.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        for (int n = 1; exists(QString::number(n) + QStringLiteral(".json")); ++n)
            out << QJsonDocument::fromJson(file(QString::number(n) + QStringLiteral(".json"))).object();
        return out;
    }
    // The bytes of message n (1-based) as they arrived.
    QByteArray raw(int n) const { return file(QString::number(n) + QStringLiteral(".eml")); }
    // The connections accepted so far.
    int connections() const { return file(QStringLiteral("connections")).trimmed().toInt(); }

private:
    static QProcessEnvironment tlsEnvironment(const QString& certFile, const QString& keyFile)
    {
        if (certFile.isEmpty())
            return {};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SMTPD_CERT"), certFile);
        env.insert(QStringLiteral("SMTPD_KEY"), keyFile);
        return env;
    }
};

// A bare SMTP server (fixtures/rawsmtpd.py) that never encrypts and writes down every
// line it receives: mode "plain" offers no STARTTLS, "refuse-tls" answers it 454,
// "drop-in-text" resets the connection after the first line of the text, "stall" never
// answers the final ".", "silent-at-data" never answers DATA nor anything after.
class RawSmtpServer : public ScriptServer {
public:
    explicit RawSmtpServer(const QString& mode) : ScriptServer(QStringLiteral("rawsmtpd.py"), {mode}) {}

    // Every line received so far, as it arrived.
    QByteArray received() const { return file(QStringLiteral("received.txt")); }
};

// Parts of a received message.
inline QJsonArray partsOf(const QJsonObject& m) { return m.value(QStringLiteral("parts")).toArray(); }
inline QString headerOf(const QJsonObject& m, const char* name)
{
    return m.value(QStringLiteral("headers")).toObject().value(QString::fromLatin1(name)).toString();
}

} // namespace apptest
