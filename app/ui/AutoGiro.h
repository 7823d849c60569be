#pragma once
// The program's objects and its start-up and shutdown. main() sets up the foundation and
// the application object, then hands over to TProgram:
//
//   TProgram program;
//   program.CreateObjects();     // title, help file, splash, Data, MailModule, MainForm
//   return program.Run();        // the message loop; the exit status
//
// A step of CreateObjects that fails ends the creation; its message goes to the start-up
// error log and the program runs with what was created (without a main window it ends).
#include "app/data/BankGiroCentralen_Intf.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace app {

class TData;
class TMailModule;
class TMainForm;

// The application's title: the main window's caption, the heading of a saved log.
extern const QString kApplicationTitle;   // "Mirelkovand AutoGiro"
extern const QString kHelpFileName;       // "AutoGiro.chm"
// The name of the product's folders (settings, documents): "AutoGiro".
extern const QString kProductFolderName;

// "autogiro.log" in the user's documents folder.
QString StartupErrorLogFile();
// Appends the date and time, "Ett fel uppstod när AutoGiro startades." and Message to
// the start-up error log; what the file holds is never written again. A new file is
// written in ANSI; an existing one keeps the encoding it reads in. An existing log that
// cannot be read is left alone: the entry goes to "autogiro (2).log" beside it (the first
// such name that is free or readable). Raises when the file cannot be written.
void LogStartupError(const QString& Message);

// The application object. An exception that leaves an event handler (a click, a key, a
// timer) is caught here, written to stderr and to ExceptionLog, and shown in an error box
// through the message-box service; the event counts as not handled and the program goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    static void HandleException(const std::exception_ptr& Error);
    // Work as a slot whose exception is handled as above before it unwinds through Qt's
    // own frames, which are built without clean-up on unwinding (a click's event objects
    // would be lost): for handlers that are expected to raise.
    template <class F>
    static auto Guarded(F Work)
    {
        return [Work = std::move(Work)]() {
            try {
                Work();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    }
    // Where such an exception is logged besides stderr; empty: nowhere else.
    static inline std::function<void(const QString&)> ExceptionLog;
};

class TProgram {
public:
    // The creation steps; each default does the real thing. The splash window is never
    // shown without a display.
    struct TSteps {
        std::function<void()> ShowSplash;
        std::function<std::unique_ptr<TData>()> CreateData;
        std::function<std::unique_ptr<TMailModule>(TData&)> CreateMailModule;
        std::function<std::unique_ptr<TMainForm>(TData&)> CreateMainForm;
    };

    TProgram();
    // Frees the main window, the mail module, then the data module (which disconnects
    // the company).
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TSteps Steps;

    // The guarded start-up block: title, help file, splash, Data, MailModule, MainForm.
    // The first failure is logged with LogStartupError and ends it; false then.
    bool CreateObjects();
    // Shows the main window and runs the message loop until it closes. The exit status:
    // the loop's own when non-zero, else the main window's; 1 when no main window was
    // created.
    int Run();

    TData* Data() const { return FData.get(); }
    TMailModule* MailModule() const { return FMailModule.get(); }
    TMainForm* MainForm() const { return FMainForm.get(); }

private:
    // Registered before anything else is created and removed after everything is freed.
    TDownloaderRegistration FDownloaderRegistration;
    std::unique_ptr<TData> FData;
    std::unique_ptr<TMailModule> FMailModule;
    std::unique_ptr<TMainForm> FMainForm;
};

} // namespace app
