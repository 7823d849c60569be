/*
 * Shows QAction tiles in groups under clickable headers. TShortcutsView keeps its own tiles in
 * FTiles and the open or closed state of each group in FCollapsed. rebuild() recreates every list
 * item from these whenever tiles or groups change. Each item carries kKindRole and kIndexRole: the
 * delegate reads them to draw a header or a tile, and ClickItem reads them to choose between
 * toggling a group and triggering the tile's action. AddTile connects each action's changed signal
 * to refreshTile, and paintEvent draws the logo under the items when LogoArea finds its corner
 * free.
 */
#include "app/ui/ShortcutsView.h"

#include "foundation/widgets/QarnUIUtils.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace app {

namespace {

// Item data roles. kKindRole tells a header from a tile. kIndexRole holds the group number for a
// header, or the tile's position in FTiles for a tile.
constexpr int kKindRole = Qt::UserRole;       // kHeader or kTile
constexpr int kIndexRole = Qt::UserRole + 1;  // group of a header, tile of a tile
constexpr int kHeader = 0;
constexpr int kTile = 1;

// Tile geometry in pixels: the side of the picture, the fixed tile width, and the padding around
// the picture and the text.
constexpr int kImageSize = 96;
constexpr int kTileWidth = 150;
constexpr int kPad = 6;

QString plainCaption(const QAction* action)
{
    // "&&" is a literal ampersand, a single one marks the accelerator.
    QString text = action ? action->text() : QString();
    // The \x01 placeholder protects escaped ampersands from the removal that follows. For example,
    // "A&&B &C" becomes "A\x01B &C", then "A\x01B C", then "A&B C".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Draws an item as a header or a tile according to its kKindRole. It keeps the view so it can read
// the view's width, spacing, enabled state and collapsed groups.
class TShortcutDelegate : public QStyledItemDelegate {
public:
    explicit TShortcutDelegate(TShortcutsView* view) : QStyledItemDelegate(view), FView(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics fm(option.font);
        if (index.data(kKindRole).toInt() == kHeader) {
            // As wide as the view, so that a header always starts a line of its own.
            const int width = FView->viewport()->width() - 2 * FView->spacing() - 2;
            return {qMax(kTileWidth, width), fm.height() + 2 * kPad};
        }
        // Room for the picture and two lines of text, with padding between them. With a line
        // spacing of 16 this gives 6 + 96 + 6 + 32 + 6 = 146 pixels.
        return {kTileWidth, kPad + kImageSize + kPad + 2 * fm.lineSpacing() + kPad};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Saving and restoring the painter keeps the pen, brush, font and antialiasing set for one
        // item from carrying over to the next item.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (index.data(kKindRole).toInt() == kHeader)
            paintHeader(p, option, index);
        else
            paintTile(p, option, index);
        p->restore();
    }

private:
    void paintHeader(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const QRect r = option.rect;
        const QColor colour = option.palette.color(QPalette::Active, QPalette::Link);
        const bool collapsed = FView->GroupCollapsed(index.data(kIndexRole).toInt());
        // The open or closed sign of the group.
        const QPointF c(r.left() + 8, r.center().y() + 0.5);
        QPainterPath sign;
        // A closed group gets a chevron pointing right; an open group gets one pointing down.
        if (collapsed) {
            sign.moveTo(c + QPointF(-2.5, -4.5));
            sign.lineTo(c + QPointF(2.5, 0));
            sign.lineTo(c + QPointF(-2.5, 4.5));
        } else {
            sign.moveTo(c + QPointF(-4.5, -2.5));
            sign.lineTo(c + QPointF(0, 2.5));
            sign.lineTo(c + QPointF(4.5, -2.5));
        }
        p->setPen(QPen(colour, 1.6));
        p->setBrush(Qt::NoBrush);
        p->drawPath(sign);

        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        const QRect textRect = r.adjusted(18, 0, 0, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        QRect used;
        // used receives the rectangle the text actually filled, which places the rule after it.
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text, &used);
        const int lineX = used.right() + 8;
        // The faint rule starts 8 pixels after the text and runs to 4 pixels short of the right
        // edge. It is drawn only when there is room for it.
        if (lineX < r.right() - 4) {
            QColor line = colour;
            line.setAlpha(90);
            p->setPen(QPen(line, 1));
            p->drawLine(QPointF(lineX, r.center().y() + 0.5), QPointF(r.right() - 4, r.center().y() + 0.5));
        }
    }

    void paintTile(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const QRect r = option.rect.adjusted(1, 1, -1, -1);
        // Both the item and the view must be enabled, so disabling the whole view greys every
        // tile.
        const bool enabled = (option.state & QStyle::State_Enabled) && FView->isEnabled();
        const bool hot = enabled && (option.state & QStyle::State_MouseOver);
        // The selection stays as visible when the view loses focus.
        QColor mark = option.palette.color(QPalette::Active, QPalette::Highlight);
        // A selected tile gets a fill at alpha 70 plus an outline. A hovered tile gets only a
        // lighter fill at alpha 30, with no outline.
        if (option.state & QStyle::State_Selected) {
            mark.setAlpha(70);
            p->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), 1));
            p->setBrush(mark);
            p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        } else if (hot) {
            mark.setAlpha(30);
            p->setPen(Qt::NoPen);
            p->setBrush(mark);
            p->drawRoundedRect(r, 4, 4);
        }

        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // The picture is centred across the tile, and its top sits one pixel above the padding.
        const QRect iconRect(r.center().x() - kImageSize / 2, r.top() + kPad - 1, kImageSize, kImageSize);
        icon.paint(p, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);

        // The text has no ground of its own: the logo shows through.
        QFont font = option.font;
        // A hovered caption is underlined, like a link.
        font.setUnderline(hot);
        p->setFont(font);
        p->setPen(option.palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        // The caption starts one padding below the picture, 4 pixels in from each side, and runs
        // to the bottom of the tile.
        const QRect textRect(r.left() + 4, iconRect.bottom() + kPad, r.width() - 8, r.bottom() - iconRect.bottom() - kPad);
        p->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                    index.data(Qt::DisplayRole).toString());
    }

    // The view that owns this delegate as its parent.
    TShortcutsView* FView;
};

} // namespace

const TImageList& ShortCutImages()
{
    static const TImageList images = [] {
        const QStringList names = {
            QStringLiteral("Autogirounderlag"), QStringLiteral("Inbetalningar"), QStringLiteral("Medgivande_fraga"),
            QStringLiteral("Medgivande_svar"), QStringLiteral("Bankens hemsida"), QStringLiteral("Medgivande via hemsida"),
            QStringLiteral("BGC"), QStringLiteral("Filmapp"), QStringLiteral("Medgivanden via inetbank"),
            QStringLiteral("Manual PDF"),
        };
        QList<QIcon> icons;
        for (const QString& name : names) {
            // Each name doubles as its resource file name under :/shortcuts/.
            const QPixmap picture(QStringLiteral(":/shortcuts/") + name);
            // Adding a null icon for a missing picture keeps the names and the pictures at the
            // same indexes.
            icons.append(picture.isNull() ? QIcon() : QIcon(picture));
        }
        return TImageList(names, icons);
    }();
    return images;
}

TShortcutsView::TShortcutsView(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::ListMode);
    // Left-to-right flow with wrapping lays tiles out in rows that break at the view's width.
    // Adjust lays the rows out again on each resize, so headers pick up their new full width from
    // sizeHint.
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows wrap, so a horizontal scroll bar is never needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(kImageSize, kImageSize));
    setItemDelegate(new TShortcutDelegate(this));
    // Mouse tracking sends mouseMoveEvent without a pressed button, which sets the hand cursor.
    // WA_Hover gives the delegate State_MouseOver.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // Mouse clicks go through here; keyboard presses reach ClickItem through keyPressEvent.
    connect(this, &QListWidget::itemClicked, this, &TShortcutsView::ClickItem);
}

void TShortcutsView::SetGroups(const QStringList& Headers)
{
    FGroups = Headers;
    // Every group given here starts open. rebuild adds states for tile groups beyond the headers.
    FCollapsed.assign(size_t(Headers.size()), false);
    rebuild();
}

void TShortcutsView::ClearTiles()
{
    FTiles.clear();
    rebuild();
}

void TShortcutsView::AddTile(QAction* Action, int ImageIndex, int Group)
{
    // The item stays null until rebuild creates it.
    FTiles.push_back({Action, ImageIndex, Group, nullptr});
    if (Action) {
        // Removing earlier connections of this action to the view gives each action a single
        // handler, however many tiles use it. That handler refreshes every tile of the action.
        disconnect(Action, SIGNAL(changed()), this, nullptr);
        connect(Action, &QAction::changed, this, [this, Action] {
            for (TTile& tile : FTiles)
                if (tile.Action == Action)
                    refreshTile(tile);
        });
    }
    // Every tile added rebuilds the whole list.
    rebuild();
}

QAction* TShortcutsView::TileAction(int Tile) const
{
    // The QPointer yields null once the action is destroyed.
    return Tile >= 0 && Tile < TileCount() ? FTiles[size_t(Tile)].Action.data() : nullptr;
}

QString TShortcutsView::TileCaption(int Tile) const
{
    // The caption comes from the list item, so its accelerator ampersands are already stripped by
    // plainCaption.
    const QListWidgetItem* item = TileItem(Tile);
    return item ? item->text() : QString();
}

int TShortcutsView::TileGroup(int Tile) const
{
    return Tile >= 0 && Tile < TileCount() ? FTiles[size_t(Tile)].Group : -1;
}

int TShortcutsView::TileImageIndex(int Tile) const
{
    return Tile >= 0 && Tile < TileCount() ? FTiles[size_t(Tile)].ImageIndex : -1;
}

QListWidgetItem* TShortcutsView::TileItem(int Tile) const
{
    return Tile >= 0 && Tile < TileCount() ? FTiles[size_t(Tile)].Item : nullptr;
}

bool TShortcutsView::GroupCollapsed(int Group) const
{
    // Any group outside FCollapsed counts as open.
    return Group >= 0 && size_t(Group) < FCollapsed.size() && FCollapsed[size_t(Group)];
}

void TShortcutsView::SetGroupCollapsed(int Group, bool Collapsed)
{
    if (Group < 0)
        return;
    // A group beyond the known ones extends FCollapsed; the states in between start open.
    if (size_t(Group) >= FCollapsed.size())
        FCollapsed.resize(size_t(Group) + 1, false);
    FCollapsed[size_t(Group)] = Collapsed;
    // Only the group's tiles are hidden. Its header stays visible, so it can be clicked to reopen
    // the group.
    for (const TTile& tile : FTiles)
        if (tile.Group == Group && tile.Item)
            setRowHidden(row(tile.Item), Collapsed);
    // sizeHint skips hidden rows, so collapsing or opening a group changes the room the view asks
    // for.
    updateGeometry();
    viewport()->update();
}

void TShortcutsView::ClickItem(QListWidgetItem* Item)
{
    if (!Item || !isEnabled())
        return;
    // For a header this is the group number; for a tile it is the index into FTiles.
    const int index = Item->data(kIndexRole).toInt();
    if (Item->data(kKindRole).toInt() == kHeader) {
        SetGroupCollapsed(index, !GroupCollapsed(index));
        return;
    }
    QAction* action = TileAction(index);
    // A disabled action and an item without ItemIsEnabled each block the trigger.
    if (action && action->isEnabled() && (Item->flags() & Qt::ItemIsEnabled))
        action->trigger();
}

void TShortcutsView::rebuild()
{
    // Painting is held off while every item is cleared and recreated. Afterwards the earlier
    // update state is restored rather than forced on.
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    clear();
    // The group count is the larger of the header count and the highest tile group + 1. For
    // example, 2 headers and a tile in group 3 give 4 groups; group 3's header text is then empty,
    // from FGroups.value.
    int groups = int(FGroups.size());
    for (const TTile& tile : FTiles)
        groups = qMax(groups, tile.Group + 1);
    if (FCollapsed.size() < size_t(groups))
        FCollapsed.resize(size_t(groups), false);
    for (int g = 0; g < groups; ++g) {
        bool headerMade = false;
        for (size_t t = 0; t < FTiles.size(); ++t) {
            TTile& tile = FTiles[t];
            if (tile.Group != g)
                continue;
            // A header is made only when the group has at least one tile, so an empty group shows
            // nothing at all.
            if (!headerMade) {
                auto* header = new QListWidgetItem(FGroups.value(g), this);
                header->setData(kKindRole, kHeader);
                header->setData(kIndexRole, g);
                // A header is enabled, so clicks reach it, but it is not selectable.
                header->setFlags(Qt::ItemIsEnabled);
                headerMade = true;
            }
            tile.Item = new QListWidgetItem(this);
            tile.Item->setData(kKindRole, kTile);
            // Tiles appear ordered by group, and within a group in the order they were added.
            // kIndexRole still stores the FTiles position, which TileAction needs.
            tile.Item->setData(kIndexRole, int(t));
            tile.Item->setIcon(ShortCutImages().Icon(tile.ImageIndex));
            refreshTile(tile);
            // The tile just appended is the last row. Headers are never hidden.
            setRowHidden(count() - 1, FCollapsed[size_t(g)]);
        }
    }
    setUpdatesEnabled(wasEnabled);
    updateGeometry();   // the room the tiles need changed
}

void TShortcutsView::refreshTile(TTile& tile)
{
    // Before rebuild has made the tile's item, there is nothing to refresh.
    if (!tile.Item)
        return;
    tile.Item->setText(plainCaption(tile.Action));
    tile.Item->setToolTip(tile.Action ? tile.Action->toolTip() : QString());
    const bool enabled = tile.Action && tile.Action->isEnabled();
    // A tile with no action, or with a disabled action, gets no flags. The delegate greys it,
    // ClickItem ignores it, and the cursor stays plain over it.
    tile.Item->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
}

void TShortcutsView::paintEvent(QPaintEvent* event)
{
    // The logo is painted before the base class paints the items, so the tiles lie on top of it.
    if (!LogoArea().isEmpty()) {
        // The logo lies under the tiles and moves with them when the view scrolls.
        QPainter painter(viewport());
        foundation::DrawLogo(painter, viewport()->rect(), QPoint(horizontalOffset(), verticalOffset()));
    }
    QListWidget::paintEvent(event);
}

QRect TShortcutsView::LogoArea() const
{
    const QRect logo = foundation::LogoRect(viewport()->rect(), QPoint(horizontalOffset(), verticalOffset()));
    // In a small window the corner is taken by tiles: the logo gives way.
    for (int i = 0; i < count(); ++i)
        if (!isRowHidden(i) && visualItemRect(item(i)).intersects(logo))
            return {};
    return logo;
}

QSize TShortcutsView::sizeHint() const
{
    // The list gives every item its spacing on each side.
    QStyleOptionViewItem option;
    // The option carries the view's own font, which the delegate uses for its text heights.
    initViewItemOption(&option);
    // Spacing applies on both sides of an item. With spacing 4, each item takes 8 more pixels each
    // way.
    const int around = 2 * spacing();
    int height = 0;
    int width = 0;
    int inRow = 0;
    for (int i = 0; i < count(); ++i) {
        if (isRowHidden(i))
            continue;
        const QModelIndex index = model()->index(i, 0);
        const QSize size = itemDelegate()->sizeHint(option, index);
        // A header takes a row of its own and ends the current row of tiles.
        if (index.data(kKindRole).toInt() == kHeader) {
            height += size.height() + around;
            inRow = 0;
            continue;
        }
        // Only the first tile of a row adds the row's height.
        if (inRow++ == 0)
            height += size.height() + around;
        // For example, 3 tiles in a group with spacing 4 need 3 × (150 + 8) = 474 pixels.
        width = qMax(width, inRow * (size.width() + around));
    }
    // One spacing more below: laid out again while disabled (a process runs), the list
    // starts a little lower.
    const int frame = 2 * frameWidth();
    // The width always includes the vertical scroll bar, whether it is shown or not.
    return {width + frame + verticalScrollBar()->sizeHint().width(), height + around + frame};
}

void TShortcutsView::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Space act as a click on the current item, so a header toggles too. The
    // event is accepted, so the base class does not handle it.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        ClickItem(currentItem());
        event->accept();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

void TShortcutsView::mouseMoveEvent(QMouseEvent* event)
{
    const QListWidgetItem* item = itemAt(event->position().toPoint());
    // Enabled headers count as well as tiles, so the cursor turns into a hand over both.
    const bool hand = item && (item->flags() & Qt::ItemIsEnabled);
    if (hand)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QListWidget::mouseMoveEvent(event);
}

void TShortcutsView::leaveEvent(QEvent* event)
{
    // mouseMoveEvent does not run once the mouse has left the view, so the cursor is reset here.
    viewport()->unsetCursor();
    QListWidget::leaveEvent(event);
}

} // namespace app
