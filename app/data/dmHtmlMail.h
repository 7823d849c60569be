#pragma once
// The mail module: the mail settings, and the payment notice of one invoice as an HTML
// e-mail built from three templates (the notice, an article row, a text row) whose
// variables take the invoice's, its rows', its customer's and the company's fields.
//
// Typical use, for every invoice put into a payment order:
//   TMailModule mail(data);                      // reads "Mail" and "Mail Template"
//   if (mail.PrepareHtmlInvoice(1001)) {         // false: notices are switched off
//       mail.Html()->SaveHtmlAs(file);
//       mail.MailInvoice({}, file, {file});      // the notice as body and attachment
//   }
// Every failure is a platform::Exception with its Swedish text; none is caught here.
#include "app/data/dmHtmlMailSmtp.h"
#include "app/data/htmltemplate.h"
#include "platform/DataSet.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace adk {
class TAdkDataSet;
}

namespace app {

class TData;

class TMailModule : public QObject {
    Q_OBJECT
public:
    // Bound to the data module's company and INI file; loads the settings. The first one
    // created is MailModule.
    explicit TMailModule(TData& aData, QObject* parent = nullptr);
    ~TMailModule() override;

    TData& Owner() const { return FData; }

    // ---- Settings ("Mail", "Mail Template") ------------------------------------------

    void LoadSettings();
    void SaveSettings();
    void ClearSettings();
    // Loads the settings again; the INI file already follows the instance.
    void SetInstance(const QString& aInstance);
    // "Invoice Send Mail": the master switch of notices.
    bool InvoiceSendMail() const;

    platform::TClientDataSet* MailPrefs() { return &FMailPrefs; }
    platform::TClientDataSet* TemplatePrefs() { return &FTemplatePrefs; }
    platform::TClientDataSet* VarMappings() { return &FVarMappings; }

    // ---- Notices ----------------------------------------------------------------------

    // Loads the three templates an e-invoice template file names. A missing file changes
    // nothing; a faulty one raises.
    void LoadEInvoiceTemplate(const QString& aFile);
    // Gives every variable of the template the text of the field it maps to in the
    // current records (HTML-escaped); unmapped variables stay empty. Raises when the
    // template has no variable at all.
    void FillTemplateVariables(THTMLTemplate& aTemplate);
    // Builds the notice of the invoice in Html()->Html(); false when notices are off.
    // Leaves AdkCustomer on the invoice's customer.
    bool PrepareHtmlInvoice(int aInvoiceNo);
    // The e-mail address of the current customer (empty when there is none).
    QString CustomerMailAddress() const;
    // Sends aInvoice's text as the HTML body, with the existing files of aAttatchFiles
    // attached, to the current customer; false when notices are off, there is nothing to
    // attach or the customer has no address. aSubject is not used: the settings give it.
    bool MailInvoice(const QString& aSubject, const QString& aInvoice, const QStringList& aAttatchFiles);
    // The SMTP client as the settings describe it.
    TSmtpSender MailSender() const;
    // Called by MailInvoice right before the end of the message's text goes to the server
    // (TSmtpSender::BeforeMessageEnd); none by default.
    void setBeforeMessageEnd(std::function<void()> v) { FBeforeMessageEnd = std::move(v); }
    const TMailMessage& MailMsg() const { return FMailMsg; }

    THTMLTemplate* Html() { return &FHtml; }
    THTMLTemplate* HtmlRows() { return &FHtmlRows; }
    THTMLTemplate* HtmlTextRows() { return &FHtmlTextRows; }
    adk::TAdkDataSet* AdkInvoice() { return FAdkInvoice.get(); }
    adk::TAdkDataSet* AdkInvoiceRows() { return FAdkInvoiceRows.get(); }
    adk::TAdkDataSet* AdkCustomer() { return FAdkCustomer.get(); }
    adk::TAdkDataSet* AdkPrm() { return FAdkPrm.get(); }

private:
    struct Mapping {
        int table;
        int field;
    };
    QString fieldText(const Mapping& aMapping) const;
    QString prefString(const platform::TClientDataSet& aPrefs, const QString& aField) const;

    TData& FData;
    platform::TClientDataSet FMailPrefs;
    platform::TClientDataSet FTemplatePrefs;
    platform::TClientDataSet FVarMappings;
    QHash<QString, Mapping> FMappingOf;   // case-folded name -> its first row
    THTMLTemplate FHtml;
    THTMLTemplate FHtmlRows;
    THTMLTemplate FHtmlTextRows;
    std::unique_ptr<adk::TAdkDataSet> FAdkInvoice;
    std::unique_ptr<adk::TAdkDataSet> FAdkInvoiceRows;
    std::unique_ptr<adk::TAdkDataSet> FAdkCustomer;
    std::unique_ptr<adk::TAdkDataSet> FAdkPrm;
    TMailMessage FMailMsg;
    std::function<void()> FBeforeMessageEnd;
};

// The mail module of the running program: the first one created, until it is freed.
extern TMailModule* MailModule;

} // namespace app
