// "Undersök fil" offscreen on a payment order written in Bankgirot's Autogiro layout: the
// grid, the layout list and its fields, the highlighted columns and lines, copying, the
// open dialog and its failures, a file of 100 000 lines, the window kept maximized and
// closed by Esc.
#include "tests/appui/MainFormFixture.h"

#include "app/ui/frmFWEditor.h"
#include "tests/FileTestUtil.h"
#include "tests/appui/ModalDialogs.h"

#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenuBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace app;
using namespace apptest;

namespace {

// The payment order has 6 lines of 80 characters, which the cell and selection checks below depend
// on.
const QString kPaymentOrder = QStringLiteral(AGX_FIXTURES "/bet_payment_order.txt");

// Each test gets a started main form and a fresh viewer built on its data. TearDown destroys the
// viewer before the base fixture tears down, so the viewer does not outlive the data it was given.
class FileViewerTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        start();
        viewer = std::make_unique<TFixedWithEditWindow>(data.get());
    }
    void TearDown() override
    {
        viewer.reset();
        MainFormTest::TearDown();
    }

    TFixedWidthFileModel& grid() const { return *viewer->FileModel(); }
    // The highlighted cells of a line as "first-last"; empty when none.
    QString highlighted(int row) const
    {
        // Columns count from 1, so 0 means no highlighted cell was found. The first selected
        // column is kept and the last one is updated: cells 32 to 43 give "32-43". Gaps inside the
        // range are not shown.
        int first = 0, last = 0;
        for (int c = 1; c <= grid().Width(); ++c)
            if (grid().IsSelected(c, row)) {
                first = first ? first : c;
                last = c;
            }
        return first ? QStringLiteral("%1-%2").arg(first).arg(last) : QString();
    }
    // Reads the four spin boxes as "colStart-colEnd/rowStart-rowEnd", for example "32-43/5-5".
    QString selection() const
    {
        return QStringLiteral("%1-%2/%3-%4")
            .arg(viewer->ColStartEdit()->value())
            .arg(viewer->ColEndEdit()->value())
            .arg(viewer->RowStartEdit()->value())
            .arg(viewer->RowEndEdit()->value());
    }
    // findText gives -1 when the list has no such layout.
    int layoutRow(const char* name) const { return viewer->LayoutList()->findText(u(name)); }
    // Moves the lower grid to the field of that name.
    void chooseField(const char* name)
    {
        // Field names are matched in column 3 of the field model, and the current index is set on
        // column 0 of that row. With no match, the failure is recorded and the test goes on.
        QAbstractItemModel* fields = viewer->FieldGrid()->model();
        for (int r = 0; r < fields->rowCount(); ++r)
            if (fields->index(r, 3).data().toString() == u(name)) {
                viewer->FieldGrid()->setCurrentIndex(fields->index(r, 0));
                return;
            }
        ADD_FAILURE() << name;
    }
    void setSelection(int colStart, int colEnd, int rowStart, int rowEnd)
    {
        viewer->ColStartEdit()->setValue(colStart);
        viewer->ColEndEdit()->setValue(colEnd);
        viewer->RowStartEdit()->setValue(rowStart);
        viewer->RowEndEdit()->setValue(rowEnd);
    }

    std::unique_ptr<TFixedWithEditWindow> viewer;
};

} // namespace

TEST_F(FileViewerTest, ShowsEveryCharacterOfTheFileInItsNumberedCell)
{
    EXPECT_EQ(viewer->windowTitle(), u("Undersök fil"));
    viewer->LoadFileToGrid(kPaymentOrder);
    EXPECT_EQ(grid().rowCount(), 6);
    EXPECT_EQ(grid().columnCount(), 80);
    EXPECT_EQ(grid().headerData(0, Qt::Horizontal).toInt(), 1);
    EXPECT_EQ(grid().headerData(79, Qt::Horizontal).toInt(), 80);
    EXPECT_EQ(grid().headerData(5, Qt::Vertical).toInt(), 6);
    QString opening;
    for (int c = 0; c < 80; ++c)
        opening += grid().index(0, c).data().toString();
    EXPECT_EQ(opening, u("0120240315AUTOGIRO") + QString(44, ' ') + "0047110009912346  ");

    // Three lines of 80, 80 and 10 characters: 80 columns; the short line's cells past
    // its end are empty.
    const QString file = dir.filePath("short.txt");
    // The CRLF endings do not become cells, so the widest line gives 80 columns, not 82.
    testenv::WriteBytes(file, QByteArray(80, 'a') + "\r\n" + QByteArray(80, 'b') + "\r\n" + QByteArray(10, 'c') + "\r\n");
    viewer->LoadFileToGrid(file);
    EXPECT_EQ(grid().rowCount(), 3);
    EXPECT_EQ(grid().columnCount(), 80);
    EXPECT_EQ(grid().index(2, 9).data().toString(), "c");
    for (int c = 10; c < 80; ++c)
        EXPECT_EQ(grid().index(2, c).data().toString(), "") << c;
}

TEST_F(FileViewerTest, ChosenFieldIsHighlightedInTheClickedLine)
{
    viewer->LoadFileToGrid(kPaymentOrder);
    ASSERT_EQ(viewer->LayoutList()->count(), 8);
    EXPECT_EQ(viewer->LayoutList()->maxVisibleItems(), 18);

    viewer->ChooseLayout(layoutRow("-> BGC - Betalningsunderlag"));
    EXPECT_EQ(viewer->Dummy().FieldByName("Layout")->AsString(), "FB");
    EXPECT_EQ(viewer->FieldGrid()->model()->rowCount(), 17);
    EXPECT_EQ(viewer->FieldGrid()->model()->headerData(0, Qt::Horizontal).toString(), "RowType");
    EXPECT_EQ(selection(), "1-2/1-1") << "the layout's first field, opening record TK 01";

    chooseField("Belopp");
    EXPECT_EQ(selection(), "32-43/1-1");
    viewer->FileGridClick(5);
    EXPECT_EQ(selection(), "32-43/5-5");
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(highlighted(row), row == 5 ? "32-43" : "") << row;
    // The copied text ends each line with CRLF.
    viewer->CopyGridSelectionToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "000000005000\r\n") << "the credit's amount, 50,00 kr";

    // A click through the view does the same.
    chooseField("Referens");
    const QModelIndex cell = grid().index(2, 0);
    // The viewer must be shown so that visualRect gives real geometry for the mouse click.
    viewer->show();
    QTest::mouseClick(viewer->FileGrid()->viewport(), Qt::LeftButton, {},
                      viewer->FileGrid()->visualRect(cell).center());
    EXPECT_EQ(selection(), "54-69/3-3");

    // A layout without field rows empties the lower grid and leaves the selection alone.
    viewer->ChooseLayout(layoutRow("<- BGC - Redovisning av utförda och avvisade betalningar"));
    EXPECT_EQ(viewer->FieldGrid()->model()->rowCount(), 0);
    EXPECT_EQ(selection(), "54-69/3-3");
}

TEST_F(FileViewerTest, CopiesTheSelectionLineByLineAlsoPastTheFile)
{
    viewer->LoadFileToGrid(kPaymentOrder);
    const struct {
        int cs, ce, rs, re;
        const char* text;
    } cases[] = {
        {1, 3, 2, 3, "822\r\n822\r\n"},
        {3, 1, 3, 2, "822\r\n822\r\n"},                 // corners in any order
        {79, 82, 6, 7, "  \r\n\r\n"},                   // past the last column and line
        {11, 18, 1, 1, "AUTOGIRO\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setSelection(c.cs, c.ce, c.rs, c.re);
        viewer->CopyGridSelectionA()->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.text);
    }

    // Ctrl+C copies the grid's selection wherever the focus is, an edit box too.
    setSelection(1, 2, 2, 2);
    // The clipboard is cleared so that the check cannot pass on text left by the last case.
    QApplication::clipboard()->clear();
    QTest::keyClick(viewer->ColStartEdit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "82\r\n");
}

TEST_F(FileViewerTest, OpenDialogCancelledOrAFileThatCannotBeReadKeepsTheGrid)
{
    viewer->LoadFileToGrid(kPaymentOrder);
    // An empty answer stands for a cancelled open dialog; the grid keeps its 6 lines.
    answers->pushFiles({});
    viewer->LoadFileToGridAction()->trigger();
    EXPECT_EQ(grid().rowCount(), 6);
    ASSERT_EQ(answers->fileRequests.size(), 1u);
    EXPECT_EQ(answers->fileRequests[0].kind, platform::FileRequest::Open);

    // An unreadable file gives one error message naming it, and the previous grid stays.
    answers->pushFiles({dir.filePath("missing.txt")});
    viewer->LoadFileToGridAction()->trigger();
    EXPECT_EQ(grid().rowCount(), 6);
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, platform::MsgDlgType::mtError);
    EXPECT_TRUE(answers->messages[0].text.contains("missing.txt")) << answers->messages[0].text.toStdString();

    const QString file = dir.filePath("two.txt");
    testenv::WriteBytes(file, "ab\r\ncd\r\n");
    answers->pushFiles({file});
    viewer->LoadFileToGridAction()->trigger();
    EXPECT_EQ(grid().rowCount(), 2);
}

TEST_F(FileViewerTest, MenusHoldTheirActions)
{
    QStringList items;
    // Each menu bar entry is listed with its items as "menu item shortcut". An item with no
    // shortcut ends in a space.
    for (QAction* menu : viewer->MenuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            items << menu->text() + " " + a->text() + " " + a->shortcut().toString();
    EXPECT_EQ(items, QStringList({"&File &Open... Ctrl+O", "&File E&xit ", "&Edit Copy Selection Ctrl+C"}));
}

TEST_F(FileViewerTest, OpensAHundredThousandLinesAtOnce)
{
    QByteArray bytes;
    // Bytes 82 to 163 are the file's second line: 80 characters plus CRLF.
    const QByteArray record = testenv::ReadBytes(kPaymentOrder).mid(82, 82);   // the first TK 82
    ASSERT_EQ(record.size(), 82);
    bytes.reserve(record.size() * 100000);
    for (int i = 0; i < 100000; ++i)
        bytes += record;
    const QString file = dir.filePath("large.txt");
    testenv::WriteBytes(file, bytes);

    viewer->show();
    viewer->LoadFileToGrid(file);
    EXPECT_EQ(grid().rowCount(), 100000);
    EXPECT_EQ(grid().columnCount(), 80);
    viewer->FileGrid()->scrollToBottom();
    // The last line is clicked after scrolling to the bottom. setSelection then keeps the rows the
    // click set and puts the columns on the amount field.
    viewer->FileGridClick(100000);
    setSelection(32, 43, viewer->RowStartEdit()->value(), viewer->RowEndEdit()->value());
    EXPECT_EQ(selection(), "32-43/100000-100000");
    viewer->CopyGridSelectionToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "000000012500\r\n");
}

TEST_F(FileViewerTest, StaysMaximized)
{
    viewer->show();
    // QTRY polls until the window is maximized. Even after showNormal, the window is expected to
    // return to maximized.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->windowState() & Qt::WindowMaximized, 2000);
    viewer->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->windowState() & Qt::WindowMaximized, 2000);
}

// Esc closes the window that "Undersök fil..." opens, wherever the focus is in it.
TEST_F(FileViewerTest, EscClosesTheWindow)
{
    for (const char* focus : {"FileGrid", "ColStartEdit", "LayoutList", "FieldGrid"}) {
        SCOPED_TRACE(focus);
        bool shown = false, pressed = false, closed = false;
        // The callback runs when the window that ExamineFile opens is shown. An early return
        // leaves pressed false, which fails the assertion below instead of hanging.
        whenShown<TFixedWithEditWindow>(
            [&](TFixedWithEditWindow& window) {
                window.LoadFileToGrid(kPaymentOrder);
                window.activateWindow();
                auto* control = window.findChild<QWidget*>(QLatin1String(focus));
                if (!control || !QTest::qWaitForWindowActive(&window))
                    return;
                control->setFocus();
                if (QApplication::focusWidget() != control)
                    return;
                pressed = true;
                QTest::keyClick(control, Qt::Key_Escape);
                // Visibility is read right after the key press, while the window object still
                // exists inside the callback.
                closed = !window.isVisible();
            },
            &shown);
        action("ExamineFile")->trigger();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(pressed) << "the window never had the focus";
        EXPECT_TRUE(closed);
    }
}
