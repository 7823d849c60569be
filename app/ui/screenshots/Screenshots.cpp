// Draws the main window and each dialog into PNG files for the users' pages (docs/):
//
//   AutoGiroScreenshots <output folder> <Autogiro file for the file viewer>
//
// scripts/screenshots runs it under Xvfb. The program's settings, registry and shared
// folders go to a temporary folder, so the user's own are neither read nor changed.
#include "adklink/widgets/frmSelectSPCSCompany.h"
#include "app/data/dmMain.h"
#include "app/ui/AutoGiro.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmEditCompaniesList.h"
#include "app/ui/frmEnterBankAddress.h"
#include "app/ui/frmEnterIntervalDialog.h"
#include "app/ui/frmEnvInfo.h"
#include "app/ui/frmFWEditor.h"
#include "app/ui/frmHandelsbankenConvRefList.h"
#include "app/ui/frmPrefs.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSelectCompanyInstance.h"
#include "foundation/AppStartup.h"
#include "foundation/WinUtil.h"
#include "platform/DialogService.h"
#include "platform/widgets/QtDialogService.h"
#include "platform/widgets/QtTranslation.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTreeView>
#include <QTimer>
#include <functional>

namespace {

// Shared by save and the deferred lambdas, so every saved file and every failure is reported on
// standard error in order.
QTextStream err(stderr);

// Shows the window, lets it settle, grabs it into file and hides it again. The default invalid
// size keeps the window's own size. Returns whether the PNG was written.
bool save(QWidget& window, const QString& file, QSize size = {})
{
    if (size.isValid())
        window.resize(size);
    window.show();
    // Ten rounds of events with 20 ms sleeps, about 200 ms in all, let layout and deferred
    // painting finish before the grab.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    // grab renders the widget itself, without the window manager's frame.
    const bool ok = window.grab().save(file);
    err << (ok ? "" : "KUNDE INTE SPARA ") << file << Qt::endl;
    window.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 marks wrong usage, kept apart from 1, which means a picture failed.
    if (argc != 3) {
        QTextStream(stderr) << "Användning: AutoGiroScreenshots <mapp> <autogirofil>\n";
        return 2;
    }
    // home exists until main returns and is removed then. The variables point the program's
    // special folders and registry inside it before anything reads them.
    QTemporaryDir home;
    qputenv("AGX_SPECIAL_FOLDERS_ROOT", home.filePath("special").toLocal8Bit());
    qputenv("AGX_REGISTRY_DIR", home.filePath("registry").toLocal8Bit());
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() + QLatin1Char('/');
    const QString bankFile = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QDir().mkpath(out);

    // Built like main.cpp's arguments: the canonical program file first, then "/workfolder" and a
    // folder inside home.
    foundation::InitStartupEnvironment({QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                                        QStringLiteral("/workfolder"), home.filePath("work")});
    foundation::ProductFolderName = app::kProductFolderName;
    QApplication application(argc, argv);
    platform::InstallSwedishQtTranslation(application);
    QCoreApplication::setApplicationName(app::kApplicationTitle);
    // Questions (the first start's notice of incomplete settings) take their defaults.
    platform::setDialogService(std::make_shared<platform::HeadlessDialogService>());

    // ok collects every step's result; a failure makes the exit status 1, but the run goes on so
    // that every picture is attempted.
    bool ok = true;
    {
        // data and every window live in this block, so they are gone before the dialog service is
        // cleared and startup is finalized.
        app::TData data;
        app::TMainForm main(&data, app::DataLinks(data));
        ok &= save(main, out + "main.png");   // at its first size

        app::TFixedWithEditWindow viewer(&data, &main);
        viewer.LoadFileToGrid(bankFile);
        viewer.ChooseLayout(viewer.LayoutList()->findText(QString::fromUtf8("-> BGC - Betalningsunderlag")));
        QAbstractItemModel* fields = viewer.FieldGrid()->model();
        // Every row whose fourth column reads Belopp becomes current in turn, so the last such row
        // is the one pictured.
        for (int r = 0; r < fields->rowCount(); ++r)
            if (fields->index(r, 3).data().toString() == QLatin1String("Belopp"))
                viewer.FieldGrid()->setCurrentIndex(fields->index(r, 0));
        viewer.FileGridClick(5);
        ok &= save(viewer, out + "frmFWEditor.png", {1000, 560});

        app::TAboutDialog about(&main);
        ok &= save(about, out + "frmAbout.png");
        app::TEnviromentInfoDialog env(&main);
        ok &= save(env, out + "frmEnvInfo.png");
        app::TEnterIntervalDialog interval(&main);
        ok &= save(interval, out + "frmEnterIntervalDialog.png");
        app::TEnterBankAddressDialog bank(&main);
        ok &= save(bank, out + "frmEnterBankAddress.png");
        // The dialogs that take data see the same TData as the main window, so their contents
        // match the main picture.
        app::TSelectCompanyDialog company(data, &main);
        ok &= save(company, out + "frmSelectCompanyInstance.png");
        app::TEditCompaniesList companies(data, &main);
        ok &= save(companies, out + "frmEditCompaniesList.png");
        app::THandelsbankenConvRefListDialog refs(*data.RefWashing(), &main);
        ok &= save(refs, out + "frmHandelsbankenConvRefList.png");
        adk::TSelectSPCSCompanyDialog search(&main);
        ok &= save(search, out + "frmSelectSPCSCompany.png");

        // "Inställningar" refusing, on OK, a bankgiro number that is none: the dialog and
        // its message as the screen shows them.
        {
            // Types a bad number, switches in the Qt dialog service so the message box really
            // appears, and lets a zero-delay timer grab it while OK's handler waits in the box's
            // modal loop.
            app::TPrefsDialog refusing(data, data.MailModuleInstance(), &main);
            refusing.show();
            auto* bankgiro = refusing.findChild<QLineEdit*>(QStringLiteral("BankGironrEdit"));
            bankgiro->selectAll();
            bankgiro->insert(QStringLiteral("12ab-x"));   // as typed
            platform::setDialogService(std::make_shared<platform::QtDialogService>());
            bool shown = false;
            // The timer fires from the message box's modal loop, entered by click() below; shown
            // records whether a window other than refusing was active.
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                shown = box && box != &refusing;
                if (!shown)
                    return;
                // Over the dialog, as a window manager would place it.
                box->move(refusing.geometry().center() - box->rect().center());
                for (int i = 0; i < 10; ++i) {
                    QApplication::processEvents();
                    QThread::msleep(20);
                }
                // The picture is grabbed from the screen over the union of both frames, so the box
                // appears on top of the dialog.
                const QRect area = refusing.frameGeometry().united(box->frameGeometry());
                const QString file = out + "frmPrefsBankgiro.png";
                const bool saved =
                    refusing.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
                err << (saved ? "" : "KUNDE INTE SPARA ") << file << Qt::endl;
                ok &= saved;
                // Closing the box returns control to OK's handler and then to click().
                box->close();
            });
            refusing.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
            if (!shown) {
                ok = false;
                err << "INSTÄLLNINGARNA VISADE INGET MEDDELANDE" << Qt::endl;
            }
            // Back to the headless service before reject, so any further question takes its
            // default.
            platform::setDialogService(std::make_shared<platform::HeadlessDialogService>());
            refusing.reject();
            // Cancelling the settings edit keeps the bad number out of the next TPrefsDialog,
            // which pictures the stored settings.
            data.AutoGiroInstallningar()->CancelEditing();   // the number typed is not kept
        }
        app::TPrefsDialog prefs(data, data.MailModuleInstance(), &main);
        ok &= save(prefs, out + "frmPrefs.png");

        // The file dialog of "Läs in betalningar", as the window opens it through the
        // dialog service, on a folder holding the bank file.
        const QString fromBank = home.filePath(QString::fromUtf8("work/Från BGC"));
        QDir().mkpath(fromBank);
        // QFile::copy does not overwrite, but home is new on each run, so the target never exists
        // yet.
        QFile::copy(bankFile, fromBank + QStringLiteral("/BGC_rapport.txt"));
        // With the Qt service, Execute opens a real QFileDialog; InitialDir makes it start in
        // fromBank.
        platform::setDialogService(std::make_shared<platform::QtDialogService>());
        data.OpenAutoGiroDialog.InitialDir = fromBank;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->resize(760, 440);
                // Size, type and time in full, as the program writes them.
                if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                    // The file list fills asynchronously; up to 20 rounds of 20 ms wait for its
                    // first row.
                    for (int i = 0; i < 20 && files->model()->rowCount(files->rootIndex()) == 0; ++i) {
                        QApplication::processEvents();
                        QThread::msleep(20);
                    }
                    // The first four columns are sized to their contents, so no text is cut off.
                    for (int c = 0; c < 4; ++c)
                        files->resizeColumnToContents(c);
                }
                ok &= save(*dialog, out + "FileDialog.png");
                // reject ends Execute's modal loop, letting main go on.
                dialog->reject();
            } else {
                ok = false;
                err << "KUNDE INTE VISA FILDIALOGEN" << Qt::endl;
            }
        });
        // Blocks in the file dialog's loop, where the timer above takes the picture.
        data.OpenAutoGiroDialog.Execute();
        platform::setDialogService(std::make_shared<platform::HeadlessDialogService>());
    }
    // Cleared after the windows are destroyed and before FinalizeStartupEnvironment, in the same
    // order as main.cpp.
    platform::setDialogService(nullptr);
    foundation::FinalizeStartupEnvironment();
    // 0 only if every picture was saved and both the message box and the file dialog appeared.
    return ok ? 0 : 1;
}
