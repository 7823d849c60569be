// The main window's step over several chosen files, and what it says when one stops it.
#include "app/ui/frmMainPrivate.h"

#include "app/ui/LogView.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

namespace app::frmmain {

namespace {

// A file's read says what it did not write as if the file were the run; among several,
// that is said of the file.
QString saidOfTheFile(QString aText, const QString& aFile)
{
    const QString file = QuotedFileNames({aFile}).constFirst();
    aText.replace(QString::fromUtf8("Ingen kund har uppdaterats"),
                  QString::fromUtf8("Ingen kund har uppdaterats från filen %1").arg(file));
    aText.replace(QString::fromUtf8("Ingen inbetalning har bokförts"),
                  QString::fromUtf8("Ingen inbetalning från filen %1 har bokförts").arg(file));
    return aText;
}

} // namespace

int stepThroughChosenFiles(TMainForm& form, TData& data, const QStringList& aFiles, const TChosenFilesRoad& aRoad,
                           const std::function<bool(const QString&)>& aStep)
{
    QStringList whole, notWhole;
    for (qsizetype i = 0; i < aFiles.size(); ++i) {
        const int rowsBefore = form.LogView()->RowCount();
        try {
            (aStep(aFiles[i]) ? whole : notWhole) << aFiles[i];
        } catch (const platform::EShownError&) {
            throw;
        } catch (const std::exception& e) {
            if (aFiles.size() == 1)
                throw;
            const auto* known = dynamic_cast<const platform::Exception*>(&e);
            const QString error = known ? known->message() : QString::fromLocal8Bit(e.what());
            const QString text = platform::Format(aRoad.stop, {QFileInfo(aFiles[i]).fileName(),
                                                               saidOfTheFile(error, aFiles[i])})
                                 + QStringLiteral("\r\n")
                                 + (FilesSentence(whole, aRoad.whole) + FilesSentence(notWhole, aRoad.notWhole)
                                    + FilesSentence(aFiles.mid(i + 1), QString::fromUtf8("har inte lästs")))
                                       .trimmed();
            // The row the error wrote, when it is the last, gives way to the text that
            // names the file.
            const TLogView& log = *form.LogView();
            const QString last = log.RowCount() > rowsBefore ? log.MessageText(log.RowCount() - 1) : QString();
            const bool logged = dynamic_cast<const platform::ELoggedError*>(&e) != nullptr;
            data.DoLogMessage(kLogError, logged && !last.isEmpty() && LogRowText(error).endsWith(last),
                              QStringLiteral("%s"), {text});
            throw platform::ELoggedError(text);
        }
    }
    return int(notWhole.size());
}

} // namespace app::frmmain
