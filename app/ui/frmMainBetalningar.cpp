// The main window's bank files: choosing them, reading and converting the payment
// reports, checking the references of a file.
#include "app/ui/frmMain.h"

#include "ui_frmMain.h"

#include "app/data/FileDialog.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMainPrivate.h"
#include "engine/BGCTypes.h"

namespace app {

using frmmain::checkEveryFile;
using frmmain::connectForProcess;
using frmmain::kConnecting;

namespace {

const QString kReadingReports = QStringLiteral("Läser in Autogirobetalningar...");

} // namespace

bool TMainForm::chooseBankFiles()
{
    TFileDialog& dialog = Data->OpenAutoGiroDialog;
    dialog.InitialDir = Data->OpenAutoGiroDialogInitialDir();
    return dialog.Execute();
}

void TMainForm::KonvAutoGiroExecute(QAction* Sender)
{
    const bool converting = Sender == ui->KonvAutoGiro;
    TFileDialog& dialog = Data->OpenAutoGiroDialog;
    RunProcess({
        .Ask = [&] { return chooseBankFiles(); },
        .Run = [&] {
            connectForProcess(*this, *Data, kReadingReports);
            checkEveryFile(*Data, dialog.Files, bgc::agcBetalningsinformation);
            Data->BeginReportRun();
            // A file left where it was, or read with payments left unbooked, makes the run
            // no success.
            int incomplete = 0;
            for (const QString& file : dialog.Files)
                if (!Data->ProcessReportFile(file, converting))
                    ++incomplete;
            if (incomplete == 0)
                return TProcessEnd::peDone;
            if (dialog.Files.size() > 1)
                Data->DoLogMessage(kLogWarning, false,
                                   QString::fromUtf8("%d av de %d valda filerna har inte lästs in eller bokförts helt."),
                                   {incomplete, int(dialog.Files.size())});
            return TProcessEnd::peIncomplete;
        },
        .CleanUp = [&] {
            Data->EndReportRun();
            SetProgressPanel(-1);
            SetStatusText(0, {});
        },
    });
}

void TMainForm::WashRefsInFileExecute(QAction* Sender)
{
    TFileDialog& dialog = Data->OpenAutoGiroDialog;
    RunProcess({
        .Ask = [&] { return chooseBankFiles(); },
        .Run = [&] {
            // The lookups read the company over SQL: connected as the other processes are.
            connectForProcess(*this, *Data, kConnecting);
            // A file whose references could not be checked stays where it is, and the run
            // is no success.
            if (!Data->CheckRefsInFile(dialog.Files.first()))
                return TProcessEnd::peNothingDone;
            Data->MoveProcessedFile(dialog.Files.first());
            return TProcessEnd::peDone;
        },
    });
}

} // namespace app
