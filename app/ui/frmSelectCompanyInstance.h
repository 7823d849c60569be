#pragma once
// "Välj företag": lists the base company and every instance of the company list, and
// switches the data module to the one chosen.
#include <QDialog>
#include <memory>

class QPushButton;
class QTreeWidget;

namespace Ui {
class TSelectCompanyDialog;
}

namespace app {

class TData;

class TSelectCompanyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectCompanyDialog(TData& Data, QWidget* parent = nullptr);
    ~TSelectCompanyDialog() override;

    QTreeWidget* CompanyList() const;
    QPushButton* OkBtn() const;
    QPushButton* CancelBtn() const;
    QString VersionText() const;

    // Switches to the selected company's instance; a failure is shown and the dialog
    // stays open.
    void accept() override;

private:
    void FillCompanyList();

    std::unique_ptr<Ui::TSelectCompanyDialog> ui;
    TData& Data;
};

// The company dialog of the main window: modal, owned by Owner. Without a person to
// answer it is taken as cancelled and the question is logged.
void ExecuteSelectCompanyDialog(TData& Data, QWidget* Owner);

} // namespace app
