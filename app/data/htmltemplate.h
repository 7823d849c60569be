#pragma once
// An HTML template whose variables are written as a name between escaped angle brackets,
// "&lt;Namn&gt;" (what an HTML editor stores when the author types "<Namn>"). The
// template knows nothing of where values come from:
//
//   THTMLTemplate t;
//   t.SetTemplateFile(folder + "head.htm");      // reads the file, finds its variables
//   t.SetVariableValue("namn", "Anna Berg");     // names compare without regard to case
//   t.Execute();                                 // t.Html(): every variable replaced
//   t.SaveHtmlAs(folder + "Inv1001.html");
#include <QObject>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace app {

class THTMLTemplate : public QObject {
    Q_OBJECT
public:
    explicit THTMLTemplate(QObject* owner = nullptr);

    // The output of the last Execute.
    const QString& Html() const { return FHtml; }
    const QString& TemplateHtml() const { return FTempl; }
    // Takes the text as the template; the variables are not looked for again.
    void SetTemplateHtml(const QString& Value);
    const QString& TemplateFile() const { return FTemplateFile; }
    // Reads the file as the template (ANSI unless a byte-order mark says otherwise, CR LF
    // after every line) and finds its variables. A missing file leaves an empty template
    // and the variables as they were.
    void SetTemplateFile(const QString& Value);

    // One line "name=value" per occurrence of a variable, in the order of the template.
    QStringList Variables() const;
    int VariableCount() const { return int(FVars.size()); }
    QString GetVariableName(int Index) const;
    QString GetVariableValue(int Index) const;

    // Rebuilds the variables from the template text, every value empty. A variable's name
    // runs from "&lt;" to the nearest "&gt;" and holds no "&lt;" itself, so two variables
    // side by side ("&lt;Postnr&gt; &lt;Ort&gt;") stay two.
    void ExtractVariables();
    // The first variable of that name (without regard to case) takes the value.
    void SetVariableValue(const QString& Name, const QString& Value);
    // Html := the template with every "&lt;name&gt;" (without regard to case) replaced by
    // its variable's value, variable by variable in order, each working on the result of
    // the one before. The result means nothing (false).
    bool Execute();
    // Writes Html to the file in ANSI, CR LF after every line, replacing the file as a
    // whole; a character ANSI cannot hold is written as an HTML character reference. The
    // file declares its character set, "windows-1252": a <meta charset> at the start of
    // its head, or the charset of the declaration Html already holds.
    void SaveHtmlAs(const QString& aFile) const;

private:
    QString FHtml;
    QString FTempl;
    QString FTemplateFile;
    std::vector<std::pair<QString, QString>> FVars;   // name, value
};

// Text for HTML in a narrow character set: every character outside it (fits() false) as a
// numeric character reference "&#N;".
QString HtmlCharRefsOutside(const QString& aText, bool (*fits)(char32_t));
// Whether Windows-1252 has the character.
bool FitsAnsi(char32_t c);
// Text as HTML character data: "&", "<", ">" and '"' escaped, the angle brackets as
// numeric references so that an escaped value never reads as a variable.
QString HtmlEscape(const QString& aText);

} // namespace app
