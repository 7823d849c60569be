// The real dialogs show a text from outside (a server's, a file's, a customer's) as it is
// written, with its paragraphs: markup in it is never taken as markup. A file dialog opens
// where it is asked to.
#include "platform/widgets/QtDialogService.h"
#include "tests/appui/ModalDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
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
