#include "app/ui/frmEnterIntervalDialog.h"

#include "ui_frmEnterIntervalDialog.h"

#include "foundation/Dialogs_svSE.h"
#include "foundation/widgets/EnterKey.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>

namespace app {

namespace {
struct Remembered {
    QString fromText;
    QString toText;
    int index = itInvoiceNumber;
};
Remembered& remembered()
{
    static Remembered r;
    return r;
}
} // namespace

void ForgetEnteredInterval()
{
    remembered() = Remembered();
}

TEnterIntervalDialog::TEnterIntervalDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TEnterIntervalDialog>())
{
    ui->setupUi(this);
    IntervalRG = new QButtonGroup(this);
    IntervalRG->addButton(ui->InvNoRB, itInvoiceNumber);
    IntervalRG->addButton(ui->DueDateRB, itDueDate);
    new foundation::TFormFontMaster(this);
    new foundation::TEnterKey(this);
    connect(ui->FortsattBtn, &QPushButton::clicked, this, &TEnterIntervalDialog::FortsattBtnClick);
    connect(ui->AvbrytBtn, &QPushButton::clicked, this, &QDialog::reject);

    ui->FromEdit->setText(remembered().fromText);
    ui->ToEdit->setText(remembered().toText);
    SetIntervalType(TIntervalType(remembered().index));
}

TEnterIntervalDialog::~TEnterIntervalDialog() = default;

TIntervalType TEnterIntervalDialog::IntervalType() const
{
    return IntervalRG->checkedId() == itDueDate ? itDueDate : itInvoiceNumber;
}

void TEnterIntervalDialog::SetIntervalType(TIntervalType Value)
{
    if (QAbstractButton* b = IntervalRG->button(Value))
        b->setChecked(true);
}

void TEnterIntervalDialog::FortsattBtnClick()
{
    const QString fromText = ui->FromEdit->text();
    const QString toText = ui->ToEdit->text();
    remembered() = {fromText, toText, IntervalType()};
    const auto refuse = [](const QString& text) {
        foundation::SvMessageDlg(text, platform::MsgDlgType::mtError, platform::Btn(platform::mbOK), 0);
    };
    bool reversed = false;
    try {
        if (IntervalType() == itInvoiceNumber) {
            FFromInvNo = platform::StrToInt(fromText);
            FToInvNo = platform::StrToInt(toText);
            reversed = FFromInvNo > FToInvNo;
        } else {
            FFromDate = platform::StrToDate(fromText);
            FToDate = platform::StrToDate(toText);
            reversed = FFromDate > FToDate;
        }
    } catch (const platform::Exception& e) {
        refuse(e.message());
        return;
    }
    // Such an interval selects nothing, and the run would only say there was nothing to do.
    if (reversed) {
        refuse(platform::Format(
            QString::fromUtf8("Intervallet börjar efter sitt slut: \"Från och med\" (%s) kommer efter \"Till och med\" (%s)."),
            {fromText, toText}));
        return;
    }
    accept();
}

} // namespace app
