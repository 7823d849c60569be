/*
 * Runs the main window. It builds the status panels, action icons and shortcut tiles, gives
 * actions their handlers, and frames every long-running process. Each action is triggered through
 * ExecuteAction, which finds the handler in FHandlers and, on an exception, logs it unless it was
 * logged already, finishes the log file and shows the error once. SetActionHandler records a
 * handler, enables the action, and repeats both for the action's tile in FTileOf. RunProcess
 * surrounds a process with the working guard and its Ask, Run and CleanUp steps, then writes the
 * log; after the first show a timer runs the command-line switches and then selects a company or
 * checks payment terms.
 */
#include "app/ui/frmMain.h"

#include "ui_frmMain.h"

#include <QCoreApplication>

#include "adklink/AdkMnu.h"
#include "foundation/AppStartup.h"
#include "foundation/BreatheUnit.h"
#include "platform/DateTime.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/Format.h"
#include "app/ui/LogView.h"
#include "app/ui/ShortcutsView.h"
#include "foundation/WinUtil.h"
#include "app/data/dmMain.h"
#include "app/ui/frmCompareXmlCustInfo.h"
#include "app/ui/frmEnterBankAddress.h"
#include "app/ui/frmEnterIntervalDialog.h"
#include "app/ui/frmMainPrivate.h"
#include "app/ui/frmPaymentTerms.h"
#include "app/ui/frmPrefs.h"
#include "app/ui/frmHandelsbankenConvRefList.h"
#include "app/ui/frmValutaOmvandling.h"
#include "app/ui/frmSelectCompanyInstance.h"
#include "foundation/widgets/frmSplash.h"

#include <QApplication>
#include <QScopeGuard>
#include <QShortcut>
#include <QDebug>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace app {

using platform::MsgDlgType;
using frmmain::beep;
using frmmain::kConnecting;

namespace {

// The two numbers are filled in by MarkingProgress with the count marked so far and the total.
const QString kMarkingPrinted = QStringLiteral("Markerar fakturor som utskrivna: %d av %d");

constexpr int kWindowHelpContext = 1000;

} // namespace

// Without an interactive dialog service, the dialog is never shown: its title is logged with
// "(avbrutet)" and it counts as cancelled, so an unattended run never blocks in exec.
bool ExecDialog(QDialog& Dialog)
{
    if (!platform::dialogService().interactive()) {
        qInfo().noquote() << QStringLiteral("[%1] -> (avbrutet)").arg(Dialog.windowTitle());
        return false;
    }
    return Dialog.exec() == QDialog::Accepted;
}

EInvalidAdminCompany EInvalidAdminCompany::ForFolder(const QString& CompanyAdminFolder)
{
    return EInvalidAdminCompany(platform::Format(
        QStringLiteral("Det går inte att komma åt mappen som angetts för Visma Administrationföretaget \"%s\"."),
        {CompanyAdminFolder}));
}

// Every lambda captures Data by reference, so the data module must outlive the returned links.
TMainFormLinks DataLinks(TData& Data)
{
    return {
        .CompanyName = [&Data] { return Data.CompanyName(); },
        .ValidSettings = [&Data] { return Data.ValidSettings(); },
        .CompanyCount = [&Data] { return Data.CompanyCount(); },
        // Whether it connects is not looked at: the process connects again and reports.
        .UseCommandLineCompany = [&Data](const QString& CompanyFolder) {
            Data.ConnectToAdmin(CompanyFolder, {}, {}, false);
        },
        .SelectCompanyDialog = [&Data](QWidget* Owner) { ExecuteSelectCompanyDialog(Data, Owner); },
    };
}

// --- Building ----------------------------------------------------------------------

TMainForm::TMainForm(TData* Data, TMainFormLinks Links, QWidget* parent)
    : QMainWindow(parent)
    , OpenFakturorDialog(TFileDialog::fdOpen, QStringLiteral("Tabbseparerad textfil (*.txt)|*.txt|Alla filer (*.*)|*.*"))
    , OpenXmlMedgivDialog(TFileDialog::fdOpenMany,
                          QStringLiteral("Medgivanden i Xml-format (*.xml)|*.xml|Alla filer (*.*)|*.*"),
                          QStringLiteral("xml"))
    , SaveLogDialog(TFileDialog::fdSave,
                    QStringLiteral("HTML-formatterad loggfil (*.htm)|*.htm|Textfil (*.txt)|*.txt|Alla filer (*.*)|*.*"),
                    QStringLiteral("htm"))
    , ui(std::make_unique<Ui::TMainForm>())
    , Data(Data)
    , FLinks(std::move(Links))
{
    ui->setupUi(this);
    // Each dialog hook gets a default here; the interval, preferences and payment-terms hooks go
    // through ExecDialog, so they are skipped when there is no display, while ShowModal calls exec
    // directly.
    ShellOpen = [](const QString& document) {
        return foundation::ShellExec(QStringLiteral("open"), document, {}, {}, foundation::SW_SHOWNORMAL, false);
    };
    ShowModal = [](QDialog& dialog) { dialog.exec(); };
    ShowIntervalDialog = [](TEnterIntervalDialog& dialog) { return ExecDialog(dialog); };
    ShowPrefsDialog = [](TPrefsDialog& dialog) { return ExecDialog(dialog); };
    ShowPayTermsDialog = [](TPayTermsDialog& dialog) { ExecDialog(dialog); };
    // The address stays empty when there is no display or when AskBankAddress leaves it empty.
    AskBankWebAddress = [] {
        QString address;
        if (!platform::dialogService().interactive())
            qInfo().noquote() << QStringLiteral("[Bankens hemsida] -> (avbrutet)");
        else
            AskBankAddress(address);
        return address;
    };

    // Panel 0 holds the running process's text, panel 1 the instance name and panel 2 the progress
    // count; StatusText and SetStatusText ignore any other index.
    const int widths[3] = {300, 75, 200};
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(this);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FPanels[i]->setMinimumWidth(widths[i]);
        FPanels[i]->setFrameShape(QFrame::StyledPanel);
        FPanels[i]->setFrameShadow(QFrame::Sunken);
        ui->Statusbar->addWidget(FPanels[i]);
    }

    // A one-shot timer: showEvent starts it on the first show only, and CmdLineTimerTimer stops it
    // at once.
    FCmdLineTimer = new QTimer(this);
    FCmdLineTimer->setObjectName(QStringLiteral("CmdLineTimer"));
    FCmdLineTimer->setInterval(10);
    connect(FCmdLineTimer, &QTimer::timeout, this, &TMainForm::CmdLineTimerTimer);

    // Every action that can fire goes through the table of handlers; the window holds the
    // keys, so that they work while a top-level menu is disabled.
    for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Submenu entries and separators have nothing to run.
        if (action->menu() || action->isSeparator())
            continue;
        addAction(action);
        // Every action starts disabled; only updateAvailability, called from SetActionHandler,
        // enables one, so an action without a handler stays grey.
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, action] { ExecuteAction(action); });
    }
    setIcons();
    wireActions();

    ui->Pages->setCurrentWidget(ui->ShortcutsTab);

    foundation::RestartSplashTime(this);
    UpdateCaptionAndActions();
    if (Data) {
        // Log lines from the data module reach the log view through the window; the destructor
        // removes this hook.
        Data->setOnLogMessage([this](QObject* Sender, int Icon, bool UpdateLast, const QString& aMsg) {
            LoggaMeddelande(Sender, Icon, UpdateLast, aMsg);
        });
        // The number of payment notices handled so far in the running payment order.
        connect(Data, &TData::PaymentNoticeProgress, this, &TMainForm::SetProgressPanel);
        connect(Data, &TData::MarkingProgress, this, [this](int marked, int count) {
            SetStatusText(0, platform::Format(kMarkingPrinted, {marked, count}));
        });
        // The log view asks the data module for file names at the moment it needs them, not once
        // here.
        ui->LogView->LogFileName = [Data] { return Data->LogFileName(); };
        ui->LogView->PreferredLogFileName = [Data] { return Data->PreferredLogFileName(); };
        Data->LogFileError = [this] { return ui->LogView->FileError(); };
    }
    if (foundation::FindCmdLineSwitch(QStringLiteral("beta")))
        foundation::SetEnvInfo(QStringLiteral("/beta"), QStringLiteral("Yes"));
    FillShortcutsView();
    // At its first size the window shows every tile with its label.
    resize(size().expandedTo(sizeHint()));

    // A failure (no help file) is shown by the application object.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("HelpKey"));
    connect(helpKey, &QShortcut::activated, this, [this] { ShowHelp(kWindowHelpContext); });
}

TMainForm::~TMainForm()
{
    // The data module outlives the window: its log must not reach a window that is gone.
    if (Data) {
        Data->setOnLogMessage({});
        Data->LogFileError = {};
    }
}

void TMainForm::setIcons()
{
    QStyle* s = style();
    const TImageList& tiles = ShortCutImages();
    // A menu action and its tile share one tile image, for example SkapaAutoGiroUnderl and
    // SkapaAutogirounderlagGenvag both use Icon(0), so they look alike.
    const std::pair<QAction*, QIcon> icons[] = {
        {ui->SelectCompanyA, s->standardIcon(QStyle::SP_DirHomeIcon)},
        {ui->CloseApp, s->standardIcon(QStyle::SP_DialogCloseButton)},
        {ui->SparaLoggen, s->standardIcon(QStyle::SP_DialogSaveButton)},
        {ui->RensaLoggen, s->standardIcon(QStyle::SP_DialogResetButton)},
        {ui->SkapaAutoGiroUnderl, tiles.Icon(0)},
        {ui->CreateAGFromIntervalA, tiles.Icon(0)},
        {ui->SkapaUnderlagFranFilA, s->standardIcon(QStyle::SP_FileIcon)},
        {ui->HandleAGReport, tiles.Icon(1)},
        {ui->KonvAutoGiro, s->standardIcon(QStyle::SP_ArrowRight)},
        {ui->LasInXmlMedgivandeA, tiles.Icon(5)},
        {ui->LasInMedgivandeViaInetbankA, tiles.Icon(8)},
        {ui->SkapaMedgivandeunderlag, tiles.Icon(2)},
        {ui->LasInMedgivandesvar, tiles.Icon(3)},
        {ui->WashRefsInFile, s->standardIcon(QStyle::SP_FileDialogContentsView)},
        {ui->ExamineFile, s->standardIcon(QStyle::SP_FileDialogDetailedView)},
        {ui->BankWebShortcut, tiles.Icon(4)},
        {ui->ViewBankWeb, tiles.Icon(4)},
        {ui->MappGenvag, tiles.Icon(7)},
        {ui->EditPaymentTerms, s->standardIcon(QStyle::SP_FileDialogListView)},
        {ui->EditPrefs, s->standardIcon(QStyle::SP_ComputerIcon)},
        {ui->HelpContents, s->standardIcon(QStyle::SP_DialogHelpButton)},
        {ui->LetaUppdatering, s->standardIcon(QStyle::SP_BrowserReload)},
        {ui->InstallOLEDB, s->standardIcon(QStyle::SP_DriveHDIcon)},
        {ui->GetRemoteAssistanceA, s->standardIcon(QStyle::SP_DriveNetIcon)},
        {ui->ShowAboutBox, s->standardIcon(QStyle::SP_MessageBoxInformation)},
        {ui->KontrolleraBetvillk, s->standardIcon(QStyle::SP_DialogApplyButton)},
        {ui->SkapaAutogirounderlagGenvag, tiles.Icon(0)},
        {ui->LasInAutogirorapportGenvag, tiles.Icon(1)},
        {ui->HamtaMedgivandeFranNatetGenvag, tiles.Icon(5)},
        {ui->LasInMedgivandeViaInetbankGenvag, tiles.Icon(8)},
        {ui->SkapaMedgivandenGenvag, tiles.Icon(2)},
        {ui->LasInMedgivandesvarGenvag, tiles.Icon(3)},
        {ui->UserManualPDFShortcut, tiles.Icon(9)},
    };
    for (const auto& [action, icon] : icons)
        action->setIcon(icon);
}

// The one place where actions get their handlers. A process is wired by giving its menu
// action a handler that runs the process through RunProcess; its tile follows.
void TMainForm::wireActions()
{
    // FTileOf must be filled before any SetActionHandler call, because each call wires the tile in
    // the same step.
    FTileOf = {
        {ui->SkapaAutoGiroUnderl, ui->SkapaAutogirounderlagGenvag},
        {ui->HandleAGReport, ui->LasInAutogirorapportGenvag},
        {ui->LasInXmlMedgivandeA, ui->HamtaMedgivandeFranNatetGenvag},
        {ui->LasInMedgivandeViaInetbankA, ui->LasInMedgivandeViaInetbankGenvag},
        {ui->SkapaMedgivandeunderlag, ui->SkapaMedgivandenGenvag},
        {ui->LasInMedgivandesvar, ui->LasInMedgivandesvarGenvag},
        {ui->ViewBankWeb, ui->BankWebShortcut},
    };

    SetActionHandler(ui->SparaLoggen, [this](QAction* a) { SparaLoggenExecute(a); });
    SetActionHandler(ui->RensaLoggen, [this](QAction* a) { RensaLoggenExecute(a); });
    SetActionHandler(ui->CloseApp, [this](QAction* a) { CloseAppExecute(a); });
    SetActionHandler(ui->HelpContents, [this](QAction* a) { HelpContentsExecute(a); });
    SetActionHandler(ui->UserManualPDFShortcut, [this](QAction* a) { UserManualPDFShortcutExecute(a); });
    SetActionHandler(ui->InstallOLEDB, [this](QAction* a) { InstallOLEDBExecute(a); });
    SetActionHandler(ui->ExamineFile, [this](QAction* a) { ExamineFileExecute(a); });
    SetActionHandler(ui->ShowAboutBox, [this](QAction* a) { ShowAboutBoxExecute(a); });
    SetActionHandler(ui->GetRemoteAssistanceA, [this](QAction* a) { GetRemoteAssistanceAExecute(a); });
    // With no company dialog link, SelectCompanyA gets no handler and stays disabled.
    if (FLinks.SelectCompanyDialog)
        SetActionHandler(ui->SelectCompanyA, [this](QAction*) { ShowSelectCompanyDialog(); });
    // Without Data, every action below stays without a handler and therefore disabled.
    if (Data) {
        SetActionHandler(ui->ViewBankWeb, [this](QAction* a) { ViewBankWebExecute(a); });
        SetActionHandler(ui->KontrolleraBetvillk, [this](QAction* a) { KontrolleraBetvillkExecute(a); });
        // Several actions share one handler, which receives the action that fired.
        for (QAction* invoicing : {ui->SkapaAutoGiroUnderl, ui->CreateAGFromIntervalA, ui->SkapaUnderlagFranFilA})
            SetActionHandler(invoicing, [this](QAction* a) { SkapaAutoGiroUnderlExecute(a); });
        for (QAction* reports : {ui->HandleAGReport, ui->KonvAutoGiro})
            SetActionHandler(reports, [this](QAction* a) { KonvAutoGiroExecute(a); });
        SetActionHandler(ui->WashRefsInFile, [this](QAction* a) { WashRefsInFileExecute(a); });
        SetActionHandler(ui->MappGenvag, [this](QAction* a) { MappGenvagExecute(a); });
        SetActionHandler(ui->LetaUppdatering, [this](QAction* a) { LetaUppdateringExecute(a); });
        // The data module's questions that need a window.
        Data->CurrencyDialog = [this](const QString& aStdValuta) {
            if (!platform::dialogService().interactive())
                return false;
            return TValutaOmvandlingDialog::Execute(aStdValuta, *this->Data->ValutaOmvCD(), *this->Data->ValutorQ());
        };
        // Without a display, the converted-references dialog is skipped.
        Data->ConvertedRefsDialog = [this](platform::TClientDataSet& RefWashing) {
            if (!platform::dialogService().interactive())
                return;
            THandelsbankenConvRefListDialog dialog(RefWashing, this);
            dialog.exec();
        };
        SetActionHandler(ui->SkapaMedgivandeunderlag, [this](QAction* a) { SkapaMedgivandeunderlagExecute(a); });
        SetActionHandler(ui->LasInMedgivandesvar, [this](QAction* a) { LasInMedgivandesvarExecute(a); });
        SetActionHandler(ui->LasInMedgivandeViaInetbankA,
                         [this](QAction* a) { LasInMedgivandeViaInetbankAExecute(a); });
        SetActionHandler(ui->LasInXmlMedgivandeA, [this](QAction* a) { LasInXmlMedgivandeAExecute(a); });
        Data->setCompareXmlMandate([this](const QDomElement& aMandate) {
            return TCompareCustWXmlInfoDialog::Execute(*this->Data, aMandate, this);
        });
        SetActionHandler(ui->EditPrefs, [this](QAction* a) { EditPrefsExecute(a); });
        SetActionHandler(ui->EditPaymentTerms, [this](QAction* a) { EditPaymentTermsExecute(a); });
    }
}

TLogView* TMainForm::LogView() const { return ui->LogView; }
TShortcutsView* TMainForm::ShortcutsView() const { return ui->ShortcutsView; }
QTabWidget* TMainForm::Pages() const { return ui->Pages; }
QWidget* TMainForm::LogTab() const { return ui->LogTab; }
QWidget* TMainForm::ShortcutsTab() const { return ui->ShortcutsTab; }

QList<QAction*> TMainForm::ShortCutActions() const
{
    // The nine tiles, in the same order as FillShortcutsView adds them.
    return {ui->SkapaAutogirounderlagGenvag, ui->LasInAutogirorapportGenvag, ui->HamtaMedgivandeFranNatetGenvag,
            ui->LasInMedgivandeViaInetbankGenvag, ui->SkapaMedgivandenGenvag, ui->LasInMedgivandesvarGenvag,
            ui->BankWebShortcut, ui->MappGenvag, ui->UserManualPDFShortcut};
}

// --- Working guard -----------------------------------------------------------------

void TMainForm::SetWorkingGuard(bool Value)
{
    // Disabling the top-level menu actions greys whole menus while each item keeps its own state,
    // so lifting the guard restores them as they were; shortcuts still fire, but RunProcess
    // refuses while FWorkingGuard is set.
    FWorkingGuard = Value;
    for (QAction* top : ui->MainMenu1->actions())
        top->setEnabled(!Value);
    ui->ShortcutsView->setEnabled(!Value);
}

// --- Actions -----------------------------------------------------------------------

void TMainForm::SetActionHandler(QAction* Action, TActionHandler Handler)
{
    // A null action is ignored.
    if (!Action)
        return;
    // An empty handler removes the entry, which disables the action.
    if (Handler)
        FHandlers[Action] = Handler;
    else
        FHandlers.erase(Action);
    updateAvailability(Action);
    // Tiles are not keys of FTileOf, so this recursion stops after one level.
    if (const auto tile = FTileOf.find(Action); tile != FTileOf.end())
        SetActionHandler(tile->second, std::move(Handler));
}

bool TMainForm::HasHandler(QAction* Action) const
{
    return FHandlers.count(Action) != 0;
}

void TMainForm::updateAvailability(QAction* Action)
{
    // With a handler but ValidSettings returning false, or with no ValidSettings link,
    // SkapaAutoGiroUnderl is disabled, while its tile stays enabled.
    bool enabled = HasHandler(Action);
    // Invoicing and converting need complete settings; their tiles do not ask.
    if (Action == ui->SkapaAutoGiroUnderl || Action == ui->KonvAutoGiro)
        enabled = enabled && FLinks.ValidSettings && FLinks.ValidSettings();
    Action->setEnabled(enabled);
}

void TMainForm::ExecuteAction(QAction* Action)
{
    // The row count before the run limits logError's search to rows the action itself added.
    const int logRows = ui->LogView->RowCount();
    try {
        RunAction(Action);
    } catch (...) {
        // Order matters: the error goes into the log, then the log file is finished with its text,
        // then the box is shown.
        logError(std::current_exception(), logRows);
        ui->LogView->FinishLogFile(ExceptionText(std::current_exception()));
        ShowException(std::current_exception());
        return;
    }
    ui->LogView->FinishLogFile();
}

// The box goes away, the log stays: an error goes there too, unless the action logged
// it already (a process's RapporteraFel, or the engine's, that a process wrapped).
void TMainForm::logError(const std::exception_ptr& Error, int LogRowsBefore)
{
    // Rethrowing is the only way to test the stored exception's type; an ELoggedError is already
    // in the log.
    try {
        std::rethrow_exception(Error);
    } catch (const platform::ELoggedError&) {
        return;
    } catch (...) {
    }
    const QString text = ExceptionText(Error);
    const QString row = LogRowText(text);
    // With 5 rows before and rows 5–7 added, only rows 5 to 7 are searched; if the log now has
    // fewer rows than before, the search starts at row 0.
    for (int r = LogRowsBefore <= ui->LogView->RowCount() ? LogRowsBefore : 0; r < ui->LogView->RowCount(); ++r)
        if (ui->LogView->MessageText(r) == row)
            return;
    LoggaMeddelande(this, kLogError, false, text);
}

bool TMainForm::RunAction(QAction* Action)
{
    // A missing handler or a disabled action is not run, and the false result lets
    // ProcessCommandLine report it.
    const auto handler = FHandlers.find(Action);
    if (handler == FHandlers.end() || !Action->isEnabled())
        return false;
    // A copy: the handler may replace itself while it runs.
    const TActionHandler run = handler->second;
    run(Action);
    return true;
}

QString TMainForm::ExceptionText(const std::exception_ptr& Error)
{
    // The text is chosen by type: the platform message, what() decoded as local 8-bit, or a fixed
    // text for anything else.
    try {
        std::rethrow_exception(Error);
    } catch (const platform::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Ett okänt fel uppstod.");
    }
}

void TMainForm::ShowException(const std::exception_ptr& Error)
{
    // An EShownError was already shown to the user, so it is not shown again.
    try {
        std::rethrow_exception(Error);
    } catch (const platform::EShownError&) {
        return;
    } catch (...) {
    }
    // The dialog service shows it, or without a display writes it out: once.
    const QString text = ExceptionText(Error);
    // A failure of the message box itself is swallowed, so ShowException never throws from the
    // catch blocks that call it.
    try {
        foundation::SvMessageDlg(text, MsgDlgType::mtError, platform::Buttons(platform::mbOK), 0);
    } catch (...) {
    }
}

// --- The process frame -------------------------------------------------------------

bool TMainForm::RunProcess(const TProcessSteps& Steps)
{
    // A second process started while one runs is refused with false, and the first one goes on.
    if (FWorkingGuard)
        return false;
    // The company lock a process took goes after its clean-up has disconnected.
    const auto releaseLock = qScopeGuard([this] { FProcessLock.reset(); });
    // What the process was doing ("Ansluter till ...") is over with it, however it ended.
    const auto clearStatus = qScopeGuard([this] { SetStatusText(0, {}); });

    // busy is set only after Ask agrees, so guardOff undoes the guard only when it was set; a
    // refused or throwing Ask leaves the guard untouched.
    std::unique_ptr<TBusyCursor> busy;
    const auto guardOff = [&] {
        if (busy) {
            SetWorkingGuard(false);
            busy.reset();
        }
    };
    try {
        if (!Steps.Ask || Steps.Ask()) {
            busy = std::make_unique<TBusyCursor>();
            SetWorkingGuard(true);
            // A missing Run counts as stopped: no beep, no log file and no switch of tab.
            const TProcessEnd end = Steps.Run ? Steps.Run() : TProcessEnd::peStopped;
            // ProcessCommandLine reads this flag to fail a script when a run was left incomplete.
            FLastProcessIncomplete = end == TProcessEnd::peIncomplete;
            if (end != TProcessEnd::peStopped) {
                // Done gives the information beep; any other end that is not stopped shows the log
                // tab first and gives the warning beep.
                if (end == TProcessEnd::peDone) {
                    beep(MsgDlgType::mtInformation);
                } else {
                    ui->Pages->setCurrentWidget(ui->LogTab);
                    beep(MsgDlgType::mtWarning);
                }
                // Lets the window repaint before the log file is written.
                foundation::Breathe(true);
                try {
                    ui->LogView->WriteLogFile();
                } catch (const platform::Exception& e) {
                    // The work is done all the same: the run is judged by it.
                    foundation::SvMessageDlg(
                        platform::Format(QString::fromUtf8("Arbetet är utfört, men loggfilen kunde inte skrivas.\r\n%s"),
                                         {e.message()}),
                        MsgDlgType::mtWarning, platform::Buttons(platform::mbOK), 0);
                }
                // The log tab is shown at the end of every run that was not stopped.
                ui->Pages->setCurrentWidget(ui->LogTab);
            }
        }
    } catch (...) {
        // The process's own failure is what the user must see; a clean-up error after it
        // would only hide it.
        try {
            if (Steps.CleanUp)
                Steps.CleanUp();
        } catch (...) {
        }
        // The guard is lifted before the rethrow; the scope guards then clear the status and,
        // last, release the lock.
        guardOff();
        throw;
    }
    // CleanUp also runs after a normal end; if it throws, the guard is still lifted before the
    // exception goes on.
    try {
        if (Steps.CleanUp)
            Steps.CleanUp();
    } catch (...) {
        guardOff();
        throw;
    }
    guardOff();
    return true;
}

void TMainForm::ShowProcessStatus(const QString& Text)
{
    SetStatusText(0, Text);
    // Lets the status text paint before the connect blocks.
    foundation::Breathe(true);
}

void TMainForm::ConnectToCompany(const std::function<bool()>& Connect, const QString& CompanyAdminFolder)
{
    ShowProcessStatus(kConnecting);
    // A missing Connect counts as a failed one.
    if (!Connect || !Connect()) {
        SetStatusText(0, {});
        // A company that could not be opened was told with its cause by the connect; only
        // a folder out of reach is told here.
        if (Data && !Data->ConnectError().isEmpty())
            throw platform::EShownError(Data->ConnectError());
        throw EInvalidAdminCompany::ForFolder(CompanyAdminFolder);
    }
}

// --- Log ---------------------------------------------------------------------------

void TMainForm::LoggaMeddelande(QObject* Sender, int Icon, bool UpdateLast, const QString& aMsg)
{
    // The icon decides the log image, and for some icons whether the log tab comes to the front.
    const LogMessageStyle style = LogMessageStyleOf(Icon);
    if (style.bringToFront)
        ui->Pages->setCurrentWidget(ui->LogTab);
    ui->LogView->WriteMessage(style.imageIndex, UpdateLast, aMsg);
    // Lets the window keep painting during long processes that log as they go.
    foundation::Breathe();
}

void TMainForm::SaveLogToFile(const QString& FileName)
{
    ui->LogView->SaveToFile(FileName);
}

void TMainForm::SparaLoggenExecute(QAction* Sender)
{
    // The suggested name carries the current date and time, so saved logs do not overwrite each
    // other by default.
    SaveLogDialog.FileName = platform::Format(QStringLiteral("AutoGiro loggfil %s"),
                                              {platform::FormatDateTime(QStringLiteral("yyyymmdd_hhnn"), platform::Now())});
    if (!SaveLogDialog.Execute())
        return;
    TBusyCursor busy;
    SaveLogToFile(SaveLogDialog.FileName);
    beep(MsgDlgType::mtInformation);
}

void TMainForm::RensaLoggenExecute(QAction* Sender)
{
    // An empty log is not cleared, and no question is asked.
    if (ui->LogView->RowCount() == 0)
        return;
    const int answer = foundation::SvMessageDlg(QStringLiteral("Vill du spara informationen i loggen innan den rensas?"),
                                                MsgDlgType::mtWarning,
                                                platform::Buttons(platform::mbYes, platform::mbNo, platform::mbCancel), 0);
    // Cancel, or closing the box, leaves the log untouched.
    if (answer != platform::mrYes && answer != platform::mrNo)
        return;
    if (answer == platform::mrYes)
        SparaLoggenExecute(ui->SparaLoggen);
    TBusyCursor busy;
    ui->LogView->ClearLog();
}

// --- Caption, status, tiles --------------------------------------------------------

void TMainForm::UpdateCaptionAndActions()
{
    // The program file's whole version, as "Om" shows it: one version wherever it is seen.
    QString caption = QCoreApplication::applicationName();
    const QString version = foundation::GetFileVersionText(foundation::ApplicationExeName());
    // Without a version text the caption is just the application name.
    if (!version.isEmpty())
        caption += QLatin1Char(' ') + version;
    const QString company = FLinks.CompanyName ? FLinks.CompanyName() : QString();
    if (!company.isEmpty())
        caption += QStringLiteral(" - ") + company;
    if (foundation::FindCmdLineSwitch(QStringLiteral("debug")))
        caption += QStringLiteral(" (debug mode)");
    setWindowTitle(caption);

    // A company switch can change the settings, so both settings-dependent actions are checked
    // again on every caption update.
    updateAvailability(ui->SkapaAutoGiroUnderl);
    updateAvailability(ui->KonvAutoGiro);

    SetStatusText(1, foundation::GetInstanceName(false));
}

void TMainForm::SetProgressPanel(int Value)
{
    // -1 clears the progress panel instead of showing a number.
    SetStatusText(2, Value == -1 ? QString() : QString::number(Value));
    foundation::Breathe();
}

QString TMainForm::StatusText(int Panel) const
{
    return Panel >= 0 && Panel < 3 ? FPanels[Panel]->text() : QString();
}

void TMainForm::SetStatusText(int Panel, const QString& Text)
{
    if (Panel >= 0 && Panel < 3)
        FPanels[Panel]->setText(Text);
}

void TMainForm::FillShortcutsView()
{
    // group indexes the three names given to SetGroups; image indexes the tile images.
    struct TTileDef {
        QAction* action;
        int group;
        int image;
    };
    const TTileDef tiles[] = {
        {ui->SkapaAutogirounderlagGenvag, 0, 0},      {ui->LasInAutogirorapportGenvag, 0, 1},
        {ui->HamtaMedgivandeFranNatetGenvag, 1, 5},   {ui->LasInMedgivandeViaInetbankGenvag, 1, 8},
        {ui->SkapaMedgivandenGenvag, 1, 2},           {ui->LasInMedgivandesvarGenvag, 1, 3},
        {ui->BankWebShortcut, 2, 4},                  {ui->MappGenvag, 2, 7},
        {ui->UserManualPDFShortcut, 2, 9},
    };
    TShortcutsView* view = ui->ShortcutsView;
    // Updates are off while the view is rebuilt, so it repaints once rather than once per tile.
    view->setUpdatesEnabled(false);
    view->ClearTiles();
    view->SetGroups({QStringLiteral("Fakturor och betalningar"), QStringLiteral("Medgivanden"), QStringLiteral("Gå till")});
    for (const TTileDef& t : tiles)
        if (t.action->isVisible())
            view->AddTile(t.action, t.image, t.group);
    view->setUpdatesEnabled(true);
}

// --- Command line and start-up -----------------------------------------------------

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    foundation::AllowSplashClose();
    // Only the first show starts the command-line timer; later shows, such as after a restore, do
    // not run it again.
    if (!FShownOnce) {
        FShownOnce = true;
        FCmdLineTimer->start();
    }
}

void TMainForm::ProcessCommandLine()
{
    adk::TAdkCommandLine reader(foundation::StartupParams());
    const QString banken = QStringLiteral("/banken");
    // Switches run in this table's order, whichever order they had on the command line.
    const std::pair<QString, QAction*> tasks[] = {
        {banken, ui->ViewBankWeb},
        {QStringLiteral("/fakturaunderlag"), ui->SkapaAutoGiroUnderl},
        {QStringLiteral("/betalningar"), ui->HandleAGReport},
        {QStringLiteral("/medgivanden"), ui->SkapaMedgivandeunderlag},
        {QStringLiteral("/medgivandesvar"), ui->LasInMedgivandesvar},
    };
    bool ran = false;
    bool failed = false;
    for (const auto& [name, action] : tasks) {
        const int index = reader.IndexOf(name);
        if (index < 0)
            continue;
        // The command line's company folder is applied before every task except /banken.
        if (name != banken && FLinks.UseCommandLineCompany)
            FLinks.UseCommandLineCompany(reader.CompanyFolder());
        // Both flags are cleared before each run, so each task is judged only by what it set
        // itself.
        FLastProcessIncomplete = false;
        FNoFileChosen = false;
        // false means the action has no handler or is disabled; commandLineTaskFailed tells the
        // two apart.
        if (!RunAction(action)) {
            commandLineTaskFailed(name, action);
            failed = true;
        } else if (FNoFileChosen) {
            // Without a display no one chose a file: the run read nothing, and says so.
            QString caption = action->text();
            caption.remove(QLatin1Char('&'));
            const QString text = platform::Format(
                QString::fromUtf8("Ingen fil valdes: \"%s\" (%s) har inte läst in något."), {caption, name});
            qWarning().noquote() << text;
            LoggaMeddelande(this, kLogError, false, text);
            failed = true;
        } else if (FLastProcessIncomplete) {
            // Its log says what was left undone; a script must notice it too.
            failed = true;
        }
        // Drops the handled switch from the reader's parameters.
        reader.Params().removeAt(index);
        ran = true;
    }
    // Any failed task gives exit status 1 and finishes the log file.
    if (failed) {
        FExitStatus = 1;
        appendLogForCommandLine();
    }
    // If any switch ran, the window closes, which ends a scripted run.
    if (ran)
        close();
}

// The window closes at once: the reason must stay where it can be read.
void TMainForm::appendLogForCommandLine()
{
    ui->LogView->FinishLogFile();
}

void TMainForm::commandLineTaskFailed(const QString& Switch, QAction* Action)
{
    QString caption = Action->text();
    caption.remove(QLatin1Char('&'));
    // A handler on a disabled action means incomplete settings; no handler at all means the task
    // is not available in this build.
    const QString text = HasHandler(Action)
        ? platform::Format(QStringLiteral("\"%s\" (%s) kan inte köras: inställningarna är inte kompletta."),
                           {caption, Switch})
        : platform::Format(QStringLiteral("\"%s\" (%s) finns inte i den här versionen av programmet."),
                           {caption, Switch});
    qWarning().noquote() << text;
    LoggaMeddelande(this, kLogError, false, text);
}

void TMainForm::CmdLineTimerTimer()
{
    // Stopped at once, so the start-up work runs a single time.
    FCmdLineTimer->stop();
    const int logRows = ui->LogView->RowCount();
    try {
        ProcessCommandLine();
        // The company that could not be opened at start-up, now that the log shows it.
        if (Data)
            Data->ReportConnectError();
        // With two or more companies the user chooses one, and ShowSelectCompanyDialog runs the
        // payment-terms check afterwards.
        if (FLinks.CompanyCount && FLinks.CompanyCount() >= 2) {
            ShowSelectCompanyDialog();
        } else {
            // Without a handler, such as when Data is null, RunAction quietly does nothing.
            RunAction(ui->KontrolleraBetvillk);
            UpdateCaptionAndActions();
        }
    } catch (...) {
        // A start-up failure gives exit status 1, and an unattended run closes the window after
        // finishing the log file.
        FExitStatus = 1;
        logError(std::current_exception(), logRows);
        ui->LogView->FinishLogFile(ExceptionText(std::current_exception()));
        ShowException(std::current_exception());
        if (Unattended) {
            appendLogForCommandLine();
            close();
        }
    }
}

void TMainForm::ShowSelectCompanyDialog()
{
    // Without a company dialog link nothing is asked, but the check and the caption update still
    // run.
    if (FLinks.SelectCompanyDialog)
        FLinks.SelectCompanyDialog(this);
    RunAction(ui->KontrolleraBetvillk);
    UpdateCaptionAndActions();
}

} // namespace app
