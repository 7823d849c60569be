#pragma once
// The XML document internet-bank mandates are written into: a component that an owner
// creates and frees, so that an engine that borrows it can tell when it is gone.
#include <QByteArray>
#include <QDomDocument>
#include <QObject>
#include <QString>
#include <optional>

namespace bgc {

class TXMLDocument : public QObject {
    Q_OBJECT
public:
    explicit TXMLDocument(QObject* owner = nullptr) : QObject(owner) {}

    QDomDocument& Document() { return FDocument; }
    const QDomDocument& Document() const { return FDocument; }

private:
    QDomDocument FDocument;
};

// Deeper than any mandate document nests its elements (document, mandate, group, item,
// value), with room to spare.
constexpr int kXmlMandateMaxDepth = 32;

// Why an XML mandate text cannot be a mandate document, told before it is parsed into a
// tree: elements nested deeper than MaxDepth (a file nested a hundred thousand levels
// would hold the window for minutes in the tree parser). Nothing when the text may be
// parsed; a text that is not well-formed is left to the tree parser's own message.
std::optional<QString> XmlNestingProblem(const QByteArray& Bytes, int MaxDepth = kXmlMandateMaxDepth);

} // namespace bgc
