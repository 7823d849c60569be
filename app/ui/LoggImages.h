#pragma once
// The six pictures of the log, indexed by the log message type (the type less 400 from
// 400 on): error, done, warning, information, indeterminate, message. They are the
// style's own standard pictures, so they follow the desktop's look.
#include <QIcon>
#include <QString>
#include <QStringList>

namespace app {

class TImageList {
public:
    TImageList(QStringList names, QList<QIcon> icons);

    int Count() const { return int(FIcons.size()); }
    // A null icon for an index outside the list.
    QIcon Icon(int index) const;
    QString Name(int index) const;

private:
    QStringList FNames;
    QList<QIcon> FIcons;
};

// The log pictures "messagebox_critical", "button_ok", "messagebox_warning", "info",
// "status_unknown", "messagebox_info"; made on the first call (a QApplication must exist).
const TImageList& LoggImages();

} // namespace app
