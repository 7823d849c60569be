/*
 * Tests TDBListView bound to a TClientDataSet of five records. Rows and the selection follow the
 * current record in both directions. Columns come either from the visible fields or from
 * DataColumns added before SetDataSource. Unbound columns and memos show special text, and column
 * widths round-trip through a settings string stored in an INI file. The fixture's SetUp builds
 * the fields and records, and the helpers read results through the view's Qt model and selection
 * model.
 */
#include "foundation/widgets/DBListView.h"

#include "platform/DataSet.h"
#include "platform/IniFile.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using foundation::TDBListItem;
using foundation::TDBListView;
using platform::TClientDataSet;

namespace {

// Lets gtest print a QString as quoted text in its failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Companies as the search dialog lists them: a name, a folder, a version, a hidden path
// and a long note.
class DBListViewTest : public ::testing::Test {
protected:
    // The field settings drive later expectations: display widths 30 and 6 become header sections
    // of 32 and 8 zero-widths. FullPath is hidden, so no default column shows it, and Note is the
    // memo whose text is cut to fifty characters.
    void SetUp() override
    {
        using namespace platform;
        ds.AddField("Name", ftString, 50)->SetDisplayLabel(QString::fromUtf8("Företag"));
        ds.FieldByName("Name")->SetDisplayWidth(30);
        ds.AddField("SubFolder", ftString, 255)->SetDisplayLabel("Mapp");
        ds.FieldByName("SubFolder")->SetDisplayWidth(20);
        ds.AddField("Version", ftFloat)->SetDisplayWidth(6);
        ds.AddField("FullPath", ftString, 300)->SetVisible(false);
        ds.AddField("Note", ftMemo);
        ds.CreateDataSet();
        // Record i gets name "Ftg i", folder "Fi", version 19+i and a 70-character memo of one
        // repeated letter. Row 1 therefore shows version "20".
        for (int i = 0; i < 5; ++i)
            ds.AppendRecord({QStringLiteral("Ftg %1").arg(i), QStringLiteral("F%1").arg(i), 19.0 + i,
                             QStringLiteral("/data/F%1").arg(i), QString(70, QLatin1Char('a' + i))});
        // Each test starts with record 1 current.
        ds.First();
        list.resize(600, 300);
    }

    // The texts of a row as the view's model gives them.
    QStringList row(int r) const
    {
        QStringList texts;
        for (int c = 0; c < list.model()->columnCount(); ++c)
            texts << list.model()->index(r, c).data().toString();
        return texts;
    }
    QStringList headers() const
    {
        QStringList h;
        for (int c = 0; c < list.model()->columnCount(); ++c)
            h << list.model()->headerData(c, Qt::Horizontal).toString();
        return h;
    }
    // Gives -1 unless exactly one row is selected, so both no selection and a multiple selection
    // show up as a mismatch.
    int selectedRow() const
    {
        const auto rows = list.selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    // Columns added before SetDataSource are used as given, in this order, instead of being built
    // from the fields.
    void bind(std::initializer_list<const char*> fields)
    {
        for (const char* f : fields)
            list.DataColumns().Add()->SetFieldName(QLatin1String(f));
        list.SetDataSource(&ds);
    }
    // Display widths are measured in the width of the digit zero in the view's font.
    int zeroWidth() const { return list.fontMetrics().horizontalAdvance(QLatin1Char('0')); }

    // The dataset is declared first, so the list that points at it is destroyed before it.
    TClientDataSet ds;
    TDBListView list;
};

TEST_F(DBListViewTest, RowsFollowTheRecordsAndTheSelectionTheCurrentRecordBothWays)
{
    ds.RecNo();
    // Row index is RecNo minus one, so record 3 is row 2 once the list is bound.
    ds.SetRecNo(3);
    bind({"Name", "SubFolder", "Version"});
    EXPECT_EQ(list.GetItemCount(), 5);
    // GetItemCount counts the view's rows and GetDataSetount the dataset's records; they differ
    // only while controls are disabled.
    EXPECT_EQ(list.GetDataSetount(), 5);
    EXPECT_EQ(row(1), QStringList({"Ftg 1", "F1", "20"}));
    EXPECT_EQ(selectedRow(), 2);

    ds.Next();
    EXPECT_EQ(selectedRow(), 3);

    // Selecting a row in the view moves the dataset to that row's record, here record 1.
    list.selectionModel()->select(list.model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(ds.RecNo(), 1);

    // An appended record lands at the end, so the view has six rows with row 5 selected.
    ds.Append();
    ds.FieldByName("Name")->SetAsString("Ny AB");
    ds.Post();
    EXPECT_EQ(list.GetItemCount(), 6);
    EXPECT_EQ(selectedRow(), 5);
    EXPECT_EQ(row(5).first(), "Ny AB");

    ds.Delete();
    EXPECT_EQ(list.GetItemCount(), 5);
    // Closing the dataset empties the view and both counts drop to zero.
    ds.Close();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetDataSetount(), 0);
}

TEST_F(DBListViewTest, WithoutColumnsEveryVisibleFieldGetsOneCaptionedAndSizedByTheField)
{
    // With no columns given, each visible field gets one column. FullPath is hidden, so four
    // headers remain, captioned by display label.
    list.SetDataSource(&ds);
    EXPECT_EQ(headers(), QStringList({QString::fromUtf8("Företag"), "Mapp", "Version", "Note"}));
    // Width is the field's display width plus two, in zero-widths: 30 gives 32 and, for Version, 6
    // gives 8.
    EXPECT_EQ(list.DataColumns().Items(0)->Width(), zeroWidth() * 32);
    EXPECT_EQ(list.header()->sectionSize(0), zeroWidth() * 32);
    EXPECT_EQ(list.header()->sectionSize(2), zeroWidth() * 8);
    // Field names match without regard to case, and a field with no column gives -1.
    EXPECT_EQ(list.ColumnByFieldName("subfolder"), 1);
    EXPECT_EQ(list.ColumnByFieldName("FullPath"), -1);

    // Hiding a field takes its column away; KeepLayout keeps captions the form gave.
    ds.FieldByName("Note")->SetVisible(false);
    EXPECT_EQ(headers(), QStringList({QString::fromUtf8("Företag"), "Mapp", "Version"}));

    // With KeepLayout the caption and width set before binding stay ("Namn", 77) instead of the
    // field's label and size.
    TDBListView kept;
    kept.SetKeepLayout(true);
    kept.DataColumns().Add()->SetCaption("Namn");
    kept.DataColumns().Items(0)->SetWidth(77);
    kept.DataColumns().Items(0)->SetFieldName("Name");
    kept.SetDataSource(&ds);
    EXPECT_EQ(kept.model()->headerData(0, Qt::Horizontal).toString(), "Namn");
    EXPECT_EQ(kept.header()->sectionSize(0), 77);
}

TEST_F(DBListViewTest, AnUnboundColumnEndsTheRowAndAMemoShowsFiftyCharacters)
{
    // "Missing" is no field of the dataset, so the column keeps its name but has no Field. The
    // Version column after it also shows empty text.
    bind({"Name", "Note", "Missing", "Version"});
    EXPECT_EQ(list.DataColumns().Items(2)->Field(), nullptr);
    EXPECT_EQ(list.DataColumns().Items(2)->FieldName(), "Missing");
    // The memo's 70 characters are cut to 50.
    const QStringList texts = row(0);
    EXPECT_EQ(texts, QStringList({"Ftg 0", QString(50, 'a'), "", ""}));

    // An unbound first column does not hide the later ones: column 1 still shows the name.
    TDBListView firstUnbound;
    firstUnbound.DataColumns().Add()->SetFieldName("Missing");
    firstUnbound.DataColumns().Add()->SetFieldName("Name");
    firstUnbound.SetDataSource(&ds);
    EXPECT_EQ(firstUnbound.model()->index(0, 0).data().toString(), "");
    EXPECT_EQ(firstUnbound.model()->index(0, 1).data().toString(), "Ftg 0");
}

TEST_F(DBListViewTest, ColumnWidthsAreWrittenAndRestoredThroughTheSettingsFile)
{
    bind({"Name", "Version"});
    list.DataColumns().Items(0)->SetWidth(192);
    // A section resized in the header updates the column's width, just as SetWidth does.
    list.header()->resizeSection(1, 48);   // as the user drags it
    // The settings string is a list of FieldName=width pairs, each ending in a semicolon.
    EXPECT_EQ(list.DataColumns().ColumnWidths(), "Name=192;Version=48;");

    QTemporaryDir dir;
    const QString ini = dir.filePath("AutoGiro.ini");
    platform::IniFile(ini).WriteString("Val av företag", "Columns", list.DataColumns().ColumnWidths());

    TDBListView again;
    again.DataColumns().Add()->SetFieldName("Name");
    again.DataColumns().Add()->SetFieldName("Version");
    again.SetDataSource(&ds);
    // Makes sure the restore below really changes the width.
    ASSERT_NE(again.header()->sectionSize(0), 192);
    again.DataColumns().SetColumnWidths(platform::IniFile(ini).ReadString("Val av företag", "Columns", QString()));
    EXPECT_EQ(again.header()->sectionSize(0), 192);
    EXPECT_EQ(again.header()->sectionSize(1), 48);
    EXPECT_EQ(again.DataColumns().ColumnWidths(), "Name=192;Version=48;");

    // A bad part is passed over, the rest still counts; an empty part ends the text.
    again.DataColumns().SetColumnWidths("Name=-5;Okänd=10;version=60;;Name=1;");
    EXPECT_EQ(again.DataColumns().ColumnWidths(), "Name=192;Version=60;");
    // A non-numeric width and an empty width are both ignored, as is an empty string.
    again.DataColumns().SetColumnWidths("Name=abc;Version=");
    EXPECT_EQ(again.DataColumns().ColumnWidths(), "Name=192;Version=60;");
    again.DataColumns().SetColumnWidths("");
    EXPECT_EQ(again.DataColumns().ColumnWidths(), "Name=192;Version=60;");
}

TEST_F(DBListViewTest, WhileControlsAreDisabledTheRowCountStays)
{
    bind({"Name"});
    // While controls are disabled the view keeps its five rows, though the dataset holds seven
    // records.
    ds.DisableControls();
    ds.AppendRecord({"Sexan"});
    ds.AppendRecord({"Sjuan"});
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetDataSetount(), 7);
    // Enabling controls refreshes the rows, and the selection follows the current record, the last
    // one appended.
    ds.EnableControls();
    EXPECT_EQ(list.GetItemCount(), 7);
    EXPECT_EQ(selectedRow(), ds.RecNo() - 1);
}

TEST_F(DBListViewTest, ItemPropertiesSeeTheRowsRecord)
{
    bind({"Name", "SubFolder"});
    // The callback runs with the dataset on the row's record, so row 3 sees record 4's path. The
    // current record is back at 1 afterwards.
    list.OnGetItemProperties = [](TDBListView&, TDBListItem& item, platform::TDataSet* d) {
        item.Caption += " (" + d->FieldByName("FullPath")->AsString() + ")";
    };
    EXPECT_EQ(row(3).first(), "Ftg 3 (/data/F3)");
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(DBListViewTest, SelectedRowsAreVisitedInOrderWithoutLosingTheSelection)
{
    // Multi-selection is needed to hold rows 1 and 3 at once.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    bind({"Name"});
    QItemSelectionModel* sel = list.selectionModel();
    sel->clearSelection();
    // With nothing selected there is no first selected row to locate.
    EXPECT_FALSE(list.LocateFirstSelected());
    for (int r : {1, 3})
        sel->select(list.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.SelectionCount(), 2);

    // Locating moves the dataset to each selected row's record in row order: record 2, then record
    // 4.
    ASSERT_TRUE(list.LocateFirstSelected());
    EXPECT_EQ(ds.RecNo(), 2);
    ASSERT_TRUE(list.LocateNextSelected(false));
    EXPECT_EQ(ds.RecNo(), 4);
    // Past the last selected row, false gives no next row, while true starts again at the first
    // one.
    EXPECT_FALSE(list.LocateNextSelected(false));
    ASSERT_TRUE(list.LocateNextSelected(true));
    EXPECT_EQ(ds.RecNo(), 2);
    // Visiting the rows leaves the selection of two rows in place.
    EXPECT_EQ(list.SelectionCount(), 2);
    EXPECT_TRUE(list.SelectionIsDataAware());
}

} // namespace
