/*
 * Fills HTML templates whose variables are written "&lt;name&gt;" and saves the result in
 * Windows-1252. SetTemplateFile reads the text into FTempl and calls ExtractVariables, which
 * records each occurrence in FVars with an empty value. SetVariableValue fills in values, and
 * Execute copies FTempl into FHtml, replacing the occurrences. SaveHtmlAs declares the character
 * set, turns characters Windows-1252 lacks into numeric references, and writes FHtml as lines.
 * HtmlEscape prepares text to be used as a value.
 */
#include "app/data/htmltemplate.h"

#include "platform/Ansi.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace app {

namespace {

const QString kOpen = QStringLiteral("&lt;");
const QString kClose = QStringLiteral("&gt;");

// "&lt;", then at least one character other than ">" up to the nearest "&gt;", never
// passing another "&lt;" on the way.
const QRegularExpression& variablePattern()
{
    // The lookahead moves the match start forward: in "&lt;&lt;A&gt;" the attempt at the first
    // "&lt;" fails, and the match begins at the second one, capturing "A".
    static const QRegularExpression re(QStringLiteral("&lt;((?:(?!&lt;)[^>])+?)&gt;"),
                                       QRegularExpression::MultilineOption);
    return re;
}

// The text with its character set declared as Windows-1252, the encoding it is saved in:
// a declaration it holds names that set instead of its own (a template saved by a UTF-8
// editor may say "utf-8"); one without gets <meta charset> first thing in its head.
QString declaringAnsi(const QString& aHtml)
{
    static const QRegularExpression declared(
        QStringLiteral("(<meta\\b[^>]*?\\bcharset\\s*=\\s*[\"']?)[A-Za-z0-9_.:-]+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression html(QStringLiteral("<html\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QString charset = QStringLiteral("windows-1252");
    if (aHtml.contains(declared))
        return QString(aHtml).replace(declared, QStringLiteral("\\1") + charset);
    const QString meta = QStringLiteral("<meta charset=\"%1\">").arg(charset);
    // An opening head tag is preferred over an opening html tag; the meta is inserted just after
    // the tag's closing ">".
    for (const QRegularExpression* tag : {&head, &html}) {
        const QRegularExpressionMatch m = tag->match(aHtml);
        if (m.hasMatch())
            return QString(aHtml).insert(m.capturedEnd(), meta);
    }
    return meta + aHtml;
}

} // namespace

bool FitsAnsi(char32_t c)
{
    // ASCII and 0xA0-0xFF have the same code in Windows-1252 and Unicode.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    // The characters Windows-1252 puts at 0x80-0x9F.
    static const QSet<char32_t> upper = [] {
        QSet<char32_t> set;
        // A byte's character is kept only if it converts to exactly one character that converts
        // back to the same byte.
        for (int b = 0x80; b <= 0x9F; ++b) {
            const QByteArray byte(1, char(b));
            const QString s = platform::AnsiToString(byte);
            if (s.size() == 1 && platform::StringToAnsi(s) == byte)
                set.insert(s.at(0).unicode());
        }
        return set;
    }();
    return upper.contains(c);
}

QString HtmlCharRefsOutside(const QString& aText, bool (*fits)(char32_t))
{
    QString out;
    out.reserve(aText.size());
    const qsizetype n = aText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = aText.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        char32_t code = c.unicode();
        qsizetype len = 1;
        // A surrogate pair is tested and referenced as one code point, so U+1F600 becomes
        // "&#128512;" rather than two references. A lone surrogate is handled on its own.
        if (c.isHighSurrogate() && i + 1 < n && aText.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, aText.at(i + 1));
            len = 2;
        }
        if (fits(code))
            out += aText.mid(i, len);
        else
            out += QStringLiteral("&#%1;").arg(quint32(code));
        // Skips the low surrogate that was already consumed.
        i += len - 1;
    }
    return out;
}

QString HtmlEscape(const QString& aText)
{
    QString out;
    out.reserve(aText.size());
    for (const QChar c : aText) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&#60;"); break;
        case '>': out += QStringLiteral("&#62;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

THTMLTemplate::THTMLTemplate(QObject* owner) : QObject(owner) {}

void THTMLTemplate::SetTemplateHtml(const QString& Value)
{
    FTemplateFile.clear();
    FTempl = Value;
}

void THTMLTemplate::SetTemplateFile(const QString& Value)
{
    FTemplateFile = Value;
    FTempl.clear();
    // FTempl is already empty here, and FVars keeps its old entries.
    if (!QFileInfo(Value).isFile())
        return;
    const QStringList lines = platform::LoadLinesFromFile(Value);
    for (const QString& line : lines)
        FTempl += line + QStringLiteral("\r\n");
    ExtractVariables();
}

QStringList THTMLTemplate::Variables() const
{
    QStringList out;
    out.reserve(qsizetype(FVars.size()));
    for (const auto& [name, value] : FVars)
        out << name + QLatin1Char('=') + value;
    return out;
}

QString THTMLTemplate::GetVariableName(int Index) const
{
    return Index >= 0 && Index < VariableCount() ? FVars[size_t(Index)].first : QString();
}

QString THTMLTemplate::GetVariableValue(int Index) const
{
    return Index >= 0 && Index < VariableCount() ? FVars[size_t(Index)].second : QString();
}

void THTMLTemplate::ExtractVariables()
{
    FVars.clear();
    auto it = variablePattern().globalMatch(FTempl);
    while (it.hasNext())
        FVars.emplace_back(it.next().captured(1), QString());
}

void THTMLTemplate::SetVariableValue(const QString& Name, const QString& Value)
{
    for (auto& [name, value] : FVars)
        if (name.compare(Name, Qt::CaseInsensitive) == 0) {
            value = Value;
            return;
        }
}

bool THTMLTemplate::Execute()
{
    FHtml = FTempl;
    for (const auto& [name, value] : FVars)
        FHtml.replace(kOpen + name + kClose, value, Qt::CaseInsensitive);
    return false;
}

void THTMLTemplate::SaveHtmlAs(const QString& aFile) const
{
    // The charset is declared before the references are made, and the text is split into lines
    // only after both steps.
    platform::SaveLinesToFile(aFile, platform::SplitLines(HtmlCharRefsOutside(declaringAnsi(FHtml), FitsAnsi)));
}

} // namespace app
