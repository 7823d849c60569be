#pragma once
// Qt's own dialogs in Swedish: the file dialog, the input box and the standard buttons
// say "Öppna", "Avbryt" and so on, as the users' own desktops do.
#include <QString>

class QCoreApplication;

namespace platform {

// Loads Qt's Swedish translation ("qt_sv" from Qt's translations folder, or from Folder
// when given) and installs it on the application. Where that catalogue is an older one
// that lacks texts today's Qt shows (the standard buttons, "Look in:" of the file
// dialog), those are supplied here. False when no catalogue could be loaded; the texts
// that are supplied here are Swedish all the same.
bool InstallSwedishQtTranslation(QCoreApplication& Application, const QString& Folder = {});

} // namespace platform
