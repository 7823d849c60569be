#pragma once
// The first page of the main window: big tiles for the common tasks, in collapsible
// groups, with the program's logo behind them. A click on a tile runs its action.
#include "app/ui/LoggImages.h"

#include <QListWidget>
#include <QPointer>
#include <vector>

class QAction;

namespace app {

// The tile pictures (96 by 96) in index order: "Autogirounderlag", "Inbetalningar",
// "Medgivande_fraga", "Medgivande_svar", "Bankens hemsida", "Medgivande via hemsida", "BGC",
// "Filmapp", "Medgivanden via inetbank", "Manual PDF". A program without the pictures among
// its resources gets null icons.
const TImageList& ShortCutImages();

class TShortcutsView : public QListWidget {
    Q_OBJECT
public:
    explicit TShortcutsView(QWidget* parent = nullptr);

    // The headers of the groups, by group index.
    void SetGroups(const QStringList& Headers);
    QStringList Groups() const { return FGroups; }

    // Removes every tile.
    void ClearTiles();
    // Adds a tile at the end of its group: the action's caption, the picture ImageIndex of
    // ShortCutImages, the action as what a click runs. The tile is greyed while its
    // action is disabled.
    void AddTile(QAction* Action, int ImageIndex, int Group);

    int TileCount() const { return int(FTiles.size()); }
    QAction* TileAction(int Tile) const;
    QString TileCaption(int Tile) const;
    int TileGroup(int Tile) const;
    int TileImageIndex(int Tile) const;
    // The row of the tile in the list, in the order it is shown.
    QListWidgetItem* TileItem(int Tile) const;

    bool GroupCollapsed(int Group) const;
    void SetGroupCollapsed(int Group, bool Collapsed);

    // Runs the action of the tile the item stands for; a header opens or closes its
    // group. Nothing for a greyed tile.
    void ClickItem(QListWidgetItem* Item);

    // Where the logo is drawn, in the viewport: its lower right corner, moving with the
    // tiles; empty when tiles take that corner (a small window) or there is no logo.
    QRect LogoArea() const;

    // Room for every tile with its label at once: the largest group in one row, the
    // groups under each other.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TTile {
        QPointer<QAction> Action;
        int ImageIndex = -1;
        int Group = 0;
        QListWidgetItem* Item = nullptr;
    };
    void rebuild();
    void refreshTile(TTile& tile);

    QStringList FGroups;
    std::vector<bool> FCollapsed;
    std::vector<TTile> FTiles;
};

} // namespace app
