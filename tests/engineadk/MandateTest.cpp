// Mandates against a company of the accounting program's stand-in: the request lines
// built from the customers, checked column by column against the manual's layout; the
// answers of every comment code and both extract layouts written onto the customers.
#include "tests/engineadk/EngineAdkFixture.h"
#include "tests/engine/MandateLayouts.h"

#include "platform/Ansi.h"

#include <QSqlRecord>

using namespace engineadktest;
using namespace mandatelayout;

namespace {

struct MandateCustomer {
    const char* kundnr;
    const char* namn;
    const char* betvillk;
    const char* payer;       // anm2: the payer-number field of these tests
    const char* account;     // anm1: the account field ("clearing,account")
    const char* bgiro = "";
    const char* pgiro = "";
    const char* orgnr = "";
};

class Mandates : public EngineAdk {
protected:
    void add(const MandateCustomer& c)
    {
        exec(QStringLiteral("INSERT INTO kund (kundnr, namn, betvillk, anm2, anm1, bgiro, pgiro, orgnr) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {S(c.kundnr), S(c.namn), S(c.betvillk), S(c.payer), S(c.account), S(c.bgiro), S(c.pgiro), S(c.orgnr)});
    }
    QString betvillk(const char* kundnr)
    {
        return value(QStringLiteral("SELECT betvillk FROM kund WHERE kundnr = ?"), {S(kundnr)}).toString();
    }
    QString column(const char* name, const char* kundnr)
    {
        return value(QStringLiteral("SELECT %1 FROM kund WHERE kundnr = ?").arg(QLatin1String(name)), {S(kundnr)})
            .toString();
    }

    // The rows of an SQL selection as a dataset of texts, as the application hands them over.
    platform::TDataSet& rows(const QString& text)
    {
        QSqlQuery q(sql());
        EXPECT_TRUE(q.exec(text)) << q.lastError().text().toStdString();
        auto ds = std::make_unique<platform::TClientDataSet>();
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            ds->AddField(rec.fieldName(i), platform::ftString, 60);
        ds->CreateDataSet();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i).toString();
            ds->AppendRecord(row);
        }
        ds->First();
        m_rows.push_back(std::move(ds));
        return *m_rows.back();
    }
    platform::TDataSet& customersWith(const char* code)
    {
        return rows(QStringLiteral("SELECT kundnr, namn, bgiro, pgiro, anm1, anm2, orgnr, betvillk FROM kund "
                                   "WHERE betvillk = '%1' ORDER BY kundnr").arg(QLatin1String(code)));
    }
    // The application's payer lookup: every customer, its payer-number column as "betalarnr".
    platform::TDataSet& payerLookup()
    {
        return rows(QStringLiteral("SELECT kundnr, namn, orgnr, bgiro, anm2 AS betalarnr FROM kund ORDER BY anm2"));
    }

    Probe& answering()
    {
        Probe& e = bg();
        e.setStandardBetvillk(QStringLiteral("30"));
        e.setStandardBetvillkAG(QStringLiteral("AG"));
        e.setBetalarnrFaltAdkIndex(47);   // anm2
        e.setKontonrFaltAdkIndex(46);     // anm1
        e.setHittaBetnr(&payerLookup());
        return e;
    }

    // Terms, account and payer number of the customers, to see that nothing changed.
    QStringList state(std::initializer_list<const char*> numbers)
    {
        QStringList out;
        for (const char* nr : numbers)
            out << betvillk(nr) + u'|' + column("anm1", nr) + u'|' + column("anm2", nr);
        return out;
    }
    // Reads the answer or extract file on a fresh engine: it must stop with the message,
    // logged as an error, and leave nothing pending.
    void expectStops(const QStringList& lines, const QString& says, bgc::TAGFileLayoutVersion setting)
    {
        QStringList file = lines;
        engine.reset();
        log.clear();
        Probe& e = answering();
        e.setFileLayoutVersion(setting);
        const QString message = says + S(" Ingen kund har uppdaterats.");
        EXPECT_EQ(adktest::raised([&] { e.FLasInMedgivandesvar(file); }), message);
        EXPECT_TRUE(texts(0).contains(message));
        EXPECT_EQ(e.PendingAnswers(), 0);
    }

    std::vector<std::unique_ptr<platform::TClientDataSet>> m_rows;
};

} // namespace

TEST_F(Mandates, RequestLinesMatchTheManualColumnByColumn)
{
    add({"2001", "Anna Ek", "BAG", "19-123", "", "", "12345-6", "194001011230"});
    add({"2002", "Bo Lind", "BAG", "2002", "", "5050-1055", "", "198112189876"});
    add({"2003", "Cilla Ås", "BAG", "2003", "8327,12345678", "", "", "197505050042"});
    add({"2004", "Dan Berg", "BAG", "2004", "12345678"});
    add({"2005", "Eva Falk", "BAG", "", "12345678"});          // no payer number: refused
    add({"2006", "Fia Gran", "BAG", "2006", ""});              // no account: refused
    add({"2101", "Gun Hed", "MAG", "4711", ""});
    add({"2102", "Hans Ið", "MAG", "47x1", ""});               // letters: refused
    Probe& e = bg();
    e.setKontonrFaltNamn(QStringLiteral("anm1"));
    e.setKunder(&customersWith("BAG"));
    EXPECT_EQ(e.TSkapaMedgivanden(QStringLiteral("BAG")), 6);
    e.setKunder(&customersWith("MAG"));
    EXPECT_EQ(e.TSkapaMedgivanden(QStringLiteral("MAG")), 2);

    const QStringList expected = {
        RequestNew("0000000000019123", "0000000000123456", "194001011230"),
        RequestNew("0000000000002002", "", ""),   // a payer with a bankgiro number of its own
        RequestNew("0000000000002003", "8327000012345678", "197505050042"),
        RequestNew("0000000000002004", "3300000012345678", ""),
        RequestCancel("0000000000004711"),
    };
    EXPECT_EQ(e.TMedgivanden(), expected);
    for (const QString& line : e.TMedgivanden())
        EXPECT_EQ(line.size(), 80);

    // Only the customers whose line went into the file are to wait for an answer.
    QStringList requested;
    for (const auto& r : e.MedgivandeKunder())
        requested << r.kundnr + QLatin1Char('/') + r.betvillk + QLatin1Char('/') + QString::number(r.line);
    EXPECT_EQ(requested, (QStringList{"2001/BAG/0", "2002/BAG/1", "2003/BAG/2", "2004/BAG/3", "2101/MAG/4"}));

    EXPECT_TRUE(logged(S("\"Anna Ek\" (2001) inlagd: Begär Autogiro.")));
    EXPECT_TRUE(logged(S("Inget betalarnummer fanns på \"Anmärkning 2\" för kunden \"Eva Falk\" (kundnr \"2005\"). "
                         "Kunden kunde inte läggas med i autogiromedgivandefilen.")));
    EXPECT_TRUE(logged(S("Betalarnumret \"47x1\" från fältet \"Anmärkning 2\" för kunden \"Hans Ið\" (kundnr \"2102\") "
                         "innehåller inte enbart siffror. Kunden kunde inte läggas med i autogiromedgivandefilen.")));
}

// Bankgirot can use a payer number of 1 to 16 digits and a personal or organisation
// number that passes its check; a customer with anything else is left out with a line in
// the log, never requested under another payer's number or without its identity.
TEST_F(Mandates, OnlyNumbersBankgirotCanUseAreRequested)
{
    const char* const kPayerMessage =
        "Betalarnumret \"%1\" från fältet \"Anmärkning 2\" för kunden \"%2\" (kundnr \"%3\") är inte ett giltigt "
        "betalarnummer (1 till 16 siffror). Kunden kunde inte läggas med i autogiromedgivandefilen.";
    const char* const kIdMessage = "Person-/organisationsnumret \"%1\" för kunden \"%2\" (kundnr \"%3\") är inte "
                                   "giltigt. Kunden kunde inte läggas med i autogiromedgivandefilen.";
    const char* const kAccountMessage =
        "Kontonumret \"%1\" från fältet \"Anmärkning 1\" för kunden \"%2\" (kundnr \"%3\") är inte ett giltigt "
        "kontonummer (clearingnummer med 4 eller 5 siffror och 1 till 12 siffror). Kunden kunde inte läggas med i "
        "autogiromedgivandefilen.";
    const struct {
        MandateCustomer customer;
        QString line;             // empty: left out
        const char* message = nullptr;   // the log line of a customer left out
    } cases[] = {
        // Payer numbers.
        {{"3001", "Hyphens Only", "BAG", "---", "8327,12345678", "", "", "194001011230"}, {}, kPayerMessage},
        {{"3002", "Seventeen Digits", "BAG", "12345678901234567", "8327,12345678", "", "", "194001011230"}, {},
         kPayerMessage},
        {{"3003", "Sixteen Digits", "BAG", "1234-5678-9012-3456", "8327,12345678", "", "", "194001011230"},
         RequestNew("1234567890123456", "8327000012345678", "194001011230")},
        {{"3004", "Hyphen Cancelled", "MAG", "-", ""}, {}, kPayerMessage},
        {{"3005", "Long Cancelled", "MAG", "10000000000000000", ""}, {}, kPayerMessage},
        {{"3006", "One Digit Cancelled", "MAG", "7", ""}, RequestCancel("0000000000000007")},
        // Personal and organisation numbers.
        {{"3101", "Wrong Check Digit", "BAG", "3101", "8327,1", "", "", "194001011231"}, {}, kIdMessage},
        {{"3102", "Letter O", "BAG", "3102", "8327,1", "", "", "19400101123O"}, {}, kIdMessage},
        {{"3103", "Eleven Digits", "BAG", "3103", "8327,1", "", "", "40010112300"}, {}, kIdMessage},
        {{"3104", "Unknown Century", "BAG", "3104", "8327,1", "", "", "184001011230"}, {}, kIdMessage},
        {{"3105", "Ten Digits", "BAG", "3105", "8327,1", "", "", "4001011230"},
         RequestNew("0000000000003105", "8327000000000001", "194001011230")},
        {{"3106", "Firm AB", "BAG", "3106", "8327,1", "", "", "556036-0793"},
         RequestNew("0000000000003106", "8327000000000001", "005560360793")},
        {{"3107", "No Number", "BAG", "3107", "8327,1"}, RequestNew("0000000000003107", "8327000000000001", "")},
        // A payer identified by its own bankgiro number sends no identity to check.
        {{"3108", "Own Bankgiro", "BAG", "3108", "", "5050-1055", "", "194001011231"},
         RequestNew("0000000000003108", "", "")},
        // Accounts: the clearing number takes four columns, the account number at most the
        // other twelve; one longer once went out cut (8327567890123456, 3300000000000000).
        {{"3201", "Seventeen Digit Account", "BAG", "3201", "8327,12345678901234567", "", "", "194001011230"}, {},
         kAccountMessage},
        {{"3202", "Twenty-three Digits", "BAG", "3202", "12345678901234567890123", "", "", "194001011230"}, {},
         kAccountMessage},
        {{"3203", "Thirteen Digits", "BAG", "3203", "1234567890123", "", "", "194001011230"}, {}, kAccountMessage},
        {{"3204", "Twelve Digits", "BAG", "3204", "8327,123456789012", "", "", "194001011230"},
         RequestNew("0000000000003204", "8327123456789012", "194001011230")},
        {{"3205", "Leading Zeros", "BAG", "3205", "8327, 0000-123456789012", "", "", "194001011230"},
         RequestNew("0000000000003205", "8327123456789012", "194001011230")},
        // The clearing number: four digits, or Swedbank's five without the fifth; letters
        // or too few digits once went into the numeric field as they stood.
        {{"3301", "Letters In Clearing", "BAG", "3301", "ab12,123", "", "", "194001011230"}, {}, kAccountMessage},
        {{"3302", "Two Digit Clearing", "BAG", "3302", "83,123", "", "", "194001011230"}, {}, kAccountMessage},
        {{"3303", "Six Digit Clearing", "BAG", "3303", "832791,123", "", "", "194001011230"}, {}, kAccountMessage},
        {{"3304", "Swedbank Clearing", "BAG", "3304", "8327-9,123", "", "", "194001011230"},
         RequestNew("0000000000003304", "8327000000000123", "194001011230")},
    };
    for (const auto& c : cases)
        add(c.customer);
    Probe& e = bg();
    e.setKontonrFaltNamn(QStringLiteral("anm1"));
    e.setKontonrFaltBeskrivning(QStringLiteral("Anmärkning 1"));
    e.setKunder(&customersWith("BAG"));
    e.TSkapaMedgivanden(QStringLiteral("BAG"));
    e.setKunder(&customersWith("MAG"));
    e.TSkapaMedgivanden(QStringLiteral("MAG"));

    QStringList expected, requested;
    for (const char* code : {"BAG", "MAG"})
        for (const auto& c : cases)
            if (!c.line.isEmpty() && qstrcmp(c.customer.betvillk, code) == 0) {
                expected << c.line;
                requested << S(c.customer.kundnr);
            }
    EXPECT_EQ(e.TMedgivanden(), expected);
    QStringList waiting;
    for (const auto& r : e.MedgivandeKunder())
        waiting << r.kundnr;
    EXPECT_EQ(waiting, requested) << "only they move on to waiting";
    for (const auto& c : cases) {
        if (!c.message)
            continue;
        const char* value = c.message == kIdMessage        ? c.customer.orgnr
                            : c.message == kAccountMessage ? c.customer.account
                                                           : c.customer.payer;
        EXPECT_TRUE(logged(S(c.message).arg(S(value), S(c.customer.namn), S(c.customer.kundnr))))
            << c.customer.kundnr;
    }
}

// Mended: an empty payer number was reported as missing from the account field.
TEST_F(Mandates, AnEmptyPayerNumberIsReportedOnThePayerNumberField)
{
    add({"2001", "Anna Ek", "BAG", "", "8327,12345678"});
    add({"2101", "Bo Lind", "MAG", "", "8327,12345678"});
    const struct {
        const char* payerField;
        const char* accountField;
        const char* where;   // empty: neither field is named
    } cases[] = {
        {"Kund / Anmärkning 2", "Kund / Anmärkning 1", "Kund / Anmärkning 2"},
        {"Kund / Anmärkning 2", "", "Kund / Anmärkning 2"},
        {"", "Kund / Anmärkning 1", ""},
    };
    Probe& e = bg();
    e.setKontonrFaltNamn(QStringLiteral("anm1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payerField);
        log.clear();
        e.setBetalarnrFaltBeskrivning(S(c.payerField));
        e.setKontonrFaltBeskrivning(S(c.accountField));
        for (const char* code : {"BAG", "MAG"}) {
            e.setKunder(&customersWith(code));
            EXPECT_EQ(e.TSkapaMedgivanden(S(code)), 1);
        }
        EXPECT_TRUE(e.TMedgivanden().isEmpty());
        for (const auto& [namn, nr] : {std::pair{"Anna Ek", "2001"}, std::pair{"Bo Lind", "2101"}}) {
            const QString expected =
                *c.where ? S("Inget betalarnummer fanns på \"%1\" för kunden \"%2\" (kundnr \"%3\"). Kunden kunde inte "
                             "läggas med i autogiromedgivandefilen.").arg(S(c.where), S(namn), S(nr))
                         : S("Inget betalarnummer fanns på varken BankGiro eller PlusGiro för kunden \"%1\" (kundnr "
                             "\"%2\"). Kunden kunde inte läggas med i medgivandefilen.").arg(S(namn), S(nr));
            EXPECT_TRUE(logged(expected)) << expected.toStdString();
        }
    }
}

TEST_F(Mandates, UnknownTermsBuildNothing)
{
    add({"2001", "Anna Ek", "BAG", "2001", "8327,1234"});
    Probe& e = bg();
    e.setKunder(&customersWith("BAG"));
    EXPECT_EQ(e.TSkapaMedgivanden(QStringLiteral("XYZ")), 0);
    EXPECT_TRUE(e.TMedgivanden().isEmpty());
    EXPECT_TRUE(logged(S("Betalningsvillkoret \"XYZ\" finns inte i Visma Administration.")));
}

TEST_F(Mandates, PayerNumberChanges)
{
    Probe& e = bg();
    EXPECT_EQ(e.TBytBetalarnummer({S("123\t4567"), S("19-1\t20-2")}), 2);
    EXPECT_EQ(e.TAndradeBetalarnummer(),
              (QStringList{RequestChange("123", "0000000000004567"), RequestChange("19-1", "0000000000000202")}));
}

TEST_F(Mandates, EveryCommentCodeInBothLayouts)
{
    struct Code {
        const char* comment;
        const char* terms;   // after the answer; "BAG-V" when untouched
        int type;
        const char* text;
    };
    const Code codes[] = {
        {"01", "PAG", 2, "Medgivandet makulerat på initiativ av banken."},
        {"02", "PAG", 2, "Medgivandet makulerat på initiativ av betalaren."},
        {"03", "PAG", 0, "Kontoslaget är inte godkänt."},
        {"04", "30", 1, "Medgivandet saknades hos BGC."},
        {"05", "PAG", 0, "Felaktiga konto eller personuppgifter."},
        {"06", "PAG", 2, "Medgivandet makulerat av BGC på grund av obesvarad bankfråga."},
        {"07", "PAG", 2, "Medgivandet makulerat av BGC på grund av obesvarad bankfråga trots 9 påminnelser."},
        {"09", "PAG", 0, "Bankgironumret saknas hos BGC."},
        {"10", "BAG-V", 1, "Medgivandet finns redan eller är under behandling."},
        {"11", "PAG", 2, "Medgivandet stoppat av betalaren."},
        {"12", "BAG-V", 1, "Hävning av stopp av medgivande."},
        {"20", "PAG", 0, "Felaktigt person-/organisationsnummer."},
        {"21", "PAG", 0, "Felaktigt betalarnummer."},
        {"23", "PAG", 0, "Felaktigt kontonummer."},
        {"24", "PAG", 2, "Felaktigt maxbelopp."},
        {"29", "PAG", 0, "Felaktigt mottagande bankgironummer. Kontrollera inställningarna i programmet."},
        {"30", "PAG", 0, "Mottagande bankgironummer saknas. Kontrollera inställningarna i programmet."},
        {"32", "AG", 1, "Medgivandet godkänt."},
        {"33", "30", 1, "Medgivandet makulerat."},
        {"44", "PAG", 2, "Medgivandet makulerat på grund av makulerat bankgironummer."},
        {"98", "PAG", 2, "Medgivandet makulerat på grund av makulerat betalarnummer."},
        {"08", "PAG", 2, "Okänd kommentarskod \"08\"."},
    };
    for (const bool oldLayout : {false, true}) {
        exec(QStringLiteral("DELETE FROM kund"));
        log.clear();
        QStringList file = {oldLayout ? OldAdviceOpening() : NewAdviceOpening()};
        std::vector<std::string> numbers;
        for (size_t i = 0; i < std::size(codes); ++i) {
            numbers.push_back(std::to_string(3001 + i));
            const char* nr = numbers.back().c_str();
            add({nr, "Kund", "BAG-V", nr, ""});
            const QByteArray payer = QStringLiteral("%1").arg(nr, 16, QLatin1Char('0')).toLatin1();
            file << (oldLayout ? OldAdvice(payer.constData(), "04", codes[i].comment)
                               : NewAdvice(payer.constData(), "04", codes[i].comment));
        }
        file << AdviceEnd(int(std::size(codes)));
        engine.reset();
        Probe& e = answering();
        EXPECT_EQ(e.FLasInMedgivandesvar(file), int(std::size(codes)));
        EXPECT_TRUE(file.isEmpty());
        for (size_t i = 0; i < std::size(codes); ++i) {
            const char* nr = numbers[i].c_str();
            const QString layout = oldLayout ? QStringLiteral("old layout ") : QStringLiteral("current layout ");
            EXPECT_EQ(betvillk(nr), S(codes[i].terms)) << layout.toStdString() << codes[i].comment;
            const QString line = S("Kund (%1): %2").arg(S(nr), S(codes[i].text));
            EXPECT_TRUE(texts(codes[i].type).contains(line)) << layout.toStdString() << line.toStdString();
        }
    }
}

TEST_F(Mandates, AnswersFindCustomersByPayerOrBankgiroNeverByAnEmptyKey)
{
    add({"4001", "Anna Ek", "BAG-V", "12-34", ""});
    add({"4002", "Bo Lind", "BAG-V", "", "", "5050-1055"});
    add({"4003", "Cilla Ås", "BAG-V", "", ""});   // no number at all
    QStringList file = {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"),
                        NewAdvice("0000000050501055", "04", "32"), NewAdvice("0000000000000000", "04", "32"),
                        NewAdvice("0000000000009999", "04", "32"), AdviceEnd(4)};
    Probe& e = answering();
    EXPECT_EQ(e.FLasInMedgivandesvar(file), 4);
    EXPECT_EQ(betvillk("4001"), QStringLiteral("AG"));
    EXPECT_EQ(betvillk("4002"), QStringLiteral("AG"));
    EXPECT_EQ(betvillk("4003"), QStringLiteral("BAG-V")) << "a zero payer number is nobody's";
    EXPECT_TRUE(logged(S("Kunde inte hitta någon kund med betalarnummer \"\".")));
    EXPECT_TRUE(logged(S("Kunde inte hitta någon kund med betalarnummer \"9999\".")));
    EXPECT_EQ(e.PendingAnswers(), 0);
}

namespace {

// A copy of the line with `text` written from column `first` on.
QString Put(QString line, int first, const char* text)
{
    const QString t = QString::fromUtf8(text);
    line.replace(first - 1, t.size(), t);
    return line;
}

QStringList With(QStringList lines, qsizetype index, const QString& line)
{
    lines[index] = line;
    return lines;
}

QStringList Inserted(QStringList lines, qsizetype index, const QString& line)
{
    lines.insert(index, line);
    return lines;
}

struct Damaged {
    std::string name;
    QStringList file;
    QString says;   // the message, which names the line
};

} // namespace

// Every damaged variant of an answer file, in both layouts, stops before the first customer
// is touched: the message names the line and what is wrong, nothing is left pending.
TEST_F(Mandates, DamagedAnswerFilesChangeNoCustomer)
{
    add({"4001", "Anna Ek", "BAG-V", "1234", "9999,1"});
    add({"4002", "Bo Lind", "AG", "5678", "8327,12345"});
    const QStringList before = state({"4001", "4002"});
    for (const bool oldLayout : {false, true}) {
        const auto advice = [&](const char* payer, const char* comment) {
            return oldLayout ? OldAdvice(payer, "04", comment, "3300000012345678", "194001011230")
                             : NewAdvice(payer, "04", comment, "3300000012345678", "194001011230");
        };
        const QString opening = oldLayout ? OldAdviceOpening() : NewAdviceOpening();
        const QString approve = advice("0000000000001234", "32");
        const QString cancel = advice("0000000000005678", "02");
        const QStringList good = {opening, approve, cancel, AdviceEnd(2)};
        std::vector<Damaged> cases = {
            // A line shorter than 80 columns reads as filled with blanks: a comment code
            // it does not reach is missing.
            {"a record cut after its payer number", With(good, 1, approve.left(30)),
             S("Posten på rad 2 kan inte läsas: den är 30 tecken lång och når inte kolumn 65.")},
            // Cut inside the comment code, "02" read as "0" once took the customer to "PAG".
            {"a record cut inside its comment code", With(good, 2, cancel.left(64)),
             S("Posten på rad 3 kan inte läsas: den är 64 tecken lång och når inte kolumn 65.")},

            {"a letter in the payee's bankgiro number", With(good, 1, Put(approve, 5, "O")),
             S("Posten på rad 2 kan inte läsas: \"00O0501055\" i kolumn 3-12 är inget tal.")},
            {"a letter in the payer number", With(good, 1, Put(approve, 26, "A")),
             S("Posten på rad 2 kan inte läsas: \"0000000000001A34\" i kolumn 13-28 är inget tal.")},
            {"a sign in the account", With(good, 1, Put(approve, 33, "-")),
             S("Posten på rad 2 kan inte läsas: \"3300-00012345678\" i kolumn 29-44 är inget tal.")},
            {"a letter in the personal number", With(good, 1, Put(approve, 55, "X")),
             S("Posten på rad 2 kan inte läsas: \"1940010112X0\" i kolumn 45-56 är inget tal.")},
            {"letters as comment code", With(good, 2, Put(cancel, 64, "XY")),
             S("Posten på rad 3 kan inte läsas: \"XY\" i kolumn 64-65 är inget tal.")},
            {"a blank in the comment code", With(good, 2, Put(cancel, 64, " 2")),
             S("Posten på rad 3 kan inte läsas: \" 2\" i kolumn 64-65 är inget tal.")},
            {"an impossible action date", With(good, 1, Put(approve, 66, "20240230")),
             S("Posten på rad 2 kan inte läsas: \"20240230\" i kolumn 66-73 är inget datum.")},
            {"a payment record among the answers",
             Inserted(good, 2, Put(Put(approve, 1, "82"), 80, " ")),
             S("Posten på rad 3 har transaktionskod \"82\", som inte finns i en medgivandeavisering.")},
            // Read as an extract, such a line once approved a customer who asked for nothing.
            {"an extract line among the answers",
             Inserted(good, 2, NewExtract("194001011230", "0000000000005678", "3300000012345678")),
             S("Posten på rad 3 saknar transaktionskod. En sådan post hör till ett medgivandeutdrag, inte till en "
               "medgivandeavisering.")},
            {"the other layout's opening inside the file",
             Inserted(good, 2, oldLayout ? NewAdviceOpening() : OldAdviceOpening()),
             S("Filen har en ny öppningspost på rad 3 innan medgivandeaviseringen som börjar på rad 1 har sin "
               "slutpost.")},
            {"cut before its end record", good.mid(0, 3),
             S("Medgivandesvarfilen saknar slutpost och är troligen inte komplett.")},
            {"without its opening record", good.mid(1),
             S("Filen saknar öppningspost: den börjar med ett medgivandesvar på rad 1 och är troligen inte komplett.")},
            {"more answers than its end record counts", With(good, 3, AdviceEnd(1)),
             S("Slutposten på rad 4 i medgivandesvarfilen anger 1 medgivandesvar men filen innehåller 2.")},
            {"fewer answers than its end record counts", {opening, approve, AdviceEnd(2)},
             S("Slutposten på rad 3 i medgivandesvarfilen anger 2 medgivandesvar men filen innehåller 1.")},
            {"an end record cut inside its count", With(good, 3, AdviceEnd(2).left(18)),
             S("Slutposten på rad 4 kan inte läsas: den är 18 tecken lång och når inte kolumn 21.")},
            {"an answer after the end record", good + QStringList{cancel},
             S("Filen fortsätter på rad 5 efter slutposten på rad 4.")},
            {"a line indented by one blank", With(good, 1, u' ' + approve.trimmed()),
             S("Posten på rad 2 har transaktionskod \" 7\", som inte finns i en medgivandeavisering.")},
            {"a record longer than 80 columns", With(good, 1, approve.left(79) + S("0 1")),
             S("Posten på rad 2 kan inte läsas: den är 82 tecken lång, längre än 80.")},
        };
        if (oldLayout)
            cases.push_back({"an impossible validity date", With(good, 1, Put(approve, 74, "240230")),
                             S("Posten på rad 2 kan inte läsas: \"240230\" i kolumn 74-79 är inget datum.")});
        for (const Damaged& c : cases) {
            SCOPED_TRACE((oldLayout ? "old layout: " : "current layout: ") + c.name);
            expectStops(c.file, c.says, bgc::agvAutogiro2009);
            EXPECT_EQ(state({"4001", "4002"}), before);
        }
        // Blank lines, between the records and after the end, are no records.
        QStringList blanks = Inserted(good, 2, QString()) + QStringList{S("   "), QString()};
        engine.reset();
        Probe& e = answering();
        EXPECT_EQ(e.FLasInMedgivandesvar(blanks), 2);
        EXPECT_EQ(betvillk("4001"), S("AG"));
        EXPECT_EQ(betvillk("4002"), S("PAG"));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V' WHERE kundnr = '4001'"));
        exec(QStringLiteral("UPDATE kund SET betvillk = 'AG' WHERE kundnr = '4002'"));
    }
}

// An extract's layout is told by its own records, whatever the setting says; a damaged
// record, a record of the other layout or a foreign record stops it before any customer
// changes.
TEST_F(Mandates, DamagedExtractsChangeNoCustomer)
{
    add({"5001", "Anna Ek", "BAG-V", "1234", "9999,1"});
    add({"5002", "Bo Lind", "PAG", "7777", ""});
    const QStringList before = state({"5001", "5002"});
    for (const bool oldLayout : {false, true}) {
        const auto line = [&](bool old, const char* id, const char* payer, const char* account) {
            return old ? OldExtract(id, payer, account) : NewExtract(id, payer, account);
        };
        const QString first = line(oldLayout, "197505050042", "0000000000001234", "0000330012345678");
        const QString second = line(oldLayout, "194001011230", "0000000000007777", "0000832700012345");
        const QStringList good = {first, second};
        const int account = oldLayout ? 64 : 65;   // where the account begins
        const int created = oldLayout ? 41 : 42;
        const int status = oldLayout ? 57 : 58;
        const auto cols = [](int from, int width) { return QString::number(from) + u'-' + QString::number(from + width - 1); };
        std::vector<Damaged> cases = {
            // Cut inside its account, a record once wrote "3300,12" over the customer's account.
            {"a record cut inside its account", With(good, 0, first.left(account + 5)),
             S("Posten på rad 1 kan inte läsas: den är %1 tecken lång och når inte kolumn %2.")
                 .arg(account + 5)
                 .arg(oldLayout ? 79 : 80)},
            {"a letter in the payee's bankgiro number", With(good, 1, Put(second, 4, "B")),
             S("Posten på rad 2 kan inte läsas: \"005B501055\" i kolumn 1-10 är inget tal.")},
            {"a letter in the personal number", With(good, 1, Put(second, 12, "9A")),
             S("Posten på rad 2 kan inte läsas: \"19A001011230\" i kolumn 11-22 är inget tal.")},
            {"a letter in the payer number", With(good, 1, Put(second, 37, "O")),
             S("Posten på rad 2 kan inte läsas: \"00000000000077O7\" i kolumn 23-38 är inget tal.")},
            {"a letter as status", With(good, 1, Put(second, status, "J")),
             S("Posten på rad 2 kan inte läsas: \"J\" i kolumn %1 är inget tal.").arg(cols(status, 1))},
            {"a letter in the account", With(good, 1, Put(second, account + 8, "I")),
             S("Posten på rad 2 kan inte läsas: \"00008327I0012345\" i kolumn %1 är inget tal.").arg(cols(account, 16))},
            {"an impossible creation date", With(good, 1, Put(second, created, "20230229")),
             S("Posten på rad 2 kan inte läsas: \"20230229\" i kolumn %1 är inget datum.").arg(cols(created, 8))},
            {"an answer record in an extract", With(good, 1, NewAdvice("0000000000007777", "04", "32")),
             S("Posten på rad 2 har transaktionskod \"73\", som inte finns i ett medgivandeutdrag.")},
            {"a record of the other layout", With(good, 1, line(!oldLayout, "194001011230", "0000000000007777",
                                                                "0000832700012345")),
             S("Posten på rad 2 följer medgivandeutdragets %1 layout, men posten på rad 1 den %2. Ett utdrag kan inte "
               "blanda layouterna.")
                 .arg(oldLayout ? S("nya") : S("gamla"), oldLayout ? S("gamla") : S("nya"))},
            {"a line indented by one blank", With(good, 1, u' ' + second.left(79)),
             S("Posten på rad 2 har transaktionskod \" 0\", som inte finns i ett medgivandeutdrag.")},
        };
        if (oldLayout)
            cases.push_back({"a letter in the maximum amount", With(good, 1, Put(second, 60, "x")),
                             S("Posten på rad 2 kan inte läsas: \"0x000\" i kolumn 59-63 är inget tal.")});
        for (const Damaged& c : cases) {
            for (const auto setting : {bgc::agvAutogiro, bgc::agvAutogiro2009}) {
                SCOPED_TRACE((oldLayout ? "old layout: " : "current layout: ") + c.name
                             + (setting == bgc::agvAutogiro ? ", old setting" : ", new setting"));
                expectStops(c.file, c.says, setting);
                EXPECT_EQ(state({"5001", "5002"}), before);
            }
        }
    }
}

TEST_F(Mandates, ExtractsInBothLayoutsBringAccountAndPayerNumberUpToDate)
{
    // The layout is the file's own, whichever the setting names.
    for (const bool oldLayout : {false, true})
    for (const auto setting : {bgc::agvAutogiro, bgc::agvAutogiro2009}) {
        SCOPED_TRACE(oldLayout ? "old layout" : "current layout");
        SCOPED_TRACE(setting == bgc::agvAutogiro ? "old setting" : "new setting");
        exec(QStringLiteral("DELETE FROM kund"));
        add({"5001", "Anna Ek", "BAG-V", "12-34", "9999,1"});
        add({"5002", "Bo Lind", "PAG", "", "", "", "", "19400101-1230"});
        add({"5003", "Cilla Ås", "PAG", "", "", "", "", "20400101-1230"});   // born a century later: no match
        QStringList file;
        const auto line = [&](const char* id, const char* payer, const char* account) {
            return oldLayout ? OldExtract(id, payer, account) : NewExtract(id, payer, account);
        };
        file << line("197505050042", "0000000000001234", "0000330012345678")
             << line("194001011230", "0000000000007777", "0000000000000000");
        engine.reset();
        Probe& e = answering();
        e.setFileLayoutVersion(setting);
        EXPECT_EQ(e.FLasInMedgivandesvar(file), 2);
        EXPECT_EQ(betvillk("5001"), QStringLiteral("AG"));
        EXPECT_EQ(column("anm1", "5001"), QStringLiteral("3300,12345678"));
        EXPECT_EQ(column("anm2", "5001"), QStringLiteral("12-34")) << "the same payer number stays as written";
        EXPECT_EQ(betvillk("5002"), QStringLiteral("AG")) << "matched on the personal number";
        EXPECT_EQ(column("anm1", "5002"), QString()) << "an all-zero account is left alone";
        EXPECT_EQ(column("anm2", "5002"), QStringLiteral("7777"));
        EXPECT_EQ(betvillk("5003"), QStringLiteral("PAG"));
    }
}

TEST_F(Mandates, InternetBankFileWithSwedishLettersBecomesTheXmlDocument)
{
    bgc::TXMLDocument doc;
    Probe& e = bg();
    e.setXmlDoc(&doc);
    const QStringList file = {InetOpening(),
                              InetMandate("0000000000001234", "3300000012345678", "194001011230", "0"),
                              InetInfo("Hälsningar från Åsa"),
                              InetName("Åsa Öberg", "c/o Ärlig"),
                              InetAddress("Storgatan 1", "Lgh 1102"),
                              InetPostal("11122", "Malmö"),
                              InetMandate("0000000000005678", "8327000000012345", "197505050042", " "),
                              InetEnd(6)};
    // Through the file on disk, in the bank's own character set.
    const QString path = this->path(QStringLiteral("inet.txt"));
    platform::SaveLinesToFile(path, file);
    ASSERT_EQ(e.FileContains(path), bgc::agcMedgivandeViaInetbank);
    e.LasInMedgivandeViaInternetbank(platform::LoadLinesFromFile(path));

    const QDomElement root = doc.Document().documentElement();
    ASSERT_EQ(root.tagName(), QStringLiteral("DocumentElement"));
    const QDomNodeList mandates = root.elementsByTagName(QStringLiteral("MedgivandeViaInternetbank"));
    ASSERT_EQ(mandates.size(), 2);
    QStringList first;
    for (QDomElement c = mandates.at(0).firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        first << c.tagName() + (c.hasAttribute(QStringLiteral("ID")) ? c.attribute(QStringLiteral("ID")) : QString())
                     + QLatin1Char('=') + c.text();
    EXPECT_EQ(first, (QStringList{S("Bankgironr=0050501055"), S("Betalarnummer_x002F_Kundnummer=1234"),
                                  S("Clearingnr=3300"), S("Kontonr=12345678"),
                                  S("Kontoinnehavarens_x0020_personnr=4001011230"), S("Meddelandetyp=0"),
                                  S("Information=") + S("Hälsningar från Åsa").leftJustified(36), S("Namn_adress1=Åsa Öberg"),
                                  S("Namn_adress2=c/o Ärlig"), S("Namn_adress3=Storgatan 1"),
                                  S("Namn_adress4=Lgh 1102"), S("Betalares_x0020_Postnr=11122"),
                                  S("Betalares_x0020_Postort=Malmö")}));
    EXPECT_EQ(mandates.at(1).firstChildElement(QStringLiteral("Meddelandetyp")).text(), QStringLiteral("-1"));
    EXPECT_EQ(mandates.at(1).firstChildElement(QStringLiteral("Clearingnr")).text(), QStringLiteral("8327"));
    EXPECT_EQ(mandates.at(1).firstChildElement(QStringLiteral("Kontonr")).text(), QStringLiteral("12345"));
}

// A damaged internet-bank file stops before any mandate goes into the document, with the
// line and what is wrong.
TEST_F(Mandates, DamagedInternetBankFilesPutNothingIntoTheDocument)
{
    const QString mandate = InetMandate("0000000000001234", "3300000012345678", "194001011230", "0");
    const QStringList good = {InetOpening(), mandate, InetInfo("Hej"), InetName("Åsa Öberg", ""),
                              InetAddress("Storgatan 1", ""), InetPostal("11122", "Malmö"), InetEnd(5)};
    const std::vector<Damaged> cases = {
        {"cut before its end", good.mid(0, 2),
         S("Filen med medgivanden via Internetbank saknar slutpost och är troligen inte komplett.")},
        {"an end record that counts the mandates, not the records", With(good, 6, InetEnd(1)),
         S("Slutposten på rad 7 i filen med medgivanden via Internetbank anger 1 poster (transaktionskod 52-56) men "
           "filen innehåller 5.")},
        {"an end record without records", {InetOpening(), InetEnd(3)},
         S("Slutposten på rad 2 i filen med medgivanden via Internetbank anger 3 poster (transaktionskod 52-56) men "
           "filen innehåller 0.")},
        {"a mandate record cut inside its personal number", With(good, 1, mandate.left(50)),
         S("Posten på rad 2 kan inte läsas: den är 50 tecken lång och når inte kolumn 56.")},
        {"a mandate record cut before its account", With(good, 1, mandate.left(28)),
         S("Posten på rad 2 kan inte läsas: den är 28 tecken lång och når inte kolumn 44.")},
        {"a letter in the payee's bankgiro number", With(good, 1, Put(mandate, 3, "O")),
         S("Posten på rad 2 kan inte läsas: \"O050501055\" i kolumn 3-12 är inget tal.")},
        {"a letter in the payer number", With(good, 1, Put(mandate, 28, "I")),
         S("Posten på rad 2 kan inte läsas: \"000000000000123I\" i kolumn 13-28 är inget tal.")},
        {"a sign in the account", With(good, 1, Put(mandate, 33, "-")),
         S("Posten på rad 2 kan inte läsas: \"3300-00012345678\" i kolumn 29-44 är inget tal.")},
        {"a letter in the personal number", With(good, 1, Put(mandate, 45, "x")),
         S("Posten på rad 2 kan inte läsas: \"x94001011230\" i kolumn 45-56 är inget tal.")},
        {"a letter in the message type", With(good, 1, Put(mandate, 62, "A")),
         S("Posten på rad 2 kan inte läsas: \"A\" i kolumn 62-62 är inget tal.")},
        {"a letter in the postcode", With(good, 5, Put(good[5], 5, "l")),
         S("Posten på rad 6 kan inte läsas: \"11l22\" i kolumn 3-7 är inget tal.")},
        {"an impossible write date", With(good, 0, Put(good[0], 3, "20241301")),
         S("Öppningsposten på rad 1 kan inte läsas: \"20241301\" i kolumn 3-10 är inget datum.")},
        {"a transaction code the file does not have", Inserted(good, 2, Put(good[2], 1, "57")),
         S("Posten på rad 3 har transaktionskod \"57\", som inte finns i en fil med medgivanden via Internetbank.")},
        {"a name before the first mandate", Inserted(good, 1, good[3]),
         S("Posten på rad 2 (transaktionskod 54) hör inte till något medgivande: ingen post med transaktionskod 52 "
           "går före den.")},
        {"a second opening before the end", Inserted(good, 3, InetOpening()),
         S("Filen har en ny öppningspost på rad 4 innan filen som börjar på rad 1 har sin slutpost.")},
        {"a mandate after the end record", good + QStringList{mandate},
         S("Filen fortsätter på rad 8 efter slutposten på rad 7.")},
        {"no opening record", good.mid(1),
         S("Filen med medgivanden via Internetbank börjar inte med en öppningspost (transaktionskod 51).")},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        bgc::TXMLDocument doc;
        engine.reset();
        log.clear();
        Probe& e = bg();
        e.setXmlDoc(&doc);
        const QString message = c.says + S(" Filen har inte lästs in.");
        EXPECT_EQ(adktest::raised([&] { e.LasInMedgivandeViaInternetbank(c.file); }), message);
        EXPECT_TRUE(texts(0).contains(message));
        EXPECT_TRUE(doc.Document().documentElement().isNull()) << "nothing went into the document";
    }
    // Blank lines are no records; the file as Bankgirot writes it is read.
    bgc::TXMLDocument doc;
    engine.reset();
    Probe& e = bg();
    e.setXmlDoc(&doc);
    e.LasInMedgivandeViaInternetbank(Inserted(good, 3, QString()) + QStringList{QString()});
    EXPECT_EQ(doc.Document().documentElement().elementsByTagName(S("MedgivandeViaInternetbank")).size(), 1);
}

TEST_F(Mandates, InternetBankRecordsNeedTheDocument)
{
    Probe& e = bg();
    EXPECT_EQ(adktest::raised([&] { e.LasInMedgivandeViaInternetbank({InetOpening(), InetEnd(0)}); }),
              S("Internt fel: Xmldokument saknas."));
}

// Bankgirot publishes its files with each record's trailing blanks stripped, zeros or
// blanks where a date does not apply, and now and then blanks or a tab after column 80:
// such files are read whole, and every customer changes as its record says.
TEST_F(Mandates, FilesAsBankgirotWritesThemAreRead)
{
    struct Case {
        std::string name;
        QStringList file;
        bool inetbank = false;
    };
    const auto stripped = [](const QStringList& lines) {
        QStringList out;
        for (const QString& l : lines)
            out << Stripped(l);
        return out;
    };
    const std::vector<Case> cases = {
        {"an extract, current layout: blank accounts, a blank and a zero change date",
         stripped({NewExtract("197505050042", "0000000000001234", "", "1", ""),
                   NewExtract("194001011230", "0000000000007777", "8327000000012345", "1", "00000000")})},
        {"an extract, old layout: no account, no change date, no maximum amount",
         stripped({Put(OldExtract("197505050042", "0000000000001234", "", "1", "0", "00000000"), 59, "     "),
                   OldExtract("194001011230", "0000000000007777", "8327000000012345", "1", "0", "")})},
        {"answers, current layout", stripped({NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"),
                                             NewAdvice("0000000000007777", "04", "32", "8327000000012345",
                                                       "194001011230"),
                                             AdviceEnd(2)})},
        // Bankgirot's 2004 examples: "000000" as validity date where it does not apply,
        // and a blank action date.
        {"answers, old layout", stripped({OldAdviceOpening(),
                                          OldAdvice("0000000000001234", "04", "32", "", "", kDate, "000000"),
                                          OldAdvice("0000000000007777", "04", "32", "8327000000012345",
                                                    "194001011230", "        ", "      "),
                                          AdviceEnd(2)})},
        {"answers with blanks and a tab after column 80",
         {OldAdviceOpening() + S("      "), OldAdvice("0000000000001234", "04", "32") + S(" \t"),
          OldAdvice("0000000000007777", "04", "32", "", "", "00000000", "000000"), AdviceEnd(2) + S("\t")}},
        {"internet-bank mandates: an opening of 34 columns, names that end after their text",
         stripped({InetOpening(), InetMandate("0000000000001234", "3300000012345678", "194001011230"),
                   InetInfo("Hej"), InetName("Anna Ek", ""), InetAddress("Storgatan 1", ""),
                   InetPostal("11122", "Malmö"), InetEnd(5)}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM kund"));
        add({"6001", "Anna Ek", "BAG-V", "1234", "", "", "", "197505050042"});
        add({"6002", "Bo Lind", "BAG-V", "7777", "", "", "", "194001011230"});
        engine.reset();
        log.clear();
        QStringList file = c.file;
        if (c.inetbank) {
            ASSERT_EQ(file.front().size(), 34);
            bgc::TXMLDocument doc;
            Probe& e = bg();
            e.setXmlDoc(&doc);
            e.LasInMedgivandeViaInternetbank(file);
            const QDomElement mandate = doc.Document().documentElement().firstChildElement();
            EXPECT_EQ(mandate.firstChildElement(S("Betalarnummer_x002F_Kundnummer")).text(), S("1234"));
            EXPECT_EQ(mandate.firstChildElement(S("Betalares_x0020_Postort")).text(), S("Malmö"));
            continue;
        }
        Probe& e = answering();
        EXPECT_EQ(e.FLasInMedgivandesvar(file), 2);
        EXPECT_EQ(betvillk("6001"), S("AG"));
        EXPECT_EQ(betvillk("6002"), S("AG"));
        EXPECT_TRUE(texts(0).isEmpty()) << texts(0).join(u'\n').toStdString();
    }
    // A date that is no date, and a number cut short, still stop the file.
    const std::vector<Damaged> damaged = {
        {"a change date of letters", {Stripped(NewExtract("197505050042", "0000000000001234", "", "1", "2024MMDD"))},
         S("Posten på rad 1 kan inte läsas: \"2024MMDD\" i kolumn 50-57 är inget datum.")},
        {"a validity date of nines", {OldAdviceOpening(), OldAdvice("0000000000001234", "04", "32", "", "", kDate,
                                                                    "999999"), AdviceEnd(1)},
         S("Posten på rad 2 kan inte läsas: \"999999\" i kolumn 74-79 är inget datum.")},
        {"a line that ends inside its account", {NewExtract("197505050042", "0000000000001234", "8327000000012345")
                                                     .left(70)},
         S("Posten på rad 1 kan inte läsas: den är 70 tecken lång och når inte kolumn 80.")},
    };
    for (const Damaged& c : damaged) {
        SCOPED_TRACE(c.name);
        expectStops(c.file, c.says, bgc::agvAutogiro2009);
    }
}

// Only a mandate approved for Autogiro makes its customer an Autogiro customer: one under
// inquiry at Bankgirot, or with a remark in the old layout's second status, leaves the
// customer as it is and says why.
TEST_F(Mandates, OnlyAnApprovedExtractRecordApprovesItsCustomer)
{
    const struct {
        bool oldLayout;
        const char* status;
        const char* status2;
        const char* terms;     // after the read
        const char* account;   // after the read
        const char* logged;    // the warning, if any
    } cases[] = {
        {false, "1", "", "AG", "8327,12345", nullptr},
        {false, "2", "", "BAG-V", "1111,1", "Medgivandet för betalarnummer 1234 är under förfrågan hos Bankgirot."},
        {true, "1", "0", "AG", "8327,12345", nullptr},
        {true, "2", "0", "BAG-V", "1111,1", "Medgivandet för betalarnummer 1234 är under förfrågan hos Bankgirot."},
        {true, "1", "1", "BAG-V", "1111,1",
         "Medgivandet för betalarnummer 1234 är inte godkänt för Autogiro hos Bankgirot (status 1/1)."},
        {false, "3", "", "BAG-V", "1111,1",
         "Medgivandet för betalarnummer 1234 är inte godkänt för Autogiro hos Bankgirot (status 3)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oldLayout ? "old layout, status " : "current layout, status ") + c.status + c.status2);
        exec(QStringLiteral("DELETE FROM kund"));
        add({"6001", "Anna Ek", "BAG-V", "1234", "1111,1"});
        engine.reset();
        log.clear();
        QStringList file = {c.oldLayout ? OldExtract("197505050042", "0000000000001234", "0000832700012345",
                                                     c.status, c.status2)
                                        : NewExtract("197505050042", "0000000000001234", "0000832700012345", c.status)};
        EXPECT_EQ(answering().FLasInMedgivandesvar(file), 1);
        EXPECT_EQ(betvillk("6001"), S(c.terms));
        EXPECT_EQ(column("anm1", "6001"), S(c.account));
        if (c.logged) {
            EXPECT_TRUE(texts(2).contains(S(c.logged))) << texts(2).join(u'\n').toStdString();
        }
        EXPECT_FALSE(logged(S("Kunde inte hitta någon kund med betalarnummer \"1234\".")));
    }
}

// A payer number of zeros is no payer number: an extract record that finds its customer
// by the personal number never writes it over the customer's own.
TEST_F(Mandates, AZeroPayerNumberNeverReplacesTheCustomers)
{
    add({"6001", "Anna Ek", "BAG-V", "5555", "", "", "", "197505050042"});
    QStringList file = {Stripped(NewExtract("197505050042", "0000000000000000", "0000832700012345"))};
    Probe& e = answering();
    EXPECT_EQ(e.FLasInMedgivandesvar(file), 1);
    EXPECT_EQ(betvillk("6001"), S("AG")) << "found by the personal number";
    EXPECT_EQ(column("anm1", "6001"), S("8327,12345"));
    EXPECT_EQ(column("anm2", "6001"), S("5555"));
    // Nor a blank one, handed over directly.
    add({"6002", "Bo Lind", "AG", "7777", ""});
    ASSERT_TRUE(e.FAdkKunder->MatchOnKeyField(S("6002")));
    EXPECT_FALSE(e.UppdateraInfoPaKund(S("                "), S("")));
    EXPECT_EQ(column("anm2", "6002"), S("7777"));
}

// A number two customers hold: the answer goes to the one waiting for it; when none or
// both wait, to neither, and the log names them all.
TEST_F(Mandates, ANumberHeldTwiceGoesToTheCustomerWaitingForTheAnswer)
{
    const struct {
        std::string name;
        const char* first;    // terms of 1007 and 1010, both holding payer number 4711
        const char* second;
        QString record;
        const char* firstAfter;
        const char* secondAfter;
        bool named;           // the log names both
    } cases[] = {
        {"a cancellation for the one that asked", "AG_HS", "MAG-V", NewAdvice("0000000000004711", "03", "33"),
         "AG_HS", "30", false},
        {"an approval for the one that asked", "BAG-V", "AG_M", NewAdvice("0000000000004711", "04", "32"), "AG",
         "AG_M", false},
        {"both waiting", "BAG-V", "BAG-V", NewAdvice("0000000000004711", "04", "32"), "BAG-V", "BAG-V", true},
        {"neither waiting", "AG_M", "AG_HS", NewAdvice("0000000000004711", "03", "33"), "AG_M", "AG_HS", true},
        {"an extract record", "AG_HS", "BAG-V", NewExtract("197505050042", "0000000000004711", "0000832700012345"),
         "AG_HS", "AG", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM kund"));
        add({"1007", "Anna Ek", c.first, "4711", ""});
        add({"1010", "Bo Lind", c.second, "47-11", ""});
        engine.reset();
        log.clear();
        const bool extract = c.record.startsWith(QLatin1String("00"));
        QStringList file = extract ? QStringList{c.record}
                                   : QStringList{NewAdviceOpening(), c.record, AdviceEnd(1)};
        EXPECT_EQ(answering().FLasInMedgivandesvar(file), 1);
        EXPECT_EQ(betvillk("1007"), S(c.firstAfter));
        EXPECT_EQ(betvillk("1010"), S(c.secondAfter));
        EXPECT_EQ(logged(S("Flera kunder har betalarnummer \"4711\": 1010 och 1007. Ingen av dem har uppdaterats.")),
                  c.named);
    }
}

// Mended: a customer that could not be changed lost its answer. The read goes on with the
// others, then fails naming it; read again, every answer is written again and the
// customers end as one read would leave them.
TEST_F(Mandates, ACustomerThatCannotBeChangedFailsTheReadAndAReadAgainChangesNothingMore)
{
    add({"6001", "Anna Ek", "BAG-V", "1234", ""});
    add({"6002", "Bo Lind", "MAG-V", "7777", ""});
    add({"6003", "Cilla Ås", "BAG-V", "5555", ""});
    const QStringList file = {OldAdviceOpening(), OldAdvice("0000000000001234", "04", "32"),
                              OldAdvice("0000000000007777", "03", "33"), OldAdvice("0000000000005555", "04", "32"),
                              AdviceEnd(3)};
    // The accounting program refuses every change of two of them.
    exec(S("CREATE TRIGGER refuse BEFORE UPDATE ON kund WHEN OLD.kundnr IN ('6001', '6003') "
           "BEGIN SELECT RAISE(ABORT, 'Kunden är låst av en annan användare'); END"));
    QStringList lines = file;
    Probe& e = answering();
    const QString says = S("Kunderna 6001 och 6003 kunde inte uppdateras med sina medgivandesvar. Läs in filen igen "
                           "när felet är åtgärdat.");
    EXPECT_EQ(adktest::raised([&] { e.FLasInMedgivandesvar(lines); }), says);
    EXPECT_TRUE(texts(0).contains(says));
    EXPECT_TRUE(logged(S("Det gick inte att uppdatera betalningsvillkor på kund \"Anna Ek\" (6001).")));
    EXPECT_EQ(state({"6001", "6002", "6003"}), (QStringList{S("BAG-V||1234"), S("30||7777"), S("BAG-V||5555")}));

    exec(S("DROP TRIGGER refuse"));
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        lines = file;
        EXPECT_EQ(e.FLasInMedgivandesvar(lines), 3);
        EXPECT_EQ(state({"6001", "6002", "6003"}), (QStringList{S("AG||1234"), S("30||7777"), S("AG||5555")}));
    }
}

// Mended: under a lock every refused change waited the database's busy time and the read
// went on, so a long file took hours before it failed. After three refusals in a row
// (a change made in between starts the count again) the records left are not tried: the
// log names them and those refused, and the read fails. A refused extract record tries
// none of its other fields. Read again, every record is written.
TEST_F(Mandates, ThreeRefusalsInARowLeaveTheRestOfTheFileForTheNextRead)
{
    const char* const numbers[] = {"6001", "6002", "6003", "6004", "6005", "6006", "6007", "6008"};
    const struct {
        const char* name;
        bool extract;
    } cases[] = {{"answers", false}, {"an extract", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(S("DELETE FROM kund"));
        QStringList file;
        if (!c.extract)
            file << NewAdviceOpening();
        for (const char* nr : numbers) {
            add({nr, "Kund", "BAG-V", nr, "1111,1"});
            const QByteArray payer = QByteArray(nr).rightJustified(16, '0');
            file << (c.extract ? Stripped(NewExtract("197505050042", payer.constData(), "0000832700012345"))
                               : NewAdvice(payer.constData(), "04", "32"));
        }
        if (!c.extract)
            file << AdviceEnd(int(std::size(numbers)));
        // 6003 takes its change between two refusals and two in a row; 6004 to 6006 are the
        // third to fifth refused: after them nothing is tried.
        exec(S("CREATE TRIGGER refuse BEFORE UPDATE ON kund WHEN OLD.kundnr <> '6003' "
               "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
        engine.reset();
        log.clear();
        Probe& e = answering();
        QStringList lines = file;
        EXPECT_EQ(adktest::raised([&] { e.FLasInMedgivandesvar(lines); }),
                  S("Kunderna 6001, 6002, 6004, 6005 och 6006 kunde inte uppdateras med sina medgivandesvar. Läs in "
                    "filen igen när felet är åtgärdat."));
        EXPECT_TRUE(logged(S("Visma Administration tog inte emot ändringar av 3 kunder i följd. Filens övriga poster "
                             "har inte prövats: kunderna 6007 och 6008 har inte uppdaterats.")))
            << allTexts().join(u'\n').toStdString();
        EXPECT_EQ(allTexts().filter(S("Det gick inte att uppdatera")).size(), 5)
            << "one refusal each, nothing after the third in a row";
        EXPECT_EQ(texts(0).filter(S("database is locked")).size(), 5);
        EXPECT_EQ(betvillk("6003"), S("AG"));
        for (const char* nr : {"6001", "6002", "6004", "6005", "6006", "6007", "6008"})
            EXPECT_EQ(state({nr}), QStringList{S("BAG-V|1111,1|") + S(nr)}) << nr;

        exec(S("DROP TRIGGER refuse"));
        lines = file;
        EXPECT_EQ(e.FLasInMedgivandesvar(lines), int(std::size(numbers)));
        for (const char* nr : numbers)
            EXPECT_EQ(state({nr}), QStringList{(c.extract ? S("AG|8327,12345|") : S("AG|1111,1|")) + S(nr)}) << nr;
    }
}

// What a read did with each record, for the run's last line: an answer or extract record
// that went to its customer (one under inquiry too, which leaves it as it is on purpose),
// one whose number no customer holds, and one whose number several hold with none or more
// than one waiting.
TEST_F(Mandates, EachRecordIsCountedAsAppliedWithoutCustomerOrWithSeveral)
{
    const struct {
        const char* name;
        QStringList file;
        int applied, noCustomer, several;
    } cases[] = {
        {"answers",
         {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"), NewAdvice("0000000000009999", "04", "32"),
          NewAdvice("0000000000004711", "03", "33"), NewAdvice("0000000000008888", "04", "32"), AdviceEnd(4)},
         1, 2, 1},
        {"an extract, one record under inquiry",
         {Stripped(NewExtract("197505050042", "0000000000001234", "0000832700012345", "2")),
          Stripped(NewExtract("194001011230", "0000000000004711", "0000832700012345")),
          Stripped(NewExtract("198112189876", "0000000000009999", "0000832700012345"))},
         1, 1, 1},
        {"every answer taken", {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"), AdviceEnd(1)}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(S("DELETE FROM kund"));
        add({"6001", "Anna Ek", "BAG-V", "1234", ""});
        add({"1007", "Bo Lind", "AG_M", "4711", ""});
        add({"1010", "Cilla Ås", "AG_HS", "47-11", ""});
        engine.reset();
        log.clear();
        QStringList file = c.file;
        Probe& e = answering();
        EXPECT_EQ(e.FLasInMedgivandesvar(file), int(c.applied + c.noCustomer + c.several));
        EXPECT_EQ(e.LastAnswerOutcome().applied, c.applied);
        EXPECT_EQ(e.LastAnswerOutcome().noCustomer, c.noCustomer);
        EXPECT_EQ(e.LastAnswerOutcome().severalCustomers, c.several);
    }
}

// A customer the payer lookup names but Visma Integration does not find: nothing is
// written onto any customer, the log says which was looked for, and the read fails.
TEST_F(Mandates, ACustomerVismaIntegrationDoesNotFindChangesNobody)
{
    add({"6001", "Anna Ek", "BAG-V", "1234", ""});
    add({"6002", "Bo Lind", "BAG-V", "7777", ""});
    Probe& e = answering();
    // The lookup as it was a moment ago: 6001 holds 7777, and 6009 (since removed) 1234.
    e.setHittaBetnr(&rows(S("SELECT '6009' AS kundnr, '' AS orgnr, '' AS bgiro, '1234' AS betalarnr UNION ALL "
                            "SELECT '6001', '', '', '7777'")));
    QStringList file = {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"), AdviceEnd(1)};
    EXPECT_EQ(adktest::raised([&] { e.FLasInMedgivandesvar(file); }),
              S("Kunden 6009 kunde inte uppdateras med sitt medgivandesvar. Läs in filen igen när felet är åtgärdat."));
    EXPECT_TRUE(texts(0).filter(S("Fel kund")).size() == 1) << texts(0).join(u'\n').toStdString();
    EXPECT_TRUE(texts(0).filter(S("när kundnr \"6009\" söktes med Visma Integration.")).size() == 1);
    EXPECT_EQ(state({"6001", "6002"}), (QStringList{S("BAG-V||1234"), S("BAG-V||7777")}));
}

// An approval, or an extract of the register, confirms a mandate in force: a customer on
// one of the company's Autogiro terms keeps them (the invoices' period with them), and a
// cancellation the user asked for stands, with a warning that Bankgirot still holds the
// mandate. Customers waiting, or on other terms, are approved as ever.
TEST_F(Mandates, AnApprovalKeepsAutogiroTermsAndACancellationAskedFor)
{
    const struct {
        const char* before;
        const char* after;
        bool warned;                   // "Bankgirot har kvar medgivandet …"
        const char* pattern = "AG*";   // the company's Autogiro terms
    } cases[] = {
        {"AG_M", "AG_M", false},   {"AG_K", "AG_K", false},   {"AG_MS", "AG_MS", false},
        {"AG_KS", "AG_KS", false}, {"AG10", "AG10", false},   {"AG", "AG", false},
        {"AUTO1", "AUTO1", false, "AUTO*"},
        {"AG_M", "AG_M", false, "AUTO*"},   // a period code whatever the pattern
        {"MAG", "MAG", true},      {"MAG-V", "MAG-V", true},
        {"BAG-V", "AG", false},    {"BAG", "AG", false},      {"PAG", "AG", false},
        {"30", "AG", false},
        {"BAG-V", "AG", false, "*"},   // a waiting code is never Autogiro terms
    };
    for (const bool extract : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(extract ? "extract, " : "answer 32, ") + c.before + " with " + c.pattern);
        exec(QStringLiteral("DELETE FROM kund"));
        add({"1022", "Anna Ek", c.before, "5001", "8327,12345"});
        engine.reset();
        log.clear();
        Probe& e = answering();
        e.setAutogiroBetvillk(S(c.pattern));
        QStringList file = extract ? QStringList{NewExtract("197505050042", "0000000000005001", "0000832700012345")}
                                   : QStringList{NewAdviceOpening(), NewAdvice("0000000000005001", "04", "32"),
                                                 AdviceEnd(1)};
        EXPECT_EQ(e.FLasInMedgivandesvar(file), 1);
        EXPECT_EQ(betvillk("1022"), S(c.after));
        EXPECT_EQ(allTexts().filter(S("Uppdaterar betalningsvillkor")).size(), QByteArray(c.before) != c.after ? 1 : 0);
        const QString warning = S("Anna Ek (1022): Bankgirot har kvar medgivandet, men kunden har betalningsvillkoret "
                                  "\"%1\" (makulering). Betalningsvillkoret har inte ändrats.")
                                    .arg(S(c.before));
        EXPECT_EQ(texts(2).contains(warning), c.warned) << texts(2).join(u'\n').toStdString();
        EXPECT_EQ(texts(1).contains(S("Anna Ek (1022): Medgivandet godkänt.")), !c.warned);
    }
}

// A personal number on two extract records: the customer holding the one payer number is
// that record's, and the other record, whose payer number nobody holds, is named as such
// (whichever comes first in the file). Before, the customer took both and had its payer
// number rewritten.
TEST_F(Mandates, ACustomerFoundByItsPayerNumberIsNotFoundAgainByItsPersonalNumber)
{
    for (const bool heldFirst : {true, false}) {
        SCOPED_TRACE(heldFirst ? "the held payer number first" : "the held payer number last");
        exec(QStringLiteral("DELETE FROM kund"));
        add({"1022", "Anna Ek", "BAG-V", "5001", "8327,12345", "", "", "19750505-0042"});
        engine.reset();
        log.clear();
        const QString held = NewExtract("197505050042", "0000000000005001", "0000832700012345");
        const QString other = NewExtract("197505050042", "0000000000005002", "0000832700067890");
        QStringList file = heldFirst ? QStringList{held, other} : QStringList{other, held};
        Probe& e = answering();
        EXPECT_EQ(e.FLasInMedgivandesvar(file), 2);
        EXPECT_EQ(state({"1022"}), QStringList{S("AG|8327,12345|5001")});
        EXPECT_EQ(allTexts().filter(S("Uppdaterar")).size(), 1) << allTexts().join(u'\n').toStdString();
        EXPECT_TRUE(logged(S("Kunde inte hitta någon kund med betalarnummer \"5002\".")));
        EXPECT_EQ(e.LastAnswerOutcome().applied, 1);
        EXPECT_EQ(e.LastAnswerOutcome().noCustomer, 1);
    }
}

// A record without a payer number is never called by its personal number as if that were
// one: not when it waits at Bankgirot, nor when no customer holds its personal number.
TEST_F(Mandates, ARecordWithoutAPayerNumberIsNamedByItsPersonalNumber)
{
    add({"6001", "Anna Ek", "BAG-V", "", "", "", "", "750505-0042"});
    QStringList file = {NewExtract("197505050042", "0000000000000000", "0000832700012345", "2"),
                        NewExtract("194001011230", "0000000000000000", "0000832700012345")};
    EXPECT_EQ(answering().FLasInMedgivandesvar(file), 2);
    EXPECT_EQ(allTexts().filter(S("betalarnummer")), QStringList{}) << allTexts().join(u'\n').toStdString();
    EXPECT_TRUE(logged(S("Kunde inte hitta någon kund med person-/organisationsnummer \"194001011230\".")));
    EXPECT_TRUE(logged(S("Medgivandet för person-/organisationsnummer 197505050042 är under förfrågan hos Bankgirot.")));
}

// A mandate given in the internet bank without a payer number (Bankgirot's field all
// zeros) could never be debited: it goes into no document, with its information and name
// records, and the log names it by line, name and personal number. The file's other
// mandates are read as ever.
TEST_F(Mandates, AnInternetBankMandateWithoutAPayerNumberIsLeftOutAndNamed)
{
    bgc::TXMLDocument doc;
    Probe& e = bg();
    e.setXmlDoc(&doc);
    const QStringList file = {InetOpening(),
                              InetMandate("0000000000001234", "3300000012345678", "194001011230"),
                              InetName("Anna Ek", ""),
                              InetMandate("0000000000000000", "8327000000012345", "197505050042"),
                              InetInfo("Ring först"),
                              InetName("Bo Lind", ""),
                              InetPostal("11122", "Malmö"),
                              InetMandate("0000000000005678", "8327000000054321", "196408233234"),
                              InetName("Cilla Ås", ""),
                              InetEnd(8)};
    e.LasInMedgivandeViaInternetbank(file);
    const QDomNodeList mandates = doc.Document().documentElement().elementsByTagName(S("MedgivandeViaInternetbank"));
    ASSERT_EQ(mandates.size(), 2);
    QStringList payers, names;
    for (int i = 0; i < mandates.size(); ++i) {
        const QDomElement m = mandates.at(i).toElement();
        payers << m.firstChildElement(S("Betalarnummer_x002F_Kundnummer")).text();
        names << m.firstChildElement(S("Namn_adress")).text();
        EXPECT_TRUE(m.firstChildElement(S("Information")).isNull()) << "Bo Lind's message went to another mandate";
    }
    EXPECT_EQ(payers, (QStringList{S("1234"), S("5678")}));
    EXPECT_EQ(names, (QStringList{S("Anna Ek"), S("Cilla Ås")}));
    const QString named = S("Medgivandet på rad 4 (\"Bo Lind\", person-/organisationsnummer 197505050042) har inget "
                            "betalarnummer och har inte lästs in: en kund utan betalarnummer kan inte debiteras.");
    EXPECT_EQ(texts(0), QStringList{named});
    EXPECT_EQ(e.InetbankLeftOut(), QStringList{named});
}
