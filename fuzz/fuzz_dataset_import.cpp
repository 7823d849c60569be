// The delimited-text import: into a data set built from the header, and into an open
// data set of typed fields whose conversions may refuse a value with the system's
// exception, never otherwise.
#include "FuzzCommon.h"

#include "foundation/DataSetIE.h"
#include "platform/DataSet.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the delimiter and whether there is a header line.
    static const QChar delimiters[] = {u'\t', u';', u',', u'|'};
    const QChar delimiter = delimiters[data[0] & 3];
    const bool hasHeader = data[0] & 4;
    const QStringList lines = agxfuzz::Lines(agxfuzz::Bytes(data + 1, size - 1));

    auto fromHeader = std::make_unique<platform::TClientDataSet>();
    try {
        foundation::LoadDataSetFromStrings(fromHeader.get(), lines, delimiter, hasHeader);
    } catch (const platform::Exception&) {
    }

    auto typed = std::make_unique<platform::TClientDataSet>();
    typed->AddField(QStringLiteral("Namn"), platform::ftString, 20);
    typed->AddField(QStringLiteral("Idx"), platform::ftInteger);
    typed->AddField(QStringLiteral("Stort"), platform::ftLargeint);
    typed->AddField(QStringLiteral("Aktiv"), platform::ftBoolean);
    typed->AddField(QStringLiteral("Belopp"), platform::ftCurrency);
    typed->AddField(QStringLiteral("Datum"), platform::ftDate);
    typed->AddField(QStringLiteral("Tid"), platform::ftDateTime);
    typed->AddField(QStringLiteral("Text"), platform::ftMemo);
    typed->CreateDataSet();
    try {
        foundation::LoadDataSetFromStrings(typed.get(), lines, delimiter, hasHeader);
    } catch (const platform::Exception&) {
    }
    // What was taken in can be written out again.
    QStringList out;
    try {
        foundation::SaveDataSetToStrings(*typed, out, delimiter, true);
    } catch (const platform::Exception&) {
        agxfuzz::Broken("a data set that took its values in cannot write them out");
    }
    return 0;
}
