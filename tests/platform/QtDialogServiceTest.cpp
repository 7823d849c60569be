// The real dialogs show a text from outside (a server's, a file's, a customer's) as it is
// written, with its paragraphs: markup in it is never taken as markup.
#include "platform/widgets/QtDialogService.h"
#include "tests/appui/ModalDialogs.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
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
