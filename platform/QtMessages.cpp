#include "platform/QtMessages.h"

namespace platform {

namespace {

// Qt's uncategorised notes on what its platform plugins and paths cannot do: they say
// nothing about the program's work ("This plugin does not support propagateSizeHints()"
// each time a window is laid out without a window system).
const QLatin1String kQtNotes[] = {
    QLatin1String("This plugin does not support "),
    QLatin1String("QStandardPaths: "),
};

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!IsProgramMessage(type, context.category, text))
        return;
    if (QtMessageHandler previous = previousHandler())
        previous(type, context, text);
}

} // namespace

bool IsProgramMessage(QtMsgType Type, const char* Category, const QString& Text)
{
    if (Type == QtCriticalMsg || Type == QtFatalMsg)
        return true;
    const QLatin1String category(Category ? Category : "default");
    if (category.startsWith(QLatin1String("qt.")))
        return false;
    if (category != QLatin1String("default"))
        return true;
    for (const QLatin1String note : kQtNotes)
        if (Text.startsWith(note))
            return false;
    return true;
}

void InstallProgramMessageFilter()
{
    const QtMessageHandler previous = qInstallMessageHandler(filterMessage);
    if (previous != filterMessage)
        previousHandler() = previous;
}

} // namespace platform
