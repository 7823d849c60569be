/*
 * Tests the filter language of TClientDataSet over five coded records. It covers comparisons, AND,
 * OR and NOT with their precedence, brackets and quotes, trailing wildcards, nulls, the filter
 * options, and error messages. Each case changes the filter with Filtered off, turns it on, and
 * reads the visible records through Numbers. A bad expression raises EDatabaseError naming the
 * text and, where it can, the position. It leaves the dataset unfiltered with all five records,
 * and it keeps a closed dataset from opening.
 */
#include "tests/platform/DataSetFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Record 1 has an empty Instans and record 2 a null one, so both match ''. Record 3 has null
// Belopp and Datum, record 4 has a null Obligatorisk, and Kod varies in case and includes a
// literal AG*.
std::unique_ptr<TClientDataSet> Codes()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetName(QStringLiteral("Koder"));
    ds->AddField(QStringLiteral("Nr"), ftInteger);
    ds->AddField(QStringLiteral("Kod"), ftString, 10);
    ds->AddField(QStringLiteral("Instans"), ftString, 100);
    ds->AddField(QStringLiteral("Belopp"), ftFloat);
    ds->AddField(QStringLiteral("Datum"), ftDate);
    ds->AddField(QStringLiteral("Obligatorisk"), ftBoolean);
    ds->CreateDataSet();
    // An invalid QVariant in a row stores null in that field.
    const QVariant null;
    ds->AppendRecord({1, QStringLiteral("AG10"), QString(), 10.0, QDate(2024, 1, 1), true});
    ds->AppendRecord({2, QStringLiteral("ag30"), null, 20.5, QDate(2024, 2, 1), false});
    ds->AppendRecord({3, QStringLiteral("BAG"), QStringLiteral("X1"), null, null, true});
    ds->AppendRecord({4, QStringLiteral("Åsa"), QStringLiteral("Y"), -5.0, QDate(2024, 3, 1), null});
    ds->AppendRecord({5, QStringLiteral("AG*"), QStringLiteral("Z"), 0.0, QDate(2023, 12, 31), false});
    return ds;
}

} // namespace

TEST(DataSetFilter, GrammarSelectsTheExpectedRecords)
{
    struct Case {
        const char* filter;
        TFilterOptions options;
        std::vector<int> nrs;
    };
    const std::vector<Case> cases = {
        {"Instans <> ''", {}, {3, 4, 5}},   // null counts as the empty text
        {"Instans = ''", {}, {1, 2}},
        {"Kod = 'AG*'", {}, {1, 5}},        // a trailing asterisk matches any ending
        {"Kod = 'AG*'", foCaseInsensitive, {1, 2, 5}},
        {"Kod = 'AG*'", foNoPartialCompare, {5}},
        {"Kod <> 'AG*'", {}, {2, 3, 4}},
        {"Kod = 'ag10'", {}, {}},
        {"KOD = 'ag10'", foCaseInsensitive, {1}},
        {"Kod = 'åSA'", foCaseInsensitive, {4}},
        {"Obligatorisk", {}, {1, 3}},
        {"NOT Obligatorisk", {}, {2, 4, 5}},
        {"Obligatorisk = True", {}, {1, 3}},
        {"Obligatorisk = 'False'", {}, {2, 5}},
        {"Nr = 2", {}, {2}},
        {"nr >= 2 and nr < 4", {}, {2, 3}},
        {"Nr > 3 OR Kod = 'BAG'", {}, {3, 4, 5}},
        {"(Nr = 1 OR Nr = 2) AND Obligatorisk", {}, {1}},
        {"Nr = 1 OR Nr = 2 AND Obligatorisk", {}, {1}},   // AND binds harder than OR
        {"Nr != 3 AND NOT (Nr <= 1)", {}, {2, 4, 5}},
        {"Belopp < 0", {}, {4}},
        {"Belopp <> 0", {}, {1, 2, 4}},     // null compares false
        {"Belopp >= 10.5", {}, {2}},
        {"Belopp >= 10,5", {}, {2}},
        {"Belopp >= -5", {}, {1, 2, 4, 5}},
        {"Datum > '2024-01-15'", {}, {2, 4}},
        {"'2023-12-31' >= Datum", {}, {5}},
        {"Kod < 'B'", {}, {1, 2, 5}},
        {"Kod > 'Z'", {}, {4}},             // Å after Z
        {"[Kod] = 'BAG'", {}, {3}},
        {"Kod = 'It''s'", {}, {}},
        {"Nr = '3'", {}, {3}},
        {"Belopp > Nr", {}, {1, 2}},
        {"TRUE", {}, {1, 2, 3, 4, 5}},
        {"1 = 2", {}, {}},
    };
    auto ds = Codes();
    for (const Case& c : cases) {
        ds->SetFiltered(false);
        // With foNoPartialCompare, 'AG*' matches only the literal text in record 5. Without it the
        // asterisk is a wildcard, and foCaseInsensitive also adds ag30.
        ds->SetFilterOptions(c.options);
        // Numbers may be written with a point or a comma, and a quoted '3' still compares equal to
        // the integer Nr.
        ds->SetFilter(QString::fromUtf8(c.filter));
        ds->SetFiltered(true);
        EXPECT_EQ(Numbers(*ds), c.nrs) << c.filter;
    }
}

TEST(DataSetFilter, BadExpressionsRaiseAClearMessage)
{
    struct Case {
        const char* filter;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"Nr >", "Invalid filter \"Nr >\": the expression ends too early"},
        {"Saknas = 1", "Koder: Field 'Saknas' not found"},
        {"Kod = 'abc", "Invalid filter \"Kod = 'abc\": a text constant is not closed"},
        {"Nr", "Invalid filter \"Nr\": a comparison is needed at position 3"},
        {"Datum = 'igår'", "Invalid filter \"Datum = 'igår'\": 'igår' is not a valid date"},
        {"(Nr = 1", "Invalid filter \"(Nr = 1\": \")\" expected at position 8"},
        {"Nr = 1 Kod", "Invalid filter \"Nr = 1 Kod\": unexpected \"Kod\" at position 8"},
        {"Nr = 1 & Kod", "Invalid filter \"Nr = 1 & Kod\": unexpected \"&\" at position 8"},
        {"[Kod = 1", "Invalid filter \"[Kod = 1\": a field name in brackets is not closed"},
    };
    for (const Case& c : cases) {
        // A fresh dataset is built for each case, so every check starts from five unfiltered
        // records.
        auto ds = Codes();
        ds->SetFilter(QString::fromUtf8(c.filter));
        try {
            // The expression is parsed when Filtered goes on, not when Filter is set.
            ds->SetFiltered(true);
            ADD_FAILURE() << c.filter;
        } catch (const EDatabaseError& e) {
            // Positions count from 1: in "Nr" the missing comparison is reported at 3, just after
            // the name.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(ds->Filtered()) << c.filter;
        EXPECT_EQ(ds->RecordCount(), 5) << c.filter;
    }

    // A dataset opened with a bad filter stays closed.
    auto ds = Codes();
    // The dataset is closed first, so the filter is parsed on Open instead of on SetFiltered.
    ds->Close();
    ds->SetFilter(QStringLiteral("Nr >"));
    ds->SetFiltered(true);
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());
}
