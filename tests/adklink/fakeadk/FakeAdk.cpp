// A small stand-in of the accounting program's API library for the binding's tests.
// Values live in memory per (record, field); dates are yyyymmdd numbers and date-times
// seconds since 2000-01-01. Test hooks script the next answer of a function, make its
// next call throw, and read back the log of calls. Variants leave exports out through
// OMIT_<name> definitions.
#include "standin/adk/include/adk_api.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

// C linkage and default visibility export the unmangled names that FakeAdkHooks and the binding
// look up with dlsym.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A data handle is the address of one of these. It carries only the table number, and its address
// keys the value maps.
struct Record {
    int32_t table;
};

// One pending answer for a function. hasText tells "no text" apart from an empty text, and fail
// makes the call throw.
struct Script {
    int32_t rc = 0;
    int32_t number = 0;
    std::string text;
    bool hasText = false;
    bool fail = false;
};

// A deque keeps the addresses of earlier elements stable on push_back, so every handle handed out
// stays valid. FakeAdkReset leaves it alone.
std::deque<Record> g_records;
// One pending script per function name. Scripting the same name again before it is called replaces
// the first script.
std::map<std::string, Script> g_scripts;
// Values are kept per (handle, field). Reading an unset key through operator[] inserts it and
// gives "", 0 or 0.0.
std::map<std::pair<void*, int32_t>, std::string> g_strings;
std::map<std::pair<void*, int32_t>, int32_t> g_numbers;
std::map<std::pair<void*, int32_t>, double> g_doubles;
// Each entry ends with ';', for example "AdkFirst;AdkDeleteRow(2);".
std::string g_log;

void log(const std::string& entry)
{
    g_log += entry;
    g_log += ';';
}

// The success state: code 0 with fixed table and field numbers. AdkGetData overwrites the two
// numbers, and scripted calls start from here and then take the scripted code.
void ok(AdkErrorRec* e)
{
    e->lRc = 0;
    e->lDbTable = 187;
    e->lField = 188;
    e->lFunction = 0;
    e->lProgramPart = 0;
}

// Copies at most length bytes and then writes a terminator, so the buffer needs length+1 bytes.
// For example, "Fel 12" with length 3 gives "Fel".
void putText(char** buffer, int32_t length, const std::string& s)
{
    const size_t n = s.size() < size_t(length) ? s.size() : size_t(length);
    std::memcpy(*buffer, s.data(), n);
    (*buffer)[n] = 0;
}

// Answers the scripted call of fn when one is set: the code, the number and the text.
bool scripted(const char* fn, AdkErrorRec* e, int32_t* number = nullptr, char** buffer = nullptr,
              int32_t length = 0)
{
    auto it = g_scripts.find(fn);
    if (it == g_scripts.end())
        return false;
    // Copied before erase, because erasing frees the map entry. Each script therefore answers one
    // call only.
    const Script s = it->second;
    g_scripts.erase(it);
    // A throw happens before the error record is touched, so the caller sees only the exception.
    if (s.fail)
        throw std::runtime_error(std::string("fake failure in ") + fn);
    if (e) {
        ok(e);
        e->lRc = s.rc;
    }
    if (number)
        *number = s.number;
    // The text is written only when the script has one, so a script without text leaves the
    // caller's buffer as it was.
    if (buffer && s.hasText)
        putText(buffer, length, s.text);
    return true;
}

std::pair<void*, int32_t> key(AdkPtr d, int32_t field) { return {d, field}; }

// Days since 1970-01-01 of a civil date and back.
long daysFromCivil(long y, long m, long d)
{
    // Counts years from March, so that a leap day falls at the end of the counted year. Tracing
    // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468
    // = 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, long& y, long& m, long& d)
{
    // The inverse of daysFromCivil; for example, 10957 gives 2000, 1, 1.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

// 10957, which is 30 years of 365 days plus 7 leap days.
const long kEpoch2000 = daysFromCivil(2000, 1, 1);

// Shared body of the record operations that take only a handle: log the name, then the scripted
// answer or success. The handle is not used.
void dataOp(const char* fn, AdkErrorRec* e, AdkPtr)
{
    log(fn);
    if (!scripted(fn, e))
        ok(e);
}

// Like dataOp, but the one number argument goes into the log entry, as in "AdkFindEx(3)".
void dataOpEx(const char* fn, AdkErrorRec* e, AdkPtr, int32_t flag)
{
    log(std::string(fn) + "(" + std::to_string(flag) + ")");
    if (!scripted(fn, e))
        ok(e);
}

} // namespace

// --- Test hooks ----------------------------------------------------------------------

FAKE_EXPORT void FakeAdkReset()
{
    // Clears scripts, values and the log. Records are kept, so handles from earlier cases do not
    // dangle.
    g_scripts.clear();
    g_strings.clear();
    g_numbers.clear();
    g_doubles.clear();
    g_log.clear();
}

FAKE_EXPORT void FakeAdkScript(const char* fn, int32_t rc, int32_t number, const char* text)
{
    Script s;
    s.rc = rc;
    s.number = number;
    s.hasText = text != nullptr;
    if (text)
        s.text = text;
    g_scripts[fn] = s;
}

FAKE_EXPORT void FakeAdkFail(const char* fn)
{
    Script s;
    // A failing script uses only fail; rc, number and text are left at their defaults.
    s.fail = true;
    g_scripts[fn] = s;
}

// The pointer is valid until the log next changes.
FAKE_EXPORT const char* FakeAdkLog() { return g_log.c_str(); }

FAKE_EXPORT void FakeAdkClearLog() { g_log.clear(); }

// --- Company -------------------------------------------------------------------------

FAKE_EXPORT void AdkOpen(AdkErrorRec* e, const char* sys, const char* company)
{
    log(std::string("AdkOpen(") + sys + "," + company + ")");
    if (!scripted("AdkOpen", e))
        ok(e);
}

#ifndef OMIT_AdkOpenEx
FAKE_EXPORT void AdkOpenEx(AdkErrorRec* e, const char* sys, const char* company, int32_t logging)
{
    log(std::string("AdkOpenEx(") + sys + "," + company + "," + std::to_string(logging) + ")");
    if (!scripted("AdkOpenEx", e))
        ok(e);
}
#endif

#ifndef OMIT_AdkOpen2
FAKE_EXPORT void AdkOpen2(AdkErrorRec* e, const char* sys, const char* company, const char* user, const char* pwd)
{
    log(std::string("AdkOpen2(") + sys + "," + company + "," + user + "," + pwd + ")");
    if (!scripted("AdkOpen2", e))
        ok(e);
}
#endif

#ifndef OMIT_AdkClose
FAKE_EXPORT int32_t AdkClose()
{
    // There is no error record, so a scripted code or number is used up but has no effect; only a
    // scripted failure shows. The call always returns 0.
    log("AdkClose");
    scripted("AdkClose", nullptr);
    return 0;
}
#endif

// --- Data structures -----------------------------------------------------------------

FAKE_EXPORT AdkPtr AdkCreateData(int32_t table)
{
    // Not logged, unlike AdkCreateDataRow.
    g_records.push_back({table});
    return &g_records.back();
}

FAKE_EXPORT AdkPtr AdkCreateDataRow(int32_t table, int32_t rows)
{
    log("AdkCreateDataRow(" + std::to_string(table) + "," + std::to_string(rows) + ")");
    g_records.push_back({table});
    return &g_records.back();
}

FAKE_EXPORT AdkPtr AdkGetDataRow(AdkPtr rows, int32_t index)
{
    // Each call makes a new record of the rows' table, whatever the index. Two calls with the same
    // index give different handles with separate values.
    g_records.push_back({static_cast<Record*>(rows)->table});
    log("AdkGetDataRow(" + std::to_string(index) + ")");
    return &g_records.back();
}

// Neither resetting nor deleting a structure removes its record or its stored values.
FAKE_EXPORT void AdkResetStruct(AdkErrorRec* e, AdkPtr d) { dataOp("AdkResetStruct", e, d); }
FAKE_EXPORT void AdkDeleteStruct(AdkErrorRec* e, AdkPtr d) { dataOp("AdkDeleteStruct", e, d); }

// --- Dates ---------------------------------------------------------------------------

FAKE_EXPORT void AdkLongToDate(AdkErrorRec* e, int32_t date, char** buffer, int32_t length)
{
    log("AdkLongToDate(" + std::to_string(date) + ")");
    if (scripted("AdkLongToDate", e, nullptr, buffer, length))
        return;
    ok(e);
    char text[32];
    // The number is read as yyyymmdd. For example, 123 gives "0000-01-23".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    putText(buffer, length, text);
}

FAKE_EXPORT void AdkDateToLong(AdkErrorRec* e, const char* text, int32_t* date)
{
    log(std::string("AdkDateToLong(") + text + ")");
    if (scripted("AdkDateToLong", e, date))
        return;
    ok(e);
    int y, m, d;
    char rest;
    // Needs exactly ten characters and three numbers. A longer text fails the length check, and a
    // shorter one reaches the end before %c matches.
    if (std::strlen(text) == 10 && std::sscanf(text, "%4d-%2d-%2d%c", &y, &m, &d, &rest) == 3) {
        *date = y * 10000 + m * 100 + d;
    } else {
        *date = 0;
        // A text that does not parse gives date 0 and code 208, on top of ok's table and field
        // numbers.
        e->lRc = 208;
    }
}

FAKE_EXPORT void AdkLongToDateTime(AdkErrorRec* e, int32_t value, char** buffer, int32_t length)
{
    log("AdkLongToDateTime(" + std::to_string(value) + ")");
    if (scripted("AdkLongToDateTime", e, nullptr, buffer, length))
        return;
    ok(e);
    long y, m, d;
    // For example, 90061 is 1 day and 3661 seconds after the epoch, which gives the day after
    // 2000-01-01 at 01:01:01.
    civilFromDays(kEpoch2000 + value / 86400, y, m, d);
    const int s = value % 86400;
    char text[96];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02d:%02d:%02d", y, m, d, s / 3600, s / 60 % 60, s % 60);
    putText(buffer, length, text);
}

FAKE_EXPORT void AdkDateTimeToLong(AdkErrorRec* e, const char* text, int32_t* value)
{
    log(std::string("AdkDateTimeToLong(") + text + ")");
    if (scripted("AdkDateTimeToLong", e, value))
        return;
    ok(e);
    int y, m, d, h, n, s;
    // Only the six numbers are checked here; there is no length test as in AdkDateToLong.
    if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d", &y, &m, &d, &h, &n, &s) == 6) {
        *value = int32_t((daysFromCivil(y, m, d) - kEpoch2000) * 86400 + h * 3600 + n * 60 + s);
    } else {
        *value = 0;
        e->lRc = 208;
    }
}

// --- Fields --------------------------------------------------------------------------

FAKE_EXPORT void AdkGetStr(AdkErrorRec* e, AdkPtr d, int32_t field, char** buffer, int32_t length)
{
    // Reads are not logged, so the log shows only the calls that write or move records.
    if (scripted("AdkGetStr", e, nullptr, buffer, length))
        return;
    ok(e);
    putText(buffer, length, g_strings[key(d, field)]);
}

FAKE_EXPORT void AdkSetStr(AdkErrorRec* e, AdkPtr d, int32_t field, const char* value)
{
    log(std::string("AdkSetStr(") + std::to_string(field) + "," + value + ")");
    if (!scripted("AdkSetStr", e)) {
        ok(e);
        // A value is stored only when no script answers the call, so a scripted error leaves the
        // old value in place.
        g_strings[key(d, field)] = value;
    }
}

FAKE_EXPORT void AdkGetBool(AdkErrorRec* e, AdkPtr d, int32_t field, int32_t* value)
{
    if (!scripted("AdkGetBool", e, value)) {
        ok(e);
        *value = g_numbers[key(d, field)];
    }
}

FAKE_EXPORT void AdkSetBool(AdkErrorRec* e, AdkPtr d, int32_t field, int32_t value)
{
    log("AdkSetBool(" + std::to_string(field) + "," + std::to_string(value) + ")");
    if (!scripted("AdkSetBool", e)) {
        ok(e);
        g_numbers[key(d, field)] = value;
    }
}

// The error record names the record's table and the field, so that the table's name
// can be asked for through it.
FAKE_EXPORT void AdkGetData(AdkErrorRec* e, AdkPtr d, int32_t field, int32_t element, AdkPtr* value)
{
    log("AdkGetData(" + std::to_string(field) + "," + std::to_string(element) + ")");
    if (scripted("AdkGetData", e))
        return;
    ok(e);
    e->lDbTable = static_cast<Record*>(d)->table;
    e->lField = field;
    // Each call adds a new record of the parent's table, so repeated reads of the same field give
    // distinct handles.
    g_records.push_back({static_cast<Record*>(d)->table});
    *value = &g_records.back();
}

// Only logged; the handle passed in is not stored.
FAKE_EXPORT void AdkSetData(AdkErrorRec* e, AdkPtr, int32_t field, AdkPtr)
{
    log("AdkSetData(" + std::to_string(field) + ")");
    if (!scripted("AdkSetData", e))
        ok(e);
}

FAKE_EXPORT void AdkGetDouble(AdkErrorRec* e, AdkPtr d, int32_t field, double* value)
{
    if (!scripted("AdkGetDouble", e)) {
        ok(e);
        *value = g_doubles[key(d, field)];
    }
}

FAKE_EXPORT void AdkSetDouble(AdkErrorRec* e, AdkPtr d, int32_t field, double value)
{
    if (!scripted("AdkSetDouble", e)) {
        ok(e);
        g_doubles[key(d, field)] = value;
    }
}

FAKE_EXPORT void AdkGetDate(AdkErrorRec* e, AdkPtr d, int32_t field, int32_t* value)
{
    log("AdkGetDate(" + std::to_string(field) + ")");
    if (!scripted("AdkGetDate", e, value)) {
        ok(e);
        *value = g_numbers[key(d, field)];
    }
}

FAKE_EXPORT void AdkSetDate(AdkErrorRec* e, AdkPtr d, int32_t field, int32_t value)
{
    log("AdkSetDate(" + std::to_string(field) + "," + std::to_string(value) + ")");
    if (!scripted("AdkSetDate", e)) {
        ok(e);
        g_numbers[key(d, field)] = value;
    }
}

FAKE_EXPORT void AdkGetType(AdkErrorRec* e, AdkPtr, int32_t, int32_t* type)
{
    if (!scripted("AdkGetType", e, type)) {
        ok(e);
        *type = 1;
    }
}

FAKE_EXPORT void AdkGetLength(AdkErrorRec* e, AdkPtr, int32_t, int32_t* length)
{
    if (!scripted("AdkGetLength", e, length)) {
        ok(e);
        *length = 10;
    }
}

FAKE_EXPORT void AdkGetDecimals(AdkErrorRec* e, AdkPtr, int32_t, int32_t* decimals)
{
    // Cannot be scripted and always answers 0.
    ok(e);
    *decimals = 0;
}

// Field 1 answers 1, field 2 answers 2 (any non-zero counts), others 0.
FAKE_EXPORT int32_t AdkIsReadWrite(AdkPtr, int32_t field) { return field == 1 || field == 2 ? field : 0; }

// --- Records -------------------------------------------------------------------------

FAKE_EXPORT void AdkAdd(AdkErrorRec* e, AdkPtr d) { dataOp("AdkAdd", e, d); }
FAKE_EXPORT void AdkUpdate(AdkErrorRec* e, AdkPtr d) { dataOp("AdkUpdate", e, d); }
FAKE_EXPORT void AdkFirst(AdkErrorRec* e, AdkPtr d) { dataOp("AdkFirst", e, d); }
FAKE_EXPORT void AdkLast(AdkErrorRec* e, AdkPtr d) { dataOp("AdkLast", e, d); }
FAKE_EXPORT void AdkDelete(AdkErrorRec* e, AdkPtr d) { dataOp("AdkDelete", e, d); }
FAKE_EXPORT void AdkFind(AdkErrorRec* e, AdkPtr d) { dataOp("AdkFind", e, d); }
FAKE_EXPORT void AdkNext(AdkErrorRec* e, AdkPtr d) { dataOp("AdkNext", e, d); }
FAKE_EXPORT void AdkPrevious(AdkErrorRec* e, AdkPtr d) { dataOp("AdkPrevious", e, d); }
// The number each of these takes is logged, but it changes nothing else.
FAKE_EXPORT void AdkDeleteRow(AdkErrorRec* e, AdkPtr d, int32_t row) { dataOpEx("AdkDeleteRow", e, d, row); }
FAKE_EXPORT void AdkFindEx(AdkErrorRec* e, AdkPtr d, int32_t f) { dataOpEx("AdkFindEx", e, d, f); }
FAKE_EXPORT void AdkNextEx(AdkErrorRec* e, AdkPtr d, int32_t f) { dataOpEx("AdkNextEx", e, d, f); }
FAKE_EXPORT void AdkPreviousEx(AdkErrorRec* e, AdkPtr d, int32_t f) { dataOpEx("AdkPreviousEx", e, d, f); }
FAKE_EXPORT void AdkFirstEx(AdkErrorRec* e, AdkPtr d, int32_t f) { dataOpEx("AdkFirstEx", e, d, f); }
FAKE_EXPORT void AdkLastEx(AdkErrorRec* e, AdkPtr d, int32_t f) { dataOpEx("AdkLastEx", e, d, f); }
FAKE_EXPORT void AdkFind2(AdkErrorRec* e, AdkPtr d, int32_t f) { dataOpEx("AdkFind2", e, d, f); }
FAKE_EXPORT void AdkSetSortOrder(AdkErrorRec* e, AdkPtr d, int32_t n) { dataOpEx("AdkSetSortOrder", e, d, n); }

#ifndef OMIT_AdkSetFilter
// Logs the field, the filter text and the flags; no records are filtered.
FAKE_EXPORT void AdkSetFilter(AdkErrorRec* e, AdkPtr, int32_t field, const char* filter, int32_t flags)
{
    log("AdkSetFilter(" + std::to_string(field) + "," + filter + "," + std::to_string(flags) + ")");
    if (!scripted("AdkSetFilter", e))
        ok(e);
}
#endif

// --- Texts of errors and fields ------------------------------------------------------

// Message: "Fel <code>", with an ANSI text for 1234 and 150 characters for 9999.
// Table: KUND.DBF (0), FAKTURA.DBF (6), no name (50), a name without extension in a
// folder with a dot (77), TABELL<n>.DBF otherwise. Field: NAMN (500), no text (501),
// otherwise the number.
FAKE_EXPORT void AdkGetErrorText(AdkErrorRec* e, int32_t kind, char** buffer, int32_t length)
{
    // Cannot be scripted. It reads the code, table and field from the record it is given and
    // leaves them unchanged.
    std::string text;
    switch (kind) {
    case ADK_ERRTEXT_MESSAGE:
        // Code 9999 gives 150 characters, so the caller's length limit decides how much arrives.
        text = e->lRc == 1234 ? "V\xE4rdet \xE4r ogiltigt"
               : e->lRc == 9999 ? std::string(150, 'x')
                                : "Fel " + std::to_string(e->lRc);
        break;
    case ADK_ERRTEXT_TABLE:
        text = e->lDbTable == 0 ? "KUND.DBF"
               : e->lDbTable == 6 ? "FAKTURA.DBF"
               : e->lDbTable == 50 ? ""
               : e->lDbTable == 77 ? "C:\\FTG.1\\ARTIKEL"
                                   : "TABELL" + std::to_string(e->lDbTable) + ".DBF";
        break;
    case ADK_ERRTEXT_FIELD:
        text = e->lField == 500 ? "NAMN" : e->lField == 501 ? "" : std::to_string(e->lField);
        break;
    }
    putText(buffer, length, text);
}

FAKE_EXPORT void AdkGetFieldName(AdkErrorRec* e, int32_t table, int32_t field, char** buffer, int32_t length)
{
    // With no script, the name is "F<table>_<field>"; for example, table 6, field 3 gives "F6_3".
    if (scripted("AdkGetFieldName", e, nullptr, buffer, length))
        return;
    ok(e);
    putText(buffer, length, "F" + std::to_string(table) + "_" + std::to_string(field));
}

// --- Program -------------------------------------------------------------------------

// The program name is longer than the 50 characters a caller takes.
FAKE_EXPORT void AdkGetAdmSize(AdkErrorRec* e, int32_t* edition, char** name, int32_t length)
{
    // Edition 1. Below, AdkGetAdmSizeEx answers edition 3 and AdkGetVariant edition 4, each with
    // its own name.
    ok(e);
    *edition = 1;
    putText(name, length, "Visma Administration 2000 med ett programnamn som \xE4r l\xE4ngre \xE4n femtio tecken");
}

FAKE_EXPORT void AdkGetAdmSizeEx(AdkErrorRec* e, int32_t* edition, char** name, int32_t length)
{
    ok(e);
    *edition = 3;
    putText(name, length, "Visma Administration 500");
}

FAKE_EXPORT void AdkGetVariant(AdkErrorRec* e, int32_t* edition, int32_t* unused, char** name, int32_t length,
                               char** common, int32_t commonLength)
{
    // Logs commonLength raw bytes from the caller's buffer, so that many bytes must be readable
    // there.
    log("AdkGetVariant(" + std::string(*common, size_t(commonLength)) + ")");
    ok(e);
    *edition = 4;
    *unused = 1;
    putText(name, length, "Visma F\xF6rening");
}

#ifndef OMIT_AdkGetSie
// Ignores its arguments and reports success.
FAKE_EXPORT void AdkGetSie(AdkErrorRec* e, const char*, const char*, int32_t) { ok(e); }
#endif

FAKE_EXPORT void AdkGetTimestampField(AdkErrorRec* e, AdkPtr, int32_t* field)
{
    // Always field 94, whatever the handle.
    ok(e);
    *field = 94;
}

FAKE_EXPORT void AdkGetBookingYearId(AdkErrorRec* e, AdkPtr, int32_t, int32_t* id)
{
    ok(e);
    *id = 0;
}

#ifndef OMIT_AdkGetVersion
// Answers 19.2 and takes no error record.
FAKE_EXPORT void AdkGetVersion(int32_t* major, int32_t* minor)
{
    *major = 19;
    *minor = 2;
}
#endif

FAKE_EXPORT void AdkGetVatpercentOnArticle(AdkErrorRec* e, const char* article, double* percent)
{
    log(std::string("AdkGetVatpercentOnArticle(") + article + ")");
    ok(e);
    *percent = 25.0;
}

FAKE_EXPORT void AdkGetCustomerPrice(AdkErrorRec* e, const char* customer, const char* article, double quantity,
                                     int32_t invoiceDiscount, int32_t rowDiscount, int32_t includingVat,
                                     int32_t currency, double* price)
{
    // The quantity is logged as a truncated integer. For example, quantity 2.5 logs 2, and the
    // price below is 25.
    log(std::string("AdkGetCustomerPrice(") + customer + "," + article + "," + std::to_string(int(quantity)) + ","
        + std::to_string(invoiceDiscount) + "," + std::to_string(rowDiscount) + "," + std::to_string(includingVat)
        + "," + std::to_string(currency) + ")");
    ok(e);
    *price = quantity * 10;
}
