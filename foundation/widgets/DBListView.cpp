/*
 * Implements a read-only report list over a dataset. A private subclass of the dataset model
 * supplies cell texts and header captions from the column collection, and a data link rebuilds the
 * columns when the dataset opens, closes or changes layout. Every column change (add, delete,
 * rebind, caption, width) comes back to the view, which pushes field names and captions to the
 * model and pixel widths to the header. ItemAt builds a row's texts all at once, and a one-row
 * cache holds them until any model change clears it. Two flags, DataIsChanging and
 * SelectionIsChanging, stop the current record and the selection from echoing each other's
 * updates.
 */
#include "foundation/widgets/DBListView.h"

#include "platform/DataSetModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace foundation {

using platform::TDataSet;
using platform::TField;

namespace {
// A memo field shows only its first 50 characters in a cell; a 300-character note is cut to 50.
constexpr int kMemoChars = 50;
}

// The rows and cells of the list: the dataset model's row bookkeeping, with the texts
// of each row made as the list shows them.
class TDBListView::Model : public platform::TDataSetModel {
public:
    explicit Model(TDBListView& view) : platform::TDataSetModel(nullptr, &view), m_view(view) { setReadOnly(true); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Display text comes from the one-row cache, so drawing a row's columns builds that row's
        // texts once; every other role goes to the base model.
        if (role != Qt::DisplayRole)
            return platform::TDataSetModel::data(index, role);
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TDBListItem& item = m_view.cachedItem(index.row());
        if (index.column() == 0)
            return item.Caption;
        // Columns beyond the item's texts show empty. With two sub-items, column 3 would need
        // SubItems[2] and gets an empty string, as happens after an unbound column ended the row
        // early.
        return index.column() - 1 < item.SubItems.size() ? item.SubItems[index.column() - 1] : QString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const TDBListColumns& columns = m_view.FColumns;
        // Captions come from the columns, not the fields, so a caption kept under KeepLayout or
        // set by SetCaption shows as it is; with no data columns the base model answers.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns.Count())
            return columns.Items(section)->Caption();
        return platform::TDataSetModel::headerData(section, orientation, role);
    }

    void captionsChanged()
    {
        // With no columns there is no section range to signal.
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

private:
    TDBListView& m_view;
};

// Opening, closing and a new field layout rebuild the columns; rows and the current
// record reach the list through the model.
class TDBListView::SourceLink : public platform::TDataLink {
public:
    explicit SourceLink(TDBListView& view) : platform::TDataLink(true), m_view(view) {}

protected:
    void ActiveChanged() override { m_view.RefreshLayout(); }
    void LayoutChanged() override { m_view.RefreshLayout(); }

private:
    TDBListView& m_view;
};

// --- TDBListColumn -----------------------------------------------------------------

int TDBListColumn::Index() const
{
    // Linear search of the owner's list by address; -1 when the column is not in it.
    const auto& items = FOwner.FItems;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

void TDBListColumn::SetFieldName(const QString& Value)
{
    FFieldName = Value;
    const TDataSet* ds = FOwner.FListView.DataSource();
    // Without a dataset the name is still stored, but the column ends up unbound.
    setField(ds ? ds->FindField(Value) : nullptr);
}

void TDBListColumn::setField(TField* Value)
{
    FField = Value;
    if (FField) {
        // The stored name is taken back from the bound field.
        FFieldName = FField->FieldName();
        // With KeepLayout on, a caption and width set by hand survive a rebind.
        const bool keep = FOwner.FListView.KeepLayout();
        if (FUseDisplayLabel && !keep)
            FCaption = FField->DisplayLabel();
        if (FUseDisplayWidth && !keep)
            ResetWidth();
    }
    // Runs bound or not, so the model's column list is rebuilt after every bind.
    FOwner.CheckColumns();
}

void TDBListColumn::SetCaption(const QString& Value)
{
    FCaption = Value;
    // Only the header text is refreshed; the model's columns are not rebuilt for a caption.
    if (FOwner.FListView.FModel)
        FOwner.FListView.FModel->captionsChanged();
}

int TDBListColumn::Width() const
{
    return FWidth;
}

void TDBListColumn::SetWidth(int Value)
{
    FWidth = Value;
    // Pushes every column's width to the header, not just this one.
    FOwner.FListView.applyWidths();
}

void TDBListColumn::ResetWidth()
{
    // A '0' 7 pixels wide and a display width of 10 give 7 × 12 = 84 pixels; an unbound column
    // keeps its width.
    if (FField)
        SetWidth(FOwner.FListView.fontMetrics().horizontalAdvance(QLatin1Char('0')) * (FField->DisplayWidth() + 2));
}

// --- TDBListColumns ----------------------------------------------------------------

TDBListColumn* TDBListColumns::Add()
{
    // The column's constructor is private to this friend, hence new rather than make_unique.
    FItems.push_back(std::unique_ptr<TDBListColumn>(new TDBListColumn(*this)));
    CheckColumns();
    return FItems.back().get();
}

void TDBListColumns::Clear()
{
    FItems.clear();
    CheckColumns();
}

void TDBListColumns::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // Any pointer obtained from Items for this column is invalid afterwards.
    FItems.erase(FItems.begin() + Index);
    CheckColumns();
}

void TDBListColumns::CheckColumns()
{
    FListView.applyColumns();
}

void TDBListColumns::ResetColumnWidths()
{
    for (const auto& c : FItems)
        c->ResetWidth();
}

QString TDBListColumns::ColumnWidths() const
{
    QString text;
    for (const auto& c : FItems)
        text += QStringLiteral("%1=%2;").arg(c->FieldName()).arg(c->Width());
    return text;
}

void TDBListColumns::SetColumnWidths(const QString& Value)
{
    // "Name=192;Version=48;" splits into two parts and a trailing empty one, which stops the loop.
    // Because it breaks rather than skips, ";Name=192" changes nothing.
    for (const QString& part : Value.split(QLatin1Char(';'))) {
        if (part.isEmpty())
            break;
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        bool ok = false;
        int width = eq < 0 ? -1 : part.mid(eq + 1).trimmed().toInt(&ok);
        // A part without '=' or with a non-number both end up as -1 and are skipped below.
        if (!ok)
            width = -1;
        // Without '=' the whole part is taken as the field name.
        const int column = FListView.ColumnByFieldName(eq < 0 ? part : part.left(eq));
        if (column >= 0 && width >= 0)
            FItems[size_t(column)]->SetWidth(width);
    }
}

void TDBListColumns::RebindFields()
{
    // Going backwards keeps the indices still to visit valid when Delete removes one.
    for (int i = Count() - 1; i >= 0; --i) {
        TDBListColumn* c = FItems[size_t(i)].get();
        // Looks the field up again by name in the current dataset.
        c->SetFieldName(c->FieldName());
        if (c->Field() && !c->Field()->Visible())
            Delete(i);
    }
}

// --- TDBListView -------------------------------------------------------------------

TDBListView::TDBListView(QWidget* parent)
    : QTreeView(parent), FColumns(*this), FListLink(std::make_unique<SourceLink>(*this))
{
    // FModel must exist before the connections below and before any column change reaches
    // applyColumns or captionsChanged.
    FModel = new Model(*this);
    setModel(FModel);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);

    // Any change to the model's rows or data drops the one-row cache, so texts for a moved or
    // edited row are built again.
    const auto forget = [this] { FCachedRow = -1; };
    connect(FModel, &QAbstractItemModel::modelReset, this, [this, forget] {
        forget();
        // After a reset the stored widths are put back on the header.
        applyWidths();
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, forget);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(FModel, &QAbstractItemModel::rowsMoved, this, forget);
    connect(FModel, &QAbstractItemModel::dataChanged, this, forget);
    connect(FModel, &platform::TDataSetModel::currentRowChanged, this, [this](int) {
        // Skipped when this view caused the row change: DataIsChanging during its own sync,
        // SelectionIsChanging while the user's selection is moving the record.
        if (DataIsChanging || SelectionIsChanging)
            return;
        DataIsChanging = true;
        SyncDbPosition();
        DataIsChanging = false;
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDBListView::selectionChangedByUser);
    connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A user drag stores the width straight into FWidth. Resizes made by applyWidths are
        // ignored, and SetWidth is not used because it would resize every section again.
        if (!FApplyingWidths && section >= 0 && section < FColumns.Count())
            FColumns.Items(section)->FWidth = size;
    });
}

TDBListView::~TDBListView()
{
    // Detaches from the dataset first, so link callbacks stop reaching the view while its members
    // are destroyed.
    FListLink->SetDataSet(nullptr);
}

TDataSet* TDBListView::DataSource() const
{
    return FListLink->DataSet();
}

void TDBListView::SetDataSource(TDataSet* DataSet)
{
    // Setting the same dataset again does nothing, so the columns are not rebuilt.
    if (DataSet == DataSource())
        return;
    // Link first, because RefreshLayout reads DataSource from the link.
    FListLink->SetDataSet(DataSet);
    FModel->setDataSet(DataSet);
    RefreshLayout();
}

void TDBListView::RefreshLayout()
{
    // Existing columns are kept and rebound; only a list without columns gets one per visible
    // field, in the dataset's field order.
    if (FColumns.Count() > 0) {
        FColumns.RebindFields();
    } else if (TDataSet* ds = DataSource(); ds && !FKeepLayout) {
        for (TField* f : ds->FieldList())
            if (f->Visible())
                FColumns.Add()->SetFieldName(f->FieldName());
    }
    // Runs in both branches and with no dataset, so the model always holds the current column
    // list.
    applyColumns();
}

void TDBListView::applyColumns()
{
    std::vector<platform::TDataSetModel::Column> columns;
    for (int i = 0; i < FColumns.Count(); ++i)
        columns.push_back({FColumns.Items(i)->FieldName(), FColumns.Items(i)->Caption()});
    // Model column c is data column c; Model::data and headerData index FColumns by that.
    FModel->setColumns(columns);
}

void TDBListView::applyWidths()
{
    FApplyingWidths = true;
    // Also bounded by the header's section count, which can be smaller than the column count.
    for (int i = 0; i < FColumns.Count() && i < header()->count(); ++i)
        header()->resizeSection(i, FColumns.Items(i)->Width());
    FApplyingWidths = false;
}

const TDBListItem& TDBListView::cachedItem(int Row) const
{
    // Drawing row 5 across four columns calls ItemAt once; the other three cells reuse the cached
    // item.
    if (FCachedRow != Row) {
        FCachedItem = ItemAt(Row);
        FCachedRow = Row;
    }
    return FCachedItem;
}

TDBListItem TDBListView::ItemAt(int Row) const
{
    TDBListItem item;
    item.Index = Row;
    TDataSet* ds = DataSource();
    // Outside an open dataset or the model's rows, only Index is set and every text is empty.
    if (!ds || !ds->Active() || Row < 0 || Row >= FModel->rowCount())
        return item;
    const auto text = [&](const TField* f) {
        const QString t = ds->DisplayTextAt(Row, f->Index());
        return platform::IsMemoType(f->DataType()) ? t.left(kMemoChars) : t;
    };
    // Without data columns the model's own columns are used; a model column with no field still
    // takes its place with an empty text.
    if (FColumns.Count() == 0) {
        for (int c = 0; c < FModel->columnCount(); ++c) {
            const TField* f = FModel->fieldAt(c);
            (c == 0 ? item.Caption : item.SubItems.emplace_back()) = f ? text(f) : QString();
        }
    } else {
        if (const TField* f = FColumns.Items(0)->Field())
            item.Caption = text(f);
        // A column without its field ends the row: what follows stays empty.
        for (int c = 1; c < FColumns.Count(); ++c) {
            const TField* f = FColumns.Items(c)->Field();
            if (!f)
                return item;
            item.SubItems << text(f);
        }
    }
    if (OnGetItemProperties) {
        // The peek is scoped to the handler call alone.
        const TDataSet::RecordPeek peek(*ds, Row);
        // const_cast lets the handler receive a mutable view from this const method.
        OnGetItemProperties(const_cast<TDBListView&>(*this), item, ds);
    }
    return item;
}

void TDBListView::SyncDbPosition()
{
    const int row = FModel->currentRow();
    QItemSelectionModel* sel = selectionModel();
    // Saved and restored rather than cleared, because the currentRowChanged handler has already
    // set it; while it is set, the selection changes below are ignored by selectionChangedByUser.
    const bool wasChanging = DataIsChanging;
    DataIsChanging = true;
    if (row < 0 || row >= FModel->rowCount()) {
        // A row outside the model, such as -1 with no current record, clears the selection only
        // when the selection is data-aware.
        if (FSelectionIsDataAware)
            sel->clearSelection();
    } else {
        const QModelIndex idx = FModel->index(row, 0);
        if (FSelectionIsDataAware)
            sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            sel->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        if (FKeepVisible)
            scrollTo(idx, QAbstractItemView::EnsureVisible);
    }
    DataIsChanging = wasChanging;
}

void TDBListView::selectionChangedByUser(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (DataIsChanging || SelectionIsChanging)
        return;
    SelectionIsChanging = true;
    // Clears SelectionIsChanging on every exit, including an exception thrown by OnSelectItem.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{SelectionIsChanging};
    int last = -1;
    // Only column-0 indexes count, so each row is reported once however many columns it has.
    for (const QModelIndex& i : deselected.indexes())
        if (i.column() == 0 && OnSelectItem)
            OnSelectItem(*this, i.row(), false);
    for (const QModelIndex& i : selected.indexes())
        if (i.column() == 0) {
            if (OnSelectItem)
                OnSelectItem(*this, i.row(), true);
            last = i.row();
        }
    // The last selected row becomes the current record; the resulting currentRowChanged is ignored
    // because SelectionIsChanging is still set.
    if (last >= 0)
        FModel->setCurrentRow(last);
}

int TDBListView::ColumnByFieldName(const QString& aFieldName) const
{
    for (int i = 0; i < FColumns.Count(); ++i)
        if (FColumns.Items(i)->FieldName().compare(aFieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TDBListView::locateRow(int Row)
{
    const bool saved = FSelectionIsDataAware;
    // With data awareness off, the sync caused by this move only shifts the focus, so the other
    // selected rows stay selected.
    FSelectionIsDataAware = false;
    FModel->setCurrentRow(Row);
    FSelectionIsDataAware = saved;
    return true;
}

bool TDBListView::LocateFirstSelected()
{
    const QItemSelectionModel* sel = selectionModel();
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (sel->isRowSelected(row))
            return locateRow(row);
    return false;
}

bool TDBListView::LocateNextSelected(bool Wrap)
{
    const QItemSelectionModel* sel = selectionModel();
    const int current = FModel->currentRow();
    const int rows = FModel->rowCount();
    // With current row 4 of 10, rows 5 to 9 are tried, then with Wrap rows 0 to 3. With no current
    // record (-1), the first loop covers every row.
    for (int row = current + 1; row < rows; ++row)
        if (sel->isRowSelected(row))
            return locateRow(row);
    if (Wrap)
        for (int row = 0; row < current && row < rows; ++row)
            if (sel->isRowSelected(row))
                return locateRow(row);
    return false;
}

int TDBListView::SelectionCount() const
{
    return int(selectionModel()->selectedRows().size());
}

int TDBListView::GetItemCount() const
{
    return FModel->rowCount();
}

int TDBListView::GetDataSetount() const
{
    const TDataSet* ds = DataSource();
    // 0 when there is no dataset or it is closed.
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

} // namespace foundation
