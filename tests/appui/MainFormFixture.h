#pragma once
// A main window over a data module, with a temporary work folder ("/workfolder") and
// special folders, a fixed clock, Swedish formats and scripted dialogs.
#include "foundation/AppStartup.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"
#include "platform/FormatSettings.h"
#include "app/ui/LogView.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace apptest {

inline QString u(const char* s) { return QString::fromUtf8(s); }

class MainFormTest : public ::testing::Test {
protected:
    // 5 March 2024 14:07:09
    static platform::TDateTime clockTime() { return platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(14, 7, 9, 0); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedRoot = qgetenv("AGX_SPECIAL_FOLDERS_ROOT");
        qputenv("AGX_SPECIAL_FOLDERS_ROOT", dir.filePath("special").toLocal8Bit());
        QApplication::setQuitOnLastWindowClosed(false);
        platform::SetClock([] { return clockTime(); });
        platform::setDialogService(answers);
    }

    void TearDown() override
    {
        form.reset();
        data.reset();
        platform::setDialogService(nullptr);
        platform::SetClock({});
        foundation::FinalizeStartupEnvironment();
        foundation::SetCommandLine(QCoreApplication::arguments());
        platform::setFormatSettings(platform::FormatSettings::swedish());
        QApplication::setQuitOnLastWindowClosed(true);
        if (savedRoot.isNull())
            qunsetenv("AGX_SPECIAL_FOLDERS_ROOT");
        else
            qputenv("AGX_SPECIAL_FOLDERS_ROOT", savedRoot);
    }

    // Starts the program with these arguments after the work-folder switch and builds
    // the window. Program: the program file, the test program itself when empty.
    void start(const QStringList& args = {}, app::TMainFormLinks links = {}, const QString& program = {})
    {
        const QString exe = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
        foundation::InitStartupEnvironment(QStringList{exe, "/workfolder", workFolder()} + args);
        platform::setFormatSettings(platform::FormatSettings::swedish());
        data = std::make_unique<app::TData>();
        // The data module's own notice of incomplete settings at a first start is not
        // the window's.
        answers->messages.clear();
        answers->beeps.clear();
        form = std::make_unique<app::TMainForm>(data.get(), std::move(links));
    }

    QString workFolder() const { return dir.filePath("work"); }
    QString logFile() const { return dir.filePath("work/AutoGiro.log"); }

    QAction* action(const char* name) const
    {
        auto* a = form->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    app::TLogView& log() const { return *form->LogView(); }
    bool logInFront() const { return form->Pages()->currentWidget() == form->LogTab(); }
    void showShortcuts() const { form->Pages()->setCurrentWidget(form->ShortcutsTab()); }

    static QByteArray readAll(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray savedRoot;
    std::shared_ptr<platform::ScriptedDialogService> answers = std::make_shared<platform::ScriptedDialogService>();
    std::unique_ptr<app::TData> data;
    std::unique_ptr<app::TMainForm> form;
};

} // namespace apptest
