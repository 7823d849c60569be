// The main window's mandates: the mandate file to the bank, its answers, and the
// mandates given through the internet bank or as XML.
#include "app/ui/frmMain.h"

#include "app/data/dmMain.h"
#include "app/ui/frmMainPrivate.h"
#include "engine/BGCTypes.h"
#include "foundation/BreatheUnit.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/DialogService.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace app {

using platform::MsgDlgType;
using frmmain::checkEveryFile;
using frmmain::connectForProcess;
using frmmain::disconnectAfterProcess;
using frmmain::kFileNotRead;
using frmmain::kReadWholeBefore;
using frmmain::stepThroughChosenFiles;

namespace {

const QString kCreatingMandates = QStringLiteral("Skapar underlag om medgivande för AutoGiro...");
const QString kReadingAnswers = QStringLiteral("Läser in medgivandesvar från BGC...");
const QString kReadingInetbMandates = QStringLiteral("Läser in medgivande via Internetbank...");

} // namespace

void TMainForm::SkapaMedgivandeunderlagExecute(QAction* Sender)
{
    RunProcess({
        .Run = [&] {
            connectForProcess(*this, *Data, kCreatingMandates);
            return Data->SkapaMedgivandefil() > 0 ? TProcessEnd::peDone : TProcessEnd::peNothingDone;
        },
        .CleanUp = disconnectAfterProcess(*this, *Data),
    });
}

void TMainForm::LasInMedgivandesvarExecute(QAction* Sender)
{
    RunProcess({
        .Ask = [&] {
            // A mandate file is checked for the company's own bankgiro number before it is
            // read: said before a file is chosen in vain.
            Data->CheckBankgiroSetting();
            return chooseBankFiles();
        },
        .Run = [&] {
            const QStringList files = Data->OpenAutoGiroDialog.Files;
            checkEveryFile(*Data, files, bgc::agcMedgivandesvar);
            connectForProcess(*this, *Data, kReadingAnswers);
            // A file with records that found no customer, or no single one, makes the run
            // no success.
            const int incomplete = stepThroughChosenFiles(
                *this, *Data, files,
                {kFileNotRead, kReadWholeBefore,
                 QString::fromUtf8("har lästs in före den men inte förts in helt (se loggen)")},
                [&](const QString& file) {
                    Data->BearbetaMedgivandesvar(file, [this](int line) { SetProgressPanel(line); });
                    return Data->LastAnswerFileComplete();
                });
            if (incomplete == 0)
                return TProcessEnd::peDone;
            if (files.size() > 1)
                Data->DoLogMessage(kLogWarning, false,
                                   QString::fromUtf8("%d av de %d valda filerna har inte förts in helt."),
                                   {incomplete, int(files.size())});
            return TProcessEnd::peIncomplete;
        },
        .CleanUp = disconnectAfterProcess(*this, *Data),
    });
}

namespace {

// Whether the mandates were approved in Bankgirot's online service already: Yes or No;
// nullopt (Cancel, the default) ends the process.
std::optional<bool> askApprovedOnBgcOnline()
{
    const int answer = foundation::SvMessageDlgDefButton(
        QStringLiteral("Har du godkänt dina medgivande på BGC Online?"), MsgDlgType::mtConfirmation,
        platform::Buttons(platform::mbYes, platform::mbNo, platform::mbCancel), 0, platform::mbCancel);
    if (answer != platform::mrYes && answer != platform::mrNo)
        return std::nullopt;
    return answer == platform::mrYes;
}

} // namespace

void TMainForm::LasInMedgivandeViaInetbankAExecute(QAction* Sender)
{
    RunProcess({
        .Ask = [&] {
            foundation::Breathe(true);
            Data->CheckBankgiroSetting();
            return chooseBankFiles();
        },
        .Run = [&] {
            const QStringList files = Data->OpenAutoGiroDialog.Files;
            ShowProcessStatus(kReadingInetbMandates);
            checkEveryFile(*Data, files, bgc::agcMedgivandeViaInetbank);
            connectForProcess(*this, *Data, kReadingInetbMandates);
            // Asked only about files that will be read.
            std::vector<QStringList> checked;
            stepThroughChosenFiles(*this, *Data, files,
                                   {kFileNotRead, QString::fromUtf8("har kontrollerats före den men inte lästs in"), {}},
                                   [&](const QString& file) {
                                       checked.push_back(Data->CheckMedgivandeViaInternetbank(file));
                                       return true;
                                   });
            const std::optional<bool> approved = askApprovedOnBgcOnline();
            if (!approved)
                return TProcessEnd::peStopped;
            // A mandate the file held but that could not be read makes the run no success.
            std::size_t next = 0;
            const int notWhole = stepThroughChosenFiles(
                *this, *Data, files,
                {kFileNotRead, kReadWholeBefore,
                 QString::fromUtf8("har lästs in före den men inte alla medgivanden i den (se loggen)")},
                [&](const QString& file) {
                    return Data->LasInMedgivandeViaInternetbank(file, checked[next++], *approved) == 0;
                });
            return notWhole == 0 ? TProcessEnd::peDone : TProcessEnd::peIncomplete;
        },
        .CleanUp = [&] {
            SetProgressPanel(-1);
            SetStatusText(0, {});
        },
    });
}

void TMainForm::LasInXmlMedgivandeAExecute(QAction* Sender)
{
    RunProcess({
        .Ask = [&] {
            if (OpenXmlMedgivDialog.InitialDir.isEmpty())
                OpenXmlMedgivDialog.InitialDir = Data->XmlMedgivandeFolder();
            return OpenXmlMedgivDialog.Execute();
        },
        .Run = [&] {
            const QStringList files = OpenXmlMedgivDialog.Files;
            checkEveryFile(*Data, files, bgc::agcMedgivandeViaInetbankXml);
            connectForProcess(*this, *Data, {});
            // Asked only about documents that will be imported.
            const TXmlMandateDocuments checked = Data->CheckXmlMedgivanden(files);
            const std::optional<bool> approved = askApprovedOnBgcOnline();
            if (!approved)
                return TProcessEnd::peStopped;
            Data->ImporteraXmlMedgivanden(checked, *approved);
            return TProcessEnd::peDone;
        },
    });
}

} // namespace app
