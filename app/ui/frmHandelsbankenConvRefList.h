#pragma once
// "Konverterade referenser": the Handelsbanken references of the conversion that just ran,
// as the file gave them and as cleaned, for the user to correct before they go into the
// converted file. Only the cleaned reference can be changed.
#include "platform/DataSet.h"

#include <QDialog>

class QTableView;

namespace platform {
class TDataSetModel;
}

namespace app {

class THandelsbankenConvRefListDialog : public QDialog {
    Q_OBJECT
public:
    // RefWashing: the data module's references (Ref, OrgRef, Belopp, Datum).
    explicit THandelsbankenConvRefListDialog(platform::TClientDataSet& RefWashing, QWidget* parent = nullptr);
    QTableView* Grid() const { return FGrid; }

private:
    QTableView* FGrid = nullptr;
    platform::TDataSetModel* FModel = nullptr;
};

} // namespace app
