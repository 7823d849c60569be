// The main window's bank files: choosing them, reading and converting the payment
// reports, checking the references of a file.
#include "app/ui/frmMain.h"

#include "ui_frmMain.h"

#include "app/data/FileDialog.h"
#include "app/data/dmMain.h"
#include "app/ui/frmMainPrivate.h"
#include "engine/BGCTypes.h"
#include "platform/Format.h"

namespace app {

using frmmain::checkEveryFile;
using frmmain::connectForProcess;
using frmmain::kConnecting;
using frmmain::kFileNotRead;
using frmmain::stepThroughChosenFiles;
using frmmain::TChosenFilesRoad;

namespace {

const QString kReadingReports = QStringLiteral("Läser in Autogirobetalningar...");

} // namespace

bool TMainForm::chooseBankFiles()
{
    TFileDialog& dialog = Data->OpenAutoGiroDialog;
    dialog.InitialDir = Data->OpenAutoGiroDialogInitialDir();
    FNoFileChosen = !dialog.Execute();
    return !FNoFileChosen;
}

void TMainForm::KonvAutoGiroExecute(QAction* Sender)
{
    const bool converting = Sender == ui->KonvAutoGiro;
    TFileDialog& dialog = Data->OpenAutoGiroDialog;
    RunProcess({
        .Ask = [&] {
            // A report is checked for the company's own bankgiro number before it is read:
            // said before a file is chosen in vain.
            Data->CheckBankgiroSetting();
            return chooseBankFiles();
        },
        .Run = [&] {
            connectForProcess(*this, *Data, kReadingReports);
            checkEveryFile(*Data, dialog.Files, bgc::agcBetalningsinformation);
            Data->BeginReportRun();
            // A file left where it was, or read with payments left unbooked, makes the run
            // no success.
            const int incomplete = stepThroughChosenFiles(
                *this, *Data, dialog.Files,
                converting ? TChosenFilesRoad{QString::fromUtf8("Filen \"%s\" kunde inte konverteras: %s"),
                                              QString::fromUtf8("har konverterats före den"),
                                              QString::fromUtf8("har inte konverterats (se loggen)")}
                           : TChosenFilesRoad{kFileNotRead,
                                              QString::fromUtf8("har lästs in och bokförts före den"),
                                              QString::fromUtf8("har lästs före den men inte lästs in eller bokförts "
                                                                "helt (se loggen)")},
                [&](const QString& file) { return Data->ProcessReportFile(file, converting); });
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
            const QStringList files = dialog.Files;
            const bool checked = Data->CheckRefsInFile(files.first());
            if (checked)
                Data->MoveProcessedFile(files.first());
            // One file is checked per run; the others are named last, under the run's
            // heading, so that none is taken for checked, and the run is no success.
            for (const QString& file : files.mid(1))
                LoggaMeddelande(this, kLogWarning, false,
                                platform::Format(QString::fromUtf8("Filen \"%s\" kontrollerades inte: referenserna "
                                                                   "kontrolleras i en fil i taget. Välj den igen."),
                                                 {file}));
            return checked && files.size() == 1 ? TProcessEnd::peDone : TProcessEnd::peNothingDone;
        },
    });
}

} // namespace app
