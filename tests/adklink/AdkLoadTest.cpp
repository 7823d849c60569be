/*
 * Tests LoadAdkDll against FakeAdkInstall folders built with a chosen variant and file version.
 * The tests cover which exports get bound, the errors it throws, what it records in the
 * environment, that it loads once per process, and single-export lookups with GetAdkProc. Loader
 * state is process-wide, so the fixture clears the environment list before each test and unloads
 * after it, and the table test also unloads after each case. Failed first loads must leave nothing
 * bound, so a second call repeats the same check.
 */
#include "adklink/AdkLib.h"
#include "tests/adklink/FakeAdkInstall.h"
#include "foundation/WinUtil.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace adk;
using platform::FileVersion;

namespace {

class AdkLoad : public ::testing::Test {
protected:
    void SetUp() override { foundation::ClearEnvInfo(); }
    void TearDown() override { UnloadAdkDll(); }
};

QString envValue(const QString& name)
{
    for (const QString& line : foundation::GetEnvInfoList())
        if (line.startsWith(name + QLatin1Char('='), Qt::CaseInsensitive))
            return line.mid(name.size() + 1);
    return QStringLiteral("<none>");
}

using P = TAdkProc;

// variant names the fake library build; required is the minimum version passed to LoadAdkDll,
// empty for none. After a successful load each export in present must be bound and each in absent
// unbound.
struct LoadCase {
    const char* variant;
    std::optional<FileVersion> version;
    const char* required;
    const char* error;   // nullptr: loads
    std::vector<TAdkProc> present;
    std::vector<TAdkProc> absent;
};

// AdkOpenEx has the minimum 4.2, and a 4.3 library is above it, so its missing export is an error.
const char* const kOpenExMissing43 =
    "Kunde inte hitta funktion: _AdkOpenEx@12.\r\nVisma Integration version 4.2 eller högre krävs och du har "
    "version 4.3.";

} // namespace

// The library's version decides which exports are asked for: a minimum (packed major
// and minor) for single exports, the four-part version for the groups; a missing export
// only counts when the library is above its minimum.
TEST_F(AdkLoad, VersionsAndExportsOfTheLibrary)
{
    const std::vector<LoadCase> cases = {
        {"full", FileVersion{4, 2, 0, 0}, "", nullptr,
         {P::AdkOpen, P::AdkOpenEx, P::AdkClose, P::AdkResetStruct, P::AdkGetAdmSizeEx, P::AdkGetErrorText,
          P::AdkGetDecimals},
         {P::AdkFindEx, P::AdkGetCustomerPrice, P::AdkGetVariant, P::AdkFind2, P::AdkOpen2, P::AdkSetFilter}},
        {"no_openex", FileVersion{4, 2, 0, 0}, "", nullptr, {P::AdkClose}, {P::AdkOpenEx}},
        {"no_openex", FileVersion{4, 2, 0, 5}, "", nullptr, {P::AdkClose}, {P::AdkOpenEx}},
        {"no_openex", FileVersion{4, 3, 0, 0}, "", kOpenExMissing43, {}, {}},
        {"full", FileVersion{4, 4, 0, 0}, "", nullptr, {P::AdkFindEx, P::AdkLastEx, P::AdkGetCustomerPrice},
         {P::AdkGetVariant}},
        {"full", FileVersion{5, 0, 0, 0}, "", nullptr, {P::AdkFindEx},
         {P::AdkGetVariant, P::AdkGetSie, P::AdkGetVersion}},
        {"no_getsie", FileVersion{5, 0, 0, 0}, "", nullptr, {}, {P::AdkGetSie}},
        {"full", FileVersion{5, 0, 0, 1}, "", nullptr, {P::AdkGetVariant, P::AdkGetSie},
         {P::AdkFind2, P::AdkGetVersion, P::AdkGetTimestampField}},
        {"no_getsie", FileVersion{5, 0, 0, 1}, "", "Kunde inte hitta funktion: _AdkGetSie@16.", {}, {}},
        // 5.0.1 is a 5.0 library, not a 5.1 one.
        {"full", FileVersion{5, 0, 1, 0}, "", nullptr, {P::AdkGetVariant}, {P::AdkGetVersion, P::AdkDateTimeToLong}},
        {"full", FileVersion{5, 1, 0, 0}, "", nullptr, {P::AdkGetVariant}, {P::AdkGetVersion}},
        {"full", FileVersion{5, 1, 0, 1}, "", nullptr,
         {P::AdkFind2, P::AdkLongToDateTime, P::AdkDateTimeToLong, P::AdkGetTimestampField,
          P::AdkGetBookingYearId, P::AdkGetVersion},
         {P::AdkOpen2}},
        {"no_getversion", FileVersion{5, 0, 0, 1}, "", nullptr, {P::AdkGetVariant}, {P::AdkGetVersion}},
        {"no_getversion", FileVersion{5, 1, 0, 1}, "", "Kunde inte hitta funktion: _AdkGetVersion@8.", {}, {}},
        {"full", FileVersion{17, 0, 9, 9}, "", nullptr, {P::AdkGetVersion}, {P::AdkOpen2, P::AdkSetFilter}},
        {"no_open2", FileVersion{17, 0, 9, 9}, "", nullptr, {P::AdkGetVersion}, {P::AdkOpen2}},
        {"full", FileVersion{17, 1, 0, 0}, "", nullptr, {P::AdkOpen2}, {P::AdkSetFilter}},
        {"no_open2", FileVersion{17, 1, 0, 0}, "", "Kunde inte hitta funktion: _AdkOpen2@16.", {}, {}},
        {"full", FileVersion{19, 0, 0, 0}, "", nullptr, {P::AdkOpen2, P::AdkSetFilter}, {}},
        {"no_close", FileVersion{4, 2, 0, 0}, "", "Kunde inte hitta funktion: _AdkClose@0.", {}, {}},
        // Without version information every minimum is met and no group is asked for.
        {"unversioned", std::nullopt, "", nullptr, {P::AdkFindEx, P::AdkGetCustomerPrice, P::AdkOpenEx},
         {P::AdkGetVariant, P::AdkGetVersion, P::AdkOpen2}},
        {"unversioned_no_openex", std::nullopt, "",
         "Kunde inte hitta funktion: _AdkOpenEx@12.\r\nVisma Integration version 4.2 eller högre krävs och du "
         "har version 65535.65535.",
         {}, {}},
        // The required version compares all four parts.
        {"full", FileVersion{4, 2, 0, 0}, "4.3", "Det här programmet kräver att Visma Integration version 4.3 "
         "eller högre är installerad. Aktuell version 4.2.0.0", {}, {}},
        {"full", FileVersion{17, 0, 9, 9}, "17.0.10", "Det här programmet kräver att Visma Integration version "
         "17.0.10 eller högre är installerad. Aktuell version 17.0.9.9", {}, {}},
        {"full", FileVersion{17, 1, 0, 0}, "17.1", nullptr, {P::AdkOpen2}, {}},
        {"unversioned", std::nullopt, "5.0", "Det här programmet kräver att Visma Integration version 5.0 eller "
         "högre är installerad. Aktuell version ", {}, {}},
    };

    // The label names variant, version and requirement, so a failure points to its case.
    for (const LoadCase& c : cases) {
        const QString label = QStringLiteral("%1 %2 required '%3'")
                                  .arg(QLatin1String(c.variant),
                                       c.version ? c.version->text() : QStringLiteral("(none)"),
                                       QLatin1String(c.required));
        SCOPED_TRACE(label.toStdString());
        FakeAdkInstall install(c.variant, c.version);
        if (c.error) {
            // Each failing case is tried twice; the second call must report the same message,
            // which shows the first failure left no state behind.
            for (int attempt = 1; attempt <= 2; ++attempt) {
                SCOPED_TRACE(attempt);
                // EAdkException is caught before platform::Exception, so a throw of that type is a
                // failure instead of reaching the message check.
                try {
                    LoadAdkDll(install.folder(), QString::fromUtf8(c.required));
                    ADD_FAILURE() << "loaded";
                } catch (const EAdkException&) {
                    ADD_FAILURE() << "not a plain exception";
                } catch (const platform::Exception& e) {
                    EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
                }
                // Nothing stays half bound: the next call checks and reports again.
                EXPECT_FALSE(AdkDllLoaded());
                // Every entry point from 0 to Count - 1 must be unbound after a failed load.
                for (int p = 0; p < int(P::Count); ++p)
                    EXPECT_FALSE(AdkProcAssigned(TAdkProc(p))) << AdkProcName(TAdkProc(p)).toStdString();
            }
        } else {
            EXPECT_TRUE(LoadAdkDll(install.folder(), QString::fromUtf8(c.required)));
            EXPECT_TRUE(AdkDllLoaded());
            EXPECT_EQ(AdkDllVersion(), c.version ? AdkPackedVersion(c.version->major, c.version->minor)
                                                 : kAdkNoVersion);
            for (TAdkProc p : c.present)
                EXPECT_TRUE(AdkProcAssigned(p)) << AdkProcName(p).toStdString();
            for (TAdkProc p : c.absent)
                EXPECT_FALSE(AdkProcAssigned(p)) << AdkProcName(p).toStdString();
        }
        // Unloaded so the next case loads its own folder instead of keeping this one.
        UnloadAdkDll();
    }
}

// A load records the four-part version under "Adk.dll ver" and the folder under "Adk.dll".
TEST_F(AdkLoad, RecordsVersionAndFolderInTheEnvironment)
{
    FakeAdkInstall install("full", FileVersion{17, 1, 0, 3});
    ASSERT_TRUE(LoadAdkDll(install.folder(), QString()));
    EXPECT_EQ(envValue("Adk.dll ver"), "17.1.0.3");
    EXPECT_EQ(envValue("Adk.dll"), install.folder());
    EXPECT_EQ(AdkDllVersionText(), "17.1.0.3");

    // A library without version removes the version entry.
    UnloadAdkDll();
    FakeAdkInstall unversioned("unversioned", std::nullopt);
    ASSERT_TRUE(LoadAdkDll(unversioned.folder(), QString()));
    EXPECT_EQ(envValue("Adk.dll ver"), "<none>");
    EXPECT_EQ(AdkDllVersionText(), "");
}

// A requirement is checked against the loaded library on each call. A failed check then throws yet
// leaves the already loaded library loaded.
TEST_F(AdkLoad, LoadsOncePerProcessButChecksTheVersionEveryTime)
{
    FakeAdkInstall old("full", FileVersion{4, 2, 0, 0});
    FakeAdkInstall recent("full", FileVersion{19, 0, 0, 0});
    ASSERT_TRUE(LoadAdkDll(old.folder(), QString()));

    EXPECT_THROW(LoadAdkDll(old.folder(), QStringLiteral("5.0")), platform::Exception);
    EXPECT_TRUE(AdkDllLoaded());

    // Already loaded: the other folder is not loaded and nothing is resolved again.
    EXPECT_TRUE(LoadAdkDll(recent.folder(), QString()));
    EXPECT_EQ(AdkDllVersionText(), "4.2.0.0");
    EXPECT_FALSE(AdkProcAssigned(P::AdkOpen2));

    // After unloading every entry point is gone until the next load.
    UnloadAdkDll();
    EXPECT_FALSE(AdkProcAssigned(P::AdkOpen));
    ASSERT_TRUE(LoadAdkDll(recent.folder(), QString()));
    EXPECT_TRUE(AdkProcAssigned(P::AdkOpen2));
}

// A folder without Adk.dll makes LoadAdkDll return false instead of throwing, and the reason is
// kept for AdkDllLoadError.
TEST_F(AdkLoad, AFolderWithoutTheLibraryIsNoLoad)
{
    QTemporaryDir empty;
    EXPECT_FALSE(LoadAdkDll(empty.path(), QString()));
    EXPECT_FALSE(AdkDllLoaded());
    EXPECT_FALSE(AdkDllLoadError().isEmpty());

    // A file that is no library.
    QFile bogus(empty.filePath("Adk.dll"));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("MZ not a library");
    bogus.close();
    EXPECT_FALSE(LoadAdkDll(empty.path(), QString()));
    EXPECT_FALSE(AdkDllLoaded());
}

// GetAdkProc accepts the decorated name or the plain one. Its second argument is a packed minimum
// version, with 0 for none.
TEST_F(AdkLoad, ExportsAreFoundByTheirPlainName)
{
    FakeAdkInstall install("full", FileVersion{17, 1, 0, 0});
    ASSERT_TRUE(LoadAdkDll(install.folder(), QString()));
    EXPECT_NE(GetAdkProc(QStringLiteral("_AdkGetStr@16"), 0), nullptr);
    EXPECT_NE(GetAdkProc(QStringLiteral("AdkGetStr"), 0), nullptr);
    // Below its minimum an export is not taken even when the library has it.
    EXPECT_EQ(GetAdkProc(QStringLiteral("_AdkGetStr@16"), AdkPackedVersion(17, 2)), nullptr);
    // At its minimum a missing export is no error; above it, it is.
    EXPECT_EQ(GetAdkProc(QStringLiteral("_AdkNoSuch@4"), AdkPackedVersion(17, 1)), nullptr);
    // The minimum 16.3 is below the loaded 17.1, so the missing export throws, and the message
    // names both versions.
    try {
        GetAdkProc(QStringLiteral("_AdkNoSuch@4"), AdkPackedVersion(16, 3));
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), "Kunde inte hitta funktion: _AdkNoSuch@4.\r\nVisma Integration version 16.3 eller "
                               "högre krävs och du har version 17.1.");
    }
}
