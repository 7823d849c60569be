#pragma once
// "Betalningsvillkor i Visma Administration": the accounting company's Autogiro payment
// terms (codes beginning with "AG") and the number of payment days of one of them, typed
// or worked out from the wished due date of an invoice date. "&Spara" writes the days to
// the accounting program at once. The filter the dialog sets on the data module's
// payment-terms dataset is taken off again when the dialog goes, so that the payment-term
// check finds the codes that do not begin with "AG".
#include "platform/DataSet.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;

namespace Ui {
class TPayTermsDialog;
}

namespace adk {
class TAdkDataSet;
}

namespace app {

class TData;

class TPayTermsDialog : public QDialog {
    Q_OBJECT
public:
    // Filters the data module's payment terms on "AG*" (connected company expected).
    explicit TPayTermsDialog(TData& Data, QWidget* parent = nullptr);
    // Puts the dataset's own filter back.
    ~TPayTermsDialog() override;

    QTableView* Grid() const;
    QDateEdit* InvoiceDatePicker() const;
    QDateEdit* EndDatePicker() const;
    QLineEdit* NumDaysEdit() const;
    QLabel* DueDateText() const;
    QLabel* TermText() const;
    QLabel* PayDaysText() const;
    QAction* UpdatePayDays() const;
    QAction* DiscardChanges() const;

    // Enables "&Spara" and "&Ångra" (changed) or disables them.
    void SetModified(bool Value);
    // The current term's days and due date into the detail controls; unchanged.
    void ShowCurrentTerm();
    // "&Spara": the days typed (digits only) or worked out; refused with a message, and
    // nothing written, unless they are a number from 0 to 999.
    void UpdatePayDaysExecute();
    void DiscardChangesExecute() { ShowCurrentTerm(); }

    // Closing with unsaved days asks first; yes drops them.
    void done(int r) override;

private:
    void linkedChange(const std::function<void()>& UpdateOther);
    void dpEndDateChange();
    void edNumDaysChange();
    platform::TField* field(int AdkIndex) const;
    QString termText() const;

    std::unique_ptr<Ui::TPayTermsDialog> ui;
    adk::TAdkDataSet& FTerms;
    platform::TDataSource FSource;
    QString FSavedFilter;
    bool FSavedFiltered = false;
    bool FRecusion = false;
};

} // namespace app
