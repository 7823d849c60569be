#pragma once
// The XML document internet-bank mandates are written into: a component that an owner
// creates and frees, so that an engine that borrows it can tell when it is gone.
#include <QDomDocument>
#include <QObject>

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

} // namespace bgc
