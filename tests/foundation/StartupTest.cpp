/*
 * Tests InitStartupEnvironment, which records facts about the run as environment-info entries,
 * keeps the program's parameters and sets the folder names, and also the command-line helpers it
 * works with. The fixture clears the SSH variables in SetUp so a run over a remote shell reports a
 * remote session only where a test sets one. FinalizeStartupEnvironment is expected to clear both
 * the entries and the parameter list.
 */
#include "platform/DateTime.h"
#include "tests/foundation/EnvFixture.h"

using namespace foundation;

namespace {
struct Startup : testenv::StartupEnv {
    void SetUp() override
    {
        StartupEnv::SetUp();
        env.set("SSH_CONNECTION", std::nullopt);
        env.set("SSH_CLIENT", std::nullopt);
    }
};
} // namespace

TEST_F(Startup, RecordsTheFirstEntriesAndTheParameterList)
{
    const QString program = stampedCopy("prog/AutoGiro", {2, 1, 0, 57});
    // An entry left from before is expected to be dropped, since the list below does not hold it.
    SetEnvInfo("Left over", "from an earlier run");
    ProductFolderName = "AutoGiro";
    // Format settings made beforehand are expected to be replaced by those from the system locale.
    platform::setFormatSettings(platform::FormatSettings::swedish());

    InitStartupEnvironment({program, "/register", "instance=Kund AB"});

    // Internet access depends on the machine, so the expected value is read the same way.
    const QString internet = IsInternetConnected() ? "True" : "False";
    // The list is compared as a whole, so both the entries and their order must match.
    EXPECT_EQ(GetEnvInfoList(), (QStringList{
                                    "64-bit Windows=False",
                                    "Application Exe Version=2.1.0.57",
                                    "Application Exe=" + program,
                                    "Instance Name=Kund AB",
                                    "Internet Connected=" + internet,
                                    "Locale=No automatic updates of locale",
                                    "Remote Session=False",
                                }));
    // The program file itself is not counted as a parameter.
    EXPECT_EQ(StartupParams(), (QStringList{"/register", "instance=Kund AB"}));
    // Startup sets the company folder name and clears the product name set above.
    EXPECT_EQ(CompanyFolderName, "Mirelkovand");
    EXPECT_EQ(ProductFolderName, "");
    EXPECT_EQ(platform::formatSettings().shortDateFormat, platform::FormatSettings::fromSystemLocale().shortDateFormat);
    EXPECT_EQ(ApplicationExeName(), program);
}

TEST_F(Startup, NoInstanceNoEntryAndRemoteSessionSeen)
{
    env.set("SSH_CONNECTION", "192.0.2.7 41000 192.0.2.1 22");
    // "nosplash" without a slash or dash is kept as an ordinary parameter.
    InitStartupEnvironment({exe, "nosplash"});
    EXPECT_EQ(envValue("Instance Name"), "");
    EXPECT_FALSE(GetEnvInfoList().join('\n').contains("Instance Name"));
    EXPECT_EQ(envValue("Remote Session"), "True");
    EXPECT_EQ(envValue("Application Exe Version"), "");   // this program file has no version
    EXPECT_EQ(StartupParams(), QStringList{"nosplash"});

    // The default work folder follows the product name the application sets afterwards.
    ProductFolderName = "AutoGiro";
    EXPECT_EQ(GetWorkFolder("AutoGiro.ini"), appData());

    FinalizeStartupEnvironment();
    EXPECT_TRUE(GetEnvInfoList().isEmpty());
    EXPECT_TRUE(StartupParams().isEmpty());
}

TEST_F(Startup, CommandLineSwitchesAndParameters)
{
    struct Case {
        QStringList args;
        bool ignoreCase;
        bool found;
    };
    // A switch needs a leading slash or dash and has to match the whole name; with ignoreCase
    // false, -NoSplash does not match.
    const Case cases[] = {
        {{"/nosplash"}, true, true},     {{"-NoSplash"}, true, true},  {{"-NoSplash"}, false, false},
        {{"nosplash"}, true, false},     {{"/nosplashx"}, true, false}, {{"/x", "/nosplash"}, true, true},
        {{}, true, false},
    };
    for (const Case& c : cases) {
        SetCommandLine(QStringList{exe} + c.args);
        EXPECT_EQ(FindCmdLineSwitch("nosplash", c.ignoreCase), c.found) << c.args.join(' ').toStdString();
    }

    SetCommandLine({"/nosplash"});   // the program file itself is no argument
    EXPECT_FALSE(FindCmdLineSwitch("nosplash"));
    // ParamCount leaves out the program file, so a line holding only the program gives zero.
    EXPECT_EQ(ParamCount(), 0);

    SetCommandLine({"rel/AutoGiro", "a", "b"});
    // ParamStr(0) is made absolute against the current folder.
    EXPECT_EQ(ParamStr(0), QDir::current().absoluteFilePath("rel/AutoGiro"));
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(2), "b");
    // An index past the last parameter, or below zero, gives empty text.
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");

    SetCommandLine({});
    // With no command line set, ParamStr(0) falls back to the running program's own path.
    EXPECT_EQ(ParamStr(0), QCoreApplication::applicationFilePath());
}
