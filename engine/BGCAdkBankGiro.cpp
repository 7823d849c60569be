// TAdkBankGiro: creation, the API data sets and their connection, the borrowed
// components.
#include "engine/BGCAdkBankGiro.h"

#include "platform/SysUtils.h"

namespace bgc {

namespace {

// The fields of the invoice table the payment-order run reads or writes: the key, the
// printed flag and the manual tax reduction.
constexpr int kFaktNr = 0;
constexpr int kFaktUtskriven = 6;
constexpr int kFaktSkattereduktion = 130;

adk::TAdkDatabase* FirstDatabaseOf(QObject* aOwner)
{
    if (aOwner)
        for (QObject* c : aOwner->children())
            if (auto* db = qobject_cast<adk::TAdkDatabase*>(c))
                return db;
    return nullptr;
}

// A data set on `table`, bound to `db`. Without a connection the table is only noted;
// it is set up when a connection is given (setAdkDatabase).
std::unique_ptr<adk::TAdkDataSet> NewDataSet(adk::TAdkDatabase* db, adk::TAdkTable table, const char* name)
{
    auto ds = std::make_unique<adk::TAdkDataSet>();
    ds->SetName(QString::fromLatin1(name));
    if (db)
        ds->SetDatabase(db);
    else
        ds->BeginLoading();
    ds->SetAdkTable(table);
    return ds;
}

} // namespace

TAdkBankGiro::TAdkBankGiro(QObject* aOwner)
{
    adk::TAdkDatabase* db = FirstDatabaseOf(aOwner);
    FAdkKunder = NewDataSet(db, adk::atKunder, "AdkKunder");
    FAdkKundInbet = NewDataSet(db, adk::atKundinbetalningar, "AdkKundInbet");
    FAdkFakturor = NewDataSet(db, adk::atFakturor, "AdkFakturor");
    // A payment-order run finds every invoice by number: reading its ~150 fields each
    // time would cost far more than the run itself.
    FAdkFakturor->AfterFieldsPrepared = [](adk::TAdkDataSet& ds) {
        ds.SetFetchDataForAllFields(false);
        for (platform::TField* f : ds.FieldList()) {
            const int tag = f->Tag();
            f->SetVisible(tag == kFaktNr || tag == kFaktUtskriven || tag == kFaktSkattereduktion);
        }
    };
    FAdkBetvillk = NewDataSet(db, adk::atBetalningsvillkor, "AdkBetvillk");
    FAdkBetvillk->SetFetchAllOnOpen(true);
}

TAdkBankGiro::~TAdkBankGiro()
{
    FAdkBetvillk.reset();
    FAdkFakturor.reset();
    FAdkKundInbet.reset();
    FAdkKunder.reset();
    FMedutdrag.clear();
    FMedsvar.clear();
}

void TAdkBankGiro::setAdkDatabase(adk::TAdkDatabase* v)
{
    FAdkDb = v;
    if (FAdkKundInbet->Database() != v) {
        // Its API handles belong to the old connection.
        FAdkKundInbet->Close();
        FAdkKundInbet->SetDatabase(v);
    }
    if (!v)
        return;
    for (adk::TAdkDataSet* ds : {FAdkKunder.get(), FAdkKundInbet.get(), FAdkFakturor.get(), FAdkBetvillk.get()}) {
        if (!ds->Database())
            ds->SetDatabase(v);
        if (ds->Loading())
            ds->Loaded();
    }
}

bool TAdkBankGiro::CheckXmlDoc() const
{
    if (!FXmlDoc)
        throw platform::Exception(QStringLiteral("Internt fel: Xmldokument saknas."));
    return true;
}

} // namespace bgc
