// The real dialogs show a text from outside (a server's, a file's, a customer's) as it is
// written, with its paragraphs: markup in it is never taken as markup. A file dialog opens
// where it is asked to.
#include "platform/widgets/QtDialogService.h"
#include "tests/appui/ModalDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

TEST(QtDialogServiceText, MarkupFromOutsideIsShownAsWrittenWithItsParagraphs)
{
    const QString text = QString::fromUtf8("Version=9.9<a href='https://evil.example/'><b>KLICKA HÄR</b></a>\r\n\r\n"
                                           "Info=<b>fet</b> &amp; <i>kursiv</i>");
    const QString shown = QString(text).replace("\r\n", "\n");
    QtDialogService service;
    const struct {
        const char* what;
        std::function<void()> show;
    } cases[] = {
        {"message box", [&] {
             apptest::whenShown<QMessageBox>([&](QMessageBox& box) {
                 auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                 ASSERT_NE(label, nullptr);
                 EXPECT_EQ(apptest::readOn(*label), shown);
             });
             MessageRequest r;
             r.text = text;
             r.buttonTexts = {{mbOK, QStringLiteral("OK")}};
             service.message(r);
         }},
        {"input box", [&] {
             apptest::whenShown<QInputDialog>([&](QInputDialog& box) {
                 auto* label = box.findChild<QLabel*>();
                 ASSERT_NE(label, nullptr);
                 EXPECT_EQ(apptest::readOn(*label), shown);
             });
             service.input({QStringLiteral("Fråga"), text, {}, false});
         }},
        {"waiting box", [&] {
             const std::unique_ptr<Waiting> waiting = service.beginWait({text}, [] {});
             auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
             ASSERT_NE(box, nullptr);
             auto* label = box->findChild<QLabel*>();
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(apptest::readOn(*label), shown);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
    }
}

// A file dialog opens in the request's folder with the name proposed; a proposed name
// that carries its own folder opens there. Mended: such a name was joined to the
// request's folder, and the dialog opened in neither.
TEST(QtDialogServiceFiles, OpensInTheFolderAskedForWithTheNameProposed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("start"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("other"));
    const QString start = dir.filePath("start"), other = dir.filePath("other");
    const struct {
        const char* what;
        QString name;
        QString shownFolder;
        QString shownName;
    } cases[] = {
        {"no name", {}, start, {}},
        {"a name", "logg.htm", start, "logg.htm"},
        {"a name in another folder", other + "/mall.ef.xml", other, "mall.ef.xml"},
    };
    QtDialogService service;
    for (const auto& c : cases) {
        for (const FileRequest::Kind kind : {FileRequest::Open, FileRequest::Save}) {
            SCOPED_TRACE(std::string(c.what) + (kind == FileRequest::Open ? " (open)" : " (save)"));
            FileRequest r;
            r.kind = kind;
            r.folder = start;
            r.fileName = c.name;
            QString folder, name;
            bool seen = false;
            apptest::whenShown<QFileDialog>(
                [&](QFileDialog& d) {
                    folder = d.directory().absolutePath();
                    if (auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name = edit->text();
                },
                &seen);
            EXPECT_TRUE(service.files(r).isEmpty());
            ASSERT_TRUE(seen);
            EXPECT_EQ(folder.toStdString(), c.shownFolder.toStdString());
            EXPECT_EQ(name.toStdString(), c.shownName.toStdString());
        }
    }
}

// File names typed into the name field, key by key, and Enter: every file named is what
// the dialog answers, or the dialog refuses the names with a message that names what is
// missing, stays open, and answers nothing. Mended: a dialog for several files answered
// one of two or three names typed (the others were never read), and one of a file and a
// name of none.
TEST(QtDialogServiceFiles, EveryNameTypedIsAnsweredOrRefusedByName)
{
    QTemporaryDir dir;
    for (const char* name : {"a1.txt", "b2.txt", "z3.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\r\n");
    }
    QDir(dir.path()).mkpath("sub");
    const auto at = [&](const char* name) { return dir.filePath(name); };
    const struct {
        const char* what;
        FileRequest::Kind kind;
        QString typed;
        QStringList answered;   // nothing: the names are refused
        QStringList refused;    // the names the message gives
    } cases[] = {
        {"two names, no shared prefix", FileRequest::OpenMany, R"("a1.txt" "z3.txt")", {at("a1.txt"), at("z3.txt")}, {}},
        {"three names", FileRequest::OpenMany, R"("z3.txt" "a1.txt" "b2.txt")",
         {at("z3.txt"), at("a1.txt"), at("b2.txt")}, {}},
        {"one name", FileRequest::OpenMany, "b2.txt", {at("b2.txt")}, {}},
        {"a name twice", FileRequest::OpenMany, R"("a1.txt" "a1.txt")", {at("a1.txt")}, {}},
        {"a name with its folder", FileRequest::OpenMany, R"("a1.txt" ")" + at("z3.txt") + R"(")",
         {at("a1.txt"), at("z3.txt")}, {}},
        {"a file and a name of none", FileRequest::OpenMany, R"("a1.txt" "saknas.txt")", {}, {at("saknas.txt")}},
        {"two names of none", FileRequest::OpenMany, R"("x.txt" "a1.txt" "y.txt")", {}, {at("x.txt"), at("y.txt")}},
        {"the name of none alone", FileRequest::OpenMany, "saknas.txt", {}, {at("saknas.txt")}},
        {"one file", FileRequest::Open, "z3.txt", {at("z3.txt")}, {}},
        {"two names where one file is taken", FileRequest::Open, R"("a1.txt" "z3.txt")", {}, {}},
        {"a name of none where one file is taken", FileRequest::Open, "saknas.txt", {}, {at("saknas.txt")}},
        {"a new name to save under", FileRequest::Save, "ny.txt", {at("ny.txt")}, {}},
    };
    QtDialogService service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileRequest r;
        r.kind = c.kind;
        r.folder = dir.path();
        r.filter = QStringLiteral("Textfiler (*.txt);;Alla filer (*)");
        bool seen = false, focused = false, refusal = false;
        QString said;
        apptest::whenShown<QFileDialog>(
            [&](QFileDialog& d) {
                // The folder is read in the background.
                auto* view = d.findChild<QListView*>(QStringLiteral("listView"));
                ASSERT_NE(view, nullptr);
                QElapsedTimer waited;
                waited.start();
                while (view->model()->rowCount(view->rootIndex()) < 4 && waited.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                edit->setFocus();
                QCoreApplication::processEvents();
                focused = edit->hasFocus();
                edit->clear();
                QTest::keyClicks(edit, c.typed);
                // The list shows the files named as chosen.
                QStringList marked;
                for (const QModelIndex& row : view->selectionModel()->selectedRows())
                    marked << QDir::cleanPath(dir.filePath(row.data().toString()));
                marked.sort();
                QStringList named = c.answered;
                named.sort();
                // Qt's own list marks no row for a name typed twice (each keystroke toggles
                // the rows marked before): marks are checked for names typed once each.
                const qsizetype typedNames = c.typed.contains(u'"') ? c.typed.count(u'"') / 2 : 1;
                if (c.kind == FileRequest::OpenMany && !c.answered.isEmpty() && typedNames == c.answered.size()) {
                    EXPECT_EQ(marked.join(" | ").toStdString(), named.join(" | ").toStdString());
                }
                apptest::whenShown<QMessageBox>(
                    [&](QMessageBox& box) {
                        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                            said = label->text();
                    },
                    &refusal);
                QTest::keyClick(edit, Qt::Key_Return);
                // An answer given closes the dialog; a refusal leaves it open.
                EXPECT_EQ(d.isVisible(), c.answered.isEmpty());
            },
            &seen);
        const QStringList answered = service.files(r);
        QCoreApplication::processEvents();   // nothing left for the next case
        ASSERT_TRUE(seen);
        EXPECT_TRUE(focused) << "typed as a person types, in the focused field";
        EXPECT_EQ(answered.join(" | ").toStdString(), c.answered.join(" | ").toStdString());
        EXPECT_EQ(refusal, c.answered.isEmpty());
        for (const QString& name : c.refused)
            EXPECT_TRUE(said.contains(name)) << said.toStdString();
    }
}
