// XML mandate files before the import parses them into a tree: the check must let through
// nothing the tree holds deeper, or with more attributes on an element, than a mandate
// document can be, and must answer quickly whatever the text.
#include "FuzzCommon.h"

#include "engine/BGCXmlDocument.h"

#include <QDomDocument>

namespace {

int Depth(const QDomNode& n)
{
    int deepest = 0;
    for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling())
        if (c.isElement())
            deepest = std::max(deepest, Depth(c));
    return deepest + (n.isElement() ? 1 : 0);
}

int MostAttributes(const QDomNode& n)
{
    int most = n.isElement() ? int(n.attributes().count()) : 0;
    for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling())
        most = std::max(most, MostAttributes(c));
    return most;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    if (bgc::XmlMandateProblem(bytes))
        return 0;
    QDomDocument doc;
    if (!doc.setContent(bytes))
        return 0;
    if (Depth(doc) > bgc::kXmlMandateMaxDepth)
        agxfuzz::Broken("a document nested deeper than allowed passed the check");
    if (MostAttributes(doc) > bgc::kXmlMandateMaxAttributes)
        agxfuzz::Broken("an element with more attributes than allowed passed the check");
    return 0;
}
