#pragma once
// Keeps a view's current row and its dataset's current record in step, both ways:
// moving in the view moves the dataset, and a move of the dataset selects the row.
#include "platform/DataSetModel.h"

#include <QAbstractItemView>
#include <QPointer>

namespace platform {

class TDataSetViewSync : public QObject {
    Q_OBJECT
public:
    // Gives the view the model; the helper lives as long as the view.
    TDataSetViewSync(QAbstractItemView* view, TDataSetModel* model);

private:
    void fromDataSet(int row);
    void fromView(const QModelIndex& current);

    QPointer<QAbstractItemView> m_view;
    QPointer<TDataSetModel> m_model;
    bool m_busy = false;
};

} // namespace platform
