// The window's own files on a full disk: the save raises and the old file stays whole.
#include "app/ui/AutoGiro.h"
#include "app/ui/LogView.h"
#include "platform/SysUtils.h"
#include "tests/FileTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

TEST(SaveOnAFullDisk, TheSavedLogAndTheStartUpErrorLogKeepWhatTheyHeld)
{
    QTemporaryDir dir;
    const QByteArray savedRoot = qgetenv("AGX_SPECIAL_FOLDERS_ROOT");
    qputenv("AGX_SPECIAL_FOLDERS_ROOT", dir.filePath("special").toLocal8Bit());

    app::TLogView view;
    for (int i = 0; i < 200; ++i)   // about 8 KB: less than a buffered writer holds back
        view.WriteMessage(1, false, QStringLiteral("Faktura %1 är klar").arg(1000 + i));
    const QString logFile = dir.filePath("logg.txt");
    const QString startupLog = app::StartupErrorLogFile();
    QDir().mkpath(QFileInfo(startupLog).path());

    struct Case { const char* what; QString file; std::function<void()> save; };
    const Case cases[] = {
        {"the log saved from the window", logFile, [&] { view.SaveToFile(logFile); }},
        {"the start-up error log", startupLog, [&] { app::LogStartupError(QString(8000, QLatin1Char('x'))); }},
    };
    for (const auto& c : cases) {
        const QByteArray old("tidigare rad\r\n");
        testenv::WriteBytes(c.file, old);
        const int verdict = testenv::RunWithFileSizeLimit(4096, [&] {
            try {
                c.save();
            } catch (const platform::Exception& e) {
                return e.message().contains(c.file) && e.message().contains(QString::fromUtf8("större än vad som tillåts"))
                           ? 0
                           : 2;
            }
            return 1;
        });
        EXPECT_EQ(verdict, 0) << c.what;
        EXPECT_EQ(testenv::ReadBytes(c.file), old) << c.what;
        EXPECT_EQ(QDir(QFileInfo(c.file).path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.what;
    }

    if (savedRoot.isNull())
        qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
    else
        qputenv("AGX_SPECIAL_FOLDERS_ROOT", savedRoot);
}
