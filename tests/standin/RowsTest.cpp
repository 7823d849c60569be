/*
 * Tests how the library exposes a document's rows. It reads them through the rows field of an
 * invoice, both when they are loaded with the document and when they are loaded on first request,
 * and compares them with the rows table joined to its document head in SQL. It also writes a row
 * set into a new or an existing document and checks what reaches the database. Finally it checks
 * that row handles belong to, and end with, their document. row() wraps GetData on field 103 with
 * a row index, and sqlRows() reads one column of a document's rows in position order.
 */
#include "tests/standin/StandinFixture.h"

#include <gtest/gtest.h>

using namespace standintest;

class StandinRows : public StandinTest {
protected:
    // Returns the k-th row handle of the document's rows field. An index past the last row gives
    // null, and code 103 when asked for. The code is reported only if the caller passes a pointer.
    AdkPtr row(AdkPtr doc, int32_t k, int32_t* code = nullptr)
    {
        AdkPtr r = nullptr;
        AdkErrorRec e{};
        adk->GetData(&e, doc, 103, k, &r);
        if (code)
            *code = e.lRc;
        return r;
    }
    // The column name is spliced in with arg because a bind value cannot name a column, while the
    // invoice number is bound. Ordering by pos makes index k here match row(k) of the library.
    QStringList sqlRows(Sql& sql, int invoice, const char* column)
    {
        QStringList out;
        for (const QVariant& v : sql.column(QString("select r.%1 from oor r join oof f on f.id = r.huvud_id "
                                                    "where f.doktyp = 'F' and f.doknr = ? order by r.pos")
                                                .arg(column),
                                            {invoice}))
            out << v.toString();
        return out;
    }
};

TEST_F(StandinRows, ADocumentsRowsAreReadThroughItsRowsField)
{
    Sql sql(companyDb());
    AdkPtr inv = data(tFakturor);
    // Both passes run the same checks, so either way of loading the rows must give the same rows
    // and the same out-of-range error.
    for (int32_t withRows : {1, 0}) { // read with the document, or when first asked for
        ASSERT_EQ(findKey(inv, 0, "1002", withRows), 0);
        const QStringList texts = sqlRows(sql, 1002, "text");
        ASSERT_FALSE(texts.isEmpty());
        // Field 104 holds the document's row count, which must equal the number of rows in SQL.
        EXPECT_EQ(num(inv, 104), texts.size());
        QStringList seen;
        for (int k = 0; k < texts.size(); ++k) {
            AdkPtr r = row(inv, k);
            ASSERT_NE(r, nullptr);
            seen << str(r, 14);
        }
        EXPECT_EQ(seen, texts);
        int32_t code = 0;
        // An index equal to the count is one past the last row, so it gives a null handle and code
        // 103.
        EXPECT_EQ(row(inv, int32_t(texts.size()), &code), nullptr);
        EXPECT_EQ(code, 103);
    }
    // A field that holds no rows names the table in its error, as the link asks for it.
    AdkErrorRec e{};
    AdkPtr r = nullptr;
    // Field 0 is not a rows field, so the call fails with 105 and the error record names table
    // OOF.DBF and field "0".
    adk->GetData(&e, inv, 0, 0, &r);
    EXPECT_EQ(e.lRc, 105);
    EXPECT_EQ(errorText(e, ADK_ERRTEXT_TABLE), "OOF.DBF");
    EXPECT_EQ(errorText(e, ADK_ERRTEXT_FIELD), "0");
    // A handle never positioned on a document has no rows, so even index 0 fails with 103.
    AdkPtr fresh = data(tFakturor);
    EXPECT_EQ(row(fresh, 0, &e.lRc), nullptr);
    EXPECT_EQ(e.lRc, 103);
}

TEST_F(StandinRows, ANewDocumentTakesTheRowsOfARowSet)
{
    AdkPtr inv = data(tFakturor);
    // A standalone set of two rows of the rows table. Index 2 is past its end, so it gives null.
    AdkPtr set = adk->CreateDataRow(tFakturarader, 2);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(adk->GetDataRow(set, 2), nullptr);
    const char* articles[] = {"100", "200"};
    for (int k = 0; k < 2; ++k) {
        AdkPtr r = adk->GetDataRow(set, k);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(setStr(r, 0, articles[k]), 0);
        // Quantities of 1.5 and 2.5 come back from the levant column as "1.5" and "2.5".
        ASSERT_EQ(setNum(r, 2, k + 1.5), 0);
    }
    ASSERT_EQ(setStr(inv, 14, "1001"), 0);
    AdkErrorRec e{};
    // SetData on field 103 hands the set to the document. The same call on field 104, the row
    // count, is refused with 105.
    adk->SetData(&e, inv, 103, set);
    ASSERT_EQ(e.lRc, 0);
    adk->SetData(&e, inv, 104, set);
    EXPECT_EQ(e.lRc, 105) << "only the rows field takes rows";
    ASSERT_EQ(rc(adk->Add, inv), 0);
    EXPECT_EQ(num(inv, 104), 2);
    Sql sql(companyDb());
    // After Add, field 0 holds the number the new document was given, and its rows are looked up
    // by that number.
    const int number = int(num(inv, 0));
    EXPECT_EQ(sqlRows(sql, number, "artnr"), QStringList({"100", "200"}));
    EXPECT_EQ(sqlRows(sql, number, "levant"), QStringList({"1.5", "2.5"}));
    // The set stays the test's own after Add and is freed here with a result of 0.
    adk->DeleteStruct(&e, set);
    EXPECT_EQ(e.lRc, 0);
}

TEST_F(StandinRows, AnUpdatedRowSetKeepsWhatItDoesNotSet)
{
    Sql sql(companyDb());
    AdkPtr inv = data(tFakturor);
    // Invoice 1010 gets three known rows first.
    AdkPtr set = adk->CreateDataRow(tFakturarader, 3);
    for (int k = 0; k < 3; ++k) {
        // Field 14 is the row text and field 9 the sum, so the rows get sums of 100, 200 and 300.
        ASSERT_EQ(setStr(adk->GetDataRow(set, k), 14, QString("Rad %1").arg(k + 1)), 0);
        ASSERT_EQ(setNum(adk->GetDataRow(set, k), 9, 100.0 * (k + 1)), 0);
    }
    ASSERT_EQ(findKey(inv, 0, "1010", 1), 0);
    AdkErrorRec e{};
    adk->SetData(&e, inv, 103, set);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    ASSERT_EQ(sqlRows(sql, 1010, "text"), QStringList({"Rad 1", "Rad 2", "Rad 3"}));

    // As the link writes rows back: a fresh row set with only the changed field of row 2.
    AdkPtr change = adk->CreateDataRow(tFakturarader, 3);
    ASSERT_EQ(setStr(adk->GetDataRow(change, 1), 14, "Ändrad"), 0);
    // The document is found again with its rows before the next change is given to it.
    ASSERT_EQ(findKey(inv, 0, "1010", 1), 0);
    adk->SetData(&e, inv, 103, change);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    EXPECT_EQ(sqlRows(sql, 1010, "text"), QStringList({"Rad 1", "Ändrad", "Rad 3"}));
    EXPECT_EQ(sqlRows(sql, 1010, "summa"), QStringList({"100", "200", "300"}));

    // A row deleted from the document, and a row edited in place, are written by the update.
    ASSERT_EQ(findKey(inv, 0, "1010", 1), 0);
    // Deleting index 0 drops the count from 3 to 2, so index 2 is then past the end and fails with
    // 119.
    adk->DeleteRow(&e, inv, 0);
    ASSERT_EQ(e.lRc, 0);
    EXPECT_EQ(num(inv, 104), 2);
    adk->DeleteRow(&e, inv, 2);
    EXPECT_EQ(e.lRc, 119);
    // Index 1 is now the former third row, "Rad 3". After the update the positions are renumbered
    // to 1 and 2.
    ASSERT_EQ(setNum(row(inv, 1), 9, 333), 0);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    EXPECT_EQ(sqlRows(sql, 1010, "text"), QStringList({"Ändrad", "Rad 3"}));
    EXPECT_EQ(sqlRows(sql, 1010, "summa"), QStringList({"200", "333"}));
    EXPECT_EQ(sqlRows(sql, 1010, "pos"), QStringList({"1", "2"}));

    // An update that sets no rows leaves them alone.
    ASSERT_EQ(findKey(inv, 0, "1010"), 0);
    ASSERT_EQ(setStr(inv, 50, "Text två"), 0);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    EXPECT_EQ(sqlRows(sql, 1010, "text").size(), 2);
}

TEST_F(StandinRows, RowHandlesDieWithTheirDocument)
{
    AdkPtr inv = data(tFakturor);
    ASSERT_EQ(findKey(inv, 0, "1002", 1), 0);
    AdkPtr r = row(inv, 0);
    ASSERT_NE(r, nullptr);
    AdkErrorRec e{};
    // A row handle cannot be freed on its own and is refused with 102.
    adk->DeleteStruct(&e, r);
    EXPECT_EQ(e.lRc, 102) << "a row belongs to its document";
    // Moving the document to the next record invalidates the row handles taken from the earlier
    // one.
    ASSERT_EQ(rc(adk->Next, inv), 0);
    char buf[201];
    char* p = buf;
    adk->GetStr(&e, r, 14, &p, 200);
    EXPECT_EQ(e.lRc, 102) << "the rows of the earlier document are gone";
    // Standing alone, a row table lists rows but adds none.
    AdkPtr rows = data(tFakturarader);
    // A rows table opened directly can be walked with First, but Add is refused with 124.
    EXPECT_EQ(rc(adk->First, rows), 0);
    EXPECT_EQ(rc(adk->Add, rows), 124);
}
