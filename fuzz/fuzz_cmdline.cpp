// The command line: the integration menu's parser over a whole line and over arguments
// (NUL-separated in the input), and the start-up's switch and instance look-ups.
#include "FuzzCommon.h"

#include "adklink/AdkMnu.h"
#include "foundation/AppStartup.h"
#include "foundation/WinUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    const QString text = QString::fromUtf8(bytes);

    adk::TAdkCommandLine whole(text);
    (void)whole.IndexOf(QStringLiteral("/fakturaunderlag"));

    QStringList args = text.split(QChar(0));
    adk::TAdkCommandLine split(args);
    for (const QString& p : split.Params())
        if (!p.contains(u'='))
            agxfuzz::Broken("a parameter without its \"=\"");

    args.prepend(QStringLiteral("AutoGiro"));
    foundation::SetCommandLine(args);
    (void)foundation::FindCmdLineSwitch(QStringLiteral("nosplash"));
    (void)foundation::GetInstanceName(true);
    for (int i = 0; i <= int(args.size()); ++i)
        (void)foundation::ParamStr(i);
    return 0;
}
