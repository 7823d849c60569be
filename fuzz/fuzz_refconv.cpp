// Reference conversion over any lines: every line stays, and the handler's answer lands
// in its field only.
#include "FuzzCommon.h"

#include "engine/BGCUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    bgc::TBankGiroObject engine;
    engine.setOnLogMsg([](int, bool, const QString&, const platform::FmtArgs&) {});
    engine.setOnConvertRefNo([](bgc::TAGSrcFileType, QString& ref, bgc::TAGConvertResult& result) {
        // Even-length references count as invoices and odd-length ones as order numbers without an
        // invoice, so both answers are exercised.
        result = ref.size() % 2 == 0 ? bgc::crInvoice : bgc::crOrderNoNoInvoice;
        // A reference whose length divides by five grows fourfold, for example from 5 to 20
        // characters; any other becomes "4711".
        ref = ref.size() % 5 == 0 ? ref.repeated(4) : QStringLiteral("4711");
    });
    QStringList lines = agxfuzz::Lines(bytes);
    const QStringList source = lines;
    try {
        engine.ConvertReferences(lines);
    } catch (const platform::Exception&) {
        return 0;
    }
    if (lines.size() != source.size())
        agxfuzz::Broken("reference conversion changed the number of lines");
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].size() < source[i].size() || lines[i].size() > std::max<qsizetype>(source[i].size(), 53))
            agxfuzz::Broken("reference conversion wrote outside the reference field");
    return 0;
}
