#pragma once
// The only code that touches the accounting program's API library "Adk.dll": loading it
// once per process, resolving its exports, and one checked wrapper per API function.
//
// A wrapper converts its arguments (ANSI texts, fixed buffers, date numbers), calls the
// export and turns any platform::Exception raised on the way (an absent entry point
// included) into EAdkException named after the wrapper. An error code that the API
// answers is no exception: it comes back in the caller's AdkErrorRec.
//
// The library is opened with dlopen from "<Path>/Adk.dll". Its exports carry plain C
// names; a decorated name ("_AdkOpen@8") is looked up by its plain part ("AdkOpen") and
// messages keep the decorated one.
#include "adklink/AdkFields.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"
#include "standin/adk/include/adk_api.h"

#include <QString>
#include <cstdint>

namespace adk {

using ::AdkErrorRec;

// Result codes the system reacts to. Every other non-zero code is an error that the
// caller reports with FormatAdkError.
constexpr int32_t kRcOk = 0;
constexpr int32_t kRcOpenVersion = 76;             // opening the company failed on versions
constexpr int32_t kRcOpenVersion2 = 77;
constexpr int32_t kRcNoFirstRecord = 78;           // tolerated when a data set opens
constexpr int32_t kRcEndOfTable = 79;
constexpr int32_t kRcNothingToRead = 103;
constexpr int32_t kRcEndOfTable2 = 107;            // counts as kRcEndOfTable
constexpr int32_t kRcNotFound = 115;               // after a find: not reported
constexpr int32_t kRcWrongCompanyFolder = 116;
constexpr int32_t kRcDateNotConverted = 208;
constexpr int32_t kRcReadCurrencyAndLanguage = 209;
constexpr int32_t kRcReadBarCode = 210;
constexpr int32_t kRcReadBuildService = 379;
constexpr int32_t kRcReadIgnored = 488;            // always ignored on read
constexpr int32_t kRcReadTaxReduction = 522;
constexpr int32_t kRcReadIgnored2 = 523;           // always ignored on read
constexpr int32_t kRcNoTimestampField = 607;       // set by the binding: export absent
constexpr int32_t kRcPaymentTermsPosted = 1014;    // tolerated when payment terms are posted
// lDbTable / lField when no table or field is concerned.
constexpr int32_t kNoDbTable = 187;
constexpr int32_t kNoDbField = 188;

// The edition the API reports.
enum TAdkProgram : int { apUnknown, apAdmin2000, apAdmin1000, apAdmin500, apForening };

enum TAdkCurrency : int { acCustomer, acDomestic, acResultingCurrency };

// Handle of one API data structure: a table record buffer or a block of rows.
struct TAdkData {
    int32_t DatabaseID = -1;   // the API's table number
    void* Ptr = nullptr;       // the library's pointer
};
bool AdkDataAssigned(const TAdkData& data);
void InitAdkData(TAdkData& data);

// Raised only by the wrappers: "Error occured in <wrapper>:\r\n\r\n<message>".
class EAdkException : public platform::Exception {
public:
    using Exception::Exception;
};

// Every export the binding resolves, named by its plain name.
enum class TAdkProc : int {
    AdkOpen, AdkOpenEx, AdkClose, AdkCreateData, AdkCreateDataRow, AdkGetDataRow,
    AdkResetStruct, AdkDeleteStruct, AdkLongToDate, AdkDateToLong, AdkGetStr, AdkGetBool,
    AdkGetData, AdkGetDouble, AdkGetDate, AdkSetStr, AdkSetBool, AdkSetData, AdkSetDouble,
    AdkSetDate, AdkGetType, AdkGetLength, AdkGetDecimals, AdkIsReadWrite, AdkAdd, AdkUpdate,
    AdkFirst, AdkLast, AdkDelete, AdkDeleteRow, AdkFind, AdkNext, AdkPrevious,
    AdkGetErrorText, AdkSetSortOrder, AdkGetFieldName, AdkGetAdmSize, AdkGetAdmSizeEx,
    AdkFindEx, AdkNextEx, AdkPreviousEx, AdkFirstEx, AdkLastEx, AdkGetVatpercentOnArticle,
    AdkGetCustomerPrice, AdkGetVariant, AdkGetSie, AdkFind2, AdkLongToDateTime,
    AdkDateTimeToLong, AdkGetTimestampField, AdkGetBookingYearId, AdkGetVersion, AdkOpen2,
    AdkSetFilter,
    Count
};
// The export's decorated name ("_AdkOpen@8").
QString AdkProcName(TAdkProc proc);
// Whether the loaded library gave this entry point (callers check the optional ones).
bool AdkProcAssigned(TAdkProc proc);

// --- Versions and loading -----------------------------------------------------------

// Packed version major * 65536 + minor, as the minimum versions of the exports are kept.
constexpr quint32 AdkPackedVersion(quint32 major, quint32 minor) { return major * 65536u + minor; }
// The packed version of a library without version information: above every minimum.
constexpr quint32 kAdkNoVersion = 4294967295u;

// Checks the version of Path/Adk.dll against RequiredVersion (every call) and loads it
// once per process, resolving its exports. False when the file cannot be loaded
// (AdkDllLoadError tells why). Raises platform::Exception for a version below
// RequiredVersion and for a missing export; after a missing export nothing stays loaded,
// so the next call loads and checks again.
bool LoadAdkDll(const QString& Path, const QString& RequiredVersion);
// Resolves one export of the loaded library; nullptr when the library's version is below
// MinVersion or when a library whose version equals MinVersion lacks it. Raises
// "Kunde inte hitta funktion: ..." when a library above MinVersion lacks it.
void* GetAdkProc(const QString& Name, quint32 MinVersion);
// Frees the library and clears every entry point (TAdkDatabase.UnloadAdk). Raises when
// the system refuses to unload it; the binding counts as unloaded all the same.
void UnloadAdkDll();
bool AdkDllLoaded();
// The loaded library's packed version and its four-part version text ("5.0.0.1"; empty
// when the file has no version). Version gates compare this text, not a display form.
quint32 AdkDllVersion();
QString AdkDllVersionText();
// The system's text for the last failed load.
QString AdkDllLoadError();

// --- Checked wrappers ---------------------------------------------------------------

void AdkOpen(AdkErrorRec& Err, const QString& SystemFolder, const QString& CompanyFolder);
void AdkOpenEx(AdkErrorRec& Err, const QString& SystemFolder, const QString& CompanyFolder, bool Logging);
void AdkOpen2(AdkErrorRec& Err, const QString& SystemFolder, const QString& CompanyFolder,
              const QString& UserName, const QString& Password);
int32_t AdkClose();

TAdkData AdkCreateData(int32_t Table);
TAdkData AdkCreateDataRow(int32_t Table, int32_t RowCount);
TAdkData AdkGetDataRow(const TAdkData& Rows, int32_t Index);
void AdkResetStruct(AdkErrorRec& Err, const TAdkData& Data);
// Data is empty afterwards, also when the API answers an error code (not when the call
// itself fails).
void AdkDeleteStruct(AdkErrorRec& Err, TAdkData& Data);

QString AdkLongToDate(AdkErrorRec& Err, int32_t Date);
int32_t AdkDateToLong(AdkErrorRec& Err, const QString& Date);
QString AdkLongToDateTime(AdkErrorRec& Err, int32_t DateTime);
int32_t AdkDateTimeToLong(AdkErrorRec& Err, const QString& DateTime);

QString AdkGetStr(AdkErrorRec& Err, const TAdkData& Data, int32_t Field);
bool AdkGetBool(AdkErrorRec& Err, const TAdkData& Data, int32_t Field);   // true only for 1
TAdkData AdkGetData(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, int32_t Index);
double AdkGetDouble(AdkErrorRec& Err, const TAdkData& Data, int32_t Field);
// The stored date; 0 for none, for code 103 (kept in Err) and for an impossible date.
platform::TDateTime AdkGetDate(AdkErrorRec& Err, const TAdkData& Data, int32_t Field);
platform::TDateTime AdkGetDateTime(AdkErrorRec& Err, const TAdkData& Data, int32_t Field);
void AdkSetStr(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, const QString& Value);
void AdkSetBool(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, bool Value);
void AdkSetData(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, const TAdkData& Value);
void AdkSetDouble(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, double Value);
// The date goes to the API's converter as "yyyy-mm-dd" (a date-time as "yyyy-mm-dd
// hh:nn:ss") whatever the user's short date format: the library reads that form only.
// The zero date goes as 0, no date. A date the API cannot convert (code 208, kept in Err)
// leaves the field unchanged.
void AdkSetDate(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, platform::TDateTime Value);
void AdkSetDateTime(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, platform::TDateTime Value);
int32_t AdkGetType(AdkErrorRec& Err, const TAdkData& Data, int32_t Field);
int32_t AdkGetLength(AdkErrorRec& Err, const TAdkData& Data, int32_t Field);
bool AdkIsReadWrite(const TAdkData& Data, int32_t Field);

void AdkAdd(AdkErrorRec& Err, const TAdkData& Data);
void AdkUpdate(AdkErrorRec& Err, const TAdkData& Data);
void AdkDelete(AdkErrorRec& Err, const TAdkData& Data);
void AdkDeleteRow(AdkErrorRec& Err, const TAdkData& Data, int32_t Row);
void AdkFirst(AdkErrorRec& Err, const TAdkData& Data);
void AdkLast(AdkErrorRec& Err, const TAdkData& Data);
void AdkFind(AdkErrorRec& Err, const TAdkData& Data);
void AdkNext(AdkErrorRec& Err, const TAdkData& Data);
void AdkPrevious(AdkErrorRec& Err, const TAdkData& Data);
void AdkFindEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows);
void AdkNextEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows);
void AdkPreviousEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows);
void AdkFirstEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows);
void AdkLastEx(AdkErrorRec& Err, const TAdkData& Data, bool FetchRows);
void AdkFind2(AdkErrorRec& Err, const TAdkData& Data, int32_t Flag);
void AdkSetSortOrder(AdkErrorRec& Err, const TAdkData& Data, int32_t SortOrderNo);
void AdkSetFilter(AdkErrorRec& Err, const TAdkData& Data, int32_t Field, const QString& Filter, int32_t Flags);

// Table is the API's table number (a DatabaseID), not a handle.
QString AdkGetFieldName(AdkErrorRec& Err, int32_t Table, int32_t Field);
// Without the export: Err.lRc := 607 and nothing else; answers -1.
int32_t AdkGetTimestampField(AdkErrorRec& Err, const TAdkData& Data);

// Edition number (a TAdkProgram value; 0 when the API gives none) and program name.
void AdkGetAdmSize(AdkErrorRec& Err, int32_t& Edition, QString& ProgramName);
void AdkGetAdmSizeEx(AdkErrorRec& Err, int32_t& Edition, QString& ProgramName);
void AdkGetVariant(AdkErrorRec& Err, const QString& CommonFiles, int32_t& Edition, QString& ProgramName);
void AdkGetVersion(int32_t& Major, int32_t& Minor);

double AdkGetVatpercentOnArticle(AdkErrorRec& Err, const QString& Article);
double AdkGetCustomerPrice(AdkErrorRec& Err, const QString& Customer, const QString& Article,
                           double Quantity, bool UseInvoiceDiscount, bool UseRowDiscount,
                           bool IncludingVAT, TAdkCurrency Currency);

// --- Error texts --------------------------------------------------------------------

// "Visma Integration felkod %d: %s %s." with the table and the field when the record
// names them; the field is labelled from Labels when its text is a number within it.
// Empty for code 0.
QString FormatAdkError(const AdkErrorRec& Err, const QString& Prefix = QString(),
                       PFieldNamesArray Labels = nullptr);
// The API's name of the record's table without file extension; empty for table 187.
QString GetAdkErrorTableName(const AdkErrorRec& Err);
// The API's text for the record's field; empty for field 188.
QString GetAdkErrorFieldName(const AdkErrorRec& Err);
// The table of an open data structure as the API names it (file extension cut off),
// asked through a field read on Handle made only for its error record.
QString GetAdkTableName(const TAdkData& Handle);
// The API's text of one kind (ADK_ERRTEXT_MESSAGE, _TABLE, _FIELD) for the record, at
// most 100 characters.
QString GetAdkErrorText(const AdkErrorRec& Err, int32_t Kind);

} // namespace adk
