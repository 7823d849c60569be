#pragma once
// The in-memory dataset: typed fields, a record set with a cursor, the edit/insert
// state machine with its notifications, filter, index, Locate, and data links through
// which data-aware views follow it. Settings records, the company list, lookup tables
// and the accounting program's tables (through a subclass that fetches on demand) all
// live in one of these.
//
// Where TClientDataSet lives:
//   DataSet.cpp        construction, structure, the current record's values, open/close
//   DataSetOrder.cpp   index order, filter, the visible rows, master/detail
//   DataSetCursor.cpp  moving the cursor, bookmarks
//   DataSetEdit.cpp    edit and insert states, Post, Cancel, Delete, appending records
//   DataSetLocate.cpp  Locate and Lookup
//   DataSetNotify.cpp  events, notifications of the data links; TDataLink, TDataSource
//   DataSetFilter.cpp  the filter language (compileFilter)
//   DataSetField.cpp   TField and the value comparisons the index uses
//   DataSetPrivate.h   the parts these files share
#include "platform/SysUtils.h"
#include "platform/DateTime.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class TClientDataSet;
// The system has one kind of dataset.
using TDataSet = TClientDataSet;
class TDataLink;
class TField;

// Failures of dataset operations (state, structure, missing records).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

enum TFieldType {
    ftUnknown,
    ftString, ftFixedChar, ftWideString, ftMemo, ftWideMemo,
    ftSmallint, ftInteger, ftWord, ftLargeint,
    ftBoolean,
    ftFloat, ftCurrency,
    ftDate, ftTime, ftDateTime, ftTimeStamp,
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)

// foNoPartialCompare makes a trailing "*" in a filter's text constant literal.
enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)

// Identifies a record for as long as it exists; 0 is no record.
using TBookmark = quint64;

using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;
using TFieldNotifyEvent = std::function<void(TField& field)>;

bool IsStringType(TFieldType t);   // string, fixed char, wide string, memo, wide memo
bool IsMemoType(TFieldType t);
bool IsIntegerType(TFieldType t);  // small integer, integer, word, large integer
bool IsFloatType(TFieldType t);    // float, currency
bool IsDateTimeType(TFieldType t); // date, time, date-time, time stamp

// One column of a dataset. Values are those of the dataset's current record.
class TField {
public:
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }   // position in the dataset's field list
    TFieldType DataType() const { return m_type; }

    const QString& FieldName() const { return m_name; }
    // The field name until a label is set.
    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void SetDisplayLabel(const QString& label);
    QString DisplayName() const { return DisplayLabel(); }
    int Size() const { return m_size; }     // characters of a string field, 0 otherwise
    int DisplayWidth() const;                // in characters
    void SetDisplayWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool FixedChar() const { return m_type == ftFixedChar; }
    void SetFixedChar(bool fixed);

    bool IsNull() const;
    void Clear();

    // Texts use the process's FormatSettings: dates and times as DateToStr, TimeToStr
    // and DateTimeToStr, floats as FloatToStr, Booleans "True"/"False", null "".
    QString AsString() const;
    QString DisplayText() const;  // AsString; currency fields as "# ##0.00"
    qint32 AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // Null is an invalid QVariant. Strings are QString, integers int or qint64, floats
    // double, Booleans bool, dates and times a TDateTime (double).
    QVariant AsVariant() const;

    // Setting a value needs the dataset in edit or insert state. A text that does not
    // convert raises EConvertError naming the text and the field; an empty text clears
    // a field that is not a string field. Strings longer than Size are cut.
    void SetAsString(const QString& v);
    void SetAsInteger(qint32 v);
    void SetAsLargeInt(qint64 v);
    void SetAsFloat(double v);
    void SetAsCurrency(double v) { SetAsFloat(v); }
    void SetAsBoolean(bool v);
    void SetAsDateTime(TDateTime v);
    void SetAsVariant(const QVariant& v);   // also accepts QDate and QDateTime

    // In edit state: the value when editing began, and the value now. In insert state
    // the old value is null; in browse state both are the current value.
    QVariant OldValue() const;
    QVariant NewValue() const;
    // Edit state: the value differs from OldValue. Insert state: the value is not null.
    bool Changed() const;

    // Called after an assignment changed the value.
    TFieldNotifyEvent OnChange;

    // The text and value forms of a stored value of this field, for any record.
    QString TextOf(const QVariant& stored) const;
    QString DisplayTextOf(const QVariant& stored) const;

private:
    friend class TClientDataSet;
    TField(TDataSet* ds, const QString& name, TFieldType type, int size);

    const QVariant& current() const;
    void assign(QVariant v);
    QVariant convertFromString(const QString& v) const;
    QVariant convertFromInteger(qint64 v) const;
    QVariant convertFromFloat(double v) const;
    QVariant convertFromDateTime(TDateTime v) const;
    [[noreturn]] void accessError(const char* type) const;

    TDataSet* m_dataSet;
    int m_index = 0;
    QString m_name;
    QString m_label;
    TFieldType m_type;
    int m_size;
    int m_displayWidth = 0;
    int m_tag = 0;
    bool m_visible = true;
    bool m_required = false;
};

class TClientDataSet : public QObject {
    Q_OBJECT
    struct Row;

public:
    explicit TClientDataSet(QObject* owner = nullptr);
    ~TClientDataSet() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    // --- Structure (only while closed) ---
    // Adds a field at the end of the field list; names are unique without regard to case.
    TField* AddField(const QString& name, TFieldType type, int size = 0, bool required = false);
    void ClearFields();
    int FieldCount() const { return int(m_fields.size()); }
    // Raises EDatabaseError "List index out of bounds (%d)" outside 0..FieldCount-1.
    TField* Fields(int index) const;
    const std::vector<TField*>& FieldList() const { return m_fieldList; }
    // Without regard to case. FieldByName raises "Field '%s' not found".
    TField* FindField(const QString& name) const;
    TField* FieldByName(const QString& name) const;

    // --- Opening ---
    // Both open an empty record set over the fields (raising without fields); an open
    // dataset raises on CreateDataSet and ignores Open. Index and filter names are
    // resolved here: a wrong one raises and the dataset stays closed.
    // Open, Close and Modified are virtual: a subclass that fetches its records or keeps
    // more state redefines them, and datasets are handed around as TClientDataSet&.
    void CreateDataSet();
    virtual void Open();
    virtual void Close();   // the records are discarded
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return m_state; }
    // Whether a record is being edited or inserted.
    bool Editing() const { return m_state == dsEdit || m_state == dsInsert; }
    // Removes every record (no delete notifications).
    void EmptyDataSet();

    // Component loading: while loading, a subclass defers work that needs its properties.
    void BeginLoading() { m_loading = true; }
    bool Loading() const { return m_loading; }
    virtual void Loaded() { m_loading = false; }

    // --- Cursor (over the records that pass the filter; Eof because EOF is a C macro) ---
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);   // the number of records actually moved, signed
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;          // 1-based; 0 when empty or closed
    void SetRecNo(int recNo);   // clamped to 1..RecordCount
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    TBookmark GetBookmark() const;
    TBookmark BookmarkAt(int row) const;   // of a visible record (0-based); 0 outside
    bool BookmarkValid(TBookmark bm) const;
    void GotoBookmark(TBookmark bm);   // raises "Record not found" when gone or hidden

    // --- Editing ---
    void Append();   // a new record at the end
    void Insert();   // a new record before the current one
    void Edit();     // on an empty dataset this appends
    void Post();
    void Cancel();
    // Cancels an edit or insert when one is pending; nothing otherwise.
    void CancelEditing()
    {
        if (Editing())
            Cancel();
    }
    void Delete();
    // Posts a pending edit that changed something and cancels one that did not.
    void CheckBrowseMode();
    // Whether an assignment changed a value since Edit/Insert (OnNewRecord's not counted).
    virtual bool Modified() const { return m_modified; }
    // Append, each value into the field of its position (a null QVariant clears), Post.
    void AppendRecord(const QVariantList& values);

    // --- Search ---
    // Key fields "A;B" with one value or a QVariantList of values. Moves to the first
    // matching record in cursor order; without loCaseInsensitive texts compare exactly.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    // The result field's value (QVariantList for "A;B") of the first exact match;
    // null when none. The cursor does not move.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // --- Filter ---
    // "Instans <> ''", "BETVILLK = 'AG*'", "Obligatorisk", "NR >= 10 AND (A = 'x' OR NOT B)".
    // Comparisons = <> < <= > >=, operands field names (bare or in [brackets]), quoted
    // texts ('' for a quote), numbers; a Boolean field alone tests it. Null reads as ''
    // against a text; a trailing "*" in a text constant matches any ending.
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString& text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions options);
    const TFilterRecordEvent& OnFilterRecord() const { return m_onFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent handler);   // applies at once when Filtered

    // --- Index ---
    // "NAMN;NR": records kept in ascending order of these fields (texts in Swedish order,
    // nulls first); a posted record takes its place. Empty: the order records were added.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);

    // --- Master/detail ---
    // Shows only the records whose detail fields equal the master's current record's
    // master fields; the detail fields are the first fields of IndexFieldNames, or the
    // master field names when there is no index. New records take the master's values.
    void SetMasterSource(TDataSet* master, const QString& masterFields);
    TDataSet* MasterSource() const;
    QString MasterFields() const { return m_masterFieldNames; }

    // --- Views ---
    void DisableControls();
    void EnableControls();   // the last one refreshes the views once
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void AttachLink(TDataLink* link);
    void DetachLink(TDataLink* link);
    // Texts and values of any visible record (0-based row) without moving the cursor.
    QString DisplayTextAt(int row, int fieldIndex) const;
    QVariant ValueAt(int row, int fieldIndex) const;
    // Fields read another visible record for as long as the object lives; assigning a
    // field meanwhile raises. Nothing is notified.
    class RecordPeek {
    public:
        RecordPeek(const TDataSet& ds, int row);
        ~RecordPeek();
        RecordPeek(const RecordPeek&) = delete;
        RecordPeek& operator=(const RecordPeek&) = delete;
    private:
        const TDataSet& m_ds;
        const Row* m_saved;
    };

    // --- Events (fired by the Do* notifications below) ---
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    TDataSetNotifyEvent BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;

protected:
    // Each fires the event of the same name. An exception from a Before* notification
    // (or OnNewRecord) abandons the operation and leaves the dataset as it was.
    // Order: Append/Insert: BeforeInsert, BeforeScroll, [record added], OnNewRecord,
    // AfterInsert, AfterScroll. Edit: BeforeEdit, AfterEdit. Post: BeforePost, [write],
    // AfterPost. Cancel: BeforeCancel, AfterCancel. Delete: BeforeDelete, BeforeScroll,
    // [removed], AfterDelete, AfterScroll. Moves: BeforeScroll, AfterScroll.
    // Open: BeforeOpen, AfterOpen, AfterScroll. Close: BeforeClose, AfterClose.
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoOnNewRecord();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();

    // Asked when Next, Last or Locate reach the last record, and by First on an empty
    // dataset: add records (with AppendRecordSilently) and answer whether any were
    // added. Must not move the cursor.
    virtual bool FetchMore() { return false; }

    // Adds a posted record without events, without changing State or the current
    // record; `fill` assigns the new record's values through the fields. Filter and
    // index apply; views are told. The first record of an empty dataset becomes current.
    void AppendRecordSilently(const std::function<void()>& fill);

    virtual void SetModified(bool modified) { m_modified = modified; }

private:
    friend class TField;
    friend class TDataLink;
    struct FilterNode;
    struct KeySpec;
    class MasterLink;

    enum class Note {
        Active, Layout, DataSet, Scroll, Record, State, UpdateData,
        RowInserting, RowInserted, RowDeleting, RowDeleted, RowMoving, RowMoved
    };

    const QVariant& currentValue(int field) const;
    Row* activeRow() const;
    void setValue(TField& f, QVariant v);
    void checkActive() const;
    void checkInactive() const;
    void notify(Note n, int a = -1, int b = -1, TField* field = nullptr);
    void notifyAround(Note before, Note after, int a, int b, const std::function<void()>& change);
    void fieldLayoutChanged();

    // the record set
    std::unique_ptr<Row> newRow();
    void clearRows();
    bool passes(const Row* r);
    void rebuildVisible(bool keepCurrent);
    int orderPosOf(const Row* r) const;
    int visiblePosOf(const Row* r) const;
    int sortedPos(const std::vector<Row*>& rows, const Row* r) const;
    int compareRows(const Row* a, const Row* b) const;
    bool lessInOrder(const Row* a, const Row* b) const;
    void sortOrder();
    void placeAfterPost(Row* r, bool wasPending);
    void startInsert(int pos, int orderPos);
    void insertVisible(int pos, Row* r, int newCur);
    void eraseVisible(int pos, int newCur);
    void removePending();
    bool fetchMoreKeepingCursor();
    bool matches(const Row* r, const KeySpec& k) const;
    int findRow(const KeySpec& k, int from) const;
    KeySpec keySpec(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) const;
    void compileFilter(const QString& text, std::unique_ptr<FilterNode>& out) const;
    void applyMasterValues(Row* r);
    void masterChanged();
    void scrollTo(int pos);
    void openCursor();

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TField*> m_fieldList;
    std::vector<TDataLink*> m_links;

    TDataSetState m_state = dsInactive;
    std::vector<std::unique_ptr<Row>> m_order;   // every record, in cursor order
    std::vector<Row*> m_visible;                 // those that pass filter and range
    int m_cur = -1;                              // position in m_visible
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_loading = false;
    quint64 m_nextId = 1;
    quint64 m_nextSeq = 1;
    std::unique_ptr<QVariant[]> m_oldValues;     // edit state: values when Edit began
    Row* m_pending = nullptr;                    // insert state: the new record
    TBookmark m_beforeInsert = 0;                // insert state: the record current before
    mutable const Row* m_peek = nullptr;         // RecordPeek / silent fill
    bool m_filling = false;

    QString m_filterText;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    TFilterRecordEvent m_onFilterRecord;
    std::unique_ptr<FilterNode> m_filter;        // compiled while active and filtered

    QString m_indexFieldNames;
    std::vector<int> m_indexFields;

    std::unique_ptr<MasterLink> m_masterLink;
    QString m_masterFieldNames;
    std::vector<int> m_masterFields;             // in the master
    std::vector<int> m_detailFields;             // in this dataset

    int m_disableCount = 0;
    bool m_disabledActiveChange = false;
    bool m_disabledChange = false;
};

// Follows a dataset: views, data-aware controls, a master's detail. A visual link hears
// nothing while the dataset's controls are disabled and gets one DataSetChanged (or
// ActiveChanged) when they are enabled again.
class TDataLink {
public:
    explicit TDataLink(bool visualControl = true) : m_visual(visualControl) {}
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* ds);
    bool Active() const;
    bool VisualControl() const { return m_visual; }

protected:
    friend class TClientDataSet;
    virtual void ActiveChanged() {}            // opened or closed
    virtual void LayoutChanged() {}            // fields, labels, visibility
    virtual void DataSetChanged() {}           // anything may have changed
    virtual void DataSetScrolled() {}          // another record is current
    virtual void RecordChanged(TField*) {}     // values of the current record (null: several)
    virtual void EditingChanged() {}           // State entered or left edit/insert
    virtual void UpdateData() {}               // before a post: write pending input
    // Finer-grained changes of the visible rows (0-based), told just before and just
    // after the change (nothing else is told in between); after it, the cursor is in
    // place. A link that does not mirror rows gets DataSetChanged after the change.
    // A move takes the record at `from` out and puts it back so that it ends at `to`.
    virtual void RowInserting(int row) { (void)row; }
    virtual void RowInserted(int row) { (void)row; DataSetChanged(); }
    virtual void RowDeleting(int row) { (void)row; }
    virtual void RowDeleted(int row) { (void)row; DataSetChanged(); }
    virtual void RowMoving(int from, int to) { (void)from; (void)to; }
    virtual void RowMoved(int from, int to) { (void)from; (void)to; DataSetChanged(); }

private:
    TDataSet* m_dataSet = nullptr;
    bool m_visual;
};

// A visual link with events, for forms that react to a dataset.
class TDataSource : public TDataLink {
public:
    TDataSource() : TDataLink(true) {}
    // Field null unless one field of the current record changed.
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&)> OnUpdateData;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override { dataChange(nullptr); }
    void DataSetChanged() override { dataChange(nullptr); }
    void DataSetScrolled() override { dataChange(nullptr); }
    void RecordChanged(TField* f) override { dataChange(f); }
    void EditingChanged() override;
    void UpdateData() override;

private:
    void dataChange(TField* f);
};

} // namespace platform

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::TLocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(platform::TFilterOptions)
