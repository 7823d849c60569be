/*
 * Compares an incoming XML mandate with a customer record, row by row. Each row shows the
 * customer's value, an editable mandate value and a lock box. FRows binds every row's widgets to
 * fields of the mandate dataset FXmlInfo: user edits are written into those fields, and
 * FXmlInfoDS's change callback writes field values back into the widgets. FShowing keeps those
 * programmatic writes from coming back as edits. FKunderDS refreshes the customer column whenever
 * the customer dataset changes. Execute loads the XML before the dialog is shown.
 */
#include "app/ui/frmCompareXmlCustInfo.h"

#include "ui_frmCompareXmlCustInfo.h"

#include "adklink/AdkVCL.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSearchForCustomer.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/StrUtil.h"
#include "foundation/widgets/EnterKey.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/DialogService.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QLineEdit>

namespace app {

using platform::TField;

namespace {

// The header text follows the mandate's Status field: 1 means an existing customer.
const QString kNyKund = QStringLiteral("Ny kund");
const QString kBefintligKund = QStringLiteral("Befintlig kund");

} // namespace

// One comparison row: the customer's value, the mandate's value and its "Rör ej".
struct TCompareCustWXmlInfoDialog::TCompareRow {
    QString customerField;   // of AdkKunder; empty when the settings map none
    const char* setting;     // the setting that names the customer field, else null
    const char* caption;     // the label of a mapped field, "%s" its display label
    const char* valueField;
    const char* lockField;
    // A member pointer into TXmlMandateChoices that picks the list offered in the row's combo box.
    QStringList TXmlMandateChoices::*choices;
    QLabel* label;
    QLineEdit* customer;
    QComboBox* value;
    QCheckBox* lock;
};

TCompareCustWXmlInfoDialog::TCompareCustWXmlInfoDialog(TData& Data, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TCompareCustWXmlInfoDialog>())
    , Data(Data)
    , FXmlInfo(*Data.XmlMedgivandenCD())
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
    // Enter goes on to the next value; only "&Godkänn" itself approves.
    new foundation::TEnterKey(this);

    using C = TXmlMandateChoices;
    // The name and both address rows all offer the same name choices. Rows with a setting start
    // with an empty customerField, which MapCustomerFields fills in.
    FRows = {
        {QStringLiteral("NAMN"), nullptr, nullptr, "NamnAdress1", "Namn_Las", &C::names, ui->NamnL, ui->NamnKundEdit, ui->NamnCB,
         ui->NamnLasCB},
        {QStringLiteral("POSTADR"), nullptr, nullptr, "NamnAdress2", "Adress1_Las", &C::names, ui->Adress1L, ui->Adress1KundEdit,
         ui->Adress1CB, ui->Adress1LasCB},
        {QStringLiteral("POSTADR2"), nullptr, nullptr, "NamnAdress3", "Adress2_Las", &C::names, ui->Adress2L, ui->Adress2KundEdit,
         ui->Adress2CB, ui->Adress2LasCB},
        {QStringLiteral("POSTNR"), nullptr, nullptr, "Postnr", "Postnr_Las", &C::postnr, ui->PostnrL, ui->PostnrKundEdit, ui->PostnrCB,
         ui->PostnrLasCB},
        {QStringLiteral("ORT"), nullptr, nullptr, "Ort", "Ort_Las", &C::ort, ui->OrtL, ui->OrtKundEdit, ui->OrtCB, ui->OrtLasCB},
        {QString(), "Betalarnrfält", "Betalarnummer (%s)", "Betalarnr", "Betalarnr_Las", &C::payer, ui->BetalarnrL, ui->BetalarnrKundEdit, ui->BetalarnrCB,
         ui->BetalarnrLasCB},
        {QStringLiteral("ORGNR"), nullptr, nullptr, "PersOrgnr", "PersOrgnr_Las", &C::persnr, ui->PersOrgnrL, ui->PersOrgnrKundEdit,
         ui->PersOrgnrCB, ui->PersOrgnrLasCB},
        {QString(), "Kontonrfält", "Kontonummer (%s)", "Kontonr", "Kontonr_Las", &C::account, ui->KontonrL, ui->KontonrKundEdit, ui->KontonrCB,
         ui->KontonrLasCB},
    };
    // This must run before showCustomer, which reads each row's customerField.
    MapCustomerFields();

    for (const TCompareRow& row : FRows) {
        // A longer text would be cut without a word when it is stored.
        if (const int size = field(row.valueField)->Size(); size > 0)
            row.value->lineEdit()->setMaxLength(size);
        // The lambdas keep references to FRows elements, so FRows must not be reassigned or
        // resized after this point.
        connect(row.value, &QComboBox::editTextChanged, this,
                [this, &row](const QString& text) { valueEdited(row, text); });
        connect(row.lock, &QCheckBox::clicked, this, [this, &row](bool checked) { LasKontonrClick(row, checked); });
    }
    connect(ui->InformationMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (FShowing)
            return;
        editRow();
        field("Information")->SetAsString(memoText());
    });

    // F3 runs the customer search; the button triggers the same action.
    FSokKundA = new QAction(ui->SokKundBtn->text(), this);
    FSokKundA->setObjectName(QStringLiteral("SokKundA"));
    FSokKundA->setShortcut(Qt::Key_F3);
    addAction(FSokKundA);
    connect(FSokKundA, &QAction::triggered, this, &TCompareCustWXmlInfoDialog::SokKundAExecute);
    connect(ui->SokKundBtn, &QPushButton::clicked, FSokKundA, &QAction::trigger);
    connect(ui->GodkannBtn, &QPushButton::clicked, this, &TCompareCustWXmlInfoDialog::OkBtnClick);
    connect(ui->AvvisaBtn, &QPushButton::clicked, this, &QDialog::reject);

    FXmlInfoDS.OnDataChange = [this](platform::TDataSource&, TField* f) { XmlInfoDSDataChange(f); };
    FXmlInfoDS.SetDataSet(&FXmlInfo);
    FKunderDS.OnDataChange = [this](platform::TDataSource&, TField*) { showCustomer(); };
    FKunderDS.SetDataSet(Data.AdkKunder());
    // A null field refreshes every row, the locks and the memo at once.
    XmlInfoDSDataChange(nullptr);
    showCustomer();
}

TCompareCustWXmlInfoDialog::~TCompareCustWXmlInfoDialog()
{
    // Detaching the data sources first stops their callbacks before the widgets they update are
    // destroyed.
    FKunderDS.SetDataSet(nullptr);
    FXmlInfoDS.SetDataSet(nullptr);
}

bool TCompareCustWXmlInfoDialog::Execute(TData& Data, const QDomElement& aRootNode, QWidget* Owner)
{
    TCompareCustWXmlInfoDialog dialog(Data, Owner);
    dialog.LoadFromXml(aRootNode);
    // Without a user, the dialog is never shown. The mandate's name and payer number are logged as
    // a warning, and Execute returns false.
    if (!platform::dialogService().interactive()) {
        Data.DoLogMessage(kLogWarning, false,
                          QStringLiteral("Medgivandet från \"%s\" (betalarnummer %s) har inte godkänts: det måste "
                                         "granskas av en användare."),
                          {dialog.field("NamnAdress1")->AsString(), dialog.field("Betalarnr")->AsString()});
        return false;
    }
    return dialog.exec() == QDialog::Accepted;
}

QString TCompareCustWXmlInfoDialog::HeaderText() const { return ui->HeaderL->text(); }

TField* TCompareCustWXmlInfoDialog::field(const char* Name) const
{
    return FXmlInfo.FieldByName(QString::fromLatin1(Name));
}

// The memo's text with the line breaks the customer's notes use.
QString TCompareCustWXmlInfoDialog::memoText() const
{
    // QPlainTextEdit uses \n line breaks. Converting them means that a stored "a\r\nb" compares
    // equal to the shown "a\nb", so XmlInfoDSDataChange does not reset the memo.
    return ui->InformationMemo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TCompareCustWXmlInfoDialog::editRow()
{
    // The first edit puts the record into edit mode; later edits find it already editing.
    if (!FXmlInfo.Editing())
        FXmlInfo.Edit();
}

void TCompareCustWXmlInfoDialog::MapCustomerFields()
{
    const adk::TAdkDataSet& kunder = *Data.AdkKunder();
    const platform::TClientDataSet& settings = *Data.AutoGiroInstallningar();
    for (TCompareRow& row : FRows) {
        if (row.setting)
            row.customerField = Data.GetMappedFieldNameByID(
                settings.FieldByName(QString::fromUtf8(row.setting))->AsInteger(), &kunder);
        // A customer field that is not there keeps the designed label.
        const TField* f = kunder.FindField(row.customerField);
        if (!f)
            continue;
        // A row with a setting shows its caption with the field's display label, for example
        // "Betalarnummer (%s)". Other rows show the display label alone.
        row.label->setText(row.setting ? platform::Format(QString::fromUtf8(row.caption), {f->DisplayLabel()})
                                       : f->DisplayLabel());
        if (row.setting && QLatin1String(row.valueField) == QLatin1String("Betalarnr"))
            FPayerField = row.customerField;
    }
}

void TCompareCustWXmlInfoDialog::LoadFromXml(const QDomElement& aRootNode)
{
    const TXmlMandateChoices choices = Data.LoadXmlMedgivande(aRootNode);
    {
        // Clearing and filling a combo box fires editTextChanged. With FShowing set, valueEdited
        // ignores those signals, so loading writes no fields. The earlier FShowing value is
        // restored afterwards, which allows nesting.
        const bool showing = std::exchange(FShowing, true);
        for (const TCompareRow& row : FRows) {
            row.value->clear();
            row.value->addItems(choices.*row.choices);
        }
        FShowing = showing;
    }
    ui->HeaderL->setText(field("Status")->AsInteger() == 1 ? kBefintligKund : kNyKund);
    // The edit texts chosen by loading are replaced by the mandate's stored values.
    XmlInfoDSDataChange(nullptr);
}

void TCompareCustWXmlInfoDialog::UpdateLockStates()
{
    // A checked lock disables that row's combo box, so the mandate value cannot be edited.
    for (const TCompareRow& row : FRows)
        row.value->setEnabled(!field(row.lockField)->AsBoolean());
}

void TCompareCustWXmlInfoDialog::XmlInfoDSDataChange(TField* Field)
{
    const bool showing = std::exchange(FShowing, true);
    // With a null field every row refreshes; otherwise only the rows naming that field refresh.
    const auto shows = [Field](const char* name) { return !Field || Field->FieldName() == QLatin1String(name); };
    for (const TCompareRow& row : FRows) {
        if (shows(row.valueField)) {
            const QString text = field(row.valueField)->AsString();
            // Text that is already shown is left alone.
            if (row.value->currentText() != text)
                row.value->setEditText(text);
        }
        if (shows(row.lockField))
            row.lock->setChecked(field(row.lockField)->AsBoolean());
    }
    if (shows("Information")) {
        const QString text = field("Information")->AsString();
        if (memoText() != text)
            ui->InformationMemo->setPlainText(text);
    }
    FShowing = showing;
    // The locks are applied after FShowing is restored, because they depend on the lock fields
    // just shown.
    UpdateLockStates();
}

void TCompareCustWXmlInfoDialog::showCustomer()
{
    const adk::TAdkDataSet& kunder = *Data.AdkKunder();
    // An inactive or empty customer dataset, or a row without a mapped field, shows a blank value.
    const bool any = kunder.Active() && !kunder.IsEmpty();
    const auto text = [&](const QString& name) {
        const TField* f = any && !name.isEmpty() ? kunder.FindField(name) : nullptr;
        return f ? f->AsString() : QString();
    };
    for (const TCompareRow& row : FRows)
        row.customer->setText(text(row.customerField));
    ui->KundnrEdit->setText(text(QStringLiteral("KUNDNR")));
}

void TCompareCustWXmlInfoDialog::valueEdited(const TCompareRow& Row, const QString& Text)
{
    if (FShowing)
        return;
    // Each keystroke is written straight into the mandate field.
    editRow();
    field(Row.valueField)->SetAsString(Text);
}

void TCompareCustWXmlInfoDialog::LasKontonrClick(const TCompareRow& Row, bool Checked)
{
    // Every row's lock box comes here, not only the account number row.
    editRow();
    field(Row.lockField)->SetAsBoolean(Checked);
    UpdateLockStates();
}

void TCompareCustWXmlInfoDialog::SokKundAExecute()
{
    try {
        adk::TAdkDataSet& kunder = *Data.AdkKunder();
        if (!TSearchCustomerDialog::Execute(Data, this)) {
            // The search has replaced the customers shown: the mandate's own comes back.
            kunder.EmptyDataSet();
            if (const QString kundnr = field("Kundnr")->AsString(); !kundnr.isEmpty())
                kunder.AdkNavFind(kundnr, true, true);
            return;
        }
        editRow();
        // The chosen customer's number comes from the dataset's first Adk index field.
        field("Kundnr")->SetAsString(kunder.FieldByAdkIndex(0)->AsString());
        // A customer without a payer number is given the mandate's, as one the mandate
        // found would be.
        if (const TField* payer = kunder.FindField(FPayerField); payer && !platform::Trim(payer->AsString()).isEmpty())
            field("Betalarnr")->SetAsString(payer->AsString());
        field("Status")->SetAsInteger(1);
        // The mandate now updates the customer chosen, compared as one it found itself:
        // what the mandate lacks is the customer's still.
        Data.KeepWhatTheMandateLacks();
        ui->HeaderL->setText(kBefintligKund);
    } catch (...) {
        TMainForm::ShowException(std::current_exception());
    }
}

void TCompareCustWXmlInfoDialog::OkBtnClick()
{
    ui->GodkannBtn->setFocus();
    const QString konto = field("Kontonr")->AsString();
    // Kontonr holds "clearing,account". For example, "8327,123456" splits into "8327" and
    // "123456", while "8327" alone leaves the account empty and asks the second question.
    const QString clearing = foundation::GetDelimitedField(konto, QLatin1Char(','), 0);
    const QString account = foundation::GetDelimitedField(konto, QLatin1Char(','), 1);
    const auto confirmed = [](const char* question) {
        // No is the default button. Answering No keeps the dialog open for correction.
        return foundation::SvMessageDlgDefButton(QString::fromUtf8(question), platform::MsgDlgType::mtConfirmation,
                                                 platform::Buttons(platform::mbYes, platform::mbNo), 0,
                                                 platform::mbNo)
               == platform::mrYes;
    };
    if (clearing.isEmpty()) {
        if (!confirmed("Inget clearingnummer har angetts.\r\n\r\nÄr detta korrekt?"))
            return;
    } else if (account.isEmpty()) {
        if (!confirmed("Inget kontonummer har angetts.\r\n\r\nÄr detta korrekt?"))
            return;
    }
    accept();
}

} // namespace app
