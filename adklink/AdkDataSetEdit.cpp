// TAdkDataSet: writing posted and deleted records back, change tracking, and the detail
// rows of tables with rows.
#include "adklink/AdkVCLPrivate.h"

#include "platform/Format.h"

using platform::Exception;
using platform::TField;

namespace adk {

using detail::ControlsOff;

namespace {

// An invalid QVariant counts as null as well.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

const QString kModifiedFields = QStringLiteral("ModifiedFields");

} // namespace

// --- Notifications --------------------------------------------------------------------------

void TAdkDataSet::DoAfterInsert()
{
    // For a master, outside fetching, a new record starts from a fresh handle. The child is
    // emptied, since a new document has no rows yet.
    TClientDataSet::DoAfterInsert();
    if (m_master)
        return;
    if (!m_fetchingData)
        CreateAdkStruct();
    if (m_child && m_child->Active()) {
        m_child->EmptyDataSet();
        // Emptying the rows is not a deletion, so rowsChanged is not made to report one.
        m_child->m_rowsDeleted = false;
    }
}

void TAdkDataSet::DoOnNewRecord()
{
    TClientDataSet::DoOnNewRecord();
    // A detail record typed in by the user starts with one '0' per field. With 12 fields that is
    // "000000000000".
    if (m_master && !m_fetchingData)
        FieldByName(kModifiedFields)->SetAsString(QString(FieldCount(), QLatin1Char('0')));
}

void TAdkDataSet::DoBeforePost()
{
    TClientDataSet::DoBeforePost();
    // Records copied in from the API are never written back.
    if (m_fetchingData)
        return;
    if (m_master) {
        // A detail only notes which fields changed; its rows go to the API with the master's
        // write-back.
        trackRowChanges();
        return;
    }
    writeBack();
}

void TAdkDataSet::DoAfterPost()
{
    // The base's AfterPost event is not fired.
    if (m_child)
        m_rowsModified = false;
}

void TAdkDataSet::DoBeforeDelete()
{
    TClientDataSet::DoBeforeDelete();
    // A detail row is only marked as deleted; the master's write-back sends the reduced row set.
    if (m_master) {
        m_master->m_rowsModified = true;
        m_rowsDeleted = true;
        return;
    }
    // Without a find, the handle is reset and filled with the key and changed fields, and
    // AdkDelete acts on it. The handle is then renewed for the next record.
    SyncAdkStruct(false);
    AdkDelete(m_adkErr, m_adkStruct);
    HandleError(rwUnknown);
    CreateAdkStruct();
}

void TAdkDataSet::DoAfterScroll()
{
    TClientDataSet::DoAfterScroll();
    // Every move of the master reloads the child with the rows of the new current record.
    if (m_child && m_child->m_table != atIngen)
        m_child->FetchChildRows();
}

// --- Writing back ---------------------------------------------------------------------------

void TAdkDataSet::writeBack()
{
    const bool inserting = State() == platform::dsInsert;
    // A new record gets a fresh handle. An edited record is first found in the API by its key.
    if (inserting)
        CreateAdkStruct();
    else
        SyncAdkStruct(true);
    // The child rows are put into the master's handle before the fields, so they go to the API in
    // the same add or update.
    if (m_child && m_child->m_table != atIngen)
        m_child->WriteChildRows();
    WriteFieldsToAdk(m_adkStruct, true, false);
    if (inserting)
        AdkAdd(m_adkErr, m_adkStruct);
    else
        AdkUpdate(m_adkErr, m_adkStruct);
    HandleError(rwUnknown);
}

void TAdkDataSet::trackRowChanges()
{
    TField* flags = FieldByName(kModifiedFields);
    QString s = flags->AsString();
    // Positions 0 to FieldCount()-2 are checked. The flag string is padded with '0' when it is too
    // short: "000" with position 5 changed becomes "000001".
    for (int p = 0; p <= FieldCount() - 2; ++p) {
        if (!Fields(p)->Changed())
            continue;
        if (s.size() < p + 1)
            s = s.leftJustified(p + 1, QLatin1Char('0'));
        s[p] = QLatin1Char('1');
        if (m_master)
            m_master->m_rowsModified = true;
    }
    // The flags field is assigned only when the string actually changed.
    if (s != flags->AsString())
        flags->SetAsString(s);
}

bool TAdkDataSet::IsFieldModified(int Position) const
{
    // An empty set has no current record, so nothing is modified.
    if (IsEmpty())
        return false;
    const TField* f = Fields(Position);
    if (m_master) {
        // A detail answers from its flag string; positions past its end count as unchanged.
        const QString s = FieldByName(kModifiedFields)->AsString();
        return Position < s.size() && s[Position] == QLatin1Char('1');
    }
    // The tables' own rules name API fields.
    const int tag = f->Tag();
    if (m_table == atInventering && tag == 5)
        return true;
    const bool alwaysWhenEdited = m_table == atArtikelbenamningar && tag == 0;
    switch (State()) {
    case platform::dsInsert:
        // In a new record any non-empty value counts as modified.
        return !f->IsNull() && !f->AsString().isEmpty();
    case platform::dsEdit: {
        // Most fields of an edited record are untouched: answered without their texts.
        if (!alwaysWhenEdited) {
            try {
                if (!f->Changed())
                    return false;
            } catch (const std::exception&) {
            }
        }
        bool changed = true;
        try {
            const QVariant o = f->OldValue(), n = f->NewValue();
            // Null to null, and null to an empty string, are not changes.
            if (isNull(o) && isNull(n))
                return false;
            if (isNull(o) && platform::IsStringType(f->DataType()) && n.toString().isEmpty())
                return false;
            changed = f->Changed();
        } catch (const std::exception&) {
            changed = true;
        }
        return changed || alwaysWhenEdited;
    }
    default:
        // In browse state only the one always-written field of atArtikelbenamningar counts as
        // modified.
        return alwaysWhenEdited;
    }
}

void TAdkDataSet::writeField(const TAdkData& Data, TField* f)
{
    const int tag = f->Tag();
    const platform::TFieldType type = f->DataType();
    // The value is written by field type. A field of any other type writes nothing and reports
    // nothing.
    if (platform::IsStringType(type))
        AdkSetStr(m_adkErr, Data, tag, f->AsString());
    else if (type == platform::ftBoolean)
        AdkSetBool(m_adkErr, Data, tag, f->AsBoolean());
    else if (platform::IsFloatType(type))
        AdkSetDouble(m_adkErr, Data, tag, f->AsFloat());
    else if (type == platform::ftDate)
        AdkSetDate(m_adkErr, Data, tag, f->AsDateTime());
    else if (type == platform::ftDateTime)
        AdkSetDateTime(m_adkErr, Data, tag, f->AsDateTime());
    else
        return;
    // Errors are judged as write errors here.
    if (IsReportableError())
        HandleError(rwWrite);
}

void TAdkDataSet::WriteFieldsToAdk(const TAdkData& Data, bool IncludeKeyFields, bool KeyFieldsOnly)
{
    // The key is taken from the key sort order that belongs to the current order, checked against
    // the table.
    const TAdkSortOrder keyOrder = CheckSortOrder(m_table, KeySortOrder(m_sortOrder));
    // Detail rows and new records leave empty fields out, so the API keeps its own defaults for
    // them.
    const bool skipEmpty = m_master || State() == platform::dsInsert;
    for (TField* f : FieldList()) {
        const int tag = f->Tag();
        if (!GetAdkFieldOkToUse(m_table, tag))
            continue;
        // The key is a set of API field numbers; a field's position differs from its
        // number once a lower-numbered API field got no field.
        const bool key = IsKeyField(m_table, keyOrder, tag, m_table);
        if (KeyFieldsOnly && !key)
            continue;
        // A field goes to the API when it is a wanted key field, when it was modified, or when it
        // is atKolli field 0, which is always written.
        const bool take = (IncludeKeyFields && key) || IsFieldModified(f->Index()) || (m_table == atKolli && tag == 0);
        if (!take)
            continue;
        if (skipEmpty && (f->IsNull() || f->AsString().isEmpty()))
            continue;
        // Fields the handle marks read-only are never written.
        if (!AdkIsReadWrite(Data, tag))
            continue;
        writeField(Data, f);
    }
}

void TAdkDataSet::SyncAdkStruct(bool aPerformFind)
{
    if (m_master) {
        // A detail's handle becomes the master's row for the current record. RecNo is 1-based and
        // rows start at 0, so record 3 is row 2.
        m_adkStruct = AdkGetData(m_adkErr, m_master->m_adkStruct, GetMasterRowsField(), RecNo() - 1);
        HandleError(rwUnknown);
        return;
    }
    CreateAdkStruct();
    // An empty set only gets a reset handle; there is no record to find.
    if (IsEmpty())
        return;
    // The API finds a row by the fields of the key sort order.
    const TAdkSortOrder saved = m_sortOrder;
    const TAdkSortOrder key = CheckSortOrder(m_table, KeySortOrder(saved));
    const bool switched = key != saved;
    if (switched)
        SetAdkSortOrder(key);
    try {
        WriteFieldsToAdk(m_adkStruct, true, false);
        if (aPerformFind) {
            if (AdkProcAssigned(TAdkProc::AdkFind2))
                AdkFind2(m_adkErr, m_adkStruct, HasChild() ? 1 : 0);
            else
                AdkFind(m_adkErr, m_adkStruct);
            // kRcNotFound is left for the caller to read instead of being reported; RefreshAdkRow
            // relies on this.
            if (m_adkErr.lRc != kRcNotFound)
                HandleError(rwUnknown);
        }
    } catch (...) {
        // The API steps in the order the dataset reports, whatever failed here; a
        // second failure would only hide the first.
        if (switched) {
            const AdkErrorRec failed = m_adkErr;
            try {
                SetAdkSortOrder(saved);
            } catch (...) {
                // If restoring the order fails, at least the stored order is put back.
                m_sortOrder = saved;
            }
            m_adkErr = failed;
        }
        throw;
    }
    if (switched) {
        // The find's answer stays the one the caller reads.
        const AdkErrorRec found = m_adkErr;
        SetAdkSortOrder(saved);
        m_adkErr = found;
    }
}

// --- Detail rows ----------------------------------------------------------------------------

void TAdkDataSet::EnableChild()
{
    // Enabling fetches the child's rows for the current master record at once.
    m_childEnabled = true;
    if (m_child)
        m_child->FetchChildRows();
}

void TAdkDataSet::FetchChildRows()
{
    TAdkDataSet* master = m_master;
    // Rows are not loaded for a closed detail, while the master is copying data, when child
    // fetching is off, or while the master holds a new record.
    if (!master || !Active() || master->m_fetchingData || !master->m_childEnabled
        || master->State() == platform::dsInsert)
        return;
    master->SyncAdkStruct(true);
    Fetching fetching(*this);
    ControlsOff controls(*this);
    EmptyDataSet();
    m_rowsDeleted = false;
    // The row count is read from the master's row-count field; an empty master gives 0 rows.
    const int count = master->IsEmpty() ? 0 : master->FieldByAdkIndex(GetMasterRowCountField())->AsInteger();
    InitAdkData(m_adkStruct);
    TField* rowNumber = FieldByName(QStringLiteral("RowNumber"));
    try {
        for (int k = 0; k < count; ++k) {
            m_adkStruct = AdkGetData(m_adkErr, master->m_adkStruct, GetMasterRowsField(), k);
            HandleError(rwUnknown);
            if (m_adkErr.lRc != kRcOk)
                break;   // no row to copy
            Append();
            try {
                FetchRow(m_adkStruct);
                // RowNumber takes RecordCount() at that moment, numbering the rows as they are
                // added.
                rowNumber->SetAsInteger(RecordCount());
            } catch (const std::exception&) {
                Cancel();
                throw;
            }
            Post();
        }
    } catch (...) {
        // The detail never keeps a row handle after loading, whether loading ends normally or
        // through an error.
        InitAdkData(m_adkStruct);
        First();
        throw;
    }
    InitAdkData(m_adkStruct);
    First();
}

bool TAdkDataSet::rowsChanged() const
{
    // One deleted row, or any record whose flag string holds a '1', makes the rows count as
    // changed.
    if (m_rowsDeleted)
        return true;
    const TField* flags = FindField(kModifiedFields);
    if (!flags)
        return false;
    for (int r = 0; r < RecordCount(); ++r)
        if (ValueAt(r, flags->Index()).toString().contains(QLatin1Char('1')))
            return true;
    return false;
}

void TAdkDataSet::writeRow(const TAdkData& Row)
{
    // The row set replaces the document's rows: every row goes whole, so that nothing
    // that was not changed is blanked. A changed text goes even when it was emptied.
    for (TField* f : FieldList()) {
        const int tag = f->Tag();
        if (!GetAdkFieldOkToUse(m_table, tag))
            continue;
        const bool empty = f->IsNull() || f->AsString().isEmpty();
        // An empty value is skipped unless it is a text field the user modified. Emptying a text
        // therefore clears it in the API, while other empty values stay as they are.
        if (empty && !(platform::IsStringType(f->DataType()) && IsFieldModified(f->Index())))
            continue;
        if (!AdkIsReadWrite(Row, tag))
            continue;
        writeField(Row, f);
    }
}

void TAdkDataSet::WriteChildRows()
{
    if (!m_master || !Active())
        return;
    // A pending edit is posted first, so its change flags are counted.
    CheckBrowseMode();
    ControlsOff controls(*this);
    // If nothing changed, the master's existing rows are left as they are.
    if (!rowsChanged())
        return;
    freeRowsStruct();
    // A new row structure with one row per record replaces any earlier one. Record n fills row
    // n-1.
    m_rowsStruct = AdkCreateDataRow(GetAdkTableIndex(), RecordCount());
    const platform::TBookmark here = GetBookmark();
    First();
    while (!Eof()) {
        const TAdkData row = AdkGetDataRow(m_rowsStruct, RecNo() - 1);
        RoundRowQuantities();
        writeRow(row);
        Next();
    }
    if (BookmarkValid(here))
        GotoBookmark(here);
    // The master gets the whole row set and, as a number, the row count.
    AdkSetData(m_adkErr, m_master->m_adkStruct, GetMasterRowsField(), m_rowsStruct);
    HandleError(rwUnknown);
    AdkSetDouble(m_adkErr, m_master->m_adkStruct, GetMasterRowCountField(), RecordCount());
    HandleError(rwUnknown);
}

void TAdkDataSet::RoundRowQuantities()
{
    // Quantity rounding applies only to the four row tables named here.
    if (m_table != atOffertrader && m_table != atOrderrader && m_table != atFakturarader
        && m_table != atLevFakturarader)
        return;
    if (!m_database || IsEmpty())
        return;
    const QString article = FieldByAdkIndex(0)->AsString();
    int decimals = 0;
    // The rounding needs an article number that the database knows the decimals for.
    if (article.isEmpty() || !m_database->GetArticleDecimals(article, decimals))
        return;
    const QString pattern =
        decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
    // The record is posted after rounding, so DoBeforePost records the rounded fields in its
    // change flags.
    Edit();
    // API fields 2, 3 and 4 are rounded; empty ones are left alone.
    for (int n : {2, 3, 4}) {
        TField* f = FieldByAdkIndex(n);
        if (!f->IsNull())
            f->SetAsString(platform::FormatFloat(pattern, f->AsFloat()));
    }
    Post();
}

void TAdkDataSet::DeleteChildRow()
{
    if (!m_master || IsEmpty())
        return;
    // Rows are counted from 0 here as everywhere else the rows are addressed.
    const int row = RecNo() - 1;
    m_adkStruct = AdkGetData(m_adkErr, m_master->m_adkStruct, GetMasterRowsField(), row);
    HandleError(rwUnknown);
    // The row is removed from the master's document first, then from the local records.
    AdkDeleteRow(m_adkErr, m_master->m_adkStruct, row);
    HandleError(rwUnknown);
    InitAdkData(m_adkStruct);
    Delete();
    const platform::TDataSetState state = m_master->State();
    // The master is put into edit if needed and given the new row count, so that its next post
    // writes the change.
    if (state != platform::dsEdit && state != platform::dsInsert)
        m_master->Edit();
    m_master->FieldByAdkIndex(GetMasterRowCountField())->SetAsInteger(RecordCount());
}

} // namespace adk
