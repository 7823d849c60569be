// Qt's own dialogs, as the program opens them through the dialog service, speak Swedish
// once Qt's translation is installed.
#include "platform/widgets/QtDialogService.h"
#include "platform/widgets/QtTranslation.h"
#include "tests/appui/ModalDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class SwedishQtDialogs : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    // The texts of the dialog's labels and buttons while it is shown.
    struct Shown {
        QStringList labels;
        QString accept;
        QString reject;
    };
    static Shown texts(QDialog& d)
    {
        Shown s;
        for (const QLabel* l : d.findChildren<QLabel*>())
            if (!l->text().isEmpty())
                s.labels << l->text();
        if (auto* box = d.findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    s.accept = b->text();
                if (box->buttonRole(b) == QDialogButtonBox::RejectRole)
                    s.reject = b->text();
            }
        return s;
    }
};

TEST_F(SwedishQtDialogs, FileDialogsAndTheInputBoxSaySwedishTexts)
{
    ASSERT_TRUE(InstallSwedishQtTranslation(*qApp)) << "Qt's Swedish catalogue (qt6-translations-l10n) is missing";
    QTemporaryDir dir;
    const struct {
        const char* what;
        FileRequest::Kind kind;
        const char* accept;
        QStringList labels;
    } cases[] = {
        {"open", FileRequest::Open, "&Öppna", {u("Leta i:"), u("Fil&namn:"), u("Filer av typen:")}},
        {"open many", FileRequest::OpenMany, "&Öppna", {u("Leta i:"), u("Fil&namn:")}},
        {"save", FileRequest::Save, "&Spara", {u("Leta i:"), u("Fil&namn:"), u("Filer av typen:")}},
        {"folder", FileRequest::Folder, "&Välj", {u("Leta i:"), u("Katalog:")}},
    };
    QtDialogService service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileRequest r;
        r.kind = c.kind;
        r.folder = dir.path();
        r.filter = u("Textfiler (*.txt);;Alla filer (*)");
        Shown shown;
        bool seen = false;
        apptest::whenShown<QFileDialog>([&](QFileDialog& d) { shown = texts(d); }, &seen);
        EXPECT_TRUE(service.files(r).isEmpty());
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown.accept, u(c.accept));
        EXPECT_EQ(shown.reject, u("Avbryt"));
        for (const QString& label : c.labels)
            EXPECT_TRUE(shown.labels.contains(label)) << label.toStdString() << " in " << shown.labels.join('|').toStdString();
    }

    Shown input;
    apptest::whenShown<QInputDialog>([&](QInputDialog& d) { input = texts(d); });
    EXPECT_FALSE(service.input({u("Lösenord"), u("Ange lösenord"), {}, true}).has_value());
    EXPECT_EQ(input.accept, u("OK"));
    EXPECT_EQ(input.reject, u("Avbryt"));
}

TEST_F(SwedishQtDialogs, WithoutACatalogueTheSuppliedTextsStillApply)
{
    QTemporaryDir empty;
    EXPECT_FALSE(InstallSwedishQtTranslation(*qApp, empty.path()));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), u("Leta i:"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Files of type:"), u("Files of type:"));
}

} // namespace
