#include "engine/BGCXmlDocument.h"

#include "platform/Format.h"

#include <QXmlStreamReader>

namespace bgc {

std::optional<QString> XmlNestingProblem(const QByteArray& Bytes, int MaxDepth)
{
    QXmlStreamReader reader(Bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return platform::Format(QStringLiteral("Xml-dokumentet har element i fler än %d nivåer (rad %d) och "
                                                       "kan inte vara ett dokument med medgivanden."),
                                        {MaxDepth, qint64(reader.lineNumber())});
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // What the tree parser would refuse anyway is left to it and its own message.
    return std::nullopt;
}

} // namespace bgc
