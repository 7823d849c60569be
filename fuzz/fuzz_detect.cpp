// File-type detection over any bytes: the lines overload, the file overload and
// FileContains must agree, and only a Dibs export may lose lines.
#include "FuzzCommon.h"

#include "engine/BGCUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    bgc::TBankGiroObject engine;
    QStringList lines = agxfuzz::Lines(bytes);
    const qsizetype before = lines.size();
    const bgc::TAGSrcFileType type = engine.DetermineFileFormat(lines);
    if (type != bgc::sftDibs && lines.size() != before)
        agxfuzz::Broken("detection removed lines of a file that is no Dibs export");

    const QString file = agxfuzz::ScratchFile(bytes);
    if (engine.DetermineFileFormat(file) != type)
        agxfuzz::Broken("a file and its lines are detected as different types");
    const bgc::TAGFileContains contains = engine.FileContains(file);
    if (engine.Filtyp() != type)
        agxfuzz::Broken("FileContains left another type than detection gives");
    if (int(contains) < 0 || int(contains) >= int(bgc::AGFileContainsText.size()))
        agxfuzz::Broken("FileContains answered a value without a caption");
    return 0;
}
