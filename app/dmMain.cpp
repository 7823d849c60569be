/*
 * Maps log message types to a picture index and a bring-to-front flag, and sends each formatted
 * message through TData's single log handler. Errors are logged and then raised, and the standard
 * log file's folder is created when it is missing.
 */
#include "dmMain.h"

#include "SysUtils.h"
#include "WinUtil.h"

#include <QDir>

namespace app {

namespace {
const QString kLogFileName = QStringLiteral("AutoGiro.log");
} // namespace

LogMessageStyle LogMessageStyleOf(int msgType)
{
    // Example: type 402 gives index 2 and brings the log to the front; type 399 gives index 399,
    // outside the 0..5 pictures, so -1 and no bring-to-front.
    const int index = msgType >= kLogBringToFront ? msgType - kLogBringToFront : msgType;
    return {index >= 0 && index < kLogImageCount ? index : -1,
            msgType == kLogError || msgType == kLogWarning || msgType >= kLogBringToFront};
}

TData::TData(QObject* parent) : QObject(parent) {}

void TData::DoLogMessage(int MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args)
{
    if (!FOnLogMsg)
        return;
    const QString text = platform::Format(Msg, Args);
    FOnLogMsg(this, MsgType, UpdateLastMsg, text);
}

void TData::RapporteraFel(const QString& Msg, const platform::FmtArgs& Args)
{
    DoLogMessage(kLogError, false, Msg, Args);
    // The text is formatted again here, so the exception carries it even when no handler is set
    // and DoLogMessage returned without formatting.
    throw platform::Exception(platform::Format(Msg, Args));
}

QString TData::StandardLogFile()
{
    const QString folder = platform::IncludeTrailingPathDelimiter(foundation::GetWorkFolder(kLogFileName, false));
    if (!QDir().mkpath(folder))
        DoLogMessage(kLogError, false, QStringLiteral("%s: Problem uppstod när mappen \"%s\" skulle skapas."),
                     {QStringLiteral("GetStdLogFile"), folder});
    return folder + kLogFileName;
}

} // namespace app
