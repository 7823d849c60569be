#pragma once
// The data module: the settings, the connections to the accounting company, the
// Autogiro engine and the processes of the application. Every process, and the engine,
// reports through one log routine whose rows the main window shows.
#include "Format.h"

#include <QObject>
#include <QString>
#include <functional>

namespace app {

// Message types of the log. The image of a type is that of the type less 400 from 400
// on; types 0, 2 and all from 400 on bring the log page to the front.
constexpr int kLogHeading = -1;      // heading or plain step, no image
constexpr int kLogError = 0;         // "messagebox_critical"
constexpr int kLogDone = 1;          // "button_ok"
constexpr int kLogWarning = 2;       // "messagebox_warning"
constexpr int kLogInfo = 3;          // "info"
constexpr int kLogUnknown = 4;       // "status_unknown"
constexpr int kLogMessage = 5;       // "messagebox_info"
constexpr int kLogNothingToDo = 399; // nothing was processed: no image, log stays where it is
constexpr int kLogBringToFront = 400;  // added to a type: show the log page

constexpr int kLogImageCount = 6;

struct LogMessageStyle {
    int imageIndex;     // -1: no image
    bool bringToFront;  // show the log page
};
LogMessageStyle LogMessageStyleOf(int msgType);

// Sender, message type, overwrite the last row, finished text.
using TLogMessageEvent = std::function<void(QObject* Sender, int Icon, bool UpdateLast, const QString& aMsg)>;

class TData : public QObject {
    Q_OBJECT
public:
    explicit TData(QObject* parent = nullptr);

    const TLogMessageEvent& OnLogMessage() const { return FOnLogMsg; }
    void setOnLogMessage(TLogMessageEvent v) { FOnLogMsg = std::move(v); }

    // Formats Msg with Args and passes it to OnLogMessage; with no handler nothing
    // happens, not even the formatting. Also the engine's log handler. A format text
    // that does not fit its arguments raises platform::EConvertError.
    void DoLogMessage(int MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args = {});
    // Logs Msg as an error and raises platform::Exception with the same text.
    [[noreturn]] void RapporteraFel(const QString& Msg, const platform::FmtArgs& Args = {});

    // "AutoGiro.log" in the work folder for that name; the folder is created when
    // missing (a failure is logged and the name returned all the same).
    QString StandardLogFile();

private:
    TLogMessageEvent FOnLogMsg;
};

} // namespace app
