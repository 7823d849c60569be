/*
 * Tests the data-aware widgets against a one-record TClientDataSet, with a second dataset serving
 * as the list for lookups. The fixture installs a ScriptedDialogService so that error messages are
 * recorded instead of shown, and removes it after each test. Widgets show changes made to the
 * record elsewhere, and user input puts the record into edit state. A text field takes typed text
 * at once. A number field takes it only on UpdateRecord, focus out or Post, and text that does not
 * convert is refused with one error message.
 */
#include "platform/widgets/DBCtrls.h"

#include "platform/DialogService.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// One record: a text of 5 characters, a whole number, a Boolean, a flag kept as 1/0 and
// a lookup key; and a list of keys with their names.
class DBCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages raised during the test go to answers, where a test can count them.
        setDialogService(answers);
        // Size 5 is checked below as the edit's maxLength.
        rec.AddField("Namn", ftString, 5)->SetDisplayLabel("Namnet");
        rec.AddField("Nr", ftInteger);
        rec.AddField("Klar", ftBoolean);
        rec.AddField("Flagga", ftInteger);
        rec.AddField("Kod", ftInteger);
        rec.CreateDataSet();
        // The values follow field order: Namn, Nr, Klar, Flagga, Kod. A Kod of 2 matches Två in
        // the list.
        rec.AppendRecord({"abc", 7, true, 1, 2});
        list.AddField("ID", ftInteger);
        list.AddField("Text", ftString, 20);
        list.CreateDataSet();
        for (const auto& [id, text] : {std::pair{1, "Ett"}, std::pair{2, "Två"}, std::pair{3, "Tre"}})
            list.AppendRecord({id, QString::fromUtf8(text)});
    }
    // This keeps the scripted service from staying installed after the test.
    void TearDown() override { setDialogService(nullptr); }

    // This returns a control bound to the named field of rec and owned by the caller; the field is
    // set before the source.
    template <class C>
    std::unique_ptr<C> bound(const char* field)
    {
        auto c = std::make_unique<C>();
        c->SetDataField(field);
        c->SetDataSource(&rec);
        return c;
    }

    std::shared_ptr<ScriptedDialogService> answers = std::make_shared<ScriptedDialogService>();
    TClientDataSet rec;
    TClientDataSet list;
};

TEST_F(DBCtrlsTest, AnEditShowsItsFieldAndTypingPutsTheRecordIntoEditState)
{
    auto name = bound<TDBEdit>("Namn");
    auto nr = bound<TDBEdit>("Nr");
    EXPECT_EQ(name->text(), "abc");
    EXPECT_EQ(name->maxLength(), 5);
    EXPECT_EQ(nr->text(), "7");

    QTest::keyClicks(name.get(), "d");
    EXPECT_EQ(rec.State(), dsEdit);
    EXPECT_EQ(rec.FieldByName("Namn")->AsString(), "abcd");   // a text at once

    QTest::keyClicks(nr.get(), "0");
    EXPECT_EQ(rec.FieldByName("Nr")->AsInteger(), 7);         // a number when taken
    rec.Post();                                               // a post takes it
    EXPECT_EQ(rec.FieldByName("Nr")->AsInteger(), 70);

    // A change of the record from elsewhere is shown; cancelling shows the old value.
    rec.Edit();
    rec.FieldByName("Namn")->SetAsString("xyz");
    EXPECT_EQ(name->text(), "xyz");
    rec.Cancel();
    // Cancel restores abcd, the value posted above.
    EXPECT_EQ(name->text(), "abcd");
}

TEST_F(DBCtrlsTest, ATextTheFieldCannotTakeIsRefusedAndTheFieldKeepsItsValue)
{
    auto nr = bound<TDBEdit>("Nr");
    nr->show();
    QTest::keyClicks(nr.get(), "x");
    // UpdateRecord takes the text into the field. Since x is not an integer, it raises and the
    // field keeps 7.
    EXPECT_THROW(nr->UpdateRecord(), EConvertError);
    EXPECT_EQ(rec.FieldByName("Nr")->AsInteger(), 7);

    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(nr.get(), &out);   // leaving says why
    // Leaving an edit with text that does not convert shows exactly one error message.
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_EQ(answers->messages[0].type, MsgDlgType::mtError);

    nr->setText("");
    QTest::keyClicks(nr.get(), "12");
    QApplication::sendEvent(nr.get(), &out);
    // With a valid text, focus out writes the field without a Post.
    EXPECT_EQ(rec.FieldByName("Nr")->AsInteger(), 12);
}

TEST_F(DBCtrlsTest, CheckBoxesWriteABooleanOrTheirTwoValues)
{
    auto klar = bound<TDBCheckBox>("Klar");
    auto flagga = bound<TDBCheckBox>("Flagga");
    // Flagga is an integer field, so the box needs the texts it writes for checked and unchecked;
    // with 1 stored, it starts checked.
    flagga->SetValueChecked("1");
    flagga->SetValueUnchecked("0");
    EXPECT_TRUE(klar->isChecked());
    EXPECT_TRUE(flagga->isChecked());
    klar->click();
    flagga->click();
    EXPECT_FALSE(rec.FieldByName("Klar")->AsBoolean());
    EXPECT_EQ(rec.FieldByName("Flagga")->AsInteger(), 0);
    rec.Cancel();
    // Cancel drops both clicks, and the box shows the stored true again.
    EXPECT_TRUE(klar->isChecked());
}

TEST_F(DBCtrlsTest, ALookupListShowsTheNameOfTheKeyAndStoresTheChosenKey)
{
    auto kod = bound<TDBLookupComboBox>("Kod");
    kod->SetKeyField("ID");
    kod->SetListField("Text");
    kod->SetListSource(&list);
    // The rows are the three records of list shown by Text, and the current row is the one whose
    // ID equals Kod.
    ASSERT_EQ(kod->count(), 3);
    EXPECT_EQ(kod->currentText(), QString::fromUtf8("Två"));
    kod->setCurrentIndex(2);
    // The signal is emitted by hand, as a user choice would emit it, and it stores ID 3 from row
    // 2.
    emit kod->activated(2);
    EXPECT_EQ(rec.FieldByName("Kod")->AsInteger(), 3);

    rec.FieldByName("Kod")->SetAsInteger(9);   // no such key: nothing chosen
    EXPECT_EQ(kod->currentIndex(), -1);
}

TEST_F(DBCtrlsTest, ControlsAreBoundByTheirFieldNames)
{
    QWidget form;
    auto* name = new TDBEdit(&form);
    name->SetDataField("Namn");
    auto* other = new TDBEdit(&form);
    other->SetDataField("Saknas");
    // This binds each control in form whose data field exists in rec; Saknas names no field, so
    // that edit stays unbound.
    SetDataSourceOfControls(&form, &rec);
    EXPECT_EQ(name->DataSource(), &rec);
    EXPECT_EQ(other->DataSource(), nullptr);
    EXPECT_EQ(name->text(), "abc");
}

} // namespace
