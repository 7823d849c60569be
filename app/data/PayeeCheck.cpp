/*
 * Guards the reading of Bankgirot mandate files against files made out for another payee.
 * CheckMandateFilePayee first lets the whole-file check refuse a malformed file, then takes the
 * payees the lines name. CheckMandatePayees compares them, as normalised bankgiro text, with the
 * company's "BankGironr" setting. If any differ, it asks the user once through ReadForOtherPayee.
 * On anything but Yes, it hands a refusal naming both numbers to RapporteraFel.
 */
#include "app/data/PayeeCheck.h"

#include "app/data/dmMain.h"
#include "engine/BGCReportCheck.h"
#include "foundation/Dialogs_svSE.h"
#include "foundation/StrUtil.h"
#include "platform/DialogService.h"

#include <QFileInfo>

namespace app {

// Each number passes through bgc::BankgiroText before comparison. A number seen twice is listed
// once, and an empty setting gives an empty list whatever the file names.
QStringList OtherPayees(const QStringList& aTheirs, const QString& aOurs)
{
    const QString ours = bgc::BankgiroText(aOurs);
    QStringList others;
    for (const QString& number : aTheirs) {
        const QString theirs = bgc::BankgiroText(number);
        if (!ours.isEmpty() && !theirs.isEmpty() && theirs != ours && !others.contains(theirs))
            others << theirs;
    }
    return others;
}

bool ReadForOtherPayee(TData& aData, const QString& aQuestion, const QString& aReadAnyway)
{
    // No is the default button, so any answer other than Yes, such as closing the dialog, refuses
    // the file.
    if (foundation::SvMessageDlgDefButton(aQuestion, platform::MsgDlgType::mtWarning,
                                          platform::Buttons(platform::mbYes, platform::mbNo), 0, platform::mbNo)
        != platform::mrYes)
        return false;
    // The text goes in as an argument to "%s", so any percent sign in it is not read as a format.
    aData.DoLogMessage(kLogWarning, false, QStringLiteral("%s"), {aReadAnyway});
    return true;
}

void CheckMandateFilePayee(TData& aData, const QString& aFile, const QStringList& aLines, bool aInetbank)
{
    bgc::TMandateFile file;
    // A file the whole-file check refuses is returned without asking, and the read refuses it
    // later.
    if (aInetbank ? bgc::CheckInetbankFile(aLines).has_value()
                  : bgc::CheckMandateFile(aLines, bgc::agvAutogiro2009, file).has_value())
        return;
    CheckMandatePayees(aData, aFile, bgc::MandateFilePayees(aLines));
}

void CheckMandatePayees(TData& aData, const QString& aFile, const QStringList& aPayees, const QString& aOthers)
{
    const QStringList others = OtherPayees(aPayees,
                                           aData.AutoGiroInstallningar()->FieldByName(QStringLiteral("BankGironr"))->AsString());
    if (others.isEmpty())
        return;
    const QString theirs = foundation::ListText(others);
    const QString ours = bgc::BankgiroText(
        aData.AutoGiroInstallningar()->FieldByName(QStringLiteral("BankGironr"))->AsString());
    const QString name = QFileInfo(aFile).fileName();
    // The question names the full path, while the log line and the refusal name only the file
    // name.
    const QString question = platform::Format(
        QString::fromUtf8("Filen \"%s\" har medgivanden för bankgironummer %s, men \"Vårt Bankgironr\" i "
                          "inställningarna är %s. Filen kan höra till ett annat företag, och dess medgivanden skulle "
                          "då föras in på det här företagets kunder med samma nummer.\r\n\r\nVill du ändå läsa in "
                          "filen?"),
        {aFile, theirs, ours});
    if (ReadForOtherPayee(aData, question,
                          platform::Format(QString::fromUtf8("Filen \"%s\" för bankgironummer %s läses in trots att "
                                                             "\"Vårt Bankgironr\" är %s."),
                                           {name, theirs, ours})))
        return;
    QString refusal = QString::fromUtf8("Filen \"%s\" har medgivanden för bankgironummer %s, inte för \"Vårt "
                                        "Bankgironr\" %s. Den har inte lästs in och ligger kvar.");
    platform::FmtArgs args = {name, theirs, ours};
    // aOthers goes on a line of its own only when the caller gave it.
    if (!aOthers.isEmpty()) {
        refusal += QStringLiteral("\r\n%s");
        args.push_back(aOthers);
    }
    aData.RapporteraFel(refusal, args);
}

} // namespace app
