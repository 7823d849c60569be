/*
 * Tests how TAdkDataSet carries edits, appends and deletes back into the demo company through the
 * loaded library, and how an invoice dataset and its child rows dataset behave as master and
 * detail. Each test opens a dataset on the database that SetUp connects, changes data with Edit,
 * Append, Delete and Post, and then reads the company's tables over SQL to see what was written.
 * Fault injection makes the next call of a named library function fail, so the tests can check
 * that the error surfaces as an exception carrying the code and that the dataset keeps its state.
 * AdkInvoiceRowsTest also counts AfterPost and AfterOpen callbacks to show which steps fire them.
 */
#include "tests/adklink/AdkCompanyFixture.h"

#include "platform/DateTime.h"

using namespace adk;
using adktest::raised;
using platform::EncodeDate;

namespace {

class AdkDataSetEditTest : public adktest::AdkCompany {
protected:
    void SetUp() override
    {
        AdkCompany::SetUp();
        // This must come after AdkCompany::SetUp, because the company path is taken from the demo
        // built there. Connecting also loads the library, and inject needs that: it only finds an
        // already loaded library.
        connected();
    }
    // Looks the field up by its API field number, not by its position in memory; the two differ
    // when a field is missing (see the payments test).
    static QString text(TAdkDataSet& ds, int field) { return ds.FieldByAdkIndex(field)->AsString(); }
    QVariant customer(const char* column, const char* number)
    {
        // The column name is pasted into the SQL text and the customer number is bound. A customer
        // that does not exist yields an invalid QVariant, which the delete test relies on.
        return value(QStringLiteral("SELECT %1 FROM kund WHERE kundnr = ?").arg(QLatin1String(column)), {number});
    }
};

TEST_F(AdkDataSetEditTest, AnEditedRecordUpdatesItsOwnRowWhereverTheApiStands)
{
    auto customers = opened(atKunder);
    // Both key searches add their customer to memory, and the API is left on 1008, the last one
    // found. Sorting by name and going First must land on 1004; the assert guards that premise.
    ASSERT_TRUE(customers->MatchOnKeyField("1004"));
    ASSERT_TRUE(customers->MatchOnKeyField("1008"));
    customers->SetAdkSortOrder(asKundNamn);
    customers->First();
    ASSERT_EQ(text(*customers, 0), "1004");

    const QString oldName = customer("namn", "1004").toString();
    const QString town = customer("ort", "1004").toString();
    const QString otherName = customer("namn", "1008").toString();
    QString seenOld, seenNew;
    // Captures by reference so the old and new NAMN values seen inside Post can be compared once
    // Post returns.
    customers->BeforePost = [&](platform::TDataSet& ds) {
        seenOld = ds.FieldByName("NAMN")->OldValue().toString();
        seenNew = ds.FieldByName("NAMN")->NewValue().toString();
    };
    customers->Edit();
    customers->FieldByAdkIndex(1)->SetAsString("Åke Öst");
    customers->Post();
    EXPECT_EQ(seenOld, oldName);
    EXPECT_EQ(seenNew, "Åke Öst");
    // The post went to 1004's own row even though the API last stood on 1008: only namn changed,
    // ort kept its value, and 1008 is untouched.
    EXPECT_EQ(customer("namn", "1004"), "Åke Öst");
    EXPECT_EQ(customer("ort", "1004"), town);
    EXPECT_EQ(customer("namn", "1008"), otherName);
    EXPECT_EQ(customers->AdkSortOrder(), asKundNamn);

    // Cancelled: nothing goes.
    customers->Edit();
    customers->FieldByAdkIndex(1)->SetAsString("Avbruten");
    customers->Cancel();
    EXPECT_EQ(customer("namn", "1004"), "Åke Öst");
    EXPECT_EQ(text(*customers, 1), "Åke Öst");

    // Nothing changed: the row is still updated, and a refusal keeps the edit.
    customers->Edit();
    // An edit with no changes still reaches AdkUpdate, which is why the injected code 121 makes
    // this Post raise. The failure is also kept in AdkErr().lRc, and Cancel clears the edit before
    // TearDown.
    inject("AdkUpdate", 121);
    EXPECT_TRUE(raised([&] { customers->Post(); }).startsWith("Visma Integration felkod 121:"));
    EXPECT_EQ(customers->State(), platform::dsEdit);
    EXPECT_EQ(customers->AdkErr().lRc, 121);
    customers->Cancel();
}

TEST_F(AdkDataSetEditTest, AFailedKeySearchLeavesTheApiInTheDataSetsOrder)
{
    auto customers = opened(atKunder);
    customers->SetAdkSortOrder(asKundNamn);
    ASSERT_TRUE(customers->AdkNavFirst(false));
    // Compares the first customer by name (ties broken by id) with the lowest customer number. If
    // both orders gave the same customer, the final check could pass by chance.
    const QVariant firstByName = value("SELECT kundnr FROM kund ORDER BY namn COLLATE NOCASE, id LIMIT 1");
    ASSERT_NE(firstByName, value("SELECT min(kundnr) FROM kund")) << "the two orders must differ here";

    customers->Edit();
    customers->FieldByAdkIndex(7)->SetAsString("Ystad");
    // The key search that Post makes is forced to fail with 4711. The test then checks that the
    // sort order the dataset asked for is still asserted afterwards.
    inject("AdkFind2", 4711);
    EXPECT_FALSE(raised([&] { customers->Post(); }).isEmpty());
    customers->Cancel();
    EXPECT_EQ(customers->AdkSortOrder(), asKundNamn);

    // The next step goes the way the dataset says it does.
    customers->EmptyDataSet();
    // With memory emptied, this step has to be fetched from the API again, so it shows which order
    // the API is really in.
    ASSERT_TRUE(customers->AdkNavFirst(false));
    EXPECT_EQ(text(*customers, 0), firstByName.toString());
}

TEST_F(AdkDataSetEditTest, APendingEditIsWrittenBeforeTheNextRowIsRead)
{
    auto customers = opened(atKunder);
    ASSERT_TRUE(customers->AdkNavFirst(false));
    customers->Edit();
    customers->FieldByAdkIndex(7)->SetAsString("Ystad");
    // Stepping on with a pending edit posts it first. Customer 1001 gets "Ystad", and field 7 of
    // the new current row, 1002, shows 1002's own town rather than the edited value.
    ASSERT_TRUE(customers->AdkNavNext(false));
    EXPECT_EQ(customer("ort", "1001"), "Ystad");
    EXPECT_EQ(text(*customers, 0), "1002");
    EXPECT_EQ(text(*customers, 7), customer("ort", "1002").toString());
}

TEST_F(AdkDataSetEditTest, AnAppendedRecordIsAddedAndATakenKeyIsRefused)
{
    auto customers = opened(atKunder);
    customers->Append();
    // Fields 0, 1, 7, 34 and 38 land in kundnr, namn, ort, kreditgrans and rantefkt, as the checks
    // below show. The boolean true is stored as 1.
    customers->FieldByAdkIndex(0)->SetAsString("2001");
    customers->FieldByAdkIndex(1)->SetAsString("Nya Bygg AB");
    customers->FieldByAdkIndex(7)->SetAsString("Gävle");
    customers->FieldByAdkIndex(34)->SetAsFloat(5000);
    customers->FieldByAdkIndex(38)->SetAsBoolean(true);
    customers->Post();
    EXPECT_EQ(customer("namn", "2001"), "Nya Bygg AB");
    EXPECT_EQ(customer("ort", "2001"), "Gävle");
    EXPECT_DOUBLE_EQ(customer("kreditgrans", "2001").toDouble(), 5000);
    EXPECT_EQ(customer("rantefkt", "2001").toInt(), 1);

    customers->Append();
    customers->FieldByAdkIndex(0)->SetAsString("1001");
    customers->FieldByAdkIndex(1)->SetAsString("Dubblett");
    // Key 1001 is already taken, so the post is refused with code 1014. The dataset stays in
    // dsInsert, and after Cancel only the appended 2001 remains in memory, so RecordCount is 1.
    EXPECT_TRUE(raised([&] { customers->Post(); }).startsWith("Visma Integration felkod 1014:"));
    EXPECT_EQ(customers->State(), platform::dsInsert);
    EXPECT_EQ(customers->AdkErr().lRc, kRcPaymentTermsPosted);
    customers->Cancel();
    EXPECT_NE(customer("namn", "1001"), "Dubblett");
    EXPECT_EQ(customers->RecordCount(), 1);

    // A new invoice gets the next number from the company.
    auto invoices = opened(atFakturor, "Fakturor");
    invoices->Append();
    invoices->FieldByAdkIndex(14)->SetAsString("1002");
    invoices->FieldByAdkIndex(15)->SetAsString("Kund 1002");
    invoices->FieldByAdkIndex(8)->SetAsDateTime(EncodeDate(2024, 3, 1));
    invoices->Post();
    // The company hands out 1031, one past the demo's highest invoice number. Field 8 is stored in
    // datum1 as ISO date text.
    EXPECT_EQ(value("SELECT MAX(doknr) FROM oof WHERE doktyp = 'F'").toInt(), 1031);
    EXPECT_EQ(value("SELECT datum1 FROM oof WHERE doktyp = 'F' AND doknr = 1031"), "2024-03-01");
}

TEST_F(AdkDataSetEditTest, ADeletedRecordLeavesTheCompanyUnlessTheApiRefuses)
{
    auto customers = opened(atKunder);
    ASSERT_TRUE(customers->MatchOnKeyField("1012"));
    ASSERT_TRUE(customers->MatchOnKeyField("1011"));
    // The refused delete keeps both matched customers, in memory and in the company.
    inject("AdkDelete", 113);
    EXPECT_TRUE(raised([&] { customers->Delete(); }).startsWith("Visma Integration felkod 113:"));
    EXPECT_EQ(customers->RecordCount(), 2);
    EXPECT_TRUE(customer("namn", "1011").isValid());

    customers->First();
    // Records sit in memory in the order they were matched, so First is 1012. Only that customer
    // leaves the company.
    customers->Delete();
    EXPECT_FALSE(customer("namn", "1012").isValid());
    EXPECT_TRUE(customer("namn", "1011").isValid());
    EXPECT_EQ(customers->RecordCount(), 1);
}

TEST_F(AdkDataSetEditTest, DatesArriveWhateverTheUsersDateFormat)
{
    platform::FormatSettings cLike = platform::FormatSettings::swedish();
    cLike.shortDateFormat = "d mmm yyyy";
    cLike.dateSeparator = QLatin1Char('/');
    cLike.timeSeparator = QLatin1Char('.');
    cLike.decimalSeparator = QLatin1Char('.');
    cLike.shortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Runs once with the Swedish settings and once with a day, month-name, year format and '/' as
    // separator. In both runs the date columns must hold ISO text. Each pass opens a new dataset,
    // and the old one is destroyed at the end of the pass.
    for (const auto& settings : {platform::FormatSettings::swedish(), cLike}) {
        SCOPED_TRACE(settings.shortDateFormat.toStdString());
        platform::setFormatSettings(settings);
        auto invoices = opened(atFakturor);
        ASSERT_TRUE(invoices->MatchOnKeyField("1005"));
        invoices->Edit();
        invoices->FieldByAdkIndex(9)->SetAsDateTime(EncodeDate(2024, 4, 30));
        invoices->FieldByAdkIndex(120)->SetAsDateTime(EncodeDate(2024, 5, 2));
        invoices->Post();
        EXPECT_EQ(value("SELECT datum2 FROM oof WHERE doktyp = 'F' AND doknr = 1005"), "2024-04-30");
        EXPECT_EQ(value("SELECT senbetdat FROM oof WHERE doktyp = 'F' AND doknr = 1005"), "2024-05-02");
        // Reads the row back from the API, so the date must also survive the way back into the
        // field, not only the way out to the database.
        invoices->RefreshAdkRow();
        EXPECT_EQ(invoices->FieldByAdkIndex(9)->AsDateTime(), EncodeDate(2024, 4, 30));

        // A cleared date is no date.
        invoices->Edit();
        // A cleared field is written as NULL, not as an empty string or a zero date.
        invoices->FieldByAdkIndex(120)->Clear();
        invoices->Post();
        EXPECT_TRUE(value("SELECT senbetdat FROM oof WHERE doktyp = 'F' AND doknr = 1005").isNull());
    }
}

TEST_F(AdkDataSetEditTest, TheKeyIsFoundByApiFieldNumberEvenWhenAFieldIsMissing)
{
    // Customer payments are keyed by invoice number (1) and payment number (25); with
    // field 0 missing every field sits one place earlier than its number.
    auto payments = dataSet(atKundinbetalningar, "Kundinbet");
    QStringList told;
    payments->OnError = [&](QObject&, const QString& msg, bool&) { told << msg; };
    // The failed field-name call drops one field, reported once through OnError instead of raised.
    // MakeOpen still succeeds, and API field 1 then sits at memory index 0.
    inject("AdkGetFieldName", 112);
    ASSERT_TRUE(payments->MakeOpen());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(payments->FieldByAdkIndex(1)->Index(), 0);
    payments->OnError = nullptr;

    const QString invoice = value("SELECT faktnr FROM kundinbet ORDER BY id LIMIT 1").toString();
    // The key search and the update still find the invoice, because key fields are resolved by API
    // number, not by position.
    ASSERT_TRUE(payments->MatchOnKeyField(invoice));
    payments->Edit();
    payments->FieldByAdkIndex(7)->SetAsFloat(123.45);
    payments->Post();
    EXPECT_DOUBLE_EQ(value("SELECT belopp FROM kundinbet WHERE faktnr = ?", {invoice}).toDouble(), 123.45);
}

TEST_F(AdkDataSetEditTest, AFieldTheApiRefusesIsNamedWithItsValue)
{
    auto invoices = opened(atFakturor);
    ASSERT_TRUE(invoices->MatchOnKeyField("1005"));
    invoices->Edit();
    // Writes 1.5 into the invoice number field, which the library refuses with code 120. The
    // message names the field's label and number, and shows the value with the Swedish decimal
    // comma set in SetUp: "1,5".
    invoices->FieldByAdkIndex(0)->SetAsFloat(1.5);
    const QString message = raised([&] { invoices->Post(); });
    EXPECT_TRUE(message.startsWith("Visma Integration felkod 120:")) << message.toStdString();
    EXPECT_TRUE(message.contains("Fält \"Fakturanr\" (0)")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(" Värde \"1,5\"")) << message.toStdString();
    invoices->Cancel();
}

// Invoices with their rows as master and detail.
class AdkInvoiceRowsTest : public AdkDataSetEditTest {
protected:
    void SetUp() override
    {
        AdkDataSetEditTest::SetUp();
        invoices = dataSet(atFakturor, "Fakturor");
        // The rows dataset is given no table of its own. SetChildTable binds it to the invoices
        // and gives it atFakturarader, as the first test checks.
        rows = std::make_unique<TAdkDataSet>(&owner);
        rows->SetName("Fakturarader");
        invoices->SetChildTable(rows.get());
        invoices->AfterPost = [this](platform::TDataSet&) { ++afterPosts; };
        rows->AfterPost = [this](platform::TDataSet&) { ++afterPosts; };
        rows->AfterOpen = [this](platform::TDataSet&) { ++rowOpens; };
        ASSERT_TRUE(invoices->MakeOpen());
        // An invoice with two rows or more.
        document = value("SELECT o.doknr FROM oof o JOIN oor r ON r.huvud_id = o.id WHERE o.doktyp = 'F' "
                         "AND o.doknr <> 1001 GROUP BY o.id HAVING COUNT(*) >= 2 ORDER BY o.doknr LIMIT 1")
                       .toString();
        ASSERT_FALSE(document.isEmpty());
    }
    void TearDown() override
    {
        // The rows dataset is reset before the invoices, which hold a raw pointer to it, and both
        // are reset before the base TearDown unloads the library.
        rows.reset();
        invoices.reset();
        AdkDataSetEditTest::TearDown();
    }
    // A column of the document's rows in their order.
    QStringList rowColumn(const QString& doc, const char* column)
    {
        QStringList out;
        // Ordered by pos, the order the rows dataset holds them in memory.
        for (const QVariant& v : this->column(QStringLiteral("SELECT r.%1 FROM oor r JOIN oof o ON r.huvud_id = o.id "
                                                             "WHERE o.doktyp = 'F' AND o.doknr = ? ORDER BY r.pos")
                                                  .arg(QLatin1String(column)),
                                              {doc}))
            out << v.toString();
        return out;
    }
    QStringList memoryColumn(int field)
    {
        QStringList out;
        for (int r = 0; r < rows->RecordCount(); ++r)
            out << rows->DisplayTextAt(r, rows->FieldByAdkIndex(field)->Index());
        return out;
    }

    std::unique_ptr<TAdkDataSet> invoices, rows;
    QString document;
    int afterPosts = 0;
    int rowOpens = 0;
};

TEST_F(AdkInvoiceRowsTest, TheDetailHoldsTheRowsOfTheMastersCurrentInvoice)
{
    EXPECT_EQ(rows->MasterTable(), invoices.get());
    EXPECT_EQ(rows->AdkTable(), atFakturarader);
    EXPECT_TRUE(rows->Active());
    // The rows are active, yet AfterOpen has not fired on them.
    EXPECT_EQ(rowOpens, 0);
    EXPECT_EQ(rows->FieldCount(), 54);
    // The last two fields are not API fields. RowNumber counts rows from 1, and ModifiedFields is
    // empty for rows that have not been changed.
    EXPECT_EQ(rows->Fields(52)->FieldName(), "ModifiedFields");
    EXPECT_EQ(rows->Fields(53)->FieldName(), "RowNumber");

    ASSERT_TRUE(invoices->MatchOnKeyField(document));
    const QStringList texts = rowColumn(document, "text");
    EXPECT_EQ(memoryColumn(14), texts);
    QStringList numbers, flags;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        numbers << rows->DisplayTextAt(r, 53);
        flags << rows->DisplayTextAt(r, 52);
    }
    QStringList expectedNumbers;
    for (int n = 1; n <= texts.size(); ++n)
        expectedNumbers << QString::number(n);
    EXPECT_EQ(numbers, expectedNumbers);
    EXPECT_EQ(flags, QStringList(QList<QString>(texts.size(), QString())));

    // Another invoice brings its own rows; a step without rows leaves none behind.
    ASSERT_TRUE(invoices->MatchOnKeyField("1001"));
    EXPECT_EQ(memoryColumn(14), rowColumn("1001", "text"));
    ASSERT_TRUE(invoices->AdkNavFirst(false));
    EXPECT_EQ(rows->RecordCount(), 0);
    // Moving over the invoices in memory refills the rows.
    invoices->First();
    EXPECT_EQ(memoryColumn(14), rowColumn(document, "text"));

    // Switched off, the rows stay as they are until switched on again.
    invoices->DisableChild();
    invoices->Next();
    ASSERT_EQ(invoices->FieldByAdkIndex(0)->AsString(), "1001");
    EXPECT_EQ(memoryColumn(14), rowColumn(document, "text"));
    invoices->EnableChild();
    EXPECT_EQ(memoryColumn(14), rowColumn("1001", "text"));

    // A new invoice starts without rows.
    invoices->Append();
    EXPECT_EQ(rows->RecordCount(), 0);
    invoices->Cancel();
    EXPECT_EQ(afterPosts, 0);
}

TEST_F(AdkInvoiceRowsTest, AChangedRowIsWrittenAndNothingElseIsBlanked)
{
    ASSERT_TRUE(invoices->MatchOnKeyField(document));
    const QStringList articles = rowColumn(document, "artnr"), texts = rowColumn(document, "text"),
                      prices = rowColumn(document, "pris");
    // RecNo counts from 1, so this is the second row, expected[1] below.
    rows->SetRecNo(2);
    rows->Edit();
    rows->FieldByAdkIndex(14)->SetAsString("Ändrad rad");
    rows->Post();
    const QString flags = rows->FieldByName("ModifiedFields")->AsString();
    // The changed-field flags hold '1' only at position 14, the number of the edited field.
    EXPECT_EQ(flags.indexOf('1'), 14);
    EXPECT_EQ(flags.lastIndexOf('1'), 14);
    EXPECT_TRUE(invoices->Modified());

    invoices->Edit();
    // Posting the invoice sends its rows and clears Modified. The check below shows that articles
    // and prices were not blanked.
    invoices->Post();
    EXPECT_FALSE(invoices->Modified());
    QStringList expected = texts;
    expected[1] = "Ändrad rad";
    EXPECT_EQ(rowColumn(document, "text"), expected);
    EXPECT_EQ(rowColumn(document, "artnr"), articles);
    EXPECT_EQ(rowColumn(document, "pris"), prices);

    // The row set sent holds every row whole, not only the changed field.
    AdkErrorRec err{};
    for (int r = 0; r < articles.size(); ++r) {
        SCOPED_TRACE(r);
        // Reads back the row set that was sent. Every row carries its article and its text, not
        // only the edited row or the edited field.
        const TAdkData row = AdkGetDataRow(rows->RowsStruct(), r);
        ASSERT_TRUE(AdkDataAssigned(row));
        EXPECT_EQ(AdkGetStr(err, row, 0), articles[r]);
        EXPECT_EQ(AdkGetStr(err, row, 14), expected[r]);
    }
    // Posting through the child link fires neither dataset's AfterPost.
    EXPECT_EQ(afterPosts, 0);
}

TEST_F(AdkInvoiceRowsTest, AnInvoiceWhoseRowsAreUnchangedSendsNoRows)
{
    ASSERT_TRUE(invoices->MatchOnKeyField(document));
    const QStringList texts = rowColumn(document, "text");
    invoices->Edit();
    invoices->FieldByAdkIndex(49)->SetAsString("Tack för ert köp");
    invoices->Post();
    // With no row changed, no row set is built at all. Field 49 still reaches txt1.
    EXPECT_FALSE(AdkDataAssigned(rows->RowsStruct()));
    EXPECT_EQ(value("SELECT txt1 FROM oof WHERE doktyp = 'F' AND doknr = ?", {document}), "Tack för ert köp");
    EXPECT_EQ(rowColumn(document, "text"), texts);
}

TEST_F(AdkInvoiceRowsTest, AddedAndDeletedRowsReachTheInvoice)
{
    ASSERT_TRUE(invoices->MatchOnKeyField(document));
    QStringList texts = rowColumn(document, "text");
    const int count = texts.size();

    rows->Append();
    rows->FieldByAdkIndex(0)->SetAsString("210");
    rows->FieldByAdkIndex(14)->SetAsString("Licensavgift, extra");
    rows->FieldByAdkIndex(2)->SetAsFloat(2);
    rows->FieldByAdkIndex(5)->SetAsFloat(399);
    // The appended row stays in memory until the invoice is posted, and it goes to the end of the
    // document.
    rows->Post();
    invoices->Edit();
    invoices->Post();
    texts << "Licensavgift, extra";
    EXPECT_EQ(rowColumn(document, "text"), texts);
    EXPECT_EQ(rowColumn(document, "artnr").last(), "210");

    // The last row goes: rows are counted from 0 here too.
    ASSERT_TRUE(invoices->MatchOnKeyField(document));
    ASSERT_EQ(rows->RecordCount(), count + 1);
    rows->Last();
    rows->DeleteChildRow();
    EXPECT_EQ(rows->RecordCount(), count);
    EXPECT_EQ(invoices->State(), platform::dsEdit);
    // Deleting a child row puts the invoice into dsEdit and lowers its field 104 to the new row
    // count.
    EXPECT_EQ(invoices->FieldByAdkIndex(104)->AsInteger(), count);
    invoices->Post();
    texts.removeLast();
    EXPECT_EQ(rowColumn(document, "text"), texts);

    // A row deleted in memory alone also reaches the invoice.
    ASSERT_TRUE(invoices->MatchOnKeyField(document));
    rows->First();
    rows->Delete();
    // A plain Delete on a row also marks the invoice as modified, so the next invoice post sends
    // the shorter row set.
    EXPECT_TRUE(invoices->Modified());
    invoices->Edit();
    invoices->Post();
    texts.removeFirst();
    EXPECT_EQ(rowColumn(document, "text"), texts);
}

TEST_F(AdkInvoiceRowsTest, RowQuantitiesAreRoundedToTheUnitsDecimals)
{
    const QString doc = value("SELECT o.doknr FROM oof o JOIN oor r ON r.huvud_id = o.id WHERE o.doktyp = 'F' "
                              "AND r.artnr IN ('100', '110') ORDER BY o.doknr LIMIT 1")
                            .toString();
    ASSERT_FALSE(doc.isEmpty());
    ASSERT_TRUE(invoices->MatchOnKeyField(doc));
    // Any row with article 100 or 110 will do. The test expects their unit to keep two decimals,
    // so 1.234 becomes 1.23.
    ASSERT_TRUE(rows->Locate("ARTNR", "100") || rows->Locate("ARTNR", "110"));
    const int pos = rows->RecNo();
    rows->Edit();
    rows->FieldByAdkIndex(2)->SetAsFloat(1.234);
    rows->Post();
    invoices->Edit();
    invoices->Post();
    // RecNo counts from 1, while the list counts from 0, hence pos - 1. The rounded value also
    // comes back into the field in memory.
    EXPECT_DOUBLE_EQ(rowColumn(doc, "levant")[pos - 1].toDouble(), 1.23);
    EXPECT_DOUBLE_EQ(rows->FieldByAdkIndex(2)->AsFloat(), 1.23);
}

} // namespace
