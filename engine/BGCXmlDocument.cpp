/*
 * Decides whether an XML byte text may be handed to Qt's XML readers, and if not, says why.
 * readingsOf decodes the bytes the way those readers do. If the declaration names an encoding, it
 * also makes a second decoding, which XmlShapeProblem prefers. TShapeScanner then walks that text
 * once from the end of the declaration. It keeps a cursor, a line count, a stack of open elements
 * and a running total of the namespace declarations in force. It stops at the first element that
 * is too deep, has too many attributes or namespaces, has too-long namespace names, or at a
 * document type that declares entities or attributes.
 */
#include "engine/BGCXmlDocument.h"

#include "platform/Format.h"

#include <QStringDecoder>
#include <utility>
#include <vector>

namespace bgc {

namespace {

bool isXmlSpace(QChar c)
{
    // The four whitespace characters of XML's S production; other Unicode spaces are not taken as
    // separators.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Whether a line ends at aText[i]: LF, or CR not followed by LF.
bool endsLine(QStringView aText, qsizetype i)
{
    // A CR LF pair counts once, at its LF: for "a\r\nb", i=1 gives false and i=2 gives true, so it
    // is one line break.
    return aText[i] == u'\n' || (aText[i] == u'\r' && (i + 1 == aText.size() || aText[i + 1] != u'\n'));
}

// A text and where the reading of its markup begins.
struct TDecodedXml {
    QString Text;
    qsizetype From = 0;
    // One-based.
    qint64 Line = 1;   // of From
};

// A declaration's value with its character references and predefined entities resolved,
// as Qt's readers resolve them ("UTF&#45;8" names UTF-8).
QString resolved(QStringView aValue)
{
    QString text;
    for (qsizetype i = 0; i < aValue.size(); ++i) {
        // Only the name's own characters are looked through for its ';': a value of many
        // '&' costs no more than its length.
        qsizetype semicolon = -1;
        if (aValue[i] == u'&') {
            qsizetype j = i + 1;
            // Only letters, digits and '#' may stand between '&' and ';'; any other character ends
            // the search with no reference found.
            while (j < aValue.size() && (aValue[j].isLetterOrNumber() || aValue[j] == u'#'))
                ++j;
            if (j < aValue.size() && aValue[j] == u';')
                semicolon = j;
        }
        // With no ';' the '&' is copied as it is and the scan goes on at the next character, so
        // "a&b" stays "a&b".
        if (semicolon < 0) {
            text += aValue[i];
            continue;
        }
        const QStringView name = aValue.sliced(i + 1, semicolon - i - 1);
        bool ok = false;
        char32_t c = 0;
        // "#x2D" parses "2D" in base 16 to 45, the same code point as "#45"; a number that does
        // not parse leaves ok false.
        if (name.startsWith(u"#x"))
            c = name.sliced(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#'))
            c = name.sliced(1).toUInt(&ok, 10);
        else
            for (const auto& [entity, character] : {std::pair{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'},
                                                    {u"quot", u'"'}, {u"apos", u'\''}})
                if (name == QStringView(entity)) {
                    c = character;
                    ok = true;
                }
        // Unknown names such as "&foo;" are copied character by character, starting with this '&'.
        if (!ok) {
            text += aValue[i];
            continue;
        }
        text += QString::fromUcs4(&c, 1);
        // The loop's ++i then steps past the ';'.
        i = semicolon;
    }
    return text;
}

// How Qt's XML readers take the bytes: decoded by a byte-order mark or a UTF-16 or UTF-32
// start of '<', else as UTF-8 (First); once an XML declaration names an encoding they
// have, decoded whole again in that one, their reading going on at the same character
// index (Declared).
struct TXmlReadings {
    TDecodedXml First;
    std::optional<TDecodedXml> Declared;
};

TXmlReadings readingsOf(const QByteArray& Bytes)
{
    TXmlReadings r;
    // A byte-order mark, or the byte pattern of '<' in UTF-16 or UTF-32, picks the encoding;
    // without one, the text is read as UTF-8.
    const std::optional<QStringConverter::Encoding> detected =
        QStringConverter::encodingForData(Bytes, char16_t('<'));
    r.First.Text = QStringDecoder(detected.value_or(QStringConverter::Utf8)).decode(Bytes);
    const QStringView text = r.First.Text;
    // The declaration must be "<?xml" followed by whitespace, so a processing instruction such as
    // "<?xml-stylesheet" is not taken for it.
    if (!text.startsWith(u"<?xml") || text.size() < 6 || !isXmlSpace(text[5]))
        return r;
    const qsizetype end = text.indexOf(u"?>");
    if (end < 0)
        return r;
    // The pseudo-attributes name = "value"; the last encoding given is the one read.
    QString encoding;
    // Any malformed pseudo-attribute ends the parse, and an encoding already read is kept.
    for (qsizetype i = 5;;) {
        while (i < end && isXmlSpace(text[i]))
            ++i;
        if (i == end)
            break;
        const qsizetype name = i;
        while (i < end && !isXmlSpace(text[i]) && text[i] != u'=')
            ++i;
        const QStringView key = text.sliced(name, i - name);
        while (i < end && isXmlSpace(text[i]))
            ++i;
        if (i == end || text[i] != u'=')
            break;
        ++i;
        while (i < end && isXmlSpace(text[i]))
            ++i;
        if (i == end || (text[i] != u'"' && text[i] != u'\''))
            break;
        // The value closes at the same quote character that opened it; a value running past "?>"
        // ends the parse.
        const qsizetype close = text.indexOf(text[i], i + 1);
        if (close < 0 || close > end)
            break;
        if (key == u"encoding")
            encoding = resolved(text.sliced(i + 1, close - i - 1));
        i = close + 1;
    }
    if (encoding.isEmpty())
        return r;
    // An encoding name that QStringDecoder does not know leaves only the first reading.
    QStringDecoder declared(encoding.toUtf8().constData());
    if (!declared.isValid())
        return r;
    TDecodedXml d;
    // From and Line are counted in the first decoding; From is then used as an index into the
    // second one.
    d.From = end + 2;
    for (qsizetype i = 0; i < d.From; ++i)
        if (endsLine(text, i))
            ++d.Line;
    // The whole byte array is decoded again, declaration included, and scanning resumes at index
    // From.
    d.Text = declared.decode(Bytes);
    r.Declared = std::move(d);
    return r;
}

// One pass over the markup: comments, CDATA sections, processing instructions and quoted
// values are passed over whole, so that nothing in them is taken for a tag.
class TShapeScanner {
public:
    // Scanning starts at Xml.From with the line count already at Xml.Line.
    TShapeScanner(const TDecodedXml& Xml, int MaxDepth, int MaxAttributes)
        : s(Xml.Text), i(Xml.From), line(Xml.Line), maxDepth(MaxDepth), maxAttributes(MaxAttributes)
    {
    }

    // Returns a message at the first limit exceeded. It returns nothing at the end of the text,
    // after the last '<', or at the first markup that is not well-formed.
    std::optional<QString> Run()
    {
        while (i < s.size()) {
            // Character data between tags is passed over; advanceTo still counts its line breaks.
            const qsizetype lt = s.indexOf(u'<', i);
            if (lt < 0)
                return std::nullopt;
            advanceTo(lt);
            const QStringView rest = s.sliced(i);
            bool wellFormedSoFar = true;
            if (rest.startsWith(u"<!--"))
                wellFormedSoFar = skipPast(4, u"-->");
            else if (rest.startsWith(u"<![CDATA["))
                wellFormedSoFar = skipPast(9, u"]]>");
            else if (rest.startsWith(u"<?"))
                wellFormedSoFar = skipPast(2, u"?>");
            else if (rest.startsWith(u"<!DOCTYPE")) {
                if (std::optional<QString> p = docType(wellFormedSoFar))
                    return p;
            } else if (rest.startsWith(u"</"))
                wellFormedSoFar = endTag();
            else if (std::optional<QString> p = startTag(wellFormedSoFar))
                return p;
            // What follows a fault is never read by the parser.
            if (!wellFormedSoFar)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // The cursor i and line, the line that s[i] lies on, move together through advanceTo. Direct
    // ++i steps pass only characters that cannot end a line.
    QStringView s;
    qsizetype i;
    qint64 line;
    int maxDepth;
    int maxAttributes;
    // The namespace declarations of each open element, and the length of their names.
    struct TDeclared {
        int Count = 0;
        qsizetype Chars = 0;
    };
    // One entry per open element, so its size is the current depth. inForce is the sum of all
    // entries.
    std::vector<TDeclared> declaredAt;
    TDeclared inForce;

    void advanceTo(qsizetype j)
    {
        for (; i < j; ++i)
            if (endsLine(s, i))
                ++line;
    }

    // The search for the closer starts after the opener, so "<!-->" is not taken as a closed
    // comment.
    bool skipPast(qsizetype opening, QStringView closing)
    {
        const qsizetype j = s.indexOf(closing, i + opening);
        if (j < 0)
            return false;
        advanceTo(j + closing.size());
        return true;
    }

    // s[i] is the opening quote; i ends just past the matching one.
    bool skipQuoted()
    {
        const qsizetype j = s.indexOf(s[i], i + 1);
        if (j < 0)
            return false;
        advanceTo(j + 1);
        return true;
    }

    void skipSpace()
    {
        qsizetype j = i;
        while (j < s.size() && isXmlSpace(s[j]))
            ++j;
        advanceTo(j);
    }

    // The internal subset is read declaration by declaration; entities and attribute
    // lists are what no mandate document declares.
    std::optional<QString> docType(bool& wellFormedSoFar)
    {
        // Skips "<!DOCTYPE".
        i += 9;
        bool inSubset = false;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == u'"' || c == u'\'') {
                if (!(wellFormedSoFar = skipQuoted()))
                    return std::nullopt;
            } else if (!inSubset && c == u'[') {
                inSubset = true;
                ++i;
            } else if (!inSubset && c == u'>') {
                ++i;
                return std::nullopt;
            } else if (inSubset && c == u']') {
                inSubset = false;
                ++i;
            } else if (inSubset && c == u'<') {
                const QStringView rest = s.sliced(i);
                if (rest.startsWith(u"<!--")) {
                    wellFormedSoFar = skipPast(4, u"-->");
                } else if (rest.startsWith(u"<?")) {
                    wellFormedSoFar = skipPast(2, u"?>");
                } else if (rest.startsWith(u"<!ENTITY") || rest.startsWith(u"<!ATTLIST")) {
                    // The line named is the line of the declaration's '<'.
                    return platform::Format(QStringLiteral("Xml-dokumentet har en dokumenttypsdeklaration som "
                                                           "deklarerar entiteter eller attribut (rad %d)"),
                                            {line});
                } else {
                    wellFormedSoFar = declaration();
                }
                if (!wellFormedSoFar)
                    return std::nullopt;
            } else {
                // Other characters are stepped over one at a time so that line breaks are counted.
                advanceTo(i + 1);
            }
        }
        // Text that ends inside the document type makes it not well-formed.
        wellFormedSoFar = false;
        return std::nullopt;
    }

    // An element or notation declaration, up to its '>'.
    bool declaration()
    {
        for (++i; i < s.size();) {
            if (s[i] == u'"' || s[i] == u'\'') {
                if (!skipQuoted())
                    return false;
            } else if (s[i] == u'>') {
                ++i;
                return true;
            } else {
                advanceTo(i + 1);
            }
        }
        return false;
    }

    bool endTag()
    {
        const qsizetype j = s.indexOf(u'>', i);
        // An end tag with no open element is not well-formed. The name is not matched against the
        // start tag.
        if (j < 0 || declaredAt.empty())
            return false;
        advanceTo(j + 1);
        // Closing the element takes back the namespace declarations it added.
        inForce.Count -= declaredAt.back().Count;
        inForce.Chars -= declaredAt.back().Chars;
        declaredAt.pop_back();
        return true;
    }

    std::optional<QString> startTag(bool& wellFormedSoFar)
    {
        // Stays false unless the tag is closed, so text ending inside the tag stops Run with no
        // message.
        wellFormedSoFar = false;
        // Checked before this element is pushed: with maxDepth 32, the 33rd nested element is
        // refused.
        if (qsizetype(declaredAt.size()) >= maxDepth)
            return platform::Format(QStringLiteral("Xml-dokumentet har element i fler än %d nivåer (rad %d)"),
                                    {maxDepth, line});
        ++i;
        while (i < s.size() && !isXmlSpace(s[i]) && s[i] != u'>' && s[i] != u'/')
            ++i;
        int attributes = 0;
        TDeclared declared;
        for (;;) {
            skipSpace();
            if (i == s.size())
                return std::nullopt;
            if (s[i] == u'>') {
                ++i;
                // Only an element closed with '>' stays open; "/>" pushes nothing.
                declaredAt.push_back(declared);
                inForce.Count += declared.Count;
                inForce.Chars += declared.Chars;
                break;
            }
            if (s[i] == u'/') {
                if (i + 1 == s.size() || s[i + 1] != u'>')
                    return std::nullopt;
                i += 2;
                break;
            }
            const qsizetype name = i;
            while (i < s.size() && !isXmlSpace(s[i]) && s[i] != u'=' && s[i] != u'>' && s[i] != u'/')
                ++i;
            const QStringView key = s.sliced(name, i - name);
            if (key.isEmpty())
                return std::nullopt;
            // xmlns attributes are counted here as well.
            if (++attributes > maxAttributes)
                return platform::Format(
                    QStringLiteral("Xml-dokumentet har ett element med fler än %d attribut (rad %d)"),
                    {maxAttributes, line});
            const bool declaration = key == u"xmlns" || key.startsWith(u"xmlns:");
            // declared.Count grows only for declarations. With 98 declarations in force and a
            // third on this element, 98+3 > 100 is refused.
            if (declaration && inForce.Count + ++declared.Count > maxAttributes)
                return platform::Format(QStringLiteral("Xml-dokumentet har fler än %d namnrymder deklarerade "
                                                       "för ett element (rad %d)"),
                                        {maxAttributes, line});
            // The message names the line of the attribute's name, not the line after its value.
            const qint64 keyLine = line;
            skipSpace();
            if (i == s.size() || s[i] != u'=')
                return std::nullopt;
            ++i;
            skipSpace();
            const qsizetype value = i + 1;
            if (i == s.size() || (s[i] != u'"' && s[i] != u'\'') || !skipQuoted())
                return std::nullopt;
            if (declaration) {
                // The name as written: a reference only shortens the name read.
                declared.Chars += i - 1 - value;
                if (inForce.Chars + declared.Chars > kXmlMandateMaxNamespaceChars)
                    return platform::Format(QStringLiteral("Xml-dokumentet har namnrymder med namn på fler än %d "
                                                           "tecken tillsammans deklarerade för ett element (rad %d)"),
                                            {kXmlMandateMaxNamespaceChars, keyLine});
            }
        }
        wellFormedSoFar = true;
        return std::nullopt;
    }
};

} // namespace

std::optional<QString> XmlShapeProblem(const QByteArray& Bytes, int MaxDepth, int MaxAttributes)
{
    const TXmlReadings readings = readingsOf(Bytes);
    // The declared encoding's reading is scanned when there is one.
    return TShapeScanner(readings.Declared ? *readings.Declared : readings.First, MaxDepth, MaxAttributes).Run();
}

std::optional<QString> XmlMandateProblem(const QByteArray& Bytes, int MaxDepth, int MaxAttributes)
{
    // The shape message is kept and a closing clause is appended.
    if (const std::optional<QString> p = XmlShapeProblem(Bytes, MaxDepth, MaxAttributes))
        return *p + QStringLiteral(" och kan inte vara ett dokument med medgivanden.");
    return std::nullopt;
}

} // namespace bgc
