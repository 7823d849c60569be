#pragma once
// A self-signed certificate made for one test by openssl (for 127.0.0.1 and localhost,
// or for the names given),
// and the trust a test gives it: added to Qt's default TLS configuration, the one list
// of certificates the program trusts beyond the system's, for as long as the TrustScope
// lives. A certificate nobody trusts is what a stranger's server would present.
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace agxtest {

class TlsTestCert {
public:
    explicit TlsTestCert(const QString& names = QStringLiteral("IP:127.0.0.1,DNS:localhost"))
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-days", "2", "-subj", "/CN=localhost", "-addext",
                       QStringLiteral("subjectAltName=") + names, "-keyout", keyFile(), "-out", certFile()});
        const bool done = openssl.waitForFinished(30000);
        EXPECT_TRUE(done && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
        m_cert = QSslCertificate(read(certFile()), QSsl::Pem);
        m_key = QSslKey(read(keyFile()), QSsl::Ec, QSsl::Pem);
        EXPECT_FALSE(m_cert.isNull());
        EXPECT_FALSE(m_key.isNull());
    }

    QString certFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    const QSslCertificate& cert() const { return m_cert; }
    const QSslKey& key() const { return m_key; }

    // What a TLS server presenting this certificate needs.
    QSslConfiguration serverConfiguration() const
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(m_cert);
        c.setPrivateKey(m_key);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        return c;
    }

    // Trusts the certificate while the scope lives.
    class TrustScope {
    public:
        explicit TrustScope(const TlsTestCert& cert) : m_saved(QSslConfiguration::defaultConfiguration())
        {
            QSslConfiguration c = m_saved;
            c.addCaCertificate(cert.cert());
            QSslConfiguration::setDefaultConfiguration(c);
        }
        ~TrustScope() { QSslConfiguration::setDefaultConfiguration(m_saved); }
        TrustScope(const TrustScope&) = delete;
        TrustScope& operator=(const TrustScope&) = delete;

    private:
        QSslConfiguration m_saved;
    };

private:
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QSslCertificate m_cert;
    QSslKey m_key;
};

} // namespace agxtest
