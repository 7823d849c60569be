/*
 * Tests reference conversion in TBankGiroObject. ConvertReferences detects the file kind, offers
 * the reference field of each relevant record to the OnConvertRefNo handler, and writes the answer
 * back into that field's columns when the result allows it. Lookup answers from a table and
 * records every reference and file kind it was offered. Each expected file is the fixture with
 * only the listed fields replaced. Further cases cover answers that leave a line as it was, field
 * widths, kinds that cannot be checked, the per-kind routines, and a handler that throws.
 */
#include "platform/Ansi.h"
#include "tests/engine/BankFileTestUtil.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace bgc;
using namespace bankfiletest;

namespace {

// The reference text handed back and the result reported with it.
struct Answer {
    const char* reference;
    TAGConvertResult result;
};

// Answers from a table; records every reference offered.
struct Lookup {
    std::map<QString, Answer> answers;
    std::vector<QString> offered;
    std::vector<TAGSrcFileType> types;

    // The lambda captures this, so the Lookup must outlive every call; each test keeps both in one
    // scope.
    TAGConvertRefNoEvent handler()
    {
        return [this](TAGSrcFileType type, QString& ref, TAGConvertResult& result) {
            // Each call starts with the result preset to crRefNo.
            EXPECT_EQ(result, crRefNo) << "the answer is preset";
            offered.push_back(ref);
            types.push_back(type);
            const auto it = answers.find(ref);
            // The handler's changed text counts only with an answer that says so.
            ref = it == answers.end() ? QStringLiteral("ändrad") : S(it->second.reference);
            // An unknown reference gets crNotFound, and its changed text must not reach the line.
            result = it == answers.end() ? crNotFound : it->second.result;
        };
    }
};

// Builds an expected line: the text is padded with blanks or cut to width, and it replaces exactly
// width characters from the one-based column. For example, "5678" at 29 with width 25 fills
// columns 29 to 53.
QString Replace(QString line, int first, const char* text, int width)
{
    QString field = S(text);
    field = field.leftJustified(width, QLatin1Char(' '), true);
    return line.replace(first - 1, width, field);
}

} // namespace

// Only crInvoice and crOrderNoNoInvoice rewrite a line. The reference 5555, answered crRefNo, is
// offered but left as it was. ConvertReferences returns the number of lines, and every offer
// carries the detected kind.
TEST(RefConv, EachImportedFileKind)
{
    struct Case {
        const char* file;
        TAGSrcFileType type;
        std::vector<const char*> offered;
        // line index, column, reference written, field width
        std::vector<std::tuple<int, int, const char*, int>> rewritten;
    };
    const std::vector<Case> cases = {
        // Opening and end records are passed by; 1234 becomes an invoice, 5555 is not found.
        {"avprick.txt", sftAvprick, {"1234", "5555"}, {{1, 29, "5678", 25}}},
        // Code 21 is not offered; 4321 is an order without invoice.
        {"bgmax.txt", sftBGMAX, {"1234", "4321"}, {{2, 13, "5678", 25}, {4, 13, "Ordernr:77", 25}}},
        // Code 22 is not offered; the 35-character field of codes 20 and 25.
        {"totalin.txt", sftTotalIn, {"1234", "Faktura 4321"}, {{2, 3, "5678", 35}, {4, 3, "9000", 35}}},
    };
    for (const Case& c : cases) {
        const QStringList source = platform::LoadLinesFromFile(Fixture(c.file));
        Lookup lookup;
        lookup.answers = {
            {S("1234"), {"5678", crInvoice}},
            {S("4321"), {"Ordernr:77", crOrderNoNoInvoice}},
            {S("Faktura 4321"), {"9000", crInvoice}},
            {S("5555"), {"ignored", crRefNo}},
        };
        TBankGiroObject e;
        e.setOnConvertRefNo(lookup.handler());
        QStringList lines = source;
        EXPECT_EQ(e.ConvertReferences(lines), source.size()) << c.file;
        EXPECT_EQ(e.Filtyp(), c.type);

        std::vector<QString> offered;
        for (const char* r : c.offered)
            offered.push_back(S(r));
        // Compares in order, so the sequence of offers is checked as well as the set.
        EXPECT_EQ(lookup.offered, offered) << c.file;
        for (TAGSrcFileType t : lookup.types)
            EXPECT_EQ(t, c.type);

        QStringList expected = source;
        for (const auto& [index, first, text, width] : c.rewritten)
            expected[index] = Replace(expected[index], first, text, width);
        EXPECT_EQ(lines, expected) << c.file;
    }
}

// Even though the handler sets the reference to "5678", crRefNo and crNotFound leave the line as
// it was; the reference is still offered exactly once.
TEST(RefConv, AnswersThatLeaveTheLineAsItWas)
{
    const QString line = Compose({{1, "01"}, {3, "0050501055"}, {29, "1234"}, {54, "000000015000"}});
    for (TAGConvertResult result : {crRefNo, crNotFound}) {
        Lookup lookup;
        lookup.answers = {{S("1234"), {"5678", result}}};
        TBankGiroObject e;
        e.setOnConvertRefNo(lookup.handler());
        EXPECT_EQ(e.ConvertAvprickLine(line), line) << result;
        EXPECT_EQ(lookup.offered.size(), 1u);
    }
    // Without a handler nothing is offered or changed.
    TBankGiroObject e;
    EXPECT_EQ(e.ConvertAvprickLine(line), line);
}

// The reference field here is 25 columns from column 13. The answer replaces the whole field,
// padded with blanks or cut at its end. A line that ends inside the field grows to the field's
// end, and an empty answer leaves the field blank.
TEST(RefConv, ReferenceFieldIsWrittenWithinItsColumns)
{
    struct Case {
        const char* name;
        QString line;
        const char* answer;
        QString expected;
    };
    const QString full = Compose({{1, "20"}, {3, "0012345678"}, {13, "  1234  "}, {38, "000000015000"}});
    const std::vector<Case> cases = {
        {"trimmed reference, shorter answer", full, "56",
         Compose({{1, "20"}, {3, "0012345678"}, {13, "56"}, {38, "000000015000"}})},
        {"longer answer is cut at the field's end", full, "12345678901234567890123456789",
         Compose({{1, "20"}, {3, "0012345678"}, {13, "1234567890123456789012345"}, {38, "000000015000"}})},
        {"a record that ends inside the field is extended to its end", S("20001234567812"), "9",
         S("200012345678") + S("9").leftJustified(25)},
        {"an empty answer blanks the field", full, "",
         Compose({{1, "20"}, {3, "0012345678"}, {38, "000000015000"}})},
    };
    for (const Case& c : cases) {
        TBankGiroObject e;
        const QString answer = S(c.answer);
        e.setOnConvertRefNo([&](TAGSrcFileType, QString& ref, TAGConvertResult& result) {
            ref = answer;
            result = crInvoice;
        });
        EXPECT_EQ(e.ConvertBGMAXLine(c.line), c.expected) << c.name;
    }
}

// For these kinds, ConvertReferences returns 0, offers nothing, changes no line, and logs one
// message of type 0 naming the kind's caption. An empty list gets the same caption as the report
// fixture.
TEST(RefConv, FilesThatAreNotCheckedAreReportedAndKept)
{
    struct Case {
        const char* name;
        QStringList lines;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"Dibs", platform::LoadLinesFromFile(Fixture("dibs.csv")), "Dibs-betalningar"},
        {"Autogiro", platform::LoadLinesFromFile(Fixture("ag_report.txt")), "AutoGiro"},
        {"empty", {}, "AutoGiro"},
    };
    for (const Case& c : cases) {
        TBankGiroObject e;
        std::vector<Logged> log;
        e.setOnLogMsg([&](int type, bool, const QString& msg, const platform::FmtArgs& args) {
            log.push_back({type, msg, args});
        });
        int offered = 0;
        e.setOnConvertRefNo([&](TAGSrcFileType, QString&, TAGConvertResult&) { ++offered; });
        QStringList lines = c.lines;
        EXPECT_EQ(e.ConvertReferences(lines), 0) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name << ": not even the title lines of a Dibs file go";
        EXPECT_EQ(offered, 0);
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0].type, 0);
        EXPECT_EQ(log[0].text(),
                  S("Det går inte att bara kontrollera referenserna i filtypen \"") + S(c.caption) + S("\"."));
    }
}

TEST(RefConv, EachLineKindWithoutDetection)
{
    // The routines for one kind treat every line as that kind, the empty list included.
    TBankGiroObject e;
    e.setOnConvertRefNo([](TAGSrcFileType, QString& ref, TAGConvertResult& result) {
        ref = QStringLiteral("X");
        result = crInvoice;
    });
    QStringList empty;
    // An empty list returns 0 and stays empty.
    EXPECT_EQ(e.ConvertReferencesInAvprickningsfil(empty), 0);
    EXPECT_TRUE(empty.isEmpty());

    QStringList lines = {S("01"), S("20"), S("25")};
    // Each of the three lines is converted without regard to its record code, and each gets the
    // 35-column field from column 3.
    EXPECT_EQ(e.ConvertReferencesInTotalIn(lines), 3);
    const QString field = S("X").leftJustified(35);
    EXPECT_EQ(lines, QStringList({S("01"), S("20") + field, S("25") + field}));
}

// The handler throws on its second call. The exception reaches the caller, and the caller's list
// is unchanged, so the first line's rewrite is not left behind.
TEST(RefConv, HandlerExceptionLeavesTheLines)
{
    const QStringList source = platform::LoadLinesFromFile(Fixture("bgmax.txt"));
    TBankGiroObject e;
    int calls = 0;
    e.setOnConvertRefNo([&](TAGSrcFileType, QString& ref, TAGConvertResult& result) {
        if (++calls == 2)
            throw platform::Exception(QStringLiteral("uppslaget misslyckades"));
        ref = QStringLiteral("1");
        result = crInvoice;
    });
    QStringList lines = source;
    EXPECT_THROW(e.ConvertReferences(lines), platform::Exception);
    EXPECT_EQ(lines, source);
}

TEST(RefConv, CleanupOfHandelsbankenReferencesLeavesTheLine)
{
    TBankGiroObject e;
    // With this input and count, the cleanup routine returns its text unchanged.
    EXPECT_EQ(e.DoCleanupHandelsbankenRef(S("a;b;c"), 4), S("a;b;c"));
}
