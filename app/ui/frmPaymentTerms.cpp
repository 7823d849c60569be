/*
 * Shows the accounting program's payment terms whose code is filtered on 'AG*' in a read-only
 * grid, and lets the user set the payment days of the current term, either typed or worked out
 * from an invoice date and a wished due date. The constructor narrows the shared terms dataset and
 * remembers its own filter, which the destructor restores after unhooking the data source and
 * cancelling any edit. Whenever FSource reports a data change, ShowCurrentTerm refills the labels
 * and inputs with FRecusion set, so the input handlers stay quiet. The two inputs then keep each
 * other in step through linkedChange, which also enables saving and discarding.
 * UpdatePayDaysExecute checks the days and posts them to the row.
 */
#include "app/ui/frmPaymentTerms.h"

#include "ui_frmPaymentTerms.h"

#include "adklink/AdkVCL.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/DataSetModel.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/widgets/DataSetViewSync.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The accounting program's field numbers of a payment term.
constexpr int kCode = 0;
constexpr int kText = 1;
constexpr int kDays = 2;

// The numbers of days a term may hold.
constexpr int kMinDays = 0;
constexpr int kMaxDays = 999;

// The pickers show dates as the rest of the program writes them.
QString pickerFormat()
{
    // Qt reads 'm' as minutes and 'M' as months, so every lowercase m is turned into M; for
    // example "yyyy-mm-dd" becomes "yyyy-MM-dd".
    QString format = platform::formatSettings().shortDateFormat;
    return format.replace(QLatin1Char('m'), QLatin1Char('M'));
}

// Floors the program's date value of d, so whole days can be added to it and the difference of two
// results gives the number of days between them.
int wholeDays(const QDate& d)
{
    return int(std::floor(platform::FromQDate(d)));
}

} // namespace

TPayTermsDialog::TPayTermsDialog(TData& Data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPayTermsDialog>()), FTerms(*Data.AdkBetvillk())
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
    for (QDateEdit* picker : {ui->InvoiceDatePicker, ui->EndDatePicker})
        picker->setDisplayFormat(pickerFormat());
    // Days are typed as digits; a number the pickers give is judged when it is saved.
    ui->NumDaysEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->NumDaysEdit));

    if (!FTerms.Active())
        FTerms.MakeOpen();
    // The invoice date must be set before the first ShowCurrentTerm, because the due date is
    // counted from it.
    ui->InvoiceDatePicker->setDate(platform::ToQDate(platform::Date()));
    // The dataset's own filter and flag are kept so the destructor can restore exactly these.
    // Filtering is switched off while the filter text changes and on again afterwards.
    FSavedFilter = FTerms.Filter();
    FSavedFiltered = FTerms.Filtered();
    FTerms.SetFiltered(false);
    FTerms.SetFilter(field(kCode)->FieldName() + QStringLiteral(" = 'AG*'"));
    FTerms.SetFiltered(true);

    auto* model = new platform::TDataSetModel(&FTerms, this);
    // The grid only selects a term; days are changed through the edit and saved by
    // UpdatePayDaysExecute.
    model->setReadOnly(true);
    model->setColumns({{field(kCode)->FieldName(), QStringLiteral("Kod")},
                       {field(kText)->FieldName(), QStringLiteral("Beskrivning")},
                       {field(kDays)->FieldName(), QStringLiteral("Dagar")}});
    new platform::TDataSetViewSync(ui->Grid, model);
    ui->Grid->verticalHeader()->hide();
    ui->Grid->setColumnWidth(1, 150);
    // The header "Dagar" is wider than the days under it.
    ui->Grid->setColumnWidth(2, std::max(40, ui->Grid->horizontalHeader()->sectionSizeHint(2)));

    // The buttons are not bound to the actions, so each button copies its action's enabled state
    // whenever the action changes.
    for (QAction* action : {ui->UpdatePayDays, ui->DiscardChanges}) {
        QPushButton* button = action == ui->UpdatePayDays ? ui->UpdatePayDaysBtn : ui->DiscardChangesBtn;
        connect(action, &QAction::changed, button, [action, button] { button->setEnabled(action->isEnabled()); });
    }
    // An exception from saving is shown by the main form instead of leaving the slot; discarding
    // cannot fail in the same way, so it is connected directly.
    connect(ui->UpdatePayDays, &QAction::triggered, this, [this] {
        try {
            UpdatePayDaysExecute();
        } catch (...) {
            TMainForm::ShowException(std::current_exception());
        }
    });
    connect(ui->DiscardChanges, &QAction::triggered, this, [this] { DiscardChangesExecute(); });
    connect(ui->InvoiceDatePicker, &QDateEdit::dateChanged, this, [this] { dpEndDateChange(); });
    // A changed invoice date goes through the same handler: the end date stays, and the days are
    // worked out again against the new invoice date.
    connect(ui->EndDatePicker, &QDateEdit::dateChanged, this, [this] { dpEndDateChange(); });
    connect(ui->NumDaysEdit, &QLineEdit::textChanged, this, [this] { edNumDaysChange(); });

    // The callback is attached only after all controls exist. The explicit call then fills them
    // once for the row the dataset already stands on.
    FSource.OnDataChange = [this](platform::TDataSource&, platform::TField*) { ShowCurrentTerm(); };
    FSource.SetDataSet(&FTerms);
    ShowCurrentTerm();
}

TPayTermsDialog::~TPayTermsDialog()
{
    // The source is detached first so that the filter changes below do not call ShowCurrentTerm on
    // a dialog that is going away.
    FSource.SetDataSet(nullptr);
    FTerms.CancelEditing();
    FTerms.SetFiltered(false);
    FTerms.SetFilter(FSavedFilter);
    FTerms.SetFiltered(FSavedFiltered);
}

QTableView* TPayTermsDialog::Grid() const { return ui->Grid; }
QDateEdit* TPayTermsDialog::InvoiceDatePicker() const { return ui->InvoiceDatePicker; }
QDateEdit* TPayTermsDialog::EndDatePicker() const { return ui->EndDatePicker; }
QLineEdit* TPayTermsDialog::NumDaysEdit() const { return ui->NumDaysEdit; }
QLabel* TPayTermsDialog::DueDateText() const { return ui->DueDateText; }
QLabel* TPayTermsDialog::TermText() const { return ui->TermText; }
QLabel* TPayTermsDialog::PayDaysText() const { return ui->PayDaysText; }
QAction* TPayTermsDialog::UpdatePayDays() const { return ui->UpdatePayDays; }
QAction* TPayTermsDialog::DiscardChanges() const { return ui->DiscardChanges; }

platform::TField* TPayTermsDialog::field(int AdkIndex) const
{
    return FTerms.FieldByAdkIndex(AdkIndex);
}

QString TPayTermsDialog::termText() const
{
    // Empty when the filter leaves no rows, so the labels and the closing question get an empty
    // name.
    return FTerms.IsEmpty() ? QString() : field(kText)->AsString();
}

void TPayTermsDialog::SetModified(bool Value)
{
    ui->UpdatePayDays->setEnabled(Value);
    ui->DiscardChanges->setEnabled(Value);
}

void TPayTermsDialog::ShowCurrentTerm()
{
    // The guard stays set for the whole body and is put back on any exit. Setting the edit and the
    // end date fires their change signals, which would otherwise mark the term as modified.
    const QScopedValueRollback<bool> loading(FRecusion, true);
    const platform::TField* days = FTerms.IsEmpty() ? nullptr : field(kDays);
    ui->TermText->setText(termText());
    ui->PayDaysText->setText(days ? days->AsString() : QString());
    const std::optional<int> d =
        days && !days->IsNull() ? platform::TryStrToInt(days->AsString().trimmed()) : std::nullopt;
    // A null field, or text that is not an integer, clears the due date and the edit. The end date
    // picker keeps its last date.
    if (!d) {
        ui->DueDateText->clear();
        ui->NumDaysEdit->clear();
    } else {
        // For example, an invoice on day number N with a term of 30 gives a due date of N + 30.
        const platform::TDateTime due = wholeDays(ui->InvoiceDatePicker->date()) + *d;
        ui->DueDateText->setText(platform::DateToStr(due));
        ui->EndDatePicker->setDate(platform::ToQDate(due));
        ui->NumDaysEdit->setText(days->AsString());
    }
    SetModified(false);
}

void TPayTermsDialog::linkedChange(const std::function<void()>& UpdateOther)
{
    // The other input's own change event must not answer back.
    if (FRecusion)
        return;
    // While UpdateOther sets the other input, that input's handler sees FRecusion set and returns
    // at once.
    const QScopedValueRollback<bool> updating(FRecusion, true);
    UpdateOther();
    SetModified(true);
}

void TPayTermsDialog::dpEndDateChange()
{
    linkedChange([this] {
        // An end date 45 days after the invoice date writes "45". An earlier end date writes a
        // negative number such as "-3", which the validator would never let the user type.
        const int days = wholeDays(ui->EndDatePicker->date()) - wholeDays(ui->InvoiceDatePicker->date());
        ui->NumDaysEdit->setText(QString::number(days));
    });
}

void TPayTermsDialog::edNumDaysChange()
{
    linkedChange([this] {
        // An empty or unparsable text counts as 0, so the end date becomes the invoice date.
        const int days = platform::StrToIntDef(ui->NumDaysEdit->text(), 0);
        ui->EndDatePicker->setDate(platform::ToQDate(wholeDays(ui->InvoiceDatePicker->date()) + days));
    });
}

void TPayTermsDialog::UpdatePayDaysExecute()
{
    if (FTerms.IsEmpty())
        return;
    // An empty edit leaves the term without days; a negative number would reach every
    // invoice of the term as a due date, and the accounting program takes at most three
    // digits.
    const QString text = ui->NumDaysEdit->text().trimmed();
    // n stays empty both for an empty edit and for text that is not an integer. Only the non-empty
    // text is judged.
    const std::optional<int> n = text.isEmpty() ? std::nullopt : platform::TryStrToInt(text);
    if (!text.isEmpty() && (!n || *n < kMinDays || *n > kMaxDays)) {
        foundation::SvMessageDlg(platform::Format(QString::fromUtf8("Antal dagar måste vara ett heltal från %d till "
                                                                    "%d."),
                                                  {kMinDays, kMaxDays}),
                                 platform::MsgDlgType::mtError, platform::Buttons(platform::mbOK), 0);
        ui->NumDaysEdit->setFocus();
        ui->NumDaysEdit->selectAll();
        return;
    }
    // The number is written back in its plain form; for example " 007" is stored as "7".
    const QString days = n ? QString::number(*n) : QString();
    FTerms.Edit();
    try {
        if (!days.isEmpty())
            field(kDays)->SetAsString(days);
        else
            field(kDays)->Clear();
        // When the value is the same as before, the edit is cancelled instead of posted, so
        // nothing is written.
        if (FTerms.Modified())
            FTerms.Post();
        else
            FTerms.Cancel();
    } catch (...) {
        // A row the accounting program refused must not stay half-edited.
        if (FTerms.State() == platform::dsEdit)
            FTerms.Cancel();
        // Rethrown so that the slot's handler shows the error.
        throw;
    }
    ui->UpdatePayDays->setEnabled(false);
    // Shows the stored value again and disables both buttons.
    ShowCurrentTerm();
}

void TPayTermsDialog::done(int r)
{
    // The enabled save action is the only record of unsaved days.
    if (ui->UpdatePayDays->isEnabled()) {
        const QString question = platform::Format(
            QString::fromUtf8("Ändringar har gjorts på betalningsvillkor \"%s\" och om du stänger dialogrutan kommer "
                              "dessa ändringar inte att sparas.\r\n\r\nVill du stänga dialogrutan utan att "
                              "förändringarna sparas?"),
            {termText()});
        if (foundation::SvMessageDlg(question, platform::MsgDlgType::mtWarning,
                                     platform::Buttons(platform::mbYes, platform::mbNo), 0)
            != platform::mrYes)
            return;
        DiscardChangesExecute();
    }
    QDialog::done(r);
}

} // namespace app
