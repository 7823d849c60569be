// The Dibs, Klarna and Handelsbanken exports read for booking, as the report reader takes
// them. The first byte puts one of the three headers in front, so that each reader is
// reached whatever the rest holds. A read that goes through has booked no payment of an
// amount it could not read.
#include "FuzzCommon.h"

#include "engine/BGCAdkBankGiro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const headers[] = {
        "Ordernr,Belopp,Tidpunkt för auktorisation,Debiteringstidpunkt,Tidpunkt för återbetalning",
        "Ordernummer, Fakturanummer, Belopp, Datum",
        "Kontohavare;Konto;BIC/IBAN;Valuta;Bokföringsdag;Valutadag;Referens;Insättning;Uttag",
        "",
    };
    QStringList lines = agxfuzz::Lines(agxfuzz::Bytes(data + 1, size - 1));
    if (const QString header = QString::fromUtf8(headers[data[0] % 4]).trimmed(); !header.isEmpty())
        lines.prepend(header);
    bgc::TAdkBankGiro engine(nullptr);
    auto convert = [](bgc::TAGSrcFileType, QString& ref, bgc::TAGConvertResult& result) {
        bool ok = false;
        ref.trimmed().toInt(&ok);
        result = ok ? bgc::crInvoice : bgc::crNotFound;
    };
    engine.setOnLogMsg(agxfuzz::CheckedLog);
    try {
        engine.FLasInBGCRapport(lines, {.AskForDateProc = agxfuzz::AskDate,
                                        .LogMsgProc = agxfuzz::CheckedLog,
                                        .ConvertRefNoProc = convert});
    } catch (const platform::Exception&) {
        return 0;
    }
    return 0;
}
