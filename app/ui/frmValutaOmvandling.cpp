/*
 * Edits the single row of ValutaOmvCD: the currency code, the rate from the currency table
 * (Kurs_Admin), the rate to use (Kurs) and the flag AnvandPaAlla. A TDataSource on ValutaOmvCD
 * calls showField on each data change, copying the changed field (or every field when none is
 * named) into the widgets. The widgets write back through SetValutakod, LookupCurrency,
 * useForAllClicked and, on Använd, the typed rate. FKursTyped records whether the rate box was
 * edited since it was last filled from the dataset. done() cancels pending edits and clears
 * AnvandPaAlla on any close other than accept.
 */
#include "app/ui/frmValutaOmvandling.h"

#include "ui_frmValutaOmvandling.h"

#include "foundation/Dialogs_svSE.h"
#include "foundation/widgets/EnterKey.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/SysUtils.h"

namespace app {

using platform::TClientDataSet;
using platform::TField;


TValutaOmvandlingDialog::TValutaOmvandlingDialog(TClientDataSet& ValutaOmvCD, TClientDataSet& Valutor,
                                                 QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TValutaOmvandlingDialog>())
    , FValutaOmv(ValutaOmvCD)
    , FValutor(Valutor)
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
    new foundation::TEnterKey(this);

    // The combo box is filled once from every Valutor row: land is shown, and valutakod is carried
    // as item data, which showField and currencyChosen match on.
    if (!FValutor.Active())
        FValutor.Open();
    const TField* code = FValutor.FieldByName(QStringLiteral("valutakod"));
    const TField* land = FValutor.FieldByName(QStringLiteral("land"));
    for (FValutor.First(); !FValutor.Eof(); FValutor.Next())
        ui->ValutaCB->addItem(land->AsString(), code->AsString());

    FSource.OnDataChange = [this](platform::TDataSource&, TField* f) { showField(f); };
    FSource.SetDataSet(&FValutaOmv);
    connect(ui->ValutaCB, &QComboBox::activated, this, &TValutaOmvandlingDialog::currencyChosen);
    connect(ui->KursEdit, &QLineEdit::textEdited, this, [this] { FKursTyped = true; });
    connect(ui->AnvandPaAllaCB, &QCheckBox::clicked, this, &TValutaOmvandlingDialog::useForAllClicked);
    connect(ui->AnvandBtn, &QPushButton::clicked, this, &TValutaOmvandlingDialog::AnvandBtnClick);

    // EUR is the starting currency; Execute then replaces it with the caller's standard currency
    // and looks it up again.
    SetValutakod(QStringLiteral("EUR"));
    LookupCurrency();
    // When Valutor has no row for the code, LookupCurrency changes nothing, so the widgets are
    // filled here in any case.
    showField(nullptr);
}

TValutaOmvandlingDialog::~TValutaOmvandlingDialog()
{
    // Detaching first stops FSource from delivering further changes to showField while the dialog
    // is being destroyed.
    FSource.SetDataSet(nullptr);
}

bool TValutaOmvandlingDialog::Execute(const QString& aStdValuta, TClientDataSet& ValutaOmvCD,
                                      TClientDataSet& Valutor)
{
    // No dialog is built in this case, so ValutaOmvCD keeps its row exactly as last posted.
    if (ValutaOmvCD.FieldByName(QStringLiteral("AnvandPaAlla"))->AsBoolean())
        return true;
    TValutaOmvandlingDialog dialog(ValutaOmvCD, Valutor);
    dialog.SetValutakod(aStdValuta);
    dialog.LookupCurrency();
    return dialog.exec() == QDialog::Accepted;
}

void TValutaOmvandlingDialog::SetValutakod(const QString& Code)
{
    // The change is left unposted; LookupCurrency reads Valutakod back from the row in edit state.
    FValutaOmv.Edit();
    FValutaOmv.FieldByName(QStringLiteral("Valutakod"))->SetAsString(Code);
}

void TValutaOmvandlingDialog::LookupCurrency()
{
    const QString code = FValutaOmv.FieldByName(QStringLiteral("Valutakod"))->AsString();
    // For an unknown code the row stays in the edit state left by SetValutakod; AnvandBtnClick
    // posts it, or done cancels it.
    if (!FValutor.Locate(QStringLiteral("valutakod"), code, platform::loCaseInsensitive))
        return;
    FValutaOmv.Edit();
    FValutaOmv.FieldByName(QStringLiteral("Valuta"))
        ->SetAsString(platform::Trim(FValutor.FieldByName(QStringLiteral("land"))->AsString()));
    TField* kursAdmin = FValutaOmv.FieldByName(QStringLiteral("Kurs_Admin"));
    // Kurs is copied from Kurs_Admin, so each currency change overwrites any rate typed before;
    // koep is copied as a variant.
    kursAdmin->SetAsVariant(FValutor.FieldByName(QStringLiteral("koep"))->AsVariant());
    FValutaOmv.FieldByName(QStringLiteral("Kurs"))->SetAsVariant(kursAdmin->AsVariant());
    FValutaOmv.Post();
}

void TValutaOmvandlingDialog::AnvandBtnClick()
{
    try {
        // Only a typed rate is written; otherwise Kurs keeps its value without passing through the
        // box's text.
        if (FKursTyped) {
            FValutaOmv.Edit();
            FValutaOmv.FieldByName(QStringLiteral("Kurs"))->SetAsString(ui->KursEdit->text());
        }
        // Editing also covers pending changes from SetValutakod and useForAllClicked, so they are
        // stored together with the rate.
        if (FValutaOmv.Editing())
            FValutaOmv.Post();
    } catch (const platform::Exception& e) {
        // Only platform::Exception is caught here; the dialog stays open with focus on the rate
        // box, and any other exception leaves the method.
        foundation::SvMessageDlg(e.message(), platform::MsgDlgType::mtError, platform::Btn(platform::mbOK), 0);
        ui->KursEdit->setFocus();
        return;
    }
    accept();
}

void TValutaOmvandlingDialog::done(int r)
{
    if (r != QDialog::Accepted) {
        // Without "Använd" nothing chosen here may apply to later files.
        if (FValutaOmv.Editing())
            FValutaOmv.Cancel();
        TField* all = FValutaOmv.FieldByName(QStringLiteral("AnvandPaAlla"));
        // IsEmpty guards against editing a missing row. The flag is cleared even if it was set in
        // an earlier run, so the next Execute asks again.
        if (!FValutaOmv.IsEmpty() && all->AsBoolean()) {
            FValutaOmv.Edit();
            all->SetAsBoolean(false);
            FValutaOmv.Post();
        }
    }
    QDialog::done(r);
}

void TValutaOmvandlingDialog::showField(TField* Field)
{
    // shows is true for every field when Field is null (a full refresh); otherwise it is true only
    // for the field whose name matches, case ignored.
    const auto shows = [Field](const char* name) {
        return !Field || Field->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (shows("Valutakod")) {
        const QString code = FValutaOmv.FieldByName(QStringLiteral("Valutakod"))->AsString();
        int index = -1;
        // Matched on item data with SameText; a code with no Valutor entry leaves index -1, which
        // blanks the combo box.
        for (int i = 0; i < ui->ValutaCB->count(); ++i)
            if (platform::SameText(ui->ValutaCB->itemData(i).toString(), code)) {
                index = i;
                break;
            }
        ui->ValutaCB->setCurrentIndex(index);
    }
    if (shows("Kurs_Admin"))
        ui->KursAdminEdit->setText(FValutaOmv.FieldByName(QStringLiteral("Kurs_Admin"))->DisplayText());
    if (shows("Kurs")) {
        ui->KursEdit->setText(FValutaOmv.FieldByName(QStringLiteral("Kurs"))->AsString());
        // setText does not emit textEdited, so filling the box resets FKursTyped; only typing
        // after the last refresh counts.
        FKursTyped = false;
    }
    if (shows("AnvandPaAlla"))
        ui->AnvandPaAllaCB->setChecked(FValutaOmv.FieldByName(QStringLiteral("AnvandPaAlla"))->AsBoolean());
}

void TValutaOmvandlingDialog::currencyChosen(int index)
{
    // activated fires only on a user's choice, so showField's own setCurrentIndex does not loop
    // back here.
    SetValutakod(ui->ValutaCB->itemData(index).toString());
    LookupCurrency();
}

void TValutaOmvandlingDialog::useForAllClicked(bool checked)
{
    // Left unposted: AnvandBtnClick posts it, and done cancels it on any other close.
    FValutaOmv.Edit();
    FValutaOmv.FieldByName(QStringLiteral("AnvandPaAlla"))->SetAsBoolean(checked);
}

} // namespace app
