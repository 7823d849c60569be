// TData: the Autogiro payment terms the company must have, and adding those it lacks.
#include "app/data/dmMain.h"

#include "adklink/AdkLib.h"
#include "platform/SysUtils.h"

namespace app {

namespace {

// The API's answer when the key of a new row is taken.
constexpr int kRcKeyTaken = 1014;

} // namespace

// Returns false at the first required term whose code the company's payment-term table lacks,
// matched case-insensitively on the table's first field. Returns true when all are present or no
// database is open.
bool TData::CheckPaymentTerms()
{
    if (!FAdkDatabase.Connected())
        return true;
    const QString key = FAdkBetvillk->FieldByAdkIndex(0)->FieldName();
    platform::TClientDataSet& terms = FBetalningsvillkor;
    // Turns on the filter set in createLookupTables, which keeps only rows whose Obligatorisk is
    // true: BAG, BAG-V, MAG, MAG-V and PAG.
    terms.SetFiltered(true);
    // Turns the filter off again on every exit, including the early false return and exceptions,
    // so later walks of the table see all rows.
    struct FilterOff {
        platform::TClientDataSet& ds;
        ~FilterOff() { ds.SetFiltered(false); }
    } off{terms};
    const platform::TField* kod = terms.FieldByName(QStringLiteral("Kod"));
    for (terms.First(); !terms.Eof(); terms.Next())
        if (!FAdkBetvillk->Locate(key, kod->AsString(), platform::loCaseInsensitive))
            return false;
    return true;
}

// Walks every term row, not only the required ones, and appends to the company table each trimmed
// code it cannot find there.
void TData::UpdatePaymentTermsInAdmin()
{
    adk::TAdkDataSet& company = *FAdkBetvillk;
    const QString key = company.FieldByAdkIndex(0)->FieldName();
    platform::TClientDataSet& terms = FBetalningsvillkor;
    const platform::TField* kod = terms.FieldByName(QStringLiteral("Kod"));
    const platform::TField* beskrivning = terms.FieldByName(QStringLiteral("Beskrivning"));
    const platform::TField* dagar = terms.FieldByName(QStringLiteral("Dagar"));
    for (terms.First(); !terms.Eof(); terms.Next()) {
        const QString code = platform::Trim(kod->AsString());
        if (company.Locate(key, code, platform::loCaseInsensitive))
            continue;
        company.Append();
        try {
            company.FieldByAdkIndex(0)->SetAsString(code);
            company.FieldByAdkIndex(1)->SetAsString(platform::Trim(beskrivning->AsString()));
            // Terms without days, such as BAG, leave the third field as the append made it.
            if (!dagar->IsNull())
                company.FieldByAdkIndex(2)->SetAsString(QString::number(dagar->AsInteger()));
            company.Post();
        } catch (const platform::Exception&) {
            // The failed row is dropped so the table is not left in insert mode. A taken key means
            // the code is already there, so the row is skipped.
            company.CancelEditing();
            if (company.AdkErr().lRc == kRcKeyTaken)
                continue;
            throw;
        }
    }
}

} // namespace app
