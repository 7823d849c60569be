#include "platform/DataSetPrivate.h"

#include "platform/Collation.h"

#include <algorithm>
#include <exception>

namespace platform {

using dataset_detail::CompareValues;
using dataset_detail::SameValue;
using dataset_detail::SplitFieldNames;

namespace {

// Restores a flag or value on every way out.
template <typename T>
class Restore {
public:
    Restore(T& ref, T value) : m_ref(ref), m_old(ref) { m_ref = value; }
    ~Restore() { m_ref = m_old; }

private:
    T& m_ref;
    T m_old;
};

} // namespace

// ---------------------------------------------------------------------------------
// Construction, structure

TClientDataSet::TClientDataSet(QObject* owner) : QObject(owner) {}

TClientDataSet::~TClientDataSet()
{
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
    checkInactive();
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: A field needs a name").arg(Name()));
    if (type == ftUnknown)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' has no data type").arg(Name(), name));
    if (FindField(name))
        throw EDatabaseError(QStringLiteral("%1: Duplicate field name '%2'").arg(Name(), name));
    auto f = std::unique_ptr<TField>(new TField(this, name, type, size));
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
    if (m_peek)
        return const_cast<Row*>(m_peek);
    if (m_state == dsInactive || m_cur < 0 || m_cur >= int(m_visible.size()))
        return nullptr;
    return m_visible[size_t(m_cur)];
}

const QVariant& TClientDataSet::currentValue(int field) const
{
    static const QVariant none;
    const Row* r = activeRow();
    return r ? r->v[size_t(field)] : none;
}

void TClientDataSet::setValue(TField& f, QVariant v)
{
    checkActive();
    if (m_peek && !m_filling)
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a record that is only being read").arg(Name()));
    if (!m_filling && m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
    Row* r = activeRow();
    QVariant& slot = r->v[size_t(f.m_index)];
    if (SameValue(slot, v))
        return;
    slot = std::move(v);
    if (m_filling)
        return;
    m_modified = true;
    notify(Note::Record, -1, -1, &f);
    if (f.OnChange)
        f.OnChange(f);
}

QString TClientDataSet::DisplayTextAt(int row, int fieldIndex) const
{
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
    if (row < 0 || row >= int(ds.m_visible.size()))
        throw EDatabaseError(QStringLiteral("%1: Record %2 does not exist").arg(ds.Name()).arg(row + 1));
    ds.m_peek = ds.m_visible[size_t(row)];
}

TClientDataSet::RecordPeek::~RecordPeek() { m_ds.m_peek = m_saved; }

// ---------------------------------------------------------------------------------
// Opening and closing

std::unique_ptr<TClientDataSet::Row> TClientDataSet::newRow()
{
    auto r = std::make_unique<Row>();
    r->id = m_nextId++;
    r->seq = m_nextSeq++;
    r->v.reset(new QVariant[m_fields.size()]);
    return r;
}

void TClientDataSet::clearRows()
{
    m_visible.clear();
    m_order.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_pending = nullptr;
    m_oldValues.reset();
}

void TClientDataSet::CreateDataSet()
{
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
        for (int i = 0; i < names.size(); ++i) {
            TField* mf = master->FieldByName(names[i]);
            TField* df = i < int(m_indexFields.size()) ? m_fieldList[size_t(m_indexFields[size_t(i)])]
                                                       : FieldByName(names[i]);
            masterFields.push_back(mf->Index());
            detailFields.push_back(df->Index());
        }
    }
    m_masterFields = std::move(masterFields);
    m_detailFields = std::move(detailFields);
}

void TClientDataSet::Close()
{
    if (m_state == dsInactive)
        return;
    DoBeforeClose();
    clearRows();
    m_filter.reset();
    m_state = dsInactive;
    m_modified = false;
    notify(Note::Active);
    DoAfterClose();
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    const bool wasEditing = m_state != dsBrowse;
    clearRows();
    m_state = dsBrowse;
    m_modified = false;
    if (wasEditing)
        notify(Note::State);
    notify(Note::DataSet);
}

// ---------------------------------------------------------------------------------
// Order, filter and visibility

int TClientDataSet::compareRows(const Row* a, const Row* b) const
{
    for (int f : m_indexFields)
        if (const int c = CompareValues(m_fieldList[size_t(f)]->DataType(), a->v[size_t(f)], b->v[size_t(f)]))
            return c;
    return 0;
}

void TClientDataSet::sortOrder()
{
    if (m_indexFields.empty()) {
        std::sort(m_order.begin(), m_order.end(), [](const auto& a, const auto& b) { return a->seq < b->seq; });
        return;
    }
    std::sort(m_order.begin(), m_order.end(), [this](const auto& a, const auto& b) { return lessInOrder(a.get(), b.get()); });
}

// The index's total order: the key fields, then the order the records were added.
bool TClientDataSet::lessInOrder(const Row* a, const Row* b) const
{
    const int c = compareRows(a, b);
    return c != 0 ? c < 0 : a->seq < b->seq;
}

int TClientDataSet::sortedPos(const std::vector<Row*>& rows, const Row* r) const
{
    auto it = std::upper_bound(rows.begin(), rows.end(), r, [this](const Row* x, const Row* y) { return lessInOrder(x, y); });
    return int(it - rows.begin());
}

bool TClientDataSet::passes(const Row* r)
{
    if (!m_detailFields.empty()) {
        TDataSet* master = MasterSource();
        const Row* mr = master ? master->activeRow() : nullptr;
        if (!mr || m_masterFields.size() != m_detailFields.size())
            return false;
        for (size_t i = 0; i < m_detailFields.size(); ++i) {
            if (m_masterFields[i] >= master->FieldCount())
                return false;
            const QVariant& a = r->v[size_t(m_detailFields[i])];
            const QVariant& b = mr->v[size_t(m_masterFields[i])];
            if (!a.isValid() || !b.isValid())
                return false;
            if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString ? a.toString() != b.toString()
                                                                                      : a.toDouble() != b.toDouble())
                return false;
        }
    }
    if (!m_filtered)
        return true;
    if (m_filter && !m_filter->eval(r->v.get()))
        return false;
    if (m_onFilterRecord) {
        Restore<const Row*> peek(m_peek, r);
        bool accept = true;
        m_onFilterRecord(*this, accept);
        return accept;
    }
    return true;
}

void TClientDataSet::rebuildVisible(bool keepCurrent)
{
    const Row* current = keepCurrent ? activeRow() : nullptr;
    std::vector<Row*> visible;
    visible.reserve(m_order.size());
    for (const auto& r : m_order)
        if (r.get() == m_pending || passes(r.get()))
            visible.push_back(r.get());
    m_visible = std::move(visible);
    m_cur = m_visible.empty() ? -1 : 0;
    if (current) {
        const int p = visiblePosOf(current);
        if (p >= 0)
            m_cur = p;
    }
    m_bof = m_cur <= 0;
    m_eof = m_visible.empty();
}

int TClientDataSet::orderPosOf(const Row* r) const
{
    if (m_visible.size() == m_order.size() && m_cur >= 0 && m_visible[size_t(m_cur)] == r)
        return m_cur;
    if (!m_order.empty() && m_order.back().get() == r)
        return int(m_order.size()) - 1;
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i].get() == r)
            return int(i);
    return -1;
}

int TClientDataSet::visiblePosOf(const Row* r) const
{
    if (m_cur >= 0 && m_cur < int(m_visible.size()) && m_visible[size_t(m_cur)] == r)
        return m_cur;
    auto it = std::find(m_visible.begin(), m_visible.end(), r);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

void TClientDataSet::SetFilter(const QString& text)
{
    if (text == m_filterText)
        return;
    if (m_state != dsInactive && m_filtered) {
        CheckBrowseMode();
        std::unique_ptr<FilterNode> compiled;
        if (!text.trimmed().isEmpty())
            compileFilter(text, compiled);
        m_filterText = text;
        m_filter = std::move(compiled);
        rebuildVisible(false);
        notify(Note::DataSet);
        DoAfterScroll();
        return;
    }
    m_filterText = text;
}

void TClientDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (m_state == dsInactive) {
        m_filtered = filtered;
        return;
    }
    CheckBrowseMode();
    std::unique_ptr<FilterNode> compiled;
    if (filtered && !m_filterText.trimmed().isEmpty())
        compileFilter(m_filterText, compiled);
    m_filtered = filtered;
    m_filter = std::move(compiled);
    rebuildVisible(false);
    notify(Note::DataSet);
    DoAfterScroll();
}

void TClientDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == m_filterOptions)
        return;
    if (m_state == dsInactive || !m_filtered) {
        m_filterOptions = options;
        return;
    }
    CheckBrowseMode();
    std::unique_ptr<FilterNode> compiled;
    const TFilterOptions old = m_filterOptions;
    m_filterOptions = options;
    try {
        if (!m_filterText.trimmed().isEmpty())
            compileFilter(m_filterText, compiled);
    } catch (...) {
        m_filterOptions = old;
        throw;
    }
    m_filter = std::move(compiled);
    rebuildVisible(false);
    notify(Note::DataSet);
    DoAfterScroll();
}

void TClientDataSet::SetOnFilterRecord(TFilterRecordEvent handler)
{
    m_onFilterRecord = std::move(handler);
    if (m_state == dsInactive || !m_filtered)
        return;
    CheckBrowseMode();
    rebuildVisible(false);
    notify(Note::DataSet);
    DoAfterScroll();
}

void TClientDataSet::SetIndexFieldNames(const QString& names)
{
    if (names == m_indexFieldNames)
        return;
    if (m_state == dsInactive) {
        m_indexFieldNames = names;
        return;
    }
    std::vector<int> index;
    for (const QString& n : SplitFieldNames(names))
        index.push_back(FieldByName(n)->Index());
    CheckBrowseMode();
    if (m_indexFields.empty()) {
        // Remember the present order as the order records were added.
        quint64 seq = 0;
        for (const auto& r : m_order)
            r->seq = ++seq;
        m_nextSeq = seq + 1;
    }
    m_indexFieldNames = names;
    m_indexFields = std::move(index);
    if (m_masterLink)
        openCursor();
    sortOrder();
    rebuildVisible(true);
    notify(Note::DataSet);
}

// ---------------------------------------------------------------------------------
// Master/detail

void TClientDataSet::MasterLink::RecordChanged(TField* f)
{
    if (!f || std::find(m_detail.m_masterFields.begin(), m_detail.m_masterFields.end(), f->Index())
                  != m_detail.m_masterFields.end())
        m_detail.masterChanged();
}

void TClientDataSet::SetMasterSource(TDataSet* master, const QString& masterFields)
{
    checkInactive();
    if (master == this)
        throw EDatabaseError(QStringLiteral("%1: A dataset cannot be its own master").arg(Name()));
    m_masterLink.reset();
    m_masterFieldNames = master ? masterFields : QString();
    if (master) {
        m_masterLink = std::make_unique<MasterLink>(*this);
        m_masterLink->SetDataSet(master);
    }
}

TDataSet* TClientDataSet::MasterSource() const
{
    return m_masterLink ? m_masterLink->DataSet() : nullptr;
}

void TClientDataSet::masterChanged()
{
    if (m_state == dsInactive || !m_masterLink)
        return;
    // The master's fields may have been rebuilt while it was closed; a master without
    // the fields shows no detail records.
    try {
        openCursor();
    } catch (const Exception&) {
        m_masterFields.clear();
    }
    CheckBrowseMode();
    rebuildVisible(false);
    notify(Note::DataSet);
}

void TClientDataSet::applyMasterValues(Row* r)
{
    TDataSet* master = MasterSource();
    const Row* mr = master ? master->activeRow() : nullptr;
    if (!mr || m_masterFields.size() != m_detailFields.size())
        return;
    for (size_t i = 0; i < m_detailFields.size(); ++i) {
        if (m_masterFields[i] >= master->FieldCount())
            return;
        TField* df = m_fieldList[size_t(m_detailFields[i])];
        const QVariant& mv = mr->v[size_t(m_masterFields[i])];
        Restore<const Row*> peek(m_peek, r);
        Restore<bool> filling(m_filling, true);
        df->SetAsVariant(mv);
    }
}

// ---------------------------------------------------------------------------------
// Cursor

int TClientDataSet::RecordCount() const
{
    return m_state == dsInactive ? 0 : int(m_visible.size());
}

int TClientDataSet::RecNo() const
{
    return m_state == dsInactive || m_cur < 0 ? 0 : m_cur + 1;
}

void TClientDataSet::scrollTo(int pos)
{
    const int old = m_cur;
    m_cur = pos;
    if (m_cur != old)
        notify(Note::Scroll);
}

void TClientDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeScroll();
    if (m_visible.empty())
        fetchMoreKeepingCursor();
    scrollTo(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
    DoAfterScroll();
}

void TClientDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeScroll();
    while (fetchMoreKeepingCursor()) {
    }
    scrollTo(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.empty();
    DoAfterScroll();
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::Prior() { MoveBy(-1); }

bool TClientDataSet::fetchMoreKeepingCursor()
{
    const Row* current = activeRow();
    const size_t before = m_visible.size();
    if (!FetchMore())
        return false;
    if (current && (m_cur < 0 || m_cur >= int(m_visible.size()) || m_visible[size_t(m_cur)] != current))
        m_cur = visiblePosOf(current);
    return m_visible.size() != before;
}

int TClientDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    DoBeforeScroll();
    m_bof = m_eof = false;
    int target = m_cur + distance;
    if (distance > 0) {
        while (target >= int(m_visible.size()) && fetchMoreKeepingCursor())
            target = m_cur + distance;
        if (target >= int(m_visible.size())) {
            target = int(m_visible.size()) - 1;
            m_eof = true;
        }
    } else if (target < 0) {
        target = m_visible.empty() ? -1 : 0;
        m_bof = true;
    }
    if (m_visible.empty())
        m_bof = m_eof = true;
    const int moved = target - m_cur;
    scrollTo(target);
    DoAfterScroll();
    return moved;
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    if (m_visible.empty())
        return;
    const int target = std::clamp(recNo, 1, int(m_visible.size())) - 1;
    if (target == m_cur)
        return;
    DoBeforeScroll();
    scrollTo(target);
    m_bof = m_eof = false;
    DoAfterScroll();
}

TBookmark TClientDataSet::GetBookmark() const
{
    const Row* r = activeRow();
    return r ? r->id : 0;
}

TBookmark TClientDataSet::BookmarkAt(int row) const
{
    return m_state == dsInactive || row < 0 || row >= int(m_visible.size()) ? 0 : m_visible[size_t(row)]->id;
}

bool TClientDataSet::BookmarkValid(TBookmark bm) const
{
    if (bm == 0)
        return false;
    return std::any_of(m_visible.begin(), m_visible.end(), [bm](const Row* r) { return r->id == bm; });
}

void TClientDataSet::GotoBookmark(TBookmark bm)
{
    checkActive();
    CheckBrowseMode();
    auto it = std::find_if(m_visible.begin(), m_visible.end(), [bm](const Row* r) { return r->id == bm; });
    if (bm == 0 || it == m_visible.end())
        throw EDatabaseError(QStringLiteral("%1: Record not found").arg(Name()));
    DoBeforeScroll();
    scrollTo(int(it - m_visible.begin()));
    m_bof = m_eof = false;
    DoAfterScroll();
}

// ---------------------------------------------------------------------------------
// Editing

void TClientDataSet::CheckBrowseMode()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    notify(Note::UpdateData);
    if (m_modified)
        Post();
    else
        Cancel();
}

// Every change of the visible rows goes through these two, so that a link that mirrors
// the rows hears of it before and after, with the cursor already where it will be.
void TClientDataSet::insertVisible(int pos, Row* r, int newCur)
{
    notifyAround(Note::RowInserting, Note::RowInserted, pos, -1, [&] {
        m_visible.insert(m_visible.begin() + pos, r);
        m_cur = newCur;
    });
}

void TClientDataSet::eraseVisible(int pos, int newCur)
{
    notifyAround(Note::RowDeleting, Note::RowDeleted, pos, -1, [&] {
        m_visible.erase(m_visible.begin() + pos);
        m_cur = newCur;
    });
}

void TClientDataSet::Append()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeInsert();
    DoBeforeScroll();
    startInsert(int(m_visible.size()), int(m_order.size()));
}

void TClientDataSet::Insert()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeInsert();
    DoBeforeScroll();
    if (m_cur < 0)
        startInsert(0, int(m_order.size()));
    else
        startInsert(m_cur, orderPosOf(m_visible[size_t(m_cur)]));
}

// The common part of Append and Insert once their Before notifications have passed.
void TClientDataSet::startInsert(int pos, int orderPos)
{
    auto row = newRow();
    Row* r = row.get();
    applyMasterValues(r);
    m_beforeInsert = GetBookmark();
    m_order.insert(m_order.begin() + orderPos, std::move(row));
    m_pending = r;
    m_state = dsInsert;
    m_bof = m_eof = false;
    insertVisible(pos, r, pos);
    notify(Note::State);
    notify(Note::Scroll);
    try {
        DoOnNewRecord();
    } catch (...) {
        removePending();
        throw;
    }
    m_modified = false;
    DoAfterInsert();
    DoAfterScroll();
}

// Takes the record of an abandoned insert away and makes the record current again that
// was current before it.
void TClientDataSet::removePending()
{
    Row* r = m_pending;
    m_pending = nullptr;
    m_state = dsBrowse;
    m_modified = false;
    if (!r)
        return;
    const int opos = orderPosOf(r);
    std::unique_ptr<Row> doomed = std::move(m_order[size_t(opos)]);
    m_order.erase(m_order.begin() + opos);
    const int vpos = visiblePosOf(r);
    const int n = int(m_visible.size()) - 1;   // after the erase
    int cur = -1;
    if (m_beforeInsert) {
        auto it = std::find_if(m_visible.begin(), m_visible.end(), [this](const Row* x) { return x->id == m_beforeInsert; });
        if (it != m_visible.end())
            cur = int(it - m_visible.begin()) - (int(it - m_visible.begin()) > vpos ? 1 : 0);
    }
    if (cur < 0 && n > 0)
        cur = std::min(vpos, n - 1);
    m_bof = cur <= 0;
    m_eof = n == 0;
    if (vpos >= 0)
        eraseVisible(vpos, cur);
    else
        m_cur = cur;
    notify(Note::State);
    notify(Note::Scroll);
}

void TClientDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (m_visible.empty()) {
        Append();
        return;
    }
    DoBeforeEdit();
    const Row* r = activeRow();
    m_oldValues.reset(new QVariant[m_fields.size()]);
    std::copy(r->v.get(), r->v.get() + m_fields.size(), m_oldValues.get());
    m_state = dsEdit;
    m_modified = false;
    notify(Note::State);
    DoAfterEdit();
}

void TClientDataSet::Post()
{
    checkActive();
    notify(Note::UpdateData);
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DoBeforePost();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    Row* r = activeRow();
    for (TField* f : m_fieldList)
        if (f->Required() && !r->v[size_t(f->Index())].isValid())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
    const bool wasPending = m_state == dsInsert;
    m_state = dsBrowse;
    m_pending = nullptr;
    m_oldValues.reset();
    m_modified = false;
    placeAfterPost(r, wasPending);
    notify(Note::State);
    DoAfterPost();
}

// Puts a posted record where the index wants it and hides it when the filter no
// longer takes it; the cursor follows it, or stays at its place when it is hidden.
void TClientDataSet::placeAfterPost(Row* r, bool wasPending)
{
    const int from = m_cur;
    const bool keep = passes(r);
    if (!m_indexFields.empty()) {
        const int opos = orderPosOf(r);
        const bool inOrder = !wasPending
            && (opos == 0 || lessInOrder(m_order[size_t(opos) - 1].get(), r))
            && (opos + 1 >= int(m_order.size()) || lessInOrder(r, m_order[size_t(opos) + 1].get()));
        if (!inOrder) {
            std::unique_ptr<Row> own = std::move(m_order[size_t(opos)]);
            m_order.erase(m_order.begin() + opos);
            auto it = std::upper_bound(m_order.begin(), m_order.end(), r,
                                       [this](const Row* x, const auto& y) { return lessInOrder(x, y.get()); });
            m_order.insert(it, std::move(own));
            if (keep) {
                // The place among the other visible records (those without r are in order).
                int lo = 0, hi = int(m_visible.size()) - 1;
                while (lo < hi) {
                    const int mid = (lo + hi) / 2;
                    if (lessInOrder(r, m_visible[size_t(mid < from ? mid : mid + 1)]))
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                const int to = lo;
                if (to != from) {
                    notifyAround(Note::RowMoving, Note::RowMoved, from, to, [&] {
                        m_visible.erase(m_visible.begin() + from);
                        m_visible.insert(m_visible.begin() + to, r);
                        m_cur = to;
                    });
                    notify(Note::Record);
                    notify(Note::Scroll);
                    return;
                }
            }
        }
    }
    if (!keep) {
        const int n = int(m_visible.size()) - 1;   // after the erase
        m_eof = from >= n;
        m_bof = n == 0;
        eraseVisible(from, std::min(from, n - 1));
        notify(Note::Scroll);
        return;
    }
    notify(Note::Record);
}

void TClientDataSet::Cancel()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DoBeforeCancel();
    if (m_state == dsInsert) {
        removePending();
    } else {
        Row* r = activeRow();
        std::copy(m_oldValues.get(), m_oldValues.get() + m_fields.size(), r->v.get());
        m_oldValues.reset();
        m_state = dsBrowse;
        m_modified = false;
        notify(Note::Record);
        notify(Note::State);
    }
    DoAfterCancel();
}

void TClientDataSet::Delete()
{
    checkActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_visible.empty())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name()));
    DoBeforeDelete();
    DoBeforeScroll();
    const bool wasEditing = m_state == dsEdit;
    Row* r = activeRow();
    const int pos = m_cur;
    const int opos = orderPosOf(r);
    std::unique_ptr<Row> doomed = std::move(m_order[size_t(opos)]);
    m_order.erase(m_order.begin() + opos);
    m_oldValues.reset();
    m_state = dsBrowse;
    m_modified = false;
    const int n = int(m_visible.size()) - 1;   // after the erase
    m_eof = pos >= n;
    m_bof = n == 0;
    eraseVisible(pos, std::min(pos, n - 1));
    if (wasEditing)
        notify(Note::State);
    notify(Note::Scroll);
    DoAfterDelete();
    DoAfterScroll();
}

void TClientDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    try {
        for (int i = 0; i < values.size() && i < FieldCount(); ++i)
            m_fieldList[size_t(i)]->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TClientDataSet::AppendRecordSilently(const std::function<void()>& fill)
{
    checkActive();
    auto row = newRow();
    Row* r = row.get();
    applyMasterValues(r);
    {
        Restore<const Row*> peek(m_peek, r);
        Restore<bool> filling(m_filling, true);
        fill();
    }
    // The pending record of an insert is out of the index order until it is posted.
    auto before = [this](const Row* x, const Row* y) { return y != m_pending && lessInOrder(x, y); };
    const bool sorted = !m_indexFields.empty();
    int opos = int(m_order.size());
    if (sorted)
        opos = int(std::upper_bound(m_order.begin(), m_order.end(), r,
                                    [&](const Row* x, const auto& y) { return before(x, y.get()); })
                   - m_order.begin());
    m_order.insert(m_order.begin() + opos, std::move(row));
    if (!passes(r))
        return;
    const int vpos = sorted ? int(std::upper_bound(m_visible.begin(), m_visible.end(), r, before) - m_visible.begin())
                            : int(m_visible.size());
    const bool wasEmpty = m_cur < 0;
    if (wasEmpty) {
        m_bof = true;
        m_eof = false;
    }
    insertVisible(vpos, r, wasEmpty ? 0 : (vpos <= m_cur ? m_cur + 1 : m_cur));
    if (wasEmpty)
        notify(Note::Scroll);
}

// ---------------------------------------------------------------------------------
// Locate and Lookup

TClientDataSet::KeySpec TClientDataSet::keySpec(const QString& keyFields, const QVariant& keyValues,
                                                TLocateOptions options) const
{
    KeySpec k;
    k.caseInsensitive = options.testFlag(loCaseInsensitive);
    k.partial = options.testFlag(loPartialKey);
    const QStringList names = SplitFieldNames(keyFields);
    if (names.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: No key fields given").arg(Name()));
    QVariantList values;
    if (names.size() == 1)
        values << keyValues;
    else
        values = keyValues.toList();
    if (values.size() != names.size())
        throw EDatabaseError(QStringLiteral("%1: %2 key fields but %3 values").arg(Name()).arg(names.size()).arg(values.size()));
    for (int i = 0; i < names.size(); ++i) {
        KeySpec::Part p;
        const TField* f = FieldByName(names[i]);
        p.field = f->Index();
        const QVariant& v = values[i];
        p.isNull = !v.isValid() || v.isNull();
        if (!p.isNull) {
            p.text = v.typeId() == QMetaType::QString ? v.toString() : QString();
            if (IsStringType(f->DataType())) {
                p.text = v.toString();
                p.value = p.text;
            } else {
                // Convert through a scratch field so the value takes the field's stored form.
                try {
                    TField scratch(const_cast<TClientDataSet*>(this), f->FieldName(), f->DataType(), f->Size());
                    if (v.typeId() == QMetaType::QString) {
                        p.value = scratch.convertFromString(v.toString());
                    } else if (v.typeId() == QMetaType::Bool) {
                        p.value = f->DataType() == ftBoolean ? QVariant(v.toBool()) : scratch.convertFromInteger(v.toBool());
                    } else if (v.typeId() == QMetaType::QDate) {
                        p.value = scratch.convertFromDateTime(FromQDate(v.toDate()));
                    } else if (v.typeId() == QMetaType::QDateTime) {
                        p.value = scratch.convertFromDateTime(FromQDateTime(v.toDateTime()));
                    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                        p.value = scratch.convertFromFloat(v.toDouble());
                    } else {
                        p.value = scratch.convertFromInteger(v.toLongLong());
                    }
                    if (p.text.isEmpty())
                        p.text = f->TextOf(p.value);
                    p.usable = p.value.isValid();
                } catch (const EConvertError&) {
                    p.usable = false;
                }
            }
        }
        k.parts.push_back(std::move(p));
    }
    return k;
}

bool TClientDataSet::matches(const Row* r, const KeySpec& k) const
{
    const Qt::CaseSensitivity cs = k.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const KeySpec::Part& p : k.parts) {
        const QVariant& v = r->v[size_t(p.field)];
        if (p.isNull) {
            if (v.isValid())
                return false;
            continue;
        }
        const TField* f = m_fieldList[size_t(p.field)];
        if (IsStringType(f->DataType())) {
            const QString s = v.toString();
            if (k.partial ? !s.startsWith(p.text, cs) : s.compare(p.text, cs) != 0)
                return false;
            continue;
        }
        if (!v.isValid())
            return false;
        if (k.partial) {
            if (!f->TextOf(v).startsWith(p.text, cs))
                return false;
            continue;
        }
        if (!p.usable || CompareValues(f->DataType(), v, p.value) != 0)
            return false;
    }
    return true;
}

// The first visible record from `from` on that matches; -1 when none.
int TClientDataSet::findRow(const KeySpec& k, int from) const
{
    const int n = int(m_visible.size());
    const KeySpec::Part& first = k.parts.front();
    const bool indexed = !m_indexFields.empty() && m_indexFields.front() == first.field && !first.isNull
        && first.usable && !m_pending;
    if (indexed && from == 0) {
        const TField* f = m_fieldList[size_t(first.field)];
        const bool text = IsStringType(f->DataType());
        if (text || !k.partial) {
            // The index orders texts by CompareStrSv, so every candidate lies in the run
            // that CompareTextSv finds equal to (or, partly, beginning with) the key.
            auto below = [&](const Row* r) {
                const QVariant& v = r->v[size_t(first.field)];
                if (text)
                    return CompareTextSv(v.toString(), first.text) < 0;
                return CompareValues(f->DataType(), v, first.value) < 0;
            };
            auto inRun = [&](const Row* r) {
                const QVariant& v = r->v[size_t(first.field)];
                if (text)
                    return k.partial ? StartsTextSv(first.text, v.toString()) : CompareTextSv(v.toString(), first.text) == 0;
                return CompareValues(f->DataType(), v, first.value) == 0;
            };
            auto it = std::partition_point(m_visible.begin(), m_visible.end(), below);
            for (; it != m_visible.end() && inRun(*it); ++it)
                if (matches(*it, k))
                    return int(it - m_visible.begin());
            return -1;
        }
    }
    for (int i = from; i < n; ++i)
        if (matches(m_visible[size_t(i)], k))
            return i;
    return -1;
}

bool TClientDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const KeySpec k = keySpec(keyFields, keyValues, options);
    int pos = findRow(k, 0);
    while (pos < 0) {
        const int before = int(m_visible.size());
        if (!fetchMoreKeepingCursor())
            break;
        pos = findRow(k, m_indexFields.empty() ? before : 0);
    }
    if (pos < 0)
        return false;
    DoBeforeScroll();
    scrollTo(pos);
    m_bof = m_eof = false;
    DoAfterScroll();
    return true;
}

QVariant TClientDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    checkActive();
    CheckBrowseMode();
    const KeySpec k = keySpec(keyFields, keyValues, {});
    std::vector<int> result;
    for (const QString& n : SplitFieldNames(resultFields))
        result.push_back(FieldByName(n)->Index());
    const int pos = findRow(k, 0);
    if (pos < 0)
        return {};
    const Row* r = m_visible[size_t(pos)];
    if (result.size() == 1)
        return r->v[size_t(result.front())];
    QVariantList out;
    for (int f : result)
        out << r->v[size_t(f)];
    return out;
}

// ---------------------------------------------------------------------------------
// Notifications

void TClientDataSet::DoBeforeOpen() { if (BeforeOpen) BeforeOpen(*this); }
void TClientDataSet::DoAfterOpen() { if (AfterOpen) AfterOpen(*this); }
void TClientDataSet::DoBeforeClose() { if (BeforeClose) BeforeClose(*this); }
void TClientDataSet::DoAfterClose() { if (AfterClose) AfterClose(*this); }
void TClientDataSet::DoBeforeInsert() { if (BeforeInsert) BeforeInsert(*this); }
void TClientDataSet::DoAfterInsert() { if (AfterInsert) AfterInsert(*this); }
void TClientDataSet::DoOnNewRecord() { if (OnNewRecord) OnNewRecord(*this); }
void TClientDataSet::DoBeforeEdit() { if (BeforeEdit) BeforeEdit(*this); }
void TClientDataSet::DoAfterEdit() { if (AfterEdit) AfterEdit(*this); }
void TClientDataSet::DoBeforePost() { if (BeforePost) BeforePost(*this); }
void TClientDataSet::DoAfterPost() { if (AfterPost) AfterPost(*this); }
void TClientDataSet::DoBeforeCancel() { if (BeforeCancel) BeforeCancel(*this); }
void TClientDataSet::DoAfterCancel() { if (AfterCancel) AfterCancel(*this); }
void TClientDataSet::DoBeforeDelete() { if (BeforeDelete) BeforeDelete(*this); }
void TClientDataSet::DoAfterDelete() { if (AfterDelete) AfterDelete(*this); }
void TClientDataSet::DoBeforeScroll() { if (BeforeScroll) BeforeScroll(*this); }
void TClientDataSet::DoAfterScroll() { if (AfterScroll) AfterScroll(*this); }

void TClientDataSet::DisableControls()
{
    if (m_disableCount++ == 0) {
        m_disabledActiveChange = false;
        m_disabledChange = false;
    }
}

void TClientDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    const bool active = m_disabledActiveChange, changed = m_disabledChange;
    m_disabledActiveChange = m_disabledChange = false;
    if (!active && !changed)
        return;
    for (TDataLink* l : std::vector<TDataLink*>(m_links)) {
        if (!l->VisualControl() || std::find(m_links.begin(), m_links.end(), l) == m_links.end())
            continue;
        if (active)
            l->ActiveChanged();
        else
            l->DataSetChanged();
    }
}

void TClientDataSet::AttachLink(TDataLink* link)
{
    if (link && std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TClientDataSet::DetachLink(TDataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TClientDataSet::notify(Note n, int a, int b, TField* field)
{
    if (m_links.empty())
        return;
    if (m_disableCount > 0) {
        if (n == Note::Active)
            m_disabledActiveChange = true;
        else if (n != Note::UpdateData)
            m_disabledChange = true;
    }
    // Every link is told even when one of them fails; the first failure then goes on.
    // A link may detach itself or others while it is told.
    std::exception_ptr failure;
    const std::vector<TDataLink*> links(m_links);
    for (TDataLink* l : links) {
        if (m_disableCount > 0 && l->VisualControl())
            continue;
        if (std::find(m_links.begin(), m_links.end(), l) == m_links.end())
            continue;
        try {
            switch (n) {
            case Note::Active: l->ActiveChanged(); break;
            case Note::Layout: l->LayoutChanged(); break;
            case Note::DataSet: l->DataSetChanged(); break;
            case Note::Scroll: l->DataSetScrolled(); break;
            case Note::Record: l->RecordChanged(field); break;
            case Note::State: l->EditingChanged(); break;
            case Note::UpdateData: l->UpdateData(); break;
            case Note::RowInserting: l->RowInserting(a); break;
            case Note::RowInserted: l->RowInserted(a); break;
            case Note::RowDeleting: l->RowDeleting(a); break;
            case Note::RowDeleted: l->RowDeleted(a); break;
            case Note::RowMoving: l->RowMoving(a, b); break;
            case Note::RowMoved: l->RowMoved(a, b); break;
            }
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Tells a before/after pair around a change of the visible rows; the change and the
// second half happen even when a link fails on the first.
void TClientDataSet::notifyAround(Note before, Note after, int a, int b, const std::function<void()>& change)
{
    std::exception_ptr failure;
    try {
        notify(before, a, b);
    } catch (...) {
        failure = std::current_exception();
    }
    change();
    try {
        notify(after, a, b);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------
// Links

TDataLink::~TDataLink()
{
    if (m_dataSet)
        m_dataSet->DetachLink(this);
}

void TDataLink::SetDataSet(TDataSet* ds)
{
    if (ds == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->DetachLink(this);
    m_dataSet = ds;
    if (m_dataSet)
        m_dataSet->AttachLink(this);
    ActiveChanged();
}

bool TDataLink::Active() const { return m_dataSet && m_dataSet->Active(); }

void TDataSource::ActiveChanged()
{
    if (OnStateChange)
        OnStateChange(*this);
    dataChange(nullptr);
}

void TDataSource::EditingChanged()
{
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::UpdateData()
{
    if (OnUpdateData)
        OnUpdateData(*this);
}

void TDataSource::dataChange(TField* f)
{
    if (OnDataChange)
        OnDataChange(*this, f);
}

} // namespace platform
