// The payment-notice template engine over any template file: its variables found, each
// given a value, the HTML built and written out. A value never becomes a variable.
#include "FuzzCommon.h"

#include "app/data/htmltemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    app::THTMLTemplate t;
    t.SetTemplateFile(agxfuzz::ScratchFile(bytes, ".htm"));
    // Every variable gets a value with angle brackets of its own, escaped as the mail does.
    const int n = t.VariableCount();
    for (int i = 0; i < n; ++i)
        t.SetVariableValue(t.GetVariableName(i), app::HtmlEscape(QStringLiteral("<%1> & \"x\"").arg(i)));
    t.Execute();
    (void)t.Variables();
    const QString ansi = app::HtmlCharRefsOutside(t.Html(), app::FitsAnsi);
    for (QChar c : ansi)
        if (!app::FitsAnsi(c.unicode()))
            agxfuzz::Broken("a character outside Windows-1252 left as it is");
    return 0;
}
