// The update-information file as the update check reads it: whatever it holds, a digest
// is either 64 lower-case hex digits or none, and an address is resolved against the
// file's own.
#include "FuzzCommon.h"

#include "app/data/WebUpdate.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = agxfuzz::ScratchFile(agxfuzz::Bytes(data, size), ".INF");
    const QUrl base(QStringLiteral("https://nedladdning.example.se/ag21/ag21.INF"));
    const app::TUpdateInfo info = app::ReadUpdateInfo(file, base);
    for (const auto& f : {info.Program, info.RemoteTool}) {
        if (!f)
            continue;
        if (!f->Sha256.isEmpty()) {
            if (f->Sha256.size() != 64)
                agxfuzz::Broken("a digest that is not 64 hex digits");
            for (char c : f->Sha256)
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                    agxfuzz::Broken("a digest with a character that is no lower-case hex digit");
        }
        if (!f->Url.isEmpty() && f->Url.isRelative())
            agxfuzz::Broken("an address left relative");
    }
    return 0;
}
