// TClientDataSet: the edit and insert states, posting, cancelling, deleting and appending.
#include "platform/DataSetPrivate.h"

#include <algorithm>

namespace platform {

using dataset_detail::Restore;

// ---------------------------------------------------------------------------------
// Editing

void TClientDataSet::CheckBrowseMode()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // UpdateData comes first so linked controls can write pending input into the record; the
    // record is then posted if that left it modified, else cancelled. Each cursor move calls this,
    // so leaving a record ends its edit.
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
    // A new record from Append goes at the end of both the visible list and m_order.
    startInsert(int(m_visible.size()), int(m_order.size()));
}

void TClientDataSet::Insert()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeInsert();
    DoBeforeScroll();
    // With no current row the new record goes first in view but last in m_order; otherwise it goes
    // just before the current record in both lists.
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
    // The bookmark of the record that was current before the insert, so an abandoned insert can
    // return to it.
    m_beforeInsert = GetBookmark();
    // m_order owns the rows; m_visible and m_pending only hold pointers to rows owned there.
    m_order.insert(m_order.begin() + orderPos, std::move(row));
    m_pending = r;
    m_state = dsInsert;
    m_bof = m_eof = false;
    // The new record becomes current at its own position, and the former current row moves one
    // place down.
    insertVisible(pos, r, pos);
    notify(Note::State);
    notify(Note::Scroll);
    try {
        DoOnNewRecord();
    } catch (...) {
        removePending();
        throw;
    }
    // Cleared after OnNewRecord, so values it sets do not count as changes, and CheckBrowseMode
    // will cancel an insert nobody touched.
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
    // Kept in a local so the row stays alive until eraseVisible has removed its pointer from the
    // visible list.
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
    // When the former record is gone or there was none, the cursor takes the removed row's place,
    // or the new last row if the removed row was at the end.
    if (cur < 0 && n > 0)
        cur = std::min(vpos, n - 1);
    m_bof = cur <= 0;
    m_eof = n == 0;
    // vpos is -1 when the filter never showed the row; then only the cursor is set.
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
    // Calling Edit while already editing or inserting does nothing.
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Editing an empty dataset starts an append instead.
    if (m_visible.empty()) {
        Append();
        return;
    }
    DoBeforeEdit();
    const Row* r = activeRow();
    // A copy of every field value is kept so Cancel can restore it and OldValue can report it.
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
    // The state is checked again because a BeforePost handler may already have posted or
    // cancelled.
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    Row* r = activeRow();
    // Required fields are checked before any state changes, so a throw leaves the record still in
    // edit or insert mode.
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
        // An edited record that still lies between its neighbours keeps its place; a new insert is
        // always placed again, because it went in at the cursor rather than by key.
        const bool inOrder = !wasPending
            && (opos == 0 || lessInOrder(m_order[size_t(opos) - 1].get(), r))
            && (opos + 1 >= int(m_order.size()) || lessInOrder(r, m_order[size_t(opos) + 1].get()));
        if (!inOrder) {
            std::unique_ptr<Row> own = std::move(m_order[size_t(opos)]);
            m_order.erase(m_order.begin() + opos);
            // upper_bound puts the record after all records with an equal key.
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
                    // The move is reported as one RowMoving and RowMoved pair rather than as a
                    // delete and an insert.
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
    // A record the filter no longer accepts leaves the visible list, and the cursor keeps its
    // index, or takes the new last one. Example: 3 visible, from 2: n is 2, eof is set and the
    // cursor goes to 1.
    if (!keep) {
        const int n = int(m_visible.size()) - 1;   // after the erase
        m_eof = from >= n;
        m_bof = n == 0;
        eraseVisible(from, std::min(from, n - 1));
        notify(Note::Scroll);
        return;
    }
    // Reached when the record stays visible at its old place, so only its values need redrawing.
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
        // All field values are put back from the copy Edit made.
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
    // Deleting during an insert only abandons the new record.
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
    // Held in a local so the row outlives its erase from m_order until eraseVisible has dropped
    // the visible pointer.
    std::unique_ptr<Row> doomed = std::move(m_order[size_t(opos)]);
    m_order.erase(m_order.begin() + opos);
    m_oldValues.reset();
    m_state = dsBrowse;
    m_modified = false;
    const int n = int(m_visible.size()) - 1;   // after the erase
    // Example: 3 rows, deleting index 2: n is 2, eof is set and the cursor moves to 1.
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
        // Values beyond the field count are ignored; fields without a value keep what the new
        // record got from master values or OnNewRecord.
        for (int i = 0; i < values.size() && i < FieldCount(); ++i)
            m_fieldList[size_t(i)]->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        // Any failure while setting values or posting cancels the appended record before the
        // exception goes on.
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
        // fill runs inside a block where Restore objects hold m_peek at the new row and m_filling
        // at true; no state change, Before or After event or cursor move happens here.
        Restore<const Row*> peek(m_peek, r);
        Restore<bool> filling(m_filling, true);
        fill();
    }
    // The pending record of an insert is out of the index order until it is posted.
    auto before = [this](const Row* x, const Row* y) { return y != m_pending && lessInOrder(x, y); };
    // upper_bound places the new row after every row with an equal key.
    const bool sorted = !m_indexFields.empty();
    int opos = int(m_order.size());
    if (sorted)
        opos = int(std::upper_bound(m_order.begin(), m_order.end(), r,
                                    [&](const Row* x, const auto& y) { return before(x, y.get()); })
                   - m_order.begin());
    m_order.insert(m_order.begin() + opos, std::move(row));
    // A row the filter rejects is still stored in m_order but stays out of the visible list, and
    // no notification is sent.
    if (!passes(r))
        return;
    const int vpos = sorted ? int(std::upper_bound(m_visible.begin(), m_visible.end(), r, before) - m_visible.begin())
                            : int(m_visible.size());
    const bool wasEmpty = m_cur < 0;
    // With no current row, the new row becomes current at 0 with bof set.
    if (wasEmpty) {
        m_bof = true;
        m_eof = false;
    }
    // When the row goes in at or before the cursor, m_cur moves up by one so the same record stays
    // current. Example: m_cur 2, vpos 1 gives 3.
    insertVisible(vpos, r, wasEmpty ? 0 : (vpos <= m_cur ? m_cur + 1 : m_cur));
    if (wasEmpty)
        notify(Note::Scroll);
}

} // namespace platform
