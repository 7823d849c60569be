#pragma once
// The main window: the menus and shortcut tiles that start every process, the log of
// what the processes report, the caption and the status bar, and the integration menu's
// command line, handled once the window is shown.
//
// Every action runs through one table of handlers (SetActionHandler). An action without a
// handler is disabled: its process is not part of this program yet, and a command-line
// switch that names it fails. A business process runs its steps inside RunProcess, the
// frame every process shares (working guard, hourglass, beep, log file, clean-up).
//
// Where TMainForm lives: frmMain.cpp (building, the wiring of the actions, the working
// guard, RunProcess, the log, caption and status bar, the shortcut tiles, the command
// line), frmMainUnderlag.cpp ("Fakturera" and its variants), frmMainBetalningar.cpp
// (choosing bank files, reading and converting the payment reports, the reference check),
// frmMainMedgivanden.cpp (the mandate actions), frmMainSettings.cpp (the settings and
// payment-terms dialogs), frmMainUtility.cpp (bank web page, help, manual, database
// driver, file viewer, About, folder, remote assistance, update check, payment-terms
// check, closing). frmMainPrivate.h holds the helpers these files share.
#include "app/data/CompanyLock.h"
#include "app/data/FileDialog.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QMainWindow>
#include <exception>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QTabWidget;
class QTimer;

namespace Ui {
class TMainForm;
}

namespace app {

class TData;
class TEnterIntervalDialog;
class TPayTermsDialog;
class TPrefsDialog;
class TLogView;
class TShortcutsView;

// The hourglass (or another cursor) over the whole program for as long as it lives.
class TBusyCursor {
public:
    explicit TBusyCursor(Qt::CursorShape shape = Qt::WaitCursor) { QApplication::setOverrideCursor(shape); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Shows a dialog modally; true for OK. Without a person to answer (no display, tests)
// the question is logged and the dialog counts as cancelled, so that nothing waits.
bool ExecDialog(QDialog& Dialog);

// The connection to the configured accounting company failed.
class EInvalidAdminCompany : public platform::Exception {
public:
    using Exception::Exception;
    // The message for the company folder that could not be reached.
    static EInvalidAdminCompany ForFolder(const QString& CompanyAdminFolder);
};

// How a process ended, for the last steps of its frame.
enum class TProcessEnd {
    peDone,         // information beep; the log appended to the log file, the log page shown
    peNothingDone,  // the log page shown, warning beep; the log appended to the log file
    peIncomplete,   // as peNothingDone, and a command-line task fails: less was done than given
    peStopped,      // stopped on the way (a cancelled question) or a check: nothing more
};

// One business process as RunProcess runs it.
struct TProcessSteps {
    // Before anything is set (files to choose): false ends the process quietly.
    std::function<bool()> Ask = {};
    // The process itself, under the hourglass with the working guard set.
    std::function<TProcessEnd()> Run = {};
    // Runs however the process ended, before the guard is cleared.
    std::function<void()> CleanUp = {};
};

// What the window reads of the company and settings, and the company dialog, which
// belong to the data module and the dialogs. An unset member answers as a program
// without settings would: no company, settings incomplete, one company instance, no
// dialog (the action "Välj företag" then stays disabled).
struct TMainFormLinks {
    std::function<QString()> CompanyName = {};     // the connected accounting company
    std::function<bool()> ValidSettings = {};      // invoicing may run
    std::function<int()> CompanyCount = {};        // rows of the company list
    std::function<void(const QString& CompanyFolder)> UseCommandLineCompany = {};  // "/ftg" before a task
    std::function<void(QWidget* Owner)> SelectCompanyDialog = {};                  // modal, owned by the window
};

// The links of the running program: the company, the settings and the company list of
// Data; "/ftg" connects Data to the folder named (an empty one keeps the configured company);
// "Välj företag" shows the company-instance dialog.
TMainFormLinks DataLinks(TData& Data);

class TMainForm : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool WorkingGuard READ WorkingGuard WRITE SetWorkingGuard)
public:
    // Sender: the action that fired (a menu item, a tile, or the action a switch names).
    using TActionHandler = std::function<void(QAction* Sender)>;

    // Builds the window: caption and status, the log hooked to Data's log event, the
    // "/beta" record, the shortcut tiles. Data must outlive the window.
    explicit TMainForm(TData* Data, TMainFormLinks Links = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    TLogView* LogView() const;
    TShortcutsView* ShortcutsView() const;
    QTabWidget* Pages() const;
    QWidget* LogTab() const;
    QWidget* ShortcutsTab() const;
    QTimer* CmdLineTimer() const { return FCmdLineTimer; }
    // The actions behind the tiles, in tile order.
    QList<QAction*> ShortCutActions() const;

    TFileDialog OpenFakturorDialog;
    TFileDialog OpenXmlMedgivDialog;
    TFileDialog SaveLogDialog;

    // The document opener of the bank page, the user manual and help; tests replace it.
    // Answers -1 when the document could not be opened.
    std::function<int(const QString& Document)> ShellOpen;
    // Shows the interval dialog modally; true for OK. Without a person to answer, the
    // dialog is taken as cancelled. Tests replace it.
    std::function<bool(TEnterIntervalDialog& Dialog)> ShowIntervalDialog;
    // Asks for the bank's web page in its dialog; the empty text when cancelled. Without
    // a person to answer, the dialog is taken as cancelled. Tests replace it.
    std::function<QString()> AskBankWebAddress;
    // Show the settings dialog (true for OK) and the payment-terms dialog modally; without
    // a person to answer, the settings count as cancelled and the terms are not shown.
    // Tests replace them.
    std::function<bool(TPrefsDialog& Dialog)> ShowPrefsDialog;
    std::function<void(TPayTermsDialog& Dialog)> ShowPayTermsDialog;

    // --- Working guard ----------------------------------------------------------------

    // True while a process runs: the top-level menus and the shortcut view are disabled.
    bool WorkingGuard() const { return FWorkingGuard; }
    void SetWorkingGuard(bool Value);

    // --- Actions ----------------------------------------------------------------------

    // Makes Action run Handler and enables it; the tiles that stand for a menu action
    // share its handler (with the tile as Sender). An empty handler disables the action.
    void SetActionHandler(QAction* Action, TActionHandler Handler);
    bool HasHandler(QAction* Action) const;
    // What a menu item, key or tile does: runs the handler of an enabled action; an
    // exception is shown in an error box and written to the log, and goes no further.
    void ExecuteAction(QAction* Action);
    // Runs the handler of an enabled action and lets its exception through (command
    // line, start-up). False when the action is disabled or has no handler.
    bool RunAction(QAction* Action);

    // --- The process frame ------------------------------------------------------------

    // Runs a process in the frame: nothing at all while another one runs (false); Ask;
    // hourglass and guard on; Run; by its end the beep, a pump, the rest of the log
    // appended to the standard log file (which gets the rows as they come) and the log
    // page in front. CleanUp, the guard and the
    // cursor follow in every case; an exception then goes on to the caller, the beep and
    // the log file skipped.
    bool RunProcess(const TProcessSteps& Steps);
    // The running process's company lock, released when RunProcess ends.
    void HoldProcessLock(std::unique_ptr<TCompanyLock> Lock) { FProcessLock = std::move(Lock); }
    // Status panel 0 := Text, and the window is painted.
    void ShowProcessStatus(const QString& Text);
    // The connecting step: "Ansluter till Visma Integration..." in panel 0, then Connect;
    // false raises EInvalidAdminCompany for CompanyAdminFolder (panel 0 emptied first).
    void ConnectToCompany(const std::function<bool()>& Connect, const QString& CompanyAdminFolder);

    // --- Processes --------------------------------------------------------------------

    // "Fakturera" (the unprinted invoices), "Fakturera baserat på fakturanummer eller
    // datum" (the interval dialog) and "Skapa underlag från fil med fakturanummer" (a
    // tab-separated file of invoice numbers), told apart by Sender: a payment order of
    // the chosen invoices in "Till BGC". Disconnects the company when done.
    void SkapaAutoGiroUnderlExecute(QAction* Sender);
    // "Läs in betalningar" (read and book) and "Konvertera betalningsfil till Automatisk
    // avprickning" (Sender KonvAutoGiro): every chosen report file in dialog order, after
    // the first one's content is checked. The connection stays open.
    void KonvAutoGiroExecute(QAction* Sender);
    // "Kontrollera referenser i fil": the first chosen file's references rewritten into
    // "Till Admin", then the file moved to "Behandlade".
    void WashRefsInFileExecute(QAction* Sender);
    // "Begär autogiro": the mandate request file of the BAG and MAG customers.
    // Disconnects the company when done.
    void SkapaMedgivandeunderlagExecute(QAction* Sender);
    // "Läs in medgivandesvar": the chosen answer files, the first checked before the
    // company is connected. Disconnects the company when done.
    void LasInMedgivandesvarExecute(QAction* Sender);
    // "Medgivande via Internetbank": the chosen internet-bank mandate files, the first
    // checked, each kept as XML and its mandates shown for approval once the user has
    // said whether they are approved in Bankgirot's online service.
    void LasInMedgivandeViaInetbankAExecute(QAction* Sender);
    // "Medgivande via hemsida": the chosen XML e-mandate files (the dialog starts in
    // "Hämtade medgivanden"), asked about and imported the same way.
    void LasInXmlMedgivandeAExecute(QAction* Sender);

    // --- Dialogs ----------------------------------------------------------------------

    // "&Inställningar...": the settings records in edit state while the dialog shows;
    // OK saves every setting (the INI file readable by its owner only) and checks the
    // payment terms, anything else drops every edit and reads the saved settings again.
    void EditPrefsExecute(QAction* Sender);
    // "Betalningsvillkor i Visma Administration": connects the configured company when
    // needed; without a connection offers the settings first.
    void EditPaymentTermsExecute(QAction* Sender);

    // --- Log --------------------------------------------------------------------------

    // The handler of the data module's log event, also called by the processes.
    void LoggaMeddelande(QObject* Sender, int Icon, bool UpdateLast, const QString& aMsg);
    // Appends the whole log view to FileName (HTML for ".htm...", else text); raises
    // platform::Exception when the file cannot be written.
    void SaveLogToFile(const QString& FileName);
    void SparaLoggenExecute(QAction* Sender);
    void RensaLoggenExecute(QAction* Sender);

    // --- Caption, status, tiles -------------------------------------------------------

    void UpdateCaptionAndActions();
    // Status panel 2 := Value; -1 empties it.
    void SetProgressPanel(int Value);
    QString StatusText(int Panel) const;
    void SetStatusText(int Panel, const QString& Text);
    void FillShortcutsView();

    // --- Command line and start-up ----------------------------------------------------

    // Runs the tasks the command line names; closes the window when any was named. A
    // task whose action cannot run is logged, the log file appended and ExitStatus set.
    void ProcessCommandLine();
    // The start-up steps after the window is shown; runs once.
    void CmdLineTimerTimer();
    // Non-zero once a command-line task could not run or failed: the program's exit status.
    int ExitStatus() const { return FExitStatus; }
    // Nobody watches the run (no display): a command-line task that fails closes the
    // window too, once its error is shown and the log appended to the log file, so that
    // the program ends with a non-zero ExitStatus instead of waiting for a click.
    bool Unattended = false;
    void ShowSelectCompanyDialog();

    // --- Small actions ----------------------------------------------------------------

    // Opens the bank's web page at StoredAddress; without one asks for it, and after
    // opening it asks whether it was the right page: yes hands it to Remember.
    void ViewBankWeb(const QString& StoredAddress, const std::function<void(const QString&)>& Remember);
    // The bank's web page of the settings, through ViewBankWeb.
    void ViewBankWebExecute(QAction* Sender);
    // Adds the payment terms the accounting company lacks, once the user is told.
    void KontrolleraBetvillkExecute(QAction* Sender);
    void CloseAppExecute(QAction* Sender);
    void HelpContentsExecute(QAction* Sender);
    // The help file at the topic Context (0: its first); raises when there is no help file.
    void ShowHelp(int Context);
    void UserManualPDFShortcutExecute(QAction* Sender);
    void InstallOLEDBExecute(QAction* Sender);
    // "Undersök fil...": the fixed-width file viewer, modal.
    void ExamineFileExecute(QAction* Sender);
    // "&Om...": the About dialog, modal.
    void ShowAboutBoxExecute(QAction* Sender);
    // "Mapp för bankfiler": opens the bank-files folder; without one configured, or when it
    // cannot be reached, offers the settings.
    void MappGenvagExecute(QAction* Sender);
    // "Få fjärrhjälp": the remote-support tool, fetched once and checked, then started.
    void GetRemoteAssistanceAExecute(QAction* Sender);
    // "&Leta efter uppdatering på Internet": the update check against the forced or the
    // built-in address ("_beta.INF" for a program started with "beta"); the address and the
    // time are saved in the settings afterwards.
    void LetaUppdateringExecute(QAction* Sender);

    // Shows a dialog the window owns, modally; tests replace it.
    std::function<void(QDialog& Dialog)> ShowModal;

    // The text and kind of an exception in an error box; nothing goes further.
    static void ShowException(const std::exception_ptr& Error);
    static QString ExceptionText(const std::exception_ptr& Error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TCompanyLock> FProcessLock;
    void setIcons();
    void wireActions();
    void updateAvailability(QAction* Action);
    void commandLineTaskFailed(const QString& Switch, QAction* Action);
    // Error into the log unless a row written since LogRowsBefore holds it already.
    void logError(const std::exception_ptr& Error, int LogRowsBefore);
    // Runs Work with the working guard set and Cursor shown; nothing while a process runs.
    void runGuarded(Qt::CursorShape Cursor, const std::function<void()>& Work);
    // The address of the update information: the forced one when set, else the updater's.
    QString updateInfoUrl();
    void appendLogForCommandLine();
    // The data module's dialog for bank files, starting in "Från BGC"; false when cancelled.
    bool chooseBankFiles();
    // The bank-files folder (created when missing), where the dialogs of the actions that
    // read a file from it open; empty when no folder is set.
    QString bankFilesFolder();
    // The configured accounting company connected (EInvalidAdminCompany when it cannot
    // be), and the warning about another company folder.

    std::unique_ptr<Ui::TMainForm> ui;
    TData* Data;
    TMainFormLinks FLinks;
    bool FWorkingGuard = false;
    int FExitStatus = 0;
    bool FLastProcessIncomplete = false;   // the last process ended peIncomplete
    bool FNoFileChosen = false;            // the last file dialog for bank files was cancelled
    bool FShownOnce = false;
    QTimer* FCmdLineTimer = nullptr;
    QLabel* FPanels[3] = {};
    std::map<QAction*, TActionHandler> FHandlers;
    std::map<QAction*, QAction*> FTileOf;   // menu action -> the tile that stands for it
};

} // namespace app
