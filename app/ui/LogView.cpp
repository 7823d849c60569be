#include "app/ui/LogView.h"

#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "app/ui/LoggImages.h"
#include "platform/SysUtils.h"
#include "foundation/WinUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>

namespace app {

namespace {

constexpr int kImageRole = Qt::UserRole;

const QString kTimeFormat = QStringLiteral("ddddd tt");

// Rows without a picture keep its place, so that every time stands in one column.
const QIcon& blankIcon()
{
    static const QIcon icon = [] {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }();
    return icon;
}

QString html(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

TLogView::TLogView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Tid"), QStringLiteral("Meddelande")});
    header()->resizeSection(0, 175);
    header()->resizeSection(1, 800);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));

    // Rows taken away by any means take LastItem with them.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { FLastItem = nullptr; });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parentIndex, int first, int last) {
                if (!FLastItem || parentIndex.isValid())
                    return;
                const int row = indexOfTopLevelItem(FLastItem);
                if (row >= first && row <= last)
                    FLastItem = nullptr;
            });
}

void TLogView::WriteMessage(int ImageIndex, bool UpdateLast, const QString& Msg)
{
    if (!UpdateLast || !FLastItem) {
        FLastItem = new QTreeWidgetItem(this);
        FLastItem->setData(0, kImageRole, -1);
    }
    // A row that cannot be drawn must not stop the process that logs it.
    try {
        const QIcon icon = LoggImages().Icon(ImageIndex);
        FLastItem->setIcon(0, icon.isNull() ? blankIcon() : icon);
        FLastItem->setData(0, kImageRole, icon.isNull() ? -1 : ImageIndex);
        if (!Msg.isEmpty()) {
            FLastItem->setText(0, platform::FormatDateTime(kTimeFormat, platform::Now()));
            FLastItem->setText(1, Msg);
        }
        scrollToItem(FLastItem);
    } catch (...) {
    }
}

void TLogView::ClearLog()
{
    clear();
    FLastItem = nullptr;
}

QString TLogView::TimeText(int Row) const
{
    const QTreeWidgetItem* item = topLevelItem(Row);
    return item ? item->text(0) : QString();
}

QString TLogView::MessageText(int Row) const
{
    const QTreeWidgetItem* item = topLevelItem(Row);
    return item ? item->text(1) : QString();
}

int TLogView::ImageIndex(int Row) const
{
    const QTreeWidgetItem* item = topLevelItem(Row);
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void TLogView::SaveToFile(const QString& FileName) const
{
    QStringList lines;
    platform::TextEncoding encoding = platform::TextEncoding::Ansi;
    QFile existing(FileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw platform::Exception(
                QStringLiteral("Kan inte öppna filen %1.\r\n%2").arg(FileName, existing.errorString()));
        const QByteArray bytes = existing.readAll();
        existing.close();
        lines = platform::SplitLines(platform::DecodeText(bytes, &encoding));
    }

    const bool asHtml = (QLatin1Char('.') + QFileInfo(FileName).suffix().toLower()).startsWith(QLatin1String(".htm"));
    const int rows = RowCount();
    lines.reserve(lines.size() + rows + 12);
    if (asHtml) {
        lines << QStringLiteral("<html>") << QStringLiteral("<body>")
              << QStringLiteral("<p><h1>%1</h1></p>").arg(html(QCoreApplication::applicationName()))
              << QStringLiteral("<p>") << QStringLiteral("<table>");
        for (int r = 0; r < rows; ++r)
            lines << QStringLiteral("<tr><td>%1</td><td> </td><td>%2</td></tr>").arg(html(TimeText(r)), html(MessageText(r)));
        lines << QStringLiteral("</table>") << QStringLiteral("</p>")
              << QStringLiteral("<p>Skapad: %1</p>").arg(html(platform::FormatDateTime(kTimeFormat, platform::Now())))
              << QStringLiteral("<p>Loggen sparades av %1. Tiderna är datorns lokala tid.</p>")
                     .arg(html(foundation::GetAppTitleAndVersion()))
              << QStringLiteral("</body>") << QStringLiteral("</html>");
    } else {
        for (int r = 0; r < rows; ++r)
            lines << TimeText(r) + QLatin1Char('\t') + MessageText(r);
    }

    QString text;
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size() + 2;
    text.reserve(total);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    platform::SaveBytesToFile(FileName, platform::EncodeText(text, encoding));
}

} // namespace app
