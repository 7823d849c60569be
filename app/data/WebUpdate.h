#pragma once
// The update check and the downloads the program makes from the maker's server.
//
// The update-information file (built-in address ".../ag21.INF", or the setting
// "Tvingande URL") is our own small INI file, read with platform::IniFile:
//
//   [AutoGiro]                      the newest program
//   Version=1.0.2.0
//   URL=AutoGiro-1.0.2.0.tar.gz     relative to the information file's address, or absolute
//   SHA256=<64 hex digits>          digest of the file at URL
//   Info=Rättelser vid inläsning av medgivandesvar.
//
//   [Fjarrhjalp]                    the remote-support tool
//   URL=https://.../TeamViewerQS_sv.exe
//   SHA256=<64 hex digits>
//
// Everything is fetched over HTTPS with the server's certificate verified, or not at all:
// over plain HTTP anyone on the way could hand over another information file, and with
// it another program and the digest that vouches for it.
//
// Every download lands in a folder of the user's own (DownloadFolder), is written there
// under no name and only gets its name once it arrived whole and its SHA-256 is the one
// the information file gives. A file without a digest is never fetched into it (the
// information file itself is kept elsewhere under a name of its own), so nothing that
// runs from that folder got there unchecked.
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace app {

// The maker's addresses (About dialog, remote assistance, the update server).
extern const QString kMakerWebAddress;
extern const QString kMakerEmailAddress;
// The update-information file on the maker's download server.
extern const QString kDefaultUpdateInfoUrl;

// How large an answer may grow and how long its fetching may take, by what is fetched.
struct TDownloadLimits {
    qint64 MaxBytes;
    int DeadlineMs;
};
// The update information: a small text file, fetched in seconds.
extern const TDownloadLimits kUpdateInfoLimits;
// A program: the new version or the remote-support tool.
extern const TDownloadLimits kProgramLimits;

// One downloadable file of the update information.
struct TUpdateFile {
    QString Version;      // empty for the remote-support tool
    QUrl Url;             // absolute (a relative one resolved against the information's address)
    QByteArray Sha256;    // lower-case hex; empty when the file gives none
    QString Info;
};

struct TUpdateInfo {
    std::optional<TUpdateFile> Program;      // [AutoGiro]
    std::optional<TUpdateFile> RemoteTool;   // [Fjarrhjalp]
};

// The private folder of downloads, with a trailing delimiter: below the application-data
// folder, created when missing and readable by the user alone.
QString DownloadFolder();

// Where the last update information fetched is kept: "ag21.INF" in the application-data
// folder, outside DownloadFolder, whatever the address it came from.
QString UpdateInfoFileName();

// Fetches Url into Target: the whole body, written beside Target under no name and
// renamed only when complete, within Limits and, when Sha256 (hex) is given, matching
// it. Only an https address whose server presents a certificate that verifies is
// fetched. WaitText is what the waiting state says, where the user may stop it. Raises
// platform::Exception with the reason; Target is then untouched.
void DownloadFile(const QUrl& Url, const QString& Target, const QByteArray& Sha256,
                  const TDownloadLimits& Limits = kProgramLimits, const QString& WaitText = {});

// Raises platform::Exception naming Url unless it is an https address.
void RequireHttps(const QUrl& Url);

// The update-information file as read from FileName; Base resolves relative addresses.
TUpdateInfo ReadUpdateInfo(const QString& FileName, const QUrl& Base);

// The program's stand-in for the web-update component: the address it reads the
// update information from, and the reading.
class TWebUpdater {
public:
    QString URL = kDefaultUpdateInfoUrl;
    TDownloadLimits Limits = kUpdateInfoLimits;
    // Downloads the information file to UpdateInfoFileName and reads it; raises
    // platform::Exception when it cannot be fetched or saved.
    TUpdateInfo FetchUpdateInfo() const;
};

// The update check's dialogue with the user, through the Swedish message boxes:
// fetch the information; tell when it names no version of the program that can be read,
// or when that version is not newer; refuse an offer that cannot be fetched checked;
// otherwise ask, download the new program (checked) and start it.
class TWebUpdateWizard {
public:
    // The version of the running program; empty: the program file's own.
    QString CurrentVersion;
    // Starts a downloaded file; answers -1 when it could not. Default: the shell.
    std::function<int(const QString& File)> Start;
    // Receives the text of each failure that ends the check, before its box shows.
    std::function<void(const QString& Text)> LogError;
    TDownloadLimits ProgramLimits = kProgramLimits;

    // True when a new program was fetched and started.
    bool Execute(const TWebUpdater& Updater);
};

} // namespace app
