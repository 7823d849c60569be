// TData: the payment notices of published payment orders.
//
// A notice goes out only for an invoice of a payment order that has taken its final name,
// and at most once, whatever stops a run. Right before the order is published, its
// invoices are written to a journal in "e-aviseringar" ("<order>.aviseringar"); once it is
// published, "Fakturera" saves each notice as "Inv<n>.html" in the journal's own folder
// ("<order>/") and records each step of its sending in the journal, one appended line at
// a time. Companies sharing the files folder may have the same invoice numbers: in a
// folder of its order's own, no notice is replaced by, nor mailed as, another company's.
// The next "Fakturera" goes on from what the journal says: a notice not yet sent is sent
// then. A mail counts as delivered once its final "." has gone: a notice is recorded as
// possibly sent (on disk) right before the end of its text goes to the server, and from
// then on it is never sent again, whether the server answers, fails, stays silent or the
// run is stopped; the log names it instead. Only a connection that fails while that end
// is being handed over shows that it did not all go: the notice then waits again.
#include "app/data/dmMain.h"

#include "app/data/UnfinishedFile.h"
#include "app/data/dmHtmlMail.h"
#include "engine/BGCAdkBankGiro.h"
#include "foundation/BreatheUnit.h"
#include "platform/Format.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <vector>

namespace app {

bool TData::InvoiceSendMail() const
{
    if (FMailModule)
        return FMailModule->InvoiceSendMail();
    if (MailModule && &MailModule->Owner() == this)
        return MailModule->InvoiceSendMail();
    return FInvoiceSendMail;
}

TMailModule& TData::MailModuleInstance()
{
    if (MailModule && &MailModule->Owner() == this)
        return *MailModule;
    if (!FMailModule)
        FMailModule = std::make_unique<TMailModule>(*this);
    return *FMailModule;
}

namespace {

const QString kJournalExt = QStringLiteral(".aviseringar");

// The journal's lines: a header, the invoices, then the steps appended as they happen.
const QString kHeader = QStringLiteral("Betalningsunderlag");   // + order file name, company folder
const QString kInvoice = QStringLiteral("Faktura");             // + invoice
const QString kStarted = QString::fromUtf8("Påbörjad");         // the order was published
const QString kPublishedAs = QStringLiteral("Publiceras");      // + the order's name, when another
const QString kPrepared = QString::fromUtf8("Förberedd");       // + invoice, customer: Inv<n>.html saved
const QString kSending = QStringLiteral("Skickas");             // + invoice: the end of its text goes to the server
const QString kSent = QStringLiteral("Skickad");                // + invoice: the server took it
const QString kWaiting = QString::fromUtf8("Väntar");           // + invoice: not sent, tried again later
const QString kNotSent = QStringLiteral("Ej skickad");          // + invoice: never to be sent

// Test switch: the process is killed once the server has taken that many notices, before
// the last of them is recorded, as a crash at the worst moment would stop it.
const char* const kKillAfterNoticesSent = "AGX_FAULT_KILL_AFTER_NOTICES";
// Test switch: the run is held once an order's notices are saved, before any is mailed.
const char* const kHoldAfterNoticesSaved = "AGX_FAULT_HOLD_AFTER_NOTICES_SAVED";

enum class TNotice { Wanted, Prepared, Sending, Done };

// The journal could not be written: no notice may go out without its record.
class EJournal : public platform::Exception {
public:
    using Exception::Exception;
};

struct TNoticeJournal {
    QString file;
    QString order;     // the payment order's name in "Till BGC", unfinished
    QString publishedAs;   // its name published, when that is another
    QString company;   // the company folder the order was made for
    bool started = false;
    bool cutOff = false;   // the last append did not end its line
    std::vector<int> invoices;
    QHash<int, TNotice> state;
    QHash<int, QString> customer;

    int waiting() const
    {
        int n = 0;
        for (const int nr : invoices)
            n += state.value(nr) != TNotice::Done;
        return n;
    }
};

// The folder of a journal's notices, named as the journal without its extension: the
// journal's name is taken for good when it is created.
QString noticeFolderOf(const QString& aJournal) { return aJournal.chopped(kJournalExt.size()); }

// False when the file is no journal (or cannot be read). A line the last append did not
// finish is no step.
bool readJournal(const QString& aFile, TNoticeJournal& j)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    j.cutOff = !lines.constLast().isEmpty();
    lines.removeLast();
    j.file = aFile;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (i == 0) {
            if (f.size() != 3 || f[0] != kHeader)
                return false;
            j.order = f[1];
            j.company = f[2];
            continue;
        }
        if (f[0] == kStarted) {
            j.started = true;
            continue;
        }
        if (f[0] == kPublishedAs) {
            j.publishedAs = f.value(1);
            continue;
        }
        bool ok = false;
        const int nr = f.value(1).toInt(&ok);
        if (!ok)
            continue;
        if (f[0] == kInvoice) {
            if (!j.state.contains(nr)) {
                j.invoices.push_back(nr);
                j.state.insert(nr, TNotice::Wanted);
            }
        } else if (!j.state.contains(nr)) {
            continue;
        } else if (f[0] == kPrepared) {
            j.state[nr] = TNotice::Prepared;
            j.customer[nr] = f.value(2);
        } else if (f[0] == kSending) {
            j.state[nr] = TNotice::Sending;
        } else if (f[0] == kWaiting) {
            j.state[nr] = TNotice::Prepared;
        } else if (f[0] == kSent || f[0] == kNotSent) {
            j.state[nr] = TNotice::Done;
        }
    }
    return true;
}

void record(TNoticeJournal& j, const QStringList& aFields, bool aDurable = false)
{
    QByteArray line = j.cutOff ? QByteArray("\r\n") : QByteArray();
    line += aFields.join(QLatin1Char('\t')).toUtf8() + "\r\n";
    try {
        platform::AppendBytesToFile(j.file, line);
        j.cutOff = false;
        // A notice must never be sent unless its journal says so even after a power cut.
        if (aDurable)
            platform::SyncFileToDisk(j.file);
    } catch (const platform::Exception& e) {
        throw EJournal(e.message());
    }
}

// Names, tabs and line breaks do not belong in a journal line.
QString field(const QString& aText)
{
    QString out = aText;
    for (QChar& c : out)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return out;
}

QString messageOf(const std::exception& e)
{
    if (const auto* p = dynamic_cast<const platform::Exception*>(&e))
        return p->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

void TData::KeepPaymentNotices(const QString& aOrderFile, const QStringList& aLines)
{
    const QString order = QFileInfo(aOrderFile).fileName();
    try {
        const QString folder = makeFolder(FilesRootDir() + kFolderEInvoices + QLatin1Char('/'),
                                          QStringLiteral("KeepPaymentNotices"));
        // Nothing was sent from a journal of an order that was never published.
        // Only this order's journals: "<order>.aviseringar" or "<order> (n).aviseringar".
        const QStringList names = QDir(folder).entryList({order + QLatin1Char('*') + kJournalExt}, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            TNoticeJournal j;
            if (readJournal(folder + name, j) && !j.started && j.order == order
                && IsCompanyFolder(j.company) && !QFile::remove(folder + name))
                throw platform::Exception(platform::Format(QString::fromUtf8("Filen \"%s\" kunde inte tas bort."),
                                                           {folder + name}));
        }
        if (!InvoiceSendMail())
            return;

        QByteArray text = QStringList{kHeader, order, field(CompanyRecord())}.join(QLatin1Char('\t')).toUtf8()
                          + "\r\n";
        QSet<int> seen;
        for (const QString& line : aLines) {
            const int nr = bgc::InvoiceNumberOfRecord(line);
            if (nr != 0 && !seen.contains(nr)) {
                seen.insert(nr);
                text += (kInvoice + QLatin1Char('\t') + QString::number(nr)).toUtf8() + "\r\n";
            }
        }
        if (seen.isEmpty())
            return;
        // A name whose notice folder is there is another order's, finished earlier.
        QString file = folder + order + kJournalExt;
        for (int n = 2; QFileInfo::exists(noticeFolderOf(file)) || !platform::CreateNewFile(file, text); ++n)
            file = folder + order + QStringLiteral(" (%1)").arg(n) + kJournalExt;
    } catch (const std::exception& e) {
        DoLogMessage(kLogError, false,
                     QString::fromUtf8("E-aviseringarna för betalningsunderlaget \"%s\" kunde inte sparas och "
                                       "skickas inte: %s"),
                     {order, messageOf(e)});
    }
}

void TData::PaymentNoticesPublishedAs(const QString& aOrderFile, const QString& aPublished)
{
    const QString order = QFileInfo(aOrderFile).fileName();
    const QString folder = filesRootName() + kFolderEInvoices + QLatin1Char('/');
    for (const QString& name : QDir(folder).entryList({order + QLatin1Char('*') + kJournalExt}, QDir::Files, QDir::Name)) {
        TNoticeJournal j;
        // A run stopped after recording one name may publish under another: the last
        // name recorded is the one the order takes.
        const QString published = QFileInfo(aPublished).fileName();
        if (readJournal(folder + name, j) && !j.started && j.order == order && IsCompanyFolder(j.company)
            && published != (j.publishedAs.isEmpty() ? j.order : j.publishedAs))
            record(j, {kPublishedAs, published}, true);
    }
}

void TData::SendPaymentNotices()
{
    FPaymentNotices = 0;
    QString folder;
    QStringList names;
    try {
        folder = FilesRootDir() + kFolderEInvoices + QLatin1Char('/');
        RemoveLeftovers(*this, folder, QStringLiteral("Inv"));
        RemoveLeftovers(*this, folder, QStringLiteral("BET_"));
        names = QDir(folder).entryList({QLatin1Char('*') + kJournalExt}, QDir::Files, QDir::Name);
    } catch (const std::exception& e) {
        DoLogMessage(kLogError, false, QStringLiteral("%s"), {messageOf(e)});
        return;
    }
    if (names.isEmpty())
        return;

    const QString toBgc = FilesRootDir() + kFolderToBGC + QLatin1Char('/');
    const bool on = InvoiceSendMail();
    const TKillSwitch kill(kKillAfterNoticesSent);
    qint64 accepted = 0;
    int waiting = 0;
    bool silent = false;   // the server did not answer: no more tries this run
    bool failed = false;

    const auto handled = [this] {
        emit PaymentNoticeProgress(++FPaymentNotices);
        foundation::Breathe();
    };
    const QString cannotSend = QString::fromUtf8("Det gick inte att skicka e-faktura \"%d\" till följande adress \"%s\".");
    const QString noAddress =
        QStringLiteral("Det gick inte att skicka e-faktura \"%d\" eftersom kunden saknar e-postadress.");

    for (qsizetype at = 0; at < names.size(); ++at) {
        TNoticeJournal j;
        if (!readJournal(folder + names[at], j) || !IsCompanyFolder(j.company))
            continue;
        if (!j.started && !QFileInfo::exists(toBgc + (j.publishedAs.isEmpty() ? j.order : j.publishedAs))) {
            // Still unfinished: its notices wait until the order is published.
            if (QFileInfo::exists(toBgc + j.order + kUnfinishedSuffix))
                continue;
            DoLogMessage(kLogWarning, false,
                         QString::fromUtf8("E-aviseringarna för betalningsunderlaget \"%s\" skickas inte: underlaget "
                                           "finns inte i mappen \"%s\"."),
                         {j.order, kFolderToBGC});
            QFile::remove(j.file);
            continue;
        }
        if (!on) {
            waiting += j.waiting();
            continue;
        }

        try {
            if (!j.started)
                record(j, {kStarted});
            for (const int nr : j.invoices)
                if (j.state.value(nr) == TNotice::Sending) {
                    DoLogMessage(kLogWarning, false,
                                 QString::fromUtf8("E-aviseringen för faktura \"%d\" kan ha skickats när programmet "
                                                   "avbröts och skickas inte igen."),
                                 {nr});
                    record(j, {kNotSent, QString::number(nr)});
                    j.state[nr] = TNotice::Done;
                }

            if (FPaymentNoticeSender) {
                for (const int nr : j.invoices)
                    if (j.state.value(nr) != TNotice::Done) {
                        FPaymentNoticeSender(nr);
                        record(j, {kSent, QString::number(nr)});
                        j.state[nr] = TNotice::Done;
                        handled();
                    }
            } else {
                TMailModule& mail = MailModuleInstance();
                const QString own = noticeFolderOf(j.file) + QLatin1Char('/');
                const auto file = [&](int nr) { return own + platform::Format(QStringLiteral("Inv%d.html"), {nr}); };
                if (QFileInfo::exists(own))
                    RemoveLeftovers(*this, own, QStringLiteral("Inv"));
                // Each notice is saved before any is sent: what the server does not take
                // now is there for the next run.
                for (const int nr : j.invoices) {
                    const TNotice state = j.state.value(nr);
                    if (state == TNotice::Done || (state == TNotice::Prepared && QFileInfo::exists(file(nr))))
                        continue;
                    try {
                        mail.PrepareHtmlInvoice(nr);
                        const QString customer = mail.AdkCustomer()->FieldByAdkIndex(0)->AsString();
                        if (mail.CustomerMailAddress().isEmpty()) {
                            DoLogMessage(kLogInfo, false, noAddress, {nr});
                            record(j, {kNotSent, QString::number(nr)});
                            j.state[nr] = TNotice::Done;
                            handled();
                            continue;
                        }
                        if (!QDir().mkpath(own))
                            throw platform::Exception(
                                platform::Format(QStringLiteral("Mappen \"%s\" kunde inte skapas."), {own}));
                        mail.Html()->SaveHtmlAs(file(nr));
                        record(j, {kPrepared, QString::number(nr), field(customer)});
                        j.state[nr] = TNotice::Prepared;
                        j.customer[nr] = customer;
                    } catch (const EJournal&) {
                        throw;
                    } catch (const std::exception& e) {
                        DoLogMessage(kLogError, false, QStringLiteral("Det gick inte att skapa e-faktura \"%d\"."), {nr});
                        DoLogMessage(kLogError, false, QStringLiteral("%s"), {messageOf(e)});
                        failed = true;
                    }
                }

                HoldSwitchReached(kHoldAfterNoticesSaved);
                adk::TAdkDataSet& customers = *mail.AdkCustomer();
                for (const int nr : j.invoices) {
                    if (silent)
                        break;
                    if (j.state.value(nr) != TNotice::Prepared)
                        continue;
                    if (!customers.Active())
                        customers.MakeOpen();
                    customers.EmptyDataSet();
                    if (!customers.AdkNavFind(j.customer.value(nr), true, true)) {
                        DoLogMessage(kLogError, false,
                                     QString::fromUtf8("Hittade inte någon kund med kundnr \"%s\" som angetts på "
                                                       "faktura \"%d\"."),
                                     {j.customer.value(nr), nr});
                        record(j, {kNotSent, QString::number(nr)});
                        j.state[nr] = TNotice::Done;
                        handled();
                        continue;
                    }
                    const QString address = mail.CustomerMailAddress();
                    DoLogMessage(kLogInfo, false, QStringLiteral("Skickar e-faktura \"%d\" till \"%s\""), {nr, address});
                    // Only a notice whose end has gone to the server may have been
                    // delivered: a stop or failure before leaves it to the next run.
                    mail.setBeforeMessageEnd([&j, nr] {
                        record(j, {kSending, QString::number(nr)}, true);
                        j.state[nr] = TNotice::Sending;
                    });
                    struct NoHook {
                        TMailModule& mail;
                        ~NoHook() { mail.setBeforeMessageEnd({}); }
                    } noHook{mail};
                    bool sent = false;
                    try {
                        sent = mail.MailInvoice(QString(), file(nr), {file(nr)});
                    } catch (const EJournal&) {
                        throw;
                    } catch (const std::exception& e) {
                        silent = dynamic_cast<const ESmtpNoAnswer*>(&e) != nullptr;
                        failed = true;
                        // A connection that failed while the end was handed over kept
                        // the "." from the server: not delivered, it waits like the rest.
                        if (j.state.value(nr) == TNotice::Sending && !dynamic_cast<const ESmtpNotDelivered*>(&e)) {
                            // Its end went out: the server may have kept it, whatever it
                            // said or did not say after.
                            record(j, {kNotSent, QString::number(nr)});
                            j.state[nr] = TNotice::Done;
                            DoLogMessage(kLogError, true, cannotSend, {nr, address});
                            DoLogMessage(kLogError, false, QStringLiteral("%s"), {messageOf(e)});
                            DoLogMessage(kLogWarning, false,
                                         QString::fromUtf8("E-aviseringen för faktura \"%d\" kan ha skickats till "
                                                           "\"%s\" och skickas inte igen."),
                                         {nr, address});
                            handled();
                            continue;
                        }
                        record(j, {kWaiting, QString::number(nr)});
                        j.state[nr] = TNotice::Prepared;
                        DoLogMessage(kLogError, true, cannotSend, {nr, address});
                        DoLogMessage(kLogError, false, QStringLiteral("%s"), {messageOf(e)});
                        handled();
                        continue;
                    }
                    if (sent)
                        kill.Reached(++accepted);
                    record(j, {sent ? kSent : kNotSent, QString::number(nr)});
                    j.state[nr] = TNotice::Done;
                    if (sent)
                        DoLogMessage(kLogInfo, true, QStringLiteral("E-avisering \"%d\" skickad till \"%s\"."), {nr, address});
                    else if (address.isEmpty())
                        DoLogMessage(kLogInfo, true, noAddress, {nr});
                    else
                        DoLogMessage(kLogInfo, true, cannotSend, {nr, address});
                    handled();
                }
            }
        } catch (const std::exception& e) {
            // Without its journal no notice may go out: the rest wait.
            DoLogMessage(kLogError, false, QStringLiteral("%s"), {messageOf(e)});
            waiting += j.waiting();
            for (qsizetype rest = at + 1; rest < names.size(); ++rest) {
                TNoticeJournal other;
                if (readJournal(folder + names[rest], other) && IsCompanyFolder(other.company))
                    waiting += other.waiting();
            }
            failed = true;
            break;
        }

        waiting += j.waiting();
        if (j.waiting() == 0 && !QFile::remove(j.file))
            DoLogMessage(kLogWarning, false, QString::fromUtf8("Filen \"%s\" kunde inte tas bort."), {j.file});
    }

    if (waiting == 0)
        return;
    if (!on)
        DoLogMessage(kLogWarning, false,
                     QString::fromUtf8("%d e-aviseringar väntar på att skickas, men e-avisering är avstängd i "
                                       "inställningarna."),
                     {waiting});
    else if (silent)
        DoLogMessage(kLogWarning, false,
                     QString::fromUtf8("E-postservern svarade inte. %d e-aviseringar skickas vid nästa fakturering."),
                     {waiting});
    else if (failed)
        DoLogMessage(kLogWarning, false, QString::fromUtf8("%d e-aviseringar skickas vid nästa fakturering."),
                     {waiting});
}

} // namespace app
