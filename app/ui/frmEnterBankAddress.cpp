/*
 * Shows a multi-line box for a bank's web address and returns what was typed, with every line
 * ended by CR LF, or an empty string when the dialog is cancelled.
 */
#include "app/ui/frmEnterBankAddress.h"

#include "ui_frmEnterBankAddress.h"

#include "platform/Ansi.h"
#include "foundation/widgets/FntMaster.h"

#include <QApplication>

namespace app {

TEnterBankAddressDialog::TEnterBankAddressDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TEnterBankAddressDialog>())
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
}

TEnterBankAddressDialog::~TEnterBankAddressDialog() = default;

QPlainTextEdit* TEnterBankAddressDialog::LinkMemo() const
{
    return ui->LinkMemo;
}

QString TEnterBankAddressDialog::LinkText() const
{
    QString text;
    // The lines are joined again with CR LF whatever separators the memo held, and the last line
    // gets one too.
    for (const QString& line : platform::SplitLines(ui->LinkMemo->toPlainText()))
        text += line + QLatin1String("\r\n");
    return text;
}

void AskBankAddress(QString& Address)
{
    Address.clear();
    TEnterBankAddressDialog dialog(QApplication::activeWindow());
    if (dialog.exec() == QDialog::Accepted)
        Address = dialog.LinkText();
}

} // namespace app
