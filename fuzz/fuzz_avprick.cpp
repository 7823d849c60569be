// Conversion to the automatic-reconciliation file over any lines: it either fails with
// the system's own exception or gives 80-column records ending in one end record.
#include "FuzzCommon.h"

#include "engine/BGCUtil.h"
#include "platform/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    bgc::TBankGiroObject engine;
    QStringList lines = agxfuzz::Lines(bytes);
    const bool adjust = size > 0 && (data[0] & 1);
    const double displacement = size > 0 && (data[0] & 2) ? -3.0 : 0.0;
    // References become long texts now and then, to be cut at their field.
    auto convert = [](bgc::TAGSrcFileType, QString& ref, bgc::TAGConvertResult& result) {
        result = ref.size() % 3 == 0 ? bgc::crInvoice : bgc::crNotFound;
        if (result == bgc::crInvoice)
            ref = ref.repeated(3);
    };
    try {
        engine.ConvertToAvprick(lines, QStringLiteral("5050-1055"),
                                {.AdjustPayDate = adjust,
                                 .AdjustPayDateWith = displacement,
                                 .AskForDateProc = agxfuzz::AskDate,
                                 .LogMsgProc = agxfuzz::CheckedLog,
                                 .ConvertRefNoProc = convert});
    } catch (const platform::Exception&) {
        return 0;
    }
    if (lines.isEmpty() && engine.Filtyp() != bgc::sftDibs && engine.Filtyp() != bgc::sftKlarna)
        agxfuzz::Broken("a conversion without an end record");
    for (const QString& line : std::as_const(lines))
        if (line.size() != bgc::kRecordWidth)
            agxfuzz::Broken("the conversion wrote a line that is no 80-column record");
    return 0;
}
