#pragma once
// "Inställningar": the settings records of the data module and the mail module on five
// pages of data-aware controls. Typing changes the records directly; the dialog saves
// nothing itself. Whoever shows it puts the records into edit state first and saves
// them (OK) or discards the edits (Cancel) afterwards.
//
// Beside editing, its actions choose the accounting company (and fetch its bankgiro
// number), choose the bank-files folder and the notice template, test the connection,
// add or remove the program in the accounting program's "Integration" menu (that file
// changes at once) and open the company list.
#include "app/data/FileDialog.h"
#include "app/ui/frmEditCompaniesList.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QTabWidget;

namespace Ui {
class TPrefsDialog;
}

namespace adk {
class TAdkMenuInstaller;
class TSelectSPCSCompanyDialog;
}

namespace platform {
class TClientDataSet;
class TDBEdit;
}

namespace app {

class TData;
class TEditCompaniesList;
class TMailModule;

// Gives every data-aware check box of Form the display label of its field as caption.
void FixDBCheckBoxCaptions(QWidget* Form);

class TPrefsDialog : public QDialog {
    Q_OBJECT
public:
    // The pages in their order.
    enum TPage { pgAllmant, pgSokvagar, pgIntegration, pgEAvisering, pgEPostkonto };

    TPrefsDialog(TData& Data, TMailModule& MailModule, QWidget* parent = nullptr);
    // Remembers the active page for the next dialog of this run.
    ~TPrefsDialog() override;

    // The page the next dialog opens on (the one active when the last one closed).
    static inline int RememberedPage = pgAllmant;

    QTabWidget* Pages() const;
    QAction* BrowseAdmin() const;
    QAction* TestConnectionA() const;
    QAction* UpdateIntegrationMenuA() const;
    QAction* EditCompaniesA() const;
    QAction* BrowseAutoGiro() const;
    QAction* SelInvTmpl() const;
    // The help topic of the active page (2100, 2200), else the dialog's own (2000).
    int HelpContext() const { return FHelpContext; }
    // The notice template's file dialog.
    TFileDialog OpenTemplateDialog;

    // Show the company search and the company list modally; without a person to answer,
    // the search counts as cancelled and the list is not shown. Tests replace them.
    std::function<bool(adk::TSelectSPCSCompanyDialog& Dialog)> ShowCompanySearch;
    std::function<void(TEditCompaniesList& Dialog)> ShowCompaniesList;

    void BrowseAdminExecute();
    void TestConnectionAExecute();
    void UpdateIntegrationMenuAExecute();
    void EditCompaniesAExecute();
    // Cancelled settings keep no company added under "Flera företag": the settings files
    // made for them go, with the folders made for them.
    void DiscardCreatedCompanies();
    void BrowseAutoGiroExecute();
    void SelectTemplateFile();
    // Fills what the accounting company can give and the settings lack (the bankgiro
    // number) and says what was filled; false when the company is not connected.
    bool FetchDefaultsFromAdmin();
    // Adds the program's six entries to the menu file, or, when they are there and
    // aForceInstall is not set, removes the program's sub-menu.
    void InstallIntegrationMenu(bool aForceInstall);
    void AddMenuItemInAdmin(const QString& aTitle, const QString& aParams, const QString& aFileName);
    void UpdateControls();

    // Closing with anything but Cancel takes the input still pending in the controls,
    // and is refused while "Vårt Bankgironr" is no bankgiro number, while a number changed
    // here has a wrong check digit and the user does not confirm it, and while notices
    // are to be mailed without a template.
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::TClientDataSet& Sokvagar() const;
    platform::TClientDataSet& AutoGiro() const;
    void setSetting(platform::TClientDataSet& Record, const QString& Field, const QString& Value);
    void StripDashesOnExit(platform::TDBEdit* Edit);
    // Whether "Vårt Bankgironr" may be saved; when not, the user has been told and the
    // edit has the focus.
    bool acceptBankgiro();
    void HelpBtnClick();

    std::unique_ptr<Ui::TPrefsDialog> ui;
    TData& Data;
    std::vector<TEditCompaniesList::TCreated> FCreatedCompanies;
    TMailModule& Mail;
    std::unique_ptr<platform::TClientDataSet> SqlAuthModesCDS;
    std::unique_ptr<adk::TAdkMenuInstaller> FVMI;   // only while InstallIntegrationMenu runs
    int FHelpContext = 2000;
    QString FOpenedBankgiro;   // as the dialog opened: a number kept is not questioned again
};

} // namespace app
