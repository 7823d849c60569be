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
    };
    for (const auto& c : cases)
        add(c.customer);
    Probe& e = bg();
    e.setKontonrFaltNamn(QStringLiteral("anm1"));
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
        const bool id = c.message == kIdMessage;
        EXPECT_TRUE(logged(S(c.message).arg(S(id ? c.customer.orgnr : c.customer.payer), S(c.customer.namn),
                                            S(c.customer.kundnr))))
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
        {"XY", "PAG", 2, "Okänd kommentarskod \"XY\"."},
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

TEST_F(Mandates, AFileItsEndRecordDisownsChangesNoCustomer)
{
    add({"4001", "Anna Ek", "BAG-V", "1234", ""});
    const QString answer = NewAdvice("0000000000001234", "04", "32");
    const struct {
        const char* name;
        QStringList file;
        const char* message;
    } cases[] = {
        {"cut before its end record", {NewAdviceOpening(), answer},
         "Medgivandesvarfilen saknar slutpost och är troligen inte komplett. Ingen kund har uppdaterats."},
        {"fewer answers than its end record counts", {OldAdviceOpening(), answer, AdviceEnd(2)},
         "Slutposten i medgivandesvarfilen anger 2 medgivandesvar men filen innehåller 1. Ingen kund har uppdaterats."},
    };
    for (const auto& c : cases) {
        QStringList file = c.file;
        Probe& e = answering();
        EXPECT_EQ(adktest::raised([&] { e.FLasInMedgivandesvar(file); }), S(c.message)) << c.name;
        EXPECT_EQ(betvillk("4001"), QStringLiteral("BAG-V")) << c.name;
        EXPECT_EQ(e.PendingAnswers(), 0) << c.name;
    }
}

TEST_F(Mandates, ExtractsInBothLayoutsBringAccountAndPayerNumberUpToDate)
{
    for (const bool oldLayout : {false, true}) {
        exec(QStringLiteral("DELETE FROM kund"));
        add({"5001", "Anna Ek", "BAG-V", "12-34", "9999,1"});
        add({"5002", "Bo Lind", "PAG", "", "", "", "", "19400101-1230"});
        add({"5003", "Cilla Ås", "PAG", "", "", "", "", "4001011230"});   // the short form is no match
        QStringList file;
        const auto line = [&](const char* id, const char* payer, const char* account) {
            return oldLayout ? OldExtract(id, payer, account) : NewExtract(id, payer, account);
        };
        file << line("197505050042", "0000000000001234", "0000330012345678")
             << line("194001011230", "0000000000007777", "0000000000000000");
        engine.reset();
        Probe& e = answering();
        e.setFileLayoutVersion(oldLayout ? bgc::agvAutogiro : bgc::agvAutogiro2009);
        EXPECT_EQ(e.FLasInMedgivandesvar(file), 2);
        EXPECT_EQ(betvillk("5001"), QStringLiteral("AG"));
        EXPECT_EQ(column("anm1", "5001"), QStringLiteral("3300,12345678"));
        EXPECT_EQ(column("anm2", "5001"), QStringLiteral("1234"));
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
                              InetEnd(2)};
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
    EXPECT_EQ(first, (QStringList{S("Bankgironr=0055555555"), S("Betalarnummer_x002F_Kundnummer=1234"),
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

TEST_F(Mandates, InternetBankFileCutBeforeItsEndIsRefused)
{
    bgc::TXMLDocument doc;
    Probe& e = bg();
    e.setXmlDoc(&doc);
    const QString message = adktest::raised([&] {
        e.LasInMedgivandeViaInternetbank(
            {InetOpening(), InetMandate("0000000000001234", "3300000012345678", "194001011230")});
    });
    EXPECT_EQ(message, S("Filen med medgivanden via Internetbank saknar slutpost och är troligen inte komplett."));
    EXPECT_EQ(adktest::raised([&] {
                  e.LasInMedgivandeViaInternetbank({InetOpening(), InetEnd(3)});
              }),
              S("Slutposten i filen med medgivanden via Internetbank anger 3 medgivanden men filen innehåller 0."));
}

TEST_F(Mandates, InternetBankRecordsNeedTheDocument)
{
    Probe& e = bg();
    EXPECT_EQ(adktest::raised([&] { e.LasInMedgivandeViaInternetbank({InetOpening()}); }),
              S("Internt fel: Xmldokument saknas."));
}
