#include "platform/widgets/QtDialogService.h"

#include "platform/DateTime.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>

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

// The texts come from files, servers and customers as well: shown as they are, never as
// markup (a server's link or formatting), with their paragraphs.
QString plainText(const QString& text)
{
    return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
} // namespace

MessageAnswer QtDialogService::message(const MessageRequest& r)
{
    QMessageBox box(iconOf(r.type), r.caption, QString(), QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(plainText(r.text));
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
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(r.caption);
    dialog.setLabelText(plainText(r.prompt));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextEchoMode(r.password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(r.value);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

namespace {

class QtWaiting : public Waiting {
public:
    QtWaiting(const WaitRequest& r, std::function<void()> onStop)
        : m_dialog(QApplication::activeWindow())
    {
        m_dialog.setWindowTitle(QGuiApplication::applicationDisplayName());
        m_dialog.setLabelText(plainText(r.text));
        if (auto* label = m_dialog.findChild<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        m_dialog.setCancelButtonText(QStringLiteral("Avbryt"));
        m_dialog.setRange(0, 0);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setMinimumDuration(0);
        // Modal: while the caller's loop handles input, no other window takes it.
        m_dialog.setWindowModality(Qt::ApplicationModal);
        // "Avbryt" and closing the box cancel; Esc cancels or rejects, by how it arrives.
        QObject::connect(&m_dialog, &QProgressDialog::canceled, &m_dialog, onStop);
        QObject::connect(&m_dialog, &QDialog::rejected, &m_dialog, onStop);
        m_dialog.show();
    }
    ~QtWaiting() override { QObject::disconnect(&m_dialog, nullptr, &m_dialog, nullptr); }

private:
    QProgressDialog m_dialog;
};

} // namespace

std::unique_ptr<Waiting> QtDialogService::beginWait(const WaitRequest& r, std::function<void()> onStop)
{
    return std::make_unique<QtWaiting>(r, std::move(onStop));
}

namespace {

// The file dialog's sizes and times as the program writes them (the log's "ddddd tt"),
// not as the system locale would: under the C locale that is "14.17 KiB" and
// "13 Dec 2026". The file types follow Qt's default locale, which start-up sets.
// A delegate, not a proxy model: with a proxy, the dialog compares its own view's rows
// with the file model's (Qt 6.4), and each name typed unselects those typed before it,
// so that of several names typed only one was answered.
class TProgramFileFormats : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
        if (!files || (index.column() != 1 && index.column() != 3))
            return;
        // A folder shows no size.
        if (index.column() == 1) {
            if (!files->isDir(index))
                option->text = QLocale().formattedDataSize(files->size(index));
            return;
        }
        const QDateTime modified = files->lastModified(index);
        if (modified.isValid())
            option->text = FormatDateTime(QStringLiteral("ddddd tt"), FromQDateTime(modified));
    }
};

// Qt sizes the detail view's columns for English texts ("128.88 GB", "mp3Folder"), so the
// Swedish size, type and time were cut. Once the folder is read, they take the width of
// what they show and the name the rest; the dialog grows, within the screen, when the
// name would be left narrower than a usual file name.
void FitDetailColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return;
    QHeaderView* header = view->header();
    const QAbstractItemView* items = view;   // the tree view keeps its size hints protected
    header->setStretchLastSection(false);
    int others = 0;
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        const int width = std::max(items->sizeHintForColumn(c), header->sectionSizeHint(c));
        header->resizeSection(c, width);
        others += width;
    }
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    const int nameWanted = std::max(items->sizeHintForColumn(0), view->fontMetrics().horizontalAdvance(QString(24, u'w')));
    const int missing = nameWanted + others - view->viewport()->width();
    if (missing <= 0)
        return;
    const QScreen* screen = dialog.screen();
    const int room = screen ? screen->availableGeometry().width() - dialog.frameGeometry().width() : missing;
    if (room > 0)
        dialog.resize(dialog.width() + std::min(missing, room), dialog.height());
}

// The files a name field names, as the dialog reads it: one name, or several each in
// quotes; a name without its folder lies in the dialog's folder. Each once, in the order
// typed.
QStringList NamedFiles(const QString& text, const QDir& folder)
{
    QStringList names;
    if (!text.contains(u'"'))
        names << text;
    else {
        const QStringList parts = text.split(u'"');
        for (qsizetype i = 1; i < parts.size(); i += 2)
            names << parts[i];
    }
    QStringList files;
    for (const QString& name : std::as_const(names)) {
        if (name.trimmed().isEmpty())
            continue;
        QString file = folder.absoluteFilePath(name);
        if (!QFileInfo::exists(file) && (name == u"~" || name.startsWith(QLatin1String("~/"))))
            file = QDir::home().absoluteFilePath(name.mid(2));
        file = QDir::cleanPath(file);
        if (!files.contains(file))
            files << file;
    }
    return files;
}

// A dialog for files to open answers the files its name field names, once each of them
// is there; otherwise it says which are not and stays open. Qt's own answer is what its
// list has selected, which leaves out a name typed that names no file.
class TProgramFileDialog : public QFileDialog {
public:
    TProgramFileDialog(DialogService& messages, QWidget* parent, const QString& caption, const QString& start,
                       const QString& filter)
        : QFileDialog(parent, caption, start, filter), m_messages(messages)
    {
    }

    // What the name field named when the dialog was accepted; empty: Qt's answer holds.
    QStringList named() const { return m_named; }

    void accept() override
    {
        m_named.clear();
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if ((fileMode() != ExistingFile && fileMode() != ExistingFiles) || !edit)
            return QFileDialog::accept();
        const QStringList files = NamedFiles(edit->text(), directory());
        // A folder named is opened in the dialog.
        if (files.isEmpty()
            || std::any_of(files.begin(), files.end(), [](const QString& f) { return QFileInfo(f).isDir(); }))
            return QFileDialog::accept();
        QStringList missing;
        for (const QString& f : files)
            if (!QFileInfo(f).isFile())
                missing << u'"' + f + u'"';
        if (missing.size() == 1)
            return refuse(QString::fromUtf8("Filen som valts %1 finns inte.").arg(missing.first()));
        if (!missing.isEmpty())
            return refuse(QString::fromUtf8("Filerna som valts finns inte:\r\n") + missing.join(QStringLiteral("\r\n")));
        if (fileMode() == ExistingFile && files.size() > 1)
            return refuse(QString::fromUtf8("Här väljs en enda fil, men %1 filer har angetts.").arg(files.size()));
        m_named = files;
        QFileDialog::accept();
    }

private:
    void refuse(const QString& text)
    {
        MessageRequest r;
        r.caption = QStringLiteral("Varning");
        r.text = text;
        r.type = MsgDlgType::mtWarning;
        r.buttonTexts = {{mbOK, QStringLiteral("OK")}};
        m_messages.beep(r.type);
        m_messages.message(r);
    }

    DialogService& m_messages;
    QStringList m_named;
};

} // namespace

QStringList QtDialogService::files(const FileRequest& r)
{
    // A proposed name that carries its own folder opens there.
    const QString start = r.fileName.isEmpty()                  ? r.folder
                          : QFileInfo(r.fileName).isAbsolute() ? r.fileName
                                                               : r.folder + QLatin1Char('/') + r.fileName;
    TProgramFileDialog dialog(*this, QApplication::activeWindow(), r.caption,
                              r.kind == FileRequest::Folder ? r.folder : start,
                              r.kind == FileRequest::Folder ? QString() : r.filter);
    switch (r.kind) {
    case FileRequest::Open: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case FileRequest::OpenMany: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case FileRequest::Save: dialog.setAcceptMode(QFileDialog::AcceptSave); break;
    case FileRequest::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        view->setItemDelegate(new TProgramFileFormats(view));
    if (auto* folder = dialog.findChild<QFileSystemModel*>())
        QObject::connect(folder, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { FitDetailColumns(dialog); },
                         Qt::QueuedConnection);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList chosen = dialog.named().isEmpty() ? dialog.selectedFiles() : dialog.named();
    if (r.kind != FileRequest::OpenMany && chosen.size() > 1)
        chosen = chosen.mid(0, 1);
    if (r.kind == FileRequest::Save && !chosen.isEmpty() && !r.defaultExt.isEmpty()
        && QFileInfo(chosen.first()).suffix().isEmpty())
        chosen.first() += QLatin1Char('.') + r.defaultExt;
    return chosen;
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
