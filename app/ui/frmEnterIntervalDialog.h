#pragma once
// "Ange intervall": the invoice numbers or due dates for which payment orders are made.
// What was typed and chosen is remembered for the rest of the run and offered again.
#include "platform/DateTime.h"

#include <QDialog>
#include <memory>

class QButtonGroup;

namespace Ui {
class TEnterIntervalDialog;
}

namespace app {

enum TIntervalType { itInvoiceNumber = 0, itDueDate = 1 };

class TEnterIntervalDialog : public QDialog {
    Q_OBJECT
public:
    // Opens with the texts and the choice remembered from the last "Fortsätt".
    explicit TEnterIntervalDialog(QWidget* parent = nullptr);
    ~TEnterIntervalDialog() override;

    int FromInvNo() const { return FFromInvNo; }
    int ToInvNo() const { return FToInvNo; }
    platform::TDateTime FromDate() const { return FFromDate; }
    platform::TDateTime ToDate() const { return FToDate; }
    TIntervalType IntervalType() const;
    void SetIntervalType(TIntervalType Value);

public slots:
    // "F&ortsätt": remembers the texts and the choice, reads the texts as whole numbers
    // or as dates in the short date format, and closes with OK. A text that does not
    // read shows the conversion error, and an interval that begins after its end says
    // so; either keeps the dialog open.
    void FortsattBtnClick();

private:
    std::unique_ptr<Ui::TEnterIntervalDialog> ui;
    QButtonGroup* IntervalRG;
    int FFromInvNo = 0;
    int FToInvNo = 0;
    platform::TDateTime FFromDate = 0;
    platform::TDateTime FToDate = 0;
};

// Forgets the remembered texts and choice, as at the end of the run.
void ForgetEnteredInterval();

} // namespace app
