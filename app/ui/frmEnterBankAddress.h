#pragma once
// "Adress till Internetbanken": asks for the address of the bank's web site.
#include <QDialog>
#include <QString>
#include <memory>

class QPlainTextEdit;

namespace Ui {
class TEnterBankAddressDialog;
}

namespace app {

class TEnterBankAddressDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEnterBankAddressDialog(QWidget* parent = nullptr);
    ~TEnterBankAddressDialog() override;

    QPlainTextEdit* LinkMemo() const;
    // The lines of LinkMemo, each followed by CR LF.
    QString LinkText() const;

private:
    std::unique_ptr<Ui::TEnterBankAddressDialog> ui;
};

// Shows the dialog over the active window. Address: the lines typed, each followed by
// CR LF, after "&Spara"; empty when cancelled.
void AskBankAddress(QString& Address);

} // namespace app
