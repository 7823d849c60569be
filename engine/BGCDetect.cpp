#include "engine/BGCUtil.h"

#include "engine/BGCLayouts.h"
#include "platform/Ansi.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

namespace bgc {

const std::array<QString, sftAvprick + 1> AGSrcFileTypeText = {
    QStringLiteral("AutoGiro"),
    QStringLiteral("SQL-resultat"),
    QStringLiteral("Dibs-betalningar"),
    QStringLiteral("Klarna-betalningar"),
    QStringLiteral("Handelsbanken-betalningar"),
    QStringLiteral("Xml-fil"),
    QStringLiteral("BGMAX"),
    QStringLiteral("Nordea TotalIN"),
    QStringLiteral("Automatisk avprickning"),
};

const std::array<QString, agcMedgivandeViaInetbankXml + 1> AGFileContainsText = {
    QStringLiteral("Okänt"),
    QStringLiteral("Medgivandesvar"),
    QStringLiteral("Betalningsinformation"),
    QStringLiteral("Medgivande via Internetbank"),
    QStringLiteral("Medgivande via Internetbank Xml"),
};

bool IsMandateAdviceOpening(const QString& Rad)
{
    const QString name = QStringLiteral("AG-MEDAVI");
    return GetTextPart(Rad, layout::Oppningspost2009::tk) == QLatin1String("01")
           && (platform::Trim(GetTextPart(Rad, layout::Oppningspost2009::layoutnamn)) == name
               || platform::Trim(GetTextPart(Rad, layout::OppningspostMedgivandesvar::layoutnamn)) == name);
}

namespace {

// The type the first line of a file gives when no line carries a marker of its own.
TAGSrcFileType FirstLineType(const QString& first)
{
    if (first.contains(QLatin1String("BGMAX")))
        return sftBGMAX;
    if (first.contains(QLatin1String("TOTALIN")))
        return sftTotalIn;
    // The accounting program's own files spell the supplier-payment marker either way.
    if (first.contains(QLatin1String("BLANKETTBETALNINGAR"))
        || first.contains(QStringView(u"LEVERANTöRSBETALNINGAR"))
        || first.contains(QStringView(u"LEVERANTÖRSBETALNINGAR")))
        return sftAvprick;
    return sftAutoGiro;
}

// Every line of a large file is searched, and a capital I is rare in bank records.
bool ContainsInledning(QStringView line)
{
    constexpr QStringView marker = u"Inledning";
    for (qsizetype from = line.indexOf(u'I'); from >= 0; from = line.indexOf(u'I', from + 1))
        if (line.sliced(from).startsWith(marker))
            return true;
    return false;
}

QStringList LoadIfExists(const QString& aFile, bool& exists)
{
    exists = QFileInfo::exists(aFile);
    return exists ? platform::LoadLinesFromFile(aFile) : QStringList();
}

} // namespace

TAGSrcFileType TBankGiroObject::DetermineFileFormat(const QString& aFile)
{
    bool exists = false;
    QStringList lines = LoadIfExists(aFile, exists);
    return DetermineFileFormat(lines);
}

TAGSrcFileType TBankGiroObject::DetermineFileFormat(QStringList& aLines)
{
    // A marker line anywhere decides, the first one winning; only without one does the
    // first line's content count.
    const qsizetype n = aLines.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView line = std::as_const(aLines).at(i);
        if (ContainsInledning(line))
            return sftSQLResult;
        if (line.isEmpty())
            continue;
        switch (line.front().unicode()) {
        case u'O':
            if (line.startsWith(u"Ordernr,")) {
                // The header becomes the first line.
                aLines.remove(0, i);
                return sftDibs;
            }
            if (line.startsWith(u"Ordernummer, "))
                return sftKlarna;
            break;
        case u'K':
            if (line.startsWith(u"Kontohavare;Konto;BIC/IBAN;Valuta;"))
                return sftHandelsbanken;
            break;
        case u'<':
            if (line.startsWith(u"<?xml version=\"1.0\""))
                return sftXml;
            break;
        default:
            break;
        }
    }
    return n == 0 ? sftAutoGiro : FirstLineType(std::as_const(aLines).first());
}

TAGFileContains TBankGiroObject::FileContains(const QString& aFile)
{
    bool exists = false;
    QStringList lines = LoadIfExists(aFile, exists);
    if (!exists)
        return agcOkand;
    FFiltyp = DetermineFileFormat(lines);
    switch (FFiltyp) {
    case sftXml:
        return agcMedgivandeViaInetbankXml;
    case sftAutoGiro:
        break;
    default:
        return agcBetalningsinformation;
    }
    // The first line with a known transaction code decides; opening and end records and
    // other codes are passed over. A mandate-extract line has no code and begins with the
    // zero-padded bankgiro number, so it reads as code 0. Records 03 to 05 are mandate
    // answers only under Bankgirot's mandate-advice opening record (both layouts name it
    // "AG-MEDAVI"): a request file of our own and Bankgirot's report of cancelled or
    // changed payments hold them too, and reading either as answers would rewrite
    // customers' terms. Debits and payouts are payment information only in a payment
    // report: not in a watch-register extract or another file from Bankgirot that lists
    // payments to come, nor in an order to Bankgirot.
    TOpeningKind opening = TOpeningKind::None;
    for (const QString& line : std::as_const(lines)) {
        const auto code = TryReadInteger(GetTextPart(line, 1, 2));
        if (!code) {
            if (line.startsWith(QLatin1String("<?xml version=\"1.0\""), Qt::CaseInsensitive))
                return agcMedgivandeViaInetbankXml;
            continue;
        }
        switch (*code) {
        case 1:
            if (IsMandateAdviceOpening(line))
                return agcMedgivandesvar;
            if (opening == TOpeningKind::None)
                opening = ReadOpening(line).kind;
            break;
        case 3:
        case 4:
        case 5:
            return agcOkand;
        case 0:
        case 73:
            return agcMedgivandesvar;
        case 32:
        case 82:
            if (opening == TOpeningKind::ToBank || opening == TOpeningKind::FromBankOther)
                return agcOkand;
            return agcBetalningsinformation;
        case 51:
            return agcMedgivandeViaInetbank;
        default:
            break;
        }
    }
    return agcOkand;
}

} // namespace bgc
