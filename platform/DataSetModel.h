#pragma once
// A table model over a dataset for Qt views: one row per visible record in cursor
// order, one column per visible field (or per chosen field), kept in step with the
// dataset through a data link. Edited cells are written through Edit, the field's text
// and Post. Quiet while the dataset's controls are disabled; reset once when enabled.
#include "platform/DataSet.h"

#include <QAbstractTableModel>
#include <memory>

namespace platform {

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title;   // empty: the field's display label
    };

    explicit TDataSetModel(TDataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSet* dataSet() const;
    void setDataSet(TDataSet* dataSet);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Fixed columns; empty: every visible field in field order.
    void setColumns(const std::vector<Column>& columns);
    TField* fieldAt(int column) const;
    // The current record's row; -1 when there is none.
    int currentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves to the row's record, Edit, sets the field's text, Post. A failure is shown
    // through the dialog service (and editFailed); an edit the model began is cancelled.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public slots:
    // Makes the row's record current.
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);
    void editFailed(const QString& message);

private:
    class Link;
    friend class Link;
    void rebuildColumns();
    bool columnsChanged() const;
    void resetAll();
    void emitCurrent();
    void showError(const QString& message);
    bool moveTo(int row);

    std::unique_ptr<Link> m_link;
    std::vector<Column> m_fixedColumns;
    std::vector<int> m_columns;     // field indexes; -1 for a fixed column without field
    int m_rows = 0;
    int m_lastCurrent = -2;
    bool m_readOnly = false;
};

} // namespace platform
