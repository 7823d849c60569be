#include "foundation/widgets/EnterKey.h"

#include "platform/SysUtils.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace foundation {

TEnterKey::TEnterKey(QObject* Owner)
    : QObject(nullptr)
{
    auto* form = qobject_cast<QWidget*>(Owner);
    if (!form || !form->isWindow())
        throw platform::Exception(QStringLiteral("A TEnterKey must be created with a TForm as it's owner!"));
    FForm = form;
    setParent(form);
    // Watched on the form's own widgets, not the application: a key then reaches the
    // form's own key preview (a filter on the application) first, and what that leaves
    // comes here before the control.
    watch(form);
}

TEnterKey::~TEnterKey() = default;

void TEnterKey::watch(QWidget* Widget)
{
    Widget->installEventFilter(this);
    for (QWidget* child : Widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TEnterKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watch(child);
        return false;
    }
    if (event->type() != QEvent::KeyPress || !FActive)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key travels up from the focus widget to its parents: act on its first stop only.
    if (!widget || widget->window() != FForm)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (widget != (focus ? focus : FForm))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    bool doSkip = true;
    if (OnEnterPressed)
        OnEnterPressed(*this, doSkip);
    if (!doSkip)
        return false;
    SkipToNextCtrl();
    return true;
}

void TEnterKey::SkipToNextCtrl()
{
    // The form moves the focus on as for Tab; no control sees this key.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(FForm, &tab);
}

} // namespace foundation
