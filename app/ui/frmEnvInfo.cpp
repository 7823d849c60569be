/*
 * Lists the environment lines as a name column and a value column, builds the clipboard text once
 * while the dialog is constructed, and opens a folder from a double-clicked value through the
 * replaceable ShellOpen.
 */
#include "app/ui/frmEnvInfo.h"

#include "ui_frmEnvInfo.h"

#include "foundation/WinUtil.h"
#include "foundation/widgets/FntMaster.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHash>
#include <QTreeWidget>

namespace app {

TEnviromentInfoDialog::TEnviromentInfoDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TEnviromentInfoDialog>())
{
    ui->setupUi(this);
    new foundation::TFormFontMaster(this);
    addAction(ui->CopyEnvInfoToClipboard);
    ShellOpen = [](const QString& folder) {
        return foundation::ShellExec(QStringLiteral("open"), folder, {}, {}, foundation::SW_SHOWNORMAL, false);
    };
    ui->ListView->setColumnWidth(0, 150);
    ui->ListView->setColumnWidth(1, 300);

    const QStringList lines = foundation::GetEnvInfoList();
    // Each name shows the value of its first line.
    QHash<QString, QString> firstValue;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        if (!firstValue.contains(name.toLower()))
            firstValue.insert(name.toLower(), eq < 0 ? QString() : line.mid(eq + 1));
    }
    // Updates are switched off while the items are added, so the list is repainted once rather
    // than per item.
    ui->ListView->setUpdatesEnabled(false);
    ui->ListView->clear();
    QList<QTreeWidgetItem*> items;
    for (const QString& line : lines) {
        // A line without "=" gives an index of -1, and left(-1) returns the whole line as the
        // name, matching the key used in firstValue.
        const QString name = line.left(line.indexOf(QLatin1Char('=')));
        items << new QTreeWidgetItem(QStringList{name, firstValue.value(name.toLower())});
    }
    ui->ListView->addTopLevelItems(items);
    ui->ListView->setUpdatesEnabled(true);

    ClipText = windowTitle() + QStringLiteral("\r\n") + QString(30, QLatin1Char('-')) + QStringLiteral("\r\n");
    for (const QString& line : lines)
        ClipText += line + QStringLiteral("\r\n");

    connect(ui->CopyEnvInfoToClipboard, &QAction::triggered, this, &TEnviromentInfoDialog::CopyEnvInfoToClipboardExecute);
    connect(ui->ListView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ListViewDblClick(item); });
}

TEnviromentInfoDialog::~TEnviromentInfoDialog() = default;

QTreeWidget* TEnviromentInfoDialog::ListView() const { return ui->ListView; }
QAction* TEnviromentInfoDialog::CopyEnvInfoToClipboard() const { return ui->CopyEnvInfoToClipboard; }

void TEnviromentInfoDialog::CopyEnvInfoToClipboardExecute()
{
    QApplication::clipboard()->setText(ClipText);
}

void TEnviromentInfoDialog::ListViewDblClick(QTreeWidgetItem* Item)
{
    if (!Item || !ShellOpen)
        return;
    // Only a full path: a plain value must not be taken for a file in the current folder.
    const QString value = Item->text(1);
    const QFileInfo info(value);
    // A relative value such as "1.0" would be resolved against the current folder and could match
    // a file there, so it is ignored.
    if (value.isEmpty() || info.isRelative())
        return;
    if (info.isDir())
        ShellOpen(value);
    else if (info.isFile())
        ShellOpen(info.absolutePath());
}

void ShowEnvironmentInfo(QWidget* Parent)
{
    // The dialog lives on the stack, so it is freed as soon as exec returns.
    TEnviromentInfoDialog dialog(Parent ? Parent : QApplication::activeWindow());
    dialog.exec();
}

} // namespace app
