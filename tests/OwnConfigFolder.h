#pragma once
// Qt keeps state of its own (the file dialog's history and column widths) in the user's
// configuration folder: a test program keeps it in a temporary folder, made before the
// application object and removed after it.
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace testsupport {

class OwnConfigFolder {
public:
    OwnConfigFolder()
    {
        if (m_dir.isValid())
            setenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()).constData(), 1);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
