#pragma once
// The accounting program's company as components: TAdkDatabase opens one company through
// the API library and keeps the API data sets that use it; TAdkDataSet mirrors one API
// table into an in-memory dataset, fetches rows on demand, and writes posted and deleted
// records back.
//
// Typical use:
//   TAdkDatabase db(&owner);                 // finds the installation (TAdkInfo)
//   db.SetCompanyPath(folder);
//   TAdkDataSet kunder(&owner);              // bound to the owner's database
//   kunder.SetAdkTable(atKunder);            // sort order: the table's default, asKundnr
//   kunder.MakeOpen();                       // connects the company when needed
//   if (kunder.MatchOnKeyField("1001")) {    // the row becomes the current record
//       kunder.Edit();
//       kunder.FieldByAdkIndex(1)->SetAsString("Nytt namn");
//       kunder.Post();                       // AdkUpdate of the key and the changed fields
//   }
// Every API answer a data set gets goes through its HandleError; a code that is reported
// raises platform::Exception unless an OnError / OnDataSetError handler keeps it.
//
// Where they live: TAdkDatabase in AdkDatabase.cpp; TAdkDataSet in AdkDataSet.cpp
// (binding, the table, its fields, opening, reading rows, judging the API's answers) and
// AdkDataSetEdit.cpp (writing posted and deleted records back, change tracking, a
// document's rows), sharing AdkVCLPrivate.h.
#include "adklink/AdkFields.h"
#include "adklink/AdkInfo.h"
#include "adklink/AdkLib.h"
#include "adklink/AdkTableProps.h"
#include "platform/DataSet.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace adk {

class TAdkDatabase;
class TAdkDataSet;

// Errors of the components' own (named after the failure, plain exception otherwise).
class EAdkVCLDatabaseNotAssigned : public platform::Exception {
public:
    using Exception::Exception;
};
class EAdkVCLTableOpen : public platform::Exception {
public:
    using Exception::Exception;
};

// The events. DoRaise says whether the message is raised afterwards.
using TErrorEvent = std::function<void(QObject& Sender, const QString& Msg, bool& DoRaise)>;
using TDataSetErrorEvent =
    std::function<void(TAdkDatabase& Sender, TAdkDataSet& DataSet, const QString& Msg, bool& DoRaise)>;
using TAdkDatabaseEvent = std::function<void(TAdkDatabase& Sender)>;
using TAdkDataSetEvent = std::function<void(TAdkDataSet& Sender)>;

// Host of "DBInstance": a leading ":" goes, and "(local)" names the server of a company
// reached over the network (\\server\share\... or //server/share/...).
QString AdkSqlServerName(const QString& DbInstance, const QString& FtgIniFileName);
// "20.00.5001" for the file version 20.0.0.5001: major "." minor and release "." build.
QString AdkVersionDisplay(int Major, int Minor, int Release, int Build);

// --- TAdkDatabase ---------------------------------------------------------------------

class TAdkDatabase : public QObject {
    Q_OBJECT
public:
    explicit TAdkDatabase(QObject* owner = nullptr);
    ~TAdkDatabase() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    // Loads the library when AutoLoadAdk is set.
    virtual void Loaded();

    // --- Properties ---
    QString AdkPath() const { return m_adkPath; }
    void SetAdkPath(const QString& v) { m_adkPath = v; }
    QString AdminRoot() const { return m_adminRoot; }
    void SetAdminRoot(const QString& v) { m_adminRoot = v; }
    bool AdkLogging() const { return m_adkLogging; }
    void SetAdkLogging(bool v) { m_adkLogging = v; }
    TAdkProgram AdkProgram() const { return m_adkProgram; }
    QString AdkProgramName() const { return m_adkProgramName; }
    // The library's file version for display ("19.00.0"; 0 for parts that cannot be read).
    QString AdkVersion() const;
    // "19.0": the product version the table-availability rule compares.
    QString AdkProductVersion();
    bool AutoLoadAdk() const { return m_autoLoadAdk; }
    void SetAutoLoadAdk(bool v) { m_autoLoadAdk = v; }
    QString CompanyPath() const { return m_companyPath; }
    // Writing it re-reads the company's "Ftg.ini" (failures ignored).
    void SetCompanyPath(const QString& v);
    QString Username() const { return m_username; }
    void SetUsername(const QString& v) { m_username = v; }
    QString Password() const { return m_password; }
    void SetPassword(const QString& v) { m_password = v; }
    bool Connected() const;
    void SetConnected(bool v);
    TAdkBehaviourSettings IgnoredErrorsOnRead() const { return m_ignoredErrorsOnRead; }
    void SetIgnoredErrorsOnRead(TAdkBehaviourSettings v) { m_ignoredErrorsOnRead = v; }
    TAdminActivatedModules RequiredActiveModules() const { return m_requiredActiveModules; }
    void SetRequiredActiveModules(TAdminActivatedModules v) { m_requiredActiveModules = v; }
    TAdkProgramSettings ProgramSettings() const { return m_programSettings; }
    void SetProgramSettings(TAdkProgramSettings v) { m_programSettings = v; }
    QString RequiredAdkVersion() const { return m_requiredAdkVersion; }
    void SetRequiredAdkVersion(const QString& v) { m_requiredAdkVersion = v; }
    bool UseArtDecimalsCache() const { return m_useArtDecimalsCache; }
    void SetUseArtDecimalsCache(bool v);
    static QString MadeForAdkVer() { return QStringLiteral("16.2"); }
    static QString Version() { return QStringLiteral("16.2.24"); }

    // The last API answer of the company's own calls.
    AdkErrorRec& AdkErr() { return m_adkErr; }
    const TAdkInfo& AdkInfo() const { return *m_adkInfo; }
    TAdminActivatedModules ActivatedModules() const { return m_activatedModules; }

    // From "Ftg.ini".
    bool CompanyExclusive() const { return m_companyExclusive; }
    bool CurrencyClientActive() const { return m_currencyClientActive; }
    bool CurrencySupplierActive() const { return m_currencySupplierActive; }
    bool BuildServiceActive() const { return m_buildServiceActive; }
    bool IsSQLDb() const { return !m_sqlServerName.isEmpty(); }
    QString SQLServerName() const { return m_sqlServerName; }
    QString SQLDbName() const { return m_sqlDbName; }
    QString SQLUserName() const { return m_sqlUserName; }
    QString SQLPassword() const { return m_sqlPassword; }
    bool SQLWinAuth() const { return m_sqlUserName.isEmpty(); }
    QString CompanyDisplayName() const { return m_companyDisplayName; }
    QString CompanyDisplayVersion() const { return m_companyDisplayVersion; }
    QString CompanyDisplayVariant() const { return m_companyDisplayVariant; }
    void SetCompanyDisplayVariant(const QString& v) { m_companyDisplayVariant = v; }

    // --- Events ---
    TAdkDatabaseEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisonnect;
    TErrorEvent OnConnectError;   // DoRaise starts false
    TErrorEvent OnError;          // API errors of the company's own calls; DoRaise starts false
    TDataSetErrorEvent OnDataSetError;

    // --- Operations ---
    // Finds the library's folder and loads it; false (after a message) when it is not there.
    bool LoadAdk();
    void UnloadAdk();
    // Whether aPath holds "Adk.dll"; otherwise shows why not and answers false.
    bool CheckIfAdkIsPresent(const QString& aPath);
    // Registered data sets are closed when the company is disconnected.
    virtual int AddDataSet(TAdkDataSet* DataSet);
    virtual void RemoveDataSet(TAdkDataSet* DataSet);
    const std::vector<TAdkDataSet*>& DataSets() const { return m_dataSets; }
    // Reports AdkErr (OnError or an exception); false.
    virtual bool HandleError();
    // A data set's report: OnDataSetError, else OnError, DoRaise starting true.
    bool HandleDataSetError(TAdkDataSet& DataSet, const QString& Msg);
    virtual bool ReadAdkProgram();
    virtual bool GetArticleDecimals(const QString& ArticleNo, int& Decimals);
    void ClearArtDecimalsCache() { m_artDecimals.clear(); }
    double AdkCheckPrice(const QString& aCustomer, const QString& aArticle, double aQuantity, TAdkCurrency aCurrency,
                         bool IncludingVAT, bool UseInvoiceDiscount, bool UseRowDiscount);
    double AdkVATOnArticle(const QString& aArtno);
    static QString FormatCurrency(double Value);

private:
    void connect();
    void disconnect();
    void readCompanySettings();
    void checkActivatedModules();
    QString dllFolder() const;
    // Raises Msg unless OnConnectError keeps it.
    void connectError(const QString& Msg);

    std::unique_ptr<TAdkInfo> m_adkInfo;
    std::vector<TAdkDataSet*> m_dataSets;
    std::vector<std::pair<QString, int>> m_artDecimals;   // sorted without regard to case
    AdkErrorRec m_adkErr{};
    bool m_adkOpened = false;
    QString m_adkProdVer;
    QString m_loadedAdk, m_loadedRoot;

    QString m_adkPath, m_adminRoot;
    bool m_adkLogging = false;
    TAdkProgram m_adkProgram = apUnknown;
    QString m_adkProgramName;
    bool m_autoLoadAdk = false;
    QString m_companyPath, m_username, m_password;
    TAdkBehaviourSettings m_ignoredErrorsOnRead;
    TAdminActivatedModules m_requiredActiveModules;
    TAdkProgramSettings m_programSettings{piArtikelStreckkod};
    QString m_requiredAdkVersion;
    bool m_useArtDecimalsCache = true;
    TAdminActivatedModules m_activatedModules;

    bool m_companyExclusive = false, m_currencyClientActive = false, m_currencySupplierActive = false,
         m_buildServiceActive = false;
    QString m_sqlServerName, m_sqlDbName, m_sqlUserName, m_sqlPassword;
    QString m_companyDisplayName, m_companyDisplayVersion, m_companyDisplayVariant;
};

// --- TAdkDataSet ----------------------------------------------------------------------

class TAdkDataSet : public platform::TClientDataSet {
    Q_OBJECT
public:
    // Bound to the first TAdkDatabase among the owner's children, when there is one.
    explicit TAdkDataSet(QObject* owner = nullptr);
    ~TAdkDataSet() override;

    void Loaded() override;

    // --- Properties ---
    TAdkTable AdkTable() const { return m_table; }
    // Chooses the table; prepares its fields when the company is connected. Raises
    // EAdkVCLDatabaseNotAssigned without a database and EAdkVCLTableOpen while open.
    void SetAdkTable(TAdkTable Value);
    TAdkSortOrder AdkSortOrder() const { return m_sortOrder; }
    // Keeps a sort order the table allows (else its default) and applies it while open.
    void SetAdkSortOrder(TAdkSortOrder Value);
    TAdkDataSet* ChildTable() const { return m_child; }
    void SetChildTable(TAdkDataSet* Value);
    TAdkDataSet* MasterTable() const { return m_master; }
    void SetMasterTable(TAdkDataSet* Value);
    TAdkDatabase* Database() const { return m_database; }
    void SetDatabase(TAdkDatabase* Value);
    bool FetchAllOnOpen() const { return m_fetchAllOnOpen; }
    void SetFetchAllOnOpen(bool v) { m_fetchAllOnOpen = v; }
    bool FetchChildRowsAutomatically() const { return m_autoFetchChildRows; }
    void SetFetchChildRowsAutomatically(bool v) { m_autoFetchChildRows = v; }
    bool FetchDataForAllFields() const { return m_fetchDataForAllFields; }
    void SetFetchDataForAllFields(bool v) { m_fetchDataForAllFields = v; }
    bool MadeOpen() const { return Active(); }
    void SetMadeOpen(bool v);

    AdkErrorRec& AdkErr() { return m_adkErr; }
    const TAdkData& AdkStruct() const { return m_adkStruct; }
    const TAdkData& RowsStruct() const { return m_rowsStruct; }
    bool FetchingAll() const { return m_fetchingData; }
    platform::TField* TimeStampField() const { return m_timeStampField; }
    int AdkKeyField() const { return GetSortOrderKeyField(m_table, m_sortOrder); }
    // The record's own modified flag or a detail row changed or deleted.
    bool Modified() const override { return TClientDataSet::Modified() || m_rowsModified; }
    void SetModified(bool v) override { m_rowsModified = v; }
    bool AdkTableAvailible() const;
    bool HasChild() const { return m_child != nullptr; }
    bool HasMaster() const { return m_master != nullptr; }

    // --- Events ---
    TAdkDataSetEvent AfterFieldsPrepared;
    TErrorEvent OnError;   // DoRaise starts false

    // --- Opening ---
    // Connects the company when needed, prepares the fields and opens an empty record
    // set; false when the table is not available or the company could not be reached
    // and OnConnectError took the message.
    bool MakeOpen();
    virtual void PrepareFields();

    // --- Reading rows ---
    // 0 first, 1 prior, 2 next, 3 last, 4 find, 5 find by the API's second find. True
    // when a row was reached: it becomes a new current record (prior inserts it before
    // the current one, the others append it).
    virtual bool AdkNavigate(int Direction, bool FetchRows);
    bool AdkNavFirst(bool FetchRows) { return AdkNavigate(0, FetchRows); }
    bool AdkNavPrior(bool FetchRows) { return AdkNavigate(1, FetchRows); }
    bool AdkNavNext(bool FetchRows) { return AdkNavigate(2, FetchRows); }
    bool AdkNavLast(bool FetchRows) { return AdkNavigate(3, FetchRows); }
    bool AdkNavFind(const QString& SearchTxt, bool ExactMatch, bool FetchRows) { return MatchOnKeyField(SearchTxt); }
    bool AdkNavFind2(bool aFetchRows);
    // The first row whose key field (under AdkSortOrder) equals SearchTxt. The filter
    // stays for AdkNavNext until the next search. False when the filter could not be set.
    bool MatchOnKeyField(const QString& SearchTxt);
    // Reads the whole table (after the rows reached so far).
    virtual void FetchAllNow(bool FetchRows);
    virtual void FetchRow(const TAdkData& pData);
    void AddAdkDataToDataSet(const TAdkData& pData);
    // Reads the current record again from the row the API handle holds.
    void RefreshAdkRow();

    // --- Fields ---
    // The field of an API field number; raises the field list's index error for a number
    // without a field and "<name>: TAdkDataSet är inte öppet" while closed.
    platform::TField* FieldByAdkIndex(int AdkIndex) const;
    void HideAllFields();
    void HiideField(int aAdkFieldIndex);
    void ShowField(int aAdkFieldIndex);
    virtual void SelectDisplayLabels();
    bool IsFieldReadOnly(int Idx);

    // --- Writing back and detail rows ---
    void SyncAdkStruct(bool aPerformFind);
    void WriteFieldsToAdk(const TAdkData& Data, bool IncludeKeyFields, bool KeyFieldsOnly);
    bool IsFieldModified(int Position) const;
    void EnableChild();
    void DisableChild() { m_childEnabled = false; }
    virtual void FetchChildRows();
    void WriteChildRows();
    void RoundRowQuantities();
    void DeleteChildRow();

    // --- Table properties (the data of AdkTableProps, replaceable by a descendant) ---
    virtual int GetAdkSortOrderNo(TAdkSortOrder SortOrder) const { return adk::GetAdkSortOrderNo(SortOrder); }
    virtual TAdkSortOrder CheckSortOrder(TAdkTable Table, TAdkSortOrder SortOrder) const
    {
        return adk::CheckSortOrder(Table, SortOrder);
    }
    bool IsValidSortOrder(TAdkSortOrder aSortOrder) const { return CheckSortOrder(m_table, aSortOrder) == aSortOrder; }
    virtual int GetSortOrderKeyField(TAdkTable Table, TAdkSortOrder SortOrder) const
    {
        return adk::GetSortOrderKeyField(Table, SortOrder, m_table);
    }
    virtual int GetAdkMaxFieldIndex(TAdkTable Table) const { return adk::GetAdkMaxFieldIndex(Table); }
    virtual int GetAdkTableIndex(TAdkTable aTable = atIngen) const { return adk::GetAdkTableIndex(aTable, m_table); }
    TAdkTable GetAdkRowTable(TAdkTable aTable) const { return adk::GetAdkRowTable(aTable); }
    bool GetAdkHasRows(TAdkTable aTable) const { return adk::GetAdkHasRows(aTable); }
    // Asked on a detail data set, by its master's table.
    virtual int GetMasterRowsField() const;
    virtual int GetMasterRowCountField() const;
    virtual bool GetAdkFieldOkToUse(TAdkTable aTable, int aAdkIndex) const;
    virtual bool IsTableSwitchedOff(TAdminActivatedModules ActiveModules, TAdkTable Table, QString& Msg) const;
    // The table as the API names it; AdkErr.lRc is 0 afterwards.
    QString GetAdkTableName();
    // Judges AdkErr: passes what the company lets pass, reports the rest through OnError
    // or the database (raising unless a handler keeps it). Always false.
    virtual bool HandleError(TAdkRWDirection Direction = rwUnknown);
    bool IsReportableError() const { return adk::IsReportableError(m_adkErr.lRc); }

protected:
    void DoAfterClose() override;
    void DoAfterInsert() override;
    void DoAfterOpen() override;
    void DoAfterPost() override;
    void DoAfterScroll() override;
    void DoBeforeDelete() override;
    void DoBeforePost() override;
    void DoOnNewRecord() override;

    virtual void CreateAdkStruct();
    virtual void DeleteAdkStruct();

private:
    friend class TAdkDatabase;
    class Fetching;

    void addAdkFields();
    void addRowFields();
    void resetFieldMap();
    void writeBack();
    void trackRowChanges();
    void writeField(const TAdkData& Data, platform::TField* f);
    void writeRow(const TAdkData& Row);
    bool rowsChanged() const;
    void freeRowsStruct();
    // Closes and lets go of the API handles before the company closes.
    void releaseForDisconnect();
    // The record set's modified flag only.
    bool recordModified() const { return TClientDataSet::Modified(); }

    AdkErrorRec m_adkErr{};
    int m_fieldIndexes[200];
    TAdkData m_adkStruct;
    TAdkDataSet* m_child = nullptr;
    bool m_childEnabled = false;
    bool m_creatingDataSet = false;
    TAdkDatabase* m_database = nullptr;
    bool m_fetchingData = false;
    bool m_fetchAllOnOpen = false;
    TAdkDataSet* m_master = nullptr;
    bool m_rowsModified = false;
    bool m_rowsDeleted = false;   // a detail row was deleted since the rows were fetched
    TAdkData m_rowsStruct;
    TAdkSortOrder m_sortOrder = asIngen;
    TAdkTable m_table = atIngen;
    platform::TField* m_timeStampField = nullptr;
    bool m_autoFetchChildRows = true;
    bool m_fetchDataForAllFields = true;
    PFieldNamesArray m_displayLabelsArray = nullptr;
};

} // namespace adk
