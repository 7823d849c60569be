/*
 * Runs TFileDialog through the dialog service and remembers the folder and name of the last
 * choice, so the next opening can start there. On every Execute, QtFileFilter turns the
 * pipe-separated filter into the service's ";;" form.
 */
#include "app/data/FileDialog.h"

#include "platform/DialogService.h"
#include "foundation/WinUtil.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace app {

TFileDialog::TFileDialog(TKind Kind, QString Filter, QString DefaultExt)
    : Kind(Kind), Filter(std::move(Filter)), DefaultExt(std::move(DefaultExt))
{
}

bool TFileDialog::Execute()
{
    platform::FileRequest r;
    r.kind = Kind == fdSave ? platform::FileRequest::Save
             : Kind == fdOpenMany ? platform::FileRequest::OpenMany : platform::FileRequest::Open;
    r.caption = Title;
    r.folder = !InitialDir.isEmpty() ? InitialDir : !FLastFolder.isEmpty() ? FLastFolder : foundation::GetPersonalFolder();
    // A name that Execute itself stored is recognised by comparing it with FChosen.
    r.fileName = FileName == FChosen ? QString() : FileName;
    r.filter = QtFileFilter(Filter);
    r.defaultExt = DefaultExt;
    QStringList chosen = platform::dialogService().files(r);
    if (chosen.isEmpty())
        return false;
    // A single-file kind keeps only the first path, should the service return more.
    if (Kind != fdOpenMany)
        chosen = chosen.mid(0, 1);
    // For example "rapport" with DefaultExt "txt" becomes "rapport.txt"; a name that already has a
    // suffix is kept as it is.
    if (Kind == fdSave && !DefaultExt.isEmpty() && QFileInfo(chosen.first()).suffix().isEmpty())
        chosen.first() += QLatin1Char('.') + DefaultExt;
    Files = chosen;
    FileName = chosen.first();
    FChosen = FileName;
    FLastFolder = QFileInfo(FileName).absolutePath();
    return true;
}

QString QtFileFilter(const QString& Filter)
{
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts go in pairs, so an odd last part has no patterns and is dropped: "Textfil
    // (*.txt)|*.txt|Alla filer (*.*)|*.*" gives "Textfil (*.txt);;Alla filer (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        QString description = parts.at(i);
        // A pattern list already written at the end of the description is removed, so it is not
        // shown twice.
        description.remove(trailingPatterns);
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QLatin1String(";;"));
}

TFileDialog NewOpenAutoGiroDialog()
{
    return TFileDialog(TFileDialog::fdOpenMany,
                       QStringLiteral("AutoGiro-filer (*.bgc, *.txt, *.ut, *.out)|*.bgc;*.txt;*.ut;*.out|"
                                      "Alla filer (*.*)|*.*"));
}

} // namespace app
