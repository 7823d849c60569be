// Payment orders built from a company's invoices: every period and payment term, split
// payments that do not divide evenly, credit and tax-reduction invoices, amounts that
// cannot be debited, payer numbers good and bad, invoices repeated or already placed,
// the printed mark written back once the file is saved, and invoices the accounting
// program does not know.
#include "tests/engineadk/EngineAdkFixture.h"

#include "engine/BGCRecords.h"

#include <cmath>

using namespace engineadktest;
using bgc::GetTextPart;

namespace {

// Customers added before each case, one per way a payer number can look: digits only, empty,
// holding a letter, with a hyphen, seventeen digits, and hyphens alone. The expected records show
// the third field becoming the payer number, e.g. "12-345" for 2005 becomes 0000000000012345. The
// fourth field of 2002 becomes the payer number only when a bankgiro number is allowed to serve as
// one.
const Customer kCustomers[] = {
    {"2001", "Anna Andersson", "197001011234"},
    {"2002", "Firma AB", "556677", "5050-1055"},
    {"2003", "Utan Nummer", ""},
    {"2004", "Bokstav Bengtsson", "A123"},
    {"2005", "Streck Svensson", "12-345"},
    {"2006", "Lång Larsson", "12345678901234567"},
    {"2007", "Bara Streck", "--"},
};

// One payment-order record, column by column.
struct Record {
    // Columns 1-2. The cases use "82" for a payment and "32" for a credit invoice's payout. A null
    // tk means the invoice yields no record, and the counting and comparing loops skip it.
    const char* tk;
    const char* date;     // 3-10
    // The cases map the terms to these codes: single 0, monthly 1, quarterly 2, half-yearly 3,
    // month-end 5, quarter-end 6, half-year-end 7. A credit payout leaves the column blank.
    const char* period;   // 11
    // Three characters of payment count, blank when the record is a single or last payment. Column
    // 15 after it must be a space, so the record check reads 12-15.
    const char* count;    // 12-14
    // Sixteen digits, zero-padded on the left, e.g. "197001011234" becomes "0000197001011234".
    const char* payer;    // 16-31
    // The amount in öre, twelve digits zero-padded. For a split it is one payment's share, not the
    // whole invoice, e.g. 700 over seven months is 000000010000.
    const char* ore;      // 32-43
};

// One invoice paired with what the run must produce for it. Uneven splits add the separate last
// record and the log line that announces it.
struct Case {
    Invoice invoice;
    Record record;        // tk empty: not placed
    const char* logLine;  // the last line logged for it (before the last payment's)
    // Left as {} its tk is null, so the case counts one record and no second record is expected.
    Record last = {};     // the single last payment of an uneven split
    const char* lastLog = nullptr;
};

// Today is 15 March 2024, 10:00.
const Case kCases[] = {
    // Single payments on the due date.
    {{3001, "2001", "AG", "2024-03-10", "2024-04-14", 1234.50},
     {"82", "20240414", "0", "   ", "0000197001011234", "000000123450"},
     "Fakturanr \"3001\" på 1 234,50 lagd för autogirobetalning."},
    // Monthly: seven payments, from 20 March to the due date 20 September.
    {{3002, "2001", "AG_M", "2024-03-01", "2024-09-20", 700},
     {"82", "20240320", "1", "007", "0000197001011234", "000000010000"},
     "Fakturanr \"3002\" Månadsbetalning, 7 betalningar PÅ 100,00 med början 2024-03-20."},
    // At the month's end: the last weekday of March 2024 is Friday the 29th.
    {{3003, "2001", "AG_MS", "2024-03-01", "2024-09-20", 700},
     {"82", "20240329", "5", "007", "0000197001011234", "000000010000"},
     "Fakturanr \"3003\" Månadsslut, 7 betalningar PÅ 100,00 med början 2024-03-29."},
    {{3004, "2001", "AG_K", "2024-03-01", "2024-12-10", 900},
     {"82", "20240410", "2", "003", "0000197001011234", "000000030000"},
     "Fakturanr \"3004\" Kvartalsbetalning, 3 betalningar PÅ 300,00 med början 2024-04-10."},
    {{3005, "2001", "AG_KS", "2024-03-01", "2024-12-10", 900},
     {"82", "20240430", "6", "003", "0000197001011234", "000000030000"},
     "Fakturanr \"3005\" Kvartalsslut, 3 betalningar PÅ 300,00 med början 2024-04-30."},
    {{3006, "2001", "AG_H", "2024-03-01", "2025-03-05", 1000},
     {"82", "20240405", "3", "002", "0000197001011234", "000000050000"},
     "Fakturanr \"3006\" Halvårsbetalning, 2 betalningar PÅ 500,00 med början 2024-04-05."},
    {{3007, "2001", "AG_HS", "2024-03-01", "2025-03-05", 1000},
     {"82", "20240430", "7", "002", "0000197001011234", "000000050000"},
     "Fakturanr \"3007\" Halvårsslut, 2 betalningar PÅ 500,00 med början 2024-04-30."},
    // The first payment would fall in March on the 10th, before today: the payments start
    // a month later, at the end of April (Monday the 29th).
    {{3008, "2001", "AG_MS", "2024-03-01", "2024-06-10", 400},
     {"82", "20240429", "5", "004", "0000197001011234", "000000010000"},
     "Fakturanr \"3008\" Månadsslut, 4 betalningar PÅ 100,00 med början 2024-04-29."},
    // An invoice dated after today counts from its own date.
    {{3009, "2001", "AG_M", "2024-03-20", "2024-07-30", 1000},
     {"82", "20240330", "1", "005", "0000197001011234", "000000020000"},
     "Fakturanr \"3009\" Månadsbetalning, 5 betalningar PÅ 200,00 med början 2024-03-30."},
    // Credit invoice: the amount without sign, no period and no count.
    {{3010, "2001", "AG", "2024-03-10", "2024-04-14", -500, "K"},
     {"32", "20240414", " ", "   ", "0000197001011234", "000000050000"},
     "Kreditfakturanr \"3010\" på 500,00 lagd för autogiroutbetalning."},
    // Tax reduction of 300 on a balance of 1 000.
    {{3011, "2001", "AG", "2024-03-10", "2024-04-14", 1000, "F", true, 300},
     {"82", "20240414", "0", "   ", "0000197001011234", "000000070000"},
     "Fakturanr \"3011\" på 700,00 lagd för autogirobetalning."},
    // A quarterly invoice due in two months does not fit one quarter.
    {{3012, "2001", "AG_K", "2024-03-01", "2024-05-15", 900}, {}, "Fakturanr \"3012\" lades inte in för autogirobetalning."},
    {{3013, "2003", "AG", "2024-03-10", "2024-04-14", 100}, {}, "Fakturanr \"3013\" lades inte in för autogirobetalning."},
    {{3014, "2004", "AG", "2024-03-10", "2024-04-14", 100}, {}, "Fakturanr \"3014\" lades inte in för autogirobetalning."},
    {{3015, "2005", "AG", "2024-03-10", "2024-04-14", 100},
     {"82", "20240414", "0", "   ", "0000000000012345", "000000010000"},
     "Fakturanr \"3015\" på 100,00 lagd för autogirobetalning."},
    // A firm with a bankgiro number still pays by its payer number unless told otherwise.
    {{3016, "2002", "AG", "2024-03-10", "2024-04-14", 100},
     {"82", "20240414", "0", "   ", "0000000000556677", "000000010000"},
     "Fakturanr \"3016\" på 100,00 lagd för autogirobetalning."},
    // Seventeen digits would go to the bank cut to sixteen; hyphens alone as zeros.
    {{3017, "2006", "AG", "2024-03-10", "2024-04-14", 100}, {}, "Fakturanr \"3017\" lades inte in för autogirobetalning."},
    {{3018, "2007", "AG", "2024-03-10", "2024-04-14", 100}, {}, "Fakturanr \"3018\" lades inte in för autogirobetalning."},
    // Split payments that do not divide evenly: the customer pays exactly the invoice.
    // 2 629,25 over seven months: six of 375,60, the seventh on 20 September 375,65.
    {{3023, "2001", "AG_M", "2024-03-01", "2024-09-20", 2629.25},
     {"82", "20240320", "1", "006", "0000197001011234", "000000037560"},
     "Fakturanr \"3023\" Månadsbetalning, 6 betalningar PÅ 375,60 med början 2024-03-20.",
     {"82", "20240920", "0", "   ", "0000197001011234", "000000037565"},
     "Sista betalningen 2024-09-20 blir 375,65."},
    // At the month's end the last payment too: September 2024 ends on Monday the 30th.
    {{3024, "2001", "AG_MS", "2024-03-01", "2024-09-20", 1000.01},
     {"82", "20240329", "5", "006", "0000197001011234", "000000014285"},
     "Fakturanr \"3024\" Månadsslut, 6 betalningar PÅ 142,85 med början 2024-03-29.",
     {"82", "20240930", "0", "   ", "0000197001011234", "000000014291"},
     "Sista betalningen 2024-09-30 blir 142,91."},
    {{3025, "2001", "AG_K", "2024-03-01", "2024-12-10", 900.01},
     {"82", "20240410", "2", "002", "0000197001011234", "000000030000"},
     "Fakturanr \"3025\" Kvartalsbetalning, 2 betalningar PÅ 300,00 med början 2024-04-10.",
     {"82", "20241010", "0", "   ", "0000197001011234", "000000030001"},
     "Sista betalningen 2024-10-10 blir 300,01."},
    // The log shows the öre the file holds: 32,25 over two half-years is 16,12 and 16,13.
    {{3026, "2001", "AG_H", "2024-03-01", "2025-03-05", 32.25},
     {"82", "20240405", "3", "001", "0000197001011234", "000000001612"},
     "Fakturanr \"3026\" Halvårsbetalning, 1 betalningar PÅ 16,12 med början 2024-04-05.",
     {"82", "20241005", "0", "   ", "0000197001011234", "000000001613"},
     "Sista betalningen 2024-10-05 blir 16,13."},
    // Nothing to debit: paid, a credit balance, a reduction beyond the balance, a split
    // of less than one öre a payment, a credit invoice already settled.
    {{3027, "2001", "AG", "2024-03-10", "2024-04-14", 0}, {}, "Fakturanr \"3027\" lades inte in för autogirobetalning."},
    {{3028, "2001", "AG", "2024-03-10", "2024-04-14", -100.5}, {}, "Fakturanr \"3028\" lades inte in för autogirobetalning."},
    {{3029, "2001", "AG", "2024-03-10", "2024-04-14", 1000, "F", true, 1200}, {},
     "Fakturanr \"3029\" lades inte in för autogirobetalning."},
    {{3030, "2001", "AG_M", "2024-03-01", "2024-09-20", 0.06}, {}, "Fakturanr \"3030\" lades inte in för autogirobetalning."},
    {{3031, "2001", "AG", "2024-03-10", "2024-04-14", 0, "K"}, {}, "Fakturanr \"3031\" lades inte in för autogirobetalning."},
};

// Fixture for runs over the invoices of the selection. Every customer in kCustomers exists before
// a case adds its invoices.
class PaymentOrders : public EngineAdk {
protected:
    void SetUp() override
    {
        // The base fixture is set up before any customer is added to it.
        EngineAdk::SetUp();
        for (const Customer& c : kCustomers)
            add(c);
    }

    // The lines logged from the invoice's heading on, up to the next heading.
    QStringList logOf(int doknr) const
    {
        // Collects the lines that belong to one invoice. The result begins with the heading
        // itself, which is why callers take mid(1) to skip it.
        QStringList out;
        // Changes only at heading lines. Every other line takes the state set by the last heading
        // before it.
        bool in = false;
        for (const Logged& l : log) {
            // Type -1 marks a heading. The matching heading turns collecting on, and any other
            // invoice's heading turns it off.
            if (l.type == -1)
                in = l.text == QStringLiteral("Fakturanr \"%1\" behandlas").arg(doknr);
            if (in)
                out << l.text;
        }
        return out;
    }
};

} // namespace

// Runs all cases at once, then checks the placed count, the record count, each invoice's closing
// log lines and each record's columns.
TEST_F(PaymentOrders, EachInvoiceBecomesItsRecordColumnByColumn)
{
    for (const Case& c : kCases)
        add(c.invoice);
    Probe& e = bg();
    e.setFakturor(&selection());
    // placed counts invoices and records counts lines. An uneven split such as 3023 adds one to
    // placed and two to records, because its last payment is a record of its own.
    int placed = 0;
    int records = 0;
    for (const Case& c : kCases) {
        placed += c.record.tk ? 1 : 0;
        records += (c.record.tk ? 1 : 0) + (c.last.tk ? 1 : 0);
    }

    // The run returns how many invoices it placed, not how many records it wrote.
    ASSERT_EQ(e.TSkapaUnderlag(), placed);
    ASSERT_EQ(e.TUnderlag().size(), records);
    // After the run the selection's cursor stands past its last row.
    EXPECT_TRUE(e.Fakturor()->Eof());

    // Checks one 80-character record. GetTextPart takes 1-based inclusive columns, so (1, 2) is
    // the two-character code. Columns 44-53 hold the same ten characters in every record here.
    // Columns 54-69 hold the invoice number left-justified, and 70-80 are blank.
    const auto expectRecord = [](const QString& l, const Record& r, int doknr) {
        EXPECT_EQ(l.size(), 80);
        EXPECT_EQ(GetTextPart(l, 1, 2), S(r.tk));
        EXPECT_EQ(GetTextPart(l, 3, 10), S(r.date));
        EXPECT_EQ(GetTextPart(l, 11, 11), S(r.period));
        EXPECT_EQ(GetTextPart(l, 12, 15), S(r.count) + QLatin1Char(' '));
        EXPECT_EQ(GetTextPart(l, 16, 31), S(r.payer));
        EXPECT_EQ(GetTextPart(l, 32, 43), S(r.ore));
        EXPECT_EQ(GetTextPart(l, 44, 53), QStringLiteral("0050501055"));
        EXPECT_EQ(GetTextPart(l, 54, 69), QString::number(doknr).leftJustified(16));
        EXPECT_EQ(GetTextPart(l, 70, 80), QString(11, QLatin1Char(' ')));
    };
    // Records are expected in kCases order, with an uneven split's last record right after its
    // first. Reordering the cases therefore changes which line each one is compared with.
    int line = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.invoice.doknr);
        const QStringList logged = logOf(c.invoice.doknr);
        // For an uneven split the last two logged lines are compared: the placing line and then
        // the last payment's line. Otherwise only the closing line is compared.
        if (c.lastLog)
            EXPECT_EQ(logged.mid(logged.size() - 2), (QStringList{S(c.logLine), S(c.lastLog)}));
        else
            EXPECT_EQ(logged.constLast(), S(c.logLine));
        // An invoice left out has no record, so line is not advanced for it.
        if (!c.record.tk)
            continue;
        expectRecord(e.TUnderlag().at(line++), c.record, c.invoice.doknr);
        if (c.last.tk)
            expectRecord(e.TUnderlag().at(line++), c.last, c.invoice.doknr);
    }
}

// Every placed invoice's records debit exactly its amount to pay.
TEST_F(PaymentOrders, SplitPaymentsAddUpToTheInvoice)
{
    for (const Case& c : kCases)
        add(c.invoice);
    bg().setFakturor(&selection());
    bg().TSkapaUnderlag();
    // Sums the öre each invoice is debited over all its payments, keyed by the number read back
    // from each record's reference.
    std::map<int, qint64> debited;
    for (const QString& l : bg().TUnderlag()) {
        // A blank count means a single or last payment, counted once. 3023 gives 6 × 37560 + 37565
        // = 262925, which equals 2 629,25 in öre.
        const QString count = GetTextPart(l, 12, 14).trimmed();
        debited[bgc::InvoiceNumberOfRecord(l)] += GetTextPart(l, 32, 43).toLongLong() * (count.isEmpty() ? 1 : count.toInt());
    }
    for (const Case& c : kCases) {
        if (!c.record.tk)
            continue;
        // The amount to pay is the unsigned balance less the tax reduction. For credit 3010 that
        // is 500 and for 3011 it is 1000 − 300 = 700. llround keeps values like 1000.01 × 100 from
        // landing one öre short.
        const double toPay = std::fabs(c.invoice.saldo) - c.invoice.skattred;
        EXPECT_EQ(debited[c.invoice.doknr], std::llround(toPay * 100)) << c.invoice.doknr;
    }
}

TEST_F(PaymentOrders, WhyAnInvoiceIsLeftOutIsLogged)
{
    for (const Case& c : kCases)
        add(c.invoice);
    Probe& e = bg();
    // With this account field set, the missing-number text for 3013 names "Anmärkning 2". The test
    // at 305 shows how the texts change with and without it.
    e.setKontonrFaltBeskrivning(QStringLiteral("Anmärkning 1"));
    e.setFakturor(&selection());
    e.TSkapaUnderlag();

    const QString failed = QStringLiteral("Fel uppstod när fakturan skulle läggas in.");
    // Skips the heading and takes the two lines the tax reduction logs: the notice, then the
    // amount left after the reduction.
    EXPECT_EQ(logOf(3011).mid(1, 2),
              (QStringList{S("Fakturan innehåller skattereduktion."),
                           S("Att betala efter reduktion: ") + platform::FormatFloat(S("# ##0.00"), 700)}));
    const QString quarter =
        S("Fakturanr: 3012 - Kvartalsbetalning kan inte göras eftersom förfallodagen är mindre än ett kvartal framåt "
          "i tiden.");
    // The quarter text appears twice in 3012's section, but texts(2) holds it only once. The
    // kCases indices 11, 12 and 13 must stay pointing at 3012, 3013 and 3014.
    EXPECT_EQ(logOf(3012).mid(1), (QStringList{quarter, quarter, S(kCases[11].logLine)}));
    EXPECT_EQ(texts(2).count(quarter), 1);
    // A missing payer number logs its reason and the generic failure line before the closing line.
    EXPECT_EQ(logOf(3013).mid(1),
              (QStringList{S("Inget betalarnummer fanns på \"Anmärkning 2\" för kunden \"Utan Nummer\" (kundnr "
                             "\"2003\"). Fakturanr 3013 kunde inte läggas med i autogirofilen."),
                           failed, S(kCases[12].logLine)}));
    EXPECT_EQ(logOf(3014).mid(1),
              (QStringList{S("Betalarnumret \"A123\" från fältet \"Anmärkning 2\" för kunden \"Bokstav Bengtsson\" "
                             "(kundnr \"2004\") innehåller inte enbart siffror. Kunden kunde inte läggas med i "
                             "autogiromedgivandefilen."),
                           S("Vi rekommenderar att ett fält för betalarnummer som endast innehåller siffror väljs "
                             "istället för \"Anmärkning 2\"."),
                           failed, S(kCases[13].logLine)}));
    // Only the first line after the heading is pinned for seventeen digits. For hyphens alone, the
    // next check pins only the start of the text.
    EXPECT_EQ(logOf(3017).mid(1, 1),
              (QStringList{S("Betalarnumret \"12345678901234567\" från fältet \"Anmärkning 2\" för kunden \"Lång "
                             "Larsson\" (kundnr \"2006\") är inte ett giltigt betalarnummer (1 till 16 siffror). "
                             "Fakturanr 3017 kunde inte läggas med i autogirofilen.")}));
    EXPECT_TRUE(logOf(3018).at(1).startsWith(S("Betalarnumret \"--\" från fältet")));
    // Reasons an amount cannot be debited. A negative result is printed with a spaced sign, e.g.
    // 1000 − 1200 gives "- 200,00". 0,06 over seven payments falls below one öre each.
    const struct {
        int doknr;
        const char* why;
    } refused[] = {
        {3027, "Fakturanr 3027 kan inte dras via autogiro: beloppet att dra är 0,00."},
        {3028, "Fakturanr 3028 kan inte dras via autogiro: beloppet att dra är - 100,50."},
        {3029, "Fakturanr 3029 kan inte dras via autogiro: beloppet att dra är - 200,00."},
        {3030, "Fakturanr 3030 kan inte dras via autogiro: 0,06 delat på 7 betalningar blir mindre än ett öre per "
               "betalning."},
        {3031, "Kreditfakturanr 3031 kan inte betalas ut via autogiro: beloppet är 0,00."},
    };
    // Each refused invoice's last two lines must be the reason and then the closing line.
    for (const auto& r : refused)
        EXPECT_EQ(logOf(r.doknr).mid(logOf(r.doknr).size() - 2),
                  (QStringList{S(r.why), QStringLiteral("Fakturanr \"%1\" lades inte in för autogirobetalning.").arg(r.doknr)}));

    // The closing line of an invoice: done when it was placed, an error when it was not.
    for (const Logged& l : log) {
        // Matches only closing lines of the form Fakturanr "…" … autogirobetalning.; headings end
        // differently. Credit closing lines start with "Kreditfakturanr", so this loop does not
        // check them.
        if (l.text.startsWith(QLatin1String("Fakturanr \"")) && l.text.endsWith(QLatin1String("autogirobetalning."))) {
            // A left-out invoice's closing line is logged with type 0, a placed one's with type 1.
            EXPECT_EQ(l.type, l.text.contains(QLatin1String("lades inte in")) ? 0 : 1) << l.text.toStdString();
        }
    }
}

// A balance no bank file can carry is refused where it enters, naming it: it must not
// reach the record as some other amount. The invoices around it are placed.
TEST_F(PaymentOrders, ABalanceNoFileCanCarryIsLeftOutNamingIt)
{
    // The too-large debit and the too-large credit sit between two ordinary invoices. This shows
    // the run goes on past them.
    add(Invoice{3101, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3102, "2001", "AG", "2024-03-10", "2024-04-14", 1e300});
    add(Invoice{3103, "2001", "AG", "2024-03-10", "2024-04-14", -1e300, "K"});
    add(Invoice{3104, "2001", "AG", "2024-03-10", "2024-04-14", 200});
    Probe& e = bg();
    e.setFakturor(&selection());
    EXPECT_EQ(e.TSkapaUnderlag(), 2);
    ASSERT_EQ(e.TUnderlag().size(), 2);
    // Columns 54-57 hold the reference's first four characters, enough to tell which invoice each
    // record belongs to.
    EXPECT_EQ(GetTextPart(e.TUnderlag().at(0), 54, 57), S("3101"));
    EXPECT_EQ(GetTextPart(e.TUnderlag().at(1), 54, 57), S("3104"));
    // Both refusals name the amount as "1e+300", the credit one too, and nothing else is logged
    // between the heading and the closing line.
    for (int doknr : {3102, 3103})
        EXPECT_EQ(logOf(doknr).mid(1),
                  (QStringList{S("Beloppet \"1e+300\" är större än vad en bankfil kan bära."),
                               QStringLiteral("Fakturanr \"%1\" lades inte in för autogirobetalning.").arg(doknr)}));
}

// A debit and a credit invoice for the customer with no payer number, run once without an account
// field and once with one. Only the credit text gains the account field's name.
TEST_F(PaymentOrders, MissingPayerNumberTextsDependOnTheAccountField)
{
    add(Invoice{3013, "2003", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3019, "2003", "AG", "2024-03-10", "2024-04-14", -100, "K"});
    struct {
        const char* accountField;
        const char* debit;
        const char* credit;
    } const cases[] = {
        {"", "Ingen information fanns på varken BankGiro eller PlusGiro för kunden \"Utan Nummer\" (kundnr \"2003\"). "
             "Fakturanr 3013 kunde inte läggas med i autogirofilen.",
         "Ingen information fanns på varken BankGiro eller PlusGiro för kunden \"Utan Nummer\" (kundnr \"2003\"). "
         "Fakturanr 3019 kunde inte läggas med i autogirofilen."},
        {"Anmärkning 1",
         "Inget betalarnummer fanns på \"Anmärkning 2\" för kunden \"Utan Nummer\" (kundnr \"2003\"). Fakturanr 3013 "
         "kunde inte läggas med i autogirofilen.",
         "Ingen information fanns på varken BankGiro, PlusGiro eller på \"Anmärkning 1\" för kunden \"Utan Nummer\" "
         "(kundnr \"2003\"). Fakturanr 3019 kunde inte läggas med i autogirofilen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accountField);
        // The log and the records are emptied between passes so each pass is judged on its own
        // output alone.
        log.clear();
        bg().TUnderlag().clear();
        bg().setKontonrFaltBeskrivning(S(c.accountField));
        // A fresh selection each pass, since a run leaves the previous one read to its end.
        bg().setFakturor(&selection());
        EXPECT_EQ(bg().TSkapaUnderlag(), 0);
        EXPECT_TRUE(logged(S(c.debit)));
        EXPECT_TRUE(logged(S(c.credit)));
        EXPECT_TRUE(bg().TUnderlag().isEmpty());
    }
}

// With a bankgiro number allowed as payer number, 2002's "5050-1055" is used instead of its payer
// number 556677. It loses its hyphen and is padded to sixteen digits. 2003 has neither number and
// is still left out.
TEST_F(PaymentOrders, BankgiroNumberServesAsPayerNumberWhenAllowed)
{
    add(Invoice{3016, "2002", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3013, "2003", "AG", "2024-03-10", "2024-04-14", 100});
    bg().setTillatBGSomBetnr(true);
    bg().setFakturor(&selection());
    EXPECT_EQ(bg().TSkapaUnderlag(), 1);
    EXPECT_EQ(GetTextPart(bg().TUnderlag().at(0), 16, 31), QStringLiteral("0000000050501055"));
}

// Reads the payer number straight from one row. Surrounding spaces are trimmed and hyphens kept. A
// non-blank BGIRO wins only when allowed, and a blank one falls back to the chosen field. An empty
// or unknown field name gives an empty result.
TEST_F(PaymentOrders, PayerNumberOfARow)
{
    platform::TClientDataSet ds;
    ds.AddField(QStringLiteral("BGIRO"), platform::ftString, 13);
    ds.AddField(QStringLiteral("ANM2"), platform::ftString, 60);
    ds.CreateDataSet();
    const struct {
        const char* bgiro;
        const char* anm2;
        bool allow;
        const char* field;
        const char* expected;
    } cases[] = {
        {" 5050-1055 ", " 19-123 ", true, "anm2", "5050-1055"},
        {" 5050-1055 ", " 19-123 ", false, "anm2", "19-123"},
        {"   ", " 19-123 ", true, "anm2", "19-123"},
        {"", "19-123", false, "", ""},          // no payer-number field chosen
        {"", "19-123", false, "anm3", ""},      // a field the dataset does not have
    };
    for (const auto& c : cases) {
        // Each case sees exactly one row.
        ds.EmptyDataSet();
        ds.AppendRecord({S(c.bgiro), S(c.anm2)});
        // The lowercase "anm2" still finds the field ANM2 in these cases.
        bg().setBetalarnrFaltnamn(S(c.field));
        EXPECT_EQ(bg().GetBetalarnummer(ds, c.allow), S(c.expected)) << c.bgiro << " " << c.allow << " " << c.field;
    }
}

// Terms "30" and empty are not autogiro periods. Each gives one record with period 0 and a blank
// count, dated on its own due date.
TEST_F(PaymentOrders, TermsOtherThanAutogiroPeriodsGiveOnePaymentOnTheDueDate)
{
    add(Invoice{3020, "2001", "30", "2024-03-10", "2024-04-09", 250});
    add(Invoice{3021, "2001", "", "2024-03-10", "2024-04-10", 260});
    bg().setFakturor(&selection(QStringLiteral("f.utsk = 0 and")));
    ASSERT_EQ(bg().TSkapaUnderlag(), 2);
    // "82", the due date 20240409, period 0, then four blanks for the count and column 15.
    EXPECT_EQ(GetTextPart(bg().TUnderlag().at(0), 1, 15), QStringLiteral("82202404090    "));
    EXPECT_EQ(GetTextPart(bg().TUnderlag().at(1), 1, 15), QStringLiteral("82202404100    "));
    EXPECT_EQ(GetTextPart(bg().TUnderlag().at(1), 32, 43), QStringLiteral("000000026000"));
}

// Placing marks nothing: the run tells which invoices to mark once their file is saved.
TEST_F(PaymentOrders, PlacingMarksNothingAndTellsWhatToMark)
{
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3013, "2003", "AG", "2024-03-10", "2024-04-14", 100});     // no payer number
    add(Invoice{3022, "2001", "AG", "2024-03-10", "2024-04-14", 100, "F", false, 0, true});
    add(Invoice{3023, "2001", "AG_M", "2024-03-01", "2024-09-20", 2629.25});
    const QString printed = QStringLiteral("SELECT doknr FROM oof WHERE utsk = 1 ORDER BY doknr");
    for (const bool mark : {true, false}) {
        SCOPED_TRACE(mark);
        // Each pass starts from no records, so the size check sees only its own output.
        bg().TUnderlag().clear();
        bg().setMarkeraFakturaUtsk(mark);
        bg().setFakturor(&selection(QStringLiteral("f.betvillk like 'AG%' and")));
        EXPECT_EQ(bg().TSkapaUnderlag(), 3);
        EXPECT_EQ(bg().TUnderlag().size(), 4);
        // In both passes only the invoice already printed has utsk set: the run itself writes no
        // mark.
        EXPECT_EQ(column(printed), (QVariantList{3022}));
        std::vector<std::pair<int, bool>> placed;
        for (const bgc::TLagdFaktura& f : bg().LagdaFakturor())
            placed.emplace_back(f.doknr, f.markera);
        // One already printed needs no mark.
        EXPECT_EQ(placed, (std::vector<std::pair<int, bool>>{{3001, mark}, {3022, false}, {3023, mark}}));
    }
}

// Marks a list of invoices printed and returns those whose mark failed. The callback hears only of
// invoices actually marked.
TEST_F(PaymentOrders, MarkingFindsEachInvoiceAndTellsWhichMarksFailed)
{
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3002, "2001", "AG", "2024-03-10", "2024-04-14", 200});
    add(Invoice{3003, "2001", "AG", "2024-03-10", "2024-04-14", 300});
    add(Invoice{3022, "2001", "AG", "2024-03-10", "2024-04-14", 100, "F", false, 0, true});
    const QString stamp = QStringLiteral("SELECT tidstampel FROM oof WHERE doknr = ?");
    const QVariant stamp3022 = value(stamp, {3022});
    std::vector<int> marked;
    const auto afterMark = [&](int nr) { marked.push_back(nr); };

    bg().FAdkFakturor->MakeOpen();
    // Makes the first update fail, so 3001 fails. 3999 fails because no such invoice exists.
    inject("AdkUpdate", 112);   // the first mark fails
    EXPECT_EQ(bg().MarkeraUtskrivna({3001, 3002, 3022, 3999, 3003}, afterMark), (std::vector<int>{3001, 3999}));
    EXPECT_EQ(column(QStringLiteral("SELECT doknr FROM oof WHERE utsk = 1 ORDER BY doknr")),
              (QVariantList{3002, 3003, 3022}));
    // 3022 was already printed, so it is neither written again nor passed to the callback, and it
    // does not count as failed.
    EXPECT_EQ(marked, (std::vector<int>{3002, 3003}));
    // Already printed: not written again.
    EXPECT_EQ(value(stamp, {3022}), stamp3022);
    // Each failure logs an opening line and then the error. The injected error's wording is only
    // required to be non-empty.
    const QStringList errors = texts(0);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors.at(0), S("Det gick inte att markera faktura \"3001\" som utskriven på grund av följande fel:"));
    EXPECT_FALSE(errors.at(1).isEmpty());
    EXPECT_EQ(errors.mid(2), (QStringList{S("Det gick inte att markera faktura \"3999\" som utskriven på grund av "
                                            "följande fel:"),
                                          S("Det gick inte att hitta fakturan \"3999\" med Visma Integration.")}));

    // Once the company takes writes again, the failed one is marked.
    EXPECT_TRUE(bg().MarkeraUtskrivna({3001}).empty());
    EXPECT_EQ(value(QStringLiteral("SELECT utsk FROM oof WHERE doknr = 3001")).toInt(), 1);
}

// An invoice goes into the payment orders of one run once: a repeat in the selection and
// an invoice a finished interrupted file already holds are left out, naming them.
TEST_F(PaymentOrders, AnInvoiceAlreadyPlacedIsNotPlacedAgain)
{
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3002, "2001", "AG", "2024-03-10", "2024-04-14", 200});
    add(Invoice{3003, "2001", "AG", "2024-03-10", "2024-04-14", 300});
    platform::TDataSet& fakturor = selection();
    // The second invoice's row twice.
    fakturor.Next();
    QVariantList row;
    for (int i = 0; i < fakturor.FieldCount(); ++i)
        row << fakturor.Fields(i)->AsVariant();
    static_cast<platform::TClientDataSet&>(fakturor).AppendRecord(row);
    // Sorting on doknr puts the copy next to its original, so the repeat follows directly.
    static_cast<platform::TClientDataSet&>(fakturor).SetIndexFieldNames(QStringLiteral("doknr"));
    // Rewinds so the run starts from the first row.
    fakturor.First();
    std::vector<int> added;
    bg().setAfterPaymentAdded([&](bgc::TBankGiroObject*, int nr, bool) { added.push_back(nr); });
    bg().setRedanLagda({3003});
    bg().setFakturor(&fakturor);

    EXPECT_EQ(bg().TSkapaUnderlag(), 2);
    EXPECT_EQ(added, (std::vector<int>{3001, 3002}));
    ASSERT_EQ(bg().TUnderlag().size(), 2);
    EXPECT_EQ(texts(2),
              (QStringList{S("Fakturanr \"3002\" finns redan i betalningsunderlaget och läggs inte in en gång till."),
                           S("Fakturanr \"3003\" finns redan i betalningsunderlaget och läggs inte in en gång till.")}));
}

// Reads the invoice number back from a record's reference columns and removes an invoice's records
// from a list of lines.
TEST(PaymentOrderLines, TheInvoicesOfARecordAndTakingThemOut)
{
    // An opening line, not a payment record, so it yields no invoice number.
    const QString opening = QStringLiteral("0120240315AUTOGIRO") + QString(44, QLatin1Char(' ')) + "1234560050501055  ";
    // Builds an 80-character record: the code, 51 fixed characters for columns 3-53, the reference
    // padded to sixteen, then eleven blanks.
    const auto record = [](const char* tk, const char* reference) {
        return S(tk) + "2024041410   00000000000123450000000100000050501055" + S(reference).leftJustified(16) +
               QString(11, QLatin1Char(' '));
    };
    // A number is read for codes 82 and 32 only, with leading spaces allowed. An empty reference,
    // a letter, a sign or eleven digits give 0. A line cut to 60 characters still gives the
    // number, and a null string gives 0.
    const struct {
        QString line;
        int invoice;
    } cases[] = {
        {opening, 0},
        {record("82", "1001"), 1001},
        {record("32", "  1002"), 1002},
        {record("82", ""), 0},
        {record("82", "10A1"), 0},
        {record("82", "-5"), 0},
        {record("82", "99999999999"), 0},
        {record("04", "1001"), 0},
        {record("82", "1001").left(60), 1001},
        {QString(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bgc::InvoiceNumberOfRecord(c.line), c.invoice) << c.line.toStdString();

    QStringList lines{opening, record("82", "1001"), record("82", "1002"), record("82", "1002"), record("32", "1003")};
    // Both copies of 1002 go, and the 2 returned counts lines removed. 1004 is not present and
    // changes nothing.
    EXPECT_EQ(bgc::RemoveInvoiceRecords(lines, {1002, 1004}), 2);
    EXPECT_EQ(lines, (QStringList{opening, record("82", "1001"), record("32", "1003")}));
    // An empty set removes nothing and leaves the three lines in place.
    EXPECT_EQ(bgc::RemoveInvoiceRecords(lines, {}), 0);
    EXPECT_EQ(lines.size(), 3);
}

// 3002 is deleted after the selection was taken. The run leaves it out, places the others in order
// and marks them afterwards without touching any other row.
TEST_F(PaymentOrders, AnInvoiceTheAccountingProgramLacksIsLeftOutAndNoOtherIsTouched)
{
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100, "F", true, 30});
    add(Invoice{3002, "2001", "AG", "2024-03-10", "2024-04-14", 200, "F", true, 50});
    add(Invoice{3003, "2001", "AG", "2024-03-10", "2024-04-14", 300});
    platform::TDataSet& fakturor = selection();
    // The second invoice disappears from the company after it was selected.
    exec(QStringLiteral("DELETE FROM oof WHERE doknr = 3002"));
    std::vector<int> added;
    bg().setAfterPaymentAdded([&](bgc::TBankGiroObject*, int nr, bool) { added.push_back(nr); });
    bg().setMarkeraFakturaUtsk(true);
    bg().setFakturor(&fakturor);

    EXPECT_EQ(bg().TSkapaUnderlag(), 2);
    EXPECT_EQ(added, (std::vector<int>{3001, 3003}));
    EXPECT_EQ(bg().TUnderlag().size(), 2);
    // 3001's balance of 100 less its reduction of 30 gives 7 000 öre.
    EXPECT_EQ(GetTextPart(bg().TUnderlag().at(0), 32, 43), QStringLiteral("000000007000"));
    EXPECT_EQ(GetTextPart(bg().TUnderlag().at(1), 32, 43), QStringLiteral("000000030000"));
    std::vector<int> toMark;
    for (const bgc::TLagdFaktura& f : bg().LagdaFakturor())
        toMark.push_back(f.doknr);
    EXPECT_TRUE(bg().MarkeraUtskrivna(toMark).empty());
    EXPECT_EQ(column(QStringLiteral("SELECT utsk FROM oof ORDER BY doknr")), (QVariantList{1, 1}));
    // The only type-0 texts are an entry starting "debug", the lookup failure for 3002 and its
    // closing line.
    EXPECT_EQ(texts(0), (QStringList{S("debug - 3"), S("Det gick inte att hitta fakturan \"3002\" med Visma Integration."),
                                     S("Fakturanr \"3002\" lades inte in för autogirobetalning.")}));
}

// The after-payment callback fires once per placed invoice, after that invoice's first record is
// written. It receives the engine object and whether the invoice is a credit.
TEST_F(PaymentOrders, EveryPlacedInvoiceIsAnnouncedAfterItsLine)
{
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3010, "2001", "AG", "2024-03-10", "2024-04-14", -100, "K"});
    add(Invoice{3013, "2003", "AG", "2024-03-10", "2024-04-14", 100});
    add(Invoice{3015, "2005", "AG", "2024-03-10", "2024-04-14", 100});
    std::vector<std::pair<int, bool>> added;
    bgc::TBankGiroObject* sender = nullptr;
    bg().setAfterPaymentAdded([&](bgc::TBankGiroObject* s, int nr, bool credit) {
        sender = s;
        added.emplace_back(nr, credit);
        // At each call the number of records equals the number of invoices announced so far.
        EXPECT_EQ(bg().TUnderlag().size(), qsizetype(added.size()));
        // An exception from the callback leaves TSkapaUnderlag uncaught. The run stops, and 3013
        // and 3015 are never reached.
        if (nr == 3010)
            throw platform::Exception(QStringLiteral("Kunde inte skicka avin."));
    });
    bg().setFakturor(&selection());
    EXPECT_EQ(adktest::raised([&] { bg().TSkapaUnderlag(); }), QStringLiteral("Kunde inte skicka avin."));
    EXPECT_EQ(sender, &bg());
    EXPECT_EQ(added, (std::vector<std::pair<int, bool>>{{3001, false}, {3010, true}}));
    // The run stopped after the credit invoice's line.
    EXPECT_EQ(bg().TUnderlag().size(), 2);
    // The selection's cursor stays on the invoice whose announcement threw.
    EXPECT_EQ(bg().Fakturor()->FieldByName(QStringLiteral("doknr"))->AsInteger(), 3010);
}

// In the older layout with customer number 0, an invoice whose customer lacks a bankgiro number
// logs a type-1 line that updates the previous entry. The invoice is still placed.
TEST_F(PaymentOrders, WithTheOldLayoutAMissingCustomerNumberIsToldPerInvoice)
{
    add(Invoice{3001, "2001", "AG", "2024-03-10", "2024-04-14", 100});
    bg().setFileLayoutVersion(bgc::agvAutogiro);
    bg().setBGCCustNo(0);
    bg().setFakturor(&selection());
    EXPECT_EQ(bg().TSkapaUnderlag(), 1);
    // Three entries: the heading, the bankgiro notice and the closing line.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].type, 1);
    EXPECT_TRUE(log[1].updateLast);
    EXPECT_EQ(log[1].text, S("\"Anna Andersson\" (2001) har inte något bankgironummer."));
    EXPECT_EQ(bg().TUnderlag().size(), 1);

    log.clear();
    bg().setFileLayoutVersion(bgc::agvAutogiro2009);
    bg().setFakturor(&selection());
    bg().TSkapaUnderlag();
    // In the 2009 layout the notice is not logged, leaving the heading and the closing line.
    EXPECT_EQ(log.size(), 2u);
}

// An empty selection returns 0, writes no record and logs not even a heading.
TEST_F(PaymentOrders, AnEmptySelectionPlacesNothing)
{
    bg().setFakturor(&selection());
    EXPECT_EQ(bg().TSkapaUnderlag(), 0);
    EXPECT_TRUE(bg().TUnderlag().isEmpty());
    EXPECT_TRUE(log.empty());
}
