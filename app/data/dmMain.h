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
#include "adklink/AdkVCL.h"
#include "app/data/AdoQuery.h"
#include "engine/BGCTypes.h"
#include "platform/DataSet.h"
#include "platform/Format.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace bgc {
class TAdkBankGiro;
class TXMLDocument;
} // namespace bgc

namespace app {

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

// The filter of the report-file dialog; several files may be chosen.
extern const QString kOpenAutoGiroDialogFilter;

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
    void setOnLogMessage(TLogMessageEvent v) { FOnLogMsg = std::move(v); }

    // Formats Msg with Args and passes it to OnLogMessage; with no handler nothing
    // happens, not even the formatting. Also the engine's log handler. A format text
    // that does not fit its arguments raises platform::EConvertError.
    void DoLogMessage(int MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args = {});
    // Logs Msg as an error and raises platform::Exception with the same text.
    [[noreturn]] void RapporteraFel(const QString& Msg, const platform::FmtArgs& Args = {});

    // "AutoGiro.log" in the work folder for that name; the folder is created when
    // missing (a failure is logged and the name returned all the same).
    QString StandardLogFile();

    // ---- Settings and company instances ----------------------------------------------

    // The program file's name with the extension ".ini", in the work folder (the
    // instance's sub-folder while an instance is active).
    QString IniFileName() const;
    // "foretag.dat" in the base work folder.
    QString CompanyListFileName() const;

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
    // Whether the database driver is there; when not, tells the user (and runs the
    // driver's installer when it lies beside the program).
    bool CheckDbDriver();
    // The SQL column of the customer field with that ID; empty when there is none, or
    // when aDataSet is given and has no field of that name.
    QString GetMappedFieldNameByID(int aID, const platform::TDataSet* aDataSet = nullptr) const;
    // Every company's name in name order, with its Idx in aObjects when given.
    void GetForetagslista(QStringList& aStrs, QList<int>* aObjects = nullptr);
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
    bgc::TAdkBankGiro* BG() const { return FBG.get(); }
    // Whether payment notices are mailed ("Mail Template", "Invoice Send Mail"; off
    // when the file does not say so).
    bool InvoiceSendMail() const { return FInvoiceSendMail; }
    const TPaymentNoticeSender& PaymentNoticeSender() const { return FPaymentNoticeSender; }
    void setPaymentNoticeSender(TPaymentNoticeSender v) { FPaymentNoticeSender = std::move(v); }
    // The start folder of the report-file dialog ("Från BGC").
    QString OpenAutoGiroDialogInitialDir() const { return FOpenAutoGiroDialogDir; }

    // ---- Company connection and folders ----------------------------------------------

    // Opens the company through the API and SQL, the common files and the shared data
    // sets, and adds missing Autogiro payment terms. An empty aFolder keeps the company
    // path, an empty aUser the user and password. False without a message when the
    // folder cannot be reached; other errors are logged and shown. The result tells
    // whether the company is connected.
    bool ConnectToAdmin(const QString& aFolder, const QString& aUser, const QString& aPassword);
    // Logs the company in use, and warns when the accounting program last used another.
    void CheckAdminFolderMissmatch();
    // The root of the bank files with a trailing delimiter, created when missing.
    QString FilesRootDir();
    QString XmlMedgivandeFolder();
    void CreateFileFolders();
    // Folder + Prefix + "yymmdd" + "_" + the lowest free number from 1 + Suffix + Ext.
    QString CheckFileName(const QString& Folder, const QString& Prefix, const QString& Suffix, const QString& Ext);
    // The name in "Behandlade" beside the file: its extension replaced by a blank, the
    // time stamp "yyyymmdd_hhnnss" and the extension. Creates the folder.
    QString GetProcessedFileName(const QString& aFile);
    // Moves the file to that name; never replaces a file there (an error instead).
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
    // The engine's payment-added handler.
    void SendPaymentAsMail(bgc::TBankGiroObject* Sender, int aInvoiceNo, bool aCreditInvoice);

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
    QString makeFolder(const QString& aFolder, const QString& aTag);
    QString filesRootName() const;
    void selectInvoices(TADOQuery& aQuery);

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
    QString FCompanySubFolder;
    QString FBaseOrgNo;
    QString FCompanyName;
    QString FCompanyAdminFolder;
    QString FOpenAutoGiroDialogDir;
    bool FInvoiceSendMail = false;
    TPaymentNoticeSender FPaymentNoticeSender;
};

// The data module of the running program: the first TData created, until it is freed.
extern TData* Data;

} // namespace app
