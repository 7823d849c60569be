#pragma once
// "Systeminformation": the process-wide environment list (program file, version, instance,
// settings folder, ...) for support questions; "&Kopiera" puts it on the clipboard, a
// double-click on a folder or a file opens the folder.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TEnviromentInfoDialog;
}

namespace app {

class TEnviromentInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEnviromentInfoDialog(QWidget* parent = nullptr);
    ~TEnviromentInfoDialog() override;

    // The caption, a line of 30 dashes and the list's lines, each ended by CR LF: the list
    // as it was when the dialog was made.
    QString ClipText;
    // Opens a folder in the desktop's file manager; tests replace it.
    std::function<int(const QString& Folder)> ShellOpen;

    QTreeWidget* ListView() const;
    QAction* CopyEnvInfoToClipboard() const;

    void CopyEnvInfoToClipboardExecute();
    // The folder named by the item's value, or the folder of the file it names.
    void ListViewDblClick(QTreeWidgetItem* Item);

private:
    std::unique_ptr<Ui::TEnviromentInfoDialog> ui;
};

// The dialog, modal over Parent (the active window when none), freed afterwards.
void ShowEnvironmentInfo(QWidget* Parent = nullptr);

} // namespace app
