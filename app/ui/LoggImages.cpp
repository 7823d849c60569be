/*
 * Builds one shared list of six log pictures, taken from the application style's standard icons
 * and paired with names by position. The accessors return a null icon or an empty name for an
 * index outside the list.
 */
#include "app/ui/LoggImages.h"

#include <QApplication>
#include <QStyle>

namespace app {

TImageList::TImageList(QStringList names, QList<QIcon> icons) : FNames(std::move(names)), FIcons(std::move(icons)) {}

QIcon TImageList::Icon(int index) const
{
    return index >= 0 && index < FIcons.size() ? FIcons.at(index) : QIcon();
}

QString TImageList::Name(int index) const
{
    return index >= 0 && index < FNames.size() ? FNames.at(index) : QString();
}

const TImageList& LoggImages()
{
    // The lambda runs once, on the first call. Every later call returns the same list, so the
    // style's icons are read only once.
    static const TImageList images = [] {
        QStyle* style = QApplication::style();
        const QStyle::StandardPixmap pictures[] = {
            QStyle::SP_MessageBoxCritical, QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxWarning,
            QStyle::SP_FileDialogInfoView, QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxInformation,
        };
        QList<QIcon> icons;
        for (QStyle::StandardPixmap p : pictures)
            icons.append(style->standardIcon(p));
        // Names and pictures pair up by position. For example, index 0 is the critical message box
        // picture named messagebox_critical, and index 5 is the information picture.
        return TImageList({QStringLiteral("messagebox_critical"), QStringLiteral("button_ok"),
                           QStringLiteral("messagebox_warning"), QStringLiteral("info"),
                           QStringLiteral("status_unknown"), QStringLiteral("messagebox_info")},
                          icons);
    }();
    return images;
}

} // namespace app
