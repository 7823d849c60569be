#pragma once
// The library's entry points as C++ functions with the C interface's arguments; the
// exported C functions (AdkExports.cpp) forward to them. Every call is serialised, never
// lets an exception out and answers its outcome in the error record.
//
// Where the library lives:
//   AdkApi.cpp            the entry points and their call frames (locking, error record,
//                         injected faults), opening a company
//   AdkApiText.cpp        the session; names, texts, numbers, the error messages
//   AdkApiHandles.cpp     the handles a caller holds and their record buffers
//   AdkApiSql.cpp         the SQL behind the buffers: reading rows and fields, the
//                         stepping order, keys, writing a document's rows
//   AdkApiOperations.cpp  moving, finding, adding, updating and deleting rows
//   AdkApiFields.cpp      field values as texts, lookups in another table
//   AdkApiPrivate.h       the state and helpers these files share
#include "standin/adk/include/adk_api.h"

namespace adkstandin::api {

// Result codes of the library (besides those the accounting program's link reacts to).
enum Code : int32_t {
    kOk = 0,
    kNoFirstRecord = 78,
    kEndOfTable = 79,
    kNotOpen = 101,
    kBadHandle = 102,
    kNothingToRead = 103,
    kNoSuchField = 104,
    kWrongType = 105,
    kReadOnly = 106,
    kTooLong = 109,
    kBadSortOrder = 110,
    kKeyMissing = 111,
    kDatabase = 112,
    kAlreadyOpen = 113,
    kBadFilter = 114,
    kNotFound = 115,
    kBadCompanyFolder = 116,
    kBadSystemFolder = 117,
    kNoSuchTable = 118,
    kNoSuchRow = 119,
    kBadValue = 120,
    kRecordMissing = 121,
    kNotSupported = 124,
    kNoSuchInvoice = 125,
    kUnnamedField = 139,
    kBadDate = 208,
    kNoTimestamp = 607,
    kDuplicate = 1014,
};
constexpr int32_t kNoTable = 187;
constexpr int32_t kNoField = 188;

void Open(AdkErrorRec* e, const char* systemFolder, const char* companyFolder);
void OpenEx(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, int32_t logging);
void Open2(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, const char* user, const char* password);
int32_t Close();
AdkPtr CreateData(int32_t table);
AdkPtr CreateDataRow(int32_t table, int32_t rowCount);
AdkPtr GetDataRow(AdkPtr rows, int32_t index);
void ResetStruct(AdkErrorRec* e, AdkPtr data);
void DeleteStruct(AdkErrorRec* e, AdkPtr data);
void LongToDate(AdkErrorRec* e, int32_t date, char** buffer, int32_t length);
void DateToLong(AdkErrorRec* e, const char* text, int32_t* date);
void LongToDateTime(AdkErrorRec* e, int32_t dateTime, char** buffer, int32_t length);
void DateTimeToLong(AdkErrorRec* e, const char* text, int32_t* dateTime);
void GetStr(AdkErrorRec* e, AdkPtr data, int32_t field, char** buffer, int32_t length);
void GetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value);
void GetData(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t element, AdkPtr* value);
void GetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double* value);
void GetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value);
void SetStr(AdkErrorRec* e, AdkPtr data, int32_t field, const char* value);
void SetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value);
void SetData(AdkErrorRec* e, AdkPtr data, int32_t field, AdkPtr value);
void SetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double value);
void SetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value);
void GetType(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* type);
void GetLength(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* length);
void GetDecimals(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* decimals);
int32_t IsReadWrite(AdkPtr data, int32_t field);
void Add(AdkErrorRec* e, AdkPtr data);
void Update(AdkErrorRec* e, AdkPtr data);
void Delete(AdkErrorRec* e, AdkPtr data);
void First(AdkErrorRec* e, AdkPtr data);
void Last(AdkErrorRec* e, AdkPtr data);
void Next(AdkErrorRec* e, AdkPtr data);
void Previous(AdkErrorRec* e, AdkPtr data);
void Find(AdkErrorRec* e, AdkPtr data);
void FirstEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows);
void LastEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows);
void NextEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows);
void PreviousEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows);
void FindEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows);
void Find2(AdkErrorRec* e, AdkPtr data, int32_t fetchRows);
void DeleteRow(AdkErrorRec* e, AdkPtr data, int32_t row);
void GetErrorText(AdkErrorRec* e, int32_t kind, char** buffer, int32_t length);
void SetSortOrder(AdkErrorRec* e, AdkPtr data, int32_t sortOrder);
void GetFieldName(AdkErrorRec* e, int32_t table, int32_t field, char** buffer, int32_t length);
void GetAdmSize(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length);
void GetAdmSizeEx(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length);
void GetVatpercentOnArticle(AdkErrorRec* e, const char* article, double* percent);
void GetCustomerPrice(AdkErrorRec* e, const char* customer, const char* article, double quantity,
                      int32_t useInvoiceDiscount, int32_t useRowDiscount, int32_t includingVat, int32_t currency,
                      double* price);
void GetVariant(AdkErrorRec* e, int32_t* edition, int32_t* unused, char** programName, int32_t length,
                char** commonFilesFolder, int32_t commonLength);
void GetSie(AdkErrorRec* e, const char* a, const char* b, int32_t c);
void GetTimestampField(AdkErrorRec* e, AdkPtr data, int32_t* field);
void GetBookingYearId(AdkErrorRec* e, AdkPtr data, int32_t a, int32_t* id);
// The version the library file carries; the exports pass their own.
void GetVersion(int32_t* major, int32_t* minor, int32_t fileMajor, int32_t fileMinor);
void SetFilter(AdkErrorRec* e, AdkPtr data, int32_t field, const char* filter, int32_t flags);
void InjectError(const char* function, int32_t code);

} // namespace adkstandin::api
