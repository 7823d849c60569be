#pragma once
// "Val av företag": searches a folder for the accounting program's companies (folders
// holding "prm.dbf" or "Ftg.ini"), lists them and returns the one the user picks.
//
// Callers use it one way:
//   TSelectSPCSCompanyDialog dialog(this);
//   dialog.SetFullPath(configuredCompanyFolder);     // may be empty
//   if (dialog.exec() == QDialog::Accepted)
//       folder = dialog.FullPath();                  // no trailing separator
//
// The search runs on the main thread and keeps the window responsive through the
// message pump; "Avbryt" stops a running search and otherwise closes the dialog.
#include "platform/DataSet.h"

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Ui {
class TSelectSPCSCompanyDialog;
}

namespace foundation {
class TDBListView;
}

namespace adk {

class TAdkInfo;

class TSelectSPCSCompanyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectSPCSCompanyDialog(QWidget* parent = nullptr);
    ~TSelectSPCSCompanyDialog() override;

    // The sub-folder (or bureau number) to select.
    QString Company() const { return FCompany; }
    void SetCompany(const QString& Value);
    QString CompanyName() const { return FCompanyName; }
    // The current row's company folder; empty when the list is empty.
    QString FullPath() const;
    // Takes the root and the company to select from a company folder.
    void SetFullPath(const QString& Value);
    QString Root() const { return FRoot; }
    // An empty root is the folder above the company last used in the accounting
    // program, else its default company folder. Searches at once while showing.
    void SetRoot(const QString& Value);

    // The search: fills Companies from the folder walk. Folders and company files that
    // cannot be read are named in one warning afterwards.
    void FindAdmins(const QString& aRoot);
    bool Walking() const { return FWalking; }
    // Asks a running search to stop.
    void AbortWalk();

    platform::TClientDataSet& Companies() { return FCompanies; }
    foundation::TDBListView* CompaniesList() const;
    QCheckBox* IncludeSubDirectoriesChk() const;
    QPushButton* OkBtn() const;
    QPushButton* CancelBtn() const;
    QPushButton* BrowseRoot() const;
    QLabel* RootLabel() const;
    QAction* CopyPath() const;
    QAction* PastePathA() const;

    // While a search runs, Esc and closing the window stop the search instead.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createCompanies();
    void startSearch();
    void browseRoot();
    void cancelClicked();
    void sortByColumn(int Column);
    void setSearching(bool Searching);

    std::unique_ptr<Ui::TSelectSPCSCompanyDialog> ui;
    std::unique_ptr<TAdkInfo> FAdkInfo;
    platform::TClientDataSet FCompanies;
    QString FRoot;
    QString FCompany;
    QString FCompanyName;
    bool FAbortWalk = false;
    bool FWalking = false;
};

} // namespace adk
