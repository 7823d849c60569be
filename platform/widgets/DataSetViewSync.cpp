/*
 * Keeps a view's current row and a TDataSetModel's current row in step both ways. The constructor
 * gives the view the model, routes the model's currentRowChanged to fromDataSet and the selection
 * model's currentRowChanged to fromView, then selects the model's current row once. m_busy stops
 * each direction from setting off the other: the selection that fromDataSet sets raises the view's
 * signal, and fromView ignores it while busy.
 */
#include "platform/widgets/DataSetViewSync.h"

#include <QItemSelectionModel>

namespace platform {

TDataSetViewSync::TDataSetViewSync(QAbstractItemView* view, TDataSetModel* model)
    : QObject(view), m_view(view), m_model(model)
{
    view->setModel(model);
    connect(model, &TDataSetModel::currentRowChanged, this, &TDataSetViewSync::fromDataSet);
    // The selection model is taken only after setModel, because setting a model gives the view a
    // new selection model.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { fromView(current); });
    fromDataSet(model->currentRow());
}

void TDataSetViewSync::fromDataSet(int row)
{
    if (m_busy || !m_view || !m_model)
        return;
    m_busy = true;
    QItemSelectionModel* sel = m_view->selectionModel();
    if (row < 0 || row >= m_model->rowCount()) {
        sel->clear();
    } else {
        // Keeps the column the user was in, clamped to the model: no current index (-1) gives
        // column 0, and column 5 of a 3-column model gives column 2.
        const int column = std::max(0, sel->currentIndex().column());
        const QModelIndex idx = m_model->index(row, std::min(column, std::max(0, m_model->columnCount() - 1)));
        sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(idx);
    }
    m_busy = false;
}

void TDataSetViewSync::fromView(const QModelIndex& current)
{
    if (m_busy || !m_model || !current.isValid())
        return;
    m_busy = true;
    m_model->setCurrentRow(current.row());
    m_busy = false;
    // The dataset may refuse or land elsewhere (a pending post failed).
    if (m_model->currentRow() != current.row())
        fromDataSet(m_model->currentRow());
}

} // namespace platform
