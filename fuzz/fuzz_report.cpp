// Payment-report reading (and the Dibs and Klarna readers behind the same loop) over any
// lines. A file that cannot be read must fail with the system's own exception; the log
// messages must match their arguments.
#include "FuzzCommon.h"

#include "engine/BGCUtil.h"
#include "platform/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    bgc::TBankGiroObject engine;
    QStringList lines = agxfuzz::Lines(bytes);
    // The first byte picks the date adjustment, so that both roads are taken.
    const bool adjust = size > 0 && (data[0] & 1);
    const double displacement = size > 0 && (data[0] & 2) ? 2.0 : 0.0;
    auto convert = [](bgc::TAGSrcFileType, QString& ref, bgc::TAGConvertResult& result) {
        const QString t = ref.trimmed();
        bool ok = false;
        t.toInt(&ok);
        result = ok ? bgc::crInvoice : bgc::crNotFound;
        if (ok)
            ref = t;
    };
    try {
        engine.FLasInBGCRapport(lines, {.AdjustPayDate = adjust,
                                        .AdjustPayDateWith = displacement,
                                        .AskForDateProc = agxfuzz::AskDate,
                                        .LogMsgProc = agxfuzz::CheckedLog,
                                        .ConvertRefNoProc = convert});
    } catch (const platform::Exception&) {
        return 0;
    }
    for (const QString& line : std::as_const(lines))
        if (line.size() != bgc::kRecordWidth)
            agxfuzz::Broken("the read left a line that is no 80-column record");
    return 0;
}
