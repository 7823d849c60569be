#include "app/ui/LogView.h"

#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "app/ui/LoggImages.h"
#include "platform/SysUtils.h"
#include "foundation/WinUtil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>

#include <cmath>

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

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

QString LogRowText(const QString& Msg)
{
    const qsizetype n = Msg.size();
    qsizetype i = 0;
    while (i < n && !isControl(Msg.at(i).unicode()) && !isLineBreak(Msg.at(i).unicode()))
        ++i;
    if (i == n)
        return Msg;   // the common case: nothing to do

    QString out = Msg.left(i);
    out.reserve(n + 8);
    while (i < n) {
        const char16_t c = Msg.at(i).unicode();
        if (isLineBreak(c)) {
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            while (i < n && (isLineBreak(Msg.at(i).unicode()) || Msg.at(i) == QLatin1Char(' ')))
                ++i;
            if (!out.isEmpty() && i < n)
                out += QString::fromUtf8(" \u00b6 ");
            continue;
        }
        if (isControl(c))
            out += QStringLiteral("\\x") + QString::number(uint(c), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += QChar(c);
        ++i;
    }
    return out;
}

TLogView::TLogView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Tid"), QStringLiteral("Meddelande")});
    header()->resizeSection(0, 175);
    header()->resizeSection(1, 800);
    // The messages take the window's width, however wide it is made.
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));

    FClock.start();
    FLayoutTimer.setSingleShot(true);
    connect(&FLayoutTimer, &QTimer::timeout, this, [this] {
        doItemsLayout();
        if (FLastItem)
            scrollToItem(FLastItem);
    });

    // Rows taken away by any means take LastItem with them.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        FLastItem = nullptr;
        FFileRows = 0;
        FLastRowSize = -1;
        FRewriteLastRow = false;
    });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parentIndex, int first, int last) {
                if (parentIndex.isValid())
                    return;
                // Which line a later row would rewrite is no longer known.
                FLastRowSize = -1;
                FRewriteLastRow = false;
                if (last < FFileRows)
                    FFileRows -= last - first + 1;
                else if (first < FFileRows)
                    FFileRows = first;
                if (!FLastItem)
                    return;
                const int row = indexOfTopLevelItem(FLastItem);
                if (row >= first && row <= last)
                    FLastItem = nullptr;
            });
}

TLogView::~TLogView()
{
    // The tree's own destructor removes the rows through the model: nothing of this
    // class may hear of it any more.
    disconnect(model(), nullptr, this, nullptr);
    FinishLogFile();
}

void TLogView::doItemsLayout()
{
    const qint64 wait = FNextLayoutAt - FClock.elapsed();
    if (wait > 0) {
        if (!FLayoutTimer.isActive())
            FLayoutTimer.start(int(qMin<qint64>(wait, 60000)));
        return;
    }
    FLayoutTimer.stop();
    const qint64 start = FClock.elapsed();
    QTreeWidget::doItemsLayout();
    const qint64 end = FClock.elapsed();
    // Qt lays out every row each time: on a log of a hundred thousand rows that is
    // milliseconds per turn, so the view waits thirty times as long before the next
    // one. A long run still sees its log move several times a second.
    FNextLayoutAt = end + 30 * (end - start);
}

void TLogView::scheduleTurn()
{
    if (FTurnPending)
        return;
    FTurnPending = true;
    QMetaObject::invokeMethod(this, &TLogView::endOfTurn, Qt::QueuedConnection);
}

void TLogView::endOfTurn()
{
    FTurnPending = false;
    if (!FLastItem)
        return;
    // A hidden view is laid out and scrolled when it is shown, not now.
    if (!isVisible()) {
        FScrollWhenShown = true;
        return;
    }
    scrollToItem(FLastItem);
}

void TLogView::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    // Rows that came while the page was hidden (an action started from the shortcuts)
    // are followed as soon as it shows; a view scrolled by hand stays where it was
    // while none came.
    if (std::exchange(FScrollWhenShown, false))
        scheduleTurn();
}

QStringList TLogView::rowLines(int From, int To) const
{
    QStringList lines;
    lines.reserve(To - From);
    for (int r = From; r < To; ++r)
        lines << TimeText(r) + QLatin1Char('\t') + MessageText(r);
    return lines;
}

void TLogView::writeRows()
{
    try {
        appendRows();
    } catch (const platform::Exception& e) {
        FFileError = e.message();
        throw;
    }
    FFileError.clear();
}

void TLogView::appendRows()
{
    const int rows = RowCount();
    if (!LogFileName || FFileRows >= rows)
        return;
    const QString preferred = PreferredLogFileName ? PreferredLogFileName() : QString();
    const bool known = !preferred.isEmpty() && FFile.IsOpen() && FFile.FileName() == preferred && FFile.StillNamed();
    if (!known && FFile.Open(LogFileName())) {
        // Another file under the name, or the first: nothing of it is known.
        FLastRowSize = -1;
        FEncoding.reset();
    }
    if (!FEncoding) {
        const QByteArray head = FFile.Head(3);
        if (!head.isEmpty())
            FEncoding = platform::EncodingOfMark(head);
    }
    for (int r = FFileRows; r < rows; ++r) {
        const QString line = TimeText(r) + QLatin1Char('\t') + MessageText(r) + QLatin1String("\r\n");
        // A new file is begun as a whole log saved at once would be.
        const QByteArray bytes =
            FEncoding ? platform::EncodeTextToAppend(line, *FEncoding) : platform::EncodeText(line);
        const bool rewrite = std::exchange(FRewriteLastRow, false) && FLastRowSize >= 0;
        const qint64 last = std::exchange(FLastRowSize, -1);
        if (rewrite)
            FFile.RewriteLast(last, bytes);
        else
            FFile.Append(bytes);
        if (!FEncoding)
            FEncoding = platform::EncodingOfMark(bytes.left(3));
        FLastRowSize = bytes.size();
        FFileRows = r + 1;
        FFailureTold = false;
    }
}

void TLogView::WriteLogFile()
{
    try {
        writeRows();
    } catch (const platform::Exception&) {
        FFailureTold = true;
        throw;
    }
}

void TLogView::FinishLogFile(const QString& aShown)
{
    try {
        writeRows();
    } catch (const platform::Exception& e) {
        if (!FFailureTold && !aShown.contains(e.message()))
            qWarning().noquote() << e.message();
        FFailureTold = true;
    }
}

// Rows come by the thousand a second: a second's text is made once.
const QString& TLogView::timeText(platform::TDateTime now)
{
    int h, mi, s, ms;
    platform::DecodeTime(now, h, mi, s, ms);
    const qint64 second = qint64(std::floor(now)) * 86400 + h * 3600 + mi * 60 + s;
    const std::uint64_t generation = platform::formatSettingsGeneration();
    if (FTimeText.isNull() || second != FTimeSecond || generation != FTimeGeneration) {
        FTimeText = platform::FormatDateTime(kTimeFormat, now);
        FTimeSecond = second;
        FTimeGeneration = generation;
    }
    return FTimeText;
}

void TLogView::WriteMessage(int ImageIndex, bool UpdateLast, const QString& Msg)
{
    if (!UpdateLast || !FLastItem) {
        FLastItem = new QTreeWidgetItem(this);
        FLastItem->setData(0, kImageRole, -1);
    } else if (!Msg.isEmpty() && FFileRows == RowCount()) {
        // The last row is in the file already: its new text takes the place of its line.
        --FFileRows;
        FRewriteLastRow = true;
    }
    // A row that cannot be drawn must not stop the process that logs it.
    try {
        const QIcon icon = LoggImages().Icon(ImageIndex);
        FLastItem->setIcon(0, icon.isNull() ? blankIcon() : icon);
        FLastItem->setData(0, kImageRole, icon.isNull() ? -1 : ImageIndex);
        if (!Msg.isEmpty()) {
            FLastItem->setText(0, timeText(platform::Now()));
            FLastItem->setText(1, LogRowText(Msg));
        }
    } catch (...) {
    }
    scheduleTurn();
    try {
        writeRows();
    } catch (const platform::Exception&) {
        // The row waits for the next write; the action's end tells the failure.
    }
}

void TLogView::ClearLog()
{
    FinishLogFile();
    clear();
    FLastItem = nullptr;
    FFileRows = 0;
    FLastRowSize = -1;
    FRewriteLastRow = false;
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
        lines << rowLines(0, rows);
    }

    platform::SaveBytesToFile(FileName, platform::EncodeText(platform::JoinLines(lines), encoding));
}

} // namespace app
