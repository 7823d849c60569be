// The binding's wrappers against the real stand-in library over a demo company.
#include "tests/adklink/AdkCompanyFixture.h"

#include "adklink/AdkTableProps.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"

using namespace adk;
using adktest::raised;
using platform::EncodeDate;
using platform::FileVersion;

namespace {

// A copy of one build of the library, stamped with a version, in a folder of its own.
class AdkStandinBinding : public adktest::AdkCompany {
protected:
    // Copies the named library build into a new folder lib1, lib2, … under the fixture's path as
    // Adk.dll and stamps it with the version, so each row loads its own file. Returns that folder
    // for LoadAdkDll. Failures here are non-fatal EXPECTs, so a failed copy surfaces later as a
    // failed load.
    QString copy(const char* file, const FileVersion& version)
    {
        const QString dir = path(QStringLiteral("lib%1").arg(++m_copies));
        QDir().mkpath(dir);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(file), dir + "/Adk.dll"));
        EXPECT_TRUE(platform::WriteFileVersion(dir + "/Adk.dll", version));
        return dir;
    }
    // The demo's library loaded and its company open, through the wrappers.
    void open()
    {
        // A fatal assertion here leaves only this helper; the calling test goes on, and its own
        // checks then report the broken state.
        ASSERT_TRUE(LoadAdkDll(installation(), QString()));
        AdkErrorRec err{};
        AdkOpen(err, commonFiles(), company());
        ASSERT_EQ(err.lRc, 0);
    }
    // Closes and opens the company again; the edition test calls it after rewriting Ftg.ini, so
    // the open reads the new values.
    void reopen()
    {
        AdkClose();
        AdkErrorRec err{};
        AdkOpen(err, commonFiles(), company());
        ASSERT_EQ(err.lRc, 0);
    }

private:
    // Counts the folders made by copy, giving each its own number within one test.
    int m_copies = 0;
};

// Each row stamps a build with a version, and that version decides which exports must resolve. A
// build lacking an export loads only when the stamped version is below the one needing it: the
// build without AdkOpenEx loads at 4.1 but fails at 19.0, and the failure text names the export.
// Empty present and absent lists mean every TAdkProc must resolve.
TEST_F(AdkStandinBinding, EveryExportIsResolvedAsTheLibrarysVersionAllows)
{
    using P = TAdkProc;
    const struct {
        const char* file;
        FileVersion version;
        const char* failure;   // empty: loads
        std::vector<P> present, absent;
    } cases[] = {
        {AGX_ADK_DLL, {19, 0, 0, 0}, "", {}, {}},
        {AGX_ADK_DLL, {17, 1, 0, 0}, "", {P::AdkOpen2, P::AdkFind2}, {P::AdkSetFilter}},
        {AGX_ADK_DLL, {5, 1, 0, 0}, "", {P::AdkGetVariant, P::AdkFindEx}, {P::AdkFind2, P::AdkGetTimestampField, P::AdkGetVersion}},
        {AGX_ADK_DLL, {4, 4, 0, 0}, "", {P::AdkFindEx, P::AdkGetCustomerPrice}, {P::AdkGetVariant, P::AdkOpen2}},
        {AGX_ADK_DLL, {4, 2, 0, 0}, "", {P::AdkOpenEx, P::AdkResetStruct}, {P::AdkFindEx, P::AdkFirstEx}},
        {AGX_ADK_DLL_NOOPENEX, {19, 0, 0, 0},
         "Kunde inte hitta funktion: _AdkOpenEx@12.\r\nVisma Integration version 4.2 eller högre krävs och du har version 19.0.",
         {}, {}},
        {AGX_ADK_DLL_NOOPENEX, {4, 1, 0, 0}, "", {P::AdkOpen}, {P::AdkOpenEx}},
        {AGX_ADK_DLL_NOTIMESTAMP, {19, 0, 0, 0}, "Kunde inte hitta funktion: _AdkGetTimestampField@8.", {}, {}},
        {AGX_ADK_DLL_NOTIMESTAMP, {5, 1, 0, 0}, "", {P::AdkGetVariant}, {P::AdkGetTimestampField}},
        {AGX_ADK_DLL_NOSIE, {19, 0, 0, 0}, "Kunde inte hitta funktion: _AdkGetSie@16.", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.version.text().toStdString());
        const QString dir = copy(c.file, c.version);
        // raised runs the load and returns the thrown message or "no exception"; when LoadAdkDll
        // throws, the EXPECT_TRUE inside it is never reached.
        const QString result = raised([&] { EXPECT_TRUE(LoadAdkDll(dir, QString())); });
        // A non-empty failure text means the row expects the load to throw, leaving nothing loaded
        // and nothing to unload.
        if (*c.failure) {
            EXPECT_EQ(result, QString::fromUtf8(c.failure));
            EXPECT_FALSE(AdkDllLoaded());
            continue;
        }
        ASSERT_EQ(result, "no exception");
        EXPECT_EQ(AdkDllVersionText(), c.version.text());
        // The packed version is built from major and minor only.
        EXPECT_EQ(AdkDllVersion(), AdkPackedVersion(c.version.major, c.version.minor));
        if (c.present.empty() && c.absent.empty()) {
            for (int p = 0; p < int(P::Count); ++p)
                EXPECT_TRUE(AdkProcAssigned(P(p))) << AdkProcName(P(p)).toStdString();
        }
        for (P p : c.present)
            EXPECT_TRUE(AdkProcAssigned(p)) << AdkProcName(p).toStdString();
        for (P p : c.absent)
            EXPECT_FALSE(AdkProcAssigned(p)) << AdkProcName(p).toStdString();
        // Unloading before the next row lets that row load its own copy.
        UnloadAdkDll();
    }
}

TEST_F(AdkStandinBinding, DatesAndDateTimesMakeTheRoundTripInAnyDateFormat)
{
    open();
    // This second setting uses a month-name date format and other separators, to show the date
    // wrappers do not depend on the current short date format.
    platform::FormatSettings cLike = platform::FormatSettings::swedish();
    cLike.shortDateFormat = "d mmm yyyy";
    cLike.dateSeparator = '/';
    cLike.timeSeparator = '.';
    for (const auto& settings : {platform::FormatSettings::swedish(), cLike}) {
        SCOPED_TRACE(settings.shortDateFormat.toStdString());
        platform::setFormatSettings(settings);
        AdkErrorRec err{};
        // Table 6 is the invoices, and field 8 is the field the invoice-date sort order compares.
        TAdkData invoice = AdkCreateData(6);
        for (const auto day : {EncodeDate(2024, 2, 29), EncodeDate(1999, 12, 31), EncodeDate(2038, 1, 19)}) {
            AdkSetDate(err, invoice, 8, day);
            EXPECT_EQ(err.lRc, 0);
            EXPECT_EQ(AdkGetDate(err, invoice, 8), day);
        }
        // A zero date, the empty value, must also make the round trip.
        AdkSetDate(err, invoice, 8, 0.0);
        EXPECT_EQ(err.lRc, 0);
        EXPECT_EQ(AdkGetDate(err, invoice, 8), 0.0);

        // Date-time and date texts use a fixed year-month-day form under both settings;
        // AdkDateToLong packs a date as yyyymmdd digits.
        const int32_t moment = AdkDateTimeToLong(err, "2024-03-05 12:30:15");
        EXPECT_EQ(err.lRc, 0);
        EXPECT_EQ(AdkLongToDateTime(err, moment), "2024-03-05 12:30:15");
        EXPECT_EQ(AdkDateToLong(err, "2024-02-29"), 20240229);
        EXPECT_EQ(AdkLongToDate(err, 20240229), "2024-02-29");
        // A date in the month-name form is refused with kRcDateNotConverted, even while that form
        // is the current format.
        AdkDateToLong(err, "29 Feb 2024");
        EXPECT_EQ(err.lRc, kRcDateNotConverted);
        AdkDeleteStruct(err, invoice);
    }
    // A stored time stamp reads as the date-time the company holds.
    AdkErrorRec err{};
    // Customers are table 0 and field 94 is their time stamp. AdkFirst is expected to land on
    // customer 1001, whose stored stamp value() reads straight from the database.
    TAdkData customers = AdkCreateData(0);
    AdkFirst(err, customers);
    const QDateTime stamp =
        QDateTime::fromString(value("SELECT tidstampel FROM kund WHERE kundnr = '1001'").toString(), "yyyy-MM-dd HH:mm:ss");
    // Both sides are formatted to whole seconds before they are compared.
    EXPECT_EQ(platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", AdkGetDateTime(err, customers, 94)),
              platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", platform::FromQDateTime(stamp)));
}

TEST_F(AdkStandinBinding, ErrorTextsComeFromTheLibrary)
{
    open();
    AdkErrorRec err{};
    TAdkData customers = AdkCreateData(0);
    // Seventeen characters are too many for field 0, the customer number, which yields code 109.
    AdkSetStr(err, customers, 0, QString(17, 'x'));
    EXPECT_EQ(err.lRc, 109);
    // Without field names the field shows by its index, and an extra blank follows the code. With
    // a prefix and AdkFieldNames, the prefix takes that place and the field shows by name.
    EXPECT_EQ(FormatAdkError(err), "Visma Integration felkod 109:  Texten är för lång för fältet.. Tabell \"KUND\" Fält \"0\" (0)");
    EXPECT_EQ(FormatAdkError(err, "Kunder:", AdkFieldNames(atKunder)),
              "Visma Integration felkod 109: Kunder: Texten är för lång för fältet.. Tabell \"KUND\" Fält \"Kundnr\" (0)");
    // Table names come from the library: tables 0, 6 and 15 give "KUND", "OOF" and "BETVILLK".
    EXPECT_EQ(GetAdkTableName(customers), "KUND");
    EXPECT_EQ(GetAdkTableName(AdkCreateData(6)), "OOF");
    EXPECT_EQ(GetAdkTableName(AdkCreateData(15)), "BETVILLK");

    // A code without table or field.
    const AdkErrorRec bare{115, kNoDbTable, kNoDbField, 0, 0};
    EXPECT_EQ(FormatAdkError(bare), "Visma Integration felkod 115:  Posten hittades inte..");
    EXPECT_EQ(FormatAdkError(AdkErrorRec{}), "");
}

TEST_F(AdkStandinBinding, TextsTravelAsAnsi)
{
    open();
    AdkErrorRec err{};
    TAdkData customers = AdkCreateData(0);
    // Letters, a dash, the euro sign and ÿ must come back unchanged from the buffer and, after
    // AdkAdd, from the database itself, so conversion agrees in both directions.
    const QString name = "Åsa Öberg – €ÿ";
    AdkSetStr(err, customers, 1, name);
    EXPECT_EQ(err.lRc, 0);
    EXPECT_EQ(AdkGetStr(err, customers, 1), name);
    // AdkAdd needs a new customer number, and the query below finds the row by it.
    AdkSetStr(err, customers, 0, "ÅÄÖ-1");
    AdkAdd(err, customers);
    ASSERT_EQ(err.lRc, 0);
    EXPECT_EQ(value("SELECT namn FROM kund WHERE kundnr = 'ÅÄÖ-1'"), name);
}

TEST_F(AdkStandinBinding, TheEditionComesFromEveryEditionCall)
{
    open();
    const struct {
        int edition;
        TAdkProgram program;
        const char* name;
    } cases[] = {
        {1, apAdmin2000, "Visma Administration 2000"},
        {2, apAdmin1000, "Visma Administration 1000"},
        {3, apAdmin500, "Visma Administration 500"},
        {4, apForening, "Visma Förening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        // The edition is written to the company's Ftg.ini and the program-name key removed, so
        // after reopen the name can only follow from the edition.
        platform::IniFile(company() + "/Ftg.ini").WriteString("Standin", "Edition", QString::number(c.edition));
        platform::IniFile(company() + "/Ftg.ini").DeleteKey("Standin", "ProgramName");
        reopen();
        AdkErrorRec err{};
        int32_t edition = -1;
        QString name;
        // AdkGetVariant, AdkGetAdmSize and AdkGetAdmSizeEx must agree on the TAdkProgram value and
        // its display name.
        AdkGetVariant(err, commonFiles(), edition, name);
        EXPECT_EQ(err.lRc, 0);
        EXPECT_EQ(edition, int(c.program));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        // Both functions are taken by address, so they share one signature. Edition and name are
        // reset before each call so a value left by an earlier call cannot pass.
        for (auto call : {&AdkGetAdmSize, &AdkGetAdmSizeEx}) {
            edition = -1;
            name.clear();
            call(err, edition, name);
            EXPECT_EQ(edition, int(c.program));
            EXPECT_EQ(name, QString::fromUtf8(c.name));
        }
    }
}

TEST_F(AdkStandinBinding, TimestampFieldsAndSortOrdersAgreeWithTheTableProperties)
{
    open();
    const struct {
        TAdkTable table;
        int timestamp;   // -1: none (607)
    } stamps[] = {{atKunder, 94}, {atFakturor, 137}, {atBetalningsvillkor, 3}, {atInstallningar, -1}, {atArtiklar, 75}};
    for (const auto& s : stamps) {
        SCOPED_TRACE(AdkTableDisplayName(s.table).toStdString());
        AdkErrorRec err{};
        const TAdkData data = AdkCreateData(GetAdkTableIndex(s.table));
        EXPECT_EQ(AdkGetTimestampField(err, data), s.timestamp);
        EXPECT_EQ(err.lRc, s.timestamp < 0 ? kRcNoTimestampField : 0);
        // Where a stamp exists, the time-stamp order's key field must name that same field.
        if (s.timestamp >= 0) {
            EXPECT_EQ(GetSortOrderKeyField(s.table, asTidstampel, s.table), s.timestamp);
        }
    }

    // The sort orders the application's data sets use, and the search field each compares.
    const struct {
        TAdkTable table;
        TAdkSortOrder order;
    } orders[] = {
        {atKunder, asKundnr},       {atKunder, asKundNamn},           {atFakturor, asFakturaNr},
        {atBetalningsvillkor, asBetvillkKod}, {atInventering, asInventeringArtikelnr}, {atBetalsatt, asBetalsatt},
        {atKundinbetalningar, asKundInbetFaktura}, {atFakturor, asFakturaObetaldaKundnr}, {atArtiklar, asArtikelnr},
        {atEnheter, asEnhetskod},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(int(o.order));
        // The table must keep the order, and the library must accept its API number.
        ASSERT_EQ(CheckSortOrder(o.table, o.order), o.order);
        AdkErrorRec err{};
        const TAdkData data = AdkCreateData(GetAdkTableIndex(o.table));
        AdkSetSortOrder(err, data, GetAdkSortOrderNo(o.order));
        EXPECT_EQ(err.lRc, 0);
    }
    AdkErrorRec err{};
    // Passing the number directly skips CheckSortOrder, which would turn the customer order on
    // invoices into the invoice-number order; the library refuses it with 110.
    AdkSetSortOrder(err, AdkCreateData(GetAdkTableIndex(atFakturor)), GetAdkSortOrderNo(asKundnr));
    EXPECT_EQ(err.lRc, 110);
}

// The hook answers the chosen code from the chosen call; the judgement sorts it.
TEST_F(AdkStandinBinding, InjectedCodesAreJudgedAsTheDataSetsWould)
{
    open();
    const struct {
        const char* function;
        int32_t code;
        TAdkRWDirection direction;
        TAdkBehaviourSettings ignored;
        TAdkErrorAction action;
    } cases[] = {
        {"AdkFirst", 209, rwUnknown, {bsCurrencyAndLanguage}, TAdkErrorAction::Pass},
        {"AdkFirst", 209, rwUnknown, {}, TAdkErrorAction::Report},
        {"AdkSetStr", 488, rwWrite, {}, TAdkErrorAction::Report},
        {"AdkGetStr", 488, rwUnknown, {}, TAdkErrorAction::Pass},
        {"AdkSetStr", 103, rwWrite, {}, TAdkErrorAction::Pass},
        {"AdkUpdate", 121, rwUnknown, {bsBarCode}, TAdkErrorAction::Report},
        {"AdkFirst", 0, rwUnknown, {}, TAdkErrorAction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.code));
        const TAdkData data = AdkCreateData(0);
        AdkErrorRec err{};
        // Reads a first record before the hook is set, so the call below has a current record to
        // work on.
        AdkFirst(err, data);
        // The next call of that function returns the given code.
        inject(c.function, c.code);
        const QString f = QString::fromLatin1(c.function);
        // Any function other than the three named ones is taken to be AdkUpdate.
        if (f == "AdkFirst")
            AdkFirst(err, data);
        else if (f == "AdkSetStr")
            AdkSetStr(err, data, 1, "x");
        else if (f == "AdkGetStr")
            AdkGetStr(err, data, 1);
        else
            AdkUpdate(err, data);
        EXPECT_EQ(err.lRc, c.code);
        // An injected code carries no table or field.
        if (c.code) {
            EXPECT_EQ(err.lDbTable, kNoDbTable);
            EXPECT_EQ(err.lField, kNoDbField);
        }
        // No modules are required here, so only the direction and the ignored settings decide the
        // judgement.
        EXPECT_EQ(JudgeAdkError(err.lRc, c.direction, c.ignored, {}), c.action);
    }
}

} // namespace
