#pragma once
// Standard error holds the program's own lines: what it answered without a display, what
// it could not write, an error nobody caught. Qt's notes about itself (a platform plugin
// that lacks a feature, its own "qt." categories) are left out; its critical and fatal
// messages and every message of the program pass.
#include <QString>
#include <QtGlobal>

namespace platform {

// Whether a message of this type, category and text reaches standard error.
bool IsProgramMessage(QtMsgType Type, const char* Category, const QString& Text);

// Installs the filter in front of the message handler in place (Qt's own, which writes
// to standard error).
void InstallProgramMessageFilter();

} // namespace platform
