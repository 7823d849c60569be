// TClientDataSet: its events and the notifications of its data links; TDataLink and
// TDataSource.
#include "platform/DataSetPrivate.h"

#include <algorithm>
#include <exception>

namespace platform {

// ---------------------------------------------------------------------------------
// Notifications

void TClientDataSet::DoBeforeOpen() { if (BeforeOpen) BeforeOpen(*this); }
// Each Do helper calls its handler only when one is set. An exception from a handler passes to the
// caller.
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

// Calls nest through a counter. The suppressed-change flags are cleared only by the outermost
// call.
void TClientDataSet::DisableControls()
{
    if (m_disableCount++ == 0) {
        m_disabledActiveChange = false;
        m_disabledChange = false;
    }
}

// An extra call with no matching DisableControls is ignored. Only the call that brings the count
// back to zero replays the changes.
void TClientDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // The flags are read and cleared before any link is told, so a link that disables and enables
    // again starts with clean flags.
    const bool active = m_disabledActiveChange, changed = m_disabledChange;
    m_disabledActiveChange = m_disabledChange = false;
    if (!active && !changed)
        return;
    // Only visual links are replayed, because notify kept telling the other links while controls
    // were disabled. A replayed ActiveChanged covers a data change as well, so each link gets one
    // call. The list is copied because handlers may detach links, and links detached on the way
    // are skipped.
    for (TDataLink* l : std::vector<TDataLink*>(m_links)) {
        if (!l->VisualControl() || std::find(m_links.begin(), m_links.end(), l) == m_links.end())
            continue;
        if (active)
            l->ActiveChanged();
        else
            l->DataSetChanged();
    }
}

// Null and duplicate links are ignored, so a link is told only once per notification.
void TClientDataSet::AttachLink(TDataLink* link)
{
    if (link && std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TClientDataSet::DetachLink(TDataLink* link)
{
    // Detaching a link that is not attached does nothing.
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TClientDataSet::notify(Note n, int a, int b, TField* field)
{
    if (m_links.empty())
        return;
    // Records which kind of change was held back. UpdateData is a request to write edits, not a
    // change of data, so it sets no flag. No flag is set while no link is attached.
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
        // Visual links are skipped while controls are disabled. Links whose VisualControl is false
        // still receive every notification.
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
            // Only the first failure is kept; later ones are dropped once every link has been
            // told.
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
    // If a link fails on the before-half, the change still runs and the after-half still reaches
    // every link. A model link that missed its begin call then ends in a reset, and the dataset's
    // rows stay in step with what the links were told.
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
    // Detaching here keeps the dataset from holding a pointer to a destroyed link.
    if (m_dataSet)
        m_dataSet->DetachLink(this);
}

// Setting the same dataset is a no-op with no notification. Any real change, including to null,
// ends with ActiveChanged, so the subclass resynchronises.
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

// A link without a dataset is inactive.
bool TDataLink::Active() const { return m_dataSet && m_dataSet->Active(); }

void TDataSource::ActiveChanged()
{
    if (OnStateChange)
        OnStateChange(*this);
    // A null field tells OnDataChange listeners that the whole record may have changed.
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
