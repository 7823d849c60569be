/*
 * Tests the TClientDataSet record engine through the rows built by MakeDataSet. They cover the
 * browse, edit and insert states with old and new values and the order of notifications, and they
 * check that a throwing Before event rolls everything back. Navigation, bookmarks, indexes,
 * Locate, Lookup and filters are checked against explicit record numbers. Data links, data sources
 * and a master-detail pair show how changes reach listeners and how DisableControls defers them. A
 * paging subclass and a 100000-record run check fetching on demand and bulk work.
 */
#include "tests/platform/DataSetFixture.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Rows follow the field order NR, NAMN, BELOPP, DATUM, AKTIV. kCilla leaves the amount and the
// date null.
const QVariantList kAnna = {1, QStringLiteral("Anna"), 10.5, QDate(2024, 1, 15), true};
const QVariantList kBo = {2, QStringLiteral("Bo"), 20.0, QDate(2024, 2, 1), false};
const QVariantList kCilla = {3, QStringLiteral("Cilla"), QVariant(), QVariant(), true};

// Writes every dataset event into a list, in the order they fire.
struct EventLog {
    // Each handler appends its event name to names, replacing any handler assigned earlier. It is
    // created after a case's setup so that only the action's events are logged.
    explicit EventLog(TClientDataSet& ds)
    {
        // rec builds one handler per event. The handler holds a pointer to this log and to a
        // string literal, so the log must exist while the events can fire.
        auto rec = [this](const char* name) { return [this, name](TDataSet&) { names << QString::fromLatin1(name); }; };
        ds.BeforeOpen = rec("BeforeOpen");
        ds.AfterOpen = rec("AfterOpen");
        ds.BeforeClose = rec("BeforeClose");
        ds.AfterClose = rec("AfterClose");
        ds.BeforeInsert = rec("BeforeInsert");
        ds.AfterInsert = rec("AfterInsert");
        ds.OnNewRecord = rec("OnNewRecord");
        ds.BeforeEdit = rec("BeforeEdit");
        ds.AfterEdit = rec("AfterEdit");
        ds.BeforePost = rec("BeforePost");
        ds.AfterPost = rec("AfterPost");
        ds.BeforeCancel = rec("BeforeCancel");
        ds.AfterCancel = rec("AfterCancel");
        ds.BeforeDelete = rec("BeforeDelete");
        ds.AfterDelete = rec("AfterDelete");
        ds.BeforeScroll = rec("BeforeScroll");
        ds.AfterScroll = rec("AfterScroll");
    }
    QStringList names;
};

// Turns a list of literals into the QStringList form that the expected event sequences use.
QStringList L(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

} // namespace

TEST(DataSet, EditPostAndCancelKeepOldAndNewValues)
{
    auto ds = MakeDataSet({kAnna, kBo});
    TField* namn = ds->FieldByName(QStringLiteral("namn"));   // names without regard to case
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(namn->AsString(), QStringLiteral("Anna"));

    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_FALSE(ds->Modified());
    namn->SetAsString(QStringLiteral("Annika"));
    // Clear makes BELOPP null. OldValue keeps 10.5 while NewValue becomes an invalid QVariant.
    ds->FieldByName(QStringLiteral("BELOPP"))->Clear();
    EXPECT_TRUE(ds->Modified());
    EXPECT_EQ(namn->OldValue(), QVariant(QStringLiteral("Anna")));
    EXPECT_EQ(namn->NewValue(), QVariant(QStringLiteral("Annika")));
    EXPECT_TRUE(namn->Changed());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BELOPP"))->OldValue(), QVariant(10.5));
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("BELOPP"))->NewValue().isValid());
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("NR"))->Changed());
    // Cancel restores both the name and the amount from the old values.
    ds->Cancel();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(namn->AsString(), QStringLiteral("Anna"));
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("BELOPP"))->AsFloat(), 10.5);

    ds->Edit();
    namn->SetAsString(QStringLiteral("Annika"));
    ds->Post();
    EXPECT_EQ(namn->AsString(), QStringLiteral("Annika"));
    EXPECT_FALSE(ds->Modified());
    ds->Edit();   // a second edit starts from the posted values
    EXPECT_EQ(namn->OldValue(), QVariant(QStringLiteral("Annika")));
    namn->SetAsString(QStringLiteral("Annika"));   // the same value changes nothing
    EXPECT_FALSE(ds->Modified());
    EXPECT_FALSE(namn->Changed());
    ds->Cancel();

    // A record being appended has no old value, so nothing counts as changed until a field is set.
    ds->Append();
    EXPECT_FALSE(namn->OldValue().isValid());
    EXPECT_FALSE(namn->Changed());
    namn->SetAsString(QString());
    EXPECT_TRUE(namn->Changed());   // an empty text is a value in insert state
}

TEST(DataSet, AppendAddsAtTheEndAndInsertBeforeTheCurrentRecord)
{
    auto ds = MakeDataSet({kAnna, kBo, kCilla});
    // Insert on record 2 puts the new record before Bo, and RecNo stays 2. After the post the
    // order is 1, 9, 2, 3.
    ds->SetRecNo(2);
    ds->Insert();
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->RecordCount(), 4);   // the new record counts while it is inserted
    ds->FieldByName(QStringLiteral("NR"))->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{1, 9, 2, 3}));
    EXPECT_EQ(ds->RecNo(), 2);

    // Append places the new record after the four existing ones, so RecNo becomes 5.
    ds->Append();
    EXPECT_EQ(ds->RecNo(), 5);
    ds->FieldByName(QStringLiteral("NR"))->SetAsInteger(7);
    ds->Post();
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{1, 9, 2, 3, 7}));

    // A cancelled insert leaves nothing behind and returns to the record current before.
    ds->SetRecNo(3);
    ds->Insert();
    ds->FieldByName(QStringLiteral("NR"))->SetAsInteger(99);
    ds->Cancel();
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{1, 9, 2, 3, 7}));
    // The insert was made at RecNo 3, and after Cancel that position again holds NR 2.
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NR"))->AsInteger(), 2);

    // Insert into an empty dataset, and Edit of an empty dataset appends.
    auto empty = MakeDataSet();
    // On an empty dataset, Insert gives RecNo 1, and Cancel leaves it empty.
    empty->Insert();
    EXPECT_EQ(empty->RecNo(), 1);
    empty->Cancel();
    EXPECT_TRUE(empty->IsEmpty());
    // On an empty dataset, Edit starts an insert instead of failing.
    empty->Edit();
    EXPECT_EQ(empty->State(), dsInsert);
}

TEST(DataSet, NotificationsFireInTheClassicOrder)
{
    struct Case {
        const char* name;
        std::function<void(TClientDataSet&)> setup;
        std::function<void(TClientDataSet&)> action;
        QStringList expected;
    };
    auto setNamn = [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("X")); };
    // Several cases show rules of their own. Post in browse state does nothing, and Delete while
    // inserting becomes a cancel. Next at the end fires nothing, and Append first posts a changed
    // edit. Moving away from an unchanged insert cancels it, and Open fires AfterScroll without
    // BeforeScroll.
    const std::vector<Case> cases = {
        {"append", {}, [](TClientDataSet& ds) { ds.Append(); },
         L({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"})},
        {"insert", {}, [](TClientDataSet& ds) { ds.Insert(); },
         L({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"})},
        {"edit", {}, [](TClientDataSet& ds) { ds.Edit(); }, L({"BeforeEdit", "AfterEdit"})},
        {"post", [&](TClientDataSet& ds) { ds.Edit(); setNamn(ds); }, [](TClientDataSet& ds) { ds.Post(); },
         L({"BeforePost", "AfterPost"})},
        {"post in browse state", {}, [](TClientDataSet& ds) { ds.Post(); }, {}},
        {"cancel", [](TClientDataSet& ds) { ds.Edit(); }, [](TClientDataSet& ds) { ds.Cancel(); },
         L({"BeforeCancel", "AfterCancel"})},
        {"delete", {}, [](TClientDataSet& ds) { ds.Delete(); },
         L({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"})},
        {"delete while inserting cancels", [](TClientDataSet& ds) { ds.Append(); }, [](TClientDataSet& ds) { ds.Delete(); },
         L({"BeforeCancel", "AfterCancel"})},
        {"next", {}, [](TClientDataSet& ds) { ds.Next(); }, L({"BeforeScroll", "AfterScroll"})},
        {"next at the end", [](TClientDataSet& ds) { ds.Last(); }, [](TClientDataSet& ds) { ds.Next(); }, {}},
        {"append posts a changed edit first", [&](TClientDataSet& ds) { ds.Edit(); setNamn(ds); },
         [](TClientDataSet& ds) { ds.Append(); },
         L({"BeforePost", "AfterPost", "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"})},
        {"moving cancels an unchanged insert", [](TClientDataSet& ds) { ds.Append(); },
         [](TClientDataSet& ds) { ds.First(); }, L({"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"})},
        {"locate found", {}, [](TClientDataSet& ds) { ds.Locate(QStringLiteral("NR"), 2); }, L({"BeforeScroll", "AfterScroll"})},
        {"locate not found", {}, [](TClientDataSet& ds) { ds.Locate(QStringLiteral("NR"), 42); }, {}},
        {"close", {}, [](TClientDataSet& ds) { ds.Close(); }, L({"BeforeClose", "AfterClose"})},
        {"open", [](TClientDataSet& ds) { ds.Close(); }, [](TClientDataSet& ds) { ds.Open(); },
         L({"BeforeOpen", "AfterOpen", "AfterScroll"})},
    };
    // Each case gets a fresh two-record dataset, and the log is attached only after setup.
    for (const Case& c : cases) {
        auto ds = MakeDataSet({kAnna, kBo});
        if (c.setup)
            c.setup(*ds);
        EventLog log(*ds);
        c.action(*ds);
        EXPECT_EQ(log.names, c.expected) << c.name;
    }
}

TEST(DataSet, AFailingBeforeNotificationLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        // A pointer to a member picks which event the case replaces with a throwing handler.
        TDataSetNotifyEvent TClientDataSet::*event;
        std::function<void(TClientDataSet&)> setup;
        std::function<void(TClientDataSet&)> action;
    };
    auto rename = [](TClientDataSet& ds) {
        ds.Edit();
        ds.FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Ny"));
    };
    const std::vector<Case> cases = {
        {"BeforeInsert", &TClientDataSet::BeforeInsert, {}, [](TClientDataSet& ds) { ds.Append(); }},
        {"BeforeScroll of append", &TClientDataSet::BeforeScroll, {}, [](TClientDataSet& ds) { ds.Insert(); }},
        {"OnNewRecord", &TClientDataSet::OnNewRecord, {}, [](TClientDataSet& ds) { ds.Insert(); }},
        {"BeforeEdit", &TClientDataSet::BeforeEdit, {}, [](TClientDataSet& ds) { ds.Edit(); }},
        {"BeforePost", &TClientDataSet::BeforePost, rename, [](TClientDataSet& ds) { ds.Post(); }},
        {"BeforeCancel", &TClientDataSet::BeforeCancel, rename, [](TClientDataSet& ds) { ds.Cancel(); }},
        {"BeforeDelete", &TClientDataSet::BeforeDelete, {}, [](TClientDataSet& ds) { ds.Delete(); }},
        {"BeforeScroll of next", &TClientDataSet::BeforeScroll, {}, [](TClientDataSet& ds) { ds.Next(); }},
        {"BeforeClose", &TClientDataSet::BeforeClose, {}, [](TClientDataSet& ds) { ds.Close(); }},
    };
    // Each case starts from three records with the cursor on record 2, and the state and NAMN are
    // saved after setup. After the throw, the state, the three records, RecNo 2 and the name must
    // all be unchanged, so an insert whose scroll event fails must not leave a fourth record.
    for (const Case& c : cases) {
        auto ds = MakeDataSet({kAnna, kBo, kCilla});
        ds->SetRecNo(2);
        if (c.setup)
            c.setup(*ds);
        const TDataSetState state = ds->State();
        const QString namn = ds->FieldByName(QStringLiteral("NAMN"))->AsString();
        (*ds).*(c.event) = [](TDataSet&) { throw Exception(QStringLiteral("nej")); };
        EXPECT_THROW(c.action(*ds), Exception) << c.name;
        EXPECT_EQ(ds->State(), state) << c.name;
        EXPECT_EQ(ds->RecordCount(), 3) << c.name;
        EXPECT_EQ(ds->RecNo(), 2) << c.name;
        EXPECT_EQ(ds->FieldByName(QStringLiteral("NAMN"))->AsString(), namn) << c.name;
    }
}

TEST(DataSet, OnNewRecordSetsDefaultsThatDoNotCountAsChanges)
{
    auto ds = MakeDataSet({kAnna});
    ds->OnNewRecord = [](TDataSet& d) { d.FieldByName(QStringLiteral("AKTIV"))->SetAsBoolean(true); };
    ds->Append();
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("AKTIV"))->AsBoolean());
    // A value set in OnNewRecord counts as a default and does not mark the record Modified.
    EXPECT_FALSE(ds->Modified());
    ds->First();   // an untouched new record is dropped, as a grid would
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST(DataSet, DeleteMovesToTheNextRecordAndSetsEofAfterTheLast)
{
    // Deleting record 2 moves the cursor to NR 3. Deleting that last record moves it back to NR 1
    // and sets Eof. The final Delete empties the dataset, leaving both Eof and Bof set.
    auto ds = MakeDataSet({kAnna, kBo, kCilla});
    ds->SetRecNo(2);
    ds->Delete();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NR"))->AsInteger(), 3);
    EXPECT_FALSE(ds->Eof());
    ds->Delete();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NR"))->AsInteger(), 1);
    ds->Delete();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->Bof());
    try {
        ds->Delete();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // The message for a Delete on an empty dataset starts with the dataset's name, which is
        // Test here.
        EXPECT_EQ(e.message(), QStringLiteral("Test: Cannot perform this operation on an empty dataset"));
    }

    // The usual loop that deletes some records while walking ends and keeps the others.
    auto walk = MakeDataSet({kAnna, kBo, kCilla, {4, QStringLiteral("Dan")}, {5, QStringLiteral("Eva")}});
    walk->First();
    while (!walk->Eof()) {
        if (walk->FieldByName(QStringLiteral("NR"))->AsInteger() % 2 == 1)
            walk->Delete();
        else
            walk->Next();
    }
    EXPECT_EQ(Numbers(*walk), (std::vector<int>{2, 4}));
}

TEST(DataSet, CursorMovesOverTheRecords)
{
    auto ds = MakeDataSet({kAnna, kBo, kCilla});
    // A freshly opened dataset sits on its first record with Bof set.
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    std::vector<int> seen;
    for (ds->First(); !ds->Eof(); ds->Next())
        seen.push_back(ds->FieldByName(QStringLiteral("NR"))->AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // Next past the last record sets Eof without leaving record 3.
    EXPECT_EQ(ds->RecNo(), 3);

    seen.clear();
    for (ds->Last(); !ds->Bof(); ds->Prior())
        seen.push_back(ds->FieldByName(QStringLiteral("NR"))->AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));

    ds->First();
    // MoveBy returns the distance actually moved: from record 1 it can move only 2 of the 5
    // requested. SetRecNo clamps out-of-range numbers, so 99 goes to 3 and 0 goes to 1.
    EXPECT_EQ(ds->MoveBy(5), 2);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->MoveBy(-1), -1);
    EXPECT_EQ(ds->RecNo(), 2);
    ds->SetRecNo(99);
    EXPECT_EQ(ds->RecNo(), 3);
    ds->SetRecNo(0);
    EXPECT_EQ(ds->RecNo(), 1);

    // A bookmark stays valid while the cursor moves. It becomes invalid once its record is
    // deleted, and GotoBookmark then throws.
    const TBookmark bm = ds->GetBookmark();
    ds->Last();
    EXPECT_TRUE(ds->BookmarkValid(bm));
    ds->GotoBookmark(bm);
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(bm));
    EXPECT_THROW(ds->GotoBookmark(bm), EDatabaseError);

    // An empty dataset reports RecNo 0 and null fields, and Next leaves it at 0.
    auto empty = MakeDataSet();
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
    EXPECT_EQ(empty->RecNo(), 0);
    EXPECT_TRUE(empty->FieldByName(QStringLiteral("NR"))->IsNull());
    empty->Next();
    EXPECT_EQ(empty->RecNo(), 0);
}

TEST(DataSet, MisuseRaisesClearErrors)
{
    auto ds = MakeDataSet({kAnna});
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* message;
    };
    // Most messages start with the dataset's name and a colon. The message for a field position
    // has no such prefix.
    const std::vector<Case> cases = {
        {"edit a field in browse state", [&] { ds->FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("x")); },
         "Test: Dataset not in edit or insert mode"},
        {"unknown field", [&] { ds->FieldByName(QStringLiteral("SAKNAS")); }, "Test: Field 'SAKNAS' not found"},
        {"field position", [&] { ds->Fields(5); }, "List index out of bounds (5)"},
        {"field added to an open dataset", [&] { ds->AddField(QStringLiteral("X"), ftInteger); },
         "Test: Cannot perform this operation on an open dataset"},
        {"unknown index field", [&] { ds->SetIndexFieldNames(QStringLiteral("NAMN;SAKNAS")); }, "Test: Field 'SAKNAS' not found"},
    };
    for (const Case& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.name;
        }
    }
    // FindField returns null where FieldByName throws, and it ignores case in the same way.
    EXPECT_EQ(ds->FindField(QStringLiteral("saknas")), nullptr);

    // A closed dataset with no fields cannot be opened. Names that differ only in case clash, and
    // editing or moving throws while closed. Counts and field values still read as empty.
    TClientDataSet closed;
    closed.SetName(QStringLiteral("Stängd"));
    EXPECT_THROW(closed.Open(), EDatabaseError);   // no fields
    closed.AddField(QStringLiteral("A"), ftString, 5);
    EXPECT_THROW(closed.AddField(QStringLiteral("a"), ftInteger), EDatabaseError);   // duplicate without regard to case
    EXPECT_THROW(closed.Append(), EDatabaseError);
    EXPECT_THROW(closed.First(), EDatabaseError);
    EXPECT_EQ(closed.RecordCount(), 0);
    EXPECT_EQ(closed.FieldByName(QStringLiteral("A"))->AsString(), QString());

    // A required field without a value refuses the post and keeps the record.
    TClientDataSet req;
    // The fourth argument marks Kod as required. The post below fails because Kod has no value.
    req.AddField(QStringLiteral("Kod"), ftString, 10, true)->SetDisplayLabel(QStringLiteral("Kod"));
    req.AddField(QStringLiteral("Text"), ftString, 10);
    req.CreateDataSet();
    req.Append();
    req.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("t"));
    try {
        req.Post();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // This message uses the field's display label and has no dataset prefix.
        EXPECT_EQ(e.message(), QStringLiteral("Field 'Kod' must have a value"));
    }
    // The refused post keeps the insert state and the value already typed.
    EXPECT_EQ(req.State(), dsInsert);
    EXPECT_EQ(req.FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("t"));
}

TEST(DataSet, StructureCanBeRebuiltWhileClosedAndCloseDiscardsRecords)
{
    auto ds = MakeDataSet({kAnna, kBo});
    ds->Close();
    EXPECT_FALSE(ds->Active());
    // The field list can be cleared and rebuilt only while the dataset is closed, and
    // CreateDataSet opens it again.
    ds->ClearFields();
    ds->AddField(QStringLiteral("Namn"), ftString, 255);
    ds->CreateDataSet();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->FieldCount(), 1);
    EXPECT_TRUE(ds->IsEmpty());
    ds->AppendRecord({QStringLiteral("x")});
    ds->AppendRecord({QStringLiteral("y")});
    // EmptyDataSet during an edit also ends the edit and returns to browse.
    ds->Edit();
    ds->EmptyDataSet();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof());
}

TEST(DataSet, IndexKeepsRecordsInOrderThroughEdits)
{
    // The records are added in the order Örjan, bertil, Åsa, Adam, Bertil, which the empty index
    // restores later.
    auto ds = MakeDataSet({{5, QStringLiteral("Örjan")}, {1, QStringLiteral("bertil")}, {3, QStringLiteral("Åsa")},
                           {2, QStringLiteral("Adam")}, {4, QStringLiteral("Bertil")}});
    ds->SetRecNo(3);   // Åsa
    ds->SetIndexFieldNames(QStringLiteral("NAMN;NR"));
    // bertil sorts before Bertil, and both sort before Åsa and Örjan. The later order shows that
    // bertil (NR 1) also precedes Bertil (NR 0), so case decides ahead of the NR tie-break.
    EXPECT_EQ(Names(*ds), (QStringList{"Adam", "bertil", "Bertil", "Åsa", "Örjan"}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAMN"))->AsString(), QStringLiteral("Åsa"));   // the cursor stays

    ds->Edit();
    ds->FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Aron"));
    ds->Post();
    EXPECT_EQ(Names(*ds), (QStringList{"Adam", "Aron", "bertil", "Bertil", "Örjan"}));
    EXPECT_EQ(ds->RecNo(), 2);   // the cursor follows the record

    ds->First();
    ds->Insert();   // a new record takes its place when posted, wherever it was inserted
    ds->FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Cesar"));
    ds->Post();
    EXPECT_EQ(Names(*ds), (QStringList{"Adam", "Aron", "bertil", "Bertil", "Cesar", "Örjan"}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAMN"))->AsString(), QStringLiteral("Cesar"));

    ds->AppendRecord({0, QStringLiteral("Bertil")});   // equal names: the second field decides
    // Adam 2, Aron 3, bertil 1, Bertil 0, Bertil 4, Cesar 0, Örjan 5. Cesar's NR was never set and
    // reads as 0.
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{2, 3, 1, 0, 4, 0, 5}));

    ds->SetIndexFieldNames(QString());   // back to the order the records were added
    EXPECT_EQ(Names(*ds), (QStringList{"Örjan", "bertil", "Aron", "Adam", "Bertil", "Cesar", "Bertil"}));

    ds->SetIndexFieldNames(QStringLiteral("DATUM;NR"));   // nulls first
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(EncodeDate(2024, 1, 1));
    ds->Post();
    // Every DATUM is null. The record given a date therefore sorts after all the others, and the
    // cursor follows it to the last position.
    EXPECT_EQ(ds->RecNo(), ds->RecordCount());
}

TEST(DataSet, LocateAndLookupFindByKeyFields)
{
    auto ds = MakeDataSet({{1, QStringLiteral("Ärla")}, {2, QStringLiteral("örn")}, {3, QStringLiteral("Orm")},
                           {4, QStringLiteral("ÖRNUNGE")}, {5, QStringLiteral("Orm")}});
    struct Case {
        const char* keys;
        QVariant values;
        TLocateOptions options;
        int nr;   // 0: not found
    };
    // An exact match is case-sensitive. loCaseInsensitive also folds Ä and Ö, and loPartialKey
    // matches a prefix, so Or alone finds nothing. Several keys take a QVariantList. NR accepts
    // the text 4 or the value 4.0, but x simply finds nothing. A null key value matches a null
    // field.
    const std::vector<Case> cases = {
        {"NAMN", QStringLiteral("Orm"), {}, 3},
        {"NAMN", QStringLiteral("orm"), {}, 0},
        {"namn", QStringLiteral("orm"), loCaseInsensitive, 3},
        {"NAMN", QStringLiteral("ÄRLA"), loCaseInsensitive, 1},
        {"NAMN", QStringLiteral("ÖRN"), loCaseInsensitive, 2},
        {"NAMN", QStringLiteral("örnu"), loCaseInsensitive | loPartialKey, 4},
        {"NAMN", QStringLiteral("ÖRNU"), loPartialKey, 4},
        {"NAMN", QStringLiteral("örnu"), loPartialKey, 0},
        {"NAMN", QStringLiteral("Or"), {}, 0},
        {"NAMN;NR", QVariantList{QStringLiteral("Orm"), 5}, {}, 5},
        {"NAMN;NR", QVariantList{QStringLiteral("Orm"), 4}, {}, 0},
        {"NR", QStringLiteral("4"), {}, 4},
        {"NR", 4.0, {}, 4},
        {"NR", QStringLiteral("x"), {}, 0},
        {"NAMN;DATUM", QVariantList{QStringLiteral("Ärla"), QVariant()}, {}, 1},
        {"NAMN;DATUM", QVariantList{QStringLiteral("Ärla"), QDate(2024, 1, 1)}, {}, 0},
    };
    // Every case runs once without an index and once on NAMN, each starting from Last, so a failed
    // Locate must leave the cursor on that last record.
    for (bool indexed : {false, true}) {
        ds->SetIndexFieldNames(indexed ? QStringLiteral("NAMN") : QString());
        for (const Case& c : cases) {
            ds->Last();
            const int before = ds->FieldByName(QStringLiteral("NR"))->AsInteger();
            const bool found = ds->Locate(QString::fromLatin1(c.keys), c.values, c.options);
            EXPECT_EQ(found, c.nr != 0) << c.keys << " " << c.values.toString().toStdString() << " indexed " << indexed;
            EXPECT_EQ(ds->FieldByName(QStringLiteral("NR"))->AsInteger(), found ? c.nr : before)
                << c.keys << " " << c.values.toString().toStdString() << " indexed " << indexed;
        }
    }
    // Two key fields with a single value is an error, not a miss.
    EXPECT_THROW(ds->Locate(QStringLiteral("NAMN;NR"), QStringLiteral("Orm")), EDatabaseError);

    ds->First();
    // One result field gives a plain value, several give a QVariantList, and a miss gives an
    // invalid QVariant.
    EXPECT_EQ(ds->Lookup(QStringLiteral("NR"), 2, QStringLiteral("NAMN")), QVariant(QStringLiteral("örn")));
    EXPECT_EQ(ds->Lookup(QStringLiteral("NAMN"), QStringLiteral("Orm"), QStringLiteral("NR;NAMN")),
              QVariant(QVariantList{3, QStringLiteral("Orm")}));
    EXPECT_FALSE(ds->Lookup(QStringLiteral("NR"), 9, QStringLiteral("NAMN")).isValid());
    EXPECT_EQ(ds->RecNo(), 1);   // Lookup does not move
}

TEST(DataSet, FilterHidesRecordsFromCursorAndCount)
{
    auto ds = MakeDataSet({kAnna, kBo, kCilla, {4, QStringLiteral("Dan"), 5.0}});
    // A filter consisting of a boolean field passes records where it is true. Bo is false, and
    // Dan's null does not pass either.
    ds->SetFilter(QStringLiteral("AKTIV"));
    EXPECT_EQ(ds->RecordCount(), 4);   // set, but not switched on
    ds->SetFiltered(true);
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{1, 3}));
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Last();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NR"))->AsInteger(), 3);

    // A posted record that no longer passes disappears; the cursor stays at its place.
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("AKTIV"))->SetAsBoolean(false);
    ds->Post();
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{3}));
    // The record that took the hidden record's place, NR 3, becomes current.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NR"))->AsInteger(), 3);

    // An appended record is visible while it is edited and filtered when posted.
    ds->Append();
    // The count of 2 includes the appended record before it is posted.
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->FieldByName(QStringLiteral("NR"))->SetAsInteger(6);
    ds->Post();
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{3}));

    // The callback and the text filter both apply. With AKTIV set, nothing passes both. Clearing
    // the text leaves only the callback, and turning Filtered off disables both.
    ds->SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName(QStringLiteral("NR"))->AsInteger() != 3; });
    EXPECT_TRUE(ds->IsEmpty());
    ds->SetFilter(QString());
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{1, 2, 4, 6}));
    ds->SetFiltered(false);
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{1, 2, 3, 4, 6}));

    // A filter that does not compile changes nothing.
    ds->SetFilter(QStringLiteral("NR > 2"));
    ds->SetFiltered(true);
    // The compile error throws before anything changes, so the old text and its result stay.
    EXPECT_THROW(ds->SetFilter(QStringLiteral("NR >")), EDatabaseError);
    EXPECT_EQ(ds->Filter(), QStringLiteral("NR > 2"));
    EXPECT_EQ(Numbers(*ds), (std::vector<int>{4, 6}));
}

namespace {

// A visual and a non-visual link that write down what they hear.
struct LinkLog : TDataLink {
    // The flag chooses a visual link, which DisableControls holds back, or a non-visual one.
    explicit LinkLog(bool visual) : TDataLink(visual) {}
    QStringList heard;
    void ActiveChanged() override { heard << QStringLiteral("active"); }
    void LayoutChanged() override { heard << QStringLiteral("layout"); }
    void DataSetChanged() override { heard << QStringLiteral("changed"); }
    void DataSetScrolled() override { heard << QStringLiteral("scrolled"); }
    // A null field means the whole record changed and is logged as an asterisk.
    void RecordChanged(TField* f) override { heard << QStringLiteral("record ") + (f ? f->FieldName() : QStringLiteral("*")); }
    void EditingChanged() override { heard << QStringLiteral("state"); }
    void UpdateData() override { heard << QStringLiteral("update"); }
    void RowInserted(int row) override { heard << QStringLiteral("inserted %1").arg(row); }
    void RowDeleted(int row) override { heard << QStringLiteral("deleted %1").arg(row); }
    void RowMoved(int from, int to) override { heard << QStringLiteral("moved %1 %2").arg(from).arg(to); }
};

} // namespace

TEST(DataSet, LinksHearChangesAndVisualOnesWaitForEnableControls)
{
    auto ds = MakeDataSet({kAnna, kBo});
    LinkLog view(true), detail(false);
    // Attaching a link already produces notifications, so both logs are cleared before the
    // actions.
    view.SetDataSet(ds.get());
    detail.SetDataSet(ds.get());
    view.heard.clear();
    detail.heard.clear();

    ds->Append();
    ds->FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Ny"));
    ds->Post();
    // Append inserts row 2 and switches the state, and the cursor then scrolls to the new record.
    // Setting NAMN is reported for that field, and Post gathers data with UpdateData, reports the
    // whole record and switches the state back.
    EXPECT_EQ(view.heard, (QStringList{"inserted 2", "state", "scrolled", "record NAMN", "update", "record *", "state"}));

    view.heard.clear();
    detail.heard.clear();
    // Disabling is counted, so the first EnableControls does not yet release the visual link,
    // while the non-visual link has heard everything already.
    ds->DisableControls();
    ds->DisableControls();
    EXPECT_TRUE(ds->ControlsDisabled());
    ds->First();
    ds->Delete();
    ds->EnableControls();
    EXPECT_TRUE(view.heard.isEmpty());
    EXPECT_FALSE(detail.heard.isEmpty());   // a non-visual link is always told
    // The second EnableControls releases a single changed for the first, the delete and everything
    // else held back.
    ds->EnableControls();
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(view.heard, QStringList{"changed"});   // one refresh for everything
    ds->EnableControls();   // one too many does no harm
    EXPECT_EQ(view.heard, QStringList{"changed"});

    view.heard.clear();
    ds->DisableControls();
    // A close and reopen while disabled is reported as one active change.
    ds->Close();
    ds->Open();
    ds->EnableControls();
    EXPECT_EQ(view.heard, QStringList{"active"});

    view.heard.clear();
    ds->DisableControls();   // nothing happened: nothing to refresh
    ds->EnableControls();
    EXPECT_TRUE(view.heard.isEmpty());

    // With controls enabled, hiding a field reaches the view at once as a layout change.
    ds->FieldByName(QStringLiteral("NAMN"))->SetVisible(false);
    EXPECT_EQ(view.heard, QStringList{"layout"});

    // Destroying the dataset tells its links, which then have none.
    view.heard.clear();
    ds.reset();
    EXPECT_EQ(view.heard, QStringList{"active"});
    EXPECT_EQ(view.DataSet(), nullptr);
}

TEST(DataSet, FieldOnChangeFiresForRealChangesOnly)
{
    auto ds = MakeDataSet({kAnna});
    QStringList changes;
    TField* namn = ds->FieldByName(QStringLiteral("NAMN"));
    namn->OnChange = [&](TField& f) { changes << f.AsString(); };
    ds->Edit();
    // Setting the value Anna again is no change, and the restore done by Cancel does not fire
    // OnChange either.
    namn->SetAsString(QStringLiteral("Anna"));
    namn->SetAsString(QStringLiteral("Anja"));
    ds->Cancel();
    EXPECT_EQ(changes, QStringList{"Anja"});
}

TEST(DataSet, DataSourceReportsDataAndStateChanges)
{
    auto ds = MakeDataSet({kAnna, kBo});
    TDataSource src;
    QStringList log;
    src.OnDataChange = [&](TDataSource&, TField* f) { log << (f ? f->FieldName() : QStringLiteral("data")); };
    src.OnStateChange = [&](TDataSource& s) { log << QStringLiteral("state %1").arg(s.DataSet()->State()); };
    src.SetDataSet(ds.get());
    log.clear();
    ds->Next();
    ds->Edit();
    ds->FieldByName(QStringLiteral("BELOPP"))->SetAsFloat(1);
    ds->Post();
    // Next reports data with no field. Edit logs state 2, and Post reports data and then state 1,
    // so these are the numeric edit and browse states.
    EXPECT_EQ(log, (QStringList{"data", "state 2", "BELOPP", "data", "state 1"}));
}

TEST(DataSet, DetailShowsTheRecordsOfTheMastersCurrentRecord)
{
    TClientDataSet layouts, rows;
    layouts.AddField(QStringLiteral("Layout"), ftString, 10);
    layouts.AddField(QStringLiteral("Name"), ftString, 100);
    layouts.CreateDataSet();
    for (const char* l : {"FA", "FB", "FC"})
        layouts.AppendRecord({QString::fromLatin1(l), QString::fromLatin1(l)});
    rows.AddField(QStringLiteral("Layout"), ftString, 20);
    rows.AddField(QStringLiteral("RowType"), ftString, 10);
    rows.AddField(QStringLiteral("StartPos"), ftInteger);
    // The index starts with Layout, and the master link on Layout limits rows to records matching
    // the master's current Layout.
    rows.SetIndexFieldNames(QStringLiteral("Layout;RowType;StartPos"));
    rows.SetMasterSource(&layouts, QStringLiteral("Layout"));
    rows.CreateDataSet();
    layouts.First();
    rows.AppendRecord({QStringLiteral("FB"), QStringLiteral("01"), 3});   // not the current layout
    rows.AppendRecord({QStringLiteral("FA"), QStringLiteral("01"), 10});
    rows.AppendRecord({QStringLiteral("FA"), QStringLiteral("01"), 1});
    EXPECT_EQ(rows.RecordCount(), 2);
    // Row 0, column 2 is StartPos. The index puts 1 before 10 among the FA rows.
    EXPECT_EQ(rows.ValueAt(0, 2), QVariant(1));

    // Moving the master to FB shows only FB's record and puts the detail back on its first record.
    layouts.Next();
    EXPECT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.RecNo(), 1);
    rows.Append();   // a new detail record takes the master's value
    EXPECT_EQ(rows.FieldByName(QStringLiteral("Layout"))->AsString(), QStringLiteral("FB"));
    rows.FieldByName(QStringLiteral("StartPos"))->SetAsInteger(1);
    rows.Post();
    // The new record has a null RowType, which sorts before 01 in the index, so it becomes record
    // 1.
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.RecNo(), 1);

    // FC has no rows, and closing the master leaves the detail empty.
    layouts.Next();
    EXPECT_TRUE(rows.IsEmpty());
    layouts.Close();
    EXPECT_TRUE(rows.IsEmpty());
}

namespace {

// A dataset that fetches its records on demand, as the accounting program's does.
class PagedDataSet : public TClientDataSet {
public:
    // Defines only the fields, so callers still call CreateDataSet before use.
    PagedDataSet(int total, int page) : m_total(total), m_page(page)
    {
        AddField(QStringLiteral("NR"), ftInteger);
        AddField(QStringLiteral("NAMN"), ftString, 20);
    }
    // fetched counts records produced so far and fetchCalls counts every FetchMore call. calls
    // logs the overridden events, and refusePost makes the next post throw.
    int fetched = 0;
    int fetchCalls = 0;
    QStringList calls;
    bool refusePost = false;

    // Public way to run the protected FetchMore from a test.
    void fetchPage() { FetchMore(); }

protected:
    // Appends up to m_page further records numbered from fetched + 1, and returns false once
    // m_total are loaded. With 7 and 3, the calls load 3, 6 and 7 records, and the fourth returns
    // false.
    bool FetchMore() override
    {
        ++fetchCalls;
        const int end = std::min(m_total, fetched + m_page);
        if (fetched >= end)
            return false;
        for (; fetched < end; ++fetched) {
            const int nr = fetched + 1;
            // AppendRecordSilently fills the new record through the lambda without firing events
            // or leaving browse state.
            AppendRecordSilently([this, nr] {
                FieldByName(QStringLiteral("NR"))->SetAsInteger(nr);
                FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Rad %1").arg(nr));
            });
        }
        return true;
    }
    void DoAfterInsert() override
    {
        calls << QStringLiteral("AfterInsert");
        TClientDataSet::DoAfterInsert();
    }
    void DoBeforePost() override
    {
        // The base runs first, then each changed field is logged as name=old>new. The throw comes
        // after the log, so a refused post is still recorded.
        TClientDataSet::DoBeforePost();
        QStringList changed;
        for (TField* f : FieldList())
            if (f->Changed())
                changed << f->FieldName() + QLatin1Char('=') + f->OldValue().toString() + QLatin1Char('>') + f->NewValue().toString();
        calls << QStringLiteral("BeforePost ") + changed.join(QLatin1Char(','));
        if (refusePost)
            throw Exception(QStringLiteral("API error 1014"));
    }

private:
    int m_total, m_page;
};

} // namespace

TEST(DataSet, SubclassFetchesOnDemandAndWritesOnPost)
{
    PagedDataSet ds(7, 3);
    ds.CreateDataSet();
    EventLog log(ds);
    ds.fetchPage();   // silent: no events, no state change, first record current
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_FALSE(ds.Eof());

    std::vector<int> seen;
    // Next at the end of the loaded records fetches the next page, so the walk reaches all 7.
    for (ds.First(); !ds.Eof(); ds.Next())
        seen.push_back(ds.FieldByName(QStringLiteral("NR"))->AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    PagedDataSet fresh(7, 3);   // First on an empty dataset asks for the first records
    fresh.CreateDataSet();
    seen.clear();
    for (fresh.First(); !fresh.Eof(); fresh.Next())
        seen.push_back(fresh.FieldByName(QStringLiteral("NR"))->AsInteger());
    EXPECT_EQ(seen.size(), 7u);
    const int calls = fresh.fetchCalls;
    fresh.Next();   // at the end nothing more is asked
    EXPECT_EQ(fresh.fetchCalls, calls);

    PagedDataSet located(7, 2);
    located.CreateDataSet();
    // With pages of 2, finding Rad 5 needs three fetches and loads 6 records. A miss loads all 7
    // and leaves the cursor on 5.
    EXPECT_TRUE(located.Locate(QStringLiteral("NAMN"), QStringLiteral("Rad 5")));
    EXPECT_EQ(located.RecNo(), 5);
    EXPECT_EQ(located.RecordCount(), 6);
    EXPECT_FALSE(located.Locate(QStringLiteral("NR"), 99));
    EXPECT_EQ(located.RecordCount(), 7);
    EXPECT_EQ(located.RecNo(), 5);
    located.First();
    located.Last();
    EXPECT_EQ(located.RecNo(), 7);

    // The write-back sees old values and the changed fields; a refusal keeps the edit.
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NAMN"))->SetAsString(QStringLiteral("Ändrad"));
    ds.refusePost = true;
    EXPECT_THROW(ds.Post(), Exception);
    EXPECT_EQ(ds.State(), dsEdit);
    // The old value is the fetched Rad 1, and the refused post keeps the edit state.
    EXPECT_EQ(ds.calls, QStringList{"BeforePost NAMN=Rad 1>Ändrad"});
    ds.refusePost = false;
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAMN"))->AsString(), QStringLiteral("Ändrad"));

    ds.calls.clear();
    ds.Append();
    ds.FieldByName(QStringLiteral("NR"))->SetAsInteger(8);
    ds.refusePost = true;
    EXPECT_THROW(ds.Post(), Exception);
    EXPECT_EQ(ds.State(), dsInsert);
    ds.Cancel();
    // The new record had no old value, so NR is logged with nothing before the >. Cancel drops it,
    // which leaves 7 records.
    EXPECT_EQ(ds.calls, (QStringList{"AfterInsert", "BeforePost NR=>8"}));
    EXPECT_EQ(ds.RecordCount(), 7);
}

TEST(DataSet, HundredThousandRecordsAppendPostNavigateAndLocate)
{
    constexpr int n = 100000;
    TClientDataSet ds;
    TField* nr = ds.AddField(QStringLiteral("NR"), ftInteger);
    TField* namn = ds.AddField(QStringLiteral("NAMN"), ftString, 20);
    ds.CreateDataSet();
    // Controls stay disabled across the bulk appends so that links are not told about each of
    // them.
    ds.DisableControls();
    for (int i = 0; i < n; ++i) {
        ds.Append();
        nr->SetAsInteger(i);
        // 7919 shares no factor with 100000, so (i * 7919) % n gives each number from 0 to n - 1
        // exactly once. Padded to six digits, the names are unique and sort in numeric order.
        namn->SetAsString(QStringLiteral("K%1").arg((i * 7919) % n, 6, 10, QLatin1Char('0')));
        ds.Post();
    }
    ds.EnableControls();
    EXPECT_EQ(ds.RecordCount(), n);
    EXPECT_TRUE(ds.Locate(QStringLiteral("NR"), n - 1));
    EXPECT_EQ(ds.RecNo(), n);

    ds.SetIndexFieldNames(QStringLiteral("NAMN"));
    // K099999 is the largest name and therefore the last record in the NAMN index. The lower-case
    // k still finds it because the search ignores case.
    EXPECT_TRUE(ds.Locate(QStringLiteral("NAMN"), QStringLiteral("k099999"), loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), n);
    int count = 0;
    QString last;
    bool ordered = true;
    for (ds.First(); !ds.Eof(); ds.Next(), ++count) {
        // The strict comparison also confirms that no two names are equal.
        ordered = ordered && last < namn->AsString();
        last = namn->AsString();
    }
    EXPECT_EQ(count, n);
    EXPECT_TRUE(ordered);

    // Only NR 0 to 999 pass, so both the count and a full walk give 1000.
    ds.SetFilter(QStringLiteral("NR < 1000"));
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 1000);
    count = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++count;
    EXPECT_EQ(count, 1000);
}
