#pragma once
// Every question and error box of the system: Swedish caption and button texts, an
// optional check box, a chosen default button and the beep of its type.
#include "platform/DialogService.h"

#include <QString>

namespace foundation {

using platform::MsgDlgButtons;
using platform::MsgDlgBtn;
using platform::MsgDlgType;

// The box as it would be shown, not yet shown.
platform::MessageRequest CreateSvMessageDialog(const QString& msg, MsgDlgType type, MsgDlgButtons buttons,
                                               MsgDlgBtn defaultButton);

// The caption of a box of the type ("Varning", "Fel", ...); custom boxes use the
// application's title.
QString SvCaption(MsgDlgType type);
// The Swedish text of a button ("&Ja", "Avbryt", ...).
QString SvButtonText(MsgDlgBtn b);

int SvMessageDlgCheck(const QString& msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx,
                      MsgDlgBtn defaultButton, const QString& checkText, bool checkedInitially, bool& checked);
int SvMessageDlgDefButton(const QString& msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx,
                          MsgDlgBtn defaultButton);
int SvMessageDlg(const QString& msg, MsgDlgType type, MsgDlgButtons buttons, int helpCtx);

} // namespace foundation
