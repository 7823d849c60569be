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

// What a road that takes several chosen files at once through one step says of them when
// one stops the run: the stop ("Filen \"%s\" kunde inte läsas in: %s", the file and the
// error), and what the files before it were, after "Filen %s" or "Filerna %s": done whole
// by the step ("har lästs in helt före den"; of a check made before any file is read,
// "har kontrollerats före den men inte lästs in"), or done and not whole, as the log tells
// ("har lästs in före den men ...").
struct TChosenFilesRoad {
    QString stop;
    QString whole;
    QString notWhole;
};

inline const QString kFileNotRead = QString::fromUtf8("Filen \"%s\" kunde inte läsas in: %s");
inline const QString kReadWholeBefore = QString::fromUtf8("har lästs in helt före den");

// Takes each of aFiles in turn through aStep (a read, a conversion, or a check of every
// file before any is read; true: the step did the file whole) and gives how many it did
// not do whole. An error that stops one of several files stops the run there and is
// raised again naming that file, saying of that file, not of the run, what its text says
// was not written, and what became of the files before it (done whole or not) and that
// the files after it were not read; the log's row of the error becomes that text. A
// single file's error is raised as it is.
int stepThroughChosenFiles(TMainForm& form, TData& data, const QStringList& aFiles, const TChosenFilesRoad& aRoad,
                           const std::function<bool(const QString&)>& aStep);

} // namespace app::frmmain
