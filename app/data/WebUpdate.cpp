/*
 * Fetches the update-information INI file over https, within size and time limits, and reads its
 * program and remote-tool sections into TUpdateInfo. TWebUpdater::FetchUpdateInfo saves the
 * information to UpdateInfoFileName and reads it back, resolving relative URLs against the address
 * it came from. TWebUpdateWizard::Execute compares the offered version with the running one. It
 * refuses an offer that lacks an https address or a digest before the user is asked, then
 * downloads the program into DownloadFolder with its SHA-256 checked and starts it. Every failure
 * that ends the check goes through one lambda that both logs and shows it.
 */
#include "app/data/WebUpdate.h"

#include "app/data/HttpClient.h"
#include "foundation/AppStartup.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/WinUtil.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/SaveFile.h"
#include "platform/SysUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace app {

const QString kMakerWebAddress = QStringLiteral("https://www.mirelkovand.se");
const QString kMakerEmailAddress = QStringLiteral("support@mirelkovand.se");
const QString kDefaultUpdateInfoUrl = QStringLiteral("https://download.mirelkovand.se/autogiro/ag21.INF");
// Half a mebibyte and thirty seconds is enough for a few lines of INI text.
const TDownloadLimits kUpdateInfoLimits{512 * 1024, 30 * 1000};
// The cast gives the qint64 that MaxBytes holds; 256 << 20 is 268,435,456 bytes. The deadline is
// fifteen minutes.
const TDownloadLimits kProgramLimits{qint64(256) << 20, 15 * 60 * 1000};

namespace {

using platform::MsgDlgType;

// The section names readEntry looks up, matching the [AutoGiro] and [Fjarrhjalp] blocks of the
// information file.
const QString kProgramSection = QStringLiteral("AutoGiro");
const QString kRemoteToolSection = QStringLiteral("Fjarrhjalp");

// The file name an address ends in, made safe for the download folder.
QString fileNameOf(const QUrl& url, const QString& fallback)
{
    // QUrl::path() excludes the query, so only the last path segment becomes the name: the path
    // "/dl/AutoGiro-1.0.2.0.tar.gz" gives "AutoGiro-1.0.2.0.tar.gz". A path ending in "/" gives an
    // empty name and so the fallback.
    const QString name = foundation::MakeValidFileName(QFileInfo(url.path()).fileName());
    // The two names that refer to a folder itself or its parent are replaced by the fallback, so
    // neither ever becomes the download's file name.
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ? fallback : name;
}

QByteArray sha256Of(const QString& text)
{
    // The digest must be exactly 64 hex digits after trimming. It is lower-cased so it compares
    // directly with QCryptographicHash's lower-case toHex output. A 63-digit value or one with an
    // inner space gives an empty array, which callers treat as no digest.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString t = text.trimmed();
    return hex.match(t).hasMatch() ? t.toLower().toLatin1() : QByteArray();
}

std::optional<TUpdateFile> readEntry(const platform::IniFile& ini, const QString& section, const QUrl& base)
{
    // A missing section gives nullopt. A present section with no keys still gives an entry with
    // empty fields, which Execute then rejects for lacking a version.
    if (!ini.SectionExists(section))
        return std::nullopt;
    TUpdateFile f;
    f.Version = ini.ReadString(section, QStringLiteral("Version"), {}).trimmed();
    const QString url = ini.ReadString(section, QStringLiteral("URL"), {}).trimmed();
    // An empty URL leaves Url empty rather than resolving it to the base itself. A relative name
    // resolves against the information file's own address, and an absolute URL replaces it.
    if (!url.isEmpty())
        f.Url = base.resolved(QUrl(url));
    f.Sha256 = sha256Of(ini.ReadString(section, QStringLiteral("SHA256"), {}));
    f.Info = ini.ReadString(section, QStringLiteral("Info"), {}).trimmed();
    return f;
}

// A program version as the update information gives it: one to four numbers.
bool isVersion(const QString& text)
{
    static const QRegularExpression version(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return version.match(text).hasMatch();
}

int message(const QString& text, MsgDlgType type, platform::MsgDlgButtons buttons)
{
    return foundation::SvMessageDlg(text, type, buttons, 0);
}

} // namespace

QString DownloadFolder()
{
    // The folder is created when missing, and its permissions are set on every call, so a folder
    // made or later changed with looser rights is narrowed to the owner again.
    const QString folder = foundation::GetAppDataFolder(true) + QStringLiteral("Nedladdningar/");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString UpdateInfoFileName()
{
    // The name is fixed, so each fetch replaces the previous information file whatever address it
    // came from.
    return platform::IncludeTrailingPathDelimiter(foundation::GetAppDataFolder(true)) + QStringLiteral("ag21.INF");
}

void RequireHttps(const QUrl& Url)
{
    // The scheme is compared without case, so "HTTPS" passes. Any other scheme is refused, as is
    // the empty scheme of a relative or malformed URL.
    if (Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw platform::Exception(platform::Format(
            QString::fromUtf8("\"%s\" hämtas inte: program och uppdateringar hämtas bara över en krypterad "
                              "förbindelse (https), så att ingen på vägen kan byta ut dem."),
            {Url.toString()}));
}

void DownloadFile(const QUrl& Url, const QString& Target, const QByteArray& Sha256, const TDownloadLimits& Limits,
                  const QString& WaitText)
{
    // This check comes before any request, so a non-https address never reaches the network.
    RequireHttps(Url);
    THttpRequest request;
    request.url = Url;
    request.maxBytes = Limits.MaxBytes;
    request.deadlineMs = Limits.DeadlineMs;
    request.waitText = WaitText;
    const THttpResult reply = HttpTransfer(request);
    if (!reply.ok())
        throw platform::Exception(platform::Format(QStringLiteral("Det gick inte att hämta \"%s\": %s"),
                                                   {Url.toString(), reply.errorText}));
    // An empty Sha256 skips the check, as for the information file. Otherwise the digest of the
    // whole body must match, and the expected value is lower-cased so an upper-case digest from a
    // caller still matches.
    if (!Sha256.isEmpty()
        && QCryptographicHash::hash(reply.body, QCryptographicHash::Sha256).toHex() != Sha256.toLower())
        throw platform::Exception(platform::Format(
            QStringLiteral("Filen från \"%s\" är inte den väntade: dess kontrollsumma (SHA-256) stämmer inte."),
            {Url.toString()}));
    // Saving happens only after both checks pass, so a refused body is never written to Target by
    // this call.
    platform::SaveBytesToFile(Target, reply.body, platform::FileAccess::OwnerOnly);
}

TUpdateInfo ReadUpdateInfo(const QString& FileName, const QUrl& Base)
{
    const platform::IniFile ini(FileName);
    // Both sections come from one parse, and either may be nullopt independently of the other.
    return {readEntry(ini, kProgramSection, Base), readEntry(ini, kRemoteToolSection, Base)};
}

TUpdateInfo TWebUpdater::FetchUpdateInfo() const
{
    // The trimmed setting is both the download address and the base that relative URLs in the file
    // resolve against.
    const QUrl url(URL.trimmed());
    const QString target = UpdateInfoFileName();
    DownloadFile(url, target, {}, Limits, QStringLiteral("Letar efter uppdateringar på Internet..."));
    return ReadUpdateInfo(target, url);
}

bool TWebUpdateWizard::Execute(const TWebUpdater& Updater)
{
    // A failure that ends the check is logged as well as shown.
    const auto failure = [this](const QString& text) {
        // LogError is optional; the message box shows either way.
        if (LogError)
            LogError(text);
        message(text, MsgDlgType::mtError, platform::Buttons(platform::mbOK));
    };
    TUpdateInfo info;
    try {
        info = Updater.FetchUpdateInfo();
    } catch (const platform::Exception& e) {
        // Only platform::Exception is caught here, from the download or the save; other exception
        // types leave Execute.
        failure(platform::Format(
            QStringLiteral("Det gick inte att hämta information om uppdateringar från \"%s\".\r\n\r\n%s"),
            {Updater.URL, e.message()}));
        return false;
    }

    // A CurrentVersion that is set overrides the version read from the program file.
    const QString current = CurrentVersion.isEmpty()
        ? foundation::GetFileVersionText(foundation::ApplicationExeName())
        : CurrentVersion;
    const std::optional<TUpdateFile>& offer = info.Program;
    // An empty or binary file, or a portal's page in its place, names no version: that
    // says nothing of whether a newer one exists.
    if (!offer || !isVersion(offer->Version)) {
        failure(platform::Format(QString::fromUtf8("Informationen om uppdateringar från \"%s\" gick inte att läsa: "
                                                   "den anger ingen version av AutoGiro."),
                                 {Updater.URL}));
        return false;
    }
    // An offer that is not newer than the current version gives only an information box and
    // returns false, the same result as a failure.
    if (foundation::CompareVersions(offer->Version, current) <= 0) {
        message(platform::Format(QStringLiteral("Du har den senaste versionen av AutoGiro (%s)."), {current}),
                MsgDlgType::mtInformation, platform::Buttons(platform::mbOK));
        return false;
    }

    // What cannot be fetched checked is refused before the user is asked to have it.
    try {
        // An offer is refused here if its URL is invalid or empty (readEntry leaves it empty when
        // the section has none) or if its digest is missing or malformed. This happens before the
        // question, so a yes never leads to an unchecked download.
        if (!offer->Url.isValid() || offer->Url.isEmpty() || offer->Sha256.isEmpty())
            throw platform::Exception(QStringLiteral(
                "Uppdateringsinformationen anger ingen adress eller ingen kontrollsumma (SHA256) för den nya versionen."));
        RequireHttps(offer->Url);
    } catch (const platform::Exception& e) {
        failure(QStringLiteral("Det gick inte att hämta den nya versionen.\r\n\r\n") + e.message());
        return false;
    }

    QString question = platform::Format(QStringLiteral("Version %s av AutoGiro finns att hämta (du har version %s)."),
                                        {offer->Version, current});
    if (!offer->Info.isEmpty())
        question += QStringLiteral("\r\n\r\n") + offer->Info;
    question += QStringLiteral("\r\n\r\nVill du hämta och installera den nu?");
    // Any answer other than Yes ends the check without a failure message.
    if (message(question, MsgDlgType::mtConfirmation, platform::Buttons(platform::mbYes, platform::mbNo))
        != platform::mrYes)
        return false;

    const QString target = DownloadFolder() + fileNameOf(offer->Url, QStringLiteral("AutoGiro-") + offer->Version);
    try {
        // The download uses the wizard's ProgramLimits and the offer's digest, so a body with the
        // wrong digest raises and is not saved.
        DownloadFile(offer->Url, target, offer->Sha256, ProgramLimits,
                     platform::Format(QString::fromUtf8("Hämtar version %s av AutoGiro..."), {offer->Version}));
    } catch (const platform::Exception& e) {
        failure(QStringLiteral("Det gick inte att hämta den nya versionen.\r\n\r\n") + e.message());
        return false;
    }

    // A Start hook, when set, replaces the shell launch of the downloaded file.
    const int started = Start ? Start(target)
                              : foundation::ShellExec(QStringLiteral("open"), target, {}, {}, foundation::SW_SHOWNORMAL, false);
    // Only -1 counts as a failed start; any other value from either launcher counts as started.
    if (started == -1) {
        failure(platform::Format(QStringLiteral("Det gick inte att starta \"%s\"."), {target}));
        return false;
    }
    return true;
}

} // namespace app
