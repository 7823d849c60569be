/*
 * Runs the application's SQL selections against the demo company and checks each yields at least a
 * minimum number of rows, and checks a few known parameter and link values. It then checks that
 * writes through the library are seen by a Qt SQL connection, and writes through Qt SQL by the
 * library's next read. Variants of the base invoice selection are made by text replacement, so
 * they stay tied to its exact text.
 */
#include "tests/standin/StandinFixture.h"

#include <gtest/gtest.h>

using namespace standintest;

class StandinSql : public StandinTest {};

namespace {
// Finished, uncancelled, unprinted invoices with their customers, filtered by a terms pattern,
// with doknr in the first column. Named placeholders are filled in order by the bind values of
// Sql::column.
const char* const kInvoices = "select\n  f.doknr,\n  f.datum1 fakturadatum,\n  f.datum2 forfallodag,\n  f.totalt,\n"
                              "  f.fkttyp as fakturatyp,\n  f.betvillk, f.saldo,\n  f.h_skvhus,\n"
                              "  k.kundnr, k.namn, k.bgiro, k.pgiro, k.anm1, k.anm2, k.eanloc,\n"
                              "  k.leveanloc, k.levtel, k.levtel2, k.levtel3, k.epost, k.tel, k.tel2, \n"
                              "  k.tel3, k.fax, k.levfax, k.orgnr\nfrom\n  oof f,\n  kund k\nwhere\n"
                              "  f.doktyp = 'F' and\n  f.ej_klar = 0 and\n  f.makul = 0 and\n  f.utsk = 0 and\n"
                              "  f.betvillk like :BetalningsVillkor and\n  k.kundnr = f.kundnr\norder by\n"
                              "  f.doknr, k.bgiro, k.pgiro\n";
}

TEST_F(StandinSql, TheApplicationsSelectionsRunOnTheDemoCompany)
{
    Sql sql(companyDb());
    // Each case has a label for the failure message, the SQL, its bind values in placeholder order
    // and a minimum row count.
    const struct {
        const char* what;
        QString text;
        QVariantList binds;
        int atLeast;
    } cases[] = {
        {"unprinted Autogiro invoices", kInvoices, {"AG%"}, 5},
        {"invoices in a number interval",
         QString(kInvoices).replace("  f.utsk = 0 and\n  f.betvillk like :BetalningsVillkor and\n",
                                    "  f.betvillk like :BetalningsVillkor and\n  f.doknr >= :FktnrStart and\n  f.doknr <= :FktnrSlut and\n"),
         {"AG%", 1001, 1010}, 3},
        {"invoices in a due-date interval",
         QString(kInvoices).replace("  f.utsk = 0 and\n  f.betvillk like :BetalningsVillkor and\n",
                                    "  f.betvillk like :BetalningsVillkor and\n  f.datum2 >= :FfdagStart and\n  f.datum2 <= :FfdagSlut and\n"),
         {"AG%", QDate(2024, 1, 1), QDate(2026, 12, 31)}, 10},
        {"reference by invoice number",
         "select\n  doknr,\n  doktyp,\n  koppl_dok2,\n  doknr\n\nfrom\n  oof\n\nwhere\n  doktyp in ('O', 'F') and\n  (\n"
         "    doknr = 1001 or\n    doknr = 1001\n  )\n\norder by\n  doktyp asc",
         {}, 1},
        {"reference by the customer's order number",
         "select\n  doknr,\n  doktyp,\n  koppl_dok2,\n  erorder\n\nfrom\n  oof\n\nwhere\n  doktyp in ('O', 'F') and\n  (\n"
         "    doknr = 5000 or\n    erorder = 'W5000'\n  )\n\norder by\n  doktyp asc",
         {}, 1},
        {"Klarna lookup", "select\n  doknr, doktyp, koppl_dok2, kontraktnr\nfrom\n  oof\nwhere\n  doktyp in ('O', 'F')\norder by\n  kontraktnr,\n  doktyp desc", {}, 40},
        {"mandate customers",
         "select\n  k.kundnr, k.namn, k.bgiro, k.pgiro, k.anm1, k.anm2, k.eanloc,\n  k.leveanloc, k.levtel, k.levtel2, k.levtel3, k.epost, k.tel, k.tel2, \n"
         "  k.tel3, k.fax, k.levfax, k.orgnr, k.betvillk\nfrom\n  kund k\nwhere\n  k.betvillk = :BetalningsVillkor\norder by\n  k.kundnr",
         {"BAG"}, 1},
        {"payer numbers", "select\n  k.kundnr, k.namn, k.orgnr, k.bgiro, k.anm2 as betalarnr\nfrom\n  kund k\norder by\n  k.anm2\n", {}, 12},
        {"customer lookup", "select\n  kundnr, namn, orgnr\nfrom\n  kund\nwhere\n  KUNDNR = :betalarnr or\n  orgnr = :orgnrustreck or\n  orgnr = :orgnrmstreck",
         {"1004", "", ""}, 1},
        {"customer of an invoice", "select\n  kundnr\n\nfrom\n  oof\n\nwhere\n  doktyp = 'F' and\n  doknr = :Fakturanr\n", {1001}, 1},
        {"company parameters", "select\n  *\nfrom\n  prm", {}, 1},
    };
    // Only a minimum is checked, and the label names the failing case.
    for (const auto& c : cases)
        EXPECT_GE(sql.column(c.text, c.binds).size(), c.atLeast) << c.what;
    EXPECT_EQ(sql.value("select l_betvillk from prm").toString(), "30");
    EXPECT_EQ(sql.value("select aki_bgbets from prm").toString(), "BG");
    // Order W5000 is linked to invoice 1001, which the two reference cases above look up.
    EXPECT_EQ(sql.value("select koppl_dok2 from oof where doktyp = 'O' and erorder = 'W5000'").toInt(), 1001);

    // The currency table lives in the common files' database, not the company's.
    Sql common(path(demo.commonFiles) + "/company.db");
    QStringList codes;
    // The filter keeps rows whose iso value is nonzero. The order is by land before code, which is
    // why GBP follows NOK in the expected list.
    for (const QVariant& v : common.column("select\n  valutakod,\n  land,\n  koep\n\nfrom\n  valuta\n\nwhere\n  iso\n\norder by\n  land,\n  valutakod"))
        codes << v.toString();
    EXPECT_EQ(codes, QStringList({"DKK", "EUR", "NOK", "GBP", "SEK", "USD"}));
}

TEST_F(StandinSql, WritesOfEitherSideAreSeenByTheOther)
{
    Sql sql(companyDb());
    const QVariantList unprinted = sql.column(kInvoices, {"AG%"});
    ASSERT_FALSE(unprinted.isEmpty());
    const int first = unprinted.front().toInt();

    // An open read on the application's side does not hold up the library's writes.
    QSqlQuery reading(sql.db());
    ASSERT_TRUE(reading.exec("select doknr from oof"));
    ASSERT_TRUE(reading.next());
    AdkPtr inv = data(tFakturor);
    ASSERT_EQ(findKey(inv, 0, QString::number(first)), 0);
    AdkErrorRec e{};
    // Setting field 6 marks the invoice printed, so it drops out of the unprinted selection.
    adk->SetBool(&e, inv, 6, 1);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    reading.finish();
    for (const QVariant& v : sql.column(kInvoices, {"AG%"}))
        EXPECT_NE(v.toInt(), first) << "a printed invoice is no longer selected";

    // A customer moved on by the mandate process leaves the request selection.
    const QVariant bag = sql.value("select kundnr from kund where betvillk = 'BAG' order by kundnr");
    ASSERT_TRUE(bag.isValid());
    AdkPtr cust = data(tKunder);
    ASSERT_EQ(findKey(cust, 0, bag.toString()), 0);
    // Field 30 is the customer's terms, and the update must show in SQL at once.
    ASSERT_EQ(setStr(cust, 30, "BAG-V"), 0);
    ASSERT_EQ(rc(adk->Update, cust), 0);
    EXPECT_EQ(sql.value("select betvillk from kund where kundnr = ?", {bag}).toString(), "BAG-V");

    // The application's writes are there at the library's next read.
    sql.exec("update kund set namn = ? where kundnr = ?", {"Ändrat Namn AB", bag});
    ASSERT_EQ(findKey(cust, 0, bag.toString()), 0);
    // FindEx rereads the customer, so the name written through Qt shows in field 1.
    EXPECT_EQ(str(cust, 1), "Ändrat Namn AB");
    sql.exec("insert into kund (kundnr, namn) values ('0999', 'Först i ordningen')");
    ASSERT_EQ(rc(adk->First, cust), 0);
    // Customer 0999 sorts before the demo customers, so First lands on it only if the library sees
    // the insert.
    EXPECT_EQ(str(cust, 0), "0999");
}
