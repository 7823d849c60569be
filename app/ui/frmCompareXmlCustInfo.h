#pragma once
// "Läs in kundinformation": one XML mandate beside the accounting customer it was matched
// to (or beside empty fields for a new customer). The user picks or corrects each value,
// keeps single values of the customer with "Rör ej", may pick another customer with
// "Sök kund", and approves or rejects the mandate. Every decision is written into the
// current row of the data module's XmlMedgivandenCD; the import applies it.
#include "platform/DataSet.h"

#include <QDialog>
#include <QDomElement>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Ui {
class TCompareCustWXmlInfoDialog;
}

namespace app {

class TData;

class TCompareCustWXmlInfoDialog : public QDialog {
    Q_OBJECT
public:
    // Maps the payer-number and account rows to the customer fields the settings name.
    // The data module's AdkKunder is open, its current row the matched customer (none for
    // a new one).
    explicit TCompareCustWXmlInfoDialog(TData& Data, QWidget* parent = nullptr);
    ~TCompareCustWXmlInfoDialog() override;

    // The dialog for one mandate element, modal and owned by Owner; true for "&Godkänn".
    // Without a person to answer, the mandate is not approved and the log says so.
    static bool Execute(TData& Data, const QDomElement& aRootNode, QWidget* Owner = nullptr);

    // Fills the current mandate row and the choice lists from the mandate element.
    void LoadFromXml(const QDomElement& aRootNode);

    QString HeaderText() const;
    QAction* SokKundA() const { return FSokKundA; }

    // "&Godkänn": closes with OK; without a clearing or an account number only after
    // the user confirms it.
    void OkBtnClick();
    // "Sök kund" (F3): the customer chosen in the search becomes the one the mandate
    // updates ("Befintlig kund").
    void SokKundAExecute();

private:
    struct TCompareRow;
    void MapCustomerFields();
    void UpdateLockStates();
    void XmlInfoDSDataChange(platform::TField* Field);
    void showCustomer();
    void valueEdited(const TCompareRow& Row, const QString& Text);
    void LasKontonrClick(const TCompareRow& Row, bool Checked);
    platform::TField* field(const char* Name) const;
    void editRow();
    QString memoText() const;

    std::unique_ptr<Ui::TCompareCustWXmlInfoDialog> ui;
    TData& Data;
    platform::TClientDataSet& FXmlInfo;
    platform::TDataSource FXmlInfoDS;
    platform::TDataSource FKunderDS;
    std::vector<TCompareRow> FRows;
    QString FPayerField;     // the customer field that holds the payer number
    QAction* FSokKundA = nullptr;
    bool FShowing = false;   // the controls are being set from the rows, not by the user
};

} // namespace app
