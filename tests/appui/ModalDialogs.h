#pragma once
// Driving modal dialogs offscreen: act on a dialog once its exec() shows it, and find
// its controls by name.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace apptest {

// Runs act on the modal dialog of type D once exec() shows it: at the next turn of the
// event loop, or, for a process that pumps events before its dialog opens, within
// waitMs. A dialog that act leaves open, or another modal one in its place once the
// wait is over, is rejected afterwards, so no test can hang in exec().
template <class D>
void whenShown(std::function<void(D&)> act, bool* shown = nullptr, int waitMs = 0)
{
    QTimer::singleShot(0, [act, shown, waitMs] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* d = qobject_cast<D*>(modal);
        if (!d && waitMs > 0) {
            QTimer::singleShot(10, [act, shown, waitMs] { whenShown<D>(act, shown, waitMs - 10); });
            return;
        }
        if (d) {
            if (shown)
                *shown = true;
            act(*d);
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
            dialog->reject();
    });
}

template <class W>
W* control(QWidget& dialog, const char* name)
{
    W* w = dialog.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace apptest
