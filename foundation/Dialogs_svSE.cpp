/*
 * Builds message boxes with Swedish texts as MessageRequest values and hands them to
 * dialogService(). CreateSvMessageDialog fills the caption, texts and default button.
 * SvMessageDlgCheck adds the optional check box, beeps and shows the box, and the two shorter
 * functions call it with fewer choices.
 */
#include "foundation/Dialogs_svSE.h"

#include <QCoreApplication>

namespace foundation {

using namespace platform;

QString SvCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::mtWarning: return QStringLiteral("Varning");
    case MsgDlgType::mtError: return QStringLiteral("Fel");
    case MsgDlgType::mtInformation: return QStringLiteral("Information");
    case MsgDlgType::mtConfirmation: return QStringLiteral("bekräfta");
    case MsgDlgType::mtCustom: return QCoreApplication::applicationName();
    }
    // Reached only for a value outside the listed types.
    return {};
}

QString SvButtonText(MsgDlgBtn b)
{
    switch (b) {
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Avbryt");
    case mbAbort: return QStringLiteral("&Avbryt");
    case mbRetry: return QStringLiteral("&Försök igen");
    case mbIgnore: return QStringLiteral("&Ignorera");
    case mbYes: return QStringLiteral("&Ja");
    case mbNo: return QStringLiteral("&Nej");
    case mbNoToAll: return QStringLiteral("N&ej till alla");
    case mbYesToAll: return QStringLiteral("Ja till &alla");
    case mbAll: return QStringLiteral("&All");
    case mbHelp: return QStringLiteral("&Help");
    case mbClose: return QStringLiteral("&Close");
    }
    return {};
}

MessageRequest CreateSvMessageDialog(const QString& msg, MsgDlgType type, MsgDlgButtons buttons,
                                     MsgDlgBtn defaultButton)
{
    MessageRequest r;
    r.caption = SvCaption(type);
    r.text = msg;
    r.type = type;
    r.buttons = buttons;
    // A default button that is not among the buttons shown is not set, so the request keeps its
    // own default.
    if (buttons & Btn(defaultButton))
        r.defaultButton = defaultButton;
    // Walks the button values from mbYes to mbClose in enum order, giving a Swedish text to each
    // one present in buttons.
    for (int b = mbYes; b <= mbClose; ++b)
        if (buttons & Btn(MsgDlgBtn(b)))
            r.buttonTexts.emplace_back(MsgDlgBtn(b), SvButtonText(MsgDlgBtn(b)));
    return r;
}

int SvMessageDlgCheck(const QString& msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx,
                      MsgDlgBtn defaultButton, const QString& checkText, bool checkedInitially, bool& checked)
{
    MessageRequest r = CreateSvMessageDialog(msg, type, buttons, defaultButton);
    r.helpContext = helpCtx;
    if (!checkText.isEmpty()) {
        r.checkBoxText = checkText;
        r.checkBoxChecked = checkedInitially;
    }
    dialogService().beep(type);
    const MessageAnswer a = dialogService().message(r);
    // Without a check-box text, the caller's checked is left untouched.
    if (!checkText.isEmpty())
        checked = a.checkBoxChecked;
    return a.modalResult;
}

int SvMessageDlgDefButton(const QString& msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx,
                          MsgDlgBtn defaultButton)
{
    // A throwaway target, since SvMessageDlgCheck never writes it when the check text is empty.
    bool unused = false;
    return SvMessageDlgCheck(msg, type, buttons, helpCtx, defaultButton, QString(), false, unused);
}

int SvMessageDlg(const QString& msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx)
{
    // mbYes becomes the default only when buttons includes it; otherwise the request keeps its own
    // default.
    return SvMessageDlgDefButton(msg, type, buttons, helpCtx, mbYes);
}

} // namespace foundation
