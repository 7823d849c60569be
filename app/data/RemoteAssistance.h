#pragma once
// Remote assistance: the remote-support tool fetched once into the program's download
// folder (WebUpdate.h: whole, checked against the SHA-256 the update information gives,
// then named) and started, so that a support person can see the user's screen.
#include <QString>
#include <functional>

namespace app {

extern const QString kRemoteToolFileName;   // "TeamViewerQS_sv.exe"
// Where the tool lies on the maker's server when the update information names no address.
extern const QString kRemoteToolUrl;

struct TRemoteAssistanceLinks {
    // The update information that gives the tool's address and digest.
    QString UpdateInfoUrl;
    // Starts the tool; default: the shell, without waiting.
    std::function<int(const QString& File)> Start = {};
    // Receives the text of the warning that the tool cannot be fetched, before its box shows.
    std::function<void(const QString& Text)> LogWarning = {};
};

// When the tool is not in the download folder yet, fetches it (its address and SHA-256
// from the update information); then starts it. When it cannot be fetched, a warning
// tells why and where to find it, and nothing starts. A tool once fetched is used from
// then on.
void GetRemoteAssistance(const TRemoteAssistanceLinks& Links);

} // namespace app
