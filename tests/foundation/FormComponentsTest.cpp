/*
 * Widget tests for three form components: TEnterKey, TFormFontMaster and TDBDisplayLabel.
 * EnterKeyDialog builds a shown, active dialog with two edits and a default OK button. Its press
 * sends key press and release events to whatever widget has focus, so a test sees whether Enter
 * moved the focus, reached the edit's returnPressed or pressed the default button. The font tests
 * check when a form takes the desktop font and whether its OnFontChange handler can refuse it. The
 * label tests follow the label's text as a dataset gains, relabels and loses fields.
 */
#include "foundation/widgets/DbDispLbl.h"
#include "foundation/widgets/EnterKey.h"
#include "foundation/widgets/FntMaster.h"

#include "platform/DataSet.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// A dialog with two edits and a default button, as the system's dialogs have them.
struct EnterKeyDialog {
    QDialog form;
    // Children of the form, deleted with it when the dialog goes out of scope.
    QLineEdit* first = new QLineEdit(&form);
    QLineEdit* second = new QLineEdit(&form);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &form);
    int returnsInFirst = 0;

    EnterKeyDialog()
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(ok);
        // The default button: Enter reaching the dialog unhandled would press it and accept,
        // hiding the form.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
        // Counts each Enter that actually reached the first edit.
        QObject::connect(first, &QLineEdit::returnPressed, [this] { ++returnsInFirst; });
        form.show();
        // Activating the window and processing events make the focus real before the first key is
        // sent.
        QApplication::setActiveWindow(&form);
        first->setFocus();
        QCoreApplication::processEvents();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, QStringLiteral("\r"));
        // Sent to the focused widget, where a real key would arrive.
        QApplication::sendEvent(QApplication::focusWidget(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, QStringLiteral("\r"));
        if (QWidget* focus = QApplication::focusWidget())   // none once the dialog closed
            QApplication::sendEvent(focus, &up);
    }
};

struct EnterCase {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool active;
    bool handlerKeepsFocus;
    bool moves;   // else the key reaches the edit
};

// Only plain Enter or keypad Enter on an active component moves the focus. A Shift, Ctrl or Alt
// modifier, an inactive component, or a handler that clears doSkip lets the key reach the edit.
const EnterCase kEnterCases[] = {
    {"Enter", Qt::Key_Return, Qt::NoModifier, true, false, true},
    {"Enter of the number pad", Qt::Key_Enter, Qt::KeypadModifier, true, false, true},
    {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, true, false, false},
    {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, true, false, false},
    {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, true, false, false},
    {"not active", Qt::Key_Return, Qt::NoModifier, false, false, false},
    {"the handler keeps the focus", Qt::Key_Return, Qt::NoModifier, true, true, false},
};

} // namespace

TEST(EnterKey, EnterMovesToTheNextControlInsteadOfReachingIt)
{
    for (const EnterCase& c : kEnterCases) {
        SCOPED_TRACE(c.what);
        EnterKeyDialog d;
        ASSERT_EQ(QApplication::focusWidget(), d.first);
        // Owned by the form, so each case gets a fresh component together with a fresh dialog.
        auto* enterKey = new TEnterKey(&d.form);
        EXPECT_TRUE(enterKey->Active());
        enterKey->SetActive(c.active);
        int asked = 0;
        // doSkip arrives true; setting it false keeps the focus where it is.
        enterKey->OnEnterPressed = [&](TEnterKey& sender, bool& doSkip) {
            EXPECT_EQ(&sender, enterKey);
            EXPECT_TRUE(doSkip);
            ++asked;
            if (c.handlerKeepsFocus)
                doSkip = false;
        };

        d.press(c.key, c.modifiers);

        if (c.moves) {
            EXPECT_EQ(QApplication::focusWidget(), d.second);
            EXPECT_EQ(d.returnsInFirst, 0);
            // A visible form shows the default button was not pressed.
            EXPECT_TRUE(d.form.isVisible()) << "the default button was not pressed";
        } else {
            EXPECT_EQ(d.returnsInFirst, 1);
            EXPECT_NE(QApplication::focusWidget(), d.second);
        }
        // The handler is asked only when the component is active and no modifier but the keypad
        // one is held. For example, KeypadModifier masked out leaves nothing, so keypad Enter asks
        // once, while Shift+Enter asks nothing.
        EXPECT_EQ(asked, c.active && !(c.modifiers & ~Qt::KeypadModifier) ? 1 : 0);
    }
}

TEST(EnterKey, OtherKeysAndOtherWindowsAreLeftAlone)
{
    EnterKeyDialog d;
    new TEnterKey(&d.form);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A letter is typed into the edit as usual and the focus stays put.
    QApplication::sendEvent(d.first, &letter);
    EXPECT_EQ(d.first->text(), "a");
    EXPECT_EQ(QApplication::focusWidget(), d.first);

    // An edit of another window still gets its Enter.
    QLineEdit other;
    int returns = 0;
    QObject::connect(&other, &QLineEdit::returnPressed, [&] { ++returns; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&other, &enter);
    EXPECT_EQ(returns, 1);
}

// The form's own key handling (its key preview, there before the component) sees Enter
// first, while the focus is still where the key was pressed, and may keep it to itself.
TEST(EnterKey, TheFormsOwnKeyHandlingComesFirst)
{
    struct FormKeys : QObject {
        QWidget* form = nullptr;
        bool swallow = false;
        std::vector<QWidget*> focusSeen;
        // An application-wide filter that stands in for the form's key preview. It records only
        // Return presses on the focused widget of its own form, and returning swallow eats the
        // key.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* w = qobject_cast<QWidget*>(watched);
            if (event->type() != QEvent::KeyPress || !w || w->window() != form || w != QApplication::focusWidget())
                return false;
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Return)
                return false;
            focusSeen.push_back(QApplication::focusWidget());
            return swallow;
        }
    };
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow);
        EnterKeyDialog d;
        FormKeys keys;
        keys.form = &d.form;
        keys.swallow = swallow;
        // Installed before the component is created, as the form's own handling exists before it.
        qApp->installEventFilter(&keys);
        new TEnterKey(&d.form);
        d.press(Qt::Key_Return, Qt::NoModifier);
        qApp->removeEventFilter(&keys);
        ASSERT_EQ(keys.focusSeen.size(), 1u);
        EXPECT_EQ(keys.focusSeen[0], d.first);
        // A swallowed Enter leaves the focus on the first edit; otherwise the component moves it.
        // In neither case does the edit see returnPressed.
        EXPECT_EQ(QApplication::focusWidget(), swallow ? d.first : d.second);
        EXPECT_EQ(d.returnsInFirst, 0);
    }
}

TEST(EnterKey, AControlAddedLaterMovesOnToo)
{
    EnterKeyDialog d;
    // The component exists before the new edit does, yet the edit's Enter still moves the focus.
    new TEnterKey(&d.form);
    auto* later = new QLineEdit(&d.form);
    d.form.layout()->addWidget(later);
    later->show();
    int returns = 0;
    QObject::connect(later, &QLineEdit::returnPressed, [&] { ++returns; });
    later->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), later);
    d.press(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(returns, 0);
    EXPECT_NE(QApplication::focusWidget(), later);
}

TEST(EnterKey, OwnerMustBeAForm)
{
    QWidget form;
    auto* child = new QWidget(&form);
    QObject plain;
    // A null owner, a widget inside another and a plain object are each refused with the same
    // message.
    for (QObject* owner : {static_cast<QObject*>(nullptr), static_cast<QObject*>(child), &plain}) {
        try {
            TEnterKey key(owner);
            ADD_FAILURE() << "created";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.message(), "A TEnterKey must be created with a TForm as it's owner!");
        }
    }
}

TEST(FormFontMaster, FormGetsTheDesktopFontAndKeepsItsDesignedFont)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The pixel and point sizes compared below hold only at 96 dots per inch.
    if (screen->logicalDotsPerInchY() != 96)
        GTEST_SKIP() << "the sizes below hold at 96 dots per inch";

    QWidget form;
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    form.setFont(tahoma);
    const QFont desktop(QStringLiteral("DejaVu Sans"), 9);

    auto* master = new TFormFontMaster(&form, desktop);
    EXPECT_EQ(form.font(), tahoma) << "not before the form is loaded";
    // Polishing counts as loading the form; only then does the desktop font apply.
    form.ensurePolished();
    EXPECT_EQ(form.font(), desktop);
    EXPECT_EQ(master->DesktopIconFont(), desktop);
    EXPECT_EQ(master->DesignedFont(), tahoma);
    // 11 pixels at 96 dpi are 11 × 72 / 96 = 8.25 points, which compares as 8, so 9 points differ
    // by 1.
    EXPECT_EQ(master->DesktopIconFontSizeDiff(), 1) << "9 points against 11 pixels (8 points)";

    // A handler set after construction, as a form sets it, may keep the form's font
    // when the form is loaded, and again on UpdateFont.
    QWidget second;
    second.setFont(tahoma);
    TFormFontMaster kept(&second, desktop);
    int asked = 0;
    // Set after construction, yet consulted on loading and again on each UpdateFont.
    kept.OnFontChange = [&](TFormFontMaster& sender, bool& apply) {
        EXPECT_EQ(&sender, &kept);
        EXPECT_TRUE(apply);
        ++asked;
        apply = false;
    };
    // Showing polishes the form, which asks the handler once.
    second.show();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(second.font(), tahoma);
    kept.UpdateFont();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(second.font(), tahoma);
    // A form loaded already takes the font at once.
    TFormFontMaster late(&second, desktop);
    EXPECT_EQ(second.font(), desktop);

    // Only a form takes the font.
    auto* child = new QWidget(&form);
    child->setFont(tahoma);
    TFormFontMaster onChild(child, desktop);
    // A widget with a parent keeps its own font even once polished.
    child->ensurePolished();
    EXPECT_EQ(child->font(), tahoma);
}

TEST(DBDisplayLabel, FollowsTheFieldsDisplayLabel)
{
    TDBDisplayLabel label;
    // Without a source and field the label shows a fixed placeholder. Plain-text format keeps Qt
    // from taking the angle brackets for markup.
    EXPECT_EQ(label.text(), "<Invalid data link>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);

    auto ds = std::make_unique<platform::TClientDataSet>();
    ds->AddField(QStringLiteral("Kundnr"), platform::ftString, 10);
    label.SetDataField(QStringLiteral("Kundnr"));
    EXPECT_EQ(label.text(), "<Invalid data link>") << "no dataset";

    label.SetDataSource(ds.get());
    // The label updates at once when the source or field changes, or when the field's display
    // label changes.
    EXPECT_EQ(label.text(), "Kundnr") << "a field without label shows its name";
    ds->FieldByName(QStringLiteral("Kundnr"))->SetDisplayLabel(QStringLiteral("Kundnummer"));
    EXPECT_EQ(label.text(), "Kundnummer");

    label.SetDataField(QStringLiteral("Namn"));
    EXPECT_EQ(label.text(), "<Invalid data link>") << "no such field";
    ds->AddField(QStringLiteral("Namn"), platform::ftString, 50)->SetDisplayLabel(QStringLiteral("Kundens namn"));
    EXPECT_EQ(label.text(), "Kundens namn");

    // Opening the dataset leaves the label alone; clearing the fields of the closed set brings
    // back the placeholder.
    ds->CreateDataSet();
    EXPECT_EQ(label.text(), "Kundens namn");
    ds->Close();
    ds->ClearFields();
    EXPECT_EQ(label.text(), "<Invalid data link>") << "fields removed";
    ds->AddField(QStringLiteral("namn"), platform::ftString, 50);
    EXPECT_EQ(label.text(), "namn") << "field names ignore case";

    // Destroying the dataset sets the label's source to null and brings back the placeholder.
    ds.reset();
    EXPECT_EQ(label.DataSource(), nullptr);
    EXPECT_EQ(label.text(), "<Invalid data link>");
}
