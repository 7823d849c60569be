#pragma once
// Every message box, input box and file dialog of the system goes through one service:
// Qt dialogs in the window, a scripted answerer in tests, and without a display an
// answerer that logs the question and takes the default, so no process ever hangs.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

enum class MsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Buttons in the order a box shows them.
enum MsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons Btn(MsgDlgBtn b) { return 1u << unsigned(b); }
template <typename... B>
constexpr MsgDlgButtons Buttons(B... b) { return (Btn(b) | ...); }

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                   mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11 };

// The modal result of a button (Help closes nothing: 0).
int ModalResultOf(MsgDlgBtn b);

struct MessageRequest {
    QString caption;
    QString text;
    MsgDlgType type = MsgDlgType::mtInformation;
    MsgDlgButtons buttons = Btn(mbOK);
    std::optional<MsgDlgBtn> defaultButton;     // only when it is among the buttons
    int helpContext = 0;
    QString checkBoxText;                       // empty: no check box
    bool checkBoxChecked = false;
    std::vector<std::pair<MsgDlgBtn, QString>> buttonTexts; // in show order
};

struct MessageAnswer {
    int modalResult = mrNone;
    bool checkBoxChecked = false;
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString value;
    bool password = false;
};

// A wait for something outside the program (a server's answer) that the user may stop.
struct WaitRequest {
    QString text;
};

// The waiting state is shown for as long as this lives.
class Waiting {
public:
    virtual ~Waiting() = default;
};

struct FileRequest {
    enum Kind { Open, OpenMany, Save, Folder };
    Kind kind = Open;
    QString caption;
    QString folder;       // where the dialog opens
    QString fileName;     // the name proposed in it; a full name opens in its own folder
    QString filter;       // "Textfiler (*.txt);;Alla filer (*)"
    QString defaultExt;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageAnswer message(const MessageRequest& r) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> input(const InputRequest& r) = 0;
    // Empty when the user cancels.
    virtual QStringList files(const FileRequest& r) = 0;
    virtual void beep(MsgDlgType) {}
    // Shows the waiting state while the caller runs its own event loop; onStop is then
    // called from that loop when the user stops the wait. Empty when nothing is shown and
    // nobody can stop it: the caller must then keep user input away from the windows.
    virtual std::unique_ptr<Waiting> beginWait(const WaitRequest&, std::function<void()> onStop)
    {
        (void)onStop;
        return nullptr;
    }
    // Whether a person can answer: processes without one must not wait for input.
    virtual bool interactive() const { return false; }
};

DialogService& dialogService();
// Installs a service; an empty pointer restores the default-taking one.
void setDialogService(std::shared_ptr<DialogService> service);

// The answer a box gives when nobody is there to click: its default button, else
// the first button it shows.
MessageAnswer DefaultAnswer(const MessageRequest& r);

// Without a display: writes every question and its taken default to the log sink. A
// file dialog is cancelled, unless the environment names files for it: AGX_DIALOG_FILES,
// one path a line, answers a dialog of several files with all of them, any other with
// the first.
class HeadlessDialogService : public DialogService {
public:
    explicit HeadlessDialogService(std::function<void(const QString&)> log = {});
    MessageAnswer message(const MessageRequest& r) override;
    std::optional<QString> input(const InputRequest& r) override;
    QStringList files(const FileRequest& r) override;

private:
    void write(const QString& line);
    std::function<void(const QString&)> m_log;
};

// For tests: answers from a queue, records every request. An empty queue answers as
// the headless service does.
class ScriptedDialogService : public DialogService {
public:
    void pushMessage(int modalResult, bool checked = false) { m_messages.push_back({modalResult, checked}); }
    void pushInput(std::optional<QString> v) { m_inputs.push_back({v.has_value(), v.value_or(QString())}); }
    void pushFiles(QStringList f) { m_files.push_back(std::move(f)); }
    // Whether the user stops the next wait (as soon as the caller's event loop runs).
    void pushWait(bool stopped) { m_waits.push_back(stopped); }

    MessageAnswer message(const MessageRequest& r) override;
    std::optional<QString> input(const InputRequest& r) override;
    QStringList files(const FileRequest& r) override;
    void beep(MsgDlgType t) override { beeps.push_back(t); }
    std::unique_ptr<Waiting> beginWait(const WaitRequest& r, std::function<void()> onStop) override;

    std::vector<MessageRequest> messages;
    std::vector<InputRequest> inputs;
    std::vector<FileRequest> fileRequests;
    std::vector<MsgDlgType> beeps;
    std::vector<WaitRequest> waits;

private:
    std::deque<MessageAnswer> m_messages;
    std::deque<bool> m_waits;
    std::deque<std::pair<bool, QString>> m_inputs; // (answered, value)
    std::deque<QStringList> m_files;
};

} // namespace platform
