/*
 * Tests the wrappers around a fake ADK library of version 19. They cover texts going as
 * single-byte Ansi and being cut at the buffer length, values and handles, error codes and their
 * report texts, entry points that are missing, and dates that travel as numbers. Each test gets a
 * freshly loaded library, whose hooks keep a log of the calls made and can be told what a call
 * answers (script) or that it fails (fail).
 */
#include "adklink/AdkLib.h"
#include "adklink/AdkTableProps.h"
#include "tests/adklink/FakeAdkInstall.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using namespace adk;
using platform::FileVersion;
using platform::TDateTime;

namespace {

// A loaded fake library of a recent version; every test starts with a fresh log.
class AdkCall : public ::testing::Test {
protected:
    // The format settings are set before loading. The hooks exist only when loading succeeded, and
    // SetUp then fails the test instead of letting fake() dereference an empty optional.
    AdkCall() : m_install("full", FileVersion{19, 0, 0, 0})
    {
        platform::setFormatSettings(platform::FormatSettings::swedish());
        m_loaded = LoadAdkDll(m_install.folder(), QString());
        if (m_loaded)
            m_hooks.emplace(m_install.folder());
    }
    // Each test unloads, so the next fixture loads anew and starts with an empty log.
    ~AdkCall() override { UnloadAdkDll(); }
    void SetUp() override { ASSERT_TRUE(m_loaded); }

    FakeAdkHooks& fake() { return *m_hooks; }
    // An error record with only the code, table and field set. The defaults mean "no table" and
    // "no field", and the two remaining fields are zero.
    static AdkErrorRec record(int32_t rc, int32_t table = kNoDbTable, int32_t field = kNoDbField)
    {
        return AdkErrorRec{rc, table, field, 0, 0};
    }

private:
    FakeAdkInstall m_install;
    bool m_loaded = false;
    std::optional<FakeAdkHooks> m_hooks;
};

// Tells an EAdkException apart from a plain platform::Exception by the "plain: " prefix. A call
// that throws nothing gives "no exception", and any other exception passes through.
QString messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EAdkException& e) {
        return e.message();
    } catch (const platform::Exception& e) {
        return QStringLiteral("plain: ") + e.message();
    }
    return QStringLiteral("no exception");
}

} // namespace

TEST_F(AdkCall, TextsTravelAsAnsiAndAreCutAtTheBufferLength)
{
    AdkErrorRec err{};
    const TAdkData data = AdkCreateData(0);
    EXPECT_EQ(data.DatabaseID, 0);
    EXPECT_TRUE(AdkDataAssigned(data));

    AdkSetStr(err, data, 1, QStringLiteral("Åsa Öberg €"));
    EXPECT_EQ(err.lRc, 0);
    // The log holds the bytes the library received, so the expected text is the Ansi encoding of
    // the string.
    EXPECT_TRUE(fake().log().contains("AdkSetStr(1,\xC5sa \xD6" "berg \x80)"));
    EXPECT_EQ(AdkGetStr(err, data, 1), QStringLiteral("Åsa Öberg €"));

    AdkSetStr(err, data, 2, QString(250, QLatin1Char('a')));
    // 250 characters come back as 200, cut at the buffer length.
    EXPECT_EQ(AdkGetStr(err, data, 2), QString(200, QLatin1Char('a')));

    int32_t edition = -1;
    QString name;
    AdkGetAdmSize(err, edition, name);
    EXPECT_EQ(edition, 1);
    EXPECT_EQ(name, QStringLiteral("Visma Administration 2000 med ett programnamn som "));

    AdkGetVariant(err, QStringLiteral("/opt/Gemensamma filer"), edition, name);
    EXPECT_EQ(edition, int(apForening));
    EXPECT_EQ(name, QStringLiteral("Visma Förening"));
    EXPECT_TRUE(fake().log().contains("AdkGetVariant(/opt/Gemensamma filer)"));
    AdkGetAdmSizeEx(err, edition, name);
    EXPECT_EQ(edition, int(apAdmin500));
    EXPECT_EQ(name, QStringLiteral("Visma Administration 500"));

    EXPECT_EQ(AdkGetFieldName(err, 6, 12), "F6_12");

    // Cleared so the log below holds only the open and close calls; the bool travels as 1.
    fake().clearLog();
    AdkOpen(err, QStringLiteral("/sys"), QStringLiteral("/ftg/Åby"));
    AdkOpenEx(err, QStringLiteral("/sys"), QStringLiteral("/ftg/Åby"), true);
    AdkOpen2(err, QStringLiteral("/sys"), QStringLiteral("/ftg/Åby"), QStringLiteral("Göran"), QStringLiteral("hemligt"));
    AdkClose();
    EXPECT_EQ(fake().log(), QByteArray("AdkOpen(/sys,/ftg/\xC5" "by);AdkOpenEx(/sys,/ftg/\xC5" "by,1);"
                                       "AdkOpen2(/sys,/ftg/\xC5" "by,G\xF6ran,hemligt);AdkClose;"));
}

TEST_F(AdkCall, ValuesAndHandlesConvert)
{
    AdkErrorRec err{};
    const TAdkData data = AdkCreateData(6);

    AdkSetBool(err, data, 3, true);
    EXPECT_TRUE(AdkGetBool(err, data, 3));
    // The scripted answer is 2, which reads as false because only 1 is true.
    fake().script("AdkGetBool", 0, 2);   // only 1 is true
    EXPECT_FALSE(AdkGetBool(err, data, 3));
    EXPECT_TRUE(AdkIsReadWrite(data, 1));
    EXPECT_TRUE(AdkIsReadWrite(data, 2));
    EXPECT_FALSE(AdkIsReadWrite(data, 3));

    AdkSetDouble(err, data, 4, 12.5);
    EXPECT_EQ(AdkGetDouble(err, data, 4), 12.5);

    // Handles that are derived keep the database id of what they come from (6, and 7 for a row of
    // the block).
    const TAdkData rows = AdkGetData(err, data, 103, 0);
    EXPECT_EQ(rows.DatabaseID, 6);
    EXPECT_TRUE(AdkDataAssigned(rows));
    const TAdkData block = AdkCreateDataRow(7, 3);
    EXPECT_EQ(block.DatabaseID, 7);
    EXPECT_EQ(AdkGetDataRow(block, 2).DatabaseID, 7);

    fake().clearLog();
    AdkFindEx(err, data, true);
    AdkNextEx(err, data, false);
    AdkFind2(err, data, 5);
    AdkSetSortOrder(err, data, 12);
    AdkDeleteRow(err, data, 2);
    AdkSetFilter(err, data, 0, QStringLiteral("=Kund Å"), 0);
    // Bools are logged as 0 and 1, and the filter text is Ansi.
    EXPECT_EQ(fake().log(), QByteArray("AdkFindEx(1);AdkNextEx(0);AdkFind2(5);AdkSetSortOrder(12);AdkDeleteRow(2);"
                                       "AdkSetFilter(0,=Kund \xC5,0);"));

    fake().clearLog();
    EXPECT_EQ(AdkGetCustomerPrice(err, QStringLiteral("K1"), QStringLiteral("A2"), 3.0, true, false, true,
                                  acDomestic),
              30.0);
    // The quantity 3.0 is logged as "3", and the last argument, acDomestic, as 1.
    EXPECT_EQ(fake().log(), QByteArray("AdkGetCustomerPrice(K1,A2,3,1,0,1,1);"));
    EXPECT_EQ(AdkGetVatpercentOnArticle(err, QStringLiteral("A2")), 25.0);

    int32_t major = 0, minor = 0;
    AdkGetVersion(major, minor);
    EXPECT_EQ(major, 19);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(AdkGetTimestampField(err, data), 94);
}

TEST_F(AdkCall, ErrorCodesComeBackInTheRecord)
{
    AdkErrorRec err{};
    TAdkData data = AdkCreateData(0);
    // The scripted code 115 comes back in lRc, not as an exception.
    fake().script("AdkFind", 115);
    AdkFind(err, data);
    EXPECT_EQ(err.lRc, 115);

    // The data is emptied also when the API answers an error code...
    fake().script("AdkDeleteStruct", 5);
    AdkDeleteStruct(err, data);
    EXPECT_EQ(err.lRc, 5);
    EXPECT_EQ(data.DatabaseID, -1);
    EXPECT_FALSE(AdkDataAssigned(data));

    // ...but not when the call itself fails; a failure that is no platform exception
    // passes unchanged.
    data = AdkCreateData(0);
    // With the call failing, the runtime_error passes out unchanged and the data keeps its id 0.
    fake().fail("AdkDeleteStruct");
    EXPECT_THROW(AdkDeleteStruct(err, data), std::runtime_error);
    EXPECT_EQ(data.DatabaseID, 0);
    EXPECT_TRUE(AdkDataAssigned(data));

    TAdkData empty = data;
    // InitAdkData empties a handle without any call: id -1 and a null pointer.
    InitAdkData(empty);
    EXPECT_EQ(empty.DatabaseID, -1);
    EXPECT_EQ(empty.Ptr, nullptr);
}

TEST_F(AdkCall, ErrorTexts)
{
    const TFieldNamesArray* customers = AdkFieldNames(atKunder);
    struct Case {
        AdkErrorRec err;
        QString prefix;
        PFieldNamesArray labels;
        QString expected;
    };
    // Code 0 gives no text at all. A field is shown by its label from the list when there is one,
    // and by its number otherwise. An unknown table (50) names neither the table nor the field.
    const Case cases[] = {
        {record(0, 0, 1), {}, customers, ""},
        {record(5), {}, nullptr, "Visma Integration felkod 5:  Fel 5."},
        {record(5), QStringLiteral("Vid läsning"), nullptr, "Visma Integration felkod 5: Vid läsning Fel 5."},
        {record(5, 0), {}, nullptr, "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\""},
        {record(5, 0, 12), {}, customers, "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\" Fält \"Lev. namn\" (12)"},
        {record(5, 0, 12), {}, nullptr, "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\" Fält \"12\" (12)"},
        {record(5, kNoDbTable, 500), {}, customers, "Visma Integration felkod 5:  Fel 5. Fält \"NAMN\" (NAMN)"},
        // Beyond the list, or an entry without a description: the API's text twice.
        {record(5, 0, 200), {}, customers, "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\" Fält \"200\" (200)"},
        {record(5, 0, 80), {}, customers, "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\" Fält \"80\" (80)"},
        {record(5, 50, 501), {}, customers, "Visma Integration felkod 5:  Fel 5."},
        {record(5, 77), {}, nullptr, "Visma Integration felkod 5:  Fel 5. Tabell \"C:\\FTG.1\\ARTIKEL\""},
        {record(1234), {}, nullptr, "Visma Integration felkod 1234:  Värdet är ogiltigt."},
        {record(9999), {}, nullptr, "Visma Integration felkod 9999:  " + QString(100, QLatin1Char('x')) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(FormatAdkError(c.err, c.prefix, c.labels), c.expected);
    }
    // The table name is resolved from the record's table and the field name is the number itself;
    // without them both are empty.
    EXPECT_EQ(GetAdkErrorTableName(record(5, 6)), "FAKTURA");
    EXPECT_EQ(GetAdkErrorTableName(record(5)), "");
    EXPECT_EQ(GetAdkErrorFieldName(record(5, 6, 7)), "7");
    EXPECT_EQ(GetAdkErrorFieldName(record(5, 6)), "");

    EXPECT_EQ(GetAdkTableName(AdkCreateData(6)), "FAKTURA");
    EXPECT_EQ(GetAdkTableName(AdkCreateData(0)), "KUND");
}

TEST_F(AdkCall, ReportOfADataSetErrorAddsTheFieldsValue)
{
    auto value = [](int field) { return field == 1 ? QStringLiteral("Åsa") : QStringLiteral("?"); };
    // The value is added for field 1 of the data set's own table.
    EXPECT_EQ(AdkErrorReportText(record(5, 0, 1), atKunder, QStringLiteral("kund"), value),
              "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\" Fält \"Namn\" (1) Värde \"Åsa\"");
    // Another table's field, or a field that is no number, has no value here.
    EXPECT_EQ(AdkErrorReportText(record(5, 0, 1), atFakturor, QStringLiteral("FAKTURA"), value),
              "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\" Fält \"Ordernr\" (1)");
    EXPECT_EQ(AdkErrorReportText(record(5, 0, 500), atKunder, QStringLiteral("KUND"), value),
              "Visma Integration felkod 5:  Fel 5. Tabell \"KUND\" Fält \"NAMN\" (NAMN)");
}

// The checked call names the wrapper; AdkClose and AdkGetFieldName have spellings of
// their own.
TEST_F(AdkCall, AbsentEntryPointsRaiseWithTheWrappersName)
{
    // Unloading first means each wrapper meets a missing library, and the message names the
    // decorated export it needed.
    UnloadAdkDll();
    AdkErrorRec err{};
    const QString notLoaded = QStringLiteral("Visma Integration (Adk.dll) är inte inläst: %1 kan inte anropas.");
    TAdkData data;
    const struct {
        std::function<void()> call;
        QString expected;
    } cases[] = {
        {[] { AdkClose(); }, "Error occured in AdkClose\r\n\r\n" + notLoaded.arg("_AdkClose@0")},
        {[&] { AdkGetFieldName(err, 6, 12); },
         "Error occured in AdkGetFieldName:\r\n\r\n" + notLoaded.arg("_AdkGetFieldName@16")
             + "\r\n\r\nParameters\r\nDatabase: 6\r\nField: 12"},
        {[&] { AdkOpen(err, "a", "b"); }, "Error occured in AdkOpen:\r\n\r\n" + notLoaded.arg("_AdkOpen@8")},
        {[&] { AdkGetStr(err, data, 1); }, "Error occured in AdkGetStr:\r\n\r\n" + notLoaded.arg("_AdkGetStr@16")},
        {[&] { AdkDeleteStruct(err, data); },
         "Error occured in AdkDeleteStruct:\r\n\r\n" + notLoaded.arg("_AdkDeleteStruct@4")},
        {[&] { AdkCreateData(1); }, "Error occured in AdkCreateData:\r\n\r\n" + notLoaded.arg("_AdkCreateData@4")},
        {[&] { AdkIsReadWrite(data, 1); },
         "Error occured in AdkIsReadWrite:\r\n\r\n" + notLoaded.arg("_AdkIsReadWrite@8")},
        {[&] { AdkGetDateTime(err, data, 1); },
         "Error occured in AdkGetDateTime:\r\n\r\n" + notLoaded.arg("_AdkGetDate@12")},
        {[&] { FormatAdkError(record(5)); }, "plain: " + notLoaded.arg("_AdkGetErrorText@16")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.call), c.expected);

    // A library that lacks an optional export.
    FakeAdkInstall old("no_openex", FileVersion{4, 2, 0, 0});
    // An older library loads without AdkOpenEx and AdkOpen2; calling either raises, naming the
    // missing export.
    ASSERT_TRUE(LoadAdkDll(old.folder(), QString()));
    EXPECT_EQ(messageOf([&] { AdkOpenEx(err, "a", "b", true); }),
              "Error occured in AdkOpenEx:\r\n\r\nFunktionen _AdkOpenEx@12 finns inte i den inlästa Adk.dll.");
    EXPECT_EQ(messageOf([&] { AdkOpen2(err, "a", "b", "c", "d"); }),
              "Error occured in AdkOpen2:\r\n\r\nFunktionen _AdkOpen2@16 finns inte i den inlästa Adk.dll.");

    // Without its export the timestamp query only sets the code.
    AdkErrorRec ts{0, 11, 22, 33, 44};
    // Only lRc changes; the table and field set beforehand stay 11 and 22.
    EXPECT_EQ(AdkGetTimestampField(ts, data), -1);
    EXPECT_EQ(ts.lRc, kRcNoTimestampField);
    EXPECT_EQ(ts.lDbTable, 11);
    EXPECT_EQ(ts.lField, 22);
}

TEST_F(AdkCall, DatesTravelAsNumbers)
{
    AdkErrorRec err{};
    const TAdkData data = AdkCreateData(6);
    const TDateTime day = platform::EncodeDate(2024, 3, 5);

    AdkSetDate(err, data, 8, day);
    EXPECT_EQ(err.lRc, 0);
    // The date is first converted by AdkDateToLong, and the resulting number 20240305 is what
    // AdkSetDate stores.
    EXPECT_EQ(fake().log(), QByteArray("AdkDateToLong(2024-03-05);AdkSetDate(8,20240305);"));
    EXPECT_EQ(AdkGetDate(err, data, 8), day);

    // Nothing to read: no date, and the code stays.
    fake().clearLog();
    fake().script("AdkGetDate", kRcNothingToRead, 20240305);
    EXPECT_EQ(AdkGetDate(err, data, 8), 0.0);
    EXPECT_EQ(err.lRc, kRcNothingToRead);
    // With kRcNothingToRead no conversion is tried: the log shows only the read, and the result is
    // 0.
    EXPECT_EQ(fake().log(), QByteArray("AdkGetDate(8);"));

    // A stored 0 is no date; the record is the date read's.
    fake().clearLog();
    fake().script("AdkGetDate", 0, 0);
    EXPECT_EQ(AdkGetDate(err, data, 8), 0.0);
    EXPECT_EQ(err.lRc, 0);
    EXPECT_EQ(fake().log(), QByteArray("AdkGetDate(8);"));

    // The text's fixed positions give year, month and day.
    const struct {
        const char* text;
        TDateTime expected;
    } texts[] = {
        {"2024/03/05", day},
        {"2024-02-30", 0.0},
        {"20x4-03-05", 0.0},
        {"2024-3-5", 0.0},
        {"", 0.0},
    };
    // Only fixed positions count, so "2024/03/05" reads as the same day. An impossible day, a
    // non-digit, unpadded parts or an empty text give 0.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        fake().script("AdkLongToDate", 0, 0, t.text);
        EXPECT_EQ(AdkGetDate(err, data, 8), t.expected);
    }

    // A date the API does not convert leaves the field alone and keeps 208.
    fake().clearLog();
    fake().script("AdkDateToLong", kRcDateNotConverted, 0);
    AdkSetDate(err, data, 8, platform::EncodeDate(2025, 1, 2));
    EXPECT_EQ(err.lRc, kRcDateNotConverted);
    EXPECT_EQ(fake().log(), QByteArray("AdkDateToLong(2025-01-02);"));
    // AdkSetDate was never called, so reading the field still gives the day stored earlier.
    EXPECT_EQ(AdkGetDate(err, data, 8), day);
}

TEST_F(AdkCall, DateTimesTravelAsNumbers)
{
    AdkErrorRec err{};
    const TAdkData data = AdkCreateData(6);
    const TDateTime moment = platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(12, 30, 15, 0);

    AdkSetDateTime(err, data, 9, moment);
    EXPECT_EQ(err.lRc, 0);
    EXPECT_TRUE(fake().log().startsWith("AdkDateTimeToLong(2024-03-05 12:30:15);AdkSetDate(9,"));
    // Compared with a tolerance because the time of day is a fraction of the day number.
    EXPECT_NEAR(AdkGetDateTime(err, data, 9), moment, 1e-9);

    // An impossible part leaves that part 0.
    const struct {
        const char* text;
        TDateTime expected;
    } texts[] = {
        {"2024-03-05 25:00:00", platform::EncodeDate(2024, 3, 5)},
        {"2024-02-30 12:00:00", 0.5},
        {"2024-03-05", platform::EncodeDate(2024, 3, 5)},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        fake().script("AdkLongToDateTime", 0, 0, t.text);
        EXPECT_NEAR(AdkGetDateTime(err, data, 9), t.expected, 1e-9);
    }

    // A real date-time that converts to nothing is a failure of the call.
    fake().script("AdkDateTimeToLong", 0, 0);
    EXPECT_EQ(messageOf([&] { AdkSetDateTime(err, data, 9, moment); }),
              "Error occured in AdkSetDateTime:\r\n\r\nAdkDateTimeToLong() returnerade \"0\" när datumet "
              "\"2024-03-05 12:30:15\" skulle bearbetas.");

    fake().clearLog();
    fake().script("AdkDateTimeToLong", kRcDateNotConverted, 5);
    // With kRcDateNotConverted the code stays in the record and AdkSetDate is never called.
    AdkSetDateTime(err, data, 9, moment);
    EXPECT_EQ(err.lRc, kRcDateNotConverted);
    EXPECT_FALSE(fake().log().contains("AdkSetDate"));
}
