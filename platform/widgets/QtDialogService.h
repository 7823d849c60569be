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
    // A window-modal box with "Avbryt": the button, Esc and closing it stop the wait.
    std::unique_ptr<Waiting> beginWait(const WaitRequest& r, std::function<void()> onStop) override;
    bool interactive() const override { return true; }
};

// Installs QtDialogService when the process has a display, the headless one otherwise.
void InstallDialogServiceForPlatform();

} // namespace platform
