#pragma once
// "Om Mirelkovand AutoGiro...": the program's title and full version, the maker's web and
// e-mail links and notice, and the way to the environment information.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;

namespace Ui {
class TAboutDialog;
}

namespace app {

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(QWidget* parent = nullptr);
    ~TAboutDialog() override;

    // Opens a link's target (its tool tip) with the shell; Maximized for the web page.
    // Tests replace it.
    std::function<int(const QString& Target, bool Maximized)> ShellOpen;

    QLabel* TitleLabel() const;
    QLabel* VersionLabel() const;
    QLabel* WebLink() const;
    QLabel* EmailLink() const;
    QAction* ShowEnvInfo() const;
    // The letters typed while Alt is held.
    const QString& KeyBuffer() const { return FKeyBuffer; }

    void WebLinkClick();
    void EmailLinkClick();

protected:
    // The dialog sees every key first: Alt and a letter go to the key buffer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutDialog> ui;
    QString FKeyBuffer;
};

// The dialog, modal over Parent (the active window when none), freed afterwards.
void ShowAboutDialog(QWidget* Parent = nullptr);

} // namespace app
