#pragma once
// Driving modal dialogs offscreen: act on a dialog once its exec() shows it, and find
// its controls by name.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTextDocument>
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

// What a person reads on a label: its text as it stands, or, when the label takes it as
// markup, what the markup shows.
inline QString readOn(const QLabel& label)
{
    const bool markup = label.textFormat() == Qt::RichText
                        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!markup)
        return label.text();
    QTextDocument shown;
    shown.setHtml(label.text());
    return shown.toPlainText();
}

template <class W>
W* control(QWidget& dialog, const char* name)
{
    W* w = dialog.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace apptest

#include "platform/widgets/QtDialogService.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>

namespace apptest {

// A person at the screen: the program's own message boxes, input boxes and file dialogs
// are built and shown, and the scripted answers are given on them, as a user would (a
// button clicked, a file name typed). Every request is recorded. A box with one button
// that has no scripted answer is acknowledged; any other unscripted question or file
// dialog fails the test and is cancelled, as is a dialog that never shows.
class PersonAtScreen : public platform::QtDialogService {
public:
    void pushMessage(int modalResult, bool checked = false) { m_messages.push_back({modalResult, checked}); }
    void pushFiles(QStringList files) { m_files.push_back(std::move(files)); }
    void pushInput(std::optional<QString> value) { m_inputs.push_back(std::move(value)); }

    platform::MessageAnswer message(const platform::MessageRequest& r) override
    {
        messages.push_back(r);
        std::optional<platform::MessageAnswer> answer;
        if (!m_messages.empty()) {
            answer = m_messages.front();
            m_messages.pop_front();
        } else if (r.buttonTexts.size() != 1) {
            ADD_FAILURE() << "unexpected question: " << r.text.toStdString();
        }
        auto shown = std::make_shared<bool>(false);
        whenShown<QMessageBox>(
            [this, r, answer](QMessageBox& box) {
                if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    read.push_back(readOn(*label));
                if (whileOpen)
                    whileOpen(r);
                int wanted = answer ? answer->modalResult : platform::ModalResultOf(r.buttonTexts.front().first);
                if (!answer && r.buttonTexts.size() != 1)
                    wanted = platform::mrCancel;
                if (answer && box.checkBox())
                    box.checkBox()->setChecked(answer->checkBoxChecked);
                for (const auto& [button, text] : r.buttonTexts)
                    if (platform::ModalResultOf(button) == wanted)
                        for (QAbstractButton* b : box.buttons())
                            if (b->text() == text) {
                                b->click();
                                return;
                            }
                ADD_FAILURE() << "no button answers " << wanted << ": " << r.text.toStdString();
            },
            shown.get(), kWaitMs);
        const platform::MessageAnswer given = QtDialogService::message(r);
        EXPECT_TRUE(*shown) << "message box not shown: " << r.text.toStdString();
        return given;
    }

    std::optional<QString> input(const platform::InputRequest& r) override
    {
        inputs.push_back(r);
        const std::optional<QString> answer = next(m_inputs, "input box", r.prompt);
        auto shown = std::make_shared<bool>(false);
        whenShown<QInputDialog>(
            [answer](QInputDialog& box) {
                if (!answer)
                    return;
                box.setTextValue(*answer);
                box.accept();
            },
            shown.get(), kWaitMs);
        const std::optional<QString> given = QtDialogService::input(r);
        EXPECT_TRUE(*shown) << "input box not shown: " << r.prompt.toStdString();
        return given;
    }

    // What a file dialog showed as it opened, before anything was done in it.
    struct FileDialogSeen {
        QString folder;
        QString typedName;      // the text of its name field
        QStringList listed;     // read only when readListings is set
    };

    // The dialog starts in the request's folder; the files are given as names in their
    // folder (all in one folder): set as the name field's text and "Öppna", or, with
    // typesNames, typed key by key into the focused field and Enter.
    QStringList files(const platform::FileRequest& r) override
    {
        fileRequests.push_back(r);
        const QStringList answer = next(m_files, "file dialog", r.caption);
        auto shown = std::make_shared<bool>(false);
        whenShown<QFileDialog>(
            [this, answer](QFileDialog& dialog) {
                fileDialogsSeen.push_back(seenIn(dialog));
                if (answer.isEmpty())
                    return;
                dialog.setDirectory(QFileInfo(answer.first()).absolutePath());
                QStringList names;
                for (const QString& f : answer)
                    names << (answer.size() == 1 ? QFileInfo(f).fileName() : u'"' + QFileInfo(f).fileName() + u'"');
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                if (typesNames) {
                    name->setFocus();
                    QCoreApplication::processEvents();
                    EXPECT_TRUE(name->hasFocus());
                    name->clear();
                    QTest::keyClicks(name, names.join(u' '));
                    QTest::keyClick(name, Qt::Key_Return);
                    return;
                }
                name->setText(names.join(u' '));
                static_cast<QDialog&>(dialog).accept();   // as "Öppna" does
            },
            shown.get(), kWaitMs);
        const QStringList given = QtDialogService::files(r);
        EXPECT_TRUE(*shown) << "file dialog not shown: " << r.caption.toStdString();
        return given;
    }

    void beep(platform::MsgDlgType t) override { beeps.push_back(t); }

    // Whether every scripted answer was used.
    bool allAnswered() const { return m_messages.empty() && m_files.empty() && m_inputs.empty(); }

    std::vector<platform::MessageRequest> messages;
    // What the person read in each message box.
    std::vector<QString> read;
    // What the person does while a message box stands open, before answering it.
    std::function<void(const platform::MessageRequest&)> whileOpen;
    std::vector<platform::InputRequest> inputs;
    std::vector<platform::FileRequest> fileRequests;
    std::vector<FileDialogSeen> fileDialogsSeen;
    std::vector<platform::MsgDlgType> beeps;
    // Whether the names are typed into a file dialog as a person types them.
    bool typesNames = false;
    // Whether the names a file dialog lists are read (its folder is read in the
    // background: up to a few seconds for an empty one).
    bool readListings = false;

    static constexpr int kWaitMs = 10000;

private:
    FileDialogSeen seenIn(QFileDialog& dialog) const
    {
        FileDialogSeen seen;
        seen.folder = dialog.directory().absolutePath();
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen.typedName = name->text();
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        if (!readListings || !view)
            return seen;
        QElapsedTimer waited;
        waited.start();
        while (view->model()->rowCount(view->rootIndex()) == 0 && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The names may come in more than one batch.
        waited.restart();
        while (waited.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            seen.listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        return seen;
    }

    // The next scripted answer; none (an empty one) fails the test.
    template <class T>
    static T next(std::deque<T>& answers, const char* what, const QString& about)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what << ": " << about.toStdString();
            return T();
        }
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    std::deque<platform::MessageAnswer> m_messages;
    std::deque<QStringList> m_files;
    std::deque<std::optional<QString>> m_inputs;
};

} // namespace apptest
