#pragma once
// A report-style list bound to a dataset: one row per record, one column per bound
// field, the selected row and the current record following each other both ways. The
// list copies no data: a row's texts are read from the dataset when the row is drawn,
// so a list of thousands of records costs only the rows on screen.
//
//   TDBListView list(parent);
//   list.DataColumns().Add()->SetFieldName("Name");
//   list.SetDataSource(&companies);          // rows, captions and widths follow
//   settings = list.DataColumns().ColumnWidths();   // "Name=192;Version=48;"
#include "platform/DataSet.h"

#include <QStringList>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class TDataSetModel;
}

namespace foundation {

class TDBListView;
class TDBListColumns;

// A row as the list shows it: the first column's text and one text per further column.
struct TDBListItem {
    int Index = -1;
    QString Caption;
    QStringList SubItems;
};

// Sender; in-out: the row with its texts filled; the dataset, its record current for the
// row only while the event runs.
using TDBListViewItemEvent = std::function<void(TDBListView& Sender, TDBListItem& Item, platform::TDataSet* DataSet)>;

// One list column bound to a field of the list's dataset by name.
class TDBListColumn {
public:
    int Index() const;
    const QString& FieldName() const { return FFieldName; }
    // Binds the field of that name in the list's dataset (none when there is no such
    // field); a bound field gives the column its caption and width unless told not to.
    void SetFieldName(const QString& Value);
    platform::TField* Field() const { return FField; }
    QString GetDisplayName() const { return FFieldName; }
    bool UseDisplayLabel() const { return FUseDisplayLabel; }
    void SetUseDisplayLabel(bool Value) { FUseDisplayLabel = Value; }
    bool UseDisplayWidth() const { return FUseDisplayWidth; }
    void SetUseDisplayWidth(bool Value) { FUseDisplayWidth = Value; }

    // The list column: header text and width in pixels.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    int Width() const;
    void SetWidth(int Value);
    // Width of "0" in the list's font times (the field's display width + 2).
    void ResetWidth();

private:
    friend class TDBListColumns;
    friend class TDBListView;
    explicit TDBListColumn(TDBListColumns& Owner) : FOwner(Owner) {}
    void setField(platform::TField* Value);

    TDBListColumns& FOwner;
    QString FFieldName;
    platform::TField* FField = nullptr;
    QString FCaption;
    int FWidth = 64;
    bool FUseDisplayLabel = true;
    bool FUseDisplayWidth = true;
};

class TDBListColumns {
public:
    explicit TDBListColumns(TDBListView& ListView) : FListView(ListView) {}
    TDBListView& ListView() const { return FListView; }

    int Count() const { return int(FItems.size()); }
    TDBListColumn* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TDBListColumn* Add();
    void Clear();
    void Delete(int Index);
    // Makes the list show exactly these columns again (after any change to them).
    void CheckColumns();
    void ResetColumnWidths();
    // Every column's field name, "=", its width in pixels and ";": "Name=192;Version=48;".
    QString ColumnWidths() const;
    // Parts up to the first empty one; a name no column has, or a width that is not a
    // number or is negative, is passed over. An empty text changes nothing.
    void SetColumnWidths(const QString& Value);
    // From the last column to the first: bind again by name; a column bound to a field
    // that is not visible is deleted; one whose field is missing stays, unbound.
    void RebindFields();

private:
    friend class TDBListColumn;
    TDBListView& FListView;
    std::vector<std::unique_ptr<TDBListColumn>> FItems;
};

class TDBListView : public QTreeView {
    Q_OBJECT
public:
    explicit TDBListView(QWidget* parent = nullptr);
    ~TDBListView() override;

    platform::TDataSet* DataSource() const;
    void SetDataSource(platform::TDataSet* DataSet);
    TDBListColumns& DataColumns() { return FColumns; }
    const TDBListColumns& DataColumns() const { return FColumns; }

    // Scroll the current record's row into view after following the dataset.
    bool KeepSelectionVisible() const { return FKeepVisible; }
    void SetKeepSelectionVisible(bool Value) { FKeepVisible = Value; }
    // The selection follows the current record (on by default).
    bool SelectionIsDataAware() const { return FSelectionIsDataAware; }
    void SetSelectionIsDataAware(bool Value) { FSelectionIsDataAware = Value; }
    // Keep the columns' own captions and widths instead of taking the fields'.
    bool KeepLayout() const { return FKeepLayout; }
    void SetKeepLayout(bool Value) { FKeepLayout = Value; }

    TDBListViewItemEvent OnGetItemProperties;
    // Called for every row selected or deselected, before the list moves the dataset.
    std::function<void(TDBListView& Sender, int Row, bool Selected)> OnSelectItem;

    // Rebuilds the columns: binds the data columns again or, without any and unless
    // KeepLayout, makes one per visible field.
    void RefreshLayout();
    // Moves the selection (or only the focus, when the selection is not data-aware) to
    // the current record's row.
    void SyncDbPosition();
    // The index of the column bound to that field name (case ignored); -1 for none.
    int ColumnByFieldName(const QString& aFieldName) const;
    // Make the first selected row's record current; false when nothing is selected.
    bool LocateFirstSelected();
    // Make the next selected row after the current record's row current, with Wrap from
    // the top up to it; false when there is none.
    bool LocateNextSelected(bool Wrap);
    int SelectionCount() const;
    int GetItemCount() const;
    // The dataset's record count (sic: the name its callers know).
    int GetDataSetount() const;

    // The texts of a row as shown (also what OnGetItemProperties made of them).
    TDBListItem ItemAt(int Row) const;

private:
    class Model;
    class SourceLink;
    friend class TDBListColumns;
    friend class TDBListColumn;

    void layoutChanged();
    void applyColumns();
    void applyWidths();
    void selectionChangedByUser(const QItemSelection& selected, const QItemSelection& deselected);
    bool locateRow(int Row);
    const TDBListItem& cachedItem(int Row) const;

    TDBListColumns FColumns;
    std::unique_ptr<SourceLink> FListLink;
    Model* FModel = nullptr;
    bool FKeepVisible = false;
    bool FSelectionIsDataAware = true;
    bool FKeepLayout = false;
    bool DataIsChanging = false;
    bool SelectionIsChanging = false;
    bool FApplyingWidths = false;
    mutable int FCachedRow = -1;
    mutable TDBListItem FCachedItem;
};

} // namespace foundation
