/*
 * Connects the application to the accounting program's link library and to the company folder it
 * opens, and offers company-level lookups on top of that. LoadAdk finds and loads the library and
 * picks the system folder. connect then reads the company's Ftg.ini, opens the company with the
 * best open procedure the library exports, reads the program edition and checks the required
 * modules. disconnect releases every registered data set before it unloads. Data sets register
 * through AddDataSet and share the one error record m_adkErr. Failures go to OnConnectError,
 * OnError or OnDataSetError when set, and these may cancel the exception; with no handler the code
 * throws.
 */
#include "adklink/AdkVCL.h"

#include "foundation/AppStartup.h"
#include "foundation/Dialogs_svSE.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "foundation/WinUtil.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using platform::Exception;
using platform::Format;

namespace adk {

namespace {

// Returns the first non-empty text in argument order, or an empty string when all of them are
// empty; it builds the fallback chains of folders.
QString firstNonEmpty(std::initializer_list<QString> texts)
{
    for (const QString& t : texts)
        if (!t.isEmpty())
            return t;
    return QString();
}

// The library's full file name inside a folder; a separator is added only when the folder lacks
// one.
QString dllFile(const QString& folder)
{
    return platform::IncludeTrailingPathDelimiter(folder) + QStringLiteral("Adk.dll");
}

// Case-insensitive ordering for std::lower_bound over m_artDecimals, which must stay sorted by
// this same rule so that lookups and inserts agree.
bool lessNoCase(const std::pair<QString, int>& a, const QString& b)
{
    return a.first.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

// Resolves a company's SQL instance name. A leading colon is dropped, and a name that does not
// start with "(local)" is returned as it is. When the ini path is a network path, its host
// replaces "(local)": ":(local)\SQLEXPRESS" with "\\srv\share\Ftg.ini" gives "srv\SQLEXPRESS". A
// local ini path leaves "(local)" unchanged.
QString AdkSqlServerName(const QString& DbInstance, const QString& FtgIniFileName)
{
    QString name = DbInstance;
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    const QString local = QStringLiteral("(local)");
    if (!name.startsWith(local, Qt::CaseInsensitive))
        return name;
    QString host;
    const QString& f = FtgIniFileName;
    // Both separator styles are accepted, so a path written with forward slashes, such as a Qt
    // absolute path, also yields its host.
    if (f.startsWith(QStringLiteral("\\\\")) || f.startsWith(QStringLiteral("//"))) {
        const QString rest = f.mid(2);
        qsizetype end = 0;
        // The host is the text up to the next separator after the two leading ones.
        while (end < rest.size() && rest[end] != QLatin1Char('\\') && rest[end] != QLatin1Char('/'))
            ++end;
        host = rest.left(end);
    }
    if (!host.isEmpty())
        name.replace(local, host, Qt::CaseInsensitive);
    return name;
}

// Release follows minor with no dot between them: 5, 1, 2, 300 gives "5.12.300".
QString AdkVersionDisplay(int Major, int Minor, int Release, int Build)
{
    return Format("%d.%d%d.%d", {Major, Minor, Release, Build});
}

// --- Construction ------------------------------------------------------------------------

TAdkDatabase::TAdkDatabase(QObject* owner) : QObject(owner), m_adkInfo(std::make_unique<TAdkInfo>())
{
    // Records this component's version in the environment info as soon as the object exists.
    foundation::SetEnvInfo(QStringLiteral("AdkVCL version"), Version());
}

TAdkDatabase::~TAdkDatabase()
{
    // Nothing may escape a destructor; a company that cannot be closed cleanly is let go.
    try {
        SetConnected(false);
    } catch (const std::exception&) {
    }
    // Any data set still registered outlives this object, so its database pointer is cleared
    // rather than left pointing here.
    for (TAdkDataSet* ds : m_dataSets)
        if (ds)
            ds->m_database = nullptr;
    m_dataSets.clear();
    try {
        UnloadAdk();
    } catch (const std::exception&) {
    }
}

// Loads the library at this point only when m_autoLoadAdk is set; otherwise LoadAdk first runs on
// connect.
void TAdkDatabase::Loaded()
{
    if (m_autoLoadAdk)
        LoadAdk();
}

// --- Library --------------------------------------------------------------------------------

QString TAdkDatabase::dllFolder() const
{
    // Folder priority: an explicit m_adkPath, then the library path from the installation info,
    // then the accounting program's folder.
    return firstNonEmpty({m_adkPath, m_adkInfo->AdkDll(), m_adkInfo->AdminPath()});
}

// Returns true when the library file exists in aPath. Otherwise it shows one modal error chosen by
// cause and returns false. The causes are: no path at all, a folder that does not exist, a folder
// holding the program's executable but not the library, or a folder holding neither.
bool TAdkDatabase::CheckIfAdkIsPresent(const QString& aPath)
{
    if (QFileInfo(dllFile(aPath)).isFile())
        return true;
    QString msg;
    if (aPath.isEmpty()) {
        msg = QStringLiteral(
            "Programmet kunde inte hitta någon sökväg till Visma Administration. Detta kan bero på att Visma "
            "Administration inte installerats på datorn och att man startar Visma Administration från en annan "
            "dator eller server. Detta åtgärdas genom att göra en klientinstallation eller manuellt uppdatera "
            "registret.");
    } else if (!QDir(aPath).exists()) {
        msg = Format("Sökvägen till Visma Administrations gemensamma filer \"%s\" finns inte. Det kan bero på att "
                     "datorn inte har kontakt med en server eller att mappen döpts om.\r\n\r\nKontrollera så du kan "
                     "komma åt mappen och starta sedan programmet på nytt.",
                     {aPath});
    } else if (QFileInfo(platform::FindFileNoCase(aPath, QStringLiteral("SPCSAdm.exe"))).isFile()) {
        msg = Format("Visma Administration hittades i mappen \"%s\" men inte Visma Integration. Detta kan bero på "
                     "att Visma Integration (Visma Administration API) inte har installerats eller installerats i "
                     "en annan mapp, exempelvis lokalt. \r\n\r\nKontrollera installationen av Visma Integration och "
                     "starta programmet igen.",
                     {aPath});
    } else {
        msg = Format("Sökvägen till Visma Administrations gemensamma filer \"%s\" innehåller varken Visma "
                     "Integration eller Visma Administration. Detta kan bero på att Visma Administration flyttats "
                     "till en annan dator eller server men sökvägen till de gemensamma filerna inte ändrats.\r\n"
                     "Kontakta den som är ansvarig för era Visma program för mer information.\r\n\r\nObs! Om man "
                     "ändrar sökvägen till de gemensamma filerna så kommer andra rapportmallar och rapporter att "
                     "användas så kom ihåg att flytta med dessa om det är de rätta filerna som nu används. Om du är "
                     "osäker så kontakta den som är ansvarig för Visma-programmen.",
                     {aPath});
    }
    foundation::SvMessageDlg(msg, platform::MsgDlgType::mtError, platform::Btn(platform::mbOK), 0);
    return false;
}

// Throws Msg unless an OnConnectError handler is set and clears doRaise; with no handler it always
// throws.
void TAdkDatabase::connectError(const QString& Msg)
{
    bool doRaise = !OnConnectError;
    if (OnConnectError)
        OnConnectError(*this, Msg, doRaise);
    if (doRaise)
        throw Exception(Msg);
}

// Loads the library from dllFolder and chooses the system folder that the open calls receive. It
// returns false without loading when the file is missing. A failed load goes through connectError,
// which may throw; when a handler suppresses that, the code goes on so that both folders are still
// recorded.
bool TAdkDatabase::LoadAdk()
{
    const QString folder = dllFolder();
    if (!CheckIfAdkIsPresent(folder))
        return false;
    const bool loaded = LoadAdkDll(folder, m_requiredAdkVersion);
    if (!loaded)
        connectError(QStringLiteral("Kunde inte ladda Adk.dll.\r\n\r\n") + AdkDllLoadError());
    // The library's own four-part version decides, not its display form.
    const QString version = loaded ? AdkDllVersionText() : QString();
    QString systemFolder;
    // With no version known (the load failed and a handler let it pass), the admin root or program
    // folder is used. Below 4.3 the library's own folder may also serve; from 4.3 on, the
    // common-files folder from the installation info is used.
    if (version.isEmpty())
        systemFolder = firstNonEmpty({m_adminRoot, m_adkInfo->AdminPath()});
    else if (foundation::CompareVersions(version, QStringLiteral("4.3")) < 0)
        systemFolder = firstNonEmpty({m_adminRoot, m_adkPath, m_adkInfo->AdminPath()});
    else
        systemFolder = m_adkInfo->CommonFiles();
    foundation::SetEnvInfo(QStringLiteral("Adk / System Path"), systemFolder);
    // Both folders are recorded even after a failed load. m_loadedAdk makes AdkVersion read the
    // loaded file, and m_loadedRoot is the root handed to the open calls.
    m_loadedAdk = folder;
    m_loadedRoot = systemFolder;
    return loaded;
}

// Can be called in any state, because each step checks its own: the company is closed only if it
// is open, ignoring close errors, and the library is freed only if it is loaded.
void TAdkDatabase::UnloadAdk()
{
    if (Connected()) {
        try {
            AdkClose();
        } catch (const std::exception&) {
        }
        m_adkProgram = apUnknown;
    }
    m_adkOpened = false;
    if (AdkDllLoaded())
        UnloadAdkDll();
}

// Display version of the loaded library file, or, before any load, of the file that dllFolder
// would load.
QString TAdkDatabase::AdkVersion() const
{
    int major = 0, minor = 0, release = 0, build = 0;
    foundation::GetFileVersion(dllFile(m_loadedAdk.isEmpty() ? dllFolder() : m_loadedAdk), major, minor, release,
                               build);
    return AdkVersionDisplay(major, minor, release, build);
}

// Cached until connect or disconnect clears it. It reads the file in m_adkPath, or else in the
// program folder, not dllFolder, as "major.minorrelease". When major + minor/10 is above 5.09 (5
// and 1 give 5.1) and a company is open, the API's own major.minor replaces it. If that call
// throws, the file form is kept.
QString TAdkDatabase::AdkProductVersion()
{
    if (m_adkProdVer.isEmpty()) {
        int major = 0, minor = 0, release = 0, build = 0;
        foundation::GetFileVersion(dllFile(m_adkPath.isEmpty() ? m_adkInfo->AdminPath() : m_adkPath), major, minor,
                                   release, build);
        m_adkProdVer = Format("%d.%d%d", {major, minor, release});
        if (major + minor / 10.0 > 5.09 && Connected()) {
            try {
                int32_t apiMajor = 0, apiMinor = 0;
                AdkGetVersion(apiMajor, apiMinor);
                m_adkProdVer = Format("%d.%d", {apiMajor, apiMinor});
            } catch (const std::exception&) {
            }
        }
    }
    return m_adkProdVer;
}

// --- Connecting -----------------------------------------------------------------------------

bool TAdkDatabase::Connected() const { return m_adkOpened && AdkDllLoaded(); }

// Acts only on a change of state, so repeated calls with the same value do nothing.
void TAdkDatabase::SetConnected(bool v)
{
    if (v && !Connected())
        connect();
    else if (!v && Connected())
        disconnect();
}

// Opens the company at m_companyPath. The steps run in this order: load the library,
// BeforeConnect, read Ftg.ini, open, read the edition and report errors. On success AfterConnect
// and the module check follow; on failure the library is unloaded.
void TAdkDatabase::connect()
{
    m_adkProdVer.clear();
    // A missing or failed library throws here only when no OnConnectError handler is set; with a
    // handler, connect returns without connecting.
    if (!LoadAdk()) {
        if (!OnConnectError)
            throw Exception(QStringLiteral(
                "Det går inte att ansluta till Visma Integration. Kontrollera så att Visma Administration med Visma "
                "Integration är installerat på datorn eller att det finns åtkomligt i nätverket."));
        return;
    }
    if (BeforeConnect)
        BeforeConnect(*this);
    foundation::SetEnvInfo(QStringLiteral("Adk / Company Path"), m_companyPath);
    const bool logging = m_adkLogging || foundation::FindCmdLineSwitch(QStringLiteral("adklog"));
    foundation::SetEnvInfoBool(QStringLiteral("Adk / Logging"), logging);
    readCompanySettings();

    // The record is cleared so that a return code left by an earlier call is not read as this
    // open's result.
    m_adkErr = AdkErrorRec{};
    // Open preference: the credentials open when the library exports it and a user name is set,
    // then the extended open that carries the logging flag, then the basic open.
    if (AdkProcAssigned(TAdkProc::AdkOpen2) && !m_username.isEmpty())
        AdkOpen2(m_adkErr, m_loadedRoot, m_companyPath, m_username, m_password);
    else if (AdkProcAssigned(TAdkProc::AdkOpenEx))
        AdkOpenEx(m_adkErr, m_loadedRoot, m_companyPath, logging);
    else
        AdkOpen(m_adkErr, m_loadedRoot, m_companyPath);
    // m_adkOpened must be set before ReadAdkProgram, which does nothing unless Connected() is
    // true.
    m_adkOpened = m_adkErr.lRc == kRcOk;
    ReadAdkProgram();

    const int32_t rc = m_adkErr.lRc;
    // An error is reported only when a company path was given or the code names a wrong company
    // folder. A failure with an empty company path reaches UnloadAdk below without a message.
    if (rc != kRcOk && (!m_companyPath.isEmpty() || rc == kRcWrongCompanyFolder)) {
        QString msg = FormatAdkError(m_adkErr);
        // Version errors get the library version appended; wrong-folder errors get the current
        // company path.
        if (rc == kRcOpenVersion || rc == kRcOpenVersion2)
            msg = Format("%s\r\n\r\nVisma Integration version: %s", {msg, AdkVersion()});
        else if (rc == kRcWrongCompanyFolder)
            msg = Format("%s\r\n\r\nNuvarande sökväg till företag: %s", {msg, m_companyPath});
        bool doRaise = !OnConnectError;
        if (OnConnectError)
            OnConnectError(*this, msg, doRaise);
        if (doRaise) {
            // The company opened but its edition could not be read: it is not left open
            // behind a failed connect.
            if (m_adkOpened) {
                try {
                    AdkClose();
                } catch (const std::exception&) {
                }
                m_adkOpened = false;
                m_adkProgram = apUnknown;
            }
            throw Exception(msg);
        }
    }
    // This checks m_adkErr again, not rc: ReadAdkProgram writes into the same record, so an open
    // that succeeded can still end here unloaded.
    if (m_adkErr.lRc == kRcOk) {
        if (AfterConnect)
            AfterConnect(*this);
        // Runs only after success; an exception it throws reaches the caller with the company
        // still open.
        checkActivatedModules();
    } else {
        UnloadAdk();
    }
}

// Releases every data set, unloads the library and clears the cached product version, with
// BeforeDisconnect and AfterDisonnect around the work.
void TAdkDatabase::disconnect()
{
    if (BeforeDisconnect)
        BeforeDisconnect(*this);
    // The loop walks a copy because releasing a data set may change m_dataSets; the find skips any
    // entry removed during the loop.
    const std::vector<TAdkDataSet*> dataSets = m_dataSets;
    for (TAdkDataSet* ds : dataSets) {
        if (!ds || std::find(m_dataSets.begin(), m_dataSets.end(), ds) == m_dataSets.end())
            continue;
        try {
            // A failed release stops the disconnect and is rethrown with this database's name, and
            // the library stays loaded.
            ds->releaseForDisconnect();
        } catch (const Exception& e) {
            throw Exception(Format("Ett fel uppstod när AdkDatabase \"%s\" skulle stänga ner sina tabeller.\r\n\r\n%s",
                                   {Name(), e.message()}));
        }
    }
    UnloadAdk();
    m_adkOpened = false;
    m_adkProdVer.clear();
    if (AfterDisonnect)
        AfterDisonnect(*this);
}

// Reads the program edition and its name through the newest procedure the library exports.
// Editions outside apAdmin2000..apForening map to apUnknown. It returns false when not connected
// or when no procedure exists; otherwise it reads the company settings again and returns true.
bool TAdkDatabase::ReadAdkProgram()
{
    if (!Connected())
        return false;
    int32_t edition = 0;
    QString name;
    if (AdkProcAssigned(TAdkProc::AdkGetVariant))
        AdkGetVariant(m_adkErr, m_adkInfo->CommonFiles(), edition, name);
    else if (AdkProcAssigned(TAdkProc::AdkGetAdmSizeEx))
        AdkGetAdmSizeEx(m_adkErr, edition, name);
    else if (AdkProcAssigned(TAdkProc::AdkGetAdmSize))
        AdkGetAdmSize(m_adkErr, edition, name);
    else
        return false;
    m_adkProgram = edition >= apAdmin2000 && edition <= apForening ? TAdkProgram(edition) : apUnknown;
    m_adkProgramName = name;
    foundation::SetEnvInfo(QStringLiteral("Admin / Program"), name);
    readCompanySettings();
    return true;
}

// Stores the path and rereads Ftg.ini at once; std::exception errors from the read are swallowed,
// so setting the path does not throw them.
void TAdkDatabase::SetCompanyPath(const QString& v)
{
    m_companyPath = v;
    try {
        readCompanySettings();
    } catch (const std::exception&) {
    }
}

// Reads Ftg.ini in the company folder into the company fields and publishes them to the
// environment info. An empty path returns early and keeps the previous values; missing keys read
// as 0 or as empty text.
void TAdkDatabase::readCompanySettings()
{
    if (m_companyPath.isEmpty())
        return;
    platform::IniFile ini(platform::IncludeTrailingPathDelimiter(m_companyPath) + QStringLiteral("Ftg.ini"));
    auto flag = [&](const char* section, const char* key) {
        return ini.ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), 0) != 0;
    };
    auto text = [&](const char* key) {
        return ini.ReadString(QStringLiteral("DataSource"), QString::fromLatin1(key), QString());
    };
    m_companyExclusive = flag("Company", "Exclusive");
    m_currencyClientActive = flag("Company", "CurrencyClient");
    m_currencySupplierActive = flag("Company", "CurrencySupplier");
    m_buildServiceActive = flag("Byggtjanst", "Active");
    // The absolute ini path lets AdkSqlServerName put the host of a network company folder in
    // place of "(local)".
    m_sqlServerName = AdkSqlServerName(text("DBInstance"), QFileInfo(ini.FileName()).absoluteFilePath());
    m_sqlDbName = text("DBName");
    m_sqlUserName = text("DBUser");
    m_sqlPassword = text("DBPassword");
    m_companyDisplayName = text("DisplayName");
    m_companyDisplayVersion = text("DisplayVersion");
    m_companyDisplayVariant = text("DisplayVariant");
    // The flag is recorded and then written back to the file as 0, so the next read of this file
    // finds it cleared.
    if (m_companyExclusive) {
        foundation::SetEnvInfo(QStringLiteral("Admin / Exdlusivt"), QStringLiteral("True"));
        ini.WriteString(QStringLiteral("Company"), QStringLiteral("Exclusive"), QStringLiteral("0"));
    }
    foundation::SetEnvInfoBool(QStringLiteral("Admin / SQL"), IsSQLDb());
    if (IsSQLDb()) {
        foundation::SetEnvInfo(QStringLiteral("Admin / SQL Server"), m_sqlServerName);
        foundation::SetEnvInfo(QStringLiteral("Admin / SQL Database"), m_sqlDbName);
    }
    // Currency and language count as active only when both the customer and the supplier currency
    // flags are set.
    foundation::SetEnvInfoBool(QStringLiteral("Admin / Valuta/Språk aktivt"),
                               m_currencyClientActive && m_currencySupplierActive);
    foundation::SetEnvInfoBool(QStringLiteral("Admin / Byggtjänst aktivt"), m_buildServiceActive);
}

// Resets the activated set. From library version 5.1 on, it fills the set from the settings table
// and checks it against m_requiredActiveModules; below 5.1 it returns with an empty set and no
// check.
void TAdkDatabase::checkActivatedModules()
{
    m_activatedModules = TAdminActivatedModules();
    if (foundation::CompareVersions(AdkDllVersionText(), QStringLiteral("5.1")) < 0)
        return;
    {
        TAdkDataSet settings;
        settings.SetDatabase(this);
        settings.SetAdkTable(atInstallningar);
        if (settings.MakeOpen() && !settings.IsEmpty()) {
            // Each pair maps an API field number of the settings table to the module that its
            // boolean value turns on; field 74 set to true adds amBarcode.
            static const std::pair<int, TAdminActiveModule> fields[] = {
                {74, amBarcode},     {42, amTaxReduction},         {47, amQuantityAccounting},
                {48, amTransactionInfo}, {49, amSubAccounts},      {57, amDefaultSupInvAttest},
                {71, amVerificationSeries}, {72, amPriceFourDecimals},
            };
            for (const auto& [field, module] : fields)
                if (settings.FieldByAdkIndex(field)->AsBoolean())
                    m_activatedModules.insert(module);
        }
    }
    QStringList missing;
    // Walks every module in enum order, so the message lists the missing ones in that order,
    // joined by commas; any missing module throws.
    for (int m = 0; m < kAdminActiveModuleCount; ++m) {
        const auto module = TAdminActiveModule(m);
        if (m_requiredActiveModules.contains(module) && !m_activatedModules.contains(module))
            missing << AdminModuleName(module);
    }
    if (!missing.isEmpty())
        throw Exception(Format("Följande moduler måste aktiveras i Visma Administration för att det här programmet "
                               "skall fungera korrekt:\r\n\r\n%s",
                               {missing.join(QStringLiteral(", "))}));
}

// --- Data sets and errors -------------------------------------------------------------------

int TAdkDatabase::AddDataSet(TAdkDataSet* DataSet)
{
    // Adding the same data set twice returns the existing index instead of a second entry.
    auto it = std::find(m_dataSets.begin(), m_dataSets.end(), DataSet);
    if (it != m_dataSets.end())
        return int(it - m_dataSets.begin());
    m_dataSets.push_back(DataSet);
    return int(m_dataSets.size()) - 1;
}

// Removes every occurrence; a pointer that is not registered leaves the list unchanged.
void TAdkDatabase::RemoveDataSet(TAdkDataSet* DataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), DataSet), m_dataSets.end());
}

// Turns a non-OK code in m_adkErr into an exception unless OnError clears doRaise. It returns
// false on every path that does not throw.
bool TAdkDatabase::HandleError()
{
    if (m_adkErr.lRc == kRcOk)
        return false;
    const QString msg = FormatAdkError(m_adkErr);
    bool doRaise = !OnError;
    if (OnError)
        OnError(*this, msg, doRaise);
    if (doRaise)
        throw Exception(msg);
    return false;
}

// Unlike HandleError, the message is passed in and doRaise starts true. OnDataSetError takes
// precedence over OnError, and only one of them is called.
bool TAdkDatabase::HandleDataSetError(TAdkDataSet& DataSet, const QString& Msg)
{
    bool doRaise = true;
    if (OnDataSetError)
        OnDataSetError(*this, DataSet, Msg, doRaise);
    else if (OnError)
        OnError(*this, Msg, doRaise);
    if (doRaise)
        throw Exception(Msg);
    return false;
}

// --- Company services -----------------------------------------------------------------------

void TAdkDatabase::SetUseArtDecimalsCache(bool v)
{
    // Turning the cache off also empties it, so old entries are not reused when it is turned back
    // on.
    m_useArtDecimalsCache = v;
    if (!v)
        ClearArtDecimalsCache();
}

// Finds an article's unit decimals, first in the sorted cache, then in the tables. It looks up the
// article, uses its field 7 as the key into the units table and reads field 4 there. It returns
// false when either lookup fails, and failures are not cached.
bool TAdkDatabase::GetArticleDecimals(const QString& ArticleNo, int& Decimals)
{
    auto it = std::lower_bound(m_artDecimals.begin(), m_artDecimals.end(), ArticleNo, lessNoCase);
    if (it != m_artDecimals.end() && it->first.compare(ArticleNo, Qt::CaseInsensitive) == 0) {
        Decimals = it->second;
        return true;
    }
    TAdkDataSet articles;
    articles.SetDatabase(this);
    articles.SetAdkTable(atArtiklar);
    articles.MakeOpen();
    if (!articles.MatchOnKeyField(ArticleNo))
        return false;
    TAdkDataSet units;
    units.SetDatabase(this);
    units.SetAdkTable(atEnheter);
    units.MakeOpen();
    if (!units.MatchOnKeyField(articles.FieldByAdkIndex(7)->AsString()))
        return false;
    Decimals = units.FieldByAdkIndex(4)->AsInteger();
    if (m_useArtDecimalsCache) {
        // Inserting at the lower bound keeps the cache sorted for later binary searches.
        it = std::lower_bound(m_artDecimals.begin(), m_artDecimals.end(), ArticleNo, lessNoCase);
        m_artDecimals.insert(it, {ArticleNo, Decimals});
    }
    return true;
}

// Asks the library for the customer price and sends any error code to HandleError, which throws
// or, when a handler cancels, lets the price through as the library returned it.
double TAdkDatabase::AdkCheckPrice(const QString& aCustomer, const QString& aArticle, double aQuantity,
                                   TAdkCurrency aCurrency, bool IncludingVAT, bool UseInvoiceDiscount,
                                   bool UseRowDiscount)
{
    const double price = AdkGetCustomerPrice(m_adkErr, aCustomer, aArticle, aQuantity, UseInvoiceDiscount,
                                             UseRowDiscount, IncludingVAT, aCurrency);
    HandleError();
    return price;
}

// The error record is not checked here; a failing code stays in m_adkErr for the caller.
double TAdkDatabase::AdkVATOnArticle(const QString& aArtno)
{
    return AdkGetVatpercentOnArticle(m_adkErr, aArtno);
}

// Always two decimals: 12.5 gives "12.50".
QString TAdkDatabase::FormatCurrency(double Value)
{
    return platform::FormatFloat(QStringLiteral("0.00"), Value);
}

} // namespace adk
