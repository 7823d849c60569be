// Mandate answers (both layouts) and mandate-register extracts (both layouts) read as the
// answer process reads them, without a company: the whole-file check, then the records
// matched to no customer. A file the check lets through must hold only records whose
// numbers are numbers; a file it stops must leave nothing pending.
#include "FuzzCommon.h"

#include "engine/BGCAdkBankGiro.h"
#include "engine/BGCReportCheck.h"

namespace {

bool DigitsOrBlank(const QString& s)
{
    const QString t = s.trimmed();
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return t.isEmpty() || t.size() == s.size();
}

bool AllDigits(const QString& s) { return !s.isEmpty() && DigitsOrBlank(s) && s.trimmed().size() == s.size(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    const QStringList lines = agxfuzz::Lines(bytes);
    // The first byte picks the "Ag layout" setting, which must not decide an extract's layout.
    const bgc::TAGFileLayoutVersion setting = size > 0 && (data[0] & 1) ? bgc::agvAutogiro2009 : bgc::agvAutogiro;

    bgc::TMandateFile file;
    const bool passes = !bgc::CheckMandateFile(lines, setting, file).has_value();
    if (passes) {
        for (const QString& line : lines) {
            // What the reader takes for a record: two digits first (blank lines, an
            // end-of-file mark, are passed over).
            if (line.size() < 2 || !line[0].isDigit() || !line[1].isDigit())
                continue;
            if (file.extract) {
                const bgc::TFMedgivandeutdrag u = bgc::ReadMedgivandeutdrag(line, file.layout);
                if (!AllDigits(u.betalarnummer) || !DigitsOrBlank(u.kontonummer) || !DigitsOrBlank(u.personorgnr))
                    agxfuzz::Broken("an extract record let through holds a number that is none");
            } else if (line.startsWith(QLatin1String("73")) || line.startsWith(QLatin1String("03"))) {
                const bgc::TFMedgivandesvarTK73 a = bgc::ReadMedgivandesvar(line);
                if (!AllDigits(a.kommentarskod) || a.kommentarskod.size() != 2 || !AllDigits(a.betalarnummer))
                    agxfuzz::Broken("an answer let through has a comment code or payer number that is none");
            }
        }
    }

    bgc::TAdkBankGiro engine(nullptr);
    engine.setFileLayoutVersion(setting);
    engine.setOnLogMsg(agxfuzz::CheckedLog);
    QStringList rader = lines;
    try {
        const int read = engine.FLasInMedgivandesvar(rader);
        if (!lines.isEmpty() && !passes)
            agxfuzz::Broken("a file the check stops was read");
        if (read != int(file.records))
            agxfuzz::Broken("the read counted other records than the check");
    } catch (const platform::Exception&) {
        if (passes)
            agxfuzz::Broken("a file the check lets through was stopped");
    }
    if (engine.PendingAnswers() != 0)
        agxfuzz::Broken("answers were left pending");
    return 0;
}
