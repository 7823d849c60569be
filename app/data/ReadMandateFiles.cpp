#include "app/data/ReadMandateFiles.h"

#include "app/data/FileJournal.h"
#include "app/data/dmMain.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

namespace app {

namespace {

// Fields of a line, separated by tabs: the content, the time, the company, the name.
constexpr char kSeparator = '\t';

} // namespace

QString ReadMandateFilesList(const QString& aFilesRoot)
{
    return aFilesRoot + QString::fromUtf8("Inlästa medgivandefiler.txt");
}

std::optional<TEarlierRead> EarlierMandateRead(const TData& aData, const QString& aList, const QByteArray& aIdentity)
{
    if (!QFileInfo::exists(aList))
        return std::nullopt;
    TJournalReader list(aList, [](const QString& aJournal, const QString& aWhy) {
        throw platform::Exception(
            platform::Format(QString::fromUtf8("Filen \"%s\" kan inte läsas: %s"), {aJournal, aWhy}));
    });
    std::optional<TEarlierRead> last;
    while (!list.AtEnd()) {
        const QList<QByteArray> fields = list.Next({}).split(kSeparator);
        if (fields.size() < 4 || fields.at(0) != aIdentity
            || !aData.IsCompanyFolder(QString::fromUtf8(fields.at(2))))
            continue;
        last = TEarlierRead{QString::fromUtf8(fields.at(1)), QString::fromUtf8(fields.at(3))};
    }
    return last;
}

void RecordMandateRead(const TData& aData, const QString& aList, const QByteArray& aIdentity, const QString& aFile)
{
    QString name = QFileInfo(aFile).fileName();
    name.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char(kSeparator), QLatin1Char(' '));
    AppendJournal(aList, aIdentity + kSeparator
                             + platform::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), platform::Now()).toUtf8()
                             + kSeparator + aData.CompanyRecord().toUtf8() + kSeparator + name.toUtf8() + '\n');
}

} // namespace app
