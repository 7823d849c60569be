#pragma once
// Makes Enter move the focus to the next control of a form, as Tab does. The form's own
// key handling (a key preview filter on the application) sees every key first; then Enter
// without Shift, Ctrl or Alt moves on and is swallowed, so the control never gets it (a
// dialog's default button is not pressed).
#include <QObject>
#include <functional>

class QWidget;

namespace foundation {

class TEnterKey : public QObject {
    Q_OBJECT
public:
    // Sender; in-out: move the focus on (true when called).
    using TEnterPressedEvent = std::function<void(TEnterKey& Sender, bool& DoSkipToNextCtrl)>;

    // Owner: the form (a window). Anything else raises platform::Exception. The
    // component belongs to the form and works from now on.
    explicit TEnterKey(QObject* Owner);
    ~TEnterKey() override;

    bool Active() const { return FActive; }
    void SetActive(bool Active) { FActive = Active; }
    QWidget* Form() const { return FForm; }

    TEnterPressedEvent OnEnterPressed;

    // Moves the focus to the next control of the form in tab order.
    void SkipToNextCtrl();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* Widget);
    QWidget* FForm;
    bool FActive = true;
};

} // namespace foundation
