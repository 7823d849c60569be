#pragma once
// "Undersök fil": any text file shown one character per cell, columns numbered by
// position and rows by line, and the columns of a chosen field of a chosen Autogiro record
// layout highlighted in the chosen lines. It only reads.
//
// The grid is a model over the file's lines (one string per line, no item per cell), so a
// file of 100 000 lines opens at once. The highlighted rectangle is kept as the four
// tool-bar values say, also where it reaches past the file: only the part inside is
// shown, and copying gives empty texts for the rest.
#include "app/data/FileDialog.h"
#include "platform/DataSet.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenuBar;
class QSpinBox;
class QTableView;
class QTimer;

namespace Ui {
class TFixedWithEditWindow;
}

namespace platform {
class TDataSetModel;
}

namespace app {

class TData;

// The file's lines as a grid: model row r is line r + 1, model column c is character
// position c + 1; the headers give the 1-based numbers.
class TFixedWidthFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetLines(QStringList Lines);
    const QStringList& Lines() const { return FLines; }
    // The longest line's length.
    int Width() const { return FWidth; }
    // The character at the 1-based position of the 1-based line; empty outside the file.
    QString Cell(int Column, int Row) const;

    // The highlighted rectangle, 1-based and inclusive, as given (corners in any order).
    void SetSelection(int ColStart, int ColEnd, int RowStart, int RowEnd);
    bool IsSelected(int Column, int Row) const;
    // Every row of the rectangle from top to bottom, each the texts of its columns from
    // left to right followed by CR LF.
    QString SelectionText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList FLines;
    int FWidth = 0;
    int FLeft = 1, FRight = 1, FTop = 1, FBottom = 1;
};

class TFixedWithEditWindow : public QDialog {
    Q_OBJECT
public:
    // Data's layout catalogue fills the layout list; without Data the list is empty.
    explicit TFixedWithEditWindow(TData* Data, QWidget* parent = nullptr);
    ~TFixedWithEditWindow() override;

    TFileDialog OpenDialog;

    TFixedWidthFileModel* FileModel() const { return FModel; }
    QTableView* FileGrid() const;
    QTableView* FieldGrid() const;
    QSpinBox* ColStartEdit() const;
    QSpinBox* ColEndEdit() const;
    QSpinBox* RowStartEdit() const;
    QSpinBox* RowEndEdit() const;
    QComboBox* LayoutList() const;
    QMenuBar* MenuBar() const { return FMenuBar; }
    QAction* LoadFileToGridAction() const;
    QAction* CopyGridSelectionA() const;
    platform::TClientDataSet& Dummy() { return FDummy; }

    // "&Open...": the file chosen in the open dialog, when one is chosen.
    void LoadFileToGridExecute();
    // Replaces the grid with the file's lines; raises platform::Exception when the file
    // cannot be read, and the grid keeps what it showed.
    void LoadFileToGrid(const QString& FileName);
    // The highlighted rectangle := the four tool-bar values.
    void ApplySelection();
    // Makes the layout of that list row the current one, and its first field the chosen.
    void ChooseLayout(int ListIndex);
    // A click on a line: that line alone, the chosen columns.
    void FileGridClick(int Row);
    void CopyGridSelectionToClipboard();

protected:
    void showEvent(QShowEvent* event) override;
    // The window sees every key first: Ctrl+C copies the grid's selection wherever the
    // focus is.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setGridFont();
    void fieldRowChanged();
    void setEdits(QSpinBox* Start, QSpinBox* End, int StartValue, int EndValue);
    // Runs an action's handler; its exception is shown, as for the main window's actions.
    void guarded(const std::function<void()>& Handler);

    std::unique_ptr<Ui::TFixedWithEditWindow> ui;
    TData* FData;
    TFixedWidthFileModel* FModel;
    platform::TDataSetModel* FFieldModel = nullptr;
    platform::TClientDataSet FDummy;
    QMenuBar* FMenuBar;
    QTimer* FMaximizeTimer;
};

// "Undersök fil...": the window, modal over Owner, freed afterwards.
void ShowFixedWidthFileViewer(TData* Data, QWidget* Owner);

} // namespace app
