/*
 * Tests how the adk calls step through table rows. First, Last, Next and Previous follow the
 * chosen sort order and give distinct codes at each end, on empty tables and without a position.
 * Find matches only whole keys, and filters narrow the rows per field. Walks survive rows deleted
 * or inserted through SQL, and records updated through the same handle. Expected orders come from
 * SQL on companyDb(), and walk collects one field's values until a step answers non-zero.
 */
#include "tests/standin/StandinFixture.h"

#include <gtest/gtest.h>

using namespace standintest;

// The fixture adds only the walk helper to StandinTest.
class StandinNavigation : public StandinTest {
protected:
    // Every value of `field` from First (or Last) on, stepping until the answer is not 0.
    QStringList walk(AdkPtr d, int32_t field, bool backwards, int32_t* endCode)
    {
        QStringList out;
        // Starts from Last when walking backwards, so the list comes out in reverse sort order.
        int32_t code = rc(backwards ? adk->Last : adk->First, d);
        while (code == 0) {
            out << str(d, field);
            code = rc(backwards ? adk->Previous : adk->Next, d);
        }
        *endCode = code;
        // The buffer is left on the last row reached, since the failing step is expected not to
        // move it.
        return out;
    }
};

TEST_F(StandinNavigation, StepsInSortOrderAndAnswersAtBothEnds)
{
    Sql sql(companyDb());
    AdkPtr d = data(tKunder);
    struct Case {
        int32_t sort, field;
        const char* order;
    };
    // Name order compares without case, and equal names fall back to id, so the SQL order must say
    // the same.
    const Case cases[] = {{sKundnr, 0, "kundnr"}, {sKundNamn, 1, "namn collate nocase, id"}};
    for (const Case& c : cases) {
        ASSERT_EQ(sortOrder(d, c.sort), 0);
        QStringList expected;
        for (const QVariant& v : sql.column(QString("select %1 from kund order by %2").arg(c.field ? "namn" : "kundnr", c.order)))
            expected << v.toString();
        // All 12 demo customers must be visited in either order.
        ASSERT_EQ(expected.size(), 12);
        int32_t end = 0;
        EXPECT_EQ(walk(d, c.field, false, &end), expected);
        // Next past the last row answers 79; Previous before the first answers 78, as checked
        // after the backward walk.
        EXPECT_EQ(end, 79);
        // A further step at the end keeps answering 79 and leaves the last row in the buffer.
        EXPECT_EQ(rc(adk->Next, d), 79) << "stays at the end";
        EXPECT_EQ(str(d, c.field), expected.back());
        // The backward walk reversed must give the same list as the forward one.
        QStringList backwards = walk(d, c.field, true, &end);
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(backwards, expected);
        EXPECT_EQ(end, 78);
    }
}

TEST_F(StandinNavigation, AnswersForTablesWithoutRowsAndHandlesWithoutPosition)
{
    // Table 13 has no rows. First answers 78 and Last 79, as at the ends of a walk, and Next then
    // has no row to step from.
    AdkPtr terms = data(13); // delivery terms: empty in the demo
    EXPECT_EQ(rc(adk->First, terms), 78);
    EXPECT_EQ(rc(adk->Last, terms), 79);
    EXPECT_EQ(rc(adk->Next, terms), 103);
    AdkPtr customers = data(tKunder);
    // A fresh handle has no position, so stepping answers 103 in both directions.
    EXPECT_EQ(rc(adk->Next, customers), 103);
    EXPECT_EQ(rc(adk->Previous, customers), 103);
    // Sort order 12 belongs to invoices, so the customer table refuses it with 110.
    EXPECT_EQ(sortOrder(customers, 12), 110); // an invoice sort order
}

TEST_F(StandinNavigation, FindIsAnExactMatchOnTheSortOrdersKey)
{
    Sql sql(companyDb());
    AdkPtr inv = data(tFakturor);
    ASSERT_EQ(findKey(inv, 0, "1005"), 0);
    EXPECT_EQ(num(inv, 0), 1005);
    EXPECT_EQ(str(inv, 14), sql.value("select kundnr from oof where doktyp = 'F' and doknr = 1005").toString());
    // After a find, stepping goes on from that row, so 1005 is followed by 1006.
    EXPECT_EQ(rc(adk->Next, inv), 0) << "stepping goes on from the row found";
    EXPECT_EQ(num(inv, 0), 1006);
    EXPECT_EQ(findKey(inv, 0, "999999"), 115);
    // 100001 is a row in oof, but of the order type, so the invoice handle cannot find it while
    // the order handle can.
    EXPECT_EQ(findKey(inv, 0, "100001"), 115) << "an order's number is no invoice";
    AdkPtr ord = data(tOrder);
    EXPECT_EQ(findKey(ord, 0, "100001"), 0);

    // Under the name order the key is the name, compared without regard to case.
    AdkPtr cust = data(tKunder);
    const QString name = sql.value("select namn from kund where kundnr = '1003'").toString();
    ASSERT_EQ(sortOrder(cust, sKundNamn), 0);
    // The uppercased name still finds customer 1003 under the name order.
    ASSERT_EQ(findKey(cust, 1, name.toUpper()), 0);
    EXPECT_EQ(str(cust, 0), "1003");
    // The first three letters of the name give 115, as a missing key does.
    EXPECT_EQ(findKey(cust, 1, name.left(3)), 115) << "no prefix match";
}

TEST_F(StandinNavigation, AFilterKeepsEqualRowsForTheFollowingSteps)
{
    // Two more payments of invoice 1006 (the demo paid it once) and one of 1007.
    AdkPtr pay = data(tKundinbet);
    // Added payments: 1006 then has three, with different dates, and 1007 one more.
    const struct {
        const char* invoice;
        int32_t day;
        double amount;
    } added[] = {{"1006", 20240301, 10}, {"1006", 20240310, 20}, {"1007", 20240305, 30}};
    for (const auto& a : added) {
        AdkErrorRec e{};
        adk->ResetStruct(&e, pay);
        ASSERT_EQ(setStr(pay, 1, a.invoice), 0);
        // SetDate reports only through the error record, so its code is checked on the next line.
        adk->SetDate(&e, pay, 2, a.day);
        ASSERT_EQ(e.lRc, 0);
        ASSERT_EQ(setNum(pay, 19, a.amount), 0);
        ASSERT_EQ(rc(adk->Add, pay), 0);
    }
    Sql sql(companyDb());
    // Newest first is the order the filtered walk must follow within one invoice.
    const QVariantList dates = sql.column("select datum from kundinbet where faktnr = 1006 order by datum desc");
    ASSERT_EQ(dates.size(), 3);

    ASSERT_EQ(sortOrder(pay, sKundInbetFaktura), 0);
    ASSERT_EQ(filter(pay, 1, "=1006"), 0);
    QStringList seen;
    // FirstEx and NextEx are used here, the same calls as in the walks further down.
    for (int32_t code = rc(adk->FirstEx, pay, 1); code == 0; code = rc(adk->NextEx, pay, 1)) {
        EXPECT_EQ(num(pay, 1), 1006);
        seen << str(pay, 2);
    }
    QStringList expected;
    for (const QVariant& v : dates)
        expected << v.toString();
    EXPECT_EQ(seen, expected) << "newest payment first within the invoice";

    struct Case {
        int32_t field;
        const char* text;
        int32_t setCode, firstCode;
    };
    // Filter text must start with "=". Without it the set is refused with 114, and an unknown
    // field with 104. An unmatched value, such as "=424242", "=abc" or an empty "=", leaves First
    // with 78.
    const Case cases[] = {{1, "=424242", 0, 78}, {1, "=abc", 0, 78}, {1, "1006", 114, 0},
                          {2, "=2024-03-05", 0, 0},  {2, "=", 0, 78}, {11, "=bg", 0, 0}, {140, "=1", 104, 0}};
    for (const Case& c : cases) {
        // Clears every filter first, so each case is tried alone.
        ASSERT_EQ(filter(pay, -1, ""), 0);
        EXPECT_EQ(filter(pay, c.field, c.text), c.setCode) << c.text;
        if (c.setCode == 0) {
            EXPECT_EQ(rc(adk->First, pay), c.firstCode) << c.text;
        }
    }
    ASSERT_EQ(filter(pay, 1, "=1007"), 0);
    ASSERT_EQ(rc(adk->First, pay), 0);
    // Only one payment of 1007 exists, so the step after First already answers 79.
    EXPECT_EQ(rc(adk->Next, pay), 79);
    ASSERT_EQ(filter(pay, 1, ""), 0) << "an empty filter lifts it";
    int n = 0;
    for (int32_t code = rc(adk->First, pay); code == 0; code = rc(adk->Next, pay))
        ++n;
    // With the filter lifted, the walk counts every payment, including the three added above.
    EXPECT_EQ(n, sql.value("select count(*) from kundinbet").toInt());
}

TEST_F(StandinNavigation, StepsPassOverRowsDeletedMeanwhileAndSeeNewOnesAtTheNextStart)
{
    Sql sql(companyDb());
    AdkPtr inv = data(tFakturor);
    ASSERT_EQ(rc(adk->First, inv), 0);
    ASSERT_EQ(num(inv, 0), 1001);
    // The second step makes the handle stand on 1002 before the delete.
    ASSERT_EQ(rc(adk->Next, inv), 0); // stepping has begun
    sql.exec("delete from oof where doktyp = 'F' and doknr = 1003");
    ASSERT_EQ(rc(adk->Next, inv), 0);
    // The walk passes over 1003, deleted meanwhile through SQL, and goes on to 1004.
    EXPECT_EQ(num(inv, 0), 1004);

    // An invoice inserted through SQL is seen once the walk starts over.
    sql.exec("insert into oof (doktyp, doknr, kundnr) values ('F', 1000, '1001')");
    ASSERT_EQ(rc(adk->First, inv), 0);
    EXPECT_EQ(num(inv, 0), 1000);
    ASSERT_EQ(rc(adk->Last, inv), 0);
    // Last is still the demo's highest number, 1040, since the new row sorts first.
    EXPECT_EQ(num(inv, 0), 1040);
}

TEST_F(StandinNavigation, ARowPostedDuringAWalkStepsOnAmongTheSameRows)
{
    // As the link posts a record it has reached: the key sort order, a reset, the key,
    // a find, the change, an update, its own sort order again; then the next step.
    Sql sql(companyDb());
    // Picks the customer with the most invoices, ties broken by number, so at least three rows are
    // walked.
    const QString customer = sql.value("select kundnr from oof where doktyp = 'F' group by kundnr "
                                       "having count(*) >= 3 order by count(*) desc, kundnr")
                                 .toString();
    ASSERT_FALSE(customer.isEmpty());
    QStringList expected;
    // Within one customer the walk is expected in id order.
    for (const QVariant& v : sql.column("select doknr from oof where doktyp = 'F' and kundnr = ? order by id", {customer}))
        expected << v.toString();

    AdkPtr inv = data(tFakturor);
    // Each update below sets the printed flag, so every visited row drops out of this sort order's
    // rows. The walk must still reach all of the customer's invoices.
    const int32_t byCustomer = 71; // unprinted invoices by customer number
    ASSERT_EQ(sortOrder(inv, byCustomer), 0);
    ASSERT_EQ(filter(inv, 14, "=" + customer), 0);
    QStringList seen;
    for (int32_t code = rc(adk->FirstEx, inv, 1); code == 0; code = rc(adk->NextEx, inv, 1)) {
        const QString number = str(inv, 0);
        seen << number;
        // Switches to the number order, finds the row and updates it, then switches back, as the
        // comment above this test describes.
        ASSERT_EQ(sortOrder(inv, sFakturaNr), 0);
        ASSERT_EQ(findKey(inv, 0, number, 1), 0);
        AdkErrorRec e{};
        adk->SetBool(&e, inv, 6, 1);
        ASSERT_EQ(rc(adk->Update, inv), 0);
        ASSERT_EQ(sortOrder(inv, byCustomer), 0);
    }
    // Each invoice appears once and in id order, despite the sort order changes inside the loop.
    EXPECT_EQ(seen, expected);
    // No unprinted invoice of this customer is left, so every update reached the database.
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'F' and kundnr = ? and utsk = 0", {customer}).toInt(), 0);

    // Without a filter the same steps visit every invoice once.
    ASSERT_EQ(filter(inv, 14, ""), 0);
    // Clears the customer filter and walks by number, so the 40 invoices give the expected count.
    ASSERT_EQ(sortOrder(inv, sFakturaNr), 0);
    int n = 0;
    for (int32_t code = rc(adk->FirstEx, inv, 1); code == 0; code = rc(adk->NextEx, inv, 1), ++n)
        ASSERT_EQ(findKey(inv, 0, str(inv, 0), 1), 0);
    // Finding the current row inside the loop does not move the walk, so all 40 invoices are
    // counted once.
    EXPECT_EQ(n, 40);
}
