// Qt's own dialogs, as the program opens them through the dialog service, speak Swedish
// once Qt's translation is installed.
#include "platform/FormatSettings.h"
#include "platform/widgets/QtDialogService.h"
#include "platform/widgets/QtTranslation.h"
#include "tests/appui/ModalDialogs.h"

#include <QApplication>
#include <QScopeGuard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStyledItemDelegate>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Turns a UTF-8 literal (å, ä, ö) into a QString.
QString u(const char* s) { return QString::fromUtf8(s); }

// The text a view shows in a cell: what its delegate paints there, not what the model holds.
struct ShownText : QStyledItemDelegate {
    // Asks the cell's delegate to fill a style option as it does before painting, and returns that
    // option's text. A view with no QStyledItemDelegate for the index falls back to the model's
    // display data.
    static QString in(const QAbstractItemView& view, const QModelIndex& index)
    {
        auto* delegate = qobject_cast<QStyledItemDelegate*>(view.itemDelegateForIndex(index));
        if (!delegate)
            return index.data().toString();
        // `initStyleOption` is protected in QStyledItemDelegate. Deriving from it lets
        // `&ShownText::initStyleOption` name the member, and calling through that pointer on the
        // view's own delegate yields the text it formats.
        QStyleOptionViewItem option;
        (delegate->*(&ShownText::initStyleOption))(&option, index);
        return option.text;
    }
};

// TearDown removes and deletes every QTranslator that is a direct child of the application, so a
// catalogue installed in one test does not translate the next. Translators not parented to the
// application are not found.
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
    // Collects every non-empty label text, and from the first button box the accept-role and
    // reject-role button texts. When a role has several buttons the last one wins; a missing role
    // leaves an empty string.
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
    // The installer answers false when Qt's catalogue cannot be found.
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
        // The service is expected to answer no files for a dialog left without a choice.
        EXPECT_TRUE(service.files(r).isEmpty());
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown.accept, u(c.accept));
        EXPECT_EQ(shown.reject, u("Avbryt"));
        // Containment, not equality: the dialogs hold other labels as well.
        for (const QString& label : c.labels)
            EXPECT_TRUE(shown.labels.contains(label)) << label.toStdString() << " in " << shown.labels.join('|').toStdString();
    }

    Shown input;
    apptest::whenShown<QInputDialog>([&](QInputDialog& d) { input = texts(d); });
    // A box left without OK answers an empty optional.
    EXPECT_FALSE(service.input({u("Lösenord"), u("Ange lösenord"), {}, true}).has_value());
    EXPECT_EQ(input.accept, u("OK"));
    EXPECT_EQ(input.reject, u("Avbryt"));
}

// A fresh machine runs under the C locale; the file dialog then writes a file's size,
// type and time as a Swedish desktop (and the program's log) does, not "14.17 KiB",
// "plain text document" and "13 Dec 2026 00:55:19", and its columns are wide enough for
// them (Qt sizes them for English).
TEST_F(SwedishQtDialogs, UnderTheCLocaleTheFileDialogWritesSizesTypesAndTimesInSwedishAndWhole)
{
    // `QLocale::setDefault` affects every later `QLocale()`. The guard puts the saved default back
    // even when an ASSERT ends the test early.
    const QLocale savedDefault;
    const auto restore = qScopeGuard([savedDefault] { QLocale::setDefault(savedDefault); });
    // The C locale becomes Swedish (Sweden); any other locale, such as German (Germany), is kept.
    EXPECT_EQ(ProgramLocale(QLocale::c()), QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(ProgramLocale(QLocale(QLocale::German, QLocale::Germany)), QLocale(QLocale::German, QLocale::Germany));
    QLocale::setDefault(ProgramLocale(QLocale::c()));   // as start-up does under the C locale
    setFormatSettings(FormatSettings::swedish());
    ASSERT_TRUE(InstallSwedishQtTranslation(*qApp));

    QTemporaryDir dir;
    QFile file(dir.filePath("rapport.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 14510 / 1024 = 14.17, shown with the Swedish decimal comma as "14,17 KiB".
    file.write(QByteArray(14510, 'x'));
    ASSERT_TRUE(file.flush());
    // A fixed modification time lets the date column be compared exactly.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(0, 55, 19)), QFileDevice::FileModificationTime));
    file.close();

    QStringList row;
    bool seen = false;
    apptest::whenShown<QFileDialog>(
        [&](QFileDialog& d) {
            d.setViewMode(QFileDialog::Detail);
            auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            // The folder is read in the background.
            QElapsedTimer waited;
            waited.start();
            // Polls events every 50 ms for up to 10 s until the background listing shows a row.
            while (view->model()->rowCount(view->rootIndex()) == 0 && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ASSERT_EQ(view->model()->rowCount(view->rootIndex()), 1);
            // Columns 0–3: name, size, type and date, as painted.
            for (int c = 0; c < 4; ++c)
                row << ShownText::in(*view, view->model()->index(0, c, view->rootIndex()));

            // Every column shows its text whole, at the dialog's first size and at 1 000 px.
            const auto cut = [view] {
                // QTreeView makes its override of `sizeHintForColumn` protected. The public
                // base-class declaration reaches the same virtual function.
                const QAbstractItemView* items = view;
                // One entry per column narrower than its content, e.g. "1: 60 < 72".
                QStringList out;
                for (int c = 0; c < 4; ++c)
                    if (view->header()->sectionSize(c) < items->sizeHintForColumn(c))
                        out << QStringLiteral("%1: %2 < %3").arg(c).arg(view->header()->sectionSize(c)).arg(items->sizeHintForColumn(c));
                return out;
            };
            // Columns may be resized only after pending events run, so this waits up to 3 s for
            // them to fit before checking.
            const auto settle = [&] {
                waited.restart();
                while (!cut().isEmpty() && waited.elapsed() < 3000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            };
            settle();
            EXPECT_EQ(cut().join(" | ").toStdString(), "") << "first size " << d.width();
            // Widening re-lays out the header; the columns must still fit.
            d.resize(1000, d.height());
            settle();
            EXPECT_EQ(cut().join(" | ").toStdString(), "") << "at 1 000 px";
        },
        &seen);
    FileRequest r;
    r.kind = FileRequest::Open;
    r.folder = dir.path();
    r.filter = u("Textfiler (*.txt)");
    QtDialogService().files(r);
    ASSERT_TRUE(seen);
    EXPECT_EQ(row, QStringList({"rapport.txt", "14,17 KiB", "vanligt textdokument", "2026-12-13 00:55:19"}))
        << row.join(" | ").toStdString();
}

// The installer is pointed at an empty folder. "Look in:" still comes out Swedish, while "Files of
// type:" stays English.
TEST_F(SwedishQtDialogs, WithoutACatalogueTheSuppliedTextsStillApply)
{
    QTemporaryDir empty;
    EXPECT_FALSE(InstallSwedishQtTranslation(*qApp, empty.path()));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), u("Leta i:"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Files of type:"), u("Files of type:"));
}

} // namespace
