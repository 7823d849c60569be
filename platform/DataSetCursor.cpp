// TClientDataSet: moving the cursor, bookmarks.
#include "platform/DataSetPrivate.h"

#include <algorithm>

namespace platform {

// ---------------------------------------------------------------------------------
// Cursor

int TClientDataSet::RecordCount() const
{
    // Only rows in m_visible are counted, so rows the filter hides are left out, and an inactive
    // dataset reports 0.
    return m_state == dsInactive ? 0 : int(m_visible.size());
}

int TClientDataSet::RecNo() const
{
    // RecNo is one-based: m_cur 0 gives 1, and a cursor of -1 (no current row) gives 0.
    return m_state == dsInactive || m_cur < 0 ? 0 : m_cur + 1;
}

void TClientDataSet::scrollTo(int pos)
{
    const int old = m_cur;
    m_cur = pos;
    // Scroll is sent only when the position really changes, so setting the same position again
    // stays silent.
    if (m_cur != old)
        notify(Note::Scroll);
}

void TClientDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeScroll();
    // An empty list gets one fetch first; the cursor then goes to row 0, or to -1 when nothing
    // arrived.
    if (m_visible.empty())
        fetchMoreKeepingCursor();
    scrollTo(m_visible.empty() ? -1 : 0);
    m_bof = true;
    // On an empty dataset First leaves both bof and eof set.
    m_eof = m_visible.empty();
    DoAfterScroll();
}

void TClientDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeScroll();
    // Fetches until a fetch adds no visible rows, so Last places the cursor after every row has
    // been loaded.
    while (fetchMoreKeepingCursor()) {
    }
    // With no rows this gives -1.
    scrollTo(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.empty();
    DoAfterScroll();
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::Prior() { MoveBy(-1); }

bool TClientDataSet::fetchMoreKeepingCursor()
{
    // The active row is remembered before fetching because FetchMore may change m_visible;
    // afterwards m_cur is looked up again when it no longer points at that row, so the same record
    // stays current.
    const Row* current = activeRow();
    const size_t before = m_visible.size();
    if (!FetchMore())
        return false;
    if (current && (m_cur < 0 || m_cur >= int(m_visible.size()) || m_visible[size_t(m_cur)] != current))
        m_cur = visiblePosOf(current);
    // Returns true only when visible rows were added, so callers that loop on it stop once nothing
    // new arrives.
    return m_visible.size() != before;
}

int TClientDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    // A move past an edge that has already been reached does nothing and reports 0 rows moved.
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    DoBeforeScroll();
    m_bof = m_eof = false;
    int target = m_cur + distance;
    if (distance > 0) {
        while (target >= int(m_visible.size()) && fetchMoreKeepingCursor())
            target = m_cur + distance;
        if (target >= int(m_visible.size())) {
            // Example: 3 visible rows, m_cur 1, MoveBy(5) with nothing left to fetch gives target
            // 6, clamped to 2 with eof set.
            target = int(m_visible.size()) - 1;
            m_eof = true;
        }
    } else if (target < 0) {
        target = m_visible.empty() ? -1 : 0;
        m_bof = true;
    }
    if (m_visible.empty())
        m_bof = m_eof = true;
    // The result is the distance actually moved after clamping; in the example above it is 1, not
    // 5.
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
    // Out-of-range numbers are clamped: with 4 rows, SetRecNo(0) goes to row 0 and SetRecNo(9)
    // goes to row 3.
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
    // Bookmarks are row ids, and 0 stands for no row.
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
    // Only visible rows are searched, so the bookmark of a row the filter hides is not valid.
    return std::any_of(m_visible.begin(), m_visible.end(), [bm](const Row* r) { return r->id == bm; });
}

void TClientDataSet::GotoBookmark(TBookmark bm)
{
    checkActive();
    CheckBrowseMode();
    auto it = std::find_if(m_visible.begin(), m_visible.end(), [bm](const Row* r) { return r->id == bm; });
    // The lookup fails before BeforeScroll runs, so a missing bookmark leaves cursor and flags
    // unchanged.
    if (bm == 0 || it == m_visible.end())
        throw EDatabaseError(QStringLiteral("%1: Record not found").arg(Name()));
    DoBeforeScroll();
    scrollTo(int(it - m_visible.begin()));
    m_bof = m_eof = false;
    DoAfterScroll();
}

} // namespace platform
