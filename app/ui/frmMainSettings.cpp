// The main window's dialogs of the settings and of the payment terms.
#include "app/ui/frmMain.h"

#include "ui_frmMain.h"

#include "app/data/dmHtmlMail.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMainPrivate.h"
#include "app/ui/frmPaymentTerms.h"
#include "app/ui/frmPrefs.h"
#include "foundation/BreatheUnit.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/DataSet.h"
#include "platform/DialogService.h"

#include <vector>

namespace app {

using platform::MsgDlgType;
using frmmain::beep;

namespace {

// The settings records the settings dialog edits.
std::vector<platform::TClientDataSet*> settingsRecords(TData& data, TMailModule& mail)
{
    // The same list is put into edit before the dialog opens and cancelled when it is dismissed,
    // so each record the dialog edits must be listed here for both steps to cover it.
    return {data.AutoGiroInstallningar(), data.Sokvagar(),           data.IntegrationSqlUserInfo(),
            data.DibsInstallningar(),     data.KlarnaInstallningar(), data.BGMAXInstallningar(),
            data.HandelsbankenInstallningar(), mail.MailPrefs(),      mail.TemplatePrefs()};
}

} // namespace

// On OK, the data and mail settings are saved and the payment terms are checked again. On cancel,
// each record's edit is undone, the companies the dialog created are discarded, and both sets of
// settings are read back from file.
void TMainForm::EditPrefsExecute(QAction* Sender)
{
    TMailModule& mail = Data->MailModuleInstance();
    // The destructor runs on every way out, including each return and an exception, so the caption
    // and actions always follow whatever settings remain.
    struct Finally {
        TMainForm* form;
        ~Finally()
        {
            form->UpdateCaptionAndActions();
        }
    } finally{this};
    TPrefsDialog dialog(*Data, mail, this);
    const std::vector<platform::TClientDataSet*> records = settingsRecords(*Data, mail);
    for (platform::TClientDataSet* record : records)
        record->Edit();
    // An empty ShowPrefsDialog counts as a cancel and takes the undoing road below.
    const bool ok = ShowPrefsDialog && ShowPrefsDialog(dialog);
    // The busy cursor lasts until the method returns, covering the save or the reload.
    TBusyCursor busy;
    foundation::Breathe(true);
    if (ok) {
        Data->SaveSettings();
        mail.SaveSettings();
        // Going through the action rather than a direct call lets the check skip itself while a
        // guarded work is running.
        RunAction(ui->KontrolleraBetvillk);
        beep(MsgDlgType::mtInformation);
        return;
    }
    // Reading the file again fills only the keys it holds: an edit of a setting it lacks
    // would stay in the record, be posted, and be written by the next save.
    for (platform::TClientDataSet* record : records)
        record->CancelEditing();
    dialog.DiscardCreatedCompanies();
    Data->LoadSettings();
    mail.LoadSettings();
}

void TMainForm::EditPaymentTermsExecute(QAction* Sender)
{
    if (!Data->AdkDatabase()->Connected())
        Data->ConnectToAdmin(QString(), QString(), QString());
    if (!Data->AdkDatabase()->Connected()) {
        if (foundation::SvMessageDlg(
                QString::fromUtf8("Programmet är inte anslutet till Visma Integration. Detta kan bero på att ingen "
                                  "eller en felaktig sökväg till Visma Administrationföretaget har angetts.\r\n\r\n"
                                  "Vill du kontrollera inställningarna nu?"),
                MsgDlgType::mtConfirmation, platform::Buttons(platform::mbYes, platform::mbNo), 0)
            == platform::mrNo)
            return;
        // The connection is tried once more after the settings dialog, and the payment-terms
        // dialog opens only once the database is connected.
        EditPrefsExecute(ui->EditPrefs);
        if (!Data->AdkDatabase()->Connected())
            return;
    }
    TPayTermsDialog dialog(*Data, this);
    if (ShowPayTermsDialog)
        ShowPayTermsDialog(dialog);
}

} // namespace app
