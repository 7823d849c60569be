#pragma once
// The data module: the settings, the connections to the accounting company, the
// Autogiro engine and the processes of the application. Every process, and the engine,
// reports through one log routine whose rows the main window shows.
//
// Typical use (the "Fakturera" action):
//   TData data;                                  // engine, driver check, LoadSettings
//   data.setOnLogMessage(window's log);
//   if (!data.ConnectToAdmin({}, {}, {}))        // the configured company
//       raise EInvalidAdminCompany;
//   data.CheckAdminFolderMissmatch();
//   data.SkapaAutoGiroUnderlag(*data.GetNonPrintedInvoices());   // BET_ file in "Till BGC"
//
// Where TData lives: dmMain.cpp (creation, components, the log), dmMainSettings.cpp
// (settings records and INI sections, lookup tables, the company list, instances),
// dmMainConnect.cpp (the company connection over the API and SQL, common files, the
// folders of the bank files), dmMainPaymentTerms.cpp (the Autogiro payment terms),
// dmMainUnderlag.cpp (invoice selections and the payment-order file).
#include "adklink/AdkVCL.h"
#include "app/data/AdoQuery.h"
#include "app/data/FileDialog.h"
#include "engine/BGCTypes.h"
#include "platform/DataSet.h"
#include "platform/Format.h"

#include <QDomDocument>
#include <QHash>
#include <QDomElement>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace bgc {
class TAdkBankGiro;
class TXMLDocument;
} // namespace bgc

namespace app {

class TCompanyLock;
class TReferenceLookahead;
class TMailModule;
class TWebUpdater;

// Message types of the log: the engine's, one enumeration for both. The images, by type:
// "messagebox_critical", "button_ok", "messagebox_warning", "info", "status_unknown",
// "messagebox_info".
using bgc::TAGLogType;
using enum bgc::TAGLogType;

constexpr int kLogImageCount = 6;

struct LogMessageStyle {
    int imageIndex;     // -1: no image
    bool bringToFront;  // show the log page
};
LogMessageStyle LogMessageStyleOf(int msgType);

// Sender, message type, overwrite the last row, finished text.
using TLogMessageEvent = std::function<void(QObject* Sender, int Icon, bool UpdateLast, const QString& aMsg)>;

// Sends the payment notice of one invoice (the mail module plugs itself in here).
using TPaymentNoticeSender = std::function<void(int aInvoiceNo)>;

// The folders below FilesRootDir.
extern const QString kFolderFromBGC;       // "Från BGC"
extern const QString kFolderToBGC;         // "Till BGC"
extern const QString kFolderToAdmin;       // "Till Admin"
extern const QString kFolderEInvoices;     // "e-aviseringar"
extern const QString kFolderTemplates;     // "Mallar"
extern const QString kFolderXmlMandates;   // "Hämtade medgivanden"
extern const QString kFolderProcessed;     // "Behandlade"

// Whether aFile lies in a folder named "Behandlade" (in any case), or anywhere below one
// (an archive the user keeps there, "Behandlade/2026"): a file processed before. Of a file
// below aFilesRoot (the company's files folder), only the folders below that root count.
bool InProcessedFolder(const QString& aFile, const QString& aFilesRoot = {});

// What several chosen files' runs say of some of them: each file's name in quotes, and
// " Filen "a" <aWhat>." or " Filerna "a" och "b" <aWhat>." (nothing for no file).
QStringList QuotedFileNames(const QStringList& aFiles);
QString FilesSentence(const QStringList& aFiles, const QString& aWhat);

// The filter of the report-file dialog; several files may be chosen.
extern const QString kOpenAutoGiroDialogFilter;

// The progress routine a report run is handed (status panel 2); the data module does not
// call it.
using TProgressFunc = std::function<void(int aLineNumber)>;

// ValutaOmvCD, created and open, without rows: Valutakod (text 10), Valuta (text 50),
// Kurs_Admin (float, "Valutakurs i Visma Administration"), Kurs (float) and AnvandPaAlla
// (Boolean, "Använd för alla filer").
std::unique_ptr<platform::TClientDataSet> CreateValutaOmvCD();

// The values an XML mandate offers for each choice of the comparison dialog, in the order
// the mandate gives them.
struct TXmlMandateChoices {
    QStringList names;      // name and address lines
    QStringList postnr;
    QStringList ort;
    QStringList payer;
    QStringList account;
    QStringList persnr;
};

// The XML mandate files chosen, read and checked: each file's document, in order, and
// the mandates they hold.
struct TXmlMandateDocuments {
    QStringList files;
    std::vector<QDomDocument> documents;
    int mandates = 0;
};

// Shows one XML mandate beside the customer it was matched to and lets the user decide;
// works on the current row of XmlMedgivandenCD. True when the mandate was approved.
using TCompareXmlMandate = std::function<bool(const QDomElement& aMandate)>;

// Added to a payment order's or a mandate request file's name while the run that wrote it
// has not finished marking its invoices printed or its customers waiting (".ofullbordad").
// The next "Fakturera" or "Begär autogiro" finishes such a file first.
extern const QString kUnfinishedSuffix;

class TData : public QObject {
    Q_OBJECT
public:
    // Creates the engine (owned until destruction) with its events wired, checks the
    // database driver and loads the settings. The first one created is Data.
    explicit TData(QObject* parent = nullptr);
    // Disconnects the company when connected, then frees the engine.
    ~TData() override;

    // ---- Log -------------------------------------------------------------------------

    const TLogMessageEvent& OnLogMessage() const { return FOnLogMsg; }
    // Also passes on the notices of loading the settings that came before any handler.
    void setOnLogMessage(TLogMessageEvent v);

    // Formats Msg with Args and passes it to OnLogMessage; with no handler nothing
    // happens, not even the formatting. Also the engine's log handler. A format text
    // that does not fit its arguments raises platform::EConvertError.
    void DoLogMessage(int MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args = {});
    // Logs Msg as an error and raises platform::Exception with the same text
    // (platform::ELoggedError when a handler had it).
    [[noreturn]] void RapporteraFel(const QString& Msg, const platform::FmtArgs& Args = {});
    // As RapporteraFel with Inner's text for Msg's one "%s"; an Inner logged already is
    // not logged again, so that the log has each error once.
    [[noreturn]] void RapporteraFelOm(const QString& Msg, const std::exception& Inner);

    // "AutoGiro.log" in the work folder for that name; the folder is created when
    // missing (a failure is logged and the name returned all the same).
    QString StandardLogFile();
    // The same name, the folder neither created nor reported: for the log's own writer,
    // which must not log while it writes.
    QString LogFileName() const;
    // What LogFileName gives whenever a file stands under that name; touches no file.
    QString PreferredLogFileName() const;

    // Why the log file lacks rows it could not take (its error, naming the file and the
    // cause), as the receiver of the log (the window's log view) tells it; empty while
    // the file has every row, or there is none. A run that changes the books or the
    // customers asks before each change and after its last (CheckLogFile): no change is
    // made that the log cannot name.
    std::function<QString()> LogFileError;
    bool LogLacksRows() const { return LogFileError && !LogFileError().isEmpty(); }
    // Raises platform::Exception (not logged) while the log file lacks rows: its error,
    // that the run stops before anything more changes, and aLeft (what is left for the
    // next run) when given.
    void CheckLogFile(const QString& aLeft = {}) const;

    // ---- Settings and company instances ----------------------------------------------

    // The program file's name with the extension ".ini", in the work folder (the
    // instance's sub-folder while an instance is active).
    QString IniFileName() const;
    // "foretag.dat" in the base work folder.
    QString CompanyListFileName() const;
    // The work folder of the base company (no instance's sub-folder), with a trailing
    // delimiter: the instances' folders lie in it.
    QString BaseWorkFolder() const;

    // Reads every section of the INI file, the company list and the base company,
    // and hands the engine its settings.
    void LoadSettings();
    // Writes every section and the company list, then loads again. The web-service
    // password is written encrypted; the record keeps it readable.
    void SaveSettings();
    // Empties the settings of one company (the SQL user, the base folders, BGMAX and
    // Handelsbanken keep their records).
    void ClearSettings();
    // Switches to a company instance; the empty name is the base company.
    void SetInstance(const QString& aInstance);
    // Whether the settings suffice for creating payment orders.
    bool ValidSettings() const;
    // What is wrong with "Vårt Bankgironr" as a bankgiro number (seven or eight digits,
    // with hyphens and blanks between them); empty when nothing is. The check digit is
    // not judged here: a number Bankgirot gave may be typed as it stands.
    QString BankgiroSettingProblem() const;
    // Raises (and logs) that problem, so that no file goes to the bank with another
    // payee's number or none; the digits of the number when there is none.
    QString CheckBankgiroSetting();
    // Whether the database driver is there; when not, tells the user (and runs the
    // driver's installer when it lies beside the program).
    bool CheckDbDriver();
    // The SQL column of the customer field with that ID; empty when there is none, or
    // when aDataSet is given and has no field of that name.
    QString GetMappedFieldNameByID(int aID, const platform::TDataSet* aDataSet = nullptr) const;
    // Every company's name in name order, with its Idx in aObjects when given.
    void GetForetagslista(QStringList& aStrs, QList<int>* aObjects = nullptr);
    // The rows of the company list.
    int CompanyCount() const { return FForetagslista.RecordCount(); }
    void EncryptPasswords();
    void DecryptPasswords();
    // Posts the dataset when it is being edited and writes it to one section.
    void SaveSettingsSection(platform::TDataSet& aDataSet, const QString& aSection);
    // Rebuilds the base company's row of the company list from its accounting company.
    void AddBaseCompanyToList();

    int SelectedCompanyIdx() const { return FSelectedCompanyIdx; }
    QString BaseOrgNo() const { return FBaseOrgNo; }
    QString CompanyName() const { return FCompanyName; }
    QString CompanyAdminFolder() const { return FCompanyAdminFolder; }
    // Whether what a file recorded as its company (a record of CompanyRecord, or a folder
    // as written before) is this company, however its folder is written
    // (app/data/CompanyIdentity.h).
    bool IsCompanyFolder(const QString& aRecord) const;
    // What a file records as its company: this company's folder itself, on this machine.
    QString CompanyRecord() const;
    bgc::TAdkBankGiro* BG() const { return FBG.get(); }
    // Whether payment notices are mailed ("Mail Template", "Invoice Send Mail"; off
    // when the file does not say so): the mail module's setting once there is one.
    bool InvoiceSendMail() const;
    const TPaymentNoticeSender& PaymentNoticeSender() const { return FPaymentNoticeSender; }
    void setPaymentNoticeSender(TPaymentNoticeSender v) { FPaymentNoticeSender = std::move(v); }
    // The bank's web page ("Bankens hemsida"); empty when none is stored.
    QString BankWebAddress() const;
    // Stores the bank's web page and saves the settings.
    void RememberBankWebAddress(const QString& aAddress);
    // The start folder of the report-file dialog ("Från BGC").
    QString OpenAutoGiroDialogInitialDir() const { return FOpenAutoGiroDialogDir; }

    // ---- Company connection and folders ----------------------------------------------

    // Opens the company through the API and SQL, the common files and the shared data
    // sets, and adds missing Autogiro payment terms. An empty aFolder keeps the company
    // path, an empty aUser the user and password. False without a message when the
    // folder cannot be reached; other errors are logged and shown. The result tells
    // whether the company is connected. With aReport false an error is only kept: a
    // connect that merely chooses the company leaves the telling to the work that follows.
    bool ConnectToAdmin(const QString& aFolder, const QString& aUser, const QString& aPassword,
                        bool aReport = true);
    // The error of the last connect ("Ett fel uppstod när programmet skulle ansluta …"),
    // empty when it raised none (an unreachable folder raises none).
    QString ConnectError() const { return FConnectError; }
    // Logs and shows the error of a connect that only kept it; once.
    void ReportConnectError();
    // Closes the company (the SQL connection with it); nothing when not connected.
    void DisconnectFromAdmin();
    // Logs the company in use, and warns when the accounting program last used another.
    void CheckAdminFolderMissmatch();
    // The lock of the company ConnectToAdmin(aFolder) reaches (the configured company for
    // an empty aFolder), for a process that pairs a file with marks: held from before it
    // connects until it has disconnected. Raises ECompanyLocked while another run holds
    // it; none when the folder cannot be reached (the connection then says so).
    std::unique_ptr<TCompanyLock> LockCompany(const QString& aFolder);
    // The root of the bank files with a trailing delimiter, created when missing.
    QString FilesRootDir();
    QString XmlMedgivandeFolder();
    void CreateFileFolders();
    // Folder + Prefix + "yymmdd" + "_" + the lowest free number from 1 + Suffix + Ext; a
    // number is taken also by an unfinished file of that name.
    QString CheckFileName(const QString& Folder, const QString& Prefix, const QString& Suffix, const QString& Ext);
    // The name in "Behandlade" beside the file: its extension replaced by a blank, the
    // time stamp "yyyymmdd_hhnnss" and the extension. Creates the folder.
    QString GetProcessedFileName(const QString& aFile);
    // Moves the file to that name, or when it is taken to the first free one with " (2)",
    // " (3)"... after the stamp; never replaces a file there.
    void MoveProcessedFile(const QString& aFile);
    QString CompanySubFolder() const { return FCompanySubFolder; }
    void SetCompanySubFolder(const QString& Value) { FCompanySubFolder = Value; }

    // ---- Payment terms ---------------------------------------------------------------

    // True when not connected or when every required Autogiro term exists.
    bool CheckPaymentTerms();
    // Adds every term of the list that the company lacks.
    void UpdatePaymentTermsInAdmin();

    // ---- Payment orders --------------------------------------------------------------

    TADOQuery* GetNonPrintedInvoices();
    TADOQuery* GetInvoicesInNumberInterval(int aStart, int aEnd);
    TADOQuery* GetInvoicesInDateInterval(platform::TDateTime aStart, platform::TDateTime aEnd);
    // The invoices whose numbers the file's first column lists, in number order, filled
    // from the accounting company; numbers it does not hold are logged and left out.
    platform::TClientDataSet* PrepareImportInvoices(const QString& afile);
    // Builds the payment order of the invoices and saves it as "BET_yymmdd_n.txt" in
    // "Till BGC"; the number of invoices placed.
    int SkapaAutoGiroUnderlag(platform::TDataSet& aInvoices);
    // Keeps the payment notices of a payment order about to take its final name (aOrderFile,
    // its lines aLines) in a journal in "e-aviseringar", when the mail settings send
    // notices; replaces the journal an interrupted run kept for that order. A failure is
    // logged, never raised: the order is published all the same.
    void KeepPaymentNotices(const QString& aOrderFile, const QStringList& aLines);
    // Records in the journal of aOrderFile that the order is about to be published as
    // aPublished, when the journal expects it under another name (its own was taken, or
    // a stopped run recorded another). Raises when the journal cannot be written.
    void PaymentNoticesPublishedAs(const QString& aOrderFile, const QString& aPublished);
    // Sends the kept notices of this company's published payment orders, each at most
    // once, recording every step in its journal (through PaymentNoticeSender when one is
    // set). A notice that fails waits for the next run; once the server has not answered,
    // no more are tried. Logs what waits; raises nothing.
    void SendPaymentNotices();
    // The mail module of this data module: MailModule when it belongs here, else one
    // created on first use and owned here.
    TMailModule& MailModuleInstance();

signals:
    // Another payment notice was handled: the number handled in this payment order.
    void PaymentNoticeProgress(int aNotices);
    // Marking a payment order's invoices printed: aMarked of aCount so far; at the start,
    // about every 100 ms and at the end.
    void MarkingProgress(int aMarked, int aCount);

public:

    // ---- Payment reports (dmMainBetalningar.cpp) ----------------------------------------

    // Whether the file holds what is expected; with aRaiseOnMissmatch a file that does not
    // raises platform::Exception naming the file, what it holds and what was expected.
    bool CheckFileContents(const QString& aFile, bgc::TAGFileContains aExpects, bool aRaiseOnMissmatch);
    // Whether the setting "Betalsatt" names one of the company's payment methods (case
    // ignored).
    bool CheckInbetPaymentTerms();
    // Reads one report (its payments stay collected in the engine for booking) or converts
    // it to the reconciliation file saved as Dst. False, with three log lines and nothing
    // read, when the payment method of the settings is wrong. An error is logged and
    // raised again ("ConvertFile(): Fel uppstod: %s"). The file is not moved here.
    bool ConsumeAGReport(const QString& Src, const QString& Dst, const TProgressFunc& DisplayProgress,
                         bool ConvertToAvpricFile);
    // Empties the currency choice and the Handelsbanken references before the first file
    // of a run; EndReportRun closes what the run kept open.
    void BeginReportRun();
    void EndReportRun();
    // One chosen file of "Läs in betalningar" (aConvert false) or "Konvertera
    // betalningsfil till Automatisk avprickning": read, asked about when the company holds
    // any of its payments already or when it was read or converted before (it lies in
    // "Behandlade", or its copy does), booked, and only then moved to "Behandlade"; or
    // converted into "Till Admin" (asked about when read or converted before) and moved.
    // Its payments are written to a journal beside it before the first is booked and
    // each booking is recorded there: a file whose journal a stopped run left is finished
    // from the journal (no question), and payments the company refused leave the file and
    // journal for the next read. False when the file was left where it was (wrong payment
    // method, a report for another bankgiro number or booking declined), or when it was
    // read and moved but some of its payments were not booked (the last log line says how
    // many); an error is raised and leaves the file.
    bool ProcessReportFile(const QString& aFile, bool aConvert);
    // The engine's reference conversion: turns an order number, or the settings' column
    // for Dibs and Klarna, into an invoice number by SQL with the reference bound as a
    // parameter. Logs each lookup.
    void OnRefNoConvert(bgc::TAGSrcFileType aFileType, QString& aRefNo, bgc::TAGConvertResult& ConvResult);
    // The engine's date question: the one payment date of a whole file. A cancelled or
    // empty answer leaves aDate 0, which stops the file.
    void PromptPaymentDate(platform::TDateTime& aDate);
    // Every order and invoice, ordered by aField, read once per run for Klarna references;
    // a number column (aNumeric) is found by the number a reference writes.
    TADOQuery* PrepareKlarnaLookup(const QString& aField, bool aNumeric = false);
    // The currency question: yes at once when "Använd för alla filer" was chosen, else
    // the currency dialog (none without a window: no).
    bool AskCurrency(const QString& aStdValuta);
    // Shows the currency dialog over ValutaOmvCD and ValutorQ; the window sets it.
    std::function<bool(const QString& aStdValuta)> CurrencyDialog;

    // ---- Reference checks (dmMainReferenser.cpp) ---------------------------------------

    // Rewrites the references of a BGMAX, Total-IN or reconciliation file and saves it in
    // "Till Admin" under its own name. False when nothing was written: an empty file, or a
    // kind of file whose references cannot be checked (either logged).
    bool CheckRefsInFile(const QString& aFile);
    void _CheckTotalInFile(const QString& aFile);
    void CheckOffprickingFile(const QString& aFile);
    // The engine's Handelsbanken clean-up and the end of a conversion: each reference is
    // recorded in RefWashing, cleaned by the setting's expression, and after the dialog
    // written into its converted line.
    void CleanupHandelsbankenRef(bgc::TBankGiroObject* Sender, QString& aReference, const QString& Belopp,
                                 const QString& Betalningsdag, int aDestLineNo);
    void ConvertedToAvprick(bgc::TBankGiroObject* Sender, QStringList& aConvertedLines);
    // Shows the converted Handelsbanken references for correction; the window sets it.
    std::function<void(platform::TClientDataSet& RefWashing)> ConvertedRefsDialog;

    // ---- Mandates (dmMainMedgivanden.cpp) --------------------------------------------

    // "Begär autogiro": the BAG and MAG customers as a request file "MEDG_yymmdd_n.txt"
    // in "Till BGC"; the customers whose request went into it move to "BAG-V" / "MAG-V".
    // The number of customers met.
    int SkapaMedgivandefil();
    // "Läs in medgivandesvar": Bankgirot's answers or extract written onto the customers,
    // then the file moved to "Behandlade" (under its own name unless that is taken). The
    // number of records read. A customer that could not be changed raises and leaves the
    // file; records that found no customer, or no single one, leave it moved, with a last
    // log line counting them, and LastAnswerFileComplete false.
    int BearbetaMedgivandesvar(const QString& aFile, const std::function<void(int)>& DisplayProgress = {});
    // Whether the last answer file read went whole onto its customers.
    bool LastAnswerFileComplete() const { return FLastAnswerFileComplete; }
    // "Medgivande via Internetbank": the file's mandates as "MEDGINETB_yymmdd_n.xml" in
    // "Hämtade medgivanden", imported from there; both files end in "Behandlade". Returns
    // the number of mandates left out (without a payer number), each logged and written
    // to standard error. While the log file lacks rows the bank's file stays, or, once its
    // XML file is kept, that file stays for "Medgivande via hemsida".
    int LasInMedgivandeViaInternetbank(const QString& aFile, bool aApprovedOnBGCOnline);
    // Its steps: the file read and checked before anything is asked or written (a damaged
    // file raises, another payee's is asked about, No raising), giving its lines; then
    // those lines read.
    QStringList CheckMedgivandeViaInternetbank(const QString& aFile);
    int LasInMedgivandeViaInternetbank(const QString& aFile, const QStringList& aChecked, bool aApprovedOnBGCOnline);
    // "Medgivande via hemsida", its first step: every XML file of the list read and
    // checked before anything is asked or written. A document that cannot be read or
    // holds no mandate raises; another payee's is asked about (No raises).
    TXmlMandateDocuments CheckXmlMedgivanden(const QStringList& aList);
    // Its second: every checked document imported, its file then moved to "Behandlade";
    // while the log file lacks rows the file being imported and those after it stay.
    void ImporteraXmlMedgivanden(const TXmlMandateDocuments& aChecked, bool aApprovedOnBGCOnline);
    // Both steps.
    void ImporteraXmlMedgivanden(const QStringList& aList, bool aApprovedOnBGCOnline);
    // One XML text (or the file of that name): each mandate matched to a customer, shown
    // to CompareXmlMandate, and the approved ones written to the company. Always true.
    bool ImporteraXmlMedgivande(const QString& aXml, bool aApprovedOnBGCOnline);
    // Whether the text, as an invoice number, names an invoice; aKundnr its customer.
    bool KundFranFakturanr(const QString& aFakturanr, QString& aKundnr);
    // Opens BetalarnrKund for the configured payer-number column.
    void PrepareBetalarnrKund();
    // Fills the current row of XmlMedgivandenCD from a mandate element (in edit state
    // afterwards posted) and gives what the mandate offers for each choice.
    TXmlMandateChoices LoadXmlMedgivande(const QDomElement& aMandate);
    // The current row of XmlMedgivandenCD, in edit state, for the customer that is
    // AdkKunder's current row: "Rör ej" ticked on the personal number, on the payer
    // number unless the customer has none, and on every value the mandate lacks where the
    // customer holds one, so that "Godkänn" erases nothing the customer has.
    void KeepWhatTheMandateLacks();
    const TCompareXmlMandate& CompareXmlMandate() const { return FCompareXmlMandate; }
    void setCompareXmlMandate(TCompareXmlMandate v) { FCompareXmlMandate = std::move(v); }

    TADOQuery* KunderMedgivanden();
    TADOQuery* BetalarnrKund();
    TADOQuery* FakturanrKundLookup();
    platform::TClientDataSet* XmlMedgivandenCD();

    // ---- Components ------------------------------------------------------------------

    adk::TAdkDatabase* AdkDatabase() { return &FAdkDatabase; }
    adk::TAdkDataSet* AdkKunder() { return FAdkKunder.get(); }
    adk::TAdkDataSet* AdkFakturor() { return FAdkFakturor.get(); }
    adk::TAdkDataSet* AdkFtgInstallningar() { return FAdkFtgInstallningar.get(); }
    adk::TAdkDataSet* AdkBetvillk() { return FAdkBetvillk.get(); }
    adk::TAdkDataSet* AdkBetalsatt() { return FAdkBetalsatt.get(); }
    TADOConnection* OdbcDb() { return &FOdbcDb; }
    TADOConnection* GemensammaFilerDb() { return &FGemensammaFilerDb; }
    TADOQuery* OdbcPrm() { return &FOdbcPrm; }
    TADOQuery* KundLookup() { return &FKundLookup; }
    TADOQuery* Fakturor() { return &FFakturor; }
    TADOQuery* FktnrIntervallFakturor() { return &FFktnrIntervallFakturor; }
    TADOQuery* ForfallodagIntervallFakturor() { return &FForfallodagIntervallFakturor; }
    platform::TClientDataSet* ImportFktnrForUnderlagCDS() { return &FImportFktnrForUnderlagCDS; }
    bgc::TXMLDocument* XmlMedgivDok() { return FXmlMedgivDok; }
    TADOQuery* RefNoLookupQ() { return &FRefNoLookupQ; }
    TADOQuery* KlarnaRefnoLookupQ() { return &FKlarnaRefnoLookupQ; }
    TADOQuery* ValutorQ() { return &FValutorQ; }
    platform::TClientDataSet* ValutaOmvCD() { return FValutaOmvCD.get(); }
    platform::TClientDataSet* RefWashing() { return &FRefWashing; }
    // The dialog for bank files; it starts in "Från BGC".
    TFileDialog OpenAutoGiroDialog = NewOpenAutoGiroDialog();

    platform::TClientDataSet* IntegrationSqlUserInfo() { return &FIntegrationSqlUserInfo; }
    platform::TClientDataSet* Sokvagar() { return &FSokvagar; }
    platform::TClientDataSet* GrundSokvagar() { return &FGrundSokvagar; }
    platform::TClientDataSet* AutoGiroInstallningar() { return &FAutoGiroInstallningar; }
    platform::TClientDataSet* DibsInstallningar() { return &FDibsInstallningar; }
    platform::TClientDataSet* KlarnaInstallningar() { return &FKlarnaInstallningar; }
    platform::TClientDataSet* BGMAXInstallningar() { return &FBGMAXInstallningar; }
    platform::TClientDataSet* HandelsbankenInstallningar() { return &FHandelsbankenInstallningar; }
    platform::TClientDataSet* WebUpdatePrefs() { return &FWebUpdatePrefs; }
    platform::TClientDataSet* KontonrFalt() { return &FKontonrFalt; }
    platform::TClientDataSet* DibsOrdernrfalt() { return &FDibsOrdernrfalt; }
    platform::TClientDataSet* Betalningsvillkor() { return &FBetalningsvillkor; }
    platform::TClientDataSet* Foretagslista() { return &FForetagslista; }

    // ---- Utilities (dmMainUtility.cpp) ----------------------------------------------------

    // The catalogue of Autogiro record layouts for the file viewer (FilLayouter.h), made
    // on first use; the field rows follow the current layout.
    platform::TClientDataSet* FilLayouter();
    platform::TClientDataSet* FilLayoutdetaljer();
    // The update check's address and its reading of the update information (WebUpdate.h).
    TWebUpdater& WebUpdater();

    // The SQL template of the mandate processes' customer lookup; "%s" is the column
    // holding the payer number.
    static const QStringList& KundLookupTemplate();

private:
    void createSettingsDataSets();
    void createLookupTables();
    void createQueries();
    void createInvoiceQueries();
    void DataModuleCreate();
    void DataModuleDestroy();
    void AdkDatabaseAfterDisonnect();
    void handEngineItsSettings();
    void protectSettingsFile(const QString& aFile);
    QString makeFolder(const QString& aFolder, const QString& aTag);
    QString filesRootName() const;
    void selectInvoices(TADOQuery& aQuery);
    void createReportComponents();
    // Saves aLines in "Till Admin" under aFile's name, or the first free "name (2).ext",
    // ... when it is taken, and logs which; a file there under one of these names with the
    // same content is the same file, which is not written again (logged). The file's name.
    QString saveForAdmin(const QString& aFile, const QStringList& aLines);
    QString cleanedReference(const QString& aExpression, const QString& aReference);
    // Where a file type's references are looked up: the order table's column, its data
    // type (3 a number, 1 a text) and the expression that cleans a reference first.
    struct TRefNoRule {
        QString column = QStringLiteral("doknr");
        int dataType = 3;
        QString expression;
    };
    TRefNoRule refNoRule(bgc::TAGSrcFileType aFileType);
    // Starts the lookups of a report's references ahead of its reading (none when the
    // file's type is not a report's).
    void lookAheadForReferences(bgc::TAGSrcFileType aFileType, const QStringList& aLines);

    // Components, in creation order; destroyed in the reverse.
    adk::TAdkDatabase FAdkDatabase;
    std::unique_ptr<adk::TAdkDataSet> FAdkKunder;
    std::unique_ptr<adk::TAdkDataSet> FAdkFakturor;
    std::unique_ptr<adk::TAdkDataSet> FAdkFtgInstallningar;
    std::unique_ptr<adk::TAdkDataSet> FAdkBetvillk;
    std::unique_ptr<adk::TAdkDataSet> FAdkBetalsatt;
    TADOConnection FOdbcDb;
    TADOConnection FGemensammaFilerDb;
    TADOQuery FOdbcPrm;
    TADOQuery FKundLookup;
    TADOQuery FFakturor;
    TADOQuery FFktnrIntervallFakturor;
    TADOQuery FForfallodagIntervallFakturor;
    platform::TClientDataSet FImportFktnrForUnderlagCDS;
    bgc::TXMLDocument* FXmlMedgivDok = nullptr;   // a child of the module
    TADOQuery FRefNoLookupQ;
    TADOQuery FKlarnaRefnoLookupQ;
    TADOQuery FValutorQ;
    std::unique_ptr<platform::TClientDataSet> FValutaOmvCD;
    platform::TClientDataSet FRefWashing;
    // The Klarna query's rows by their lower-case, trimmed column text: one pass per run.
    QHash<QString, int> FKlarnaIndex;
    // The lookups of the report being read, run ahead of its reading.
    std::unique_ptr<TReferenceLookahead> FRefNoLookahead;
    QString FLastAdminFile;   // where the last conversion lies in "Till Admin"

    platform::TClientDataSet FIntegrationSqlUserInfo;
    platform::TClientDataSet FSokvagar;
    platform::TClientDataSet FGrundSokvagar;
    platform::TClientDataSet FAutoGiroInstallningar;
    platform::TClientDataSet FDibsInstallningar;
    platform::TClientDataSet FKlarnaInstallningar;
    platform::TClientDataSet FBGMAXInstallningar;
    platform::TClientDataSet FHandelsbankenInstallningar;
    platform::TClientDataSet FWebUpdatePrefs;
    platform::TClientDataSet FKontonrFalt;
    platform::TClientDataSet FDibsOrdernrfalt;
    platform::TClientDataSet FBetalningsvillkor;
    platform::TClientDataSet FForetagslista;

    int FSelectedCompanyIdx = -1;
    std::unique_ptr<bgc::TAdkBankGiro> FBG;
    TLogMessageEvent FOnLogMsg;
    // Logged by loading the settings while no handler listened (at creation).
    QStringList FHeldNotices;
    QString FCompanySubFolder;
    QString FBaseOrgNo;
    QString FCompanyName;
    QString FCompanyAdminFolder;
    QString FConnectError;
    bool FConnectErrorTold = false;
    QString FOpenAutoGiroDialogDir;
    bool FInvoiceSendMail = false;
    bool FLastAnswerFileComplete = true;   // see LastAnswerFileComplete
    TPaymentNoticeSender FPaymentNoticeSender;
    int FPaymentNotices = 0;
    // Last: its data sets go before the company they are bound to.
    std::unique_ptr<TMailModule> FMailModule;

    // The mandate processes' queries and table; last, so that they go before the
    // connection they run on.
    struct TMandateComponents;
    TMandateComponents& mandates();
    int importXmlFile(const QString& aFile, bool aApprovedOnBGCOnline);
    // Stops before the first dialog, before each customer changes and after the last
    // while the log file lacks rows (CheckLogFile): aLeft (what the stop leaves), then
    // the customers written.
    bool importXmlMandates(const QDomDocument& aDocument, bool aApprovedOnBGCOnline, const QString& aLeft);
    void moveAnswerFile(const QString& aFile, const QString& aTag);
    // Moves aFile into "Behandlade" beside it (made when missing, aTag naming the place in
    // the log when it cannot be), under its own name first when aOwnNameFirst, else the
    // name with the time stamp or the first free " (n)" after it. False with errno set when
    // the rename fails otherwise; aTarget is the name tried last. A file in "Behandlade",
    // or in a folder below one, already stays there (aTarget is aFile), as the log says.
    bool renameIntoProcessed(const QString& aFile, bool aOwnNameFirst, const QString& aTag, QString& aTarget);
    TCompareXmlMandate FCompareXmlMandate;
    std::shared_ptr<TMandateComponents> FMandates;

    struct TUtilityComponents;
    TUtilityComponents& utilities();
    std::shared_ptr<TUtilityComponents> FUtilities;
};

// The data module of the running program: the first TData created, until it is freed.
extern TData* Data;

} // namespace app
