/*
 * Loads the accounting program's API library at run time and wraps its exported functions as calls
 * that take and return Qt types. LoadAdkDll reads the library's file version, enforces a required
 * version, opens the library and fills a process-wide table with entry points, asking for later
 * groups only when the version is high enough. Each wrapper fetches its entry through entry(),
 * which throws rather than call a null pointer. It converts QString arguments to ANSI bytes and
 * reads text results from fixed buffers. It runs inside checked or guarded, which turn a
 * platform::Exception into an EAdkException headed with the wrapper's name. LoadAdkDll must
 * succeed before any wrapper is called; UnloadAdkDll empties the table again.
 */
#include "adklink/AdkLib.h"

#include "platform/Ansi.h"
#include "platform/FileVersion.h"
#include "platform/Format.h"
#include "foundation/WinUtil.h"

#include <QFile>
#include <array>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>

using platform::Exception;
using platform::Format;
using platform::TDateTime;

namespace adk {

namespace {

// Size of both the name table and the entry-point table; both are indexed by the integer value of
// a TAdkProc.
constexpr int kProcCount = int(TAdkProc::Count);

// Decorated export names, in TAdkProc order; plainName strips the leading underscore and the "@n"
// suffix before dlsym is asked.
constexpr std::array<const char*, kProcCount> kProcNames = {
    "_AdkOpen@8", "_AdkOpenEx@12", "_AdkClose@0", "_AdkCreateData@4", "_AdkCreateDataRow@8",
    "_AdkGetDataRow@8", "_AdkResetStruct@4", "_AdkDeleteStruct@4", "_AdkLongToDate@12",
    "_AdkDateToLong@8", "_AdkGetStr@16", "_AdkGetBool@12", "_AdkGetData@16", "_AdkGetDouble@12",
    "_AdkGetDate@12", "_AdkSetStr@12", "_AdkSetBool@12", "_AdkSetData@12", "_AdkSetDouble@16",
    "_AdkSetDate@12", "_AdkGetType@12", "_AdkGetLength@12", "_AdkGetDecimals@12",
    "_AdkIsReadWrite@8", "_AdkAdd@4", "_AdkUpdate@4", "_AdkFirst@4", "_AdkLast@4",
    "_AdkDelete@4", "_AdkDeleteRow@8", "_AdkFind@4", "_AdkNext@4", "_AdkPrevious@4",
    "_AdkGetErrorText@16", "_AdkSetSortOrder@8", "_AdkGetFieldName@16", "_AdkGetAdmSize@12",
    "_AdkGetAdmSizeEx@12", "_AdkFindEx@8", "_AdkNextEx@8", "_AdkPreviousEx@8", "_AdkFirstEx@8",
    "_AdkLastEx@8", "_AdkGetVatpercentOnArticle@8", "_AdkGetCustomerPrice@36",
    "_AdkGetVariant@20", "_AdkGetSie@16", "_AdkFind2@8", "_AdkLongToDateTime@12",
    "_AdkDateTimeToLong@8", "_AdkGetTimestampField@8", "_AdkGetBookingYearId@12",
    "_AdkGetVersion@8", "_AdkOpen2@16", "_AdkSetFilter@16",
};

// One entry point to bind and the lowest packed library version that must provide it.
struct Resolve {
    TAdkProc proc;
    // Zero sets no lower bound; GetAdkProc returns null for a library older than this instead of
    // failing.
    quint32 minVersion;
};

// The major number sits in the upper 16 bits and the minor in the lower, as GetAdkProc's message
// shows by printing MinVersion >> 16 and MinVersion & 0xFFFF; v44 prints as 4.4.
constexpr quint32 v42 = AdkPackedVersion(4, 2);
constexpr quint32 v44 = AdkPackedVersion(4, 4);

// In the order the library is asked for them; the type query is asked twice, as the
// accounting program's own loader does.
const std::initializer_list<Resolve> kBaseExports = {
    {TAdkProc::AdkOpen, 0}, {TAdkProc::AdkOpenEx, v42}, {TAdkProc::AdkClose, 0},
    {TAdkProc::AdkCreateData, 0}, {TAdkProc::AdkCreateDataRow, 0}, {TAdkProc::AdkGetDataRow, 0},
    {TAdkProc::AdkResetStruct, v42}, {TAdkProc::AdkDeleteStruct, 0}, {TAdkProc::AdkLongToDate, 0},
    {TAdkProc::AdkDateToLong, 0}, {TAdkProc::AdkGetStr, 0}, {TAdkProc::AdkGetBool, 0},
    {TAdkProc::AdkGetData, 0}, {TAdkProc::AdkGetDouble, 0}, {TAdkProc::AdkGetDate, 0},
    {TAdkProc::AdkSetStr, 0}, {TAdkProc::AdkSetBool, 0}, {TAdkProc::AdkSetData, 0},
    {TAdkProc::AdkSetDouble, 0}, {TAdkProc::AdkSetDate, 0}, {TAdkProc::AdkGetType, 0},
    {TAdkProc::AdkGetType, 0}, {TAdkProc::AdkGetLength, 0}, {TAdkProc::AdkGetDecimals, 0},
    {TAdkProc::AdkIsReadWrite, 0}, {TAdkProc::AdkAdd, 0}, {TAdkProc::AdkUpdate, 0},
    {TAdkProc::AdkFirst, 0}, {TAdkProc::AdkLast, 0}, {TAdkProc::AdkDelete, 0},
    {TAdkProc::AdkDeleteRow, 0}, {TAdkProc::AdkFind, 0}, {TAdkProc::AdkNext, 0},
    {TAdkProc::AdkPrevious, 0}, {TAdkProc::AdkGetErrorText, 0}, {TAdkProc::AdkSetSortOrder, 0},
    {TAdkProc::AdkGetFieldName, 0}, {TAdkProc::AdkGetAdmSize, 0}, {TAdkProc::AdkGetAdmSizeEx, v42},
    {TAdkProc::AdkFindEx, v44}, {TAdkProc::AdkNextEx, v44}, {TAdkProc::AdkPreviousEx, v44},
    {TAdkProc::AdkFirstEx, v44}, {TAdkProc::AdkLastEx, v44},
    {TAdkProc::AdkGetVatpercentOnArticle, v44}, {TAdkProc::AdkGetCustomerPrice, v44},
};
// Libraries after 5.0.0.0.
const std::initializer_list<Resolve> kGroup50 = {
    {TAdkProc::AdkGetVariant, 0}, {TAdkProc::AdkGetSie, 0},
};
// Libraries after 5.1.
const std::initializer_list<Resolve> kGroup51 = {
    {TAdkProc::AdkFind2, 0}, {TAdkProc::AdkLongToDateTime, 0}, {TAdkProc::AdkDateTimeToLong, 0},
    {TAdkProc::AdkGetTimestampField, 0}, {TAdkProc::AdkGetBookingYearId, 0},
    {TAdkProc::AdkGetVersion, 0},
};

// Process-wide: one library for every company connection of the process.
struct Binding {
    // Non-null exactly while a library is open; entry() and GetAdkProc use it to tell "not loaded"
    // from "entry missing".
    void* handle = nullptr;
    // Packed major and minor from the file version, or kAdkNoVersion when the file had none;
    // compared against each Resolve.minVersion.
    quint32 version = 0;
    QString versionText;
    // Null for every entry that is unresolved, below its minimum version or absent, so
    // AdkProcAssigned can test availability.
    std::array<void*, kProcCount> procs{};
    // The dlerror text of the last failed dlopen, or empty after a successful one.
    QString loadError;

    // Forgets the handle and every entry point, but leaves version, its text and the load error as
    // they were.
    void clear()
    {
        handle = nullptr;
        procs.fill(nullptr);
    }
};

// A function-local static, created on first use and shared by every caller in the process.
Binding& binding()
{
    static Binding b;
    return b;
}

// Example: "_AdkOpen@8" loses the underscore, then everything from "@", giving "AdkOpen"; a name
// without "@" is only stripped of the underscore.
QString plainName(const QString& decorated)
{
    QString name = decorated;
    if (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    return at >= 0 ? name.left(at) : name;
}

// An absent entry point is a failure of the call, never a jump through null.
template <class Fn>
Fn entry(TAdkProc proc)
{
    // Looks the entry up by its enum value; the cast below relies on the caller naming the
    // function type that matches that entry.
    const Binding& b = binding();
    void* f = b.procs[int(proc)];
    // Two different texts: one when no library is open at all, one when the library is open but
    // this entry was not bound.
    if (!f) {
        if (!b.handle)
            throw Exception(Format("Visma Integration (Adk.dll) är inte inläst: %s kan inte anropas.",
                                   {AdkProcName(proc)}));
        throw Exception(Format("Funktionen %s finns inte i den inlästa Adk.dll.", {AdkProcName(proc)}));
    }
    return reinterpret_cast<Fn>(f);
}

// Runs a wrapper's conversions and call; a platform::Exception becomes EAdkException
// "<head>\r\n\r\n<message><tail>", every other exception passes unchanged. The texts are
// made only on failure: a wrapper runs once per field of every row read.
template <class F, class Head, class Tail>
auto guardedBy(Head&& head, F&& body, Tail&& tail) -> decltype(body())
{
    // body runs once; head and tail are callables so their texts are built only when the catch is
    // taken.
    try {
        return body();
    } catch (const Exception& e) {
        // Only platform::Exception is caught here, so an EAdkException already thrown inside body
        // is not wrapped a second time.
        throw EAdkException(head() + QStringLiteral("\r\n\r\n") + e.message() + tail());
    }
}

// For fixed texts that already exist; wraps them in callables that just return them.
template <class F>
auto guarded(const QString& head, F&& body, const QString& tail = QString()) -> decltype(body())
{
    return guardedBy([&] { return head; }, std::forward<F>(body), [&] { return tail; });
}

// Heading "Error occured in <wrapper>:" with an empty tail; the wrapper name must be a Latin-1
// literal.
template <class F>
auto checked(const char* wrapper, F&& body) -> decltype(body())
{
    return guardedBy([wrapper] { return QStringLiteral("Error occured in %1:").arg(QLatin1String(wrapper)); },
                     std::forward<F>(body), [] { return QString(); });
}

// A text result: the library writes into Size + 1 bytes through a pointer to them.
template <int Size>
struct TextBuffer {
    // Zero-filled, one byte longer than the length passed to the library, so a full Size-byte
    // write still leaves a terminator.
    char data[Size + 1] = {};
    // The library receives the address of this pointer, not of the buffer itself.
    char* ptr = data;
    // strnlen stops at the first zero or at Size bytes, whichever comes first, so the text never
    // runs past the buffer.
    QString text() const { return platform::AnsiToString(data, qsizetype(strnlen(data, Size))); }
};
constexpr int kTextLength = 200;
constexpr int kProgramNameLength = 50;
constexpr int kErrorTextLength = 100;

// Every text argument passes through here; the returned byte array must outlive the call that uses
// its constData().
QByteArray ansi(const QString& s) { return platform::StringToAnsi(s); }

// Year, month and day in characters 1-4, 6-7 and 9-10; a part that is no number counts
// 0 and an impossible date gives 0.
TDateTime dateFromText(const QString& t)
{
    // platform::Copy counts from 1, so a text laid out as yyyy-mm-dd yields year, month and day; a
    // date TryEncodeDate rejects becomes 0.0.
    const int y = platform::StrToIntDef(platform::Copy(t, 1, 4), 0);
    const int m = platform::StrToIntDef(platform::Copy(t, 6, 2), 0);
    const int d = platform::StrToIntDef(platform::Copy(t, 9, 2), 0);
    return platform::TryEncodeDate(y, m, d).value_or(0.0);
}

TDateTime timeFromText(const QString& t)
{
    // Hours, minutes and seconds sit in characters 12-13, 15-16 and 18-19, after the date and a
    // separator; hour 24 or minute 60 makes the whole time 0.0, not just that part.
    const int h = platform::StrToIntDef(platform::Copy(t, 12, 2), 0);
    const int n = platform::StrToIntDef(platform::Copy(t, 15, 2), 0);
    const int s = platform::StrToIntDef(platform::Copy(t, 18, 2), 0);
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59)
        return 0.0;
    return platform::EncodeTime(h, n, s, 0);
}

void dataOp(const char* wrapper, TAdkProc proc, AdkErrorRec& err, const TAdkData& data)
{
    // Shared body of the record operations that take only an error record and a data handle.
    checked(wrapper, [&] { entry<PFN_AdkDataOp>(proc)(&err, data.Ptr); });
}

void dataOpEx(const char* wrapper, TAdkProc proc, AdkErrorRec& err, const TAdkData& data, int32_t flag)
{
    checked(wrapper, [&] { entry<PFN_AdkDataOpEx>(proc)(&err, data.Ptr, flag); });
}

void admSize(const char* wrapper, TAdkProc proc, AdkErrorRec& err, int32_t& edition, QString& name)
{
    // Copies into the caller's outputs only after the library call returns; if entry() throws,
    // Edition and the name keep their old values.
    checked(wrapper, [&] {
        int32_t e = 0;
        TextBuffer<kProgramNameLength> buf;
        entry<PFN_AdkGetAdmSize>(proc)(&err, &e, &buf.ptr, kProgramNameLength);
        edition = e;
        name = buf.text();
    });
}

QString withoutExtension(const QString& fileName)
{
    // Scans backwards for the last dot, but stops at a separator or drive colon, so "CUSTOMER.DBF"
    // gives "CUSTOMER" while "dir.x\file" stays whole.
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName[i];
        if (c == QLatin1Char('.'))
            return fileName.left(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            break;
    }
    return fileName;
}

// GetAdkProc may throw for a missing entry; entries already stored by this loop stay in the table
// until the caller clears it.
void resolveAll(const std::initializer_list<Resolve>& exports)
{
    for (const Resolve& r : exports)
        binding().procs[int(r.proc)] = GetAdkProc(AdkProcName(r.proc), r.minVersion);
}

} // namespace

// A handle counts as assigned only by its pointer; DatabaseID is not looked at.
bool AdkDataAssigned(const TAdkData& data) { return data.Ptr != nullptr; }

void InitAdkData(TAdkData& data) { data = TAdkData(); }

// An out-of-range value gives an empty name rather than reading past the table.
QString AdkProcName(TAdkProc proc)
{
    const int i = int(proc);
    return i >= 0 && i < kProcCount ? QString::fromLatin1(kProcNames[i]) : QString();
}

// Range-checked like AdkProcName; false also whenever no library is loaded.
bool AdkProcAssigned(TAdkProc proc)
{
    const int i = int(proc);
    return i >= 0 && i < kProcCount && binding().procs[i] != nullptr;
}

// --- Loading ---------------------------------------------------------------------------

bool LoadAdkDll(const QString& Path, const QString& RequiredVersion)
{
    // The file name is fixed; only its folder comes from the caller.
    const QString file = platform::IncludeTrailingPathDelimiter(Path) + QStringLiteral("Adk.dll");
    const auto fv = platform::ReadFileVersion(file);
    // No readable version gives kAdkNoVersion and an empty text, which then reaches the version
    // comparisons below.
    const quint32 dllVersion = fv ? AdkPackedVersion(fv->major, fv->minor) : kAdkNoVersion;
    const QString versionText = fv ? fv->text() : QString();
    foundation::SetEnvInfo(QStringLiteral("Adk.dll ver"), versionText);

    // Checked before the "already loaded" test, so a second call with a higher requirement throws
    // even while a library is open.
    if (!RequiredVersion.isEmpty() && foundation::CompareVersions(versionText, RequiredVersion) < 0)
        throw Exception(Format("Det här programmet kräver att Visma Integration version %s eller högre "
                               "är installerad. Aktuell version %s",
                               {RequiredVersion, versionText}));

    Binding& b = binding();
    // A library already open stays as it is: no second dlopen and no rebinding.
    if (b.handle)
        return true;

    b.clear();
    // Clears any stale error so the dlerror() read after a failed dlopen describes this call.
    dlerror();
    // RTLD_NOW resolves the library's own symbols at once, so a broken library fails here;
    // RTLD_LOCAL keeps them from resolving later loads.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    // Failure is reported by the return value and AdkDllLoadError, not by an exception.
    if (!handle) {
        const char* why = dlerror();
        b.loadError = why ? QString::fromLocal8Bit(why) : QString();
        return false;
    }
    // Set before binding because GetAdkProc reads handle and version from the shared binding.
    b.handle = handle;
    b.version = dllVersion;
    b.versionText = versionText;
    b.loadError.clear();

    foundation::SetEnvInfo(QStringLiteral("Adk.dll"), Path);
    try {
        resolveAll(kBaseExports);
        // Each later group needs the one before. A text comparing above 5.1 but below 17.1 binds
        // the base, 5.0 and 5.1 groups, and AdkOpen2 and AdkSetFilter stay null.
        if (foundation::CompareVersions(versionText, QStringLiteral("5.0")) > 0) {
            resolveAll(kGroup50);
            if (foundation::CompareVersions(versionText, QStringLiteral("5.1")) > 0) {
                resolveAll(kGroup51);
                if (foundation::CompareVersions(versionText, QStringLiteral("17.1")) >= 0)
                    resolveAll({{TAdkProc::AdkOpen2, 0}});
                if (foundation::CompareVersions(versionText, QStringLiteral("19.0")) >= 0)
                    resolveAll({{TAdkProc::AdkSetFilter, 0}});
            }
        }
    } catch (...) {
        // A half-bound library would pass for loaded at the next call; start clean instead.
        b.clear();
        // The handle was cleared from the binding first, so nothing else can reach the closed
        // library.
        dlclose(handle);
        throw;
    }
    return true;
}

// Returns the address of Name, or null. It throws only when the entry is missing and the library
// is newer than MinVersion.
void* GetAdkProc(const QString& Name, quint32 MinVersion)
{
    const Binding& b = binding();
    void* p = nullptr;
    // Without an open library p stays null, which with a version above MinVersion leads to the
    // exception below.
    if (b.handle)
        p = dlsym(b.handle, ansi(plainName(Name)).constData());
    // An entry the library is too old for is left null quietly; entry() reports it only if a
    // wrapper is called.
    if (b.version < MinVersion)
        return nullptr;
    // A missing entry throws only when the library is newer than the minimum; at exactly
    // MinVersion it yields null.
    if (!p && b.version > MinVersion) {
        // The version sentence is added only for entries with a minimum, printing both packed
        // versions as major.minor.
        QString msg = Format("Kunde inte hitta funktion: %s.", {Name});
        if (MinVersion > 0)
            msg += Format("\r\nVisma Integration version %d.%d eller högre krävs och du har version %d.%d.",
                          {MinVersion >> 16, MinVersion & 0xFFFFu, b.version >> 16, b.version & 0xFFFFu});
        throw Exception(msg);
    }
    return p;
}

// Does nothing when no library is open.
void UnloadAdkDll()
{
    Binding& b = binding();
    if (!b.handle)
        return;
    void* handle = b.handle;
    // Cleared before dlclose, so even a failed close leaves the binding marked as unloaded.
    b.clear();
    // dlclose reports failure by a non-zero result, with the reason in dlerror.
    if (dlclose(handle) != 0) {
        const char* why = dlerror();
        throw Exception(why ? QString::fromLocal8Bit(why) : QStringLiteral("Adk.dll kunde inte frigöras."));
    }
}

// These read the shared binding directly; version and its text stay readable after an unload until
// the next successful load.
bool AdkDllLoaded() { return binding().handle != nullptr; }
quint32 AdkDllVersion() { return binding().version; }
QString AdkDllVersionText() { return binding().versionText; }
QString AdkDllLoadError() { return binding().loadError; }

// --- Company ---------------------------------------------------------------------------

void AdkOpen(AdkErrorRec& Err, const QString& SystemFolder, const QString& CompanyFolder)
{
    // The opens report the library's outcome only through Err; only a missing entry or another
    // thrown exception escapes.
    checked("AdkOpen", [&] {
        // The temporary byte arrays from ansi() live until the end of this full expression, so
        // their pointers stay valid during the call.
        entry<PFN_AdkOpen>(TAdkProc::AdkOpen)(&Err, ansi(SystemFolder).constData(),
                                               ansi(CompanyFolder).constData());
    });
}

void AdkOpenEx(AdkErrorRec& Err, const QString& SystemFolder, const QString& CompanyFolder, bool Logging)
{
    checked("AdkOpenEx", [&] {
        entry<PFN_AdkOpenEx>(TAdkProc::AdkOpenEx)(&Err, ansi(SystemFolder).constData(),
                                                   ansi(CompanyFolder).constData(), Logging ? 1 : 0);
    });
}

void AdkOpen2(AdkErrorRec& Err, const QString& SystemFolder, const QString& CompanyFolder,
              const QString& UserName, const QString& Password)
{
    checked("AdkOpen2", [&] {
        entry<PFN_AdkOpen2>(TAdkProc::AdkOpen2)(&Err, ansi(SystemFolder).constData(),
                                                 ansi(CompanyFolder).constData(),
                                                 ansi(UserName).constData(), ansi(Password).constData());
    });
}

// Heading without a trailing colon; the library's return value is passed on unchanged.
int32_t AdkClose()
{
    return guarded(QStringLiteral("Error occured in AdkClose"),
                   [&] { return entry<PFN_AdkClose>(TAdkProc::AdkClose)(); });
}

// --- Data structures -------------------------------------------------------------------

TAdkData AdkCreateData(int32_t Table)
{
    // The new handle is tagged with Table as its DatabaseID.
    return checked("AdkCreateData", [&] {
        return TAdkData{Table, entry<PFN_AdkCreateData>(TAdkProc::AdkCreateData)(Table)};
    });
}

TAdkData AdkCreateDataRow(int32_t Table, int32_t RowCount)
{
    return checked("AdkCreateDataRow", [&] {
        return TAdkData{Table, entry<PFN_AdkCreateDataRow>(TAdkProc::AdkCreateDataRow)(Table, RowCount)};
    });
}

TAdkData AdkGetDataRow(const TAdkData& Rows, int32_t Index)
{
    return checked("AdkGetDataRow", [&] {
        // A row handle inherits the database id of the structure it came from.
        return TAdkData{Rows.DatabaseID, entry<PFN_AdkGetDataRow>(TAdkProc::AdkGetDataRow)(Rows.Ptr, Index)};
    });
}

void AdkResetStruct(AdkErrorRec& Err, const TAdkData& Data)
{
    checked("AdkResetStruct", [&] { entry<PFN_AdkResetStruct>(TAdkProc::AdkResetStruct)(&Err, Data.Ptr); });
}

void AdkDeleteStruct(AdkErrorRec& Err, TAdkData& Data)
{
    // Data is reset only if the call returned, whatever Err.lRc reports; if an exception escapes,
    // Data keeps its pointer.
    checked("AdkDeleteStruct", [&] {
        entry<PFN_AdkDeleteStruct>(TAdkProc::AdkDeleteStruct)(&Err, Data.Ptr);
        InitAdkData(Data);
    });
}

// --- Dates -----------------------------------------------------------------------------

QString AdkLongToDate(AdkErrorRec& Err, int32_t Date)
{
    // Converts a packed date to the library's text; kTextLength bytes at most reach the result.
    return checked("AdkLongToDate", [&] {
        TextBuffer<kTextLength> buf;
        entry<PFN_AdkLongToDate>(TAdkProc::AdkLongToDate)(&Err, Date, &buf.ptr, kTextLength);
        return buf.text();
    });
}

int32_t AdkDateToLong(AdkErrorRec& Err, const QString& Date)
{
    return checked("AdkDateToLong", [&] {
        int32_t n = 0;
        entry<PFN_AdkDateToLong>(TAdkProc::AdkDateToLong)(&Err, ansi(Date).constData(), &n);
        return n;
    });
}

QString AdkLongToDateTime(AdkErrorRec& Err, int32_t DateTime)
{
    return checked("AdkLongToDateTime", [&] {
        TextBuffer<kTextLength> buf;
        entry<PFN_AdkLongToDateTime>(TAdkProc::AdkLongToDateTime)(&Err, DateTime, &buf.ptr, kTextLength);
        return buf.text();
    });
}

int32_t AdkDateTimeToLong(AdkErrorRec& Err, const QString& DateTime)
{
    return checked("AdkDateTimeToLong", [&] {
        int32_t n = 0;
        entry<PFN_AdkDateTimeToLong>(TAdkProc::AdkDateTimeToLong)(&Err, ansi(DateTime).constData(), &n);
        return n;
    });
}

// Reads the packed date, then asks the library for its text and parses that, so both calls report
// through the same Err.
TDateTime AdkGetDate(AdkErrorRec& Err, const TAdkData& Data, int32_t Field)
{
    return checked("AdkGetDate", [&]() -> TDateTime {
        int32_t n = 0;
        entry<PFN_AdkGetDate>(TAdkProc::AdkGetDate)(&Err, Data.Ptr, Field, &n);
        // Nothing to read, or a packed value below 1, means no date and gives 0.0 without the
        // second call.
        if (Err.lRc == kRcNothingToRead || n < 1)
            return 0.0;
        TextBuffer<kTextLength> buf;
        // This call overwrites Err, so the caller sees the conversion's outcome, not the read's.
        entry<PFN_AdkLongToDate>(TAdkProc::AdkLongToDate)(&Err, n, &buf.ptr, kTextLength);
        return dateFromText(buf.text());
    });
}

TDateTime AdkGetDateTime(AdkErrorRec& Err, const TAdkData& Data, int32_t Field)
{
    // Like AdkGetDate, but the text also carries a time, which is added to the date part.
    return checked("AdkGetDateTime", [&]() -> TDateTime {
        int32_t n = 0;
        entry<PFN_AdkGetDate>(TAdkProc::AdkGetDate)(&Err, Data.Ptr, Field, &n);
        if (Err.lRc == kRcNothingToRead || n < 1)
            return 0.0;
        TextBuffer<kTextLength> buf;
        entry<PFN_AdkLongToDateTime>(TAdkProc::AdkLongToDateTime)(&Err, n, &buf.ptr, kTextLength);
        const QString text = buf.text();
        // If either part fails to parse it contributes 0.0, so a bad time still leaves the date.
        return dateFromText(text) + timeFromText(text);
    });
}

void AdkSetDate(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, TDateTime Value)
{
    checked("AdkSetDate", [&] {
        // The zero date is no date.
        if (Value == 0) {
            // Zero is written as the packed value 0.
            entry<PFN_AdkSetDate>(TAdkProc::AdkSetDate)(&Err, Data.Ptr, Field, 0);
            return;
        }
        // In this format mm is the month and dd the day, matching the positions dateFromText
        // reads.
        const QString text = platform::FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd"), Value);
        int32_t n = 0;
        entry<PFN_AdkDateToLong>(TAdkProc::AdkDateToLong)(&Err, ansi(text).constData(), &n);
        // When the text was not converted, the field is left untouched and Err keeps that code for
        // the caller.
        if (Err.lRc != kRcDateNotConverted)
            entry<PFN_AdkSetDate>(TAdkProc::AdkSetDate)(&Err, Data.Ptr, Field, n);
    });
}

void AdkSetDateTime(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, TDateTime Value)
{
    checked("AdkSetDateTime", [&] {
        if (Value == 0) {
            entry<PFN_AdkSetDate>(TAdkProc::AdkSetDate)(&Err, Data.Ptr, Field, 0);
            return;
        }
        const QString text = platform::FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd hh':'nn':'ss"), Value);
        int32_t n = 0;
        entry<PFN_AdkDateTimeToLong>(TAdkProc::AdkDateTimeToLong)(&Err, ansi(text).constData(), &n);
        // A value above 1.0 carries a date, so a zero packed result is treated as a failure; this
        // exception is wrapped with the AdkSetDateTime heading.
        if (Value > 1.0 && n < 1)
            throw Exception(Format("AdkDateTimeToLong() returnerade \"0\" när datumet \"%s\" skulle bearbetas.",
                                   {text}));
        // Same rule as AdkSetDate: no write when conversion failed.
        if (Err.lRc != kRcDateNotConverted)
            entry<PFN_AdkSetDate>(TAdkProc::AdkSetDate)(&Err, Data.Ptr, Field, n);
    });
}

// --- Fields ----------------------------------------------------------------------------

QString AdkGetStr(AdkErrorRec& Err, const TAdkData& Data, int32_t Field)
{
    // The text is cut at the buffer's length, kTextLength bytes.
    return checked("AdkGetStr", [&] {
        TextBuffer<kTextLength> buf;
        entry<PFN_AdkGetStr>(TAdkProc::AdkGetStr)(&Err, Data.Ptr, Field, &buf.ptr, kTextLength);
        return buf.text();
    });
}

bool AdkGetBool(AdkErrorRec& Err, const TAdkData& Data, int32_t Field)
{
    return checked("AdkGetBool", [&] {
        int32_t v = 0;
        entry<PFN_AdkGetBool>(TAdkProc::AdkGetBool)(&Err, Data.Ptr, Field, &v);
        // Only the value 1 is true; any other number, including other non-zero values, gives
        // false.
        return v == 1;
    });
}

TAdkData AdkGetData(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, int32_t Index)
{
    return checked("AdkGetData", [&] {
        // A sub-structure of this record at Field and Index; the result keeps the parent's
        // database id.
        AdkPtr p = nullptr;
        entry<PFN_AdkGetData>(TAdkProc::AdkGetData)(&Err, Data.Ptr, Field, Index, &p);
        return TAdkData{Data.DatabaseID, p};
    });
}

double AdkGetDouble(AdkErrorRec& Err, const TAdkData& Data, int32_t Field)
{
    return checked("AdkGetDouble", [&] {
        double v = 0;
        entry<PFN_AdkGetDouble>(TAdkProc::AdkGetDouble)(&Err, Data.Ptr, Field, &v);
        return v;
    });
}

void AdkSetStr(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, const QString& Value)
{
    checked("AdkSetStr", [&] {
        entry<PFN_AdkSetStr>(TAdkProc::AdkSetStr)(&Err, Data.Ptr, Field, ansi(Value).constData());
    });
}

void AdkSetBool(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, bool Value)
{
    checked("AdkSetBool", [&] { entry<PFN_AdkSetBool>(TAdkProc::AdkSetBool)(&Err, Data.Ptr, Field, Value ? 1 : 0); });
}

void AdkSetData(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, const TAdkData& Value)
{
    checked("AdkSetData", [&] { entry<PFN_AdkSetData>(TAdkProc::AdkSetData)(&Err, Data.Ptr, Field, Value.Ptr); });
}

void AdkSetDouble(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, double Value)
{
    checked("AdkSetDouble", [&] { entry<PFN_AdkSetDouble>(TAdkProc::AdkSetDouble)(&Err, Data.Ptr, Field, Value); });
}

int32_t AdkGetType(AdkErrorRec& Err, const TAdkData& Data, int32_t Field)
{
    return checked("AdkGetType", [&] {
        int32_t v = 0;
        entry<PFN_AdkGetType>(TAdkProc::AdkGetType)(&Err, Data.Ptr, Field, &v);
        return v;
    });
}

int32_t AdkGetLength(AdkErrorRec& Err, const TAdkData& Data, int32_t Field)
{
    return checked("AdkGetLength", [&] {
        int32_t v = 0;
        entry<PFN_AdkGetLength>(TAdkProc::AdkGetLength)(&Err, Data.Ptr, Field, &v);
        return v;
    });
}

bool AdkIsReadWrite(const TAdkData& Data, int32_t Field)
{
    return checked("AdkIsReadWrite", [&] {
        // Takes no error record; any non-zero answer means writable.
        return entry<PFN_AdkIsReadWrite>(TAdkProc::AdkIsReadWrite)(Data.Ptr, Field) != 0;
    });
}

// --- Records ---------------------------------------------------------------------------

void AdkAdd(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkAdd", TAdkProc::AdkAdd, Err, Data); }
void AdkUpdate(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkUpdate", TAdkProc::AdkUpdate, Err, Data); }
void AdkDelete(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkDelete", TAdkProc::AdkDelete, Err, Data); }
// These record operations differ only in the entry point; each reports its outcome through Err.
void AdkFirst(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkFirst", TAdkProc::AdkFirst, Err, Data); }
void AdkLast(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkLast", TAdkProc::AdkLast, Err, Data); }
void AdkFind(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkFind", TAdkProc::AdkFind, Err, Data); }
void AdkNext(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkNext", TAdkProc::AdkNext, Err, Data); }
void AdkPrevious(AdkErrorRec& Err, const TAdkData& Data) { dataOp("AdkPrevious", TAdkProc::AdkPrevious, Err, Data); }

void AdkFindEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows)
{
    // The flag goes to the library as 1 or 0.
    dataOpEx("AdkFindEx", TAdkProc::AdkFindEx, Err, Data, FetchRows ? 1 : 0);
}
void AdkNextEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows)
{
    dataOpEx("AdkNextEx", TAdkProc::AdkNextEx, Err, Data, FetchRows ? 1 : 0);
}
void AdkPreviousEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows)
{
    dataOpEx("AdkPreviousEx", TAdkProc::AdkPreviousEx, Err, Data, FetchRows ? 1 : 0);
}
void AdkFirstEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows)
{
    dataOpEx("AdkFirstEx", TAdkProc::AdkFirstEx, Err, Data, FetchRows ? 1 : 0);
}
void AdkLastEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows)
{
    dataOpEx("AdkLastEx", TAdkProc::AdkLastEx, Err, Data, FetchRows ? 1 : 0);
}
void AdkFind2(AdkErrorRec& Err, const TAdkData& Data, int32_t Flag)
{
    // Unlike the Ex variants, the caller's flag is passed through as it is.
    dataOpEx("AdkFind2", TAdkProc::AdkFind2, Err, Data, Flag);
}

void AdkDeleteRow(AdkErrorRec& Err, const TAdkData& Data, int32_t Row)
{
    checked("AdkDeleteRow", [&] { entry<PFN_AdkDeleteRow>(TAdkProc::AdkDeleteRow)(&Err, Data.Ptr, Row); });
}

void AdkSetSortOrder(AdkErrorRec& Err, const TAdkData& Data, int32_t SortOrderNo)
{
    checked("AdkSetSortOrder", [&] {
        entry<PFN_AdkSetSortOrder>(TAdkProc::AdkSetSortOrder)(&Err, Data.Ptr, SortOrderNo);
    });
}

void AdkSetFilter(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, const QString& Filter, int32_t Flags)
{
    checked("AdkSetFilter", [&] {
        entry<PFN_AdkSetFilter>(TAdkProc::AdkSetFilter)(&Err, Data.Ptr, Field, ansi(Filter).constData(), Flags);
    });
}

// --- Catalogue and program -------------------------------------------------------------

QString AdkGetFieldName(AdkErrorRec& Err, int32_t Table, int32_t Field)
{
    // The tail adds the table and field numbers, built only when the call fails.
    return guardedBy(
        [] { return QStringLiteral("Error occured in AdkGetFieldName:"); },
        [&] {
            TextBuffer<kTextLength> buf;
            entry<PFN_AdkGetFieldName>(TAdkProc::AdkGetFieldName)(&Err, Table, Field, &buf.ptr, kTextLength);
            return buf.text();
        },
        [&] { return Format("\r\n\r\nParameters\r\nDatabase: %d\r\nField: %d", {Table, Field}); });
}

int32_t AdkGetTimestampField(AdkErrorRec& Err, const TAdkData& Data)
{
    // Checked first so older libraries without this entry answer with a return code instead of the
    // exception entry() would throw.
    if (!AdkProcAssigned(TAdkProc::AdkGetTimestampField)) {
        // The caller sees this code in Err and -1 as the field.
        Err.lRc = kRcNoTimestampField;
        return -1;
    }
    return checked("AdkGetTimestampField", [&] {
        int32_t field = -1;
        entry<PFN_AdkGetTimestampField>(TAdkProc::AdkGetTimestampField)(&Err, Data.Ptr, &field);
        return field;
    });
}

void AdkGetAdmSize(AdkErrorRec& Err, int32_t& Edition, QString& ProgramName)
{
    // The plain and Ex variants share one body and differ only in the entry point.
    admSize("AdkGetAdmSize", TAdkProc::AdkGetAdmSize, Err, Edition, ProgramName);
}

void AdkGetAdmSizeEx(AdkErrorRec& Err, int32_t& Edition, QString& ProgramName)
{
    admSize("AdkGetAdmSizeEx", TAdkProc::AdkGetAdmSizeEx, Err, Edition, ProgramName);
}

void AdkGetVariant(AdkErrorRec& Err, const QString& CommonFiles, int32_t& Edition, QString& ProgramName)
{
    // The library receives the address of a pointer into a writable copy of CommonFiles, plus that
    // copy's byte size; the second numeric output is read and dropped.
    checked("AdkGetVariant", [&] {
        int32_t e = 0;
        int32_t unused = 0;
        TextBuffer<kProgramNameLength> buf;
        QByteArray common = ansi(CommonFiles);
        char* commonPtr = common.data();
        entry<PFN_AdkGetVariant>(TAdkProc::AdkGetVariant)(&Err, &e, &unused, &buf.ptr, kProgramNameLength,
                                                           &commonPtr, int32_t(common.size()));
        Edition = e;
        ProgramName = buf.text();
    });
}

void AdkGetVersion(int32_t& Major, int32_t& Minor)
{
    // No error record: only a missing entry can make this fail.
    checked("AdkGetVersion", [&] {
        int32_t major = 0, minor = 0;
        entry<PFN_AdkGetVersion>(TAdkProc::AdkGetVersion)(&major, &minor);
        Major = major;
        Minor = minor;
    });
}

double AdkGetVatpercentOnArticle(AdkErrorRec& Err, const QString& Article)
{
    return checked("AdkGetVatpercentOnArticle", [&] {
        double v = 0;
        entry<PFN_AdkGetVatpercentOnArticle>(TAdkProc::AdkGetVatpercentOnArticle)(&Err, ansi(Article).constData(), &v);
        return v;
    });
}

double AdkGetCustomerPrice(AdkErrorRec& Err, const QString& Customer, const QString& Article, double Quantity,
                           bool UseInvoiceDiscount, bool UseRowDiscount, bool IncludingVAT, TAdkCurrency Currency)
{
    // Each flag goes as 1 or 0, the currency as its integer value, and the price comes back
    // through the last pointer.
    return checked("AdkGetCustomerPrice", [&] {
        double price = 0;
        entry<PFN_AdkGetCustomerPrice>(TAdkProc::AdkGetCustomerPrice)(
            &Err, ansi(Customer).constData(), ansi(Article).constData(), Quantity, UseInvoiceDiscount ? 1 : 0,
            UseRowDiscount ? 1 : 0, IncludingVAT ? 1 : 0, int32_t(Currency), &price);
        return price;
    });
}

// --- Error texts -----------------------------------------------------------------------

QString FormatAdkError(const AdkErrorRec& Err, const QString& Prefix, PFieldNamesArray Labels)
{
    // Code 0 means no error and gives an empty text.
    if (Err.lRc == 0)
        return QString();
    // GetAdkErrorText is called outside checked, so a missing entry here raises entry()'s
    // exception as it is.
    QString msg = Format("Visma Integration felkod %d: %s %s.", {Err.lRc, Prefix, GetAdkErrorText(Err, ADK_ERRTEXT_MESSAGE)});
    const QString table = GetAdkErrorTableName(Err);
    if (!table.isEmpty())
        msg += Format(" Tabell \"%s\"", {table});
    const QString field = GetAdkErrorFieldName(Err);
    if (!field.isEmpty()) {
        QString label = field;
        // A field text that parses as a non-negative number is looked up among Labels, with the
        // raw text also passed to AdkFieldDisplayLabel; the raw text always follows in brackets.
        const auto n = platform::TryStrToInt(field);
        if (n && *n >= 0)
            label = AdkFieldDisplayLabel(Labels, *n, field);
        msg += Format(" Fält \"%s\" (%s)", {label, field});
    }
    return msg;
}

QString GetAdkErrorText(const AdkErrorRec& Err, int32_t Kind)
{
    // The library takes a writable record, so it gets a copy and the caller's record stays as it
    // was.
    AdkErrorRec copy = Err;
    TextBuffer<kErrorTextLength> buf;
    // Kind selects which text is asked: message, table or field.
    entry<PFN_AdkGetErrorText>(TAdkProc::AdkGetErrorText)(&copy, Kind, &buf.ptr, kErrorTextLength);
    return buf.text();
}

QString GetAdkErrorTableName(const AdkErrorRec& Err)
{
    // The sentinel table value means the record names no table, so no library call is made.
    if (Err.lDbTable == kNoDbTable)
        return QString();
    return withoutExtension(GetAdkErrorText(Err, ADK_ERRTEXT_TABLE));
}

QString GetAdkErrorFieldName(const AdkErrorRec& Err)
{
    // The same sentinel rule for the field.
    if (Err.lField == kNoDbField)
        return QString();
    return GetAdkErrorText(Err, ADK_ERRTEXT_FIELD);
}

QString GetAdkTableName(const TAdkData& Handle)
{
    // A fresh zeroed record; AdkGetData's returned handle is discarded and only the table text
    // that call leaves in err is used.
    AdkErrorRec err{};
    AdkGetData(err, Handle, 0, 0);
    return withoutExtension(GetAdkErrorText(err, ADK_ERRTEXT_TABLE));
}

} // namespace adk
