/*
 * Routes every message, input and file question through one process-wide service. dialogService()
 * returns whichever service setDialogService last installed; until then it is a headless one
 * created on first use. The headless service takes each answer from the request itself through
 * DefaultAnswer and logs the question with that answer. The scripted service pops prepared answers
 * from its queues and records each request in its public vectors. When a queue is empty it falls
 * back to the same defaults.
 */
#include "platform/DialogService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QTimer>

namespace platform {

int ModalResultOf(MsgDlgBtn b)
{
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
    }
    return mrNone;
}

MessageAnswer DefaultAnswer(const MessageRequest& r)
{
    MessageAnswer a;
    a.checkBoxChecked = r.checkBoxChecked;
    // A default button counts only when its bit is among buttons; otherwise the loop takes the
    // lowest set bit in enum order, so Yes|No with default Cancel answers mrYes, and a box with no
    // buttons answers mrNone.
    if (r.defaultButton && (r.buttons & Btn(*r.defaultButton))) {
        a.modalResult = ModalResultOf(*r.defaultButton);
        return a;
    }
    for (int b = mbYes; b <= mbClose; ++b)
        if (r.buttons & Btn(MsgDlgBtn(b))) {
            a.modalResult = ModalResultOf(MsgDlgBtn(b));
            return a;
        }
    return a;
}

namespace {
std::shared_ptr<DialogService>& current()
{
    // Built on first use, so a process that never installs a service still answers without a
    // display.
    static std::shared_ptr<DialogService> s = std::make_shared<HeadlessDialogService>();
    return s;
}

QString buttonName(const MessageRequest& r, int modal)
{
    // Logs the caption of the first custom text whose button maps to the chosen result, with '&'
    // marks removed, so "&Ja" logs as "Ja"; with no matching text the bare number is logged, e.g.
    // 6 for mrYes.
    for (const auto& [b, text] : r.buttonTexts)
        if (ModalResultOf(b) == modal)
            return QString(text).remove(QLatin1Char('&'));
    return QString::number(modal);
}
} // namespace

DialogService& dialogService() { return *current(); }

void setDialogService(std::shared_ptr<DialogService> service)
{
    current() = service ? std::move(service) : std::make_shared<HeadlessDialogService>();
}

HeadlessDialogService::HeadlessDialogService(std::function<void(const QString&)> log) : m_log(std::move(log)) {}

void HeadlessDialogService::write(const QString& line)
{
    if (m_log)
        m_log(line);
    else
        qInfo().noquote() << line;
}

MessageAnswer HeadlessDialogService::message(const MessageRequest& r)
{
    const MessageAnswer a = DefaultAnswer(r);
    write(QStringLiteral("[%1] %2 -> %3").arg(r.caption, r.text, buttonName(r, a.modalResult)));
    return a;
}

std::optional<QString> HeadlessDialogService::input(const InputRequest& r)
{
    // A password is logged as empty, but the proposed value is still returned, so headless input
    // never cancels.
    write(QStringLiteral("[%1] %2 -> \"%3\"").arg(r.caption, r.prompt, r.password ? QString() : r.value));
    return r.value;
}

QStringList HeadlessDialogService::files(const FileRequest& r)
{
    // A script names the files a run without a display is to read.
    QStringList named;
    for (const QString& line : qEnvironmentVariable("AGX_DIALOG_FILES").split(QLatin1Char('\n')))
        if (const QString path = line.trimmed(); !path.isEmpty())
            named << path;
    // Without a caption of its own the dialog shows Qt's.
    const QString caption = !r.caption.isEmpty() ? r.caption
                            : r.kind == FileRequest::Save ? QCoreApplication::translate("QFileDialog", "Save As")
                            : r.kind == FileRequest::Folder ? QCoreApplication::translate("QFileDialog", "Find Directory")
                                                              : QCoreApplication::translate("QFileDialog", "Open");
    if (named.isEmpty()) {
        write(QStringLiteral("[%1] -> (avbrutet)").arg(caption));
        return {};
    }
    // Only a several-files dialog gets the whole list; Open, Save and Folder get the first path.
    if (r.kind != FileRequest::OpenMany)
        named = named.mid(0, 1);
    write(QStringLiteral("[%1] -> %2").arg(caption, named.join(QStringLiteral(", "))));
    return named;
}

MessageAnswer ScriptedDialogService::message(const MessageRequest& r)
{
    messages.push_back(r);
    if (m_messages.empty())
        return DefaultAnswer(r);
    MessageAnswer a = m_messages.front();
    m_messages.pop_front();
    // Without a check box in the request the queued check state gives way to the request's own.
    if (r.checkBoxText.isEmpty())
        a.checkBoxChecked = r.checkBoxChecked;
    return a;
}

std::optional<QString> ScriptedDialogService::input(const InputRequest& r)
{
    inputs.push_back(r);
    // An empty queue accepts the proposed value, as the headless service does.
    if (m_inputs.empty())
        return r.value;
    const auto [answered, value] = m_inputs.front();
    m_inputs.pop_front();
    if (!answered)
        return std::nullopt;
    return value;
}

QStringList ScriptedDialogService::files(const FileRequest& r)
{
    fileRequests.push_back(r);
    if (m_files.empty())
        return {};
    auto v = m_files.front();
    m_files.pop_front();
    return v;
}

namespace {
// The stop is posted, so that it reaches the caller inside its wait, never after it.
class ScriptedWaiting : public Waiting {
public:
    ScriptedWaiting(bool stopped, std::function<void()> onStop)
    {
        // The posted call is bound to m_context, so destroying the Waiting before the caller's
        // loop runs drops onStop unfired.
        if (stopped)
            QTimer::singleShot(0, &m_context, std::move(onStop));
    }

private:
    QObject m_context;
};
} // namespace

std::unique_ptr<Waiting> ScriptedDialogService::beginWait(const WaitRequest& r, std::function<void()> onStop)
{
    waits.push_back(r);
    bool stopped = false;
    if (!m_waits.empty()) {
        stopped = m_waits.front();
        m_waits.pop_front();
    }
    return std::make_unique<ScriptedWaiting>(stopped, std::move(onStop));
}

} // namespace platform
