// Rewriting payment references in the bank files the accounting program imports as they
// are: the application's handler says what a reference stands for, and the engine writes
// its answer back into the record's reference field.
#include "engine/BGCUtil.h"

#include "foundation/BreatheUnit.h"
#include "platform/SysUtils.h"

namespace bgc {

QString TBankGiroObject::ConvertReferenceField(const QString& Line, int aCode1, int aCode2, int aFirst, int aLast)
{
    if (!FOnConvertRefNo)
        return Line;
    const qint64 code = ReadInteger(GetTextPart(Line, 1, 2), 0);
    if (code != aCode1 && code != aCode2)
        return Line;
    QString reference = platform::Trim(GetTextPart(Line, aFirst, aLast));
    TAGConvertResult result = crRefNo;
    FOnConvertRefNo(FFiltyp, reference, result);
    if (result != crOrderNoNoInvoice && result != crInvoice)
        return Line;
    // A short record is extended to the end of its field.
    const QString blanked = SetTextPart(Line, QString(aLast - aFirst + 1, QLatin1Char(' ')), aFirst, aLast);
    return SetTextPart(blanked, reference, aFirst, aLast);
}

QString TBankGiroObject::ConvertAvprickLine(const QString& Line) { return ConvertReferenceField(Line, 1, 1, 29, 53); }

QString TBankGiroObject::ConvertBGMAXLine(const QString& Line) { return ConvertReferenceField(Line, 20, 22, 13, 37); }

QString TBankGiroObject::ConvertTotalInLine(const QString& Line)
{
    return ConvertReferenceField(Line, 20, 25, 3, 37);
}

QString TBankGiroObject::DoCleanupHandelsbankenRef(const QString& Line, int) { return Line; }

int TBankGiroObject::ConvertReferences(QStringList& aLines)
{
    // Detection removes the lines ahead of a Dibs header; this file is refused, so it
    // must come back as it was.
    QStringList probe = aLines;
    FFiltyp = DetermineFileFormat(probe);
    switch (FFiltyp) {
    case sftBGMAX:
        return ConvertReferencesInBGMAXfil(aLines);
    case sftTotalIn:
        return ConvertReferencesInTotalIn(aLines);
    case sftAvprick:
        return ConvertReferencesInAvprickningsfil(aLines);
    default:
        LogMsg(kLogError, QStringLiteral("Det går inte att bara kontrollera referenserna i filtypen \"%s\"."),
               {AGSrcFileTypeText[FFiltyp]});
        return 0;
    }
}

int TBankGiroObject::ConvertReferencesWith(QStringList& aLines, QString (TBankGiroObject::*aConvert)(const QString&))
{
    // Built aside, so that an exception leaves the caller's lines as they were.
    QStringList converted;
    converted.reserve(aLines.size());
    for (const QString& line : std::as_const(aLines)) {
        foundation::Breathe();
        converted.append((this->*aConvert)(line));
    }
    aLines = std::move(converted);
    return int(aLines.size());
}

int TBankGiroObject::ConvertReferencesInAvprickningsfil(QStringList& aLines)
{
    return ConvertReferencesWith(aLines, &TBankGiroObject::ConvertAvprickLine);
}

int TBankGiroObject::ConvertReferencesInBGMAXfil(QStringList& aLines)
{
    return ConvertReferencesWith(aLines, &TBankGiroObject::ConvertBGMAXLine);
}

int TBankGiroObject::ConvertReferencesInTotalIn(QStringList& aLines)
{
    return ConvertReferencesWith(aLines, &TBankGiroObject::ConvertTotalInLine);
}

} // namespace bgc
