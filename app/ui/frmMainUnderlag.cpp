// The main window's invoicing: "Fakturera" for the unprinted invoices, an interval or a file.
#include "app/ui/frmMain.h"

#include "ui_frmMain.h"

#include "app/data/dmMain.h"
#include "app/ui/frmEnterIntervalDialog.h"
#include "app/ui/frmMainPrivate.h"

namespace app {

using frmmain::connectForProcess;
using frmmain::disconnectAfterProcess;

namespace {

const QString kCreatingOrder = QStringLiteral("Skapar underlag för AutoGiro...");

} // namespace

void TMainForm::SkapaAutoGiroUnderlExecute(QAction* Sender)
{
    const bool fromFile = Sender == ui->SkapaUnderlagFranFilA;
    const bool fromInterval = Sender == ui->CreateAGFromIntervalA;
    // No selection: the unprinted invoices. A chosen interval or file that holds no
    // invoice stays a selection of none.
    platform::TDataSet* selection = nullptr;
    RunProcess({
        .Ask = [&] {
            // Said before a file or an interval is chosen in vain.
            Data->CheckBankgiroSetting();
            if (!fromFile)
                return true;
            OpenFakturorDialog.InitialDir = bankFilesFolder();
            if (!OpenFakturorDialog.Execute())
                return false;
            selection = Data->PrepareImportInvoices(OpenFakturorDialog.FileName);
            return true;
        },
        .Run = [&] {
            connectForProcess(*this, *Data, kCreatingOrder);
            if (fromInterval) {
                TEnterIntervalDialog dialog(this);
                if (!ShowIntervalDialog || !ShowIntervalDialog(dialog))
                    return TProcessEnd::peStopped;
                selection = dialog.IntervalType() == itInvoiceNumber
                    ? Data->GetInvoicesInNumberInterval(dialog.FromInvNo(), dialog.ToInvNo())
                    : Data->GetInvoicesInDateInterval(dialog.FromDate(), dialog.ToDate());
            }
            if (!selection)
                selection = Data->GetNonPrintedInvoices();
            return Data->SkapaAutoGiroUnderlag(*selection) > 0 ? TProcessEnd::peDone : TProcessEnd::peNothingDone;
        },
        .CleanUp = [&] {
            disconnectAfterProcess(*this, *Data)();
            SetProgressPanel(-1);
        },
    });
}

} // namespace app
