#pragma once
// "Flera företag": the company instances of the company list. Adding one picks the
// accounting company with the company search (or, with Shift held, a typed path), names
// the instance after the company's folder and writes the instance's own INI file with
// that company folder at once. The list itself changes in memory only; whoever opened
// the dialog saves it with the settings.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QTableView;

namespace Ui {
class TEditCompaniesList;
}

namespace adk {
class TSelectSPCSCompanyDialog;
}

namespace app {

class TData;

class TEditCompaniesList : public QDialog {
    Q_OBJECT
public:
    explicit TEditCompaniesList(TData& Data, QWidget* parent = nullptr);
    ~TEditCompaniesList() override;

    QTableView* Grid() const;
    QAction* AddCompany() const;
    QAction* EditCompany() const;
    QAction* RemoveCompany() const;
    // True while Shift is held over the dialog: the path is typed instead of searched.
    bool ManualPaths() const { return FManualPaths; }

    // Shows the company search modally; true for OK. Without a person to answer, the
    // search is taken as cancelled. Tests replace it.
    std::function<bool(adk::TSelectSPCSCompanyDialog& Dialog)> ShowCompanySearch;

    // "&Lägg till" appends an instance, "&Ändra" (Sender) changes the current one.
    void AddCompanyExecute(QAction* Sender);
    void RemoveCompanyExecute();
    // The settings files "&Lägg till" and "&Ändra" created, with the folders they created
    // for them (empty when the folder was there): what cancelling the settings removes.
    struct TCreated {
        QString file;
        QString folder;
    };
    const std::vector<TCreated>& Created() const { return FCreated; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TEditCompaniesList> ui;
    TData& Data;
    bool FManualPaths = false;
    std::vector<TCreated> FCreated;
};

} // namespace app
