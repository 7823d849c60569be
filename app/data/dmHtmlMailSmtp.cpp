// The mail module's message (MIME composed here) and its SMTP client over libcurl.
#include "app/data/dmHtmlMailSmtp.h"

#include "app/data/UnfinishedFile.h"
#include "app/data/htmltemplate.h"
#include "foundation/BreatheUnit.h"
#include "platform/Ansi.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <curl/curl.h>
#include <exception>
#include <memory>
#include <mutex>
#include <sys/socket.h>

namespace app {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

QString withoutControls(const QString& aText)
{
    QString out = aText;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return out;
}

bool isPlainAscii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray base64Lines(const QByteArray& aData)
{
    const QByteArray b64 = aData.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + kCrLf;
    return out;
}

// RFC 5322 date in English whatever the user's locale: "Fri, 15 Mar 2024 10:00:00 +0100".
QByteArray rfc5322Date(const QDateTime& aNow)
{
    const int offset = aNow.offsetFromUtc() / 60;
    const int abs = offset < 0 ? -offset : offset;
    return (QLocale::c().toString(aNow, QStringLiteral("ddd, d MMM yyyy HH:mm:ss"))
            + QStringLiteral(" %1%2%3")
                  .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                  .arg(abs / 60, 2, 10, QLatin1Char('0'))
                  .arg(abs % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

// The file name of an attachment as its headers carry it.
QByteArray attachmentNameParams(const QString& aFileName)
{
    const QString name = withoutControls(aFileName).remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    if (isPlainAscii(name))
        return "; filename=\"" + name.toLatin1() + '"';
    // RFC 2231 for the name, and the encoded-word form older readers look for.
    return "; filename*=UTF-8''" + name.toUtf8().toPercentEncoding() + ";\r\n filename=\"" + EncodeHeaderText(name)
           + '"';
}

// The MIME name of the encoding a text file is read in: the one its byte-order mark names,
// UTF-8 when its bytes can only be that, else Windows-1252 (what the program writes).
QByteArray charsetOf(const QByteArray& aContent)
{
    platform::TextEncoding encoding = platform::TextEncoding::Ansi;
    platform::DecodeText(aContent, &encoding);
    switch (encoding) {
    case platform::TextEncoding::Utf8: return "utf-8";
    case platform::TextEncoding::Utf16LE:
    case platform::TextEncoding::Utf16BE: return "utf-16";
    case platform::TextEncoding::Ansi: break;
    }
    return "windows-1252";
}

std::once_flag curlInit;

// Test switch: the process is killed when the n-th message it sends has been handed over
// all but its end, as a crash at that moment would stop it.
const char* const kKillBeforeMailEnd = "AGX_FAULT_KILL_BEFORE_MAIL_END";
std::atomic<qint64> mailsNearTheirEnd{0};
// Test switch: held there, once the message may have reached its recipient (see
// HoldSwitchReached), so that a test can have the server fail before the end goes.
const char* const kHoldBeforeMailEnd = "AGX_FAULT_HOLD_BEFORE_MAIL_END";

// The message goes in two parts: its text up to its last line, then that line on a read of
// its own. libcurl sends each read before asking for the next and adds the final "." only
// after the last, so when the last line is asked for, everything else has gone and nothing
// the server would keep.
struct Upload {
    const QByteArray& data;
    const std::function<void()>& beforeEnd;
    qsizetype end = 0;   // where the last line begins
    qsizetype pos = 0;
    bool endHandedOver = false;
    std::exception_ptr failed;
    bool quitting = false;   // QUIT has gone: its answer is not waited for
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    if (up->pos < up->end) {
        const qsizetype n = std::min(room, up->end - up->pos);
        memcpy(buffer, up->data.constData() + up->pos, size_t(n));
        up->pos += n;
        return size_t(n);
    }
    if (!up->endHandedOver) {
        up->endHandedOver = true;
        TKillSwitch(kKillBeforeMailEnd).Reached(++mailsNearTheirEnd);
        if (up->beforeEnd) {
            try {
                up->beforeEnd();
            } catch (...) {
                up->failed = std::current_exception();
                return CURL_READFUNC_ABORT;
            }
        }
        HoldSwitchReached(kHoldBeforeMailEnd);
    }
    const qsizetype n = std::min(room, up->data.size() - up->pos);
    memcpy(buffer, up->data.constData() + up->pos, size_t(n));
    up->pos += n;
    return size_t(n);
}

// The window stays alive while a server is slow. Once QUIT has gone the wait for its
// answer ends at the next call: libcurl sends it after a server fell silent too, and would
// wait for it as long again.
int pumpWhileSending(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    foundation::Breathe();
    return static_cast<const Upload*>(user)->quitting ? 1 : 0;
}

// Sees the commands as they go (libcurl's trace, nothing written anywhere).
int watchCommands(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type == CURLINFO_HEADER_OUT && size >= 4 && QByteArray(data, 4).toUpper() == "QUIT")
        static_cast<Upload*>(user)->quitting = true;
    return 0;
}

struct CurlSlist {
    curl_slist* list = nullptr;
    ~CurlSlist() { curl_slist_free_all(list); }
    void append(const QByteArray& s)
    {
        curl_slist* next = curl_slist_append(list, s.constData());
        if (!next)
            throw std::bad_alloc();
        list = next;
    }
};

// PEM of the certificates set on Qt's default TLS configuration: one trust list for the
// program's HTTPS and its mail. Empty when none are set (the system's are used then).
QByteArray trustedCertificates()
{
    QByteArray pem;
    for (const QSslCertificate& cert : QSslConfiguration::defaultConfiguration().caCertificates())
        pem += cert.toPem();
    return pem;
}

} // namespace

// ---- Headers ----------------------------------------------------------------------------

QByteArray EncodeHeaderText(const QString& aText)
{
    const QString text = withoutControls(aText);
    if (isPlainAscii(text) && !text.contains(QStringLiteral("=?")) && text.size() <= 70)
        return text.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8 (75 characters each), never splitting a
    // character.
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min<qsizetype>(start + 45, utf8.size());
        while (end < utf8.size() && end > start && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray EncodeMailbox(const TMailAddress& aAddress)
{
    const QByteArray address = '<' + aAddress.Address.trimmed().toLatin1() + '>';
    const QString name = withoutControls(aAddress.Name).trimmed();
    if (name.isEmpty())
        return address;
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    if (isPlainAscii(name) && name.size() <= 60) {
        bool quote = false;
        for (const QChar c : name)
            quote = quote || specials.contains(c);
        if (!quote && !name.contains(QStringLiteral("=?")))
            return name.toLatin1() + ' ' + address;
        QByteArray quoted = name.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + quoted + "\" " + address;
    }
    return EncodeHeaderText(name) + ' ' + address;
}

void CheckMailAddress(const QString& aAddress)
{
    const QString a = aAddress.trimmed();
    const qsizetype at = a.lastIndexOf(QLatin1Char('@'));
    bool ok = at > 0 && at < a.size() - 1;
    for (const QChar c : a)
        ok = ok && c.unicode() > 0x20 && c.unicode() < 0x7F && !QStringLiteral("<>()[]\\,;:\"").contains(c);
    if (!ok)
        throw platform::Exception(platform::Format(QStringLiteral("\"%s\" är inte en giltig e-postadress."), {aAddress}));
}

// ---- The message ------------------------------------------------------------------------

void TMailMessage::Clear()
{
    From.reset();
    Recipients.clear();
    Subject.clear();
    HtmlBody.clear();
    Attachments.clear();
}

QByteArray TMailMessage::Compose(const QDateTime& aNow) const
{
    if (From)
        CheckMailAddress(From->Address);
    for (const TMailAddress& r : Recipients)
        CheckMailAddress(r.Address);

    const QString domain = From ? From->Address.trimmed().section(QLatin1Char('@'), -1)
                                : (QSysInfo::machineHostName().isEmpty() ? QStringLiteral("localhost")
                                                                         : QSysInfo::machineHostName());
    const QByteArray boundary = "=_AutoGiro_" + QUuid::createUuid().toByteArray(QUuid::Id128);

    QByteArray m;
    m += "Date: " + rfc5322Date(aNow) + kCrLf;
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + '@' + QUrl::toAce(domain) + '>' + kCrLf;
    if (From)
        m += "From: " + EncodeMailbox(*From) + kCrLf;
    if (!Recipients.isEmpty()) {
        m += "To: ";
        for (qsizetype i = 0; i < Recipients.size(); ++i)
            m += (i ? ",\r\n " : "") + EncodeMailbox(Recipients[i]);
        m += kCrLf;
    }
    m += "Subject: " + EncodeHeaderText(Subject) + kCrLf;
    m += "MIME-Version: 1.0" + kCrLf;
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrLf;
    m += kCrLf;

    m += "--" + boundary + kCrLf;
    // The encoding the notice's HTML declares (and its attachment has).
    m += "Content-Type: text/html; charset=\"windows-1252\"" + kCrLf;
    m += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
    m += base64Lines(platform::StringToAnsi(HtmlCharRefsOutside(HtmlBody, FitsAnsi)));

    const QMimeDatabase mimeTypes;
    for (const QString& file : Attachments) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw platform::Exception(platform::Format(QString::fromUtf8("Bilagan \"%s\" kan inte läsas: %s"),
                                                       {file, f.errorString()}));
        const QByteArray content = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw platform::Exception(platform::Format(QString::fromUtf8("Bilagan \"%s\" kan inte läsas: %s"),
                                                       {file, f.errorString()}));
        const QString name = QFileInfo(file).fileName();
        const QMimeType type = mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        m += "--" + boundary + kCrLf;
        m += "Content-Type: " + type.name().toLatin1();
        // A text file says what it is written in, or a reader guesses (and Å, Ä, Ö suffer).
        if (type.name().startsWith(QLatin1String("text/")))
            m += "; charset=" + charsetOf(content);
        m += kCrLf;
        m += "Content-Transfer-Encoding: base64" + kCrLf;
        m += "Content-Disposition: attachment" + attachmentNameParams(name) + kCrLf + kCrLf;
        m += base64Lines(content);
    }
    m += "--" + boundary + "--" + kCrLf;
    return m;
}

// ---- SMTP -------------------------------------------------------------------------------

namespace {

// libcurl's reason in Swedish, with what it says of the address, the port and the time;
// a detail it has no Swedish for follows in parentheses.
QString SwedishCurlReason(CURLcode rc, const QString& detail)
{
    static const QRegularExpression connectFailed(
        QStringLiteral("^Failed to connect to (\\S+) port (\\d+)(?: after (\\d+) ms)?"));
    static const QRegularExpression timedOut(QStringLiteral("after (\\d+) milliseconds"));
    static const QRegularExpression noHost(QStringLiteral("^Could not resolve host: (\\S+)"));
    const auto with = [&](const QString& text) { return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + u')'; };
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        if (const auto m = connectFailed.match(detail); m.hasMatch())
            return m.captured(3).isEmpty()
                ? platform::Format(QString::fromUtf8("det gick inte att ansluta till %s port %s"), {m.captured(1), m.captured(2)})
                : platform::Format(QString::fromUtf8("det gick inte att ansluta till %s port %s (efter %s ms)"),
                                   {m.captured(1), m.captured(2), m.captured(3)});
        return with(QString::fromUtf8("det gick inte att ansluta till servern"));
    case CURLE_OPERATION_TIMEDOUT:
        if (const auto m = timedOut.match(detail); m.hasMatch())
            return platform::Format(QString::fromUtf8("servern svarade inte i tid (efter %s millisekunder)"), {m.captured(1)});
        return QString::fromUtf8("servern svarade inte i tid");
    case CURLE_COULDNT_RESOLVE_HOST:
        if (const auto m = noHost.match(detail); m.hasMatch())
            return platform::Format(QString::fromUtf8("servern \"%s\" kunde inte hittas"), {m.captured(1)});
        return with(QString::fromUtf8("servern kunde inte hittas"));
    case CURLE_LOGIN_DENIED: return with(QString::fromUtf8("servern godtog inte användarnamnet eller lösenordet"));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return with(QString::fromUtf8("serverns certifikat kunde inte godtas"));
    case CURLE_SSL_CONNECT_ERROR: return with(QString::fromUtf8("den krypterade anslutningen kunde inte upprättas"));
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR: return with(QString::fromUtf8("servern avbröt anslutningen"));
    case CURLE_SEND_ERROR: return with(QString::fromUtf8("servern tog inte emot meddelandet"));
    default:
        return with(platform::Format(QString::fromUtf8("fel %d i överföringen"), {int(rc)}));
    }
}

} // namespace

QString TSmtpSender::Url() const
{
    const int port = Port == 0 ? 25 : Port;
    QString host = Host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return (port == 465 ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + QLatin1Char(':')
           + QString::number(port);
}

void TSmtpSender::Send(const TMailMessage& aMessage) const
{
    const QString host = Host.trimmed();
    for (const QChar c : host)
        if (c.unicode() <= 0x20 || QStringLiteral("/@?#\\").contains(c))
            throw platform::Exception(
                platform::Format(QString::fromUtf8("\"%s\" är inte ett giltigt namn på en e-postserver."), {Host}));

    const QByteArray payload = aMessage.Compose();

    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw platform::Exception(QStringLiteral("Det gick inte att starta e-postklienten."));
    CURL* c = curl.get();

    CurlSlist recipients;
    for (const TMailAddress& r : aMessage.Recipients)
        recipients.append('<' + r.Address.trimmed().toLatin1() + '>');
    const QByteArray url = Url().toUtf8();
    const QByteArray from = aMessage.From ? '<' + aMessage.From->Address.trimmed().toLatin1() + '>' : QByteArray("<>");
    const QByteArray user = Username.toUtf8();
    const QByteArray password = Password.toUtf8();
    // The last line starts after the CR LF before the final one (the whole message when it
    // is a single line).
    const qsizetype lastBreak = payload.size() >= 4 ? payload.lastIndexOf("\r\n", payload.size() - 3) : -1;
    Upload upload{payload, BeforeMessageEnd, lastBreak < 0 ? 0 : lastBreak + 2, 0, false, nullptr, false};
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.list);
    if (!Username.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // A password goes out only encrypted: with a user name the connection is TLS from the
    // start (465) or upgraded by STARTTLS before AUTH, or nothing is sent at all. Without
    // one, a server that offers no TLS is still spoken to in clear.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(Username.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    // The certificates the program's own TLS configuration names, when it names any;
    // otherwise the system's.
    const QByteArray trusted = trustedCertificates();
    if (!trusted.isEmpty()) {
        curl_blob blob{const_cast<char*>(trusted.constData()), size_t(trusted.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(payload.size()));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, pumpWhileSending);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &upload);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchCommands);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &upload);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(ConnectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(ResponseTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    if (upload.failed)
        std::rethrow_exception(upload.failed);
    if (rc != CURLE_OK) {
        const QString why = rc == CURLE_USE_SSL_FAILED
            ? QString::fromUtf8("Servern erbjuder ingen krypterad anslutning, så lösenordet skickas inte.")
            : SwedishCurlReason(rc, QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc)).trimmed());
        const QString text = platform::Format(QString::fromUtf8("Det gick inte att skicka e-post via %s: %s"), {Url(), why});
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            // Cut, not closed: the closing QUIT would wait as long again for the server.
            curl_socket_t socket = CURL_SOCKET_BAD;
            if (curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
                ::shutdown(socket, SHUT_RDWR);
            throw ESmtpNoAnswer(text);
        }
        // Only a write fails so: after the whole end has gone libcurl writes nothing more
        // (a QUIT's failure is not its result), so the "." cannot all have reached the
        // server, and without it a server keeps nothing.
        if (rc == CURLE_SEND_ERROR)
            throw ESmtpNotDelivered(text);
        throw platform::Exception(text);
    }
}

} // namespace app
