// TData: the payment notice mailed for each invoice put into a payment order.
#include "app/data/dmMain.h"

#include "app/data/dmHtmlMail.h"
#include "foundation/BreatheUnit.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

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

void TData::SendPaymentAsMail(bgc::TBankGiroObject* Sender, int aInvoiceNo, bool aCreditInvoice)
{
    if (FPaymentNoticeSender) {
        if (InvoiceSendMail())
            FPaymentNoticeSender(aInvoiceNo);
        return;
    }

    // Whatever becomes of the notice, the invoice stays in the payment order: a failure
    // here must not end the run between the invoice's printed mark and the file.
    QString address;
    bool announced = false;
    try {
        TMailModule& mail = MailModuleInstance();
        if (!mail.InvoiceSendMail())
            return;
        const QString folder = makeFolder(FilesRootDir() + kFolderEInvoices + QLatin1Char('/'),
                                          QStringLiteral("SendPaymentAsMail"));
        mail.PrepareHtmlInvoice(aInvoiceNo);
        address = mail.CustomerMailAddress();
        DoLogMessage(kLogInfo, false, QStringLiteral("Skickar e-faktura \"%d\" till \"%s\""), {aInvoiceNo, address});
        announced = true;
        const QString file = folder + platform::Format(QStringLiteral("Inv%d.html"), {aInvoiceNo});
        mail.Html()->SaveHtmlAs(file);
        if (mail.MailInvoice(QString(), file, {file}))
            DoLogMessage(kLogInfo, true, QStringLiteral("E-avisering \"%d\" skickad till \"%s\"."), {aInvoiceNo, address});
        else if (!address.isEmpty())
            DoLogMessage(kLogInfo, true,
                         QString::fromUtf8("Det gick inte att skicka e-faktura \"%d\" till följande adress \"%s\"."),
                         {aInvoiceNo, address});
        else
            DoLogMessage(kLogInfo, true,
                         QStringLiteral("Det gick inte att skicka e-faktura \"%d\" eftersom kunden saknar e-postadress."),
                         {aInvoiceNo});
    } catch (const std::exception& e) {
        const QString why = dynamic_cast<const platform::Exception*>(&e)
                                ? static_cast<const platform::Exception&>(e).message()
                                : QString::fromLocal8Bit(e.what());
        if (announced)
            DoLogMessage(kLogError, true,
                         QString::fromUtf8("Det gick inte att skicka e-faktura \"%d\" till följande adress \"%s\"."),
                         {aInvoiceNo, address});
        else
            DoLogMessage(kLogError, false, QStringLiteral("Det gick inte att skapa e-faktura \"%d\"."), {aInvoiceNo});
        DoLogMessage(kLogError, false, QStringLiteral("%s"), {why});
    }
    emit PaymentNoticeProgress(++FPaymentNotices);
    foundation::Breathe();
}

} // namespace app
