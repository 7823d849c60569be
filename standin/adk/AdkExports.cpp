// The library's exports: plain C names with default visibility, each forwarding to the
// C++ entry point of the same name. A build may leave chosen exports out (a definition
// ADK_OMIT_<name>), which gives copies of the library that lack them.
#include "standin/adk/src/AdkApi.h"

// extern "C" keeps each symbol unmangled so it is found by its plain name, and
// visibility("default") keeps it in the dynamic symbol table even when the rest of the library is
// built with hidden visibility.
#define ADK_EXPORT extern "C" __attribute__((visibility("default")))

// The file version the build embedded in this library (restamped copies answer theirs).
extern "C" const unsigned short agx_file_version[8];

using namespace adkstandin;

#ifndef ADK_OMIT_AdkOpen
// Only one company can be open per process: a second open before AdkClose answers kAlreadyOpen,
// and both folders must be existing directories before the company database is touched.
ADK_EXPORT void AdkOpen(AdkErrorRec* e, const char* systemFolder, const char* companyFolder)
{
    api::Open(e, systemFolder, companyFolder);
}
#endif

#ifndef ADK_OMIT_AdkOpenEx
// The logging flag is accepted and ignored; otherwise this behaves as AdkOpen, apart from the name
// an injected error is matched against.
ADK_EXPORT void AdkOpenEx(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, int32_t logging)
{
    api::OpenEx(e, systemFolder, companyFolder, logging);
}
#endif

#ifndef ADK_OMIT_AdkOpen2
// User and password are not checked; any pair opens the company.
ADK_EXPORT void AdkOpen2(AdkErrorRec* e, const char* systemFolder, const char* companyFolder, const char* user, const char* password)
{
    api::Open2(e, systemFolder, companyFolder, user, password);
}
#endif

#ifndef ADK_OMIT_AdkClose
// Answers the result code directly rather than through a record, kNotOpen when no company is open;
// every handle handed out before becomes invalid.
ADK_EXPORT int32_t AdkClose(void)
{
    return api::Close();
}
#endif

#ifndef ADK_OMIT_AdkCreateData
// Answers null, with no error record, when no company is open, the table number is unknown or
// anything fails; the handle lasts until AdkDeleteStruct or AdkClose.
ADK_EXPORT AdkPtr AdkCreateData(int32_t table)
{
    return api::CreateData(table);
}
#endif

#ifndef ADK_OMIT_AdkCreateDataRow
// A row count outside 0 to 1000000 answers null; the rows have no owning document, and AdkSetData
// copies from them rather than taking them over.
ADK_EXPORT AdkPtr AdkCreateDataRow(int32_t table, int32_t rowCount)
{
    return api::CreateDataRow(table, rowCount);
}
#endif

#ifndef ADK_OMIT_AdkGetDataRow
// The row returned belongs to the set and cannot itself be passed to AdkDeleteStruct; an index
// past the end, or a handle that is not a row set, answers null.
ADK_EXPORT AdkPtr AdkGetDataRow(AdkPtr rows, int32_t index)
{
    return api::GetDataRow(rows, index);
}
#endif

#ifndef ADK_OMIT_AdkResetStruct
ADK_EXPORT void AdkResetStruct(AdkErrorRec* e, AdkPtr data)
{
    api::ResetStruct(e, data);
}
#endif

#ifndef ADK_OMIT_AdkDeleteStruct
ADK_EXPORT void AdkDeleteStruct(AdkErrorRec* e, AdkPtr data)
{
    api::DeleteStruct(e, data);
}
#endif

#ifndef ADK_OMIT_AdkLongToDate
// A zero date gives empty text instead of an error.
ADK_EXPORT void AdkLongToDate(AdkErrorRec* e, int32_t date, char** buffer, int32_t length)
{
    api::LongToDate(e, date, buffer, length);
}
#endif

#ifndef ADK_OMIT_AdkDateToLong
// Empty or blank text gives 0 with success; the output is zeroed before parsing, so a failed parse
// also leaves 0.
ADK_EXPORT void AdkDateToLong(AdkErrorRec* e, const char* text, int32_t* date)
{
    api::DateToLong(e, text, date);
}
#endif

#ifndef ADK_OMIT_AdkLongToDateTime
ADK_EXPORT void AdkLongToDateTime(AdkErrorRec* e, int32_t dateTime, char** buffer, int32_t length)
{
    api::LongToDateTime(e, dateTime, buffer, length);
}
#endif

#ifndef ADK_OMIT_AdkDateTimeToLong
ADK_EXPORT void AdkDateTimeToLong(AdkErrorRec* e, const char* text, int32_t* dateTime)
{
    api::DateTimeToLong(e, text, dateTime);
}
#endif

#ifndef ADK_OMIT_AdkGetStr
ADK_EXPORT void AdkGetStr(AdkErrorRec* e, AdkPtr data, int32_t field, char** buffer, int32_t length)
{
    api::GetStr(e, data, field, buffer, length);
}
#endif

#ifndef ADK_OMIT_AdkGetBool
ADK_EXPORT void AdkGetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value)
{
    api::GetBool(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkGetData
// Reads row `element` of a document's rows field; the document needs a current record or rows
// already loaded, else kNothingToRead.
ADK_EXPORT void AdkGetData(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t element, AdkPtr* value)
{
    api::GetData(e, data, field, element, value);
}
#endif

#ifndef ADK_OMIT_AdkGetDouble
ADK_EXPORT void AdkGetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double* value)
{
    api::GetDouble(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkGetDate
ADK_EXPORT void AdkGetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* value)
{
    api::GetDate(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkSetStr
ADK_EXPORT void AdkSetStr(AdkErrorRec* e, AdkPtr data, int32_t field, const char* value)
{
    api::SetStr(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkSetBool
ADK_EXPORT void AdkSetBool(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value)
{
    api::SetBool(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkSetData
// Copies only the cells set in each row of the row set over the document's rows, and the document
// ends with exactly as many rows as the set.
ADK_EXPORT void AdkSetData(AdkErrorRec* e, AdkPtr data, int32_t field, AdkPtr value)
{
    api::SetData(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkSetDouble
ADK_EXPORT void AdkSetDouble(AdkErrorRec* e, AdkPtr data, int32_t field, double value)
{
    api::SetDouble(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkSetDate
ADK_EXPORT void AdkSetDate(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t value)
{
    api::SetDate(e, data, field, value);
}
#endif

#ifndef ADK_OMIT_AdkGetType
ADK_EXPORT void AdkGetType(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* type)
{
    api::GetType(e, data, field, type);
}
#endif

#ifndef ADK_OMIT_AdkGetLength
ADK_EXPORT void AdkGetLength(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* length)
{
    api::GetLength(e, data, field, length);
}
#endif

#ifndef ADK_OMIT_AdkGetDecimals
ADK_EXPORT void AdkGetDecimals(AdkErrorRec* e, AdkPtr data, int32_t field, int32_t* decimals)
{
    api::GetDecimals(e, data, field, decimals);
}
#endif

#ifndef ADK_OMIT_AdkIsReadWrite
// Answers 0 on any failure as well as for a read-only or unknown field, so 0 alone does not tell
// an error from a read-only field.
ADK_EXPORT int32_t AdkIsReadWrite(AdkPtr data, int32_t field)
{
    return api::IsReadWrite(data, field);
}
#endif

#ifndef ADK_OMIT_AdkAdd
ADK_EXPORT void AdkAdd(AdkErrorRec* e, AdkPtr data)
{
    api::Add(e, data);
}
#endif

#ifndef ADK_OMIT_AdkUpdate
ADK_EXPORT void AdkUpdate(AdkErrorRec* e, AdkPtr data)
{
    api::Update(e, data);
}
#endif

#ifndef ADK_OMIT_AdkFirst
ADK_EXPORT void AdkFirst(AdkErrorRec* e, AdkPtr data)
{
    api::First(e, data);
}
#endif

#ifndef ADK_OMIT_AdkLast
ADK_EXPORT void AdkLast(AdkErrorRec* e, AdkPtr data)
{
    api::Last(e, data);
}
#endif

#ifndef ADK_OMIT_AdkDelete
ADK_EXPORT void AdkDelete(AdkErrorRec* e, AdkPtr data)
{
    api::Delete(e, data);
}
#endif

#ifndef ADK_OMIT_AdkDeleteRow
// Removing a row shifts every later row down by one, so deleting several rows by index is simplest
// from the highest index down.
ADK_EXPORT void AdkDeleteRow(AdkErrorRec* e, AdkPtr data, int32_t row)
{
    api::DeleteRow(e, data, row);
}
#endif

#ifndef ADK_OMIT_AdkFind
ADK_EXPORT void AdkFind(AdkErrorRec* e, AdkPtr data)
{
    api::Find(e, data);
}
#endif

#ifndef ADK_OMIT_AdkNext
ADK_EXPORT void AdkNext(AdkErrorRec* e, AdkPtr data)
{
    api::Next(e, data);
}
#endif

#ifndef ADK_OMIT_AdkPrevious
ADK_EXPORT void AdkPrevious(AdkErrorRec* e, AdkPtr data)
{
    api::Previous(e, data);
}
#endif

#ifndef ADK_OMIT_AdkGetErrorText
// Reads the record the caller passes and never writes it; the kind selects the message, the table
// name or the field number.
ADK_EXPORT void AdkGetErrorText(AdkErrorRec* e, int32_t kind, char** buffer, int32_t length)
{
    api::GetErrorText(e, kind, buffer, length);
}
#endif

#ifndef ADK_OMIT_AdkSetSortOrder
ADK_EXPORT void AdkSetSortOrder(AdkErrorRec* e, AdkPtr data, int32_t sortOrder)
{
    api::SetSortOrder(e, data, sortOrder);
}
#endif

#ifndef ADK_OMIT_AdkGetFieldName
ADK_EXPORT void AdkGetFieldName(AdkErrorRec* e, int32_t table, int32_t field, char** buffer, int32_t length)
{
    api::GetFieldName(e, table, field, buffer, length);
}
#endif

#ifndef ADK_OMIT_AdkGetAdmSize
ADK_EXPORT void AdkGetAdmSize(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length)
{
    api::GetAdmSize(e, edition, programName, length);
}
#endif

#ifndef ADK_OMIT_AdkGetAdmSizeEx
ADK_EXPORT void AdkGetAdmSizeEx(AdkErrorRec* e, int32_t* edition, char** programName, int32_t length)
{
    api::GetAdmSizeEx(e, edition, programName, length);
}
#endif

#ifndef ADK_OMIT_AdkFindEx
// A nonzero fetchRows also loads the document's rows with the record found; FindEx and Find2
// differ only in the name an injected error is matched against.
ADK_EXPORT void AdkFindEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows)
{
    api::FindEx(e, data, fetchRows);
}
#endif

#ifndef ADK_OMIT_AdkNextEx
ADK_EXPORT void AdkNextEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows)
{
    api::NextEx(e, data, fetchRows);
}
#endif

#ifndef ADK_OMIT_AdkPreviousEx
ADK_EXPORT void AdkPreviousEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows)
{
    api::PreviousEx(e, data, fetchRows);
}
#endif

#ifndef ADK_OMIT_AdkFirstEx
ADK_EXPORT void AdkFirstEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows)
{
    api::FirstEx(e, data, fetchRows);
}
#endif

#ifndef ADK_OMIT_AdkLastEx
ADK_EXPORT void AdkLastEx(AdkErrorRec* e, AdkPtr data, int32_t fetchRows)
{
    api::LastEx(e, data, fetchRows);
}
#endif

#ifndef ADK_OMIT_AdkGetVatpercentOnArticle
ADK_EXPORT void AdkGetVatpercentOnArticle(AdkErrorRec* e, const char* article, double* percent)
{
    api::GetVatpercentOnArticle(e, article, percent);
}
#endif

#ifndef ADK_OMIT_AdkGetCustomerPrice
ADK_EXPORT void AdkGetCustomerPrice(AdkErrorRec* e, const char* customer, const char* article, double quantity, int32_t useInvoiceDiscount, int32_t useRowDiscount, int32_t includingVat, int32_t currency, double* price)
{
    api::GetCustomerPrice(e, customer, article, quantity, useInvoiceDiscount, useRowDiscount, includingVat, currency, price);
}
#endif

#ifndef ADK_OMIT_AdkGetVariant
// The unused output is set to 0 when given, and the common files buffer is never written.
ADK_EXPORT void AdkGetVariant(AdkErrorRec* e, int32_t* edition, int32_t* unused, char** programName, int32_t length, char** commonFilesFolder, int32_t commonLength)
{
    api::GetVariant(e, edition, unused, programName, length, commonFilesFolder, commonLength);
}
#endif

#ifndef ADK_OMIT_AdkGetSie
// Answers kNotSupported without reading its arguments.
ADK_EXPORT void AdkGetSie(AdkErrorRec* e, const char* a, const char* b, int32_t c)
{
    api::GetSie(e, a, b, c);
}
#endif

#ifndef ADK_OMIT_AdkFind2
ADK_EXPORT void AdkFind2(AdkErrorRec* e, AdkPtr data, int32_t fetchRows)
{
    api::Find2(e, data, fetchRows);
}
#endif

#ifndef ADK_OMIT_AdkGetTimestampField
ADK_EXPORT void AdkGetTimestampField(AdkErrorRec* e, AdkPtr data, int32_t* field)
{
    api::GetTimestampField(e, data, field);
}
#endif

#ifndef ADK_OMIT_AdkGetBookingYearId
// The id is set to 0 and the call answers kNotSupported.
ADK_EXPORT void AdkGetBookingYearId(AdkErrorRec* e, AdkPtr data, int32_t a, int32_t* id)
{
    api::GetBookingYearId(e, data, a, id);
}
#endif

#ifndef ADK_OMIT_AdkGetVersion
// Elements 4 and 5 of the version embedded in this library are reported as major and minor; a
// pending injected error makes both 0 instead.
ADK_EXPORT void AdkGetVersion(int32_t* major, int32_t* minor)
{
    api::GetVersion(major, minor, agx_file_version[4], agx_file_version[5]);
}
#endif

#ifndef ADK_OMIT_AdkSetFilter
ADK_EXPORT void AdkSetFilter(AdkErrorRec* e, AdkPtr data, int32_t field, const char* filter, int32_t flags)
{
    api::SetFilter(e, data, field, filter, flags);
}
#endif

#ifndef ADK_OMIT_AdkStandinInjectError
// Arms a one-shot error for the named entry point; a later call replaces the pending one, since
// the session holds one name and one code.
ADK_EXPORT void AdkStandinInjectError(const char* function, int32_t code)
{
    api::InjectError(function, code);
}
#endif
