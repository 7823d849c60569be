/*
 * Asks for an interval of invoice numbers or due dates and keeps the typed texts and the choice in
 * a function-local static for the rest of the process. "Fortsätt" stores what was typed before
 * checking it. It then converts both ends by the chosen type, stops at the first end that fails
 * with an error naming its field, and refuses an interval whose start comes after its end. Only
 * after that does it accept, and the results are read through the getters.
 */
#include "app/ui/frmEnterIntervalDialog.h"

#include "ui_frmEnterIntervalDialog.h"

#include "foundation/Dialogs_svSE.h"
#include "foundation/widgets/EnterKey.h"
#include "foundation/widgets/FntMaster.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <optional>

namespace app {

namespace {
// These defaults (empty texts, invoice numbers) are what the first dialog shows and what
// ForgetEnteredInterval restores.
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
    // Any id other than the due-date one, including -1 when no button is checked, reads as invoice
    // number.
    return IntervalRG->checkedId() == itDueDate ? itDueDate : itInvoiceNumber;
}

void TEnterIntervalDialog::SetIntervalType(TIntervalType Value)
{
    // A value with no button of its own leaves the current check unchanged.
    if (QAbstractButton* b = IntervalRG->button(Value))
        b->setChecked(true);
}

void TEnterIntervalDialog::FortsattBtnClick()
{
    const QString fromText = ui->FromEdit->text();
    const QString toText = ui->ToEdit->text();
    // Stored before the texts are checked, so even texts that are then refused are offered again
    // next time.
    remembered() = {fromText, toText, IntervalType()};
    const auto refuse = [](const QString& text) {
        foundation::SvMessageDlg(text, platform::MsgDlgType::mtError, platform::Btn(platform::mbOK), 0);
    };
    // A text that does not read is named by its field, which takes the focus.
    const auto read = [&](QLineEdit* edit, const QString& label,
                          const auto& convert) -> std::optional<decltype(convert(QString()))> {
        try {
            return convert(edit->text());
        } catch (const platform::Exception& e) {
            refuse(platform::Format(QStringLiteral("\"%s\": %s"), {label, e.message()}));
            edit->setFocus();
            edit->selectAll();
            return std::nullopt;
        }
    };
    const QString fromLabel = QString::fromUtf8("Från och med"), toLabel = QStringLiteral("Till och med");
    bool reversed = false;
    if (IntervalType() == itInvoiceNumber) {
        const auto toInt = [](const QString& t) { return platform::StrToInt(t); };
        const auto from = read(ui->FromEdit, fromLabel, toInt);
        // The second field is read only when the first one reads, so only one error is shown and
        // the focus lands on the first bad field.
        const auto to = from ? read(ui->ToEdit, toLabel, toInt) : std::nullopt;
        if (!to)
            return;
        FFromInvNo = *from;
        FToInvNo = *to;
        // Equal ends pass: 5 to 5 selects the single invoice number 5.
        reversed = FFromInvNo > FToInvNo;
    } else {
        const auto toDate = [](const QString& t) { return platform::StrToDate(t); };
        const auto from = read(ui->FromEdit, fromLabel, toDate);
        const auto to = from ? read(ui->ToEdit, toLabel, toDate) : std::nullopt;
        if (!to)
            return;
        FFromDate = *from;
        FToDate = *to;
        reversed = FFromDate > FToDate;
    }
    // Such an interval selects nothing, and the run would only say there was nothing to do.
    if (reversed) {
        refuse(platform::Format(
            QString::fromUtf8("Intervallet börjar efter sitt slut: \"%s\" (%s) kommer efter \"%s\" (%s)."),
            {fromLabel, fromText, toLabel, toText}));
        return;
    }
    accept();
}

} // namespace app
