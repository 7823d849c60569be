/*
 * Shared fixture and helpers for tests of the start-up code. EnvVars saves each variable's state
 * from before its first set and restores all of them in its destructor, so tests may set variables
 * freely. StartupEnv owns one EnvVars, points the special-folder root into the temporary folder
 * and clears the start-up globals in SetUp. TearDown clears them again and restores the format
 * settings and application name captured at construction. The helpers give one-line file setup,
 * versioned copies of the test binary and lookups in the environment-info list.
 */
#pragma once
// A clean start-up environment in a temporary folder: special folders under
// <tmp>/special, the program file <tmp>/prog/AutoGiro, the usual folder names.
#include "foundation/AppStartup.h"
#include "platform/FileVersion.h"
#include "platform/FormatSettings.h"
#include "foundation/WinUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace testenv {

// Sets or unsets environment variables for one test and puts them back afterwards.
class EnvVars {
public:
    void set(const char* name, const std::optional<QByteArray>& value)
    {
        // Only the first set of a name saves the old state, so several sets in one test still
        // restore the value from before the test.
        if (!m_saved.count(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvVars()
    {
        // A variable that was absent before is removed again rather than left empty.
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

inline void writeFile(const QString& path, const QByteArray& data)
{
    // Missing parent folders are created first, so tests can name nested paths directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct StartupEnv : ::testing::Test {
    QTemporaryDir tmp;
    EnvVars env;
    QString special, progDir, exe;
    // Captured when the fixture is constructed, before SetUp changes anything, and put back in
    // TearDown.
    platform::FormatSettings savedFormats = platform::formatSettings();
    QString savedAppName = QCoreApplication::applicationName();

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        special = tmp.filePath("special");
        progDir = tmp.filePath("prog");
        exe = progDir + "/AutoGiro";
        QDir().mkpath(progDir);
        // appData shows that special folders then resolve under the temporary folder.
        env.set("AGX_SPECIAL_FOLDERS_ROOT", special.toUtf8());
        foundation::ClearEnvInfo();
        foundation::SetCommandLine({exe});
        foundation::CompanyFolderName = "Mirelkovand";
        foundation::ProductFolderName = "AutoGiro";
        foundation::CurrentInstanceName.clear();
        foundation::ApplicationHelpFile.clear();
    }
    void TearDown() override
    {
        foundation::FinalizeStartupEnvironment();
        foundation::SetCommandLine({});
        foundation::CompanyFolderName.clear();
        foundation::ProductFolderName.clear();
        foundation::CurrentInstanceName.clear();
        foundation::ApplicationHelpFile.clear();
        foundation::detail::SetNetworkPathCheck({});
        platform::setFormatSettings(savedFormats);
        QCoreApplication::setApplicationName(savedAppName);
    }

    // The default work folder: the shared application data with the folder names.
    QString appData() const { return special + "/CommonAppData/Mirelkovand/AutoGiro/"; }

    // A copy of this test program carrying version v.
    QString stampedCopy(const QString& name, const platform::FileVersion& v)
    {
        const QString copy = tmp.filePath(name);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // Copies the running test binary, so the copy is a real executable whose version
        // WriteFileVersion can stamp.
        EXPECT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        EXPECT_TRUE(platform::WriteFileVersion(copy, v));
        return copy;
    }

    static QString envValue(const QString& name)
    {
        // Lines have the form name=value. The name matches here with case, unlike the registry's
        // own lookups.
        for (const QString& line : foundation::GetEnvInfoList())
            if (line.startsWith(name + "="))
                return line.mid(name.size() + 1);
        return QString();
    }
};

} // namespace testenv
