/*
 * Tests the environment-info registry and the version, platform and network helpers, all on the
 * StartupEnv fixture. The registry keeps name=value lines. Names match without case, a later set
 * replaces the line and brings its own spelling, and an empty value removes the line.
 * GetEnvInfoList sorts only when read and returns a reference that later sets change in place.
 * Version tests stamp copies of the test binary to get known four-part versions, and
 * HasDefaultRoute gets routing-table text directly, so no real network is involved.
 */
#include "tests/foundation/EnvFixture.h"

using namespace foundation;
using testenv::writeFile;

namespace {
struct EnvInfo : testenv::StartupEnv {};
} // namespace

TEST_F(EnvInfo, NamesWithoutCaseEmptyRemovesSortedOnRead)
{
    SetEnvInfo("Prefs Folder", "/a/");
    SetEnvInfo("Adk.dll ver", "5.2");
    SetEnvInfo("Adk.dll", "/opt/adk/Adk.dll");   // a prefix of another name is its own entry
    SetEnvInfoBool("Remote Session", false);
    SetEnvInfo("prefs folder", "/b/");            // replaces, whatever the case
    SetEnvInfo("Nothing", "");                    // adds nothing
    // Lines sort as whole lines: "Adk.dll ver" comes before "Adk.dll=" because the space sorts
    // before '='.
    EXPECT_EQ(GetEnvInfoList(), (QStringList{"Adk.dll ver=5.2", "Adk.dll=/opt/adk/Adk.dll", "prefs folder=/b/",
                                              "Remote Session=False"}));

    // An empty value removes the entry, whatever the case of the name.
    SetEnvInfo("PREFS FOLDER", "");
    SetEnvInfoBool("Remote Session", true);
    EXPECT_EQ(GetEnvInfoList(), (QStringList{"Adk.dll ver=5.2", "Adk.dll=/opt/adk/Adk.dll", "Remote Session=True"}));
}

TEST_F(EnvInfo, LaterEntriesWaitUnsortedUntilTheNextRead)
{
    SetEnvInfo("b", "2");
    SetEnvInfo("C", "3");
    SetEnvInfo("a", "1");
    // A reference to the stored list, so later sets show up in it without another read.
    const QStringList& list = GetEnvInfoList();
    EXPECT_EQ(list, (QStringList{"a=1", "b=2", "C=3"}));
    SetEnvInfo("B", "two");    // in place
    SetEnvInfo("Aa", "new");   // at the end
    EXPECT_EQ(list, (QStringList{"a=1", "B=two", "C=3", "Aa=new"}));
    GetEnvInfoList();
    // Reading sorts without case: Aa after a, and B before C.
    EXPECT_EQ(list, (QStringList{"a=1", "Aa=new", "B=two", "C=3"}));
}

TEST_F(EnvInfo, FileVersionOfOwnAndRestampedProgram)
{
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), QStringLiteral(AGX_PROJECT_VERSION));

    const QString copy = stampedCopy("copy/AutoGiro", {2, 1, 0, 57});
    struct Case {
        bool major, minor, release, build;
        QString expected;
    };
    // Each flag picks one part and the picked parts are joined by dots. Major and release alone
    // give "2.0", and no parts give an empty text.
    const Case cases[] = {
        {true, true, true, false, "2.1.0"}, {false, false, false, true, "57"}, {true, true, true, true, "2.1.0.57"},
        {true, false, true, false, "2.0"},  {false, false, false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileVersionText(copy, c.major, c.minor, c.release, c.build), c.expected);

    // -7 marks untouched outputs; a file without a version leaves them as they were.
    int major = -7, minor = -7, release = -7, build = -7;
    ASSERT_TRUE(GetFileVersion(copy, major, minor, release, build));
    EXPECT_EQ((std::array{major, minor, release, build}), (std::array{2, 1, 0, 57}));

    const QString text = tmp.filePath("readme.txt");
    writeFile(text, "no version here");
    for (const QString& file : {text, tmp.filePath("missing")}) {
        major = minor = release = build = -7;
        EXPECT_FALSE(GetFileVersion(file, major, minor, release, build));
        EXPECT_EQ((std::array{major, minor, release, build}), (std::array{-7, -7, -7, -7}));
        EXPECT_EQ(GetFileVersionText(file), "");
    }
}

TEST_F(EnvInfo, VersionComparison)
{
    struct Case {
        QString a, b;
        int sign;
    };
    // Parts compare as numbers, so 20.01 equals 20.1 and 4.30 is above 4.2. Missing parts and the
    // non-number part x count as 0, and a fifth part is ignored.
    const Case cases[] = {
        {"20.1", "20.01", 0},   {"7.2.x", "7.2.0", 0}, {"8", "8.0.0.0", 0},   {"10.2", "9.9.9", 1},
        {"5.0.0.0", "5.0", 0},  {"5.1", "5.0", 1},     {"4.2", "4.30", -1},   {"1.2.3.4.9", "1.2.3.4", 0},
        {"", "0", 0},           {"", "0.0.1", -1},     {"2147483647", "-5", 1},
    };
    for (const Case& c : cases) {
        const int r = CompareVersions(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
    // The result is the difference of the first unequal parts: 21 - 20 = 1 and 5 - 2 = 3.
    EXPECT_EQ(CompareVersions("21.0", "20.50"), 1);  // the difference of the first parts
    EXPECT_EQ(CompareVersions("1.5", "1.2"), 3);
}

TEST_F(EnvInfo, TitleAndVersion)
{
    QCoreApplication::setApplicationName("AutoGiro");
    // The title is the application name followed by three parts of the program file's version,
    // 3.1.4 out of 3.1.4.0.
    SetCommandLine({stampedCopy("v/AutoGiro", {3, 1, 4, 0})});
    EXPECT_EQ(GetAppTitleAndVersion(), "AutoGiro 3.1.4");

    const QString unversioned = tmp.filePath("plain/AutoGiro");
    writeFile(unversioned, "#!/bin/sh\n");
    SetCommandLine({unversioned});
    // A program file without a version gives the bare name.
    EXPECT_EQ(GetAppTitleAndVersion(), "AutoGiro");
}

TEST_F(EnvInfo, PlatformAnswers)
{
    struct Case {
        std::optional<QByteArray> connection, client;
        bool remote;
    };
    // Either SSH variable set to a non-empty value marks a remote session; an empty value does
    // not.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {QByteArray("10.0.0.2 50122 10.0.0.1 22"), std::nullopt, true},
        {std::nullopt, QByteArray("10.0.0.2 50122 22"), true},
        {QByteArray(""), std::nullopt, false},
    };
    for (const Case& c : cases) {
        env.set("SSH_CONNECTION", c.connection);
        env.set("SSH_CLIENT", c.client);
        EXPECT_EQ(IsRemoteSession(), c.remote);
    }
    // Checked only on 64-bit builds.
    if constexpr (sizeof(void*) == 8) {
        EXPECT_FALSE(IsWow64());
    }

    // GetSystemErrorText reads errno: zero gives no text and ENOENT gives some. errno is reset
    // afterwards.
    errno = 0;
    EXPECT_EQ(GetSystemErrorText(), "");
    errno = ENOENT;
    EXPECT_FALSE(GetSystemErrorText().isEmpty());
    errno = 0;
}

TEST_F(EnvInfo, DefaultRouteFromRoutingTables)
{
    const QString v4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const QString v4Default = v4Header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                         "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    const QString v4LanOnly = v4Header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    // Differs from the default case's first line only in the Flags column.
    const QString v4Down = v4Header + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
    const QString zeros(32, '0');
    const QString v6Default = zeros + " 00 " + zeros + " 00 fe800000000000000000000000000001 00000400 00000001 "
                                                      "00000000 00000003     eth0\n";
    // A default destination on lo, with other flags and metric, which does not count as a route.
    const QString v6Unreachable = zeros + " 00 " + zeros + " 00 " + zeros +
                                  " ffffffff 00000001 00000000 00200200       lo\n";
    const QString v6Link = "fe800000000000000000000000000000 40 " + zeros + " 00 " + zeros +
                           " 00000100 00000001 00000000 00000001     eth0\n";
    struct Case {
        const char* name;
        QString v4, v6;
        bool connected;
    };
    // A usable default-destination line in either table means connected. A LAN-only, down or
    // unreachable route, or empty text, means not connected.
    const Case cases[] = {
        {"IPv4 default route", v4Default, v6Unreachable, true},
        {"LAN only", v4LanOnly, v6Link + v6Unreachable, false},
        {"default route down", v4Down, "", false},
        {"IPv6 default route", v4LanOnly, v6Default, true},
        {"nothing readable", "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::HasDefaultRoute(c.v4, c.v6), c.connected) << c.name;
}
