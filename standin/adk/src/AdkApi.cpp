/*
 * Implements each entry point over one process-wide session from S(), which holds a mutex, the
 * open company with its SQLite database, and two maps of handles. Each call except InjectError
 * locks the mutex and consumes a one-shot injected error if one names it; otherwise it runs its
 * body. run turns thrown ApiError, DbError and other exceptions into the caller's error record,
 * and runPlain turns any failure into a fallback value. CreateData and CreateDataRow answer null
 * until one of the Open calls has set a company; they put new handles into both live and owned,
 * and DeleteStruct and Close take them out again.
 */
#include "standin/adk/src/AdkApiPrivate.h"

#include "standin/adk/src/AdkCodepage.h"
#include "standin/adk/src/AdkDates.h"
#include "standin/adk/src/AdkIni.h"
#include "standin/adk/src/AdkSchema.h"

#include <cmath>
#include <filesystem>

namespace adkstandin::api {

using namespace detail;

namespace {

namespace fs = std::filesystem;

// ---- call frames ----------------------------------------------------------------------

template <class Body>
void run(AdkErrorRec* e, const char* name, Body&& body)
{
    // The whole call, body included, runs under the session mutex, so calls from several threads
    // are serialised.
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The record starts as success with no table and no field; a body that returns normally may
    // still set its own code, as the navigation calls do.
    AdkErrorRec r{kOk, kNoTable, kNoField, 0, 0};
    // An injected code skips the body entirely, so no output argument is written and table and
    // field stay at their none values.
    if (const auto code = takeInjection(name)) {
        r.lRc = *code;
    } else {
        try {
            body(r);
        } catch (const ApiError& x) {
            r.lRc = x.code;
            r.lDbTable = x.table;
            r.lField = x.field;
        } catch (const DbError& x) {
            s.lastDbError = x.what();
            // A unique or primary-key constraint violation becomes kDuplicate, every other
            // database error kDatabase; the database's own text is kept in the session rather than
            // the record.
            r.lRc = x.code() == SQLITE_CONSTRAINT_UNIQUE || x.code() == SQLITE_CONSTRAINT_PRIMARYKEY ? kDuplicate : kDatabase;
        } catch (const std::exception& x) {
            s.lastDbError = x.what();
            r.lRc = kDatabase;
        } catch (...) {
            s.lastDbError = "okänt fel";
            r.lRc = kDatabase;
        }
    }
    // The caller's record is written once, at the end, so it never holds a half-filled result; a
    // null record only discards the outcome.
    if (e)
        *e = r;
}

// Calls without an error record answer `fallback` on any failure or an injected code.
template <class T, class Body>
T runPlain(const char* name, T fallback, Body&& body)
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (takeInjection(name))
        return fallback;
    // Every exception, ApiError included, is swallowed, so the caller cannot tell a failure from a
    // genuine fallback answer such as a null handle.
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

void navigateCall(AdkErrorRec* e, const char* name, AdkPtr data, Move m, bool withRows)
{
    run(e, name, [&](AdkErrorRec& r) {
        Cursor& c = cursor(data);
        // navigate answers with a code rather than throwing; on failure the table number is added
        // so the error text can name the table, while the field stays none.
        r.lRc = navigate(c, m, withRows);
        if (r.lRc != kOk)
            r.lDbTable = c.table->number;
    });
}

void findCall(AdkErrorRec* e, const char* name, AdkPtr data, bool withRows)
{
    run(e, name, [&](AdkErrorRec& r) {
        Cursor& c = cursor(data);
        r.lRc = find(c, withRows);
        if (r.lRc != kOk)
            r.lDbTable = c.table->number;
    });
}

void openCall(AdkErrorRec* e, const char* name, const char* systemFolder, const char* companyFolder)
{
    run(e, name, [&](AdkErrorRec&) {
        Session& s = S();
        // Only one company per session: a second open answers kAlreadyOpen until Close.
        if (s.company)
            throw ApiError{kAlreadyOpen};
        // Folders arrive as Windows-1252 and are converted before any file system check; a null
        // folder becomes empty and so fails as a bad folder.
        const std::string sys = AnsiToUtf8(systemFolder ? systemFolder : "");
        const std::string folder = AnsiToUtf8(companyFolder ? companyFolder : "");
        std::error_code ec;
        if (sys.empty() || !fs::is_directory(sys, ec))
            throw ApiError{kBadSystemFolder};
        if (folder.empty() || !fs::is_directory(folder, ec))
            throw ApiError{kBadCompanyFolder};
        const std::string file = (fs::path(folder) / kCompanyDatabase).string();
        // A folder without the file holds no company; a file that cannot be read is
        // reported as what it is.
        const auto unreadable = [&](const std::string& why) {
            // The API's error texts are short: the folder is the caller's to tell.
            s.lastDbError = std::string(kCompanyDatabase) + " kan inte läsas: " + why;
            return ApiError{kDatabase};
        };
        // symlink_status makes a dangling link count as present, so it reaches the regular-file
        // test and is reported as unreadable rather than as a folder without a company.
        if (!fs::exists(fs::symlink_status(file, ec)))
            throw ApiError{kBadCompanyFolder};
        if (!fs::is_regular_file(file, ec))
            throw unreadable("det är ingen fil");
        // The company is built in a local pointer and moved into the session only at the very end,
        // so any throw before that leaves the session with no company open.
        auto c = std::make_unique<Company>();
        try {
            c->db = std::make_unique<Database>(file, false);
            // Reading the schema table forces the file's header to be read here, so a file that is
            // not a database fails inside this try and is reported as unreadable.
            c->db->exec("SELECT count(*) FROM sqlite_master");
        } catch (const DbError& x) {
            throw unreadable(x.what());
        }
        // The application reads and writes the file beside us. A database that cannot
        // switch now (another connection has it open) stays in its mode; the busy timeout
        // still serialises the two.
        try {
            c->db->exec("PRAGMA journal_mode=WAL");
        } catch (const DbError&) {
        }
        // Each call is its own transaction; in WAL mode a commit need not wait for the
        // disk (a crash of the process loses nothing, only a power cut may lose the last).
        c->db->exec("PRAGMA synchronous=NORMAL");
        // When an insert splits a B-tree page, SQLite may swap two new pages' numbers
        // through a spare number far past the end of the file; the commit then walks every
        // slot of the page cache's table to drop pages past the end. A call that splits a
        // page, as every few payments do in one of the indexes, pays for the whole cache:
        // it is kept small, as the calls touch few pages each.
        c->db->exec("PRAGMA cache_size=256");
        // A call writes a dozen pages (a row, its indexes, an invoice's balance): copied
        // back into the database every thousand, the same pages were written over and
        // over, each time forced to the disk, and the call that happened to commit waited
        // for it. Copied back beside the calls instead, the log at most 40 MB, and at the
        // close.
        c->checkpointer = std::make_unique<Checkpointer>(c->db->handle(), file);
        // Tables a company lacks (an older database) are added, so that every table opens.
        Transaction schema(*c->db);
        for (const auto& sql : SchemaStatements(TheCatalogue()))
            c->db->exec(sql);
        schema.commit();
        const std::string ftg = (fs::path(folder) / "Ftg.ini").string();
        const auto edition = parseNumber(ReadIniValue(ftg, "Standin", "Edition", "1"));
        // An Edition that is missing, not a number or outside 1 to 4 falls back to 1; for example
        // Edition=7 gives edition 1.
        c->edition = edition && *edition >= 1 && *edition <= 4 ? int32_t(*edition) : 1;
        // The default program name depends on the edition settled on the line before, so it has to
        // be computed after it.
        c->programName = ReadIniValue(ftg, "Standin", "ProgramName", defaultProgramName(c->edition));
        s.company = std::move(c);
    });
}

void editionCall(AdkErrorRec* e, const char* name, int32_t* edition, char** programName, int32_t length)
{
    run(e, name, [&](AdkErrorRec&) {
        const Company& c = company();
        // The name is written before the edition, so a failing text write leaves the edition
        // output untouched.
        putText(programName, length, Utf8ToAnsi(c.programName));
        if (edition)
            *edition = c.edition;
    });
}


} // namespace

// ---- entry points -------------------------------------------------------------------

void Open(AdkErrorRec* e, const char* systemFolder, const char* companyFolder)
{
    openCall(e, "AdkOpen", systemFolder, companyFolder);
}

void OpenEx(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, int32_t /*logging: no call log*/)
{
    openCall(e, "AdkOpenEx", systemFolder, companyFolder);
}

void Open2(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, const char* /*user*/,
           const char* /*password*/)
{
    // The stand-in keeps no users: every name and password is let in.
    openCall(e, "AdkOpen2", systemFolder, companyFolder);
}

int32_t Close()
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto code = takeInjection("AdkClose"))
        return *code;
    // Answers the code directly, since Close has no error record.
    if (!s.company)
        return kNotOpen;
    // Clearing both maps destroys every owned cursor and row set and removes every handle, rows
    // included, from live.
    s.live.clear();
    s.owned.clear();
    // The database file alone is to hold what was written (a copy of the company folder's
    // file is a backup): another connection still open (the application's SQL) keeps
    // SQLite from doing it at the close. Passive: a reader in the middle of a read is not
    // waited for.
    // A copy under way on the side would make this one give way.
    s.company->checkpointer.reset();
    sqlite3_wal_checkpoint_v2(s.company->db->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Resetting the company last closes the database only after the checkpoint has run on it.
    s.company.reset();
    return kOk;
}

AdkPtr CreateData(int32_t table)
{
    return runPlain<AdkPtr>("AdkCreateData", nullptr, [&]() -> AdkPtr {
        const TableDef* t = TheCatalogue().table(table);
        if (!S().company || !t)
            return nullptr;
        auto c = std::make_unique<Cursor>(t);
        Handle* h = c.get();
        // live holds every handle the API accepts, rows included; owned holds only the top-level
        // cursors and row sets that the session frees, while a document's rows stay in live but
        // are owned by their cursor's rows vector.
        S().live.insert(h);
        S().owned.emplace(h, std::move(c));
        return h;
    });
}

AdkPtr CreateDataRow(int32_t table, int32_t rowCount)
{
    return runPlain<AdkPtr>("AdkCreateDataRow", nullptr, [&]() -> AdkPtr {
        const TableDef* t = TheCatalogue().table(table);
        if (!S().company || !t || rowCount < 0 || rowCount > 1000000)
            return nullptr;
        // Rows are made with no owning cursor, so editing one marks no document's rows dirty.
        auto set = std::make_unique<RowSet>(t);
        for (int32_t k = 0; k < rowCount; ++k)
            set->rows.push_back(newRow(t, nullptr));
        Handle* h = set.get();
        S().live.insert(h);
        S().owned.emplace(h, std::move(set));
        return h;
    });
}

AdkPtr GetDataRow(AdkPtr rows, int32_t index)
{
    return runPlain<AdkPtr>("AdkGetDataRow", nullptr, [&]() -> AdkPtr {
        Handle& h = handle(rows);
        if (h.kind != Kind::RowSet)
            return nullptr;
        auto& set = static_cast<RowSet&>(h);
        // An index outside the set answers null; for instance index 3 of a three-row set.
        return index >= 0 && std::size_t(index) < set.rows.size() ? set.rows[std::size_t(index)].get() : nullptr;
    });
}

void ResetStruct(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkResetStruct", [&](AdkErrorRec&) {
        Handle& h = handle(data);
        if (h.kind == Kind::Table) {
            resetCursor(static_cast<Cursor&>(h));
        } else if (h.kind == Kind::Row) {
            auto& r = static_cast<Record&>(h);
            clearCells(r);
            // A row that belongs to a document marks the owning cursor's rows dirty, as the other
            // row edits do.
            if (r.owner)
                r.owner->rowsDirty = true;
        } else {
            for (auto& r : static_cast<RowSet&>(h).rows)
                clearCells(*r);
        }
    });
}

void DeleteStruct(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkDeleteStruct", [&](AdkErrorRec&) {
        Handle& h = handle(data);
        if (h.kind == Kind::Row)
            throw ApiError{kBadHandle, h.table->number}; // belongs to its document or row set
        if (h.kind == Kind::Table)
            dropRows(static_cast<Cursor&>(h));
        else
            forgetRows(static_cast<RowSet&>(h).rows);
        // The handle leaves live before owned, since erasing it from owned destroys the object.
        S().live.erase(&h);
        S().owned.erase(&h);
    });
}

void LongToDate(AdkErrorRec* e, int32_t date, char** buffer, int32_t length)
{
    run(e, "AdkLongToDate", [&](AdkErrorRec&) {
        // Zero stands for no date and is let through as empty text; any other number must be a
        // valid date number.
        if (date != 0 && !IsValidDateNumber(date))
            throw ApiError{kBadDate};
        putText(buffer, length, date ? DateText(date) : "");
    });
}

void DateToLong(AdkErrorRec* e, const char* text, int32_t* date)
{
    run(e, "AdkDateToLong", [&](AdkErrorRec&) {
        if (date)
            *date = 0;
        const std::string t = trim(text ? text : "");
        if (t.empty())
            return;
        const auto v = ParseDate(t);
        if (!v)
            throw ApiError{kBadDate};
        if (date)
            *date = *v;
    });
}

void LongToDateTime(AdkErrorRec* e, int32_t dateTime, char** buffer, int32_t length)
{
    run(e, "AdkLongToDateTime", [&](AdkErrorRec&) { putText(buffer, length, dateTime ? DateTimeText(dateTime) : ""); });
}

void DateTimeToLong(AdkErrorRec* e, const char* text, int32_t* dateTime)
{
    run(e, "AdkDateTimeToLong", [&](AdkErrorRec&) {
        if (dateTime)
            *dateTime = 0;
        const std::string t = trim(text ? text : "");
        if (t.empty())
            return;
        const auto v = ParseDateTime(t);
        // The parsed value must also pass FitsDateTimeNumber before it is narrowed to 32 bits;
        // either failure answers kBadDate.
        if (!v || !FitsDateTimeNumber(*v))
            throw ApiError{kBadDate};
        if (dateTime)
            *dateTime = int32_t(*v);
    });
}

void GetStr(AdkErrorRec* e, AdkPtr data, int32_t field, char** buffer, int32_t length)
{
    run(e, "AdkGetStr", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = fieldOf(r, field);
        // Every field kind except None can be read as text; cellText formats the cell by the
        // field's definition.
        if (f.kind == FieldKind::None)
            wrongType(r, field);
        putText(buffer, length, Utf8ToAnsi(cellText(f, valueOf(r, field))));
    });
}

void GetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value)
{
    run(e, "AdkGetBool", [&](AdkErrorRec&) {
        Record& r = record(data);
        if (fieldOf(r, field).kind != FieldKind::Bool)
            wrongType(r, field);
        if (value)
            *value = valueOf(r, field).i ? 1 : 0;
    });
}

void GetData(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t element, AdkPtr* value)
{
    run(e, "AdkGetData", [&](AdkErrorRec&) {
        if (value)
            *value = nullptr;
        Record& r = record(data);
        fieldOf(r, field);
        // Only a document's rows field holds data: any other field, or a row or row set handle,
        // answers a wrong-type error.
        if (r.kind != Kind::Table || field != r.table->rowsField)
            wrongType(r, field);
        auto& c = static_cast<Cursor&>(r);
        // A document with no current record and no rows loaded has nothing to read; loadRows is
        // called only after this check.
        if (!c.current && !c.rowsLoaded)
            throw ApiError{kNothingToRead, r.table->number, field};
        loadRows(c);
        if (element < 0 || std::size_t(element) >= c.rows.size())
            throw ApiError{kNothingToRead, r.table->number, field};
        if (value)
            *value = c.rows[std::size_t(element)].get();
    });
}

void GetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double* value)
{
    run(e, "AdkGetDouble", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = fieldOf(r, field);
        const Cell& c = valueOf(r, field);
        double v = 0;
        if (f.kind == FieldKind::Float)
            v = c.d;
        else if (f.kind == FieldKind::Whole || f.kind == FieldKind::Integer)
            v = double(c.i);
        else
            wrongType(r, field);
        if (value)
            *value = v;
    });
}

void GetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value)
{
    run(e, "AdkGetDate", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = fieldOf(r, field);
        if (f.kind != FieldKind::Date && f.kind != FieldKind::DateTime)
            wrongType(r, field);
        if (value)
            *value = int32_t(valueOf(r, field).i);
    });
}

void SetStr(AdkErrorRec* e, AdkPtr data, int32_t field, const char* value)
{
    run(e, "AdkSetStr", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = writable(r, field);
        r.cells[std::size_t(field)] = cellFromText(r, f, AnsiToUtf8(value ? value : ""));
        touched(r, field);
    });
}

void SetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value)
{
    run(e, "AdkSetBool", [&](AdkErrorRec&) {
        Record& r = record(data);
        if (writable(r, field).kind != FieldKind::Bool)
            wrongType(r, field);
        r.cells[std::size_t(field)].i = value != 0;
        touched(r, field);
    });
}

void SetData(AdkErrorRec* e, AdkPtr data, int32_t field, AdkPtr value)
{
    run(e, "AdkSetData", [&](AdkErrorRec&) {
        Record& r = record(data);
        fieldOf(r, field);
        if (r.kind != Kind::Table || field != r.table->rowsField)
            wrongType(r, field);
        auto& c = static_cast<Cursor&>(r);
        Handle& h = handle(value);
        if (h.kind != Kind::RowSet || h.table->number != c.table->rowTable)
            wrongType(r, field);
        auto& set = static_cast<RowSet&>(h);
        // Rows are loaded first so the merge works on the document's real rows: a set of two
        // against a document of three gives rows 0 and 1 the set's set cells and removes row 2
        // below, while a set of four against two copies rows 2 and 3 whole, dirty flags included.
        loadRows(c);
        // Row k takes what was set in the row set's row k and keeps its other values.
        for (std::size_t k = 0; k < set.rows.size(); ++k) {
            const Record& src = *set.rows[k];
            if (k < c.rows.size()) {
                Record& dst = *c.rows[k];
                for (std::size_t n = 0; n < src.cells.size(); ++n)
                    if (src.dirty[n]) {
                        dst.cells[n] = src.cells[n];
                        dst.dirty[n] = 1;
                    }
            } else {
                auto row = newRow(src.table, &c);
                row->cells = src.cells;
                row->dirty = src.dirty;
                c.rows.push_back(std::move(row));
            }
        }
        // Rows dropped here leave live so their handles stop working; the rows vector owns them
        // and frees each on pop_back.
        while (c.rows.size() > set.rows.size()) {
            S().live.erase(c.rows.back().get());
            c.rows.pop_back();
        }
        c.rowsDirty = true;
        setRowCount(c, c.rows.size());
    });
}

void SetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double value)
{
    run(e, "AdkSetDouble", [&](AdkErrorRec&) {
        Record& r = record(data);
        const FieldDef& f = writable(r, field);
        Cell& c = r.cells[std::size_t(field)];
        // A Float field refuses infinities and NaN; Whole and Integer fields take only a value
        // wholeNumber can turn into an integer, else kBadValue.
        if (f.kind == FieldKind::Float) {
            if (!std::isfinite(value))
                throw ApiError{kBadValue, r.table->number, field};
            c.d = value;
        } else if (f.kind == FieldKind::Whole || f.kind == FieldKind::Integer) {
            const auto w = wholeNumber(value);
            if (!w)
                throw ApiError{kBadValue, r.table->number, field};
            c.i = *w;
        } else {
            wrongType(r, field);
        }
        touched(r, field);
    });
}

void SetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value)
{
    run(e, "AdkSetDate", [&](AdkErrorRec&) {
        Record& r = record(data);
        // Only Date fields: a DateTime field, though readable through AdkGetDate, answers a
        // wrong-type error here. Zero is stored as the empty date.
        if (writable(r, field).kind != FieldKind::Date)
            wrongType(r, field);
        if (value != 0 && !IsValidDateNumber(value))
            throw ApiError{kBadDate, r.table->number, field};
        r.cells[std::size_t(field)].i = value;
        touched(r, field);
    });
}

void GetType(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* type)
{
    run(e, "AdkGetType", [&](AdkErrorRec&) {
        const FieldDef& f = fieldOf(record(data), field);
        if (type)
            *type = f.apiType();
    });
}

void GetLength(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* length)
{
    run(e, "AdkGetLength", [&](AdkErrorRec&) {
        const FieldDef& f = fieldOf(record(data), field);
        int32_t n = 0;
        // Only Char and String report the catalogue's length; every other kind answers a fixed
        // width whatever the field.
        switch (f.kind) {
        case FieldKind::Char:
        case FieldKind::String: n = f.length; break;
        case FieldKind::Bool: n = 1; break;
        case FieldKind::Integer: n = 10; break;
        case FieldKind::Float:
        case FieldKind::Whole: n = 15; break;
        case FieldKind::Date: n = 10; break;
        case FieldKind::DateTime: n = 19; break;
        case FieldKind::None: n = 0; break;
        }
        if (length)
            *length = n;
    });
}

void GetDecimals(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* decimals)
{
    run(e, "AdkGetDecimals", [&](AdkErrorRec&) {
        const FieldDef& f = fieldOf(record(data), field);
        // Float fields report two decimals and every other kind none.
        if (decimals)
            *decimals = f.kind == FieldKind::Float ? 2 : 0;
    });
}

int32_t IsReadWrite(AdkPtr data, int32_t field)
{
    return runPlain<int32_t>("AdkIsReadWrite", 0, [&]() -> int32_t {
        // An unknown field number answers 0 just like a read-only field.
        const FieldDef* f = record(data).table->field(field);
        return f && !f->readOnly ? 1 : 0;
    });
}

void Add(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkAdd", [&](AdkErrorRec&) { add(cursor(data)); });
}

void Update(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkUpdate", [&](AdkErrorRec&) { update(cursor(data)); });
}

void Delete(AdkErrorRec* e, AdkPtr data)
{
    run(e, "AdkDelete", [&](AdkErrorRec&) { remove(cursor(data)); });
}

// The plain forms never load rows; the Ex forms load them when their last argument is nonzero.
void First(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkFirst", data, Move::First, false); }
void Last(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkLast", data, Move::Last, false); }
void Next(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkNext", data, Move::Next, false); }
void Previous(AdkErrorRec* e, AdkPtr data) { navigateCall(e, "AdkPrevious", data, Move::Previous, false); }
void Find(AdkErrorRec* e, AdkPtr data) { findCall(e, "AdkFind", data, false); }
void FirstEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { navigateCall(e, "AdkFirstEx", data, Move::First, rows != 0); }
void LastEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { navigateCall(e, "AdkLastEx", data, Move::Last, rows != 0); }
void NextEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { navigateCall(e, "AdkNextEx", data, Move::Next, rows != 0); }
void PreviousEx(AdkErrorRec* e, AdkPtr data, int32_t rows)
{
    navigateCall(e, "AdkPreviousEx", data, Move::Previous, rows != 0);
}
void FindEx(AdkErrorRec* e, AdkPtr data, int32_t rows) { findCall(e, "AdkFindEx", data, rows != 0); }
void Find2(AdkErrorRec* e, AdkPtr data, int32_t rows) { findCall(e, "AdkFind2", data, rows != 0); }

void DeleteRow(AdkErrorRec* e, AdkPtr data, int32_t row)
{
    run(e, "AdkDeleteRow", [&](AdkErrorRec&) {
        Cursor& c = cursor(data);
        if (!c.table->hasRows())
            throw ApiError{kNotSupported, c.table->number};
        loadRows(c);
        if (row < 0 || std::size_t(row) >= c.rows.size())
            throw ApiError{kNoSuchRow, c.table->number, c.table->rowsField};
        S().live.erase(c.rows[std::size_t(row)].get());
        // Erasing shifts later rows down: deleting row 1 of four leaves the old rows 2 and 3 as
        // rows 1 and 2.
        c.rows.erase(c.rows.begin() + row);
        c.rowsDirty = true;
        setRowCount(c, c.rows.size());
    });
}

void GetErrorText(AdkErrorRec* e, int32_t kind, char** buffer, int32_t length)
{
    // The record is the one to describe; this call reports nothing into it.
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An injected error here writes nothing at all, not even into the buffer.
    if (takeInjection("AdkGetErrorText"))
        return;
    // A null record is described as success with no table and no field.
    const AdkErrorRec r = e ? *e : AdkErrorRec{kOk, kNoTable, kNoField, 0, 0};
    std::string text;
    // The table name is given only for a table the catalogue knows, and the field only as its
    // number; otherwise the text stays empty.
    if (kind == ADK_ERRTEXT_MESSAGE)
        text = message(r.lRc);
    else if (kind == ADK_ERRTEXT_TABLE && r.lDbTable != kNoTable && TheCatalogue().table(r.lDbTable))
        text = TheCatalogue().table(r.lDbTable)->errorName();
    else if (kind == ADK_ERRTEXT_FIELD && r.lField != kNoField)
        text = std::to_string(r.lField);
    // The ApiError is swallowed because this call has no record of its own to report into.
    try {
        putText(buffer, length, Utf8ToAnsi(text));
    } catch (const ApiError&) {
        // no buffer: nothing to write into
    }
}

void SetSortOrder(AdkErrorRec* e, AdkPtr data, int32_t sortOrder)
{
    run(e, "AdkSetSortOrder", [&](AdkErrorRec&) {
        Cursor& c = cursor(data);
        // An order number the table does not define answers kBadSortOrder and leaves the current
        // order as it was.
        const SortDef* s = c.table->sort(sortOrder);
        if (!s)
            throw ApiError{kBadSortOrder, c.table->number};
        // The keyset is dropped only when the order really changes, so setting the current order
        // again keeps the existing keyset.
        if (s != c.sort) {
            c.sort = s;
            c.keysetValid = false;
        }
    });
}

void GetFieldName(AdkErrorRec* e, int32_t table, int32_t field, char** buffer, int32_t length)
{
    run(e, "AdkGetFieldName", [&](AdkErrorRec&) {
        const TableDef* t = TheCatalogue().table(table);
        if (!t)
            throw ApiError{kNoSuchTable};
        const FieldDef* f = t->field(field);
        if (!f)
            throw ApiError{kNoSuchField, table, field};
        // An unnamed field still gets its buffer cleared to empty text before kUnnamedField is
        // reported.
        putText(buffer, length, f->unnamed ? "" : Utf8ToAnsi(f->name));
        if (f->unnamed)
            throw ApiError{kUnnamedField, table, field};
    });
}

void GetAdmSize(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length)
{
    editionCall(e, "AdkGetAdmSize", edition, programName, length);
}

void GetAdmSizeEx(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length)
{
    editionCall(e, "AdkGetAdmSizeEx", edition, programName, length);
}

void GetVatpercentOnArticle(AdkErrorRec* e, const char* article, double* percent)
{
    run(e, "AdkGetVatpercentOnArticle", [&](AdkErrorRec&) {
        // Zeroed first, so any failure below leaves 0 in the output.
        if (percent)
            *percent = 0;
        const auto vat = lookup(1, "MOMSPROC", AnsiToUtf8(article ? article : ""));
        if (!vat)
            throw ApiError{kNotFound, 1};
        if (percent)
            *percent = vat->d;
    });
}

void GetCustomerPrice(AdkErrorRec* e, const char* customer, const char* article, double /*quantity*/,
                      int32_t /*useInvoiceDiscount*/, int32_t /*useRowDiscount*/, int32_t includingVat,
                      int32_t /*currency*/, double* price)
{
    // The article's price list price; the stand-in keeps no customer prices or discounts.
    run(e, "AdkGetCustomerPrice", [&](AdkErrorRec&) {
        if (price)
            *price = 0;
        // The customer must exist even though only the article decides the price.
        if (!lookup(0, "KUNDNR", AnsiToUtf8(customer ? customer : "")))
            throw ApiError{kNotFound, 0};
        const std::string art = AnsiToUtf8(article ? article : "");
        const auto p = lookup(1, "PRIS", art);
        if (!p)
            throw ApiError{kNotFound, 1};
        // Example: a price of 100 with a VAT percentage of 25 becomes 100 × 1.25 = 125. Quantity,
        // discounts and currency are not read.
        double v = p->d;
        if (includingVat)
            v *= 1.0 + lookup(1, "MOMSPROC", art).value_or(Cell{}).d / 100.0;
        if (price)
            *price = v;
    });
}

void GetVariant(AdkErrorRec* e, int32_t* edition, int32_t* unused, char** programName, int32_t length,
                char** /*commonFilesFolder: given by the caller, not read*/, int32_t /*commonLength*/)
{
    // Written outside the session lock and before the injected-error check, so it is 0 even when
    // the call then fails.
    if (unused)
        *unused = 0;
    editionCall(e, "AdkGetVariant", edition, programName, length);
}

void GetSie(AdkErrorRec* e, const char*, const char*, int32_t)
{
    run(e, "AdkGetSie", [&](AdkErrorRec&) { throw ApiError{kNotSupported}; });
}

void GetTimestampField(AdkErrorRec* e, AdkPtr data, int32_t* field)
{
    run(e, "AdkGetTimestampField", [&](AdkErrorRec&) {
        // -1 is left in the output when the table has no timestamp field and the call answers
        // kNoTimestamp.
        if (field)
            *field = -1;
        const TableDef& t = *record(data).table;
        if (t.timestampField < 0)
            throw ApiError{kNoTimestamp, t.number};
        if (field)
            *field = t.timestampField;
    });
}

void GetBookingYearId(AdkErrorRec* e, AdkPtr, int32_t, int32_t* id)
{
    // Set before run, so it is 0 whatever the call answers.
    if (id)
        *id = 0;
    run(e, "AdkGetBookingYearId", [&](AdkErrorRec&) { throw ApiError{kNotSupported}; });
}

void GetVersion(int32_t* major, int32_t* minor, int32_t fileMajor, int32_t fileMinor)
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The injection is consumed even when both outputs are null.
    const bool injected = takeInjection("AdkGetVersion").has_value();
    if (major)
        *major = injected ? 0 : fileMajor;
    if (minor)
        *minor = injected ? 0 : fileMinor;
}

void SetFilter(AdkErrorRec* e, AdkPtr data, int32_t field, const char* filter, int32_t /*flags*/)
{
    run(e, "AdkSetFilter", [&](AdkErrorRec&) {
        Cursor& c = cursor(data);
        const std::string text = AnsiToUtf8(filter ? filter : "");
        // The keyset is dropped before any check, so even a filter refused below discards the
        // cursor's keyset.
        c.keysetValid = false;
        if (text.empty()) {
            c.filter.reset();
            return;
        }
        const FieldDef& f = fieldOf(c, field);
        // Only the form "=value" is understood; for example "=1001" filters the field on 1001,
        // while "1001" answers kBadFilter.
        if (text.front() != '=')
            throw ApiError{kBadFilter, c.table->number, field};
        if (!f.hasColumn())
            wrongType(c, field);
        Filter flt;
        flt.field = field;
        // A value cellFromText refuses makes the filter match nothing rather than fail the call.
        try {
            flt.value = cellFromText(c, f, text.substr(1));
        } catch (const ApiError&) {
            flt.never = true; // no row can hold such a value
        }
        // A Date or DateTime filter on 0, the empty date, is marked as a null test; a
        // never-matching filter is not.
        flt.isNull = (f.kind == FieldKind::Date || f.kind == FieldKind::DateTime) && flt.value.i == 0 && !flt.never;
        c.filter = flt;
    });
}

void InjectError(const char* function, int32_t code)
{
    Session& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only one injection is held: a later call replaces both name and code.
    s.injectedFunction = plainName(function);
    s.injectedCode = code;
}

} // namespace adkstandin::api
