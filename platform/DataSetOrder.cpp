// TClientDataSet: the order of the records (index), the filter, the visible rows, and
// the master/detail link that narrows them.
#include "platform/DataSetPrivate.h"

#include <algorithm>

namespace platform {

using dataset_detail::CompareValues;
using dataset_detail::Restore;
using dataset_detail::SplitFieldNames;

// ---------------------------------------------------------------------------------
// Order, filter and visibility

int TClientDataSet::compareRows(const Row* a, const Row* b) const
{
    // The result is the first nonzero comparison over the index fields in their listed order, and
    // 0 when all of them are equal.
    for (int f : m_indexFields)
        if (const int c = CompareValues(m_fieldList[size_t(f)]->DataType(), a->v[size_t(f)], b->v[size_t(f)]))
            return c;
    return 0;
}

// Without index fields, records are sorted by seq alone.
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
    // Ties on the key fields are broken by seq, which makes the order strict and total. Two
    // records with equal keys and seq 3 and 7 always sort 3 first, so the sort and upper_bound
    // agree.
    const int c = compareRows(a, b);
    return c != 0 ? c < 0 : a->seq < b->seq;
}

// rows must already be sorted by lessInOrder. upper_bound returns the position after every row
// that does not sort after r.
int TClientDataSet::sortedPos(const std::vector<Row*>& rows, const Row* r) const
{
    auto it = std::upper_bound(rows.begin(), rows.end(), r, [this](const Row* x, const Row* y) { return lessInOrder(x, y); });
    return int(it - rows.begin());
}

bool TClientDataSet::passes(const Row* r)
{
    // In a detail dataset, no record passes when the master has no current record or when the
    // master and detail field lists differ in length.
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
            // Null never matches, not even null.
            if (!a.isValid() || !b.isValid())
                return false;
            // Values are compared as text when either side is a string, otherwise as numbers. So
            // "10" matches 10 as text, and the int 10 matches the double 10.0 as numbers.
            if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString ? a.toString() != b.toString()
                                                                                      : a.toDouble() != b.toDouble())
                return false;
        }
    }
    // The filter expression and OnFilterRecord apply only while filtering is on; the master/detail
    // test above applies always.
    if (!m_filtered)
        return true;
    if (m_filter && !m_filter->eval(r->v.get()))
        return false;
    if (m_onFilterRecord) {
        // m_peek points at r only for the handler's duration and is put back on every exit,
        // including a throw.
        Restore<const Row*> peek(m_peek, r);
        bool accept = true;
        m_onFilterRecord(*this, accept);
        return accept;
    }
    return true;
}

// The pending record is always kept visible even when it fails the tests, so a record being edited
// does not vanish mid-edit.
void TClientDataSet::rebuildVisible(bool keepCurrent)
{
    const Row* current = keepCurrent ? activeRow() : nullptr;
    std::vector<Row*> visible;
    visible.reserve(m_order.size());
    for (const auto& r : m_order)
        if (r.get() == m_pending || passes(r.get()))
            visible.push_back(r.get());
    m_visible = std::move(visible);
    // With keepCurrent the cursor stays on the same record if it is still visible; otherwise it
    // moves to the first visible record, or to -1 when none is visible.
    m_cur = m_visible.empty() ? -1 : 0;
    if (current) {
        const int p = visiblePosOf(current);
        if (p >= 0)
            m_cur = p;
    }
    m_bof = m_cur <= 0;
    m_eof = m_visible.empty();
}

// Fast paths: when no record is hidden, visible and order positions coincide at m_cur; a record
// just appended is last. Any other record is found by a linear search.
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

// The current record is checked first; any other record costs a linear search.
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
    // Text is compiled only while the dataset is active and filtered. Otherwise it is only stored
    // and compiled when SetFiltered turns filtering on.
    if (m_state != dsInactive && m_filtered) {
        CheckBrowseMode();
        std::unique_ptr<FilterNode> compiled;
        // Compilation happens before any member changes, so text that fails to compile leaves the
        // old filter in force.
        if (!text.trimmed().isEmpty())
            compileFilter(text, compiled);
        m_filterText = text;
        m_filter = std::move(compiled);
        // The cursor moves to the first visible record, which is why AfterScroll follows the
        // DataSet notification.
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
    // Blank text compiles to no expression, leaving OnFilterRecord as the only test.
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
    // The options are restored if compiling throws, so the stored options always match m_filter.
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
    // The handler is replaced even while inactive or unfiltered; it is only consulted once
    // filtering applies.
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
    // Names are resolved to field indexes before CheckBrowseMode and before any state changes.
    std::vector<int> index;
    for (const QString& n : SplitFieldNames(names))
        index.push_back(FieldByName(n)->Index());
    CheckBrowseMode();
    // When going from no index to an index, the current order is frozen into seq as 1..n. Three
    // records get 1, 2 and 3, and m_nextSeq becomes 4. An index replacing another index keeps the
    // existing seq values.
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
    // The index changes only the order, so the current record is kept.
    rebuildVisible(true);
    notify(Note::DataSet);
}

// ---------------------------------------------------------------------------------
// Master/detail

void TClientDataSet::MasterLink::RecordChanged(TField* f)
{
    // Only a null field (the whole record) or a field used as a master key makes the detail
    // refilter.
    if (!f || std::find(m_detail.m_masterFields.begin(), m_detail.m_masterFields.end(), f->Index())
                  != m_detail.m_masterFields.end())
        m_detail.masterChanged();
}

void TClientDataSet::SetMasterSource(TDataSet* master, const QString& masterFields)
{
    // Allowed only while inactive. Resetting the old link detaches it through ~TDataLink. The new
    // link's ActiveChanged reaches masterChanged, which returns early because the dataset is
    // inactive.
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
        // With the master list cleared, passes sees a length mismatch with the detail fields and
        // rejects every record.
        m_masterFields.clear();
    }
    // A pending edit is settled before the rows are rebuilt against the new master record.
    CheckBrowseMode();
    rebuildVisible(false);
    notify(Note::DataSet);
}

void TClientDataSet::applyMasterValues(Row* r)
{
    // Copies the master's current key values into r's detail key fields. SetAsVariant writes to r
    // through m_peek, with m_filling set for each write.
    TDataSet* master = MasterSource();
    const Row* mr = master ? master->activeRow() : nullptr;
    if (!mr || m_masterFields.size() != m_detailFields.size())
        return;
    for (size_t i = 0; i < m_detailFields.size(); ++i) {
        // An out-of-range master field stops the copy, and fields already copied keep their
        // values.
        if (m_masterFields[i] >= master->FieldCount())
            return;
        TField* df = m_fieldList[size_t(m_detailFields[i])];
        const QVariant& mv = mr->v[size_t(m_masterFields[i])];
        Restore<const Row*> peek(m_peek, r);
        Restore<bool> filling(m_filling, true);
        df->SetAsVariant(mv);
    }
}

} // namespace platform
