#include "app/ui/AutoGiro.h"

#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"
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

namespace app {

const QString kApplicationTitle = QStringLiteral("Mirelkovand AutoGiro");
const QString kHelpFileName = QStringLiteral("AutoGiro.chm");
const QString kProductFolderName = QStringLiteral("AutoGiro");

namespace {

bool hasDisplay()
{
    const QString p = QGuiApplication::platformName();
    return !p.isEmpty() && p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

// The text of a file in the encoding its byte-order mark names, else ANSI; writes text
// back in the same encoding.
struct TEncodedText {
    QString text;
    platform::TextEncoding encoding = platform::TextEncoding::Ansi;

    static TEncodedText Read(const QString& fileName)
    {
        TEncodedText t;
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            return t;
        t.text = platform::DecodeText(f.readAll(), &t.encoding);
        return t;
    }

    QByteArray Bytes() const { return platform::EncodeText(text, encoding); }
};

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
        return false;
    }
}

void TApplication::HandleException(const std::exception_ptr& Error)
{
    const QString text = TMainForm::ExceptionText(Error);
    qWarning().noquote() << QStringLiteral("Ohanterat fel: %1").arg(text);
    if (ExceptionLog) {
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
    const QString fileName = StartupErrorLogFile();
    QDir().mkpath(QFileInfo(fileName).path());
    TEncodedText file = TEncodedText::Read(fileName);
    QStringList lines = platform::SplitLines(file.text);
    lines << platform::DateTimeToStr(platform::Now()) << QStringLiteral("Ett fel uppstod när AutoGiro startades.")
          << platform::SplitLines(Message);
    file.text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

    platform::SaveBytesToFile(fileName, file.Bytes());
}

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
        if (Steps.ShowSplash)
            Steps.ShowSplash();
        FData = Steps.CreateData();
        FMailModule = Steps.CreateMailModule(*FData);
        FMainForm = Steps.CreateMainForm(*FData);
        return true;
    } catch (const platform::Exception& e) {
        LogStartupError(e.message());
    } catch (const std::exception& e) {
        LogStartupError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

int TProgram::Run()
{
    if (!FMainForm) {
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
                QTimer::singleShot(0, window, [window] {
                    if (!window->isVisible())
                        QCoreApplication::quit();
                });
            }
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
    const auto unhook = qScopeGuard([] { TApplication::ExceptionLog = {}; });
    FMainForm->show();
    const int status = QCoreApplication::exec();
    FMainForm->removeEventFilter(&watch);
    return status != 0 ? status : FMainForm->ExitStatus();
}

} // namespace app
