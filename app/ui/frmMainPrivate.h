#pragma once
// What the main window's files share: the status text of connecting, the beep, and the
// frame steps of the processes. Only the main window's own sources include it.
#include "app/data/dmMain.h"
#include "app/ui/frmMain.h"
#include "engine/BGCTypes.h"
#include "platform/DialogService.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace app::frmmain {

inline const QString kConnecting = QStringLiteral("Ansluter till Visma Integration...");

inline void beep(platform::MsgDlgType type)
{
    platform::dialogService().beep(type);
}

// The frame steps every process that works on the configured company shares: connect,
// warn of another company folder, show what runs; and afterwards disconnect.
// Every chosen file is checked before the first is read: a file of another kind among
// them stops the run before anything is booked or moved.
inline void checkEveryFile(TData& data, const QStringList& files, bgc::TAGFileContains expects)
{
    for (const QString& file : files)
        data.CheckFileContents(file, expects, true);
}

// One run at a time works on a company's marks and files: the lock is taken before the
// company is connected and held by the process until its clean-up lets it go.
inline void connectForProcess(TMainForm& form, TData& data, const QString& status)
{
    const QString folder = data.CompanyAdminFolder();
    form.HoldProcessLock(data.LockCompany(folder));
    form.ConnectToCompany([&] { return data.ConnectToAdmin(folder, {}, {}); }, folder);
    data.CheckAdminFolderMissmatch();
    form.ShowProcessStatus(status);
}

inline std::function<void()> disconnectAfterProcess(TMainForm& form, TData& data)
{
    return [&form, &data] {
        data.DisconnectFromAdmin();
        form.SetStatusText(0, {});
    };
}

} // namespace app::frmmain
