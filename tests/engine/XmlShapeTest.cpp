// The check that refuses an XML text no mandate document can be before Qt's XML readers
// see it: what it lets through, what it refuses and where, in whatever encoding the text
// is read, and in time that grows with the text rather than with the square of one
// element's attributes.
#include "engine/BGCXmlDocument.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

QByteArray utf16(const QString& text, bool bigEndian, bool bom)
{
    QByteArray bytes;
    const QString all = bom ? QChar(0xFEFF) + text : text;
    for (const QChar c : all) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

// " a0=\"\" a1=\"\" ..." from the given first number.
QByteArray attributes(int count, int first = 0, const QByteArray& name = "a", const QByteArray& value = {})
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += ' ' + name + QByteArray::number(i) + "=\"" + value + '"';
    return text;
}

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A web-form mandate as Bankgirot's form writes it.
const QByteArray kWebMandate = "  <MedgivandeViaHemsida>\n"
                               "    <Bankgironr>0050501055</Bankgironr>\n"
                               "    <Betalarnummer_x002F_Kundnummer>1234</Betalarnummer_x002F_Kundnummer>\n"
                               "    <Kontoinnehavarens_x0020_personnr>194001011230</Kontoinnehavarens_x0020_personnr>\n"
                               "    <Betalares_x0020_Namn>Åsa Öberg</Betalares_x0020_Namn>\n"
                               "  </MedgivandeViaHemsida>\n";

QByteArray mandateDocument(const QByteArray& between = {})
{
    return kDeclaration + "<DocumentElement>\n" + between + kWebMandate + "</DocumentElement>\n";
}

// The text in UTF-16, declared so.
QByteArray inUtf16(const QByteArray& xml, bool bigEndian, bool bom)
{
    return utf16(QString::fromUtf8(xml).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16")), bigEndian, bom);
}

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(AGX_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray nested(int levels)
{
    QByteArray xml = kDeclaration;
    for (int i = 0; i < levels; ++i)
        xml += "<a>";
    for (int i = 0; i < levels; ++i)
        xml += "</a>";
    return xml;
}

// N attributes on one element, and N elements in the same number of bytes.
QByteArray attributesOnOneElement(int n)
{
    QByteArray xml = kDeclaration + "<root";
    for (int i = 0; i < n; ++i)
        xml += QByteArray(" a") + QByteArray::number(i).rightJustified(6, '0') + "=\"\"";
    return xml + "/>";
}

QByteArray elementsOfTheSameSize(int n)
{
    QByteArray xml = kDeclaration + "<r>";
    for (int i = 0; i < n; ++i)
        xml += QByteArray("<a") + QByteArray::number(i).rightJustified(6, '0') + " />";
    return xml + "</r>";
}

} // namespace

// Every shape a mandate document takes passes, each of them a document the tree parser
// reads: markup inside comments, CDATA, processing instructions, a document type or a
// quoted value is no tag, and each limit itself is allowed.
TEST(XmlShape, DocumentsAMandateDocumentCanBePass)
{
    const QByteArray markup = "<x" + attributes(150) + ">";
    const struct {
        const char* what;
        QByteArray xml;
    } cases[] = {
        {"the fixture", fixture("mandates.xml")},
        {"a web-form mandate", mandateDocument()},
        {"an internet-bank mandate as the program writes it",
         kDeclaration + "<DocumentElement>\n  <MedgivandeViaInternetbank>\n"
                        "    <Bankgironr>0050501055</Bankgironr>\n    <Namn_adress ID=\"1\">Åsa Öberg</Namn_adress>\n"
                        "    <Namn_adress ID=\"2\">c/o Ärlig</Namn_adress>\n  </MedgivandeViaInternetbank>\n"
                        "</DocumentElement>\n"},
        {"a data set with its schema and namespaces",
         kDeclaration
             + "<NewDataSet>\n<xs:schema id=\"NewDataSet\" xmlns=\"\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\">\n"
               "<xs:element name=\"NewDataSet\" msdata:IsDataSet=\"true\" "
               "msdata:MainDataTable=\"MedgivandeViaHemsida\" msdata:UseCurrentLocale=\"true\"><xs:complexType>"
               "<xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">"
               "<xs:element name=\"Bankgironr\" type=\"xs:string\" minOccurs=\"0\" /></xs:choice></xs:complexType>"
               "</xs:element></xs:schema>\n"
             + kWebMandate + "</NewDataSet>\n"},
        {"prefixed names", kDeclaration + "<m:DocumentElement xmlns:m=\"urn:m\"><m:MedgivandeViaHemsida>"
                                          "<m:Bankgironr>0050501055</m:Bankgironr></m:MedgivandeViaHemsida>"
                                          "</m:DocumentElement>"},
        {"attributes in a comment", mandateDocument("<!-- " + markup + " \" ' -->\n")},
        {"attributes in a CDATA section",
         mandateDocument("<Information><![CDATA[" + markup + " \" <!-- ]]></Information>\n")},
        {"attributes in a processing instruction", mandateDocument("<?note " + markup + " \" ?>\n")},
        {"'>', quotes and markup in attribute values",
         mandateDocument("<Namn_adress ID='1 > \"2\"' Typ=\"&lt;x a='' b=''&gt; '\">Eva</Namn_adress>\n")},
        {"a document type with an element declaration",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE DocumentElement SYSTEM \"mandat>.dtd\" [\n"
         "<!ELEMENT DocumentElement ANY>\n<!-- <!ENTITY e \"" + markup + "\"> -->\n]>\n"
             + mandateDocument().mid(kDeclaration.size())},
        {"100 attributes on one element", mandateDocument("<x" + attributes(100) + "/>\n")},
        {"100 namespaces declared for one element",
         mandateDocument("<x" + attributes(60, 0, "xmlns:p", "urn:p") + "><y" + attributes(40, 60, "xmlns:p", "urn:p")
                         + "/></x><x" + attributes(100, 0, "xmlns:p", "urn:p") + "/>\n")},
        {"namespace names of 4096 characters together for one element",
         mandateDocument("<x xmlns:p=\"" + QByteArray(2000, 'u') + "\"><y xmlns=\"" + QByteArray(2096, 'u')
                         + "\"/></x><x xmlns:q=\"" + QByteArray(4096, 'u') + "\"/>\n")},
        {"32 levels", nested(32)},
        {"UTF-16, little-endian, with its byte-order mark", inUtf16(mandateDocument(), false, true)},
        {"UTF-16, big-endian, with its byte-order mark", inUtf16(mandateDocument(), true, true)},
        {"UTF-16 without a byte-order mark", inUtf16(mandateDocument(), false, false)},
        {"ISO-8859-1", QString::fromUtf8(mandateDocument("<Namn_adress ID=\"Ö\" Typ='Å'>Åsa</Namn_adress>\n"))
                           .replace(QStringLiteral("UTF-8"), QStringLiteral("ISO-8859-1"))
                           .toLatin1()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.xml.isEmpty());
        QDomDocument doc;
        QString error;
        ASSERT_TRUE(doc.setContent(c.xml, &error)) << error.toStdString();
        EXPECT_EQ(bgc::XmlMandateProblem(c.xml), std::nullopt);
    }
}

// What no mandate document can be is refused, naming the line of the attribute, the
// element or the declaration too many: quoted values, comments, CDATA sections and
// processing instructions before it do not hide it, nor does the encoding it is written in.
TEST(XmlShape, DocumentsNoMandateDocumentCanBeAreRefusedNamingTheLine)
{
    const QString tooMany = QStringLiteral("Xml-dokumentet har ett element med fler än 100 attribut (rad %1) och kan "
                                           "inte vara ett dokument med medgivanden.");
    const QByteArray many = "<MedgivandeViaHemsida" + attributes(101) + "/>\n";
    // Read in UTF-16 from where the declaration ends, as Qt's readers go on: what lies
    // between is not read, and read as UTF-16 from the start it opens a comment.
    const auto switched = [&](const QByteArray& encoding) {
        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
        const QByteArray skipped = utf16(QStringLiteral("<!--"), false, false).rightJustified(declaration.size(), ' ');
        return declaration + skipped + utf16(QString::fromUtf8(many), false, false);
    };
    const struct {
        const char* what;
        QByteArray xml;
        QString message;
    } cases[] = {
        {"101 attributes, the last on the fourth line",
         kDeclaration + "<DocumentElement>\n<MedgivandeViaHemsida" + attributes(100) + "\n" + attributes(1, 100) + "/>",
         tooMany.arg(4)},
        {"60 000 attributes", attributesOnOneElement(60000), tooMany.arg(2)},
        {"after a value holding '>' and quotes", kDeclaration + "<r v='>\"'" + attributes(100) + "/>", tooMany.arg(2)},
        {"after a comment, a CDATA section and a processing instruction",
         kDeclaration + "<!-- \" ' -->\n<?pi \" ?>\n<r><![CDATA[ \" ' <!-- ]]>\n" + many + "</r>", tooMany.arg(5)},
        // A '>' inside is no end of any of them.
        {"after a CDATA section holding '>' and a comment's start",
         kDeclaration + "<r><![CDATA[ > <!-- ]]>\n" + many + "</r>", tooMany.arg(3)},
        {"after a comment holding '>' and a CDATA section's start",
         kDeclaration + "<r><!-- > <![CDATA[ -->\n" + many + "</r>", tooMany.arg(3)},
        {"after a processing instruction holding '>' and a comment's start",
         kDeclaration + "<r><?pi > <!-- ?>\n" + many + "</r>", tooMany.arg(3)},
        {"UTF-16, little-endian, with its byte-order mark", inUtf16(kDeclaration + many, false, true), tooMany.arg(2)},
        {"UTF-16, big-endian, with its byte-order mark", inUtf16(kDeclaration + many, true, true), tooMany.arg(2)},
        {"UTF-16 without a byte-order mark", utf16(QString::fromUtf8(many), false, false), tooMany.arg(1)},
        {"UTF-16 declared in an ASCII declaration", switched("UTF-16"), tooMany.arg(1)},
        {"UTF-16 declared by a character reference", switched("UTF&#45;16"), tooMany.arg(1)},
        {"101 namespaces declared for one element",
         kDeclaration + "<r" + attributes(60, 0, "xmlns:p", "urn:p") + ">\n<s" + attributes(41, 60, "xmlns:p", "urn:p")
             + "/></r>",
         QStringLiteral("Xml-dokumentet har fler än 100 namnrymder deklarerade för ett element (rad 3) och kan inte "
                        "vara ett dokument med medgivanden.")},
        {"namespace names of 4097 characters together for one element",
         kDeclaration + "<r xmlns:p=\"" + QByteArray(2000, 'u') + "\">\n<s a=\"\"\n xmlns:q=\""
             + QByteArray(2097, 'u') + "\"/></r>",
         QStringLiteral("Xml-dokumentet har namnrymder med namn på fler än 4096 tecken tillsammans deklarerade för ett "
                        "element (rad 4) och kan inte vara ett dokument med medgivanden.")},
        {"33 levels", nested(33),
         QStringLiteral("Xml-dokumentet har element i fler än 32 nivåer (rad 2) och kan inte vara ett dokument med "
                        "medgivanden.")},
        {"an entity declared",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!-- ] > -->\n<!ENTITY e \"<x a='' b=''/>\">\n]>\n<r>&e;</r>",
         QStringLiteral("Xml-dokumentet har en dokumenttypsdeklaration som deklarerar entiteter eller attribut (rad 4) "
                        "och kan inte vara ett dokument med medgivanden.")},
        {"attributes declared", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ATTLIST a b CDATA \"\">]>\n<r><a/></r>",
         QStringLiteral("Xml-dokumentet har en dokumenttypsdeklaration som deklarerar entiteter eller attribut (rad 2) "
                        "och kan inte vara ett dokument med medgivanden.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bgc::XmlMandateProblem(c.xml).value_or(QString()).toStdString(), c.message.toStdString());
    }
    // Qt's reader does read the switched texts' element, with its attributes.
    for (const QByteArray encoding : {"UTF-16", "UTF&#45;16"}) {
        QXmlStreamReader reader(switched(encoding));
        while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
        }
        EXPECT_EQ(reader.attributes().size(), 101) << reader.errorString().toStdString();
    }
}

// N attributes on one element are answered no slower than N elements in as many bytes
// (Qt's reader takes time that grows as the square of one element's attributes: 20 000
// of them cost it a hundred times what the elements cost). Best of three, against the
// load of a shared machine.
TEST(XmlShape, ManyAttributesCostNoMoreThanAsManyElements)
{
    const int n = 20000;
    const QByteArray onOne = attributesOnOneElement(n);
    const QByteArray elements = elementsOfTheSameSize(n);
    ASSERT_EQ(onOne.size(), elements.size());
    const auto best = [](const QByteArray& xml, bool refused) {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            EXPECT_EQ(bgc::XmlMandateProblem(xml).has_value(), refused);
            fastest = std::min(fastest, timer.nsecsElapsed());
        }
        return fastest;
    };
    const qint64 forElements = best(elements, false);
    const qint64 forAttributes = best(onOne, true);
    EXPECT_LT(double(forAttributes) / double(std::max<qint64>(forElements, 1)), 5.0)
        << forAttributes / 1000 << " µs for the attributes, " << forElements / 1000 << " µs for the elements";
}
