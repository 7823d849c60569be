// The engine's own parts: how it binds to the company's connection, the borrowed XML
// document, and the period arithmetic of payment orders.
#include "tests/engineadk/EngineAdkFixture.h"
#include "tests/engine/ReportFiles.h"

#include "engine/BGCRecords.h"

using namespace engineadktest;
using platform::EncodeDate;
using platform::EncodeTime;

namespace {

// Gives these tests a suite name of their own while using the EngineAdk fixture's database, owner,
// rows and helpers as they stand.
class AdkBankGiro : public EngineAdk {};

} // namespace

// A Probe built without an owner has no connection, selection, lookup, XML document or field
// indexes. Its four data sets already exist, each bound to its own table.
TEST_F(AdkBankGiro, StartsWithItsDefaults)
{
    Probe e;
    EXPECT_EQ(e.AdkDatabase(), nullptr);
    EXPECT_EQ(e.Fakturor(), nullptr);
    EXPECT_EQ(e.Kunder(), nullptr);
    EXPECT_EQ(e.HittaBetnr(), nullptr);
    EXPECT_EQ(e.XmlDoc(), nullptr);
    EXPECT_FALSE(e.MarkeraFakturaUtsk());
    EXPECT_FALSE(e.TillatBGSomBetnr());
    EXPECT_EQ(e.BetalarnrFaltAdkIndex(), 0);
    EXPECT_EQ(e.KontonrFaltAdkIndex(), 0);
    EXPECT_TRUE(e.KundInbetBetKod().isEmpty());
    EXPECT_FALSE(e.AfterPaymentAdded());
    EXPECT_TRUE(e.FAdkBetvillk->FetchAllOnOpen());
    EXPECT_EQ(e.FAdkKunder->AdkTable(), adk::atKunder);
    EXPECT_EQ(e.FAdkKundInbet->AdkTable(), adk::atKundinbetalningar);
    EXPECT_EQ(e.FAdkFakturor->AdkTable(), adk::atFakturor);
    EXPECT_EQ(e.FAdkBetvillk->AdkTable(), adk::atBetalningsvillkor);
}

// Built with the owner, all four data sets take the owner's connection. A later setAdkDatabase
// moves only the customer-payment set, so the other database then lists exactly one data set.
TEST_F(AdkBankGiro, DataSetsBindToTheOwnersConnectionAndThePaymentsToTheOneGiven)
{
    adk::TAdkDatabase& first = database();
    Probe e(&owner);
    for (adk::TAdkDataSet* ds : {e.FAdkKunder.get(), e.FAdkKundInbet.get(), e.FAdkFakturor.get(), e.FAdkBetvillk.get()})
        EXPECT_EQ(ds->Database(), &first);

    adk::TAdkDatabase other;
    e.setAdkDatabase(&other);
    EXPECT_EQ(e.AdkDatabase(), &other);
    EXPECT_EQ(e.FAdkKundInbet->Database(), &other);
    EXPECT_EQ(e.FAdkKunder->Database(), &first);
    EXPECT_EQ(e.FAdkFakturor->Database(), &first);
    EXPECT_EQ(e.FAdkBetvillk->Database(), &first);
    EXPECT_EQ(other.DataSets().size(), 1u);
}

TEST_F(AdkBankGiro, AnEngineCreatedBeforeTheConnectionWorksOnceGivenOne)
{
    // The customer and invoice are added before the Probe exists, so the engine starts with no
    // connection and must reach these rows once connected() is given to it.
    add(Customer{"2001", "Anna Andersson", "197001011234"});
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    Probe e;
    e.setAdkDatabase(&connected());
    for (adk::TAdkDataSet* ds : {e.FAdkKunder.get(), e.FAdkKundInbet.get(), e.FAdkFakturor.get(), e.FAdkBetvillk.get()})
        EXPECT_EQ(ds->Database(), db.get());
    e.setBetalarnrFaltnamn(QStringLiteral("anm2"));
    e.setMarkeraFakturaUtsk(true);
    e.setFakturor(&selection());
    // The one selected invoice gives one row of basis. Because MarkeraFakturaUtsk is set, that
    // invoice's utsk column in oof becomes 1.
    EXPECT_EQ(e.TSkapaUnderlag(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT utsk FROM oof WHERE doknr = 3001")).toInt(), 1);
}

TEST_F(AdkBankGiro, AFreedXmlDocumentIsForgotten)
{
    Probe e;
    EXPECT_EQ(adktest::raised([&] { e.CheckXmlDoc(); }), QStringLiteral("Internt fel: Xmldokument saknas."));
    auto doc = std::make_unique<bgc::TXMLDocument>(&owner);
    e.setXmlDoc(doc.get());
    EXPECT_TRUE(e.CheckXmlDoc());
    // Destroying the document must clear the engine's pointer, so XmlDoc reads null and
    // CheckXmlDoc raises the missing-document error again.
    doc.reset();
    EXPECT_EQ(e.XmlDoc(), nullptr);
    EXPECT_EQ(adktest::raised([&] { e.CheckXmlDoc(); }), QStringLiteral("Internt fel: Xmldokument saknas."));
}

TEST_F(AdkBankGiro, AFreedSelectionIsForgotten)
{
    Probe e;
    auto ds = std::make_unique<platform::TClientDataSet>();
    e.setFakturor(ds.get());
    // As with the XML document, freeing the selection clears Fakturor, and TSkapaUnderlag then
    // raises the missing-selection error rather than reading the freed set.
    ds.reset();
    EXPECT_EQ(e.Fakturor(), nullptr);
    EXPECT_EQ(adktest::raised([&] { e.TSkapaUnderlag(); }), QStringLiteral("Internt fel: fakturaurvalet saknas."));
}

TEST_F(AdkBankGiro, DestroyedWithPaymentsWaitingBooksNothing)
{
    add(Customer{"2001", "Anna Andersson", "197001011234"});
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    // Debit of 100,00 for invoice 3001, approved.
    QStringList lines = reportfiles::Old({reportfiles::Debit("0000197001011234", "000000010000", "3001", " ")});
    // The converter trims each reference and calls it an invoice number, so the approved debit
    // becomes exactly one customer payment waiting in FKundInbet.
    bg().FLasInBGCRapport(lines, {.ConvertRefNoProc = [](bgc::TAGSrcFileType, QString& ref, bgc::TAGConvertResult& r) {
                              ref = ref.trimmed();
                              r = bgc::crInvoice;
                          }});
    EXPECT_EQ(bg().FKundInbet.size(), 1u);
    // The engine is destroyed with that payment still waiting, and the kundinbet table must stay
    // empty because nothing was booked.
    engine.reset();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM kundinbet")).toInt(), 0);
}

TEST(PaymentOrderDates, MonthsBetween)
{
    const struct {
        int ya, ma, da, yb, mb, db, months;
    } cases[] = {
        {2024, 1, 10, 2024, 4, 30, 4},   // a day later in the month adds one
        {2024, 1, 10, 2024, 4, 10, 3},
        {2024, 1, 10, 2024, 4, 9, 3},
        {2023, 11, 15, 2024, 2, 20, 4},  // over the year's end
        {2024, 3, 15, 2024, 3, 15, 0},
        {2024, 5, 1, 2024, 3, 15, -1},   // B before A
    };
    // Months are counted by calendar month, plus one when B's day is later than A's. Jan 10 to Apr
    // 30 gives 3 + 1 = 4, and May 1 to Mar 15 gives -2 + 1 = -1. A's time of 10:00 does not take a
    // month away when the days are equal.
    for (const auto& c : cases)
        EXPECT_EQ(bgc::MonthsBetween(EncodeDate(c.ya, c.ma, c.da) + EncodeTime(10, 0, 0, 0), EncodeDate(c.yb, c.mb, c.db)),
                  c.months)
            << c.ya << "-" << c.ma << "-" << c.da << " to " << c.yb << "-" << c.mb << "-" << c.db;
}

TEST(PaymentOrderDates, MonthsMoveByCalendarMonthAndMonthEndsToTheirLastWeekday)
{
    const struct {
        int y, m, d, months, ry, rm, rd;
    } moves[] = {
        {2023, 4, 30, -2, 2023, 2, 28},   // the shorter month's last day
        {2024, 3, 31, -1, 2024, 2, 29},   // leap year
        {2024, 1, 31, 1, 2024, 2, 29},
        {2024, 12, 10, -8, 2024, 4, 10},
        {2024, 11, 15, 3, 2025, 2, 15},   // over the year's end
        {2024, 1, 15, -13, 2022, 12, 15},
    };
    for (const auto& c : moves) {
        const platform::TDateTime t = EncodeTime(13, 30, 0, 0);
        // The time of day, 13:30, survives the move. A day past the end of the target month falls
        // back to that month's last day, so Apr 30 minus two months gives Feb 28.
        EXPECT_EQ(bgc::IncMonth(EncodeDate(c.y, c.m, c.d) + t, c.months), EncodeDate(c.ry, c.rm, c.rd) + t)
            << c.y << "-" << c.m << "-" << c.d << " by " << c.months;
    }
    const struct {
        int y, m, d, rd;
    } ends[] = {
        {2023, 4, 10, 28},  // Sunday the 30th: back to Friday
        {2024, 3, 1, 29},   // Sunday the 31st
        {2024, 6, 30, 28},  // Sunday the 30th
        {2024, 8, 5, 30},   // Saturday the 31st
        {2024, 9, 30, 30},  // a Monday
        {2024, 2, 1, 29},   // leap day, a Thursday
    };
    // Only the month of the given date matters. Its last day is moved back to Friday when it falls
    // on a weekend: Aug 31, 2024 is a Saturday, so the result is the 30th.
    for (const auto& c : ends)
        EXPECT_EQ(bgc::LastWeekdayOfMonth(EncodeDate(c.y, c.m, c.d)), EncodeDate(c.y, c.m, c.rd)) << c.y << "-" << c.m;
}

TEST(PaymentOrderDates, PayerNumbersArePaddedToSixteenDigits)
{
    EXPECT_EQ(bgc::PadBetalarnummer(QString()), QString());
    // Non-digits are dropped before zeros are added on the left, so the five digits of 12-345 gain
    // eleven zeros. An empty number stays empty.
    EXPECT_EQ(bgc::PadBetalarnummer(QStringLiteral("12-345")), QStringLiteral("0000000000012345"));
    EXPECT_EQ(bgc::PadBetalarnummer(QStringLiteral("19700101-1234")), QStringLiteral("0000197001011234"));
}
