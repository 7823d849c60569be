// TClientDataSet: construction and structure, the values of the current record, opening
// and closing.
#include "platform/DataSetPrivate.h"

namespace platform {

using dataset_detail::SameValue;
using dataset_detail::SplitFieldNames;

// ---------------------------------------------------------------------------------
// Construction, structure

TClientDataSet::TClientDataSet(QObject* owner) : QObject(owner) {}

TClientDataSet::~TClientDataSet()
{
    // The master link goes first. The links are copied and m_links emptied, and every link's
    // m_dataSet is nulled before any ActiveChanged runs, so each handler already sees itself
    // detached.
    m_masterLink.reset();
    const std::vector<TDataLink*> links(m_links);
    m_links.clear();
    for (TDataLink* l : links)
        l->m_dataSet = nullptr;
    for (TDataLink* l : links)
        l->ActiveChanged();
}

void TClientDataSet::checkActive() const
{
    if (m_state == dsInactive)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name()));
}

void TClientDataSet::checkInactive() const
{
    if (m_state != dsInactive)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(Name()));
}

TField* TClientDataSet::AddField(const QString& name, TFieldType type, int size, bool required)
{
    // Blank names are rejected, but the name is stored as given, untrimmed. FindField compares
    // without regard to case, so "Nr" clashes with "NR".
    checkInactive();
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: A field needs a name").arg(Name()));
    if (type == ftUnknown)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' has no data type").arg(Name(), name));
    if (FindField(name))
        throw EDatabaseError(QStringLiteral("%1: Duplicate field name '%2'").arg(Name(), name));
    // TField's constructor is private and open only to this friend class, so make_unique cannot
    // reach it.
    auto f = std::unique_ptr<TField>(new TField(this, name, type, size));
    // m_index equals the field's position in both vectors because both are pushed together.
    f->m_index = int(m_fields.size());
    f->m_required = required;
    TField* raw = f.get();
    m_fields.push_back(std::move(f));
    m_fieldList.push_back(raw);
    fieldLayoutChanged();
    return raw;
}

void TClientDataSet::ClearFields()
{
    checkInactive();
    // The raw pointers are dropped before m_fields destroys the fields. Index and detail positions
    // are cleared because they refer to positions that no longer exist.
    m_fieldList.clear();
    m_fields.clear();
    m_indexFields.clear();
    m_detailFields.clear();
    fieldLayoutChanged();
}

TField* TClientDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fieldList[size_t(index)];
}

TField* TClientDataSet::FindField(const QString& name) const
{
    for (TField* f : m_fieldList)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TClientDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return f;
    // The message carries the dataset's name only when it has one.
    throw EDatabaseError(Name().isEmpty() ? QStringLiteral("Field '%1' not found").arg(name)
                                          : QStringLiteral("%1: Field '%2' not found").arg(Name(), name));
}

void TClientDataSet::fieldLayoutChanged()
{
    notify(Note::Layout);
}

// ---------------------------------------------------------------------------------
// Values of the current record

TClientDataSet::Row* TClientDataSet::activeRow() const
{
    // A row set by RecordPeek or a silent fill takes precedence over the cursor. Without one, a
    // closed dataset or a cursor outside the visible rows (an empty set has m_cur -1) gives no
    // row.
    if (m_peek)
        return const_cast<Row*>(m_peek);
    if (m_state == dsInactive || m_cur < 0 || m_cur >= int(m_visible.size()))
        return nullptr;
    return m_visible[size_t(m_cur)];
}

const QVariant& TClientDataSet::currentValue(int field) const
{
    // A static empty QVariant lets a reference be returned when there is no row, so fields then
    // read as null.
    static const QVariant none;
    const Row* r = activeRow();
    return r ? r->v[size_t(field)] : none;
}

void TClientDataSet::setValue(TField& f, QVariant v)
{
    checkActive();
    // During a fill the state check is skipped, so records can be filled while browsing. Outside a
    // fill, a peeked row is never writable.
    if (m_peek && !m_filling)
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a record that is only being read").arg(Name()));
    if (!m_filling && m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
    Row* r = activeRow();
    QVariant& slot = r->v[size_t(f.m_index)];
    // An equal value changes nothing: Modified stays as it was, and neither views nor OnChange are
    // told.
    if (SameValue(slot, v))
        return;
    slot = std::move(v);
    // A fill only stores the value. It sets no Modified, sends no notification and calls no
    // OnChange.
    if (m_filling)
        return;
    m_modified = true;
    notify(Note::Record, -1, -1, &f);
    if (f.OnChange)
        f.OnChange(f);
}

QString TClientDataSet::DisplayTextAt(int row, int fieldIndex) const
{
    // Out of range gives an empty text instead of raising as Fields does.
    if (row < 0 || row >= int(m_visible.size()) || fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    return m_fieldList[size_t(fieldIndex)]->DisplayTextOf(m_visible[size_t(row)]->v[size_t(fieldIndex)]);
}

QVariant TClientDataSet::ValueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(m_visible.size()) || fieldIndex < 0 || fieldIndex >= FieldCount())
        return {};
    return m_visible[size_t(row)]->v[size_t(fieldIndex)];
}

TClientDataSet::RecordPeek::RecordPeek(const TDataSet& ds, int row) : m_ds(ds), m_saved(ds.m_peek)
{
    // The message numbers records from 1 (row+1). The throw comes before m_peek changes, so a
    // failed peek leaves the outer one in place.
    if (row < 0 || row >= int(ds.m_visible.size()))
        throw EDatabaseError(QStringLiteral("%1: Record %2 does not exist").arg(ds.Name()).arg(row + 1));
    ds.m_peek = ds.m_visible[size_t(row)];
}

// Restoring the saved row lets nested peeks unwind in reverse order.
TClientDataSet::RecordPeek::~RecordPeek() { m_ds.m_peek = m_saved; }

// ---------------------------------------------------------------------------------
// Opening and closing

std::unique_ptr<TClientDataSet::Row> TClientDataSet::newRow()
{
    auto r = std::make_unique<Row>();
    // id and seq come from separate counters that only grow.
    r->id = m_nextId++;
    r->seq = m_nextSeq++;
    // The value array is sized to the field count when the row is made, which is why structure
    // changes require a closed dataset.
    r->v.reset(new QVariant[m_fields.size()]);
    return r;
}

void TClientDataSet::clearRows()
{
    m_visible.clear();
    m_order.clear();
    m_cur = -1;
    // Cursor -1 with both Bof and Eof set is the empty state that Open and EmptyDataSet start
    // from.
    m_bof = m_eof = true;
    m_pending = nullptr;
    m_oldValues.reset();
}

void TClientDataSet::CreateDataSet()
{
    // The explicit check makes CreateDataSet raise on an open dataset, where Open alone would just
    // return.
    checkInactive();
    Open();
}

void TClientDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TClientDataSet::Open()
{
    if (m_state != dsInactive)
        return;
    if (m_fields.empty())
        throw EDatabaseError(QStringLiteral("%1: Cannot create a dataset without fields").arg(Name()));
    DoBeforeOpen();
    // Resolve the names that refer to fields before anything is visible.
    std::vector<int> index;
    for (const QString& n : SplitFieldNames(m_indexFieldNames))
        index.push_back(FieldByName(n)->Index());
    std::unique_ptr<FilterNode> filter;
    if (m_filtered && !m_filterText.trimmed().isEmpty())
        compileFilter(m_filterText, filter);
    m_indexFields = std::move(index);
    m_filter = std::move(filter);
    // openCursor runs after m_indexFields is set because it pairs master fields with the index
    // fields.
    openCursor();
    clearRows();
    m_state = dsBrowse;
    m_modified = false;
    notify(Note::Active);
    DoAfterOpen();
    DoAfterScroll();
}

void TClientDataSet::openCursor()
{
    std::vector<int> masterFields, detailFields;
    if (TDataSet* master = MasterSource()) {
        const QStringList names = SplitFieldNames(m_masterFieldNames);
        // With master fields "NR;NAMN" and index "KUND", the master's NR pairs with KUND and its
        // NAMN with this dataset's NAMN. Any name missing in either dataset raises.
        for (int i = 0; i < names.size(); ++i) {
            TField* mf = master->FieldByName(names[i]);
            TField* df = i < int(m_indexFields.size()) ? m_fieldList[size_t(m_indexFields[size_t(i)])]
                                                       : FieldByName(names[i]);
            masterFields.push_back(mf->Index());
            detailFields.push_back(df->Index());
        }
    }
    // Committed only after every name resolved.
    m_masterFields = std::move(masterFields);
    m_detailFields = std::move(detailFields);
}

void TClientDataSet::Close()
{
    if (m_state == dsInactive)
        return;
    DoBeforeClose();
    clearRows();
    // The compiled filter is dropped, but its text and the index names stay, so the next Open
    // compiles them again.
    m_filter.reset();
    m_state = dsInactive;
    m_modified = false;
    notify(Note::Active);
    DoAfterClose();
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    // State is notified only when an edit or insert is abandoned; DataSet is always notified. A
    // closed dataset raises first.
    const bool wasEditing = m_state != dsBrowse;
    clearRows();
    m_state = dsBrowse;
    m_modified = false;
    if (wasEditing)
        notify(Note::State);
    notify(Note::DataSet);
}

} // namespace platform
