/*
 * Tests THTMLTemplate, whose variables are written in the HTML as escaped angle brackets, as in
 * "&lt;Namn&gt;". Variables are found in text order, with duplicates and spelling kept. Execute
 * fills them into Html() without regard to case and leaves TemplateHtml() as it was. Variables()
 * is a list of "name=value" lines. Files are read as ANSI or by their byte order mark. Saving
 * writes windows-1252 with CRLF line ends, numeric references and a charset declaration. Setting
 * text by hand needs an ExtractVariables call afterwards, which the TextTemplate helper makes.
 */
#include "app/data/htmltemplate.h"

#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using app::THTMLTemplate;

namespace {

// Reads the literal as UTF-8, so the Swedish letters and symbols in the cases reach QString as
// written.
QString u(const char* s) { return QString::fromUtf8(s); }

// A template of that text with its variables found.
struct TextTemplate : THTMLTemplate {
    explicit TextTemplate(const QString& text)
    {
        // The text must be set before ExtractVariables runs, because extraction scans the current
        // template text; SetTemplateHtml alone leaves the variable list untouched.
        SetTemplateHtml(text);
        ExtractVariables();
    }
};

// Collects names by index from 0 to VariableCount()-1, so a comparison sees both the order and any
// repeated occurrences.
QStringList names(const THTMLTemplate& t)
{
    QStringList out;
    for (int i = 0; i < t.VariableCount(); ++i)
        out << t.GetVariableName(i);
    return out;
}

} // namespace

// Each case lists every occurrence in text order. "Namn" and "NAMN" stay two entries. Names may
// hold dots, spaces and "%". An empty name between the brackets yields no variable.
TEST(HtmlTemplate, FindsEveryVariableOccurrenceAsWritten)
{
    const struct {
        const char* text;
        QStringList names;
    } cases[] = {
        {"<p>Hej &lt;Namn&gt;!</p>", {"Namn"}},
        {"<p>&lt;Namn&gt;</p><p>&lt;NAMN&gt;</p>", {"Namn", "NAMN"}},
        {"&lt;Fakturanr&gt; och &lt;Fakturanr&gt;", {"Fakturanr", "Fakturanr"}},
        {"<td>&lt;Lev.uppg. namn&gt;</td><td>&lt;Fakturarabatt %&gt;</td>", {"Lev.uppg. namn", "Fakturarabatt %"}},
        {"<p>\r\n&lt;Ort&gt;\r\n</p>", {"Ort"}},
        {"<html><body>Inga variabler</body></html>", {}},
        {"&lt;&gt; tomt namn", {}},
        // Two variables side by side stay two; a stray "&lt;" in front is text.
        {"<td>&lt;Postnr&gt; &lt;Ort&gt;</td>", {"Postnr", "Ort"}},
        {"&lt;Postnr&gt;&lt;Ort&gt;", {"Postnr", "Ort"}},
        {"a &lt; b &lt;Namn&gt;", {"Namn"}},
        // A name never runs over a tag.
        {"&lt;Na<b>mn&gt;</b>", {}},
    };
    for (const auto& c : cases) {
        const TextTemplate t(u(c.text));
        // Streaming c.text after the check names the failing case in the test output.
        EXPECT_EQ(names(t), c.names) << c.text;
        // Checked apart from names(), so a count that disagrees with the names' loop still shows
        // up.
        EXPECT_EQ(t.VariableCount(), c.names.size()) << c.text;
    }
}

TEST(HtmlTemplate, ExecuteReplacesEveryPlaceWithoutRegardToCase)
{
    const struct {
        const char* text;
        std::vector<std::pair<const char*, const char*>> values;
        const char* html;
    } cases[] = {
        // A value set under either spelling serves both places.
        {"<p>&lt;Namn&gt;</p><p>&lt;NAMN&gt;</p>", {{"namn", "Anna"}}, "<p>Anna</p><p>Anna</p>"},
        {"<p>&lt;Namn&gt;</p><p>&lt;NAMN&gt;</p>", {{"NAMN", "Anna"}}, "<p>Anna</p><p>Anna</p>"},
        // A repeated variable takes its first line's value everywhere.
        {"&lt;Nr&gt;-&lt;Nr&gt;", {{"nr", "7"}}, "7-7"},
        // Nothing set: every variable disappears.
        {"[&lt;A&gt;|&lt;B&gt;]", {}, "[|]"},
        // An unknown name changes nothing.
        {"[&lt;A&gt;]", {{"Okand", "x"}}, "[]"},
        // A value that holds a later variable is replaced again.
        {"&lt;A&gt;/&lt;B&gt;", {{"A", "(&lt;B&gt;)"}, {"B", "b"}}, "(b)/b"},
        {"<td>&lt;Postnr&gt; &lt;Ort&gt;</td>", {{"Postnr", "123 45"}, {"Ort", "Gävle"}}, "<td>123 45 Gävle</td>"},
    };
    for (const auto& c : cases) {
        TextTemplate t(u(c.text));
        for (const auto& [name, value] : c.values)
            t.SetVariableValue(u(name), u(value));
        // Every case here expects Execute to return false.
        EXPECT_FALSE(t.Execute());
        EXPECT_EQ(t.Html(), u(c.html)) << c.text;
        // Execute writes only into Html(), so the same template can be filled and run again.
        EXPECT_EQ(t.TemplateHtml(), u(c.text)) << "the template stays";
    }
}

TEST(HtmlTemplate, TheVariableListHoldsNameAndValueLines)
{
    // Three occurrences, "A", "B" and "a", give three lines, even though "A" and "a" differ only
    // in case.
    TextTemplate t(QStringLiteral("&lt;A&gt; &lt;B&gt; &lt;a&gt;"));
    // The value lands on the first line whose name matches without regard to case ("A"), and "a"
    // stays empty. Only the first "=" separates name from value, so "x=1" survives intact.
    t.SetVariableValue(QStringLiteral("a"), QStringLiteral("x=1"));
    EXPECT_EQ(t.Variables(), QStringList({"A=x=1", "B=", "a="}));
    EXPECT_EQ(t.GetVariableValue(0), "x=1");
    // An index past the end gives an empty string rather than an error.
    EXPECT_EQ(t.GetVariableName(5), QString());

    // Setting the text again does not look for variables: the old list stays.
    t.SetTemplateHtml(QStringLiteral("&lt;C&gt;"));
    EXPECT_EQ(t.VariableCount(), 3);
    t.ExtractVariables();
    // Extraction replaces the whole list, so the old names and their values are gone.
    EXPECT_EQ(t.Variables(), QStringList({"C="}));
}

// Each test gets a fresh temporary folder, which QTemporaryDir removes with the fixture.
class HtmlTemplateFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        // A failed ASSERT here returns only from write(), not from the test, which then fails on
        // the missing file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const char* name) const
    {
        QFile f(path(name));
        // A missing file reads as an empty array, so a failed save shows as a mismatch rather than
        // a crash.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(HtmlTemplateFile, ReadsAnsiOrWhatTheByteOrderMarkSaysWithCrLfAfterEveryLine)
{
    // The ANSI file has a lone LF inside it and no line end at the close. The expected text shows
    // both turned into CRLF, one added at the end.
    write("ansi.htm", "<p>H\xe4lsningar &lt;Namn&gt;\n</p>");
    // The byte order mark selects UTF-8 and is not part of the loaded text.
    write("utf8.htm", "\xEF\xBB\xBF<p>\xC3\xA4 \xE2\x82\xAC &lt;Namn&gt;</p>\r\n");
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"ansi.htm", "<p>Hälsningar &lt;Namn&gt;\r\n</p>\r\n"},
        {"utf8.htm", "<p>ä € &lt;Namn&gt;</p>\r\n"},
    };
    for (const auto& c : cases) {
        THTMLTemplate t;
        t.SetTemplateFile(path(c.file));
        EXPECT_EQ(t.TemplateFile(), path(c.file));
        EXPECT_EQ(t.TemplateHtml(), u(c.text)) << c.file;
        // Loading a file extracts variables itself, unlike SetTemplateHtml.
        EXPECT_EQ(t.Variables(), QStringList({"Namn="})) << c.file;
    }
}

TEST_F(HtmlTemplateFile, AMissingFileEmptiesTheTemplateButKeepsTheVariables)
{
    write("a.htm", "&lt;A&gt;");
    THTMLTemplate t;
    t.SetTemplateFile(path("a.htm"));
    // The second load fails, yet the path is still recorded, the text emptied and the first file's
    // variables kept.
    t.SetTemplateFile(path("saknas.htm"));
    EXPECT_EQ(t.TemplateFile(), path("saknas.htm"));
    EXPECT_EQ(t.TemplateHtml(), QString());
    EXPECT_EQ(t.Variables(), QStringList({"A="}));
}

TEST_F(HtmlTemplateFile, SavesAnsiWithCrLfAndReferencesForWhatAnsiCannotHold)
{
    TextTemplate t(u("<p>&lt;Namn&gt;</p>\n<p>€ – Łódź 😀</p>"));
    t.SetVariableValue(QStringLiteral("Namn"), u("Åsa Öberg"));
    t.Execute();
    t.SaveHtmlAs(path("out.html"));
    // No <html> or <head> is present, so the meta tag goes first. Characters windows-1252 holds
    // become single bytes. Others become decimal references, and the emoji becomes one reference
    // for its whole code point, not two surrogate halves.
    EXPECT_EQ(read("out.html"), QByteArray("<meta charset=\"windows-1252\"><p>\xC5sa \xD6" "berg</p>\r\n<p>\x80 \x96 "
                                           "&#321;\xF3" "d&#378; &#128512;</p>\r\n"));

    // A file that cannot be written is an error.
    EXPECT_THROW(t.SaveHtmlAs(path("nofolder/out.html")), platform::Exception);
}

// A reader that is not told the file's character set guesses, and Å, Ä, Ö come out wrong.
TEST_F(HtmlTemplateFile, TheSavedFileDeclaresTheCharacterSetItIsWrittenIn)
{
    // The meta tag goes right after the opening <head> tag, in any case and with attributes, and
    // "<header>" is not taken for it. With no head it goes after <html>. An existing charset, as a
    // meta attribute or inside a content value, is rewritten.
    const struct {
        const char* html;
        const char* saved;
    } cases[] = {
        {"<html><head><title>Avi</title></head><body>Å</body></html>",
         "<html><head><meta charset=\"windows-1252\"><title>Avi</title></head><body>\xC5</body></html>"},
        {"<HTML lang=\"sv\">\n<Head id=\"h\">\n</Head><header>Ä</header></HTML>",
         "<HTML lang=\"sv\">\r\n<Head id=\"h\"><meta charset=\"windows-1252\">\r\n</Head><header>\xC4</header></HTML>"},
        {"<html><body>Ö</body></html>", "<html><meta charset=\"windows-1252\"><body>\xD6</body></html>"},
        // What a template declares is made true of the saved file.
        {"<html><head><meta charset=\"utf-8\"></head>Å</html>",
         "<html><head><meta charset=\"windows-1252\"></head>\xC5</html>"},
        {"<head><META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head>",
         "<head><META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"},
    };
    for (const auto& c : cases) {
        TextTemplate t(u(c.html));
        t.Execute();
        t.SaveHtmlAs(path("out.html"));
        // Every saved file ends with a CRLF, even when the HTML had no final line end.
        EXPECT_EQ(read("out.html"), QByteArray(c.saved) + "\r\n") << c.html;
    }
}

TEST(HtmlTemplate, EscapedTextNeverReadsAsAVariable)
{
    // "<" and ">" become numeric references, not "&lt;"/"&gt;", and "&" becomes "&amp;". Escaped
    // text can therefore never spell a variable.
    EXPECT_EQ(app::HtmlEscape(u("Svensson & Söner <AB> \"x\"")), u("Svensson &amp; Söner &#60;AB&#62; &quot;x&quot;"));
    // An escaped value that held "&lt;B&gt;" is not replaced by B's value.
    TextTemplate t(QStringLiteral("&lt;A&gt;/&lt;B&gt;"));
    t.SetVariableValue(QStringLiteral("A"), app::HtmlEscape(QStringLiteral("&lt;B&gt; <B>")));
    t.SetVariableValue(QStringLiteral("B"), QStringLiteral("b"));
    t.Execute();
    // B's place is filled while A's escaped value is left as it was, because "&amp;lt;" does not
    // match the variable pattern.
    EXPECT_EQ(t.Html(), QStringLiteral("&amp;lt;B&amp;gt; &#60;B&#62;/b"));
}
