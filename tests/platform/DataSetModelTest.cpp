/*
 * Checks that TDataSetModel shows a TClientDataSet as a Qt table and keeps in step with it in both
 * directions. Each test wraps the three-record People dataset in a model and attaches ModelChecks,
 * so any warning from Qt's QAbstractItemModelTester fails the test. Most tests drive the dataset
 * and check the model's signals, counts, headers and current row. Edits go the other way through
 * setData, and failures are recorded by a ScriptedDialogService. The last test adds a QTableView
 * joined by TDataSetViewSync to check that the view and the dataset share one current row.
 */
#include "tests/platform/DataSetFixture.h"
#include "platform/DataSetModel.h"
#include "platform/widgets/DataSetViewSync.h"
#include "platform/DialogService.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Every consistency complaint of Qt's model tester fails the test.
class ModelChecks {
public:
    // The list is cleared before the handler is installed, and the tester is created only after
    // that, so checks the tester runs at construction are caught and earlier complaints are not
    // counted.
    explicit ModelChecks(QAbstractItemModel* model)
    {
        complaints().clear();
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture and
        // writes to the static list instead. Debug and info messages are ignored; warnings and
        // worse are collected.
        m_old = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                complaints() << msg;
        });
        // Warning mode makes the tester report through qWarning, which the handler above receives,
        // instead of failing through QTest.
        m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    // The tester is destroyed first, so anything it logs while detaching still reaches the
    // handler. The previous handler is restored next, and the collected complaints are checked
    // last.
    ~ModelChecks()
    {
        m_tester.reset();
        qInstallMessageHandler(m_old);
        EXPECT_TRUE(complaints().isEmpty()) << complaints().join(QLatin1Char('\n')).toStdString();
    }
    // A function-local static is used because the capture-free handler cannot reach an instance.
    // Every ModelChecks shares this list, and each constructor clears it.
    static QStringList& complaints()
    {
        static QStringList c;
        return c;
    }

private:
    // Handler that was active before construction; the destructor puts it back.
    QtMessageHandler m_old;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Cilla is given only NR and NAMN, so her remaining fields are null. NAMN gets a display label,
// and AKTIV is hidden, so a model shows four of the five fields.
std::unique_ptr<TClientDataSet> People()
{
    auto ds = MakeDataSet({{1, QStringLiteral("Anna"), 10.5, QDate(2024, 1, 15), true},
                           {2, QStringLiteral("Bo"), 20.0, QDate(2024, 2, 1), false},
                           {3, QStringLiteral("Cilla")}});
    ds->FieldByName(QStringLiteral("NAMN"))->SetDisplayLabel(QStringLiteral("Namn"));
    ds->FieldByName(QStringLiteral("AKTIV"))->SetVisible(false);
    return ds;
}

} // namespace

TEST(DataSetModel, ShowsVisibleFieldsAndRecords)
{
    auto ds = People();
    TDataSetModel model(ds.get());
    ModelChecks checks(&model);
    ASSERT_EQ(model.rowCount(), 3);
    // Five fields minus the hidden AKTIV gives four columns: NR, NAMN, BELOPP and DATUM.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal), QVariant(QStringLiteral("NR")));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal), QVariant(QStringLiteral("Namn")));
    EXPECT_EQ(model.data(model.index(0, 1)), QVariant(QStringLiteral("Anna")));
    // The cell shows the field's display text, which uses a decimal comma, not QVariant's own
    // conversion of 10.5.
    EXPECT_EQ(model.data(model.index(0, 2)), QVariant(QStringLiteral("10,5")));
    EXPECT_EQ(model.data(model.index(0, 3)), QVariant(QStringLiteral("2024-01-15")));
    // Cilla has no date, so the null value shows as an empty string.
    EXPECT_EQ(model.data(model.index(2, 3)), QVariant(QString()));
    // The numeric NR column is aligned to the right.
    EXPECT_EQ(model.data(model.index(1, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

    // setColumns replaces the field list with explicit names and headers. An empty header falls
    // back to the field name, and a hidden field such as AKTIV can still be listed.
    model.setColumns({{QStringLiteral("NAMN"), QStringLiteral("Företag")}, {QStringLiteral("AKTIV"), {}}});
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal), QVariant(QStringLiteral("Företag")));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal), QVariant(QStringLiteral("AKTIV")));
    // Bo's AKTIV is false and is shown as the text False.
    EXPECT_EQ(model.data(model.index(1, 1)), QVariant(QStringLiteral("False")));

    // A model without a dataset has neither rows nor columns.
    TDataSetModel none;
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_EQ(none.columnCount(), 0);
    ds->Close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DataSetModel, FollowsTheDataSet)
{
    auto ds = People();
    TDataSetModel model(ds.get());
    ModelChecks checks(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy current(&model, &TDataSetModel::currentRowChanged);

    // Appending and posting gives a single rowsInserted whose first row is 3, the end. The current
    // row follows the new record.
    ds->Append();
    ds->FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Dan"));
    ds->Post();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(3, 1)), QVariant(QStringLiteral("Dan")));
    EXPECT_EQ(current.last()[0].toInt(), 3);
    EXPECT_GE(changed.count(), 1);

    ds->First();
    EXPECT_EQ(current.last()[0].toInt(), 0);
    // Deleting the first record removes row 0, and the following records move up one row.
    ds->Delete();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 1)), QVariant(QStringLiteral("Bo")));

    // Changing the index reorders every row, so the model resets instead of moving rows one at a
    // time.
    ds->SetIndexFieldNames(QStringLiteral("NAMN"));
    EXPECT_EQ(reset.count(), 1);
    ds->First();
    // With the NAMN index the rows are Bo, Cilla, Dan. Renaming Bo to Ödla sorts him last, which
    // gives one rowsMoved, and the current row follows him to 2.
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Ödla"));
    ds->Post();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(model.data(model.index(2, 1)), QVariant(QStringLiteral("Ödla")));
    EXPECT_EQ(model.currentRow(), 2);

    // A new filter also resets the model. Only Dan and Ödla pass, so two rows remain.
    ds->SetFilter(QStringLiteral("NAMN <> 'Cilla'"));
    ds->SetFiltered(true);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(model.rowCount(), 2);

    // Quiet while controls are disabled, one reset when they are enabled.
    ds->DisableControls();
    // Five appends while controls are disabled add no rows and send no rowsInserted.
    for (int i = 0; i < 5; ++i)
        ds->AppendRecord({10 + i, QStringLiteral("Ny %1").arg(i)});
    ds->Last();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(inserted.count(), 1);
    // Enabling controls resets once. The result is seven rows, with the current row at 6 because
    // Last was called.
    ds->EnableControls();
    EXPECT_EQ(reset.count(), 3);
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.currentRow(), 6);

    // Hiding DATUM drops a column, and a new display label reaches the header at once.
    ds->FieldByName(QStringLiteral("DATUM"))->SetVisible(false);
    EXPECT_EQ(model.columnCount(), 3);
    ds->FieldByName(QStringLiteral("NR"))->SetDisplayLabel(QStringLiteral("Nummer"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal), QVariant(QStringLiteral("Nummer")));
}

TEST(DataSetModel, StaysInStepWhenAnotherViewFails)
{
    auto ds = People();
    // Both the source and the model are attached before any action, so each later notification
    // reaches the source first.
    TDataSource failing;   // told before the model
    failing.SetDataSet(ds.get());
    TDataSetModel model(ds.get());
    ModelChecks checks(&model);
    // Every data change makes this source throw, so Append and Cancel below both fail partway
    // through.
    failing.OnDataChange = [](TDataSource&, TField*) { throw Exception(QStringLiteral("vyn föll")); };
    EXPECT_THROW(ds->Append(), Exception);
    // Whatever state the failed call leaves behind, the model's row count must equal the
    // dataset's.
    EXPECT_EQ(model.rowCount(), ds->RecordCount());
    EXPECT_THROW(ds->Cancel(), Exception);
    EXPECT_EQ(model.rowCount(), ds->RecordCount());
    // With the handler removed, a Delete goes through, and the model ends at two rows like the
    // dataset.
    failing.OnDataChange = nullptr;
    ds->Delete();
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(DataSetModel, EditingACellEditsAndPostsTheRecord)
{
    // The scripted service records messages instead of showing dialogs. It is unset again at the
    // end so other tests are unaffected.
    auto scripted = std::make_shared<ScriptedDialogService>();
    setDialogService(scripted);
    auto ds = People();
    TDataSetModel model(ds.get());
    ModelChecks checks(&model);
    QSignalSpy failed(&model, &TDataSetModel::editFailed);
    QStringList posted;
    ds->AfterPost = [&](TDataSet& d) { posted << d.FieldByName(QStringLiteral("NAMN"))->AsString(); };

    // setData edits, posts and returns to browse. The cursor is left on the edited record, where
    // RecNo 2 is the 1-based number of row 1.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Bosse")));
    EXPECT_EQ(posted, QStringList{"Bosse"});
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(model.data(model.index(1, 1)), QVariant(QStringLiteral("Bosse")));
    // EditRole gives the plain value 20, without the formatting used for display.
    EXPECT_EQ(model.data(model.index(1, 2), Qt::EditRole), QVariant(QStringLiteral("20")));

    // A value the field refuses is shown as an error and the record stays as it was.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("ett")));
    EXPECT_EQ(ds->State(), dsBrowse);
    // The refused text leaves NR at 1, and one error message is shown.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NR"))->AsInteger(), 1);
    ASSERT_EQ(failed.count(), 1);
    ASSERT_EQ(scripted->messages.size(), 1u);
    EXPECT_EQ(scripted->messages[0].type, MsgDlgType::mtError);
    EXPECT_EQ(scripted->messages[0].text, QString::fromUtf8("'ett' är inte ett giltigt heltal för fältet NR"));

    // Editing another row drops an untouched inserted record first; the edit still
    // reaches the record the row showed.
    ds->First();
    // Insert adds a blank record before Anna, which shifts Bosse to row 2. setData first drops
    // that untouched record and still edits Bosse, who becomes Bo, so three records remain.
    ds->Insert();
    ASSERT_EQ(model.data(model.index(2, 1)), QVariant(QStringLiteral("Bosse")));
    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("Bo")));
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(Names(*ds), (QStringList{"Anna", "Bo", "Cilla"}));

    // A refused post leaves the record in the state it was in before the cell was edited.
    ds->BeforePost = [](TDataSet&) { throw Exception(QStringLiteral("Sparas inte")); };
    // Row 2 now holds Cilla. Because BeforePost throws, setData returns false, the dataset goes
    // back to browse and the name stays Cilla.
    EXPECT_FALSE(model.setData(model.index(2, 1), QStringLiteral("Cecilia")));
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAMN"))->AsString(), QStringLiteral("Cilla"));
    setDialogService(nullptr);
}

TEST(DataSetModel, ViewAndDataSetShareTheCurrentRow)
{
    auto ds = People();
    TDataSetModel model(ds.get());
    QTableView view;
    new TDataSetViewSync(&view, &model);
    // The view starts on the dataset's current record. Rows are 0-based and RecNo is 1-based, so
    // RecNo 3 is row 2.
    EXPECT_EQ(view.currentIndex().row(), 0);
    ds->SetRecNo(3);
    EXPECT_EQ(view.currentIndex().row(), 2);
    // Moving the view's current index to row 1 moves the dataset to RecNo 2.
    view.setCurrentIndex(model.index(1, 1));
    EXPECT_EQ(ds->RecNo(), 2);
    ds->SetFilter(QStringLiteral("NR > 1"));
    ds->SetFiltered(true);   // a reset: the view selects the dataset's current record again
    // The filter leaves Bo and Cilla. Whatever record the dataset keeps current after the reset,
    // the view shows that record's row.
    EXPECT_EQ(view.currentIndex().row(), ds->RecNo() - 1);
    ds->EmptyDataSet();
    // Once the dataset is empty, the view has no valid current index.
    EXPECT_FALSE(view.currentIndex().isValid());
}
