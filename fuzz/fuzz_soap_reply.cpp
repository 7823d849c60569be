// Replies of the mandate download service: the envelope read for the result of each
// operation, or its fault, whatever the server sends.
#include "FuzzCommon.h"

#include "app/data/BankGiroCentralen_Intf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = agxfuzz::Bytes(data, size);
    for (const char* op : {"Logon", "Query", "Fetch"}) {
        const QString o = QString::fromLatin1(op);
        const app::TSoapAnswer a = app::ReadSoapAnswer(bytes, app::kDownloaderNamespace, o + QStringLiteral("Response"),
                                                       o + QStringLiteral("Result"));
        if (a.hasResult && !a.parseError.isEmpty())
            agxfuzz::Broken("a result taken from a reply that is no XML");
    }
    return 0;
}
