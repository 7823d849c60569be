// Internet-bank mandate files turned into the XML mandate document: a file that is stopped
// puts nothing into the document; one that is read gives one mandate element per TK 52,
// but for those left out (no payer number), each named.
#include "FuzzCommon.h"

#include "engine/BGCAdkBankGiro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = agxfuzz::Lines(agxfuzz::Bytes(data, size));
    bgc::TAdkBankGiro engine(nullptr);
    bgc::TXMLDocument doc;
    engine.setXmlDoc(&doc);
    engine.setOnLogMsg(agxfuzz::CheckedLog);
    try {
        engine.LasInMedgivandeViaInternetbank(lines);
    } catch (const platform::Exception&) {
        if (!doc.Document().documentElement().isNull())
            agxfuzz::Broken("a file that was stopped put something into the document");
        return 0;
    }
    int mandates = 0;
    for (const QString& line : lines)
        mandates += line.startsWith(QLatin1String("52"));
    const QDomElement root = doc.Document().documentElement();
    if (root.isNull()
        || root.elementsByTagName(QStringLiteral("MedgivandeViaInternetbank")).size()
                   + engine.InetbankLeftOut().size()
               != mandates)
        agxfuzz::Broken("the document does not hold one mandate per TK 52 not left out");
    (void)doc.Document().toByteArray(2);
    return 0;
}
