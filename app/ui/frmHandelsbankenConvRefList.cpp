/*
 * Builds a modal dialog that lists a dataset of references in a grid with the columns Ref, OrgRef,
 * Belopp and Datum, plus one accept button. Only the first column can be edited. The model keeps a
 * pointer to the caller's dataset, so that dataset must outlive the dialog.
 */
#include "app/ui/frmHandelsbankenConvRefList.h"

#include "platform/DataSetModel.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace app {

namespace {
// Only the cleaned reference (the first column) is the user's to change.
class TRefModel : public platform::TDataSetModel {
public:
    using TDataSetModel::TDataSetModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Keeps the base flags and clears only the editable flag off columns 1–3, so they can
        // still be selected but not edited.
        Qt::ItemFlags fl = TDataSetModel::flags(index);
        if (index.column() != 0)
            fl &= ~Qt::ItemIsEditable;
        return fl;
    }
};
} // namespace

THandelsbankenConvRefListDialog::THandelsbankenConvRefListDialog(platform::TClientDataSet& RefWashing,
                                                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HandelsbankenConvRefListDialog"));
    setWindowTitle(QStringLiteral("Konverterade referenser"));
    FModel = new TRefModel(&RefWashing, this);
    FModel->setColumns({{QStringLiteral("Ref"), {}}, {QStringLiteral("OrgRef"), {}}, {QStringLiteral("Belopp"), {}},
                        {QStringLiteral("Datum"), {}}});
    FGrid = new QTableView(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setModel(FModel);
    // The first column gets a fixed width, and the last stretches to fill the rest of the grid.
    FGrid->setColumnWidth(0, 121);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid opens on the dataset's current row, selected as a whole row.
    FGrid->selectRow(FModel->currentRow());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* klar = buttons->addButton(QStringLiteral("&Klar"), QDialogButtonBox::AcceptRole);
    klar->setObjectName(QStringLiteral("KlarBtn"));
    // Klar only accepts; closing the window rejects, as for any QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGrid);
    layout->addWidget(buttons);
    resize(640, 360);
}

} // namespace app
