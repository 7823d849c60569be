// The main window's smaller actions: the bank's web page, help and manual, the database
// driver's installer, the file viewer, About, the folder of the bank files, remote
// assistance, the update check, the payment-terms check and closing.
#include "app/ui/frmMain.h"

#include "ui_frmMain.h"

#include "app/data/RemoteAssistance.h"
#include "app/data/WebUpdate.h"
#include "app/data/dmMain.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmFWEditor.h"
#include "app/ui/frmMainPrivate.h"
#include "foundation/AdoUtils.h"
#include "foundation/AppStartup.h"
#include "foundation/BreatheUnit.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/WinUtil.h"
#include "platform/Ansi.h"
#include "platform/DataSet.h"
#include "platform/DateTime.h"
#include "platform/DialogService.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

namespace app {

using platform::MsgDlgType;
using frmmain::beep;

namespace {

const QString kUserManual = QStringLiteral("AnvändarmanualAutoGiro.pdf");
const QString kSearchingUpdates = QStringLiteral("Letar efter uppdateringar på Internet...");
const QString kBetaUpdateInfo = QStringLiteral("_beta.INF");

constexpr quint16 kHelpContext = 1;   // the help command that opens a topic by number

// The working guard of a window for as long as it lives.
class TWorkingGuard {
public:
    // Setting the guard in the constructor and clearing it in the destructor means an exception
    // from the work still lets later guarded actions run.
    explicit TWorkingGuard(TMainForm& form) : FForm(form) { FForm.SetWorkingGuard(true); }
    ~TWorkingGuard() { FForm.SetWorkingGuard(false); }
    // A copy's destructor would clear the guard a second time, so copying is refused.
    TWorkingGuard(const TWorkingGuard&) = delete;
    TWorkingGuard& operator=(const TWorkingGuard&) = delete;

private:
    TMainForm& FForm;
};

// The folder ends with '/', so a file name can be appended directly. For example, an exe at
// C:/Prog/ag.exe gives "C:/Prog/".
QString programFolder()
{
    return QFileInfo(foundation::ApplicationExeName()).absolutePath() + QLatin1Char('/');
}

// The desktop has no program that opens it (a bare machine): said, since nothing else
// would show.
void sayNothingOpens(const QString& Target)
{
    foundation::SvMessageDlg(
        platform::Format(QString::fromUtf8("Det finns inget program på datorn som kan öppna \"%s\"."), {Target}),
        MsgDlgType::mtWarning, platform::Buttons(platform::mbOK), 0);
}

} // namespace

// A stored address is opened without questions. Only an address typed in now is offered for
// saving, and only after it has opened and the user answers Yes.
void TMainForm::ViewBankWeb(const QString& StoredAddress, const std::function<void(const QString&)>& Remember)
{
    foundation::Breathe(true);
    // An address is one line: one typed or pasted over several is joined, blanks at the
    // line ends dropped, so the browser opens what is saved.
    const auto oneLine = [](const QString& text) {
        // The trimmed lines are joined with no separator. For example, "bank/\n  login " becomes
        // "bank/login".
        QString line;
        for (const QString& part : platform::SplitLines(text))
            line += part.trimmed();
        return line;
    };
    QString address = oneLine(StoredAddress);
    const bool asked = address.isEmpty();
    if (asked) {
        // An empty AskBankWebAddress, or an empty answer, ends the method without opening
        // anything.
        address = AskBankWebAddress ? oneLine(AskBankWebAddress()) : QString();
        if (address.isEmpty())
            return;
    }
    // Returning here keeps an address that nothing could open from ever being offered for saving.
    if (ShellOpen(address) < 0) {
        sayNothingOpens(address);
        return;
    }
    if (asked
        && foundation::SvMessageDlg(
               QStringLiteral("Var det rätt sida du hamnade på? I så fall sparas den så kommer du direkt dit nästa gång."),
               MsgDlgType::mtConfirmation, platform::Buttons(platform::mbYes, platform::mbNo), 0)
               == platform::mrYes
        && Remember)
        Remember(address);
}

void TMainForm::ViewBankWebExecute(QAction* Sender)
{
    ViewBankWeb(Data->BankWebAddress(), [this](const QString& address) { Data->RememberBankWebAddress(address); });
}

void TMainForm::KontrolleraBetvillkExecute(QAction* Sender)
{
    // While any guarded work runs, including an earlier check, this does nothing, so the terms are
    // never created twice at once.
    if (FWorkingGuard)
        return;
    TBusyCursor busy;
    TWorkingGuard guard(*this);
    foundation::Breathe(true);
    // True means no needed payment term is missing. Otherwise the user is told first, and then the
    // terms are added.
    if (Data->CheckPaymentTerms())
        return;
    foundation::SvMessageDlg(
        QString::fromUtf8("Det saknas betalningsvillkor som är nödvändiga för att Mirelkovand AutoGiro skall fungera "
                          "och dessa kommer därför att läggas upp i Visma Administration."),
        MsgDlgType::mtInformation, platform::Buttons(platform::mbOK), 0);
    Data->UpdatePaymentTermsInAdmin();
}

void TMainForm::CloseAppExecute(QAction* Sender)
{
    close();
}

void TMainForm::HelpContentsExecute(QAction* Sender)
{
    ShowHelp(0);
}

// Help receives callHelp by reference. When it leaves it true, the help file is opened through the
// shell instead.
void TMainForm::ShowHelp(int Context)
{
    bool callHelp = true;
    foundation::GetWinUtils()->Help(kHelpContext, Context, callHelp);
    if (callHelp)
        ShellOpen(foundation::ApplicationHelpFile);
}

void TMainForm::UserManualPDFShortcutExecute(QAction* Sender)
{
    const QString manual = programFolder() + kUserManual;
    // Checking for the file first lets a missing manual be told apart from a machine with no
    // program to open a PDF.
    if (!QFileInfo::exists(manual))
        foundation::SvMessageDlg(platform::Format(QString::fromUtf8("Användarmanualen \"%s\" finns inte i programmets "
                                                                    "mapp \"%s\"."),
                                                  {kUserManual, programFolder()}),
                                 MsgDlgType::mtInformation, platform::Buttons(platform::mbOK), 0);
    else if (ShellOpen(manual) < 0)
        sayNothingOpens(manual);
}

// The same guard as the payment-terms check: with the guard set, Work is skipped entirely. The
// cursor and guard are released when Work returns or throws.
void TMainForm::runGuarded(Qt::CursorShape Cursor, const std::function<void()>& Work)
{
    if (FWorkingGuard)
        return;
    TBusyCursor cursor(Cursor);
    TWorkingGuard guard(*this);
    foundation::Breathe(true);
    Work();
}

void TMainForm::InstallOLEDBExecute(QAction* Sender)
{
    runGuarded(Qt::ArrowCursor, [this] {
        const QString installer = foundation::kVfpOleDbInstaller;
        // Each outcome returns from the lambda, so a successful run only beeps while the other two
        // show a message.
        switch (foundation::InstallVfpOleDbDriver(programFolder())) {
        case foundation::TInstallerRun::Ran:
            beep(MsgDlgType::mtInformation);
            return;
        case foundation::TInstallerRun::Missing: {
            QString text = platform::Format(QString::fromUtf8("Installationsprogrammet för databasdrivrutinen, \"%s\", "
                                                              "finns inte i programmets mapp \"%s\". Inget har installerats."),
                                            {installer, programFolder()});
            // Reporting whether the driver is already registered tells the user if the missing
            // installer matters.
            if (foundation::IsVfpOleDbRegistered())
                text += QString::fromUtf8("\r\n\r\nDatabasdrivrutinen är redan installerad.");
            foundation::SvMessageDlg(text, MsgDlgType::mtInformation, platform::Buttons(platform::mbOK), 0);
            return;
        }
        case foundation::TInstallerRun::NotStarted:
            foundation::SvMessageDlg(platform::Format(QString::fromUtf8("Installationsprogrammet för databasdrivrutinen, "
                                                                        "\"%s\", kunde inte startas."),
                                                      {installer}),
                                     MsgDlgType::mtError, platform::Buttons(platform::mbOK), 0);
            return;
        }
    });
}

void TMainForm::ExamineFileExecute(QAction* Sender)
{
    TFixedWithEditWindow viewer(Data, this);
    // Without a folder of its own the dialog would open wherever the last one was.
    viewer.OpenDialog.InitialDir = bankFilesFolder();
    ShowModal(viewer);
}

QString TMainForm::bankFilesFolder()
{
    // The Filer setting decides this, not FilesRootDir's result. With no data or a blank setting,
    // the caller's dialog gets no folder. Otherwise a trailing delimiter is dropped, so "C:\Bank\"
    // gives "C:\Bank".
    if (!Data || Data->Sokvagar()->FieldByName(QStringLiteral("Filer"))->AsString().trimmed().isEmpty())
        return {};
    return platform::ExcludeTrailingPathDelimiter(Data->FilesRootDir());
}

void TMainForm::ShowAboutBoxExecute(QAction* Sender)
{
    TAboutDialog about(this);
    ShowModal(about);
}

void TMainForm::MappGenvagExecute(QAction* Sender)
{
    foundation::Breathe(true);
    const auto offerSettings = [this](const QString& question) {
        if (foundation::SvMessageDlg(question, MsgDlgType::mtWarning, platform::Buttons(platform::mbYes, platform::mbNo), 0)
            == platform::mrYes)
            RunAction(ui->EditPrefs);
    };
    // A blank setting and an unreachable folder both offer the settings dialog, each with its own
    // question. Only an existing folder is opened.
    if (Data->Sokvagar()->FieldByName(QStringLiteral("Filer"))->AsString().trimmed().isEmpty()) {
        offerSettings(QStringLiteral("Ingen mapp har angetts där filer till och från banken respektive Visma "
                                     "Administration skall lagras. Vill du göra det nu?"));
        return;
    }
    const QString folder = Data->FilesRootDir();
    if (QFileInfo(folder).isDir()) {
        if (ShellOpen(folder) < 0)
            sayNothingOpens(folder);
    } else
        offerSettings(platform::Format(
            QStringLiteral("Mappen för bankfiler går inte att komma åt, \"%s\". Vill du korrigera den nu?"), {folder}));
}

QString TMainForm::updateInfoUrl()
{
    // A non-blank forced URL wins over the updater's URL. Without data, the built-in default is
    // used.
    const QString forced = Data ? Data->WebUpdatePrefs()->FieldByName(QStringLiteral("Tvingande URL"))->AsString().trimmed()
                                : QString();
    if (!forced.isEmpty())
        return forced;
    return Data ? Data->WebUpdater().URL : kDefaultUpdateInfoUrl;
}

void TMainForm::GetRemoteAssistanceAExecute(QAction* Sender)
{
    runGuarded(Qt::WaitCursor, [this] {
        // The assistance gets the update URL, the shell opener, and a logger that writes its texts
        // as warnings.
        GetRemoteAssistance({updateInfoUrl(), ShellOpen,
                             [this](const QString& Text) { LoggaMeddelande(this, kLogWarning, false, Text); }});
    });
}

void TMainForm::LetaUppdateringExecute(QAction* Sender)
{
    // The status is set before Breathe so it is painted. TClearStatus clears it on every exit, an
    // exception included.
    SetStatusText(0, kSearchingUpdates);
    foundation::Breathe(true);
    struct TClearStatus {
        TMainForm* form;
        ~TClearStatus() { form->SetStatusText(0, {}); }
    } clearStatus{this};

    TWebUpdater& updater = Data->WebUpdater();
    updater.URL = updateInfoUrl();
    // The beta programs have their own update information beside the ordinary one.
    if (foundation::FindCmdLineSwitch(QStringLiteral("beta")) && !updater.URL.contains(kBetaUpdateInfo, Qt::CaseInsensitive)) {
        // The extension is replaced only when the last dot follows the last slash. For example,
        // "upd/agiro.inf" gives "upd/agiro_beta.INF", while "upd.d/info" gives
        // "upd.d/info_beta.INF".
        const qsizetype slash = updater.URL.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = updater.URL.lastIndexOf(QLatin1Char('.'));
        updater.URL = (dot > slash ? updater.URL.left(dot) : updater.URL) + kBetaUpdateInfo;
    }

    TWebUpdateWizard wizard;
    wizard.Start = ShellOpen;
    wizard.LogError = [this](const QString& Text) { LoggaMeddelande(this, kLogError, false, Text); };
    wizard.Execute(updater);

    // This is reached only if Execute returns. It saves the URL actually used, a beta one
    // included, and the time of the check, then writes all settings.
    platform::TClientDataSet* prefs = Data->WebUpdatePrefs();
    prefs->Edit();
    prefs->FieldByName(QStringLiteral("Senaste URL"))->SetAsString(updater.URL);
    prefs->FieldByName(QStringLiteral("Senaste kontroll"))->SetAsDateTime(platform::Now());
    prefs->Post();
    Data->SaveSettings();
}

} // namespace app
