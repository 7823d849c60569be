#pragma once
// The mail module's message and its SMTP client. The message is composed here (MIME,
// headers encoded for Swedish letters) and handed to libcurl as it stands:
//
//   TMailMessage msg;
//   msg.From = TMailAddress{"info@foretaget.se", "Företaget AB"};
//   msg.Recipients.push_back({"anna@example.se", "Anna Berg"});
//   msg.Subject = "Avisering";
//   msg.HtmlBody = html;                     // one part, ISO-8859-1
//   msg.Attachments << file;
//   TSmtpSender smtp;  smtp.Host = "smtp.example.se";  smtp.Port = 587;
//   smtp.Send(msg);                          // raises platform::Exception on failure
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace app {

struct TMailAddress {
    QString Address;
    QString Name;   // display name; may be empty
};

class TMailMessage {
public:
    std::optional<TMailAddress> From;   // none: the message goes without a sender
    QList<TMailAddress> Recipients;
    QString Subject;
    QString HtmlBody;
    QStringList Attachments;   // files, attached under their own names

    void Clear();

    // The whole message as it goes to the server: Date, Message-ID, From, To, Subject,
    // then a multipart body of the HTML part (ISO-8859-1; a character outside it as an
    // HTML character reference) and the attachments, base64-encoded, a text file's with
    // the character set it is written in; CR LF line ends.
    // Control characters in a name or the subject become blanks. Raises when an address
    // is not a plain address or an attachment cannot be read.
    QByteArray Compose(const QDateTime& aNow = QDateTime::currentDateTime()) const;
};

// A header value as RFC 2047 encoded words (UTF-8, base64) when it is not plain ASCII,
// folded between the words; control characters become blanks first.
QByteArray EncodeHeaderText(const QString& aText);
// "Name <address>" for a header, the name quoted or encoded as needed.
QByteArray EncodeMailbox(const TMailAddress& aAddress);
// Raises unless the address is one plain address ("namn@doman.se").
void CheckMailAddress(const QString& aAddress);

// The server did not answer in time (while connecting, or to a command or the message):
// the next message would most likely wait as long.
class ESmtpNoAnswer : public platform::Exception {
public:
    using Exception::Exception;
};

// The connection failed while the message's text was being handed over, before all of its
// final "." had gone: the server cannot have kept the message, so it was not delivered.
class ESmtpNotDelivered : public platform::Exception {
public:
    using Exception::Exception;
};

class TSmtpSender {
public:
    QString Host;
    int Port = 25;   // 0 means 25; 465 is SMTP over TLS from the first byte
    QString Username;
    QString Password;   // never logged, never part of a message text
    int ConnectTimeoutSeconds = 30;   // the greeting included
    int ResponseTimeoutSeconds = 60;  // for each answer, the one to the message's end too
    // Called when all of the message's text but its last line has gone to the server,
    // right before that line and the final "." follow: a message counts as delivered only
    // after its ".", so once they have gone it may have reached its recipient, and before
    // here it cannot have. What it raises ends the sending there, the end unsent, and
    // leaves Send. A connection that fails while the end is handed over raises
    // ESmtpNotDelivered: the "." did not all go.
    std::function<void()> BeforeMessageEnd;

    // "smtp://host:port" (or "smtps://" on port 465).
    QString Url() const;
    // Sends the message to its recipients, STARTTLS when the server offers it, logging in
    // when a user name is set. With a user name the connection must be encrypted before
    // the login (port 465, or STARTTLS accepted): a server that offers no encryption gets
    // neither the login nor the message. Certificates are verified. Raises
    // platform::Exception with the server's or the connection's error (ESmtpNoAnswer when
    // the server stayed silent, ESmtpNotDelivered when the connection failed while the text
    // was handed over); nothing is retried. A server silent after a command or the message
    // is given up after ResponseTimeoutSeconds, the closing QUIT not waited for again.
    void Send(const TMailMessage& aMessage) const;
};

} // namespace app
