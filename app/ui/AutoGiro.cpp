/*
 * Starts and runs the program. The application object catches exceptions that escape event
 * handlers, shows them, and passes them to an optional log hook. TProgram builds the data module,
 * mail module and main window through replaceable step functions, and writes any creation failure
 * to a start-up error log. It then runs the event loop until the main window closes. The start-up
 * log only ever grows, and it moves to numbered files beside it when the main file cannot be read.
 */
#include "app/ui/AutoGiro.h"

#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"
#include "platform/SaveFile.h"
#include "foundation/WinUtil.h"
#include "app/data/dmHtmlMail.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "foundation/widgets/frmSplash.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <optional>

namespace app {

const QString kApplicationTitle = QStringLiteral("Mirelkovand AutoGiro");
const QString kHelpFileName = QStringLiteral("AutoGiro.chm");
const QString kProductFolderName = QStringLiteral("AutoGiro");

namespace {

bool hasDisplay()
{
    const QString p = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no screen, so the splash is skipped under them; an
    // empty platform name also counts as no display.
    return !p.isEmpty() && p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

// The bytes of an existing file, or nothing when it cannot be read (a folder of that
// name, a read that fails).
std::optional<QByteArray> readWhole(const QString& fileName)
{
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    // A read error part-way through gives nothing rather than a partial buffer, so a partly read
    // log is never taken as the file's content.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        // Returning false marks the event as not handled; the exception stops here and never
        // unwinds through Qt's frames.
        return false;
    }
}

void TApplication::HandleException(const std::exception_ptr& Error)
{
    const QString text = TMainForm::ExceptionText(Error);
    qWarning().noquote() << QStringLiteral("Ohanterat fel: %1").arg(text);
    if (ExceptionLog) {
        // A log hook that raises is ignored, so the error box below is still shown.
        try {
            ExceptionLog(text);
        } catch (...) {
        }
    }
    TMainForm::ShowException(Error);
}

QString StartupErrorLogFile()
{
    return foundation::GetPersonalFolder() + QStringLiteral("autogiro.log");
}

void LogStartupError(const QString& Message)
{
    // The entry is appended, so that what the file holds is never written again: a file
    // that cannot be read is left alone and the entry goes to a new one beside it.
    const QFileInfo log(StartupErrorLogFile());
    QDir().mkpath(log.path());
    QString fileName = log.filePath();
    // A missing file gives an empty QByteArray rather than nullopt, so the loop is skipped and a
    // new file is started under the first name.
    std::optional<QByteArray> existing = QFileInfo::exists(fileName) ? readWhole(fileName) : QByteArray();
    for (int n = 2; !existing; ++n) {
        // Example: with autogiro.log unreadable, n = 2 tries "autogiro (2).log"; if that is also
        // unreadable, n = 3, and so on until a name is free or readable.
        fileName = log.path() + QLatin1Char('/') + log.completeBaseName() + QStringLiteral(" (%1).").arg(n) + log.suffix();
        existing = QFileInfo::exists(fileName) ? readWhole(fileName) : QByteArray();
    }
    QString text = platform::JoinLines(QStringList{platform::DateTimeToStr(platform::Now()),
                                                   QStringLiteral("Ett fel uppstod när AutoGiro startades.")}
                                       + platform::SplitLines(Message));
    if (existing->isEmpty()) {
        platform::AppendBytesToFile(fileName, platform::EncodeText(text));
        return;
    }
    platform::TextEncoding encoding = platform::TextEncoding::Ansi;
    const QString before = platform::DecodeText(*existing, &encoding);
    // Without a trailing line break the entry would continue the file's last line, so a CRLF goes
    // in front of it.
    if (!before.endsWith(QLatin1Char('\n')) && !before.endsWith(QLatin1Char('\r')))
        text.prepend(QStringLiteral("\r\n"));
    platform::AppendBytesToFile(fileName, platform::EncodeTextToAppend(text, encoding));
}

namespace {

// A log that cannot be written must not end the program: the failure goes to standard
// error with the reason.
void logStartupFailure(const QString& Message)
{
    try {
        LogStartupError(Message);
    } catch (const std::exception& e) {
        // A platform::Exception gives its own message; any other exception's what() is read as
        // local 8-bit text.
        const auto* pe = dynamic_cast<const platform::Exception*>(&e);
        qWarning().noquote() << QStringLiteral("Ett fel uppstod när AutoGiro startades.") << Message;
        qWarning().noquote() << (pe ? pe->message() : QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

TProgram::TProgram()
{
    Steps.ShowSplash = [] {
        if (hasDisplay())
            foundation::ShowSplash();
    };
    Steps.CreateData = [] { return std::make_unique<TData>(); };
    // Its settings come from Data's INI file.
    Steps.CreateMailModule = [](TData& data) { return std::make_unique<TMailModule>(data); };
    Steps.CreateMainForm = [](TData& data) {
        auto form = std::make_unique<TMainForm>(&data, DataLinks(data));
        form->Unattended = !platform::dialogService().interactive();
        return form;
    };
}

TProgram::~TProgram()
{
    // The main window is given a pointer to Data and the mail module a reference to it, so both
    // are freed before Data.
    FMainForm.reset();
    FMailModule.reset();
    FData.reset();
    foundation::FreeSplash();
}

bool TProgram::CreateObjects()
{
    try {
        QCoreApplication::setApplicationName(kApplicationTitle);
        foundation::ApplicationHelpFile = kHelpFileName;
        // Only ShowSplash is checked; an empty CreateData, CreateMailModule or CreateMainForm
        // throws std::bad_function_call, which the second handler logs.
        if (Steps.ShowSplash)
            Steps.ShowSplash();
        FData = Steps.CreateData();
        FMailModule = Steps.CreateMailModule(*FData);
        FMainForm = Steps.CreateMainForm(*FData);
        return true;
    } catch (const platform::Exception& e) {
        logStartupFailure(e.message());
    } catch (const std::exception& e) {
        logStartupFailure(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

int TProgram::Run()
{
    if (!FMainForm) {
        // No main window will close the splash, so it is freed here before the loop would ever
        // start.
        foundation::FreeSplash();
        return 1;
    }
    // The loop ends with the main window, whatever other window (the splash) is still up.
    class TCloseWatch : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Close) {
                auto* window = static_cast<QWidget*>(watched);
                // The check waits one turn, because during the Close event the window is still
                // visible and the close may yet be refused; only a window that is then hidden ends
                // the loop.
                QTimer::singleShot(0, window, [window] {
                    if (!window->isVisible())
                        QCoreApplication::quit();
                });
            }
            // Returning false lets the Close event still reach the window.
            return false;
        }
    };
    TCloseWatch watch;
    FMainForm->installEventFilter(&watch);
    // An error that reached no handler goes into the window's log as well.
    TApplication::ExceptionLog = [data = FData.get()](const QString& text) {
        if (data && data->OnLogMessage())
            data->OnLogMessage()(data, kLogError, false, text);
    };
    // Clears the static hook however Run leaves, so later errors never call into a freed Data.
    const auto unhook = qScopeGuard([] { TApplication::ExceptionLog = {}; });
    FMainForm->show();
    const int status = QCoreApplication::exec();
    FMainForm->removeEventFilter(&watch);
    // Example: a loop ended by quit() returns 0, so the window's ExitStatus is used; exit(3) gives
    // 3.
    return status != 0 ? status : FMainForm->ExitStatus();
}

} // namespace app
