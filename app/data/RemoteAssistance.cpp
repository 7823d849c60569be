#include "app/data/RemoteAssistance.h"

#include "app/data/WebUpdate.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/WinUtil.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

namespace app {

const QString kRemoteToolFileName = QStringLiteral("TeamViewerQS_sv.exe");
const QString kRemoteToolUrl = QStringLiteral("https://download.mirelkovand.se/TeamViewerQS_sv.exe");

void GetRemoteAssistance(const TRemoteAssistanceLinks& Links)
{
    const QString path = DownloadFolder() + kRemoteToolFileName;
    if (!QFileInfo(path).isFile()) {
        QString address = kRemoteToolUrl;
        try {
            TWebUpdater updater;
            updater.URL = Links.UpdateInfoUrl;
            const TUpdateInfo info = updater.FetchUpdateInfo();
            if (!info.RemoteTool || info.RemoteTool->Sha256.isEmpty())
                throw platform::Exception(QStringLiteral("Uppdateringsinformationen anger ingen kontrollsumma (SHA256) för programmet för fjärrhjälp."));
            const QUrl url = info.RemoteTool->Url.isEmpty() ? QUrl(kRemoteToolUrl) : info.RemoteTool->Url;
            // An address that is refused is no place to send the user to for the tool.
            if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
                address = url.toString();
            DownloadFile(url, path, info.RemoteTool->Sha256, kProgramLimits,
                         QString::fromUtf8("Hämtar programmet för fjärrhjälp..."));
        } catch (const platform::Exception& e) {
            // The reason is for the user and support alike: in the box and in the log.
            const QString text =
                QStringLiteral("Det gick inte att hämta programmet för fjärrhjälp. Gå till Mirelkovands hemsida, ")
                + kMakerWebAddress + QStringLiteral(", och under Support hittar du länken till programmet.\r\n\r\n")
                + address + QStringLiteral("\r\n\r\n") + e.message();
            if (Links.LogWarning)
                Links.LogWarning(text);
            foundation::SvMessageDlg(text, platform::MsgDlgType::mtWarning, platform::Buttons(platform::mbOK), 0);
            return;
        }
    }
    // A failure to start is not reported, as the tool's own start-up would not be either.
    if (Links.Start)
        Links.Start(path);
    else
        foundation::ShellExec(QStringLiteral("open"), path, {}, {}, foundation::SW_SHOWNORMAL, false);
}

} // namespace app
