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
// Far more attributes on one element, and namespaces declared around one element, than a
// mandate document (one attribute at most) or a reply of the mandate download service
// carries.
constexpr int kXmlMandateMaxAttributes = 100;
// Far more characters than the names of the namespaces declared around one element of
// either take together (a few dozen each).
constexpr int kXmlMandateMaxNamespaceChars = 4096;

// Why an XML text is no document the program reads, found in one pass over its bytes
// before any of Qt's XML readers sees them: their time grows as the square of one
// element's attributes, and with every element times the namespaces declared around it or
// the attributes a document type declares; with namespace processing, every pair of an
// element's attributes of one local name costs the length of their namespace names; a
// declared entity multiplies the text read. Refused are elements nested deeper than
// MaxDepth, an element with more than MaxAttributes attributes or namespace declarations
// in force, or with namespace names in force longer than kXmlMandateMaxNamespaceChars
// together, and a document type that declares entities or attributes; the text says so
// and names the line ("Xml-dokumentet har ... (rad 2)"). The bytes are read as Qt's
// readers read them (a byte-order mark, a UTF-16 start, the declared encoding from where
// the declaration ends). Nothing when the text may be parsed; a text that is not
// well-formed is left to the parser's own message.
std::optional<QString> XmlShapeProblem(const QByteArray& Bytes, int MaxDepth = kXmlMandateMaxDepth,
                                       int MaxAttributes = kXmlMandateMaxAttributes);

// The same, told of an XML mandate text ("... och kan inte vara ett dokument med
// medgivanden.").
std::optional<QString> XmlMandateProblem(const QByteArray& Bytes, int MaxDepth = kXmlMandateMaxDepth,
                                         int MaxAttributes = kXmlMandateMaxAttributes);

} // namespace bgc
