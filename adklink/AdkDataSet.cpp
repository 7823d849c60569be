// TAdkDataSet: binding, choosing the table, building the fields, opening, reading rows
// and judging the API's answers.
#include "adklink/AdkVCLPrivate.h"

#include "platform/Format.h"

#include <cstring>

using platform::Exception;
using platform::Format;
using platform::TField;

namespace adk {

using detail::ControlsOff;

// --- Construction and binding -------------------------------------------------------------

TAdkDataSet::TAdkDataSet(QObject* owner) : TClientDataSet(owner)
{
    // Every map entry starts negative, so no API field number points at a field until addAdkFields
    // fills it.
    resetFieldMap();
    // The data set binds itself to the first TAdkDatabase among its owner's children and ignores
    // any others.
    if (owner)
        for (QObject* c : owner->children())
            if (auto* db = qobject_cast<TAdkDatabase*>(c)) {
                SetDatabase(db);
                break;
            }
}

// Teardown runs in order: close, free the API handles, then unlink. Unlinking last means Close can
// still reach the child.
TAdkDataSet::~TAdkDataSet()
{
    // Nothing may escape a destructor; the API handles go with the company at the latest.
    try {
        // Close runs DoAfterClose, which frees the handles and closes the child.
        Close();
    } catch (const std::exception&) {
    }
    try {
        // The handles are freed only while the API library is loaded.
        if (AdkDllLoaded())
            releaseForDisconnect();
    } catch (const std::exception&) {
    }
    // These setters also clear the back-pointer in the partner data set and the registration in
    // the database, so none of them keeps pointing at a destroyed object.
    SetChildTable(nullptr);
    SetMasterTable(nullptr);
    SetDatabase(nullptr);
}

// SetAdkTable returns early while loading, so fields are prepared only here, once the stored
// properties are in place.
void TAdkDataSet::Loaded()
{
    TClientDataSet::Loaded();
    SetAdkTable(m_table);
}

// The data set is removed from the old database's list before it is added to the new one; setting
// the same database again does nothing.
void TAdkDataSet::SetDatabase(TAdkDatabase* Value)
{
    if (Value == m_database)
        return;
    if (m_database)
        m_database->RemoveDataSet(this);
    m_database = Value;
    if (m_database)
        m_database->AddDataSet(this);
}

// The child and master setters keep both sides in step. For example, A.SetChildTable(B) sets
// A.m_child to B and then calls B.SetMasterTable(A). That call finds A.m_child already equal to B,
// so it does not call back.
void TAdkDataSet::SetChildTable(TAdkDataSet* Value)
{
    if (Value == m_child)
        return;
    if (!Value) {
        // On clearing, the pointer is nulled before the partner is told. The partner's
        // SetMasterTable(nullptr) then sees that this object no longer points at it and stops.
        TAdkDataSet* old = m_child;
        m_child = nullptr;
        if (old && old->m_master == this)
            old->SetMasterTable(nullptr);
        return;
    }
    if (Value == this)
        return;
    // The old child is detached directly rather than through its setter, which would call back
    // into this object and clear the new link.
    if (m_child && m_child->m_master == this)
        m_child->m_master = nullptr;
    m_child = Value;
    if (Value->m_master != this)
        Value->SetMasterTable(this);
}

// This mirrors SetChildTable. A data set cannot be its own master, and a detail has at most one
// master.
void TAdkDataSet::SetMasterTable(TAdkDataSet* Value)
{
    if (Value == m_master)
        return;
    if (!Value) {
        TAdkDataSet* old = m_master;
        m_master = nullptr;
        if (old && old->m_child == this)
            old->SetChildTable(nullptr);
        return;
    }
    if (Value == this)
        return;
    // The old master's child pointer is cleared directly, so that it cannot call back and undo the
    // link being made here.
    if (m_master && m_master->m_child == this)
        m_master->m_child = nullptr;
    m_master = Value;
    if (Value->m_child != this)
        Value->SetChildTable(this);
}

void TAdkDataSet::SetMadeOpen(bool v)
{
    if (v)
        MakeOpen();
    else
        Close();
}

// --- Choosing the table -------------------------------------------------------------------

void TAdkDataSet::SetAdkTable(TAdkTable Value)
{
    // The old values are kept so that a refused change on an open set leaves the table and sort
    // order as they were.
    const TAdkTable oldTable = m_table;
    const TAdkSortOrder oldOrder = m_sortOrder;
    m_table = Value;
    // The new table and a sort order valid for it are stored before any check. A set that is still
    // loading or not connected therefore keeps the choice for later.
    m_sortOrder = CheckSortOrder(Value, m_sortOrder);
    // While loading, field preparation is deferred to Loaded.
    if (Loading())
        return;
    if (!m_database)
        throw EAdkVCLDatabaseNotAssigned(Format("Egenskapen AdkDatabase för \"%s\" har inget värde.", {Name()}));
    // With no connection nothing is prepared yet; MakeOpen connects and calls this again.
    if (!m_database->Connected())
        return;
    // An open set refuses the change and restores the previous table and order before throwing.
    if (Active()) {
        m_table = oldTable;
        m_sortOrder = oldOrder;
        throw EAdkVCLTableOpen(Format("%s: Du kan inte byta tabell när tabellen är öppen.", {Name()}));
    }
    if (!AdkTableAvailible())
        return;
    QString msg;
    if (IsTableSwitchedOff(m_database->ActivatedModules(), Value, msg))
        throw Exception(msg);
    // PrepareFields rebuilds the whole field list, so any fields of the old table are dropped.
    PrepareFields();
    if (m_child)
        m_child->SetAdkTable(GetAdkRowTable(Value));
}

void TAdkDataSet::SetAdkSortOrder(TAdkSortOrder Value)
{
    // The validated order is always stored. It is pushed to the API only when the set is open and
    // the order is not asIngen.
    m_sortOrder = CheckSortOrder(m_table, Value);
    if (Active() && m_sortOrder != asIngen) {
        AdkSetSortOrder(m_adkErr, m_adkStruct, GetAdkSortOrderNo(m_sortOrder));
        HandleError(rwUnknown);
    }
}

// With no database there is no program or version to check against, so the table counts as
// unavailable.
bool TAdkDataSet::AdkTableAvailible() const
{
    if (!m_database)
        return false;
    return IsTableAvailable(m_database->AdkProgram(), m_table, m_database->AdkProductVersion());
}

// --- Fields --------------------------------------------------------------------------------

void TAdkDataSet::resetFieldMap()
{
    // Every byte 201: each entry is a negative number that is never a field position.
    std::memset(m_fieldIndexes, 201, sizeof(m_fieldIndexes));
}

// Preparation runs in a fixed order. The handle is made or reset first, because addAdkFields reads
// field lengths and types from it. The API fields come next, and the row fields last, so they sit
// at the end.
void TAdkDataSet::PrepareFields()
{
    if (!m_database) {
        // During loading a missing database is not an error; Loaded calls SetAdkTable again
        // afterwards.
        if (Loading())
            return;
        throw EAdkVCLDatabaseNotAssigned(Format("Egenskapen AdkDatabase för \"%s\" har inget värde.", {Name()}));
    }
    // Preparing fields connects the database on demand.
    if (!m_database->Connected())
        m_database->SetConnected(true);
    CreateAdkStruct();
    ClearFields();
    addAdkFields();
    if (m_master)
        addRowFields();
    if (AfterFieldsPrepared)
        AfterFieldsPrepared(*this);
}

// For each API field number up to the table's maximum (at most 199), one field is added. Its tag
// becomes that number, and m_fieldIndexes maps the number to the field's position.
void TAdkDataSet::addAdkFields()
{
    if (m_table == atIngen)
        return;
    CreateAdkStruct();
    m_timeStampField = nullptr;
    // The loop also stops at 200 to stay inside m_fieldIndexes.
    const int max = GetAdkMaxFieldIndex(m_table);

    // A detail holds no handle of its own until it reaches a row: its fields are read
    // from a scratch record of its row table.
    TAdkData handle = m_adkStruct;
    // The scratch record is deleted when the function exits, including when a HandleError inside
    // the loop throws.
    struct Scratch {
        TAdkData data;
        ~Scratch()
        {
            if (AdkDataAssigned(data)) {
                try {
                    AdkErrorRec e{};
                    AdkDeleteStruct(e, data);
                } catch (const std::exception&) {
                }
            }
        }
    } scratch;
    if (m_master) {
        scratch.data = AdkCreateData(GetAdkTableIndex(m_table));
        handle = scratch.data;
    }

    // The timestamp field is the one date field that becomes a DateTime field. If the lookup
    // fails, -1 matches no field number.
    int timestamp = AdkGetTimestampField(m_adkErr, handle);
    if (m_adkErr.lRc != kRcOk)
        timestamp = -1;
    resetFieldMap();

    for (int i = 0; i <= max && i < 200; ++i) {
        QString name;
        // A return code of 139 is also assumed when the name call throws. Either way the field is
        // treated as unnamed instead of being reported.
        int32_t rc = 139;
        try {
            name = AdkGetFieldName(m_adkErr, GetAdkTableIndex(m_table), i);
            rc = m_adkErr.lRc;
        } catch (const Exception&) {
            rc = 139;
        }
        bool unnamed = false;
        // An unnamed field is called "unnamedN", for example "unnamed17". The exceptions are
        // atAvtal fields 82 and 83, which get the names shown.
        if (rc == 139) {
            unnamed = true;
            name = Format("unnamed%d", {i});
            if (m_table == atAvtal && i == 82)
                name = QStringLiteral("RADER");
            else if (m_table == atAvtal && i == 83)
                name = QStringLiteral("ANTALRADER");
        } else if (rc != kRcOk) {
            // When the handler does not throw, the field is skipped and no field is added for that
            // number.
            HandleError(rwUnknown);
            continue;
        }
        const int32_t length = AdkGetLength(m_adkErr, handle, i);
        HandleError(rwUnknown);
        int32_t type = AdkGetType(m_adkErr, handle, i);
        HandleError(rwUnknown);
        // Fields of type 6 get no field, so their map entries stay negative.
        if (type == 6)
            continue;
        // Unnamed fields become one-character placeholders, whatever their real type. FetchRow
        // always clears them because of their "unnamed" prefix.
        if (unnamed && !(m_table == atAvtal && (i == 82 || i == 83)))
            type = 0;

        QString unique = name;
        // Duplicate names get a numeric suffix starting at 2. If "PRIS" and "PRIS2" already exist,
        // the third becomes "PRIS3".
        for (int n = 2; FindField(unique); ++n)
            unique = name + QString::number(n);
        TField* f = nullptr;
        switch (type) {
        case 0:
            f = AddField(unique, platform::ftFixedChar, 1);
            break;
        case 1:
            f = AddField(unique, platform::ftBoolean);
            break;
        case 2:
            f = AddField(unique, platform::ftString, length);
            break;
        case 3:
            f = AddField(unique, platform::ftInteger);
            break;
        case 4:
            f = AddField(unique, platform::ftFloat);
            break;
        case 5:
            // A date field is a DateTime field only when it is the table's timestamp field; all
            // other date fields are plain dates.
            f = AddField(unique, i == timestamp ? platform::ftDateTime : platform::ftDate);
            if (i == timestamp)
                m_timeStampField = f;
            break;
        default:
            // Any type outside 0 to 5 (6 was skipped above) stops preparation with an exception.
            throw Exception(QStringLiteral("Fel uppstod i AddAdkFields: aField är nil."));
        }
        f->SetTag(i);
        m_fieldIndexes[i] = f->Index();
    }
}

void TAdkDataSet::addRowFields()
{
    // The negative tags keep these two fields out of FetchRow and SelectDisplayLabels, which
    // handle only tags of 0 and above. Adding them after the API fields puts them at the end of
    // the list.
    AddField(QStringLiteral("ModifiedFields"), platform::ftString, 200)->SetTag(-1);
    AddField(QStringLiteral("RowNumber"), platform::ftInteger)->SetTag(-2);
}

TField* TAdkDataSet::FieldByAdkIndex(int AdkIndex) const
{
    // The lookup works only on an open set, and only for numbers 0 to 199, the size of the map.
    if (!Active())
        throw Exception(Format("%s: TAdkDataSet är inte öppet", {Name()}));
    if (AdkIndex < 0 || AdkIndex >= 200)
        throw platform::EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(AdkIndex));
    return Fields(m_fieldIndexes[AdkIndex]);
}

void TAdkDataSet::HideAllFields()
{
    // From now on FetchRow fills only visible fields. ShowField makes single fields visible again.
    m_fetchDataForAllFields = false;
    for (TField* f : FieldList())
        f->SetVisible(false);
}

void TAdkDataSet::HiideField(int aAdkFieldIndex) { FieldByAdkIndex(aAdkFieldIndex)->SetVisible(false); }

void TAdkDataSet::ShowField(int aAdkFieldIndex) { FieldByAdkIndex(aAdkFieldIndex)->SetVisible(true); }

void TAdkDataSet::SelectDisplayLabels()
{
    // Without a label list for the table, the current labels stay.
    const PFieldNamesArray list = AdkFieldNames(m_table);
    if (!list)
        return;
    m_displayLabelsArray = list;
    // Only API fields, those with a tag of 0 or more, get labels. The label is looked up by the
    // API field number and falls back to the field name.
    for (TField* f : FieldList())
        if (f->Tag() >= 0)
            f->SetDisplayLabel(AdkFieldDisplayLabel(list, f->Tag(), f->FieldName()));
}

bool TAdkDataSet::IsFieldReadOnly(int Idx)
{
    // A detail holds no fixed handle of its own. It asks about the master document's first row,
    // row 0, of its rows field.
    if (m_master) {
        AdkErrorRec e{};
        const TAdkData first = AdkGetData(e, m_master->m_adkStruct, GetMasterRowsField(), 0);
        return !AdkIsReadWrite(first, Idx);
    }
    return !AdkIsReadWrite(m_adkStruct, Idx);
}

// --- API handles ----------------------------------------------------------------------------

void TAdkDataSet::CreateAdkStruct()
{
    // A detail's handle comes from its master's rows, so a detail never creates one here.
    if (m_master)
        return;
    // An existing handle is reset and reused rather than deleted and created again.
    if (AdkDataAssigned(m_adkStruct)) {
        AdkResetStruct(m_adkErr, m_adkStruct);
        HandleError(rwUnknown);
    } else {
        m_adkStruct = AdkCreateData(GetAdkTableIndex());
    }
    // A set with the table atIngen may be left without a handle; any other table without one is an
    // error.
    if (!AdkDataAssigned(m_adkStruct) && m_table != atIngen)
        throw Exception(Format("AdkVCL.CreateAdkStruct: Det gick inte att öppna tabellen \"%s\" (%d). Det kan bero "
                               "på att tabellen inte finns i denna version av Visma Integration (%s).",
                               {AdkTableDisplayName(m_table), GetAdkTableIndex(),
                                m_database ? m_database->AdkVersion() : QString()}));
}

void TAdkDataSet::DeleteAdkStruct()
{
    // A detail's handle is a row of its master's document and goes with it.
    if (m_master) {
        // The detail's handle is only forgotten here; the master's document owns that memory.
        InitAdkData(m_adkStruct);
        return;
    }
    if (!AdkDataAssigned(m_adkStruct))
        return;
    try {
        AdkErrorRec e{};
        AdkDeleteStruct(e, m_adkStruct);
    } catch (const Exception& x) {
        // On failure the handle is cleared before rethrowing, so the same handle is never deleted
        // a second time.
        InitAdkData(m_adkStruct);
        throw Exception(Format("Ett fel uppstod när AdkDeleteStruct() anropades:\r\n\r\n%s", {x.message()}));
    }
}

void TAdkDataSet::freeRowsStruct()
{
    // Errors from the delete are swallowed, and the handle is always cleared afterwards.
    if (!AdkDataAssigned(m_rowsStruct))
        return;
    AdkErrorRec e{};
    try {
        AdkDeleteStruct(e, m_rowsStruct);
    } catch (const Exception&) {
    }
    InitAdkData(m_rowsStruct);
}

void TAdkDataSet::releaseForDisconnect()
{
    // Close frees the handles through DoAfterClose; the calls below cover a set that was never
    // opened.
    Close();
    // A data set that prepared its fields but never opened holds a handle too.
    DeleteAdkStruct();
    freeRowsStruct();
}

// --- Opening and closing --------------------------------------------------------------------

bool TAdkDataSet::MakeOpen()
{
    // The timestamp field is cleared here; PrepareFields, reached through SetAdkTable, sets it
    // again from the table's fields.
    m_timeStampField = nullptr;
    // A nested call made while a data set is being created returns false instead of creating it
    // twice.
    if (m_creatingDataSet)
        return false;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_creatingDataSet);

    if (m_database && !m_database->Connected()) {
        m_database->SetConnected(true);
        if (!m_database->Connected()) {
            // With a connect-error handler assigned, a failed connection only makes the open
            // return false.
            if (m_database->OnConnectError)
                return false;
            throw Exception(Format("Visma Integration felkod %d: Det går inte att ansluta till Visma Integration. "
                                   "\r\nKontrollera så att företaget är tillgängligt och att det inte görs någon "
                                   "säkerhetskopia eller att det skapas någon journal.\r\n\r\nFelet inträffade i "
                                   "MakeOpen() för %s.",
                                   {m_database->AdkErr().lRc, Name()}));
        }
    }
    // SetAdkTable re-runs the checks and prepares the fields for the current table before the data
    // set is created.
    SetAdkTable(m_table);
    if (m_table != atIngen && AdkTableAvailible()) {
        try {
            CreateDataSet();
        } catch (const Exception& e) {
            // The data set's name is put in front of the message so the caller can tell which set
            // failed.
            throw Exception(Format("%s: %s", {Name(), e.message()}));
        }
    }
    // The result is whether the set really ended up open. It is false, for example, when the table
    // is unavailable.
    return Active();
}

void TAdkDataSet::DoAfterOpen()
{
    // The detail sets also get labels and child enabling; the rest of the work is for masters
    // only.
    SelectDisplayLabels();
    m_childEnabled = true;
    if (m_master)
        return;
    // The API cursor starts at the first record. An empty table (kRcNoFirstRecord) is not
    // reported.
    AdkFirst(m_adkErr, m_adkStruct);
    if (m_adkErr.lRc != kRcOk && m_adkErr.lRc != kRcNoFirstRecord)
        HandleError(rwUnknown);
    // The sort order is pushed to the API again, since SetAdkSortOrder does that only on an open
    // set.
    SetAdkSortOrder(m_sortOrder);
    // The child is rebuilt for the master's current table, then created empty; its rows come with
    // the master's rows.
    if (m_child) {
        m_child->Close();
        m_child->PrepareFields();
        m_child->CreateDataSet();
    }
    TClientDataSet::DoAfterOpen();
    // The two settings tables are always read in full when they open; FetchAllNow reads one row of
    // them.
    if (m_fetchAllOnOpen || m_table == atInstallningar || m_table == atInstallningar2)
        FetchAllNow(m_autoFetchChildRows);
}

void TAdkDataSet::DoAfterClose()
{
    TClientDataSet::DoAfterClose();
    DeleteAdkStruct();
    freeRowsStruct();
    if (m_child)
        m_child->Close();
}

// --- Reading rows ---------------------------------------------------------------------------

bool TAdkDataSet::AdkNavigate(int Direction, bool FetchRows)
{
    // A pending edit is posted, and so written, before the API moves; once the reached
    // row is being copied in, a post would only keep it in memory. A find (4, 5) looks
    // for what its caller put into the handle, which a post would reset.
    if (Direction >= 0 && Direction <= 3 && Active())
        CheckBrowseMode();
    // Rows are fetched only when asked for, when the table has rows, and when there is a child to
    // hold them.
    const bool withRows = FetchRows && GetAdkHasRows(m_table) && m_child;
    // passes holds the return code that counts as a plain miss for this move. For example, AdkNext
    // at the end gives kRcEndOfTable: it is not reported, and the method returns false.
    int32_t passes = kRcOk;
    // The Ex forms also fetch the document rows; older libraries lack them.
    using PlainMove = void (*)(AdkErrorRec&, const TAdkData&);
    using ExMove = void (*)(AdkErrorRec&, const TAdkData&, bool);
    // The Ex form is used whenever the library exports it; the plain form is used otherwise and
    // cannot fetch rows.
    auto move = [&](TAdkProc exProc, ExMove ex, PlainMove plain, int32_t passCode) {
        if (AdkProcAssigned(exProc))
            ex(m_adkErr, m_adkStruct, withRows);
        else
            plain(m_adkErr, m_adkStruct);
        passes = passCode;
    };
    switch (Direction) {
    // Direction codes: 0 is first, 1 previous, 2 next, 3 last, 4 find, 5 the second find form.
    case 0: move(TAdkProc::AdkFirstEx, AdkFirstEx, AdkFirst, kRcNoFirstRecord); break;
    case 1: move(TAdkProc::AdkPreviousEx, AdkPreviousEx, AdkPrevious, kRcNoFirstRecord); break;
    case 2: move(TAdkProc::AdkNextEx, AdkNextEx, AdkNext, kRcEndOfTable); break;
    case 3: move(TAdkProc::AdkLastEx, AdkLastEx, AdkLast, kRcEndOfTable); break;
    case 4: move(TAdkProc::AdkFindEx, AdkFindEx, AdkFind, kRcNotFound); break;
    case 5:
        // AdkFind2 is called without checking that the library has it; its last argument is 1 when
        // rows are wanted.
        AdkFind2(m_adkErr, m_adkStruct, withRows ? 1 : 0);
        passes = kRcNotFound;
        break;
    default:
        throw Exception(Format("Error 452: Okänd navigationsparameter: %d.", {Direction}));
    }
    if (m_adkErr.lRc != kRcOk && m_adkErr.lRc != passes)
        HandleError(rwUnknown);
    // For some tables the API needs AdkFirst after a find. Its own first-record miss is then
    // allowed instead of the find's miss.
    if ((Direction == 4 || Direction == 5) && NeedsAdkFirstAfterAdkFind(m_table)) {
        AdkFirst(m_adkErr, m_adkStruct);
        if (m_adkErr.lRc != kRcOk && m_adkErr.lRc != kRcNoFirstRecord)
            HandleError(rwUnknown);
    }
    // Every move that reached no row returns false without touching the local records, including
    // the passing codes above.
    if (m_adkErr.lRc != kRcOk)
        return false;

    {
        Fetching fetching(*this);
        // A row reached by moving back is inserted before the current record; every other row is
        // appended.
        if (Direction == 1)
            Insert();
        else
            Append();
        try {
            FetchRow(m_adkStruct);
        } catch (const Exception& e) {
            // Never left in insert state: the next append would post it as a new row.
            Cancel();
            throw Exception(Format("Fel 122: Ett fel uppstod när fältens värde hämtades:\r\n\r\n%s", {e.message()}));
        }
        Post();
    }
    // After the master's row is copied, the child reloads that document's rows and stands on the
    // first one.
    if (m_child && m_child->m_table != atIngen && withRows) {
        m_child->FetchChildRows();
        if (m_child->Active())
            m_child->First();
    }
    return true;
}

bool TAdkDataSet::MatchOnKeyField(const QString& SearchTxt)
{
    if (!Active())
        return false;
    // The key field is read before the sort order is pushed again; the filter is put on that
    // field.
    const int key = AdkKeyField();
    SetAdkSortOrder(m_sortOrder);
    // The filter is the key text with "=" in front, for example "=1001" when searching for 1001.
    AdkSetFilter(m_adkErr, m_adkStruct, key, QStringLiteral("=") + SearchTxt, 0);
    if (m_adkErr.lRc != kRcOk) {
        // Without the filter the first row of the whole table would pass for the match.
        HandleError(rwUnknown);
        return false;
    }
    // The first record that passes the filter is the match; false means no record matched.
    return AdkNavigate(0, true);
}

bool TAdkDataSet::AdkNavFind2(bool aFetchRows)
{
    if (!Active())
        return false;
    // A pending edit is posted first, because the handle is then reset and refilled from the
    // current record.
    CheckBrowseMode();
    CreateAdkStruct();
    if (!AdkDataAssigned(m_adkStruct))
        throw Exception(QStringLiteral("AdkStruct är NULL."));
    // Only the key fields of the current record are written, so the find looks for that key.
    WriteFieldsToAdk(m_adkStruct, true, true);
    return AdkNavigate(5, aFetchRows);
}

void TAdkDataSet::FetchAllNow(bool FetchRows)
{
    CheckBrowseMode();
    ControlsOff controls(*this);
    Fetching fetching(*this);
    // Rows are fetched as in AdkNavigate, and only when the child exists.
    const bool withRows = FetchRows && GetAdkHasRows(m_table) && m_child;
    if (AdkProcAssigned(TAdkProc::AdkFirstEx))
        AdkFirstEx(m_adkErr, m_adkStruct, withRows);
    else
        AdkFirst(m_adkErr, m_adkStruct);
    // An empty table, or any failing first move, adds nothing and is not reported.
    if (m_adkErr.lRc != kRcOk)
        return;
    // For the two settings tables only one row is read: after the first row the code is forced to
    // end-of-table.
    const bool oneRow = m_table == atInstallningar || m_table == atInstallningar2;
    for (;;) {
        Append();
        try {
            FetchRow(m_adkStruct);
        } catch (const std::exception&) {
            // The half-filled record is dropped before the error goes on, so the set is never left
            // in insert state.
            Cancel();
            throw;
        }
        Post();
        if (AdkProcAssigned(TAdkProc::AdkNextEx))
            AdkNextEx(m_adkErr, m_adkStruct, withRows);
        else
            AdkNext(m_adkErr, m_adkStruct);
        // kRcEndOfTable2 is handled like kRcEndOfTable, so either end code stops the loop without
        // a report.
        if (m_adkErr.lRc == kRcEndOfTable2 || oneRow)
            m_adkErr.lRc = kRcEndOfTable;
        if (m_adkErr.lRc != kRcOk && m_adkErr.lRc != kRcEndOfTable)
            HandleError(rwUnknown);
        // A code that was let pass reached no new row: copying the buffer again would
        // repeat the last row, without end when the code stays.
        if (m_adkErr.lRc != kRcOk)
            break;
    }
}

// Values are copied from the handle into the current record, which must already be in edit or
// insert state.
void TAdkDataSet::FetchRow(const TAdkData& pData)
{
    ControlsOff controls(*this);
    for (TField* f : FieldList()) {
        const int tag = f->Tag();
        // Row fields (negative tags), fields the program settings exclude, and hidden fields are
        // skipped. Hidden fields are read only when fetching for all fields is on.
        if (tag < 0 || !GetAdkFieldOkToUse(m_table, tag) || !(f->Visible() || m_fetchDataForAllFields))
            continue;
        const platform::TFieldType type = f->DataType();
        // rc is a reference, so after each API call it holds that call's code.
        const int32_t& rc = m_adkErr.lRc;
        if (platform::IsStringType(type)) {
            const QString v = AdkGetStr(m_adkErr, pData, tag);
            if (IsReportableError())
                HandleError(rwUnknown);
            // A string that failed to read, and every placeholder field, is left empty rather than
            // given a stale value.
            if (rc != kRcOk || f->FieldName().startsWith(QLatin1String("unnamed")))
                f->Clear();
            else
                f->SetAsString(v);
        } else if (type == platform::ftBoolean) {
            const bool v = AdkGetBool(m_adkErr, pData, tag);
            // kRcReadTaxReduction is not reported when reading a boolean, and the value read is
            // stored anyway.
            if (IsReportableError() && rc != kRcReadTaxReduction)
                HandleError(rwUnknown);
            f->SetAsBoolean(v);
        } else if (platform::IsFloatType(type)) {
            const double v = AdkGetDouble(m_adkErr, pData, tag);
            if (IsReportableError())
                HandleError(rwUnknown);
            f->SetAsFloat(v);
        } else if (type == platform::ftDateTime || type == platform::ftDate) {
            const platform::TDateTime v =
                type == platform::ftDateTime ? AdkGetDateTime(m_adkErr, pData, tag) : AdkGetDate(m_adkErr, pData, tag);
            if (IsReportableError())
                HandleError(rwUnknown);
            // A date of zero or less is stored as an empty field.
            if (v > 0)
                f->SetAsDateTime(v);
            else
                f->Clear();
        }
    }
}

void TAdkDataSet::AddAdkDataToDataSet(const TAdkData& pData)
{
    Fetching fetching(*this);
    // A record that is already being edited is filled in place; otherwise a new record is
    // appended, and only that one is cancelled on failure.
    const bool appended = State() != platform::dsEdit && State() != platform::dsInsert;
    if (appended)
        Append();
    try {
        FetchRow(pData);
    } catch (const std::exception&) {
        if (appended)
            Cancel();
        throw;
    }
    Post();
}

void TAdkDataSet::RefreshAdkRow()
{
    // The handle stands on whatever row the API reached last; the current record's own
    // row is found by its key first.
    SyncAdkStruct(true);
    // If the find does not reach the row, for example kRcNotFound, the record is left as it is.
    if (m_adkErr.lRc != kRcOk)
        return;
    Fetching fetching(*this);
    Edit();
    try {
        FetchRow(m_adkStruct);
    } catch (const std::exception&) {
        Cancel();
        throw;
    }
    Post();
}

// --- Table properties and errors ------------------------------------------------------------

int TAdkDataSet::GetMasterRowsField() const { return m_master ? adk::GetMasterRowsField(m_master->m_table) : -1; }

int TAdkDataSet::GetMasterRowCountField() const
{
    // Both row-field lookups give -1 for a data set that has no master.
    return m_master ? adk::GetMasterRowCountField(m_master->m_table) : -1;
}

bool TAdkDataSet::GetAdkFieldOkToUse(TAdkTable aTable, int aAdkIndex) const
{
    // Without a database the check uses default settings built from piArtikelStreckkod.
    return adk::GetAdkFieldOkToUse(aTable, aAdkIndex,
                                   m_database ? m_database->ProgramSettings() : TAdkProgramSettings{piArtikelStreckkod});
}

bool TAdkDataSet::IsTableSwitchedOff(TAdminActivatedModules ActiveModules, TAdkTable Table, QString& Msg) const
{
    return adk::IsTableSwitchedOff(AdkDllVersionText(), ActiveModules, Table, Msg);
}

QString TAdkDataSet::GetAdkTableName()
{
    const QString name = adk::GetAdkTableName(m_adkStruct);
    // A failed name lookup is not treated as an error; its code is cleared.
    m_adkErr.lRc = kRcOk;
    return name;
}

bool TAdkDataSet::HandleError(TAdkRWDirection Direction)
{
    // The error code, the read/write direction, and the database's ignored errors and required
    // modules decide whether an error is reported. Anything other than Report returns false at
    // once.
    const TAdkErrorAction action =
        JudgeAdkError(m_adkErr.lRc, Direction, m_database ? m_database->IgnoredErrorsOnRead() : TAdkBehaviourSettings(),
                      m_database ? m_database->RequiredActiveModules() : TAdminActivatedModules());
    if (action != TAdkErrorAction::Report)
        return false;
    // The error is copied because the table-name lookup below overwrites m_adkErr's code.
    const AdkErrorRec err = m_adkErr;
    const QString ownTable = adk::GetAdkTableName(m_adkStruct);
    m_adkErr = err;
    const QString msg = AdkErrorReportText(err, m_table, ownTable, [this](int n) {
        // The report may ask for the text of a field by its API number. An empty string is given
        // when the set is closed, the number is outside 0 to 199, or no field has that number.
        if (!Active() || n < 0 || n >= 200 || m_fieldIndexes[n] < 0 || m_fieldIndexes[n] >= FieldCount())
            return QString();
        return Fields(m_fieldIndexes[n])->AsString();
    });
    bool doRaise = false;
    // The data set's own handler may choose to raise. Otherwise the database handles the message,
    // and with neither present it is raised.
    if (OnError)
        OnError(*this, msg, doRaise);
    else if (m_database)
        m_database->HandleDataSetError(*this, msg);
    else
        doRaise = true;
    if (doRaise)
        throw Exception(msg);
    return false;
}

} // namespace adk
