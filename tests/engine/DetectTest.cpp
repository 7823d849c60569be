/*
 * Checks format detection in TBankGiroObject. DetermineFileFormat tells the source type from
 * marker text in the lines. FileContains tells the kind of content from the first known
 * transaction code and also sets Filtyp. Detection from a path leaves the file unchanged, while
 * detection on a list may drop the lines before a Dibs header. A missing file gives default
 * answers without error, an unreadable one raises, and a last test pins the caption of every
 * enumeration value.
 */
#include "platform/Ansi.h"
#include "tests/engine/BankFileTestUtil.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace bgc;
using namespace bankfiletest;

namespace {

// Reads the whole file as bytes, or returns an empty array if it cannot be opened.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Detect, EachKindOfFileIsToldApart)
{
    struct Case {
        const char* file;
        TAGSrcFileType type;
        TAGFileContains contains;
    };
    const std::vector<Case> cases = {
        {"ag_report.txt", sftAutoGiro, agcBetalningsinformation},
        {"ag_report_lf.txt", sftAutoGiro, agcBetalningsinformation},
        {"ag_report_bom.txt", sftAutoGiro, agcBetalningsinformation},
        {"ag_report_utf8.txt", sftAutoGiro, agcBetalningsinformation},
        {"ag_report_old.txt", sftAutoGiro, agcBetalningsinformation},
        {"ag_report_refunds.txt", sftAutoGiro, agcBetalningsinformation},
        // Debits and payouts to come, or ordered from Bankgirot: nothing was collected.
        {"ag_watch_register.txt", sftAutoGiro, agcOkand},
        {"ag_payment_order.txt", sftAutoGiro, agcOkand},
        {"ag_mandate_answer.txt", sftAutoGiro, agcMedgivandesvar},
        {"ag_extract.txt", sftAutoGiro, agcMedgivandesvar},
        {"ag_inetbank.txt", sftAutoGiro, agcMedgivandeViaInetbank},
        {"bgmax.txt", sftBGMAX, agcBetalningsinformation},
        {"totalin.txt", sftTotalIn, agcBetalningsinformation},
        {"avprick.txt", sftAvprick, agcBetalningsinformation},
        {"dibs.csv", sftDibs, agcBetalningsinformation},
        {"klarna.csv", sftKlarna, agcBetalningsinformation},
        {"handelsbanken.csv", sftHandelsbanken, agcBetalningsinformation},
        {"mandates.xml", sftXml, agcMedgivandeViaInetbankXml},
    };
    for (const Case& c : cases) {
        TBankGiroObject e;
        // DetermineFileFormat alone leaves Filtyp at its AutoGiro starting value; FileContains
        // then sets it to the detected type.
        EXPECT_EQ(e.DetermineFileFormat(Fixture(c.file)), c.type) << c.file;
        EXPECT_EQ(e.Filtyp(), sftAutoGiro) << c.file << ": detection alone leaves Filtyp";
        EXPECT_EQ(e.FileContains(Fixture(c.file)), c.contains) << c.file;
        EXPECT_EQ(e.Filtyp(), c.type) << c.file;
    }
}

TEST(Detect, MarkersInTheLines)
{
    const QString tk82 = Compose({{1, "82"}, {3, "20240315"}, {32, "000000015000"}});
    struct Case {
        const char* name;
        QStringList lines;
        TAGSrcFileType type;
    };
    // First-line markers (BGMAX, TOTALIN, BLANKETTBETALNINGAR, supplier payments) count only in
    // line one, and BGMAX beats TOTALIN there. Later-line markers beat them, and the first line
    // holding such a marker decides. The Ordernr marker must begin its line, while Inledning may
    // stand anywhere.
    const std::vector<Case> cases = {
        {"empty", {}, sftAutoGiro},
        {"no marker", {tk82, tk82}, sftAutoGiro},
        {"BGMAX whose fifth line holds Inledning",
         {S("01BGMAX"), tk82, tk82, tk82, S("xx Inledning xx"), tk82}, sftSQLResult},
        {"Inledning anywhere in a line", {S("a"), S("Rapport: Inledning")}, sftSQLResult},
        {"BLANKETTBETALNINGAR anywhere in the first line", {S("11 0050501055 BLANKETTBETALNINGAR"), tk82},
         sftAvprick},
        {"supplier payments, mixed case", {S("11 LEVERANTöRSBETALNINGAR")}, sftAvprick},
        {"supplier payments, capitals", {S("11 LEVERANTÖRSBETALNINGAR")}, sftAvprick},
        {"supplier payments, small letters", {S("11 leverantörsbetalningar")}, sftAutoGiro},
        {"first-line marker on a later line only", {tk82, S("01BGMAX")}, sftAutoGiro},
        {"TOTALIN on the first line", {S("00NORDEA TOTALIN"), tk82}, sftTotalIn},
        {"BGMAX wins over TOTALIN on the first line", {S("TOTALIN BGMAX")}, sftBGMAX},
        {"Klarna header", {S("Titel"), S("Ordernummer, Fakturanummer")}, sftKlarna},
        {"Ordernummer without the blank is no Klarna header", {S("Ordernummer,Fakturanummer")}, sftAutoGiro},
        {"Handelsbanken header", {S("Kontohavare;Konto;BIC/IBAN;Valuta;Saldo")}, sftHandelsbanken},
        {"XML declaration", {S("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")}, sftXml},
        {"XML declaration in capitals", {S("<?XML VERSION=\"1.0\"?>")}, sftAutoGiro},
        {"a line marker beats the first-line marker", {S("01BGMAX"), S("Ordernummer, Belopp")}, sftKlarna},
        {"the first marker line decides", {S("<?xml version=\"1.0\"?>"), S("Inledning")}, sftXml},
        {"markers are case-sensitive", {S("inledning"), S("ordernr,belopp")}, sftAutoGiro},
        {"a marker must begin the line", {S(" Ordernr,Belopp")}, sftAutoGiro},
    };
    for (const Case& c : cases) {
        TBankGiroObject e;
        QStringList lines = c.lines;
        EXPECT_EQ(e.DetermineFileFormat(lines), c.type) << c.name;
        // Only a Dibs header makes detection drop lines: those before it.
        EXPECT_EQ(lines, c.lines) << c.name << ": only a Dibs file loses lines";
    }
}

TEST(Detect, DibsHeaderBecomesTheFirstLineOfTheListButNotOfTheFile)
{
    TBankGiroObject e;
    // The title and period lines before the Dibs header are removed; a later line that looks like
    // a header is kept.
    QStringList lines = {S("Titel"), S("Period"), S("Ordernr,Belopp"), S("4711,150.00"), S("Ordernr,x")};
    EXPECT_EQ(e.DetermineFileFormat(lines), sftDibs);
    EXPECT_EQ(lines, QStringList({S("Ordernr,Belopp"), S("4711,150.00"), S("Ordernr,x")}));

    // Detection from the path must not write the trimmed lines back to the file.
    const QByteArray before = ReadBytes(Fixture("dibs.csv"));
    EXPECT_EQ(e.DetermineFileFormat(Fixture("dibs.csv")), sftDibs);
    EXPECT_EQ(ReadBytes(Fixture("dibs.csv")), before);
}

TEST(Detect, FileContainsByTheFirstKnownTransactionCode)
{
    struct Case {
        const char* name;
        QStringList lines;
        TAGFileContains contains;
    };
    const QString tk01 = report::kOpening;
    const QString tk09 = Compose({{1, "09"}, {3, "20240315"}});
    // The first known code decides: 82 or 32 gives payment information, 73 after an opening record
    // gives mandate answers, and 51 gives internet-bank mandates. 01 and 09 alone decide nothing,
    // and 03 or 04 give Okand.
    const std::vector<Case> cases = {
        {"empty file", {}, agcOkand},
        {"opening and end records only", {tk01, tk09}, agcOkand},
        {"debits after the opening record", {tk01, S("82..."), S("03...")}, agcBetalningsinformation},
        {"payouts", {S("32...")}, agcBetalningsinformation},
        {"mandate answers after the opening record", {tk01, S("73..."), S("82...")}, agcMedgivandesvar},
        {"a cancellation without the mandate-advice opening", {S("03...")}, agcOkand},
        {"a new-mandate request", {S("04...")}, agcOkand},
        {"mandate extract", {S("0050501055191212121212")}, agcMedgivandesvar},
        {"internet-bank mandates", {S("51...")}, agcMedgivandeViaInetbank},
        {"unknown codes are passed over", {S("15"), S("99"), S("52"), S("82")}, agcBetalningsinformation},
        {"XML in capitals", {S("<?XML VERSION=\"1.0\"?>"), S("82")}, agcMedgivandeViaInetbankXml},
        {"text lines decide nothing", {S("Hej"), S(""), S("73")}, agcMedgivandesvar},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        // One temporary file is rewritten for each case.
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        platform::SaveLinesToFile(path, c.lines);
        TBankGiroObject e;
        EXPECT_EQ(e.FileContains(path), c.contains) << c.name;
    }
}

TEST(Detect, MissingFileIsNoError)
{
    TBankGiroObject e;
    // Sets Filtyp to BGMAX first, so the calls on the missing file can be seen to leave it.
    e.FileContains(Fixture("bgmax.txt"));
    ASSERT_EQ(e.Filtyp(), sftBGMAX);
    const QString missing = Fixture("no-such-file.txt");
    EXPECT_EQ(e.DetermineFileFormat(missing), sftAutoGiro);
    EXPECT_EQ(e.FileContains(missing), agcOkand);
    EXPECT_EQ(e.Filtyp(), sftBGMAX) << "a missing file leaves Filtyp alone";
}

TEST(Detect, UnreadableFileRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TBankGiroObject e;
    // A folder exists but cannot be read as a file.
    EXPECT_THROW(e.DetermineFileFormat(dir.path()), platform::Exception);
    EXPECT_THROW(e.FileContains(dir.path()), platform::Exception);
}

TEST(Detect, CaptionsOfEveryValue)
{
    const std::vector<std::pair<TAGSrcFileType, const char*>> types = {
        {sftAutoGiro, "AutoGiro"},
        {sftSQLResult, "SQL-resultat"},
        {sftDibs, "Dibs-betalningar"},
        {sftKlarna, "Klarna-betalningar"},
        {sftHandelsbanken, "Handelsbanken-betalningar"},
        {sftXml, "Xml-fil"},
        {sftBGMAX, "BGMAX"},
        {sftTotalIn, "Nordea TotalIN"},
        {sftAvprick, "Automatisk avprickning"},
    };
    // The size checks make the test fail when an enumeration value has no caption listed here.
    ASSERT_EQ(types.size(), AGSrcFileTypeText.size());
    for (const auto& [type, caption] : types)
        EXPECT_EQ(AGSrcFileTypeText[type], S(caption));

    const std::vector<std::pair<TAGFileContains, const char*>> contains = {
        {agcOkand, "Okänt"},
        {agcMedgivandesvar, "Medgivandesvar"},
        {agcBetalningsinformation, "Betalningsinformation"},
        {agcMedgivandeViaInetbank, "Medgivande via Internetbank"},
        {agcMedgivandeViaInetbankXml, "Medgivande via Internetbank Xml"},
    };
    ASSERT_EQ(contains.size(), AGFileContainsText.size());
    for (const auto& [value, caption] : contains)
        EXPECT_EQ(AGFileContainsText[value], S(caption));
}
