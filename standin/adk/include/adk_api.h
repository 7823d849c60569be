/* The C interface of the accounting program's stand-in API library ("Adk.dll").
 *
 * The library exports every entry point under its plain name ("AdkOpen"); the binding
 * resolves a decorated name such as "_AdkOpen@8" by its plain part. Functions that
 * answer with an error record receive its address as their first argument. Texts are
 * Windows-1252, zero-terminated. A text result is written into a caller's buffer: the
 * function receives the address of a variable that points to the buffer, and the
 * buffer's usable length (the buffer is one byte longer, for the terminating zero).
 * Booleans travel as 32-bit integers (1 = true). Dates and date-times travel as 32-bit
 * numbers; only AdkLongToDate/AdkDateToLong and their date-time forms know their
 * meaning (see the library's implementation notes).
 */
#ifndef AGX_ADK_API_H
#define AGX_ADK_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AdkErrorRec {
    int32_t lRc;          /* result code, 0 = success */
    int32_t lDbTable;     /* table concerned, 187 = none */
    int32_t lField;       /* field concerned, 188 = none */
    int32_t lFunction;
    int32_t lProgramPart;
} AdkErrorRec;

typedef void* AdkPtr;

/* Kinds for AdkGetErrorText. */
enum { ADK_ERRTEXT_MESSAGE = 0, ADK_ERRTEXT_TABLE = 1, ADK_ERRTEXT_FIELD = 2 };

typedef void    (*PFN_AdkOpen)(AdkErrorRec*, const char* systemFolder, const char* companyFolder);
typedef void    (*PFN_AdkOpenEx)(AdkErrorRec*, const char* systemFolder, const char* companyFolder, int32_t logging);
typedef void    (*PFN_AdkOpen2)(AdkErrorRec*, const char* systemFolder, const char* companyFolder, const char* user, const char* password);
typedef int32_t (*PFN_AdkClose)(void);
typedef AdkPtr  (*PFN_AdkCreateData)(int32_t table);
typedef AdkPtr  (*PFN_AdkCreateDataRow)(int32_t table, int32_t rowCount);
typedef AdkPtr  (*PFN_AdkGetDataRow)(AdkPtr rows, int32_t index);
typedef void    (*PFN_AdkResetStruct)(AdkErrorRec*, AdkPtr data);
typedef void    (*PFN_AdkDeleteStruct)(AdkErrorRec*, AdkPtr data);
typedef void    (*PFN_AdkLongToDate)(AdkErrorRec*, int32_t date, char** buffer, int32_t length);
typedef void    (*PFN_AdkDateToLong)(AdkErrorRec*, const char* text, int32_t* date);
typedef void    (*PFN_AdkLongToDateTime)(AdkErrorRec*, int32_t dateTime, char** buffer, int32_t length);
typedef void    (*PFN_AdkDateTimeToLong)(AdkErrorRec*, const char* text, int32_t* dateTime);
typedef void    (*PFN_AdkGetStr)(AdkErrorRec*, AdkPtr data, int32_t field, char** buffer, int32_t length);
typedef void    (*PFN_AdkGetBool)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t* value);
typedef void    (*PFN_AdkGetData)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t element, AdkPtr* value);
typedef void    (*PFN_AdkGetDouble)(AdkErrorRec*, AdkPtr data, int32_t field, double* value);
typedef void    (*PFN_AdkGetDate)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t* value);
typedef void    (*PFN_AdkSetStr)(AdkErrorRec*, AdkPtr data, int32_t field, const char* value);
typedef void    (*PFN_AdkSetBool)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t value);
typedef void    (*PFN_AdkSetData)(AdkErrorRec*, AdkPtr data, int32_t field, AdkPtr value);
typedef void    (*PFN_AdkSetDouble)(AdkErrorRec*, AdkPtr data, int32_t field, double value);
typedef void    (*PFN_AdkSetDate)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t value);
typedef void    (*PFN_AdkGetType)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t* type);
typedef void    (*PFN_AdkGetLength)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t* length);
typedef void    (*PFN_AdkGetDecimals)(AdkErrorRec*, AdkPtr data, int32_t field, int32_t* decimals);
typedef int32_t (*PFN_AdkIsReadWrite)(AdkPtr data, int32_t field);
typedef void    (*PFN_AdkDataOp)(AdkErrorRec*, AdkPtr data);          /* Add Update First Last Delete Find Next Previous */
typedef void    (*PFN_AdkDataOpEx)(AdkErrorRec*, AdkPtr data, int32_t fetchRows); /* FindEx NextEx PreviousEx FirstEx LastEx Find2 */
typedef void    (*PFN_AdkDeleteRow)(AdkErrorRec*, AdkPtr data, int32_t row);
typedef void    (*PFN_AdkGetErrorText)(AdkErrorRec*, int32_t kind, char** buffer, int32_t length);
typedef void    (*PFN_AdkSetSortOrder)(AdkErrorRec*, AdkPtr data, int32_t sortOrder);
typedef void    (*PFN_AdkGetFieldName)(AdkErrorRec*, int32_t table, int32_t field, char** buffer, int32_t length);
typedef void    (*PFN_AdkGetAdmSize)(AdkErrorRec*, int32_t* edition, char** programName, int32_t length);
typedef void    (*PFN_AdkGetVatpercentOnArticle)(AdkErrorRec*, const char* article, double* percent);
typedef void    (*PFN_AdkGetCustomerPrice)(AdkErrorRec*, const char* customer, const char* article, double quantity,
                                           int32_t useInvoiceDiscount, int32_t useRowDiscount, int32_t includingVat,
                                           int32_t currency, double* price);
typedef void    (*PFN_AdkGetVariant)(AdkErrorRec*, int32_t* edition, int32_t* unused, char** programName,
                                     int32_t length, char** commonFilesFolder, int32_t commonLength);
typedef void    (*PFN_AdkGetSie)(AdkErrorRec*, const char* a, const char* b, int32_t c);
typedef void    (*PFN_AdkGetTimestampField)(AdkErrorRec*, AdkPtr data, int32_t* field);
typedef void    (*PFN_AdkGetBookingYearId)(AdkErrorRec*, AdkPtr data, int32_t a, int32_t* id);
typedef void    (*PFN_AdkGetVersion)(int32_t* major, int32_t* minor);
typedef void    (*PFN_AdkSetFilter)(AdkErrorRec*, AdkPtr data, int32_t field, const char* filter, int32_t flags);

/* Test hook of the stand-in (not part of the accounting program): the next call of the
 * named function answers lRc = code (table 187, field 188) without doing anything. An
 * empty or null name clears the hook. */
typedef void    (*PFN_AdkStandinInjectError)(const char* function, int32_t code);

#ifdef __cplusplus
}
#endif

#endif
