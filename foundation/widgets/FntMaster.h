#pragma once
// Gives a form the desktop's font when it is built, so that the dialogs follow the
// user's display settings; the dialogs are designed for "Tahoma" of 11 pixels.
#include <QFont>
#include <QObject>
#include <functional>

class QWidget;

namespace foundation {

class TFormFontMaster : public QObject {
    Q_OBJECT
public:
    // Sender; in-out: give the form the desktop font (true when called).
    using TChangeFontEvent = std::function<void(TFormFontMaster& Sender, bool& ApplyOnForm)>;

    // Reads the desktop font once. Owner, when it is a form (a window), gets it when it
    // is loaded (its first polish, before it is first shown), so that OnFontChange, set
    // after construction, can still keep the designed font.
    explicit TFormFontMaster(QObject* Owner);
    // The same with the desktop font given.
    TFormFontMaster(QObject* Owner, const QFont& DesktopFont);

    const QFont& DesktopIconFont() const { return FDesktopFont; }
    // The form's font before the desktop font replaced it; "Tahoma" of 11 pixels until then.
    const QFont& DesignedFont() const { return FDsgnFont; }
    void SetDesignedFont(const QFont& Font) { FDsgnFont = Font; }
    // Size of DesktopIconFont less size of DesignedFont, in points (pixels counted at
    // the screen's logical resolution).
    int DesktopIconFontSizeDiff() const;

    TChangeFontEvent OnFontChange;

    // Asks OnFontChange, then keeps the form's font as DesignedFont and gives the form
    // the desktop font.
    void UpdateFont();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont FDesktopFont;
    QFont FDsgnFont;
    QObject* FOwner;
};

} // namespace foundation
