/*
 * Shows any text file in a read-only grid, one character per cell, and highlights a rectangle of
 * columns and rows held by four spin boxes. TFixedWidthFileModel keeps the lines and a 1-based
 * inclusive rectangle. The window loads files into the model, pushes the spin-box values into it
 * through ApplySelection, and copies the model's selection text on Ctrl+C or the copy action.
 * Choosing a layout, or moving to another row of the field grid, sets the column spin boxes from
 * the current field's StartPos and EndPos, and clicking a file line sets both row spin boxes to
 * that line. Every spin-box change reaches the model exactly once, either through valueChanged or,
 * with those signals blocked, through setEdits.
 */
#include "app/ui/frmFWEditor.h"

#include "ui_frmFWEditor.h"

#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "platform/Ansi.h"
#include "platform/DataSetModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPalette>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

namespace app {

namespace {

// The grid's font is designed two points larger than the form's; it keeps that
// difference to whatever font the desktop gives the form.
constexpr int kGridFontSizeDiff = 2;
// How far the up-down arrows go: columns and the first row to 100, the last row to 10000;
// further when the file is wider or longer.
constexpr int kEditLimit = 100;
// Only RowEndEdit gets this larger range, so a highlight can span many lines even before a file is
// loaded.
constexpr int kRowEndLimit = 10000;

} // namespace

// --- The file as a grid ------------------------------------------------------------------

void TFixedWidthFileModel::SetLines(QStringList Lines)
{
    // The column count is the longest line's length, so shorter lines leave empty cells on their
    // right: lines "ab" and "abcd" give four columns, and Cell(3, 1) is empty.
    int width = 0;
    for (const QString& line : Lines)
        width = std::max(width, int(line.size()));
    // Views re-read both counts after endResetModel, so FLines and FWidth must both change inside
    // the reset; the width is computed beforehand so the reset stays short.
    beginResetModel();
    FLines = std::move(Lines);
    FWidth = width;
    endResetModel();
}

QString TFixedWidthFileModel::Cell(int Column, int Row) const
{
    // Both arguments are 1-based; zero, negative, or a row past the last line gives an empty text
    // instead of an out-of-range access.
    if (Row < 1 || Row > FLines.size() || Column < 1)
        return {};
    const QString& line = FLines.at(Row - 1);
    // A position past this line's own end is also empty: line "AB" at Column 3 gives "".
    return Column <= line.size() ? QString(line.at(Column - 1)) : QString();
}

void TFixedWidthFileModel::SetSelection(int ColStart, int ColEnd, int RowStart, int RowEnd)
{
    // The corners are normalised, so ColStart 7 with ColEnd 3 stores FLeft 3 and FRight 7; the
    // spin boxes may therefore cross.
    FLeft = std::min(ColStart, ColEnd);
    FRight = std::max(ColStart, ColEnd);
    FTop = std::min(RowStart, RowEnd);
    FBottom = std::max(RowStart, RowEnd);
    // Any cell's colours may change, so the whole grid is announced; with no lines or zero width
    // no valid index exists, and the rectangle is only stored.
    if (!FLines.isEmpty() && FWidth > 0)
        emit dataChanged(index(0, 0), index(int(FLines.size()) - 1, FWidth - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

bool TFixedWidthFileModel::IsSelected(int Column, int Row) const
{
    // All four bounds are inclusive; positions outside the file can count as selected, but they
    // have no cells to paint.
    return Column >= FLeft && Column <= FRight && Row >= FTop && Row <= FBottom;
}

// Walks the stored rectangle, not the file: rows 1–3 of a two-line file give the two lines' slices
// and then a bare CR LF, and columns past a line's end add nothing.
QString TFixedWidthFileModel::SelectionText() const
{
    QString text;
    for (int row = FTop; row <= FBottom; ++row) {
        for (int column = FLeft; column <= FRight; ++column)
            text += Cell(column, row);
        text += QStringLiteral("\r\n");
    }
    return text;
}

int TFixedWidthFileModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows and columns, as Qt's table-model contract
    // expects.
    return parent.isValid() ? 0 : int(FLines.size());
}

int TFixedWidthFileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FWidth;
}

QVariant TFixedWidthFileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Model indexes are 0-based and the helpers 1-based; this conversion is the only bridge
    // between them.
    const int column = index.column() + 1;
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return Cell(column, row);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The highlight colours are read from the application palette at each call, so palette
        // changes show at the next repaint; unselected cells return no value and keep the view's
        // defaults.
        return IsSelected(column, row) ? QVariant(QApplication::palette().brush(QPalette::Highlight)) : QVariant();
    case Qt::ForegroundRole:
        return IsSelected(column, row) ? QVariant(QApplication::palette().brush(QPalette::HighlightedText)) : QVariant();
    default:
        return {};
    }
}

QVariant TFixedWidthFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Both headers show section + 1, so header 1 is the first character position or the first
    // line; other roles fall back to the base class.
    if (role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// --- The window --------------------------------------------------------------------------

TFixedWithEditWindow::TFixedWithEditWindow(TData* Data, QWidget* parent)
    : QDialog(parent)
    , OpenDialog(TFileDialog::fdOpen, QString())
    , ui(std::make_unique<Ui::TFixedWithEditWindow>())
    , FData(Data)
    , FModel(new TFixedWidthFileModel(this))
    , FMenuBar(new QMenuBar(this))
    , FMaximizeTimer(new QTimer(this))
{
    // setupUi must run first; every later line reaches widgets and actions through ui.
    ui->setupUi(this);
    // A QDialog has no minimise or maximise buttons by default; this adds them.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    QMenu* file = FMenuBar->addMenu(QStringLiteral("&File"));
    file->addAction(ui->LoadFileToGrid);
    file->addAction(ui->CloseApp);
    QMenu* edit = FMenuBar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(ui->CopyGridSelectionA);
    // QDialog has no built-in menu bar, so the layout places it above the rest of the content.
    layout()->setMenuBar(FMenuBar);
    // Adding the actions to the window as well makes their shortcuts work in the dialog, not only
    // through the menus.
    addActions({ui->LoadFileToGrid, ui->CloseApp, ui->CopyGridSelectionA});
    // Loading goes through guarded, so a read failure ends in a message box and the event loop
    // never sees the exception.
    connect(ui->LoadFileToGrid, &QAction::triggered, this, [this] { guarded([this] { LoadFileToGridExecute(); }); });
    connect(ui->CloseApp, &QAction::triggered, this, &QDialog::accept);
    connect(ui->CopyGridSelectionA, &QAction::triggered, this, &TFixedWithEditWindow::CopyGridSelectionToClipboard);

    ui->FileGrid->setModel(FModel);
    setGridFont();
    // View rows are 0-based, while FileGridClick takes line numbers, so a click on the top row
    // passes 1.
    connect(ui->FileGrid, &QTableView::clicked, this, [this](const QModelIndex& index) { FileGridClick(index.row() + 1); });

    // All four spin boxes start at 1, matching the model's default single cell (1, 1); any change
    // re-applies all four values.
    for (QSpinBox* e : {ui->ColStartEdit, ui->ColEndEdit, ui->RowStartEdit, ui->RowEndEdit}) {
        e->setRange(1, e == ui->RowEndEdit ? kRowEndLimit : kEditLimit);
        e->setValue(1);
        connect(e, &QSpinBox::valueChanged, this, [this] { ApplySelection(); });
    }

    // FDummy is an in-memory dataset with a 10-character Layout field and an integer RowType;
    // ChooseLayout writes the chosen layout into it.
    FDummy.SetName(QStringLiteral("Dummy"));
    FDummy.AddField(QStringLiteral("Layout"), platform::ftString, 10);
    FDummy.AddField(QStringLiteral("RowType"), platform::ftInteger);
    FDummy.CreateDataSet();

    // Without Data, the layout list and the field grid stay empty and unconnected, and FFieldModel
    // stays null.
    if (FData) {
        platform::TClientDataSet* layouts = FData->FilLayouter();
        // Each catalogue row becomes one list item that shows its Name and carries its Layout
        // value as item data, which ChooseLayout reads back.
        for (int row = 0; row < layouts->RecordCount(); ++row)
            ui->LayoutList->addItem(layouts->DisplayTextAt(row, layouts->FieldByName(QStringLiteral("Name"))->Index()),
                                    layouts->ValueAt(row, layouts->FieldByName(QStringLiteral("Layout"))->Index()));
        // The list starts with nothing chosen; activated fires only on a user's choice, so this
        // call does not run ChooseLayout.
        ui->LayoutList->setCurrentIndex(-1);
        connect(ui->LayoutList, &QComboBox::activated, this, &TFixedWithEditWindow::ChooseLayout);

        FFieldModel = new platform::TDataSetModel(FData->FilLayoutdetaljer(), this);
        FFieldModel->setReadOnly(true);
        FFieldModel->setColumns({{QStringLiteral("RowType"), {}},
                                 {QStringLiteral("StartPos"), {}},
                                 {QStringLiteral("EndPos"), {}},
                                 {QStringLiteral("Name"), {}},
                                 {QStringLiteral("Description"), {}}});
        ui->FieldGrid->setModel(FFieldModel);
        ui->FieldGrid->horizontalHeader()->setStretchLastSection(true);
        // The view's current row and the dataset's current row follow each other in both
        // directions.
        connect(ui->FieldGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    if (current.isValid())
                        FFieldModel->setCurrentRow(current.row());
                });
        connect(FFieldModel, &platform::TDataSetModel::currentRowChanged, this, [this](int row) {
            // The view is moved only when it differs, so a change that started in the view does
            // not set the view again and loop.
            if (row >= 0 && ui->FieldGrid->currentIndex().row() != row)
                ui->FieldGrid->setCurrentIndex(FFieldModel->index(row, 0));
            // Every change of the current field row, wherever it came from, refreshes the column
            // spin boxes.
            fieldRowChanged();
        });
    }

    // Restoring the window has no lasting effect: it is maximized again at once.
    FMaximizeTimer->setInterval(10);
    // showEvent starts the timer and nothing here stops it, so every 10 ms the window is put back
    // to maximised.
    connect(FMaximizeTimer, &QTimer::timeout, this, [this] {
        if (!(windowState() & Qt::WindowMaximized))
            setWindowState(windowState() | Qt::WindowMaximized);
    });

    // Filtering the dialog and every child that exists at this point lets eventFilter see Ctrl+C
    // before the focused widget; widgets created later are not filtered.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Pushes the spin boxes' starting values into the model, so the two agree from the start.
    ApplySelection();
}

TFixedWithEditWindow::~TFixedWithEditWindow() = default;

QTableView* TFixedWithEditWindow::FileGrid() const { return ui->FileGrid; }
QTableView* TFixedWithEditWindow::FieldGrid() const { return ui->FieldGrid; }
QSpinBox* TFixedWithEditWindow::ColStartEdit() const { return ui->ColStartEdit; }
QSpinBox* TFixedWithEditWindow::ColEndEdit() const { return ui->ColEndEdit; }
QSpinBox* TFixedWithEditWindow::RowStartEdit() const { return ui->RowStartEdit; }
QSpinBox* TFixedWithEditWindow::RowEndEdit() const { return ui->RowEndEdit; }
QComboBox* TFixedWithEditWindow::LayoutList() const { return ui->LayoutList; }
QAction* TFixedWithEditWindow::LoadFileToGridAction() const { return ui->LoadFileToGrid; }
QAction* TFixedWithEditWindow::CopyGridSelectionA() const { return ui->CopyGridSelectionA; }

void TFixedWithEditWindow::setGridFont()
{
    QFont font(QStringLiteral("Courier New"));
    // The TypeWriter hint makes any fallback fixed-pitch as well when the named family is missing,
    // so columns stay aligned with the characters.
    font.setStyleHint(QFont::TypeWriter);
    // pointSize() is -1 for a pixel-sized font; the max keeps the result at 1 point or more.
    font.setPointSize(std::max(1, QApplication::font().pointSize() + kGridFontSizeDiff));
    ui->FileGrid->setFont(font);
    const QFontMetrics metrics(font);
    // Every row and column has the same fixed size: nothing is measured per line.
    QHeaderView* rows = ui->FileGrid->verticalHeader();
    QHeaderView* columns = ui->FileGrid->horizontalHeader();
    // A minimum of 1 keeps the style's own minimum section size from enlarging the fixed sizes set
    // below.
    rows->setMinimumSectionSize(1);
    columns->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    // A tall glyph and a descending glyph, plus 8 pixels of padding, give one height that fits
    // every line.
    rows->setDefaultSectionSize(metrics.boundingRect(QStringLiteral("Wg")).height() + 8);
    // Four digits' width lets a column header up to 9999 fit over a single-character column.
    columns->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("9999")));
}

void TFixedWithEditWindow::guarded(const std::function<void()>& Handler)
{
    try {
        // Any exception type is caught and shown through the main window's ShowException.
        Handler();
    } catch (...) {
        TMainForm::ShowException(std::current_exception());
    }
}

void TFixedWithEditWindow::LoadFileToGridExecute()
{
    // A cancelled dialog leaves the grid as it was.
    if (!OpenDialog.Execute())
        return;
    LoadFileToGrid(OpenDialog.FileName);
}

void TFixedWithEditWindow::LoadFileToGrid(const QString& FileName)
{
    // If LoadLinesFromFile throws, SetLines is never reached, so the model keeps its old lines.
    FModel->SetLines(platform::LoadLinesFromFile(FileName));
    // The maxima follow the file but never drop below the starting limits: a file 250 characters
    // wide allows columns up to 250, while one 40 wide keeps 100. A value above a lowered maximum
    // is clamped by the spin box, which fires valueChanged.
    ui->ColStartEdit->setMaximum(std::max(kEditLimit, FModel->Width()));
    ui->ColEndEdit->setMaximum(std::max(kEditLimit, FModel->Width()));
    ui->RowStartEdit->setMaximum(std::max(kEditLimit, int(FModel->Lines().size())));
    ui->RowEndEdit->setMaximum(std::max(kRowEndLimit, int(FModel->Lines().size())));
    // The reset cleared the views, so the rectangle is applied again to colour the new cells.
    ApplySelection();
}

void TFixedWithEditWindow::ApplySelection()
{
    FModel->SetSelection(ui->ColStartEdit->value(), ui->ColEndEdit->value(), ui->RowStartEdit->value(),
                         ui->RowEndEdit->value());
}

// Blocking both spin boxes applies the rectangle once with both new values, not twice with a
// half-updated pair; the spin boxes still clamp the values to their ranges.
void TFixedWithEditWindow::setEdits(QSpinBox* Start, QSpinBox* End, int StartValue, int EndValue)
{
    {
        const QSignalBlocker a(Start);
        const QSignalBlocker b(End);
        Start->setValue(StartValue);
        End->setValue(EndValue);
    }
    ApplySelection();
}

void TFixedWithEditWindow::ChooseLayout(int ListIndex)
{
    // Index -1 (nothing chosen) and a window without Data do nothing.
    if (!FData || ListIndex < 0)
        return;
    // Callers other than the list's own signal also get the list showing their choice.
    ui->LayoutList->setCurrentIndex(ListIndex);
    const QString layout = ui->LayoutList->itemData(ListIndex).toString();
    FDummy.Edit();
    FDummy.FieldByName(QStringLiteral("Layout"))->SetAsString(layout);
    FDummy.Post();
    // Moves the catalogue to that layout; fieldRowChanged then reads StartPos and EndPos from the
    // details dataset's current record.
    FData->FilLayouter()->Locate(QStringLiteral("Layout"), layout);
    fieldRowChanged();
}

void TFixedWithEditWindow::fieldRowChanged()
{
    if (!FData)
        return;
    platform::TClientDataSet* fields = FData->FilLayoutdetaljer();
    // An inactive or empty details dataset leaves the spin boxes as they are.
    if (!fields->Active() || fields->IsEmpty())
        return;
    // Only the columns change; the row spin boxes keep their values.
    setEdits(ui->ColStartEdit, ui->ColEndEdit, fields->FieldByName(QStringLiteral("StartPos"))->AsInteger(),
             fields->FieldByName(QStringLiteral("EndPos"))->AsInteger());
}

void TFixedWithEditWindow::FileGridClick(int Row)
{
    if (Row < 1)
        return;
    setEdits(ui->RowStartEdit, ui->RowEndEdit, Row, Row);
}

void TFixedWithEditWindow::CopyGridSelectionToClipboard()
{
    QApplication::clipboard()->setText(FModel->SelectionText());
}

void TFixedWithEditWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The timer starts on every show, so a window restored after showing is maximised again within
    // one interval.
    FMaximizeTimer->start();
}

bool TFixedWithEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Accepting the ShortcutOverride keeps other shortcuts and the focused widget's own copy from
    // taking Ctrl+C; the copy happens only on the KeyPress, so one key press copies once.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // Claimed before any shortcut or control, copied once on the key press.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                CopyGridSelectionToClipboard();
            return true;
        }
    }
    // All other events go on to their target.
    return QDialog::eventFilter(watched, event);
}

void ShowFixedWidthFileViewer(TData* Data, QWidget* Owner)
{
    // A stack object: exec blocks until the dialog closes, and the window is destroyed on return.
    TFixedWithEditWindow window(Data, Owner);
    window.exec();
}

} // namespace app
