#pragma once
#include "platform/DialogService.h"

namespace platform {

// The real dialogs, for a process with a display.
class QtDialogService : public DialogService {
public:
    MessageAnswer message(const MessageRequest& r) override;
    std::optional<QString> input(const InputRequest& r) override;
    QStringList files(const FileRequest& r) override;
    void beep(MsgDlgType t) override;
    bool interactive() const override { return true; }
};

// Installs QtDialogService when the process has a display, the headless one otherwise.
void InstallDialogServiceForPlatform();

} // namespace platform
