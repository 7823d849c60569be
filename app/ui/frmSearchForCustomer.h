#pragma once
// "Sök kund": the customers whose number, or failing that whose name, begins with the
// text searched for, at most six of them; the one chosen is the current row of the data
// module's AdkKunder.
#include <QDialog>
#include <memory>

class QAction;
class QLineEdit;
class QTableView;

namespace Ui {
class TSearchCustomerDialog;
}

namespace app {

class TData;

class TSearchCustomerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSearchCustomerDialog(TData& Data, QWidget* parent = nullptr);
    ~TSearchCustomerDialog() override;

    // Modal, owned by Owner; true when "&Välj" closed it on a customer.
    static bool Execute(TData& Data, QWidget* Owner = nullptr);

    QLineEdit* SearchEdit() const;
    QTableView* Grid() const;
    QAction* SearchNowA() const { return FSearchNowA; }
    QAction* SelectCustA() const { return FSelectCustA; }

    // "&Sök" (F3): AdkKunder holds the customers found, the first current; none found
    // leaves it empty and says so.
    void SearchNowAExecute();
    // "&Välj" (F5, a double-click): closes with OK when there is a customer to choose.
    void SelectCustAExecute();

private:
    std::unique_ptr<Ui::TSearchCustomerDialog> ui;
    TData& Data;
    QAction* FSearchNowA = nullptr;
    QAction* FSelectCustA = nullptr;
};

} // namespace app
