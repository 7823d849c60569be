/*
 * Tests TAdkDataSet against the demo company that the AdkCompany fixture provides. They cover
 * building fields from the API's catalogue, opening, navigation, fetch-all, key searches, error
 * routing, tolerated read codes, refresh, and in-memory filtering and searching. Each test gets
 * data sets from the fixture's dataSet or opened helpers and drives them through the API-level
 * calls. It then checks the rows read against direct SQL on the company's tables through value and
 * exec. inject makes a named API entry point answer with a chosen code, which is how the error
 * paths are reached.
 */
#include "tests/adklink/AdkCompanyFixture.h"

#include "platform/DateTime.h"

using namespace adk;
using adktest::raised;
using platform::TField;

namespace {

class AdkDataSetTest : public adktest::AdkCompany {
protected:
    // The base setup runs first, then the database is connected, so every test starts with a
    // connected company.
    void SetUp() override
    {
        AdkCompany::SetUp();
        connected();
    }
    // Reads the field by its API number, not its position, from the current record.
    static QString text(TAdkDataSet& ds, int field) { return ds.FieldByAdkIndex(field)->AsString(); }
    // The key of every record, in record order.
    static QStringList keys(TAdkDataSet& ds, int field = 0)
    {
        QStringList out;
        for (int r = 0; r < ds.RecordCount(); ++r)
            out << ds.DisplayTextAt(r, ds.FieldByAdkIndex(field)->Index());
        return out;
    }
};

TEST_F(AdkDataSetTest, FieldsAreBuiltFromTheApiCatalogueAndFoundByTheirNumber)
{
    auto customers = opened(atKunder);
    // The customer table's catalogue yields 136 fields.
    EXPECT_EQ(customers->FieldCount(), 136);
    // Expected shape of selected customer fields: non-string types have size 0, and where the
    // catalogue gives no label the label equals the field name.
    const struct {
        int number;
        const char* name;
        platform::TFieldType type;
        int size;
        const char* label;
    } fields[] = {
        {0, "KUNDNR", platform::ftString, 16, "Kundnr"},
        {1, "NAMN", platform::ftString, 50, "Namn"},
        {34, "KREDITGRANS", platform::ftFloat, 0, "KREDITGRANS"},
        {38, "RANTEFKT", platform::ftBoolean, 0, "RANTEFKT"},
        {40, "FALT40", platform::ftString, 50, "FALT40"},
        {94, "TIDSTAMPEL", platform::ftDateTime, 0, "TIDSTAMPEL"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        const TField* field = customers->FieldByAdkIndex(f.number);
        EXPECT_EQ(field->FieldName(), f.name);
        EXPECT_EQ(field->DataType(), f.type);
        EXPECT_EQ(field->Size(), f.size);
        EXPECT_EQ(field->DisplayLabel(), QString::fromUtf8(f.label));
        // Tag keeps the API number on the field, so a field can be traced back to its catalogue
        // entry.
        EXPECT_EQ(field->Tag(), f.number);
    }
    // TIDSTAMPEL (94) is both the time-stamp field and read-only, while NAMN (1) can be written.
    EXPECT_EQ(customers->TimeStampField(), customers->FieldByAdkIndex(94));
    EXPECT_TRUE(customers->IsFieldReadOnly(94));
    EXPECT_FALSE(customers->IsFieldReadOnly(1));

    // The rows of an invoice have no field; the numbers after them sit one place earlier.
    auto invoices = opened(atFakturor, "Fakturor");
    // Number 103 has no field at all, so the lookup fails with the field list's index error
    // instead of returning a neighbour.
    EXPECT_EQ(raised([&] { invoices->FieldByAdkIndex(103); }), "List index out of bounds (-909522487)");
    EXPECT_EQ(invoices->FieldByAdkIndex(104)->FieldName(), "ANTALRADER");
    // Shifted by one place: API number 104 lives at list index 103.
    EXPECT_EQ(invoices->FieldByAdkIndex(104)->Index(), 103);
    EXPECT_EQ(invoices->FieldByAdkIndex(8)->DataType(), platform::ftDate);
    EXPECT_EQ(invoices->FieldByAdkIndex(8)->DisplayLabel(), "Fakturadatum");
    // Field 79 has no catalogue name, so it is named "unnamed" plus its number and typed as fixed
    // char.
    const TField* unnamed = invoices->FieldByAdkIndex(79);
    EXPECT_EQ(unnamed->FieldName(), "unnamed79");
    EXPECT_EQ(unnamed->DataType(), platform::ftFixedChar);
    // The invoice table's time-stamp field is number 137, after the shift.
    EXPECT_EQ(invoices->TimeStampField(), invoices->FieldByAdkIndex(137));

    // Numbers outside the map are the field list's index error, not a read beyond it.
    for (int n : {-1, 200, 4711})
        EXPECT_EQ(raised([&] { invoices->FieldByAdkIndex(n); }), QStringLiteral("List index out of bounds (%1)").arg(n));
    // Once closed, any lookup fails with a not-open error prefixed by the data set's name, before
    // the number is even checked.
    invoices->Close();
    EXPECT_EQ(raised([&] { invoices->FieldByAdkIndex(0); }), "Fakturor: TAdkDataSet är inte öppet");

    // An unnamed field holds no value after a fetch.
    ASSERT_TRUE(invoices->MakeOpen());
    // A single fetched row is enough to show the unnamed field stays null.
    ASSERT_TRUE(invoices->AdkNavFirst(false));
    EXPECT_TRUE(invoices->FieldByAdkIndex(79)->IsNull());
}

TEST_F(AdkDataSetTest, OpeningReadsNoRowsExceptForSettingsAndFetchAllOnOpen)
{
    // dataSet gives a data set with its table set but not yet open, unlike opened.
    auto customers = dataSet(atKunder);
    int opens = 0;
    // AfterOpen fires once and sees no rows, and none are read afterwards either.
    customers->AfterOpen = [&](platform::TDataSet& ds) {
        ++opens;
        EXPECT_EQ(ds.RecordCount(), 0);
    };
    ASSERT_TRUE(customers->MakeOpen());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(customers->RecordCount(), 0);

    // Opening an open data set raises the same error as changing its table while open; both leave
    // the table and sort order as they were.
    EXPECT_EQ(raised([&] { customers->MakeOpen(); }), "AdkTable1: Du kan inte byta tabell när tabellen är öppen.");
    EXPECT_EQ(raised([&] { customers->SetAdkTable(atFakturor); }),
              "AdkTable1: Du kan inte byta tabell när tabellen är öppen.");
    EXPECT_TRUE(customers->Active());
    EXPECT_EQ(customers->AdkTable(), atKunder);
    // The customer table's default sort order is asKundnr.
    EXPECT_EQ(customers->AdkSortOrder(), asKundnr);

    auto terms = dataSet(atBetalningsvillkor, "Betvillk");
    // With FetchAllOnOpen the rows are read after AfterOpen: the handler sees 0, and the data set
    // afterwards holds every row of betvillk.
    terms->SetFetchAllOnOpen(true);
    int termsAtOpen = -1;
    terms->AfterOpen = [&](platform::TDataSet& ds) { termsAtOpen = ds.RecordCount(); };
    ASSERT_TRUE(terms->MakeOpen());
    EXPECT_EQ(termsAtOpen, 0);
    EXPECT_EQ(terms->RecordCount(), value("SELECT COUNT(*) FROM betvillk").toInt());

    // The settings table is the exception that opens with its single row already read.
    auto settings = opened(atInstallningar, "Installningar");
    ASSERT_EQ(settings->RecordCount(), 1);
    EXPECT_EQ(text(*settings, 0), "Demoföretaget AB");
    EXPECT_EQ(text(*settings, 11), value("SELECT orgnr FROM prm").toString());
}

TEST_F(AdkDataSetTest, ADataSetFindsItsDatabaseAmongItsOwnersComponentsAndConnectsItWhenOpened)
{
    // Built with the fixture's owner, the data set finds db among the owner's components and is
    // added last to db's data set list.
    TAdkDataSet bound(&owner);
    EXPECT_EQ(bound.Database(), db.get());
    EXPECT_EQ(db->DataSets().back(), &bound);

    // Without an owner there is no database, so setting a table raises EAdkVCLDatabaseNotAssigned
    // with the data set's name quoted.
    TAdkDataSet loose;
    loose.SetName("Fri");
    EXPECT_EQ(loose.Database(), nullptr);
    try {
        loose.SetAdkTable(atKunder);
        FAIL() << "no exception";
    } catch (const EAdkVCLDatabaseNotAssigned& e) {
        EXPECT_EQ(e.message(), "Egenskapen AdkDatabase för \"Fri\" har inget värde.");
    }

    // While disconnected, setting the table builds no fields; MakeOpen connects the database and
    // only then builds all 136.
    db->SetConnected(false);
    bound.SetAdkTable(atKunder);
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(bound.FieldCount(), 0);
    ASSERT_TRUE(bound.MakeOpen());
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(bound.FieldCount(), 136);
}

TEST_F(AdkDataSetTest, NavigationAddsEachRowItReaches)
{
    auto customers = opened(atKunder);
    ASSERT_TRUE(customers->AdkNavFirst(false));
    // First then Next appends 1001 and 1002; the current record follows the last row read.
    ASSERT_TRUE(customers->AdkNavNext(false));
    EXPECT_EQ(text(*customers, 0), "1002");
    // Last reads 1012 and appends it after 1002.
    ASSERT_TRUE(customers->AdkNavLast(false));
    EXPECT_EQ(text(*customers, 0), "1012");
    // Prior puts the row before the current record.
    ASSERT_TRUE(customers->AdkNavPrior(false));
    EXPECT_EQ(text(*customers, 0), "1011");
    // Records in data set order: 1011 was placed before 1012, so RecNo (1-based) is 3.
    EXPECT_EQ(keys(*customers), QStringList({"1001", "1002", "1011", "1012"}));
    EXPECT_EQ(customers->RecNo(), 3);
    ASSERT_TRUE(customers->AdkNavNext(false));
    // Next from 1011 appends another copy of 1012, making 5 records; the next step fails with
    // kRcEndOfTable instead of raising, and adds nothing.
    EXPECT_FALSE(customers->AdkNavNext(false));
    EXPECT_EQ(customers->AdkErr().lRc, kRcEndOfTable);
    EXPECT_EQ(customers->RecordCount(), 5);
    // An unknown navigation code raises error 452 naming the code.
    EXPECT_EQ(raised([&] { customers->AdkNavigate(7, false); }), "Error 452: Okänd navigationsparameter: 7.");

    // Emptied before the new order, so the first row read is the first by name, case-insensitive
    // with id breaking ties.
    customers->EmptyDataSet();
    customers->SetAdkSortOrder(asKundNamn);
    ASSERT_TRUE(customers->AdkNavFirst(false));
    EXPECT_EQ(text(*customers, 0), value("SELECT kundnr FROM kund ORDER BY namn COLLATE NOCASE, id LIMIT 1"));
    // A sort order the table does not have gives its default.
    customers->SetAdkSortOrder(asFakturaNr);
    // asFakturaNr is not a customer order, so the table falls back to asKundnr.
    EXPECT_EQ(customers->AdkSortOrder(), asKundnr);
}

TEST_F(AdkDataSetTest, FetchAllNowReadsTheWholeTableInTheApisOrder)
{
    // A search's filter stays in force for what is read after it.
    auto invoices = opened(atFakturor);
    // The match sets a filter on invoice key 1010, and the full fetch then reads only within it,
    // giving two records with key 1010.
    ASSERT_TRUE(invoices->MatchOnKeyField("1010"));
    invoices->FetchAllNow(true);
    EXPECT_EQ(keys(*invoices), QStringList({"1010", "1010"}));

    auto all = opened(atFakturor, "Alla");
    all->FetchAllNow(true);
    // Unfiltered, all 30 invoices arrive in key order 1001 to 1030.
    ASSERT_EQ(all->RecordCount(), 30);
    QStringList expected;
    for (int n = 1001; n <= 1030; ++n)
        expected << QString::number(n);
    EXPECT_EQ(keys(*all), expected);

    // Values as the company holds them; a missing date is null.
    all->First();
    ASSERT_TRUE(all->Locate("DOKNR", 1005));
    EXPECT_EQ(text(*all, 15), value("SELECT namn FROM oof WHERE doktyp = 'F' AND doknr = 1005"));
    // Field 61 is compared with the total column, field 8 with the date column as ISO text, and
    // field 120's nullness with the last payment date.
    EXPECT_DOUBLE_EQ(all->FieldByAdkIndex(61)->AsFloat(),
                     value("SELECT totalt FROM oof WHERE doktyp = 'F' AND doknr = 1005").toDouble());
    EXPECT_EQ(platform::ToQDate(all->FieldByAdkIndex(8)->AsDateTime()),
              QDate::fromString(value("SELECT datum1 FROM oof WHERE doktyp = 'F' AND doknr = 1005").toString(),
                                Qt::ISODate));
    EXPECT_EQ(all->FieldByAdkIndex(120)->IsNull(),
              value("SELECT senbetdat FROM oof WHERE doktyp = 'F' AND doknr = 1005").isNull());

    // An empty table reads nothing and reports nothing.
    auto methods = opened(atBetalsatt, "Betalsatt");
    // Rows are deleted after the open, so the fetch reaches an empty table; it reads nothing and
    // raises nothing.
    exec("DELETE FROM betsatt");
    methods->FetchAllNow(true);
    EXPECT_EQ(methods->RecordCount(), 0);
}

TEST_F(AdkDataSetTest, ANextStepCode107EndsTheFetchLike79)
{
    auto customers = opened(atKunder);
    // AdkNextEx answers kRcEndOfTable2 after the first row, and the fetch ends there quietly with
    // that one row.
    inject("AdkNextEx", kRcEndOfTable2);
    customers->FetchAllNow(false);
    EXPECT_EQ(customers->RecordCount(), 1);
}

TEST_F(AdkDataSetTest, MatchOnKeyFieldFindsByTheKeyOfTheSortOrder)
{
    auto customers = opened(atKunder);
    // A found row is appended and becomes current.
    ASSERT_TRUE(customers->MatchOnKeyField("1005"));
    EXPECT_EQ(text(*customers, 0), "1005");
    // Repeating the same search appends a second copy, giving 2 records.
    ASSERT_TRUE(customers->MatchOnKeyField("1005"));
    EXPECT_EQ(customers->RecordCount(), 2);
    // The search's filter admits no further customer, so a filtered Next fails.
    EXPECT_FALSE(customers->AdkNavNext(true));
    // A failed search adds no record.
    EXPECT_FALSE(customers->MatchOnKeyField("9999"));
    EXPECT_EQ(customers->RecordCount(), 2);
    // The API's second find looks for the current record's key.
    ASSERT_TRUE(customers->AdkNavFind2(false));
    EXPECT_EQ(customers->RecordCount(), 3);
    EXPECT_EQ(text(*customers, 0), "1005");

    // By name, without regard to case.
    const QString name = value("SELECT namn FROM kund WHERE kundnr = '1007'").toString();
    // In name order the key is the name, so the upper-cased name still finds the customer, and
    // field 1 holds the name as stored.
    customers->SetAdkSortOrder(asKundNamn);
    ASSERT_TRUE(customers->MatchOnKeyField(name.toUpper()));
    EXPECT_EQ(text(*customers, 1), name);

    // Invoices by customer: the search's filter holds for the following steps.
    auto invoices = opened(atFakturor, "Fakturor");
    invoices->SetAdkSortOrder(asKundnr);   // not an order of invoices: the invoice number's
    EXPECT_EQ(invoices->AdkSortOrder(), asFakturaNr);
    // Unpaid invoices by customer: the match on 1003 sets the filter, and filtered Next steps run
    // until it admits no more.
    invoices->SetAdkSortOrder(asFakturaObetaldaKundnr);
    ASSERT_TRUE(invoices->MatchOnKeyField("1003"));
    while (invoices->AdkNavNext(true)) {
    }

    // Each record read has customer number 1003 in field 14, and the count equals the company's
    // invoices for that customer.
    EXPECT_EQ(invoices->RecordCount(), value("SELECT COUNT(*) FROM oof WHERE doktyp = 'F' AND kundnr = '1003'").toInt());
    for (int r = 0; r < invoices->RecordCount(); ++r)
        EXPECT_EQ(invoices->DisplayTextAt(r, invoices->FieldByAdkIndex(14)->Index()), "1003");
    // Back in invoice number order, the search for 1007 finds exactly one invoice, so the customer
    // filter no longer applies.
    invoices->SetAdkSortOrder(asFakturaNr);
    invoices->EmptyDataSet();
    ASSERT_TRUE(invoices->MatchOnKeyField("1007"));
    EXPECT_EQ(invoices->RecordCount(), 1);
    EXPECT_EQ(text(*invoices, 0), "1007");
}

TEST_F(AdkDataSetTest, AFilterThatCannotBeSetFindsNothing)
{
    auto customers = opened(atKunder);
    QStringList told;
    // A data set OnError takes the report even though this handler leaves doRaise untouched, as
    // the routing table below also shows.
    customers->OnError = [&](QObject&, const QString& msg, bool&) { told << msg; };
    // AdkSetFilter answers 114, so the search fails, appends nothing and reports once.
    inject("AdkSetFilter", 114);
    EXPECT_FALSE(customers->MatchOnKeyField("1005"));
    EXPECT_EQ(customers->RecordCount(), 0);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().startsWith("Visma Integration felkod 114:"));

    // Without a handler the database raises it.
    customers->OnError = nullptr;
    inject("AdkSetFilter", 114);
    EXPECT_TRUE(raised([&] { customers->MatchOnKeyField("1005"); }).startsWith("Visma Integration felkod 114:"));
    EXPECT_EQ(customers->RecordCount(), 0);
}

// Where a reported API error goes: the data set's OnError, else the database's
// OnDataSetError, else its OnError, else an exception.
TEST_F(AdkDataSetTest, ReportedErrorsGoToTheFirstHandlerThere)
{
    // None means no handler is installed, Keep clears doRaise, and Leave leaves it as it arrived.
    enum Handler { None, Keep, Leave };
    const struct {
        const char* name;
        Handler dataSet, dataSetError, error;
        bool raises;
        // Which handler should record the message; empty means none.
        const char* toldBy;
    } cases[] = {
        {"data set keeps", Keep, Leave, Leave, false, "dataset"},
        {"data set leaves it", Leave, None, None, false, "dataset"},
        {"data set error keeps", None, Keep, Leave, false, "database dataset"},
        {"data set error leaves it", None, Leave, Keep, true, "database dataset"},
        {"database error keeps", None, None, Keep, false, "database"},
        {"database error leaves it", None, None, Leave, true, "database"},
        {"nobody", None, None, None, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto customers = opened(atKunder);
        QStringList told;
        // Builds one handler per role: null for None, otherwise one that records who was told plus
        // the message's first 29 characters, the fixed code prefix.
        auto handler = [&](Handler h, const char* who) -> TErrorEvent {
            if (h == None)
                return nullptr;
            return [&told, h, who](QObject&, const QString& msg, bool& doRaise) {
                told << QString::fromUtf8(who) + ": " + msg.left(29);
                if (h == Keep)
                    doRaise = false;
            };
        };
        customers->OnError = handler(c.dataSet, "dataset");
        db->OnError = handler(c.error, "database");
        // db is shared across cases, so its handlers are reset before and after each case.
        db->OnDataSetError = nullptr;
        if (c.dataSetError != None)
            db->OnDataSetError = [&, keep = c.dataSetError == Keep](TAdkDatabase& sender, TAdkDataSet& ds,
                                                                   const QString& msg, bool& doRaise) {
                // OnDataSetError receives this database and this data set, with doRaise starting
                // as true.
                EXPECT_EQ(&sender, db.get());
                EXPECT_EQ(&ds, customers.get());
                EXPECT_TRUE(doRaise);
                told << "database dataset: " + msg.left(29);
                if (keep)
                    doRaise = false;
            };
        ASSERT_TRUE(customers->AdkNavFirst(false));
        // After one row, AdkNextEx answers 113, so the step returns false and the record count
        // stays 1 in every case.
        inject("AdkNextEx", 113);
        const QString result = raised([&] { EXPECT_FALSE(customers->AdkNavNext(false)); });
        // Only the first handler present is told, and its doRaise decides: an OnDataSetError that
        // leaves it raises even though db's OnError would keep it.
        EXPECT_EQ(result.startsWith("Visma Integration felkod 113:"), c.raises) << result.toStdString();
        if (*c.toldBy)
            EXPECT_EQ(told, QStringList({QString::fromUtf8(c.toldBy) + ": Visma Integration felkod 113:"}));
        else
            EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(customers->RecordCount(), 1);
        db->OnError = nullptr;
        db->OnDataSetError = nullptr;
    }
}

TEST_F(AdkDataSetTest, AFetchAllThatMeetsAKeptErrorStopsInsteadOfRepeatingTheRow)
{
    auto customers = opened(atKunder);
    int told = 0;
    customers->OnError = [&](QObject&, const QString&, bool&) { ++told; };
    // A kept error during the fetch ends it after 1001 rather than stepping again, and the handler
    // is told once.
    inject("AdkNextEx", 113);
    customers->FetchAllNow(false);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(keys(*customers), QStringList({"1001"}));
}

// Codes a read lets pass, by the company's settings; the first text read of a row
// answers the code.
TEST_F(AdkDataSetTest, ReadCodesPassAsTheCompanysSettingsSay)
{
    // A code, the read errors the database ignores, the modules it requires, and whether the read
    // survives. Per the cases: 488, 523 and 103 pass unconditionally; 209 needs
    // bsCurrencyAndLanguage; 210 fails only when amBarcode is required without bsBarCode; 379
    // needs bsBuildService; 522 fails once amTaxReduction is required; 113 fails under every
    // setting.
    const struct {
        std::int32_t code;
        TAdkBehaviourSettings ignored;
        TAdminActivatedModules required;
        bool passes;
    } cases[] = {
        {488, {}, {}, true},
        {523, {}, {}, true},
        {103, {}, {}, true},
        {209, {bsCurrencyAndLanguage}, {}, true},
        {209, {}, {}, false},
        {210, {}, {}, true},
        {210, {bsBarCode}, {amBarcode}, true},
        {210, {}, {amBarcode}, false},
        {379, {bsBuildService}, {}, true},
        {379, {}, {}, false},
        {522, {}, {}, true},
        {522, {}, {amTaxReduction}, false},
        {113, {bsBarCode, bsTaxReduction, bsCurrencyAndLanguage, bsBuildService}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Settings go on the shared database before each new data set opens.
        db->SetIgnoredErrorsOnRead(c.ignored);
        db->SetRequiredActiveModules(c.required);
        auto customers = opened(atKunder);
        // AdkGetStr answers the code, and per the test's lead comment the first text read, field
        // 0, gets it.
        inject("AdkGetStr", c.code);
        const QString result = raised([&] { customers->AdkNavFirst(false); });
        if (c.passes) {
            EXPECT_EQ(result, "no exception");
            ASSERT_EQ(customers->RecordCount(), 1);
            // The field whose read failed is empty, the rest are read.
            EXPECT_TRUE(customers->FieldByAdkIndex(0)->IsNull());
            EXPECT_EQ(text(*customers, 1), value("SELECT namn FROM kund WHERE kundnr = '1001'").toString());
        } else {
            // A failing code is wrapped in error 122 with blank lines before the API message.
            EXPECT_TRUE(result.startsWith(QStringLiteral("Fel 122: Ett fel uppstod när fältens värde hämtades:\r\n\r\n"
                                                         "Visma Integration felkod %1:")
                                              .arg(c.code)))
                << result.toStdString();
            // The half-read row is cancelled, not left in insert state.
            EXPECT_EQ(customers->State(), platform::dsBrowse);
            EXPECT_EQ(customers->RecordCount(), 0);
        }
    }
}

TEST_F(AdkDataSetTest, ARowThatFailsWhileReadIsNeverPostedIntoTheCompany)
{
    auto customers = opened(atKunder);
    const int before = value("SELECT COUNT(*) FROM kund").toInt();
    // AdkGetDouble fails partway through the first row, so the read raises error 122 and the data
    // set returns to browse.
    inject("AdkGetDouble", 113);
    EXPECT_TRUE(raised([&] { customers->AdkNavFirst(false); }).startsWith("Fel 122:"));
    EXPECT_EQ(customers->State(), platform::dsBrowse);

    // The next new record is the only one added.
    customers->Append();
    customers->FieldByAdkIndex(0)->SetAsString("2001");
    customers->FieldByAdkIndex(1)->SetAsString("Ny Kund AB");
    customers->Post();
    EXPECT_EQ(value("SELECT COUNT(*) FROM kund").toInt(), before + 1);
    EXPECT_EQ(value("SELECT namn FROM kund WHERE kundnr = '2001'"), "Ny Kund AB");
}

TEST_F(AdkDataSetTest, RefreshReadsTheCurrentRecordsOwnRowAgain)
{
    auto customers = opened(atKunder);
    // The fetch reads all 12 customers; the update then happens behind the data set's back.
    customers->FetchAllNow(false);
    customers->First();
    exec("UPDATE kund SET namn = 'Ändrad Namn' WHERE kundnr = '1001'");
    // Only the current record is read again, picking up the new name; the record count stays 12
    // and 1012 keeps its stored name.
    customers->RefreshAdkRow();
    EXPECT_EQ(text(*customers, 0), "1001");
    EXPECT_EQ(text(*customers, 1), "Ändrad Namn");
    EXPECT_EQ(customers->RecordCount(), 12);
    customers->Last();
    EXPECT_EQ(text(*customers, 0), "1012");
    EXPECT_EQ(text(*customers, 1), value("SELECT namn FROM kund WHERE kundnr = '1012'").toString());
}

TEST_F(AdkDataSetTest, OnlyVisibleFieldsAreFilledWhenAllFieldsAreNotWanted)
{
    auto customers = opened(atKunder);
    // With only NAMN visible, FetchDataForAllFields turns false and the fetch leaves KUNDNR null.
    customers->HideAllFields();
    customers->ShowField(1);
    EXPECT_FALSE(customers->FetchDataForAllFields());
    ASSERT_TRUE(customers->AdkNavFirst(false));
    EXPECT_TRUE(customers->FieldByAdkIndex(0)->IsNull());
    EXPECT_EQ(text(*customers, 1), value("SELECT namn FROM kund WHERE kundnr = '1001'").toString());
    customers->HiideField(1);
    EXPECT_FALSE(customers->FieldByAdkIndex(1)->Visible());
}

TEST_F(AdkDataSetTest, FetchedRowsCanBeFilteredAndSearchedInMemory)
{
    auto customers = opened(atKunder);
    customers->FetchAllNow(false);
    // The filter's * wildcard matches what SQL LIKE 'AG%' counts.
    customers->SetFilter("BETVILLK = 'AG*'");
    customers->SetFiltered(true);
    EXPECT_EQ(customers->RecordCount(), value("SELECT COUNT(*) FROM kund WHERE betvillk LIKE 'AG%'").toInt());
    customers->SetFiltered(false);
    // Unfiltered again, Locate finds 1009 among the fetched rows, and field 30 matches its
    // betvillk column.
    ASSERT_TRUE(customers->Locate("KUNDNR", "1009"));
    EXPECT_EQ(text(*customers, 30), value("SELECT betvillk FROM kund WHERE kundnr = '1009'").toString());
}

} // namespace
