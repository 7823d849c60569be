#include "platform/widgets/QtDialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {
QMessageBox::Icon iconOf(MsgDlgType t)
{
    switch (t) {
    case MsgDlgType::mtWarning: return QMessageBox::Warning;
    case MsgDlgType::mtError: return QMessageBox::Critical;
    case MsgDlgType::mtInformation: return QMessageBox::Information;
    case MsgDlgType::mtConfirmation: return QMessageBox::Question;
    case MsgDlgType::mtCustom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(MsgDlgBtn b)
{
    switch (b) {
    case mbYes: case mbYesToAll: case mbOK: case mbAll: case mbRetry: case mbIgnore: return QMessageBox::AcceptRole;
    case mbNo: case mbNoToAll: return QMessageBox::NoRole;
    case mbCancel: case mbAbort: case mbClose: return QMessageBox::RejectRole;
    case mbHelp: return QMessageBox::HelpRole;
    }
    return QMessageBox::ActionRole;
}
} // namespace

MessageAnswer QtDialogService::message(const MessageRequest& r)
{
    QMessageBox box(iconOf(r.type), r.caption, r.text, QMessageBox::NoButton, QApplication::activeWindow());
    std::vector<std::pair<QPushButton*, MsgDlgBtn>> made;
    for (const auto& [b, text] : r.buttonTexts) {
        QPushButton* pb = box.addButton(text, roleOf(b));
        made.emplace_back(pb, b);
        if (r.defaultButton && *r.defaultButton == b)
            box.setDefaultButton(pb);
    }
    QCheckBox* check = nullptr;
    if (!r.checkBoxText.isEmpty()) {
        check = new QCheckBox(r.checkBoxText);
        check->setChecked(r.checkBoxChecked);
        box.setCheckBox(check);
    }
    box.exec();
    MessageAnswer a;
    a.checkBoxChecked = check ? check->isChecked() : r.checkBoxChecked;
    for (const auto& [pb, b] : made)
        if (box.clickedButton() == pb)
            a.modalResult = ModalResultOf(b);
    if (!box.clickedButton())
        a.modalResult = mrCancel;
    return a;
}

std::optional<QString> QtDialogService::input(const InputRequest& r)
{
    bool ok = false;
    const QString v = QInputDialog::getText(QApplication::activeWindow(), r.caption, r.prompt,
                                            r.password ? QLineEdit::Password : QLineEdit::Normal, r.value, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QStringList QtDialogService::files(const FileRequest& r)
{
    QWidget* parent = QApplication::activeWindow();
    const QString start = r.fileName.isEmpty() ? r.folder : r.folder + QLatin1Char('/') + r.fileName;
    switch (r.kind) {
    case FileRequest::Open: {
        const QString f = QFileDialog::getOpenFileName(parent, r.caption, start, r.filter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::OpenMany:
        return QFileDialog::getOpenFileNames(parent, r.caption, start, r.filter);
    case FileRequest::Save: {
        QString f = QFileDialog::getSaveFileName(parent, r.caption, start, r.filter);
        if (!f.isEmpty() && !r.defaultExt.isEmpty() && QFileInfo(f).suffix().isEmpty())
            f += QLatin1Char('.') + r.defaultExt;
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::Folder: {
        const QString f = QFileDialog::getExistingDirectory(parent, r.caption, r.folder);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    }
    return {};
}

void QtDialogService::beep(MsgDlgType) { QApplication::beep(); }

void InstallDialogServiceForPlatform()
{
    const QString p = QGuiApplication::platformName();
    if (p == QLatin1String("offscreen") || p == QLatin1String("minimal") || p.isEmpty())
        setDialogService(std::make_shared<HeadlessDialogService>());
    else
        setDialogService(std::make_shared<QtDialogService>());
}

} // namespace platform
