// TData: creation and destruction, its components, and the log.
#include "app/data/dmMain.h"
#include "app/data/ReferenceLookahead.h"

#include "engine/BGCAdkBankGiro.h"
#include "app/data/dmHtmlMail.h"
#include "engine/BGCXmlDocument.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "foundation/StrUtil.h"
#include "foundation/WinUtil.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace app {

TData* Data = nullptr;

namespace {
const QString kLogFileName = QStringLiteral("AutoGiro.log");
} // namespace

LogMessageStyle LogMessageStyleOf(int msgType)
{
    // Types at or above kLogBringToFront are a base type plus that offset, and the image comes
    // from the base type. Such a type, an error or a warning brings the log page forward. An index
    // outside 0 to kLogImageCount - 1 gives -1, meaning no image.
    const int index = msgType >= kLogBringToFront ? msgType - kLogBringToFront : msgType;
    return {index >= 0 && index < kLogImageCount ? index : -1,
            msgType == kLogError || msgType == kLogWarning || msgType >= kLogBringToFront};
}

TData::TData(QObject* parent)
    : QObject(parent),
      FAdkDatabase(this),
      FOdbcDb(QStringLiteral("OdbcDb")),
      FGemensammaFilerDb(QStringLiteral("GemensammaFilerDb"))
{
    // Only the first TData created becomes Data. The destructor clears Data only while it still
    // points here, so a second module never takes the global from the first.
    if (!Data)
        Data = this;
    FAdkDatabase.SetName(QStringLiteral("AdkDatabase"));
    FAdkDatabase.SetIgnoredErrorsOnRead({adk::bsBarCode, adk::bsTaxReduction, adk::bsCurrencyAndLanguage});
    FAdkDatabase.SetRequiredActiveModules({});
    FAdkDatabase.SetProgramSettings({adk::piArtikelStreckkod});
    FAdkDatabase.AfterDisonnect = [this](adk::TAdkDatabase&) { AdkDatabaseAfterDisonnect(); };
    // The SQL connection (read-only) goes first: the accounting program's connection,
    // closed last, then leaves what the run wrote in the company's database file alone.
    FAdkDatabase.BeforeDisconnect = [this](adk::TAdkDatabase&) { AdkDatabaseAfterDisonnect(); };

    // Every data set is bound to FAdkDatabase. fetchAll loads the whole table on open; that is
    // used for the settings, payment-term and payment-method tables, but not for customers or
    // invoices.
    const auto adkDataSet = [this](adk::TAdkTable table, adk::TAdkSortOrder order, bool fetchAll, const char* name) {
        auto ds = std::make_unique<adk::TAdkDataSet>();
        ds->SetName(QString::fromLatin1(name));
        ds->SetDatabase(&FAdkDatabase);
        ds->SetAdkTable(table);
        ds->SetAdkSortOrder(order);
        ds->SetFetchAllOnOpen(fetchAll);
        return ds;
    };
    FAdkKunder = adkDataSet(adk::atKunder, adk::asKundnr, false, "AdkKunder");
    FAdkFakturor = adkDataSet(adk::atFakturor, adk::asFakturaNr, false, "AdkFakturor");
    FAdkFtgInstallningar = adkDataSet(adk::atInstallningar, adk::asIngen, true, "AdkFtgInstallningar");
    FAdkBetvillk = adkDataSet(adk::atBetalningsvillkor, adk::asBetvillkKod, true, "AdkBetvillk");
    FAdkBetalsatt = adkDataSet(adk::atBetalsatt, adk::asBetalsatt, true, "AdkBetalsatt");

    FXmlMedgivDok = new bgc::TXMLDocument(this);
    FXmlMedgivDok->setObjectName(QStringLiteral("XmlMedgivDok"));

    // DataModuleCreate comes last because its LoadSettings fills the settings records that these
    // calls set up.
    createSettingsDataSets();
    createLookupTables();
    createQueries();
    createReportComponents();
    DataModuleCreate();
}

TData::~TData()
{
    // The disconnect runs while the disconnect callbacks are still set, so the SQL connection is
    // closed together with the company.
    DataModuleDestroy();
    // The connection outlives the SQL connection it would close.
    FAdkDatabase.AfterDisonnect = nullptr;
    FAdkDatabase.BeforeDisconnect = nullptr;
    if (Data == this)
        Data = nullptr;
}

void TData::DataModuleCreate()
{
    // -1 means no company is selected yet. LoadSettings runs after this.
    FSelectedCompanyIdx = -1;

    // The engine logs through DoLogMessage, so its rows reach the window's handler with the same
    // formatting as the module's own rows.
    FBG = std::make_unique<bgc::TAdkBankGiro>(this);
    FBG->setXmlDoc(FXmlMedgivDok);
    FBG->setOnLogMsg([this](TAGLogType MsgType, bool UpdateLastMsg, const QString& Msg,
                            const platform::FmtArgs& Args) {
        DoLogMessage(MsgType, UpdateLastMsg, Msg, Args);
    });
    // No notice while the invoices are placed: they go out once the order is published.
    FBG->setOnConvertRefNo([this](bgc::TAGSrcFileType aFileType, QString& aRefNo, bgc::TAGConvertResult& ConvResult) {
        OnRefNoConvert(aFileType, aRefNo, ConvResult);
    });
    FBG->setOnCleanupHandelsbankenRef([this](bgc::TBankGiroObject* Sender, QString& aReference, const QString& Belopp,
                                             const QString& Betalningsdag, int aDestLineNo) {
        CleanupHandelsbankenRef(Sender, aReference, Belopp, Betalningsdag, aDestLineNo);
    });
    FBG->setOnConvertedToAvprick([this](bgc::TBankGiroObject* Sender, QStringList& aConvertedLines) {
        ConvertedToAvprick(Sender, aConvertedLines);
    });
    FBG->setAdkDatabase(&FAdkDatabase);

    // The driver check only tells the user. Its result does not stop the creation.
    CheckDbDriver();
    LoadSettings();
}

void TData::DataModuleDestroy()
{
    try {
        if (FAdkDatabase.Connected())
            FAdkDatabase.SetConnected(false);
    } catch (const std::exception&) {
        // Shutting down: nothing is left to tell.
    }
    // The engine goes only after the disconnect, because it was handed a pointer to FAdkDatabase.
    FBG.reset();
}

// Bound to both BeforeDisconnect and AfterDisconnect. The second call finds the connection already
// closed and does nothing.
void TData::AdkDatabaseAfterDisonnect()
{
    if (FOdbcDb.Connected())
        FOdbcDb.Close();
}

void TData::setOnLogMessage(TLogMessageEvent v)
{
    FOnLogMsg = std::move(v);
    if (!FOnLogMsg)
        return;
    // The held list is emptied before the handler runs, so each notice is passed once, as an info
    // row and in its original order. An empty handler leaves the list held for a later one.
    const QStringList held = std::exchange(FHeldNotices, {});
    for (const QString& notice : held)
        FOnLogMsg(this, kLogInfo, false, notice);
}

void TData::DoLogMessage(int MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args)
{
    if (!FOnLogMsg)
        return;
    // Without a handler the method returned above, so a format text that does not fit its
    // arguments only raises here.
    const QString text = platform::Format(Msg, Args);
    FOnLogMsg(this, MsgType, UpdateLastMsg, text);
}

void TData::RapporteraFel(const QString& Msg, const platform::FmtArgs& Args)
{
    // The error is logged first. ELoggedError then tells RapporteraFelOm further up that this text
    // is already in the log.
    DoLogMessage(kLogError, false, Msg, Args);
    const QString text = platform::Format(Msg, Args);
    if (FOnLogMsg)
        throw platform::ELoggedError(text);
    throw platform::Exception(text);
}

void TData::RapporteraFelOm(const QString& Msg, const std::exception& Inner)
{
    const auto* known = dynamic_cast<const platform::Exception*>(&Inner);
    // For example, a Msg of "Anslutning misslyckades: %s" with an inner text of "timeout" becomes
    // "Anslutning misslyckades: timeout".
    const QString inner = known ? known->message() : QString::fromUtf8(Inner.what());
    if (dynamic_cast<const platform::ELoggedError*>(&Inner))
        throw platform::ELoggedError(platform::Format(Msg, {inner}));
    RapporteraFel(Msg, {inner});
}

QString TData::BankWebAddress() const
{
    return FSokvagar.FieldByName(QStringLiteral("BankWeb"))->AsString();
}

void TData::RememberBankWebAddress(const QString& aAddress)
{
    FSokvagar.Edit();
    // Edit and Post change the current record of Sokvagar. SaveSettings then writes every section
    // and loads them again.
    FSokvagar.FieldByName(QStringLiteral("BankWeb"))->SetAsString(aAddress);
    FSokvagar.Post();
    SaveSettings();
}

QString TData::LogFileName() const
{
    return platform::IncludeTrailingPathDelimiter(foundation::GetWorkFolder(kLogFileName, false)) + kLogFileName;
}

QString TData::PreferredLogFileName() const
{
    return foundation::GetWorkFolderBase() + kLogFileName;
}

void TData::CheckLogFile(const QString& aLeft) const
{
    // With no LogFileError set, the log never counts as lacking rows and nothing is raised.
    const QString error = LogFileError ? LogFileError() : QString();
    if (error.isEmpty())
        return;
    QString text = error + QString::fromUtf8("\r\nLoggfilen kan inte skrivas, så körningen avbryts innan något mer "
                                             "ändras i Visma Administration.");
    if (!aLeft.isEmpty())
        text += QStringLiteral("\r\n") + aLeft;
    throw platform::Exception(text);
}

QStringList QuotedFileNames(const QStringList& aFiles)
{
    QStringList names;
    for (const QString& file : aFiles)
        names << QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
    return names;
}

QString FilesSentence(const QStringList& aFiles, const QString& aWhat)
{
    if (aFiles.isEmpty())
        return {};
    // The leading blank lets the sentence be appended to a log row. One file takes "Filen", more
    // take "Filerna", and ListText joins the quoted names.
    return platform::Format(aFiles.size() == 1 ? QString::fromUtf8(" Filen %s %s.") : QString::fromUtf8(" Filerna %s %s."),
                            {foundation::ListText(QuotedFileNames(aFiles)), aWhat});
}

QString TData::StandardLogFile()
{
    const QString file = LogFileName();
    const QString folder = QFileInfo(file).path();
    // mkpath also succeeds when the folder exists already. On failure the error is logged and the
    // name is returned anyway.
    if (!QDir().mkpath(folder))
        DoLogMessage(kLogError, false, QStringLiteral("%s: Problem uppstod när mappen \"%s\" skulle skapas."),
                     {QStringLiteral("GetStdLogFile"), platform::IncludeTrailingPathDelimiter(folder)});
    return file;
}

} // namespace app
