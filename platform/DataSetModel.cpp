/*
 * Adapts a dataset to Qt's table model interface. The private Link subclass of TDataLink receives
 * the dataset's notifications and turns them into Qt's reset, row insert/remove/move, dataChanged
 * and headerDataChanged signals. The model itself keeps only a row count and one field index per
 * column. Cell values are read from the dataset by row when a view asks for them. resetAll
 * rebuilds both and announces the current row again, while emitCurrent drops repeats. Edits and
 * row changes coming from the view move the dataset's cursor through moveTo, and any exception
 * becomes editFailed plus an error dialog.
 */
#include "platform/DataSetModel.h"

#include "platform/DialogService.h"

#include <QCoreApplication>

namespace platform {

// Forwards dataset notifications to the owning model by reference. The model owns the link through
// a unique_ptr, so the link never outlives the model.
class TDataSetModel::Link : public TDataLink {
public:
    explicit Link(TDataSetModel& model) : TDataLink(true), m_model(model) {}

protected:
    void ActiveChanged() override { m_model.resetAll(); }
    void DataSetChanged() override { m_model.resetAll(); }
    // A layout change that alters which fields form the columns needs a full reset. Otherwise only
    // titles or labels can differ, so just the header sections 0..n-1 are refreshed.
    void LayoutChanged() override
    {
        if (m_model.columnsChanged()) {
            m_model.resetAll();
            return;
        }
        if (!m_model.m_columns.empty())
            emit m_model.headerDataChanged(Qt::Horizontal, 0, int(m_model.m_columns.size()) - 1);
    }
    // A scroll changes only which record is current, never the rows.
    void DataSetScrolled() override { m_model.emitCurrent(); }
    void RecordChanged(TField*) override
    {
        // Only the current record can have changed, so only its row is refreshed across all
        // columns. A -1 row, or a row not yet counted in m_rows, is ignored.
        const int row = m_model.currentRow();
        if (row >= 0 && row < m_model.m_rows && !m_model.m_columns.empty())
            emit m_model.dataChanged(m_model.index(row, 0), m_model.index(row, int(m_model.m_columns.size()) - 1));
    }
    // Rows are mirrored by the before/after pairs; a change the model cannot place
    // (it missed something) ends in a reset.
    void RowInserting(int row) override
    {
        // An insert may land at m_rows, which appends. With 5 rows, row 5 is accepted and row 6
        // marks the pair as broken.
        m_broken = row < 0 || row > m_model.m_rows;
        if (!m_broken)
            m_model.beginInsertRows({}, row, row);
    }
    void RowInserted(int) override
    {
        if (m_broken)
            return m_model.resetAll();
        // The count must grow before endInsertRows, so that views querying rowCount in response
        // already see the new row.
        ++m_model.m_rows;
        m_model.endInsertRows();
        m_model.emitCurrent();
    }
    void RowDeleting(int row) override
    {
        // A delete must name an existing row, so 0..m_rows-1 is valid and m_rows is not.
        m_broken = row < 0 || row >= m_model.m_rows;
        if (!m_broken)
            m_model.beginRemoveRows({}, row, row);
    }
    void RowDeleted(int) override
    {
        if (m_broken)
            return m_model.resetAll();
        --m_model.m_rows;
        m_model.endRemoveRows();
        m_model.emitCurrent();
    }
    void RowMoving(int from, int to) override
    {
        // Qt's destination is the row before which the moved row lands, so a downward move adds
        // one. Moving 2 to 5 passes 6, and moving 5 to 2 passes 2. Qt rejects a move onto its own
        // place (from == to gives destination == from), which also counts as broken and ends in a
        // reset.
        m_broken = from < 0 || to < 0 || from >= m_model.m_rows || to >= m_model.m_rows
            || !m_model.beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    }
    void RowMoved(int, int) override
    {
        if (m_broken)
            return m_model.resetAll();
        m_model.endMoveRows();
        m_model.emitCurrent();
    }

private:
    TDataSetModel& m_model;
    // Set by each before-notification and read by the matching after-notification. Because the
    // flag is shared, the pairs must not interleave.
    bool m_broken = false;
};

TDataSetModel::TDataSetModel(TDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this))
{
    setDataSet(dataSet);
}

TDataSetModel::~TDataSetModel() = default;

TDataSet* TDataSetModel::dataSet() const { return m_link->DataSet(); }

void TDataSetModel::setDataSet(TDataSet* dataSet)
{
    // Re-setting the same dataset would make TDataLink::SetDataSet return early without
    // ActiveChanged, so the reset is done here instead.
    if (dataSet == m_link->DataSet())
        resetAll();
    else
        m_link->SetDataSet(dataSet);   // resets through ActiveChanged
}

void TDataSetModel::setColumns(const std::vector<Column>& columns)
{
    m_fixedColumns = columns;
    resetAll();
}

// Fixed columns keep their count and positions even when a name is not found; such a column holds
// -1 and shows no field. Without fixed columns, each visible field becomes a column in FieldList
// order.
void TDataSetModel::rebuildColumns()
{
    m_columns.clear();
    const TDataSet* ds = dataSet();
    if (!ds)
        return;
    if (!m_fixedColumns.empty()) {
        for (const Column& c : m_fixedColumns) {
            const TField* f = ds->FindField(c.fieldName);
            m_columns.push_back(f ? f->Index() : -1);
        }
        return;
    }
    for (const TField* f : ds->FieldList())
        if (f->Visible())
            m_columns.push_back(f->Index());
}

// Rebuilds into m_columns, compares with the old list, then puts the old list back. This lets the
// caller decide on a reset, and the reset then rebuilds inside begin/endResetModel. The const_cast
// is there because the check temporarily writes the member.
bool TDataSetModel::columnsChanged() const
{
    TDataSetModel& self = const_cast<TDataSetModel&>(*this);
    const std::vector<int> before = m_columns;
    self.rebuildColumns();
    const bool changed = before != m_columns;
    self.m_columns = before;
    return changed;
}

void TDataSetModel::resetAll()
{
    // Columns and row count change only between begin and end of the reset, so views never see a
    // shape that is half updated.
    beginResetModel();
    rebuildColumns();
    const TDataSet* ds = dataSet();
    m_rows = ds && ds->Active() ? ds->RecordCount() : 0;
    endResetModel();
    // Using -2 forces the next emitCurrent to signal even when the row is unchanged, because -1 is
    // a real value meaning no current record.
    m_lastCurrent = -2;
    emitCurrent();
}

void TDataSetModel::emitCurrent()
{
    const int row = currentRow();
    if (row == m_lastCurrent)
        return;
    m_lastCurrent = row;
    emit currentRowChanged(row);
}

// Returns null for a column out of range, for a fixed column without a field (-1), and for an
// index at or past FieldCount.
TField* TDataSetModel::fieldAt(int column) const
{
    const TDataSet* ds = dataSet();
    if (!ds || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    const int f = m_columns[size_t(column)];
    return f >= 0 && f < ds->FieldCount() ? ds->Fields(f) : nullptr;
}

int TDataSetModel::currentRow() const
{
    const TDataSet* ds = dataSet();
    // RecNo counts from 1 and rows count from 0, so record 1 is row 0.
    return ds && ds->Active() ? ds->RecNo() - 1 : -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    const TField* f = fieldAt(index.column());
    if (!f || !index.isValid() || index.row() >= m_rows)
        return {};
    const TDataSet* ds = dataSet();
    switch (role) {
    // Values are read by row and field index directly, so painting a cell never calls moveTo.
    case Qt::DisplayRole: return ds->DisplayTextAt(index.row(), f->Index());
    case Qt::EditRole: return f->TextOf(ds->ValueAt(index.row(), f->Index()));
    case Qt::TextAlignmentRole:
        // Integer and float fields are right-aligned; every other type uses the view's default
        // alignment.
        if (IsIntegerType(f->DataType()) || IsFloatType(f->DataType()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default: return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Order of the header text: a fixed column's own title, then the field's DisplayLabel, then
    // the fixed column's field name when the field is missing, and otherwise nothing.
    if (section >= 0 && section < int(m_fixedColumns.size()) && !m_fixedColumns[size_t(section)].title.isEmpty())
        return m_fixedColumns[size_t(section)].title;
    if (const TField* f = fieldAt(section))
        return f->DisplayLabel();
    if (section >= 0 && section < int(m_fixedColumns.size()))
        return m_fixedColumns[size_t(section)].fieldName;
    return {};
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // A cell is editable only in a writable model and only when its column maps to an existing
    // field.
    if (!m_readOnly && fieldAt(index.column()))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = dataSet();
    TField* f = fieldAt(index.column());
    if (role != Qt::EditRole || m_readOnly || !f || !ds || !ds->Active() || !index.isValid() || index.row() >= m_rows)
        return false;
    bool began = false;
    try {
        if (!moveTo(index.row()))
            return false;
        // If the dataset was browsing, the Edit below starts an edit that this call owns. If it
        // was already editing or inserting, that edit belongs to someone else and is left alone on
        // failure.
        began = ds->State() == dsBrowse;
        ds->Edit();
        f->SetAsString(value.toString());
        // After Post, the dataset's own notifications refresh the row through the link.
        ds->Post();
        return true;
    } catch (const Exception& e) {
        // Only an edit this call began is cancelled. A failure in Cancel is swallowed so that the
        // original message is the one shown.
        if (began && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            try {
                ds->Cancel();
            } catch (const Exception&) {
            }
        }
        showError(e.message());
        return false;
    }
}

// Moves the dataset to the record shown in the row. Leaving a pending edit may post or
// drop a record and so shift the rows: the record is found again by its bookmark.
bool TDataSetModel::moveTo(int row)
{
    // The row's bookmark is taken before CheckBrowseMode, while the row still points at the record
    // the user picked.
    TDataSet* ds = dataSet();
    const TBookmark bm = ds->BookmarkAt(row);
    if (bm == 0)
        return false;
    // When the record is already current, CheckBrowseMode is skipped, so a pending edit of that
    // same record stays open.
    if (ds->GetBookmark() == bm)
        return true;
    ds->CheckBrowseMode();
    if (!ds->BookmarkValid(bm))
        return false;
    ds->GotoBookmark(bm);
    return true;
}

void TDataSetModel::setCurrentRow(int row)
{
    TDataSet* ds = dataSet();
    // Leaves inactive datasets, rows out of range and the record that is already current
    // untouched.
    if (!ds || !ds->Active() || row < 0 || row >= m_rows || ds->RecNo() == row + 1)
        return;
    try {
        // A failed move leaves the view on a row that is not current. Re-announcing the current
        // row moves the view back.
        if (!moveTo(row)) {
            m_lastCurrent = -2;
            emitCurrent();
        }
    } catch (const Exception& e) {
        showError(e.message());
        // The view moved already: bring it back to the record that is current.
        m_lastCurrent = -2;
        emitCurrent();
    }
}

// An exception never leaves a view's event: it is shown as the application's
// error handler would show it.
void TDataSetModel::showError(const QString& message)
{
    // editFailed goes out before the dialog is requested.
    emit editFailed(message);
    MessageRequest r;
    r.caption = QCoreApplication::applicationName();
    r.text = message;
    r.type = MsgDlgType::mtError;
    r.buttons = Btn(mbOK);
    dialogService().message(r);
}

} // namespace platform
