// Standard error holds the program's own lines, not Qt's notes about itself.
#include "platform/QtMessages.h"

#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A category with the same name as the one Qt's XCB platform code logs under, so a message sent
// through it reaches the filter carrying that category.
Q_LOGGING_CATEGORY(lcXcb, "qt.qpa.xcb")

QStringList* captured = nullptr;

// The handler in place when the filter is installed: it appends each text it receives to the list
// `captured` points at, and drops texts while `captured` is null.
void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (captured)
        *captured << text;
}

TEST(ProgramMessages, QtsNotesAboutItselfAreLeftOutAndTheProgramsOwnPass)
{
    struct Case { QtMsgType type; const char* category; const char* text; bool passes; };
    // Texts that look like Qt's own pass when they come from the program, e.g. "This file does not
    // exist".
    const Case cases[] = {
        {QtWarningMsg, "default", "This plugin does not support propagateSizeHints()", false},
        {QtWarningMsg, "default", "This plugin does not support raise()", false},
        {QtWarningMsg, "default", "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", false},
        {QtWarningMsg, "qt.qpa.xcb", "QXcbConnection: XCB error: 3 (BadWindow)", false},
        {QtInfoMsg, "qt.text.font.db", "Populating font family aliases", false},
        {QtCriticalMsg, "qt.qpa.plugin", "Could not load the Qt platform plugin \"xcb\"", true},
        {QtWarningMsg, "default", "Ohanterat fel: Det finns ingen hjälpfil [AutoGiro.chm].", true},
        {QtInfoMsg, "default", "[bekräfta] Vill du spara? -> Nej", true},
        {QtWarningMsg, "default", "This file does not exist", true},
        {QtWarningMsg, nullptr, "Kan inte skriva loggfilen.", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProgramMessage(c.type, c.category, QString::fromUtf8(c.text)), c.passes) << c.text;

    // Installed in front of the handler in place.
    QStringList seen;
    // Set before anything is logged so nothing is missed. It is reset after the old handler is
    // back, so no later message writes into this ended local list.
    captured = &seen;
    // The returned handler is put back at the end, so later tests log as before.
    const QtMessageHandler before = qInstallMessageHandler(capture);
    InstallProgramMessageFilter();
    qWarning("This plugin does not support propagateSizeHints()");
    qCWarning(lcXcb) << "XCB error";
    qWarning().noquote() << QString::fromUtf8("Kan inte skriva loggfilen.");
    qInfo().noquote() << QString::fromUtf8("[Fel] Filen finns inte. -> OK");
    qInstallMessageHandler(before);
    captured = nullptr;
    // The plugin note and the XCB-category line are held back; only the program's two lines reach
    // `capture`, in the order sent.
    EXPECT_EQ(seen, QStringList({QString::fromUtf8("Kan inte skriva loggfilen."), QString::fromUtf8("[Fel] Filen finns inte. -> OK")}));
}

} // namespace
