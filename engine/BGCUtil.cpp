/*
 * Builds and reads Bankgirot's fixed-width records for TBankGiroObject and routes every message
 * through Log. Each builder writes the transaction code and the stored BGNo into the caller's
 * record, then hands it to a line routine. The readers pass the line unchanged to a parsing
 * routine, or take nothing from it. LogMsg, NotBooked, LogAndRaise and LogUpdateLast all reach Log
 * through a virtual call, so an override of Log sees every message.
 */
#include "engine/BGCUtil.h"

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

namespace bgc {

TBankGiroObject::TBankGiroObject()
    : FValuta(QStringLiteral("   "))
{
}

TBankGiroObject::~TBankGiroObject() = default;

void TBankGiroObject::setBGNo(const QString& v) { FBGNo = DigitsOnly(v); }

void TBankGiroObject::Log(TAGLogType MsgType, bool UpdateLastMsg, const QString& Msg, const platform::FmtArgs& Args,
                          bool RaiseException)
{
    // The handler gets Msg and Args unformatted and does its own formatting.
    if (FOnLog)
        FOnLog(MsgType, UpdateLastMsg, Msg, Args);
    if (RaiseException) {
        // Formatting happens only when raising. A format text that does not match its arguments
        // therefore fails here and not in the handler.
        const QString text = platform::Format(Msg, Args);
        // ELoggedError is raised only when a handler has already received the message. Without
        // one, the plain Exception carries the only copy of the text.
        if (FOnLog)
            throw platform::ELoggedError(text);
        throw platform::Exception(text);
    }
}

void TBankGiroObject::LogMsg(TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args)
{
    Log(MsgType, false, Msg, Args, false);
}

void TBankGiroObject::NotBooked(TOre Belopp, TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args)
{
    // The count, the sum and the list of texts grow together, one entry per unbooked payment. The
    // list keeps the formatted text.
    ++FInteBokfort.antal;
    FInteBokfort.summa = CheckedSum(FInteBokfort.summa, Belopp);
    FInteBokfort.poster << platform::Format(Msg, Args);
    LogMsg(MsgType, Msg, Args);
}

void TBankGiroObject::LogAndRaise(TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args)
{
    Log(MsgType, false, Msg, Args, true);
    // An override of Log that does not raise must not let the caller go on; whether it
    // logged is not known.
    throw platform::Exception(platform::Format(Msg, Args));
}

void TBankGiroObject::LogUpdateLast(TAGLogType MsgType, const QString& Msg, const platform::FmtArgs& Args)
{
    Log(MsgType, true, Msg, Args, false);
}

QString TBankGiroObject::TOppningspost(bool IsCompanyFile)
{
    return OppningspostLine(platform::Date(), IsCompanyFile ? FBGCCustNoCompany : FBGCCustNo, FBGNo);
}

QString TBankGiroObject::TSlutpost()
{
    // Only tk and mottagarensbg are written here. Every other field comes from what FTSlutpost
    // already holds, so the caller fills those before this call.
    FTSlutpost.tk = 29;
    FTSlutpost.mottagarensbg = FBGNo;
    return SlutpostLine(FTSlutpost);
}

QString TBankGiroObject::TMakuleraMedgivande(TTMakuleraMedgivandeKT03& Medgiv)
{
    Medgiv.tk = 3;
    Medgiv.mottagarensbg = FBGNo;
    return MakuleraMedgivandeLine(Medgiv);
}

QString TBankGiroObject::TInlaggMedgivande(TTInlaggMedgivandeTK04& Medgiv)
{
    Medgiv.tk = 4;
    Medgiv.mottagarensbg = FBGNo;
    return InlaggMedgivandeLine(Medgiv);
}

QString TBankGiroObject::TAndraBetalarnummer(TTAndraBetalarnummerTK05& Medgiv)
{
    Medgiv.tk = 5;
    Medgiv.mottagarensbg = FBGNo;
    return AndraBetalarnummerLine(Medgiv);
}

QString TBankGiroObject::TFakturera(TTInbetalningTK82& Inbet)
{
    // The tk and BGNo are written into the caller's record itself. A record reused after BGNo
    // changes takes the new number.
    Inbet.tk = 82;
    Inbet.mottagarensbg = FBGNo;
    return FaktureraLine(Inbet);
}

QString TBankGiroObject::TKreditera(TTUtbetalningTK32& Utbet)
{
    Utbet.tk = 32;
    Utbet.mottagarensbg = FBGNo;
    return KrediteraLine(Utbet);
}

TFMedgivandesvarTK73 TBankGiroObject::FMedgivandesvar(const QString& Rad) { return ReadMedgivandesvar(Rad); }

TFMedgivandeutdrag TBankGiroObject::FMedgivandeutdrag(const QString& Rad)
{
    // While FExtractLayout holds a layout, FileLayoutVersion is ignored for extract lines.
    return ReadMedgivandeutdrag(Rad, FExtractLayout.value_or(FAGFileLayout));
}

// The record is accepted, and nothing is counted or kept from it.
void TBankGiroObject::FInsattningspost(const QString&) {}

void TBankGiroObject::FUttagspost(const QString&) {}

void TBankGiroObject::FUttagAterbetalning(const QString&) {}

void TBankGiroObject::FAterbetalningspost(const QString&) {}

TFInbetalningspostTK82 TBankGiroObject::FHandelsbanken(const QString&)
{
    // Raises for any line, so the first Handelsbanken line that reaches this reader ends the read.
    throw platform::Exception(QStringLiteral("Hantering av Handelsbankens filer är inte komplett."));
}

TFMedgivandeViaInetbankOppningspostTK51 TBankGiroObject::FOppningspostMedgivInetbank(const QString& Rad)
{
    // The internet-bank mandate readers add nothing to the parsing routines they call. Overriding
    // one changes only that record code's result.
    return ReadMedgivInetbankOppningspost(Rad);
}

TFMedgivandeViaInetbankTK52 TBankGiroObject::FMedgivInetbankPost1(const QString& Rad)
{
    return ReadMedgivInetbankPost1(Rad);
}

TFMedgivandeViaInetbankInfoTK53 TBankGiroObject::FMedgivInetbankInfo(const QString& Rad)
{
    return ReadMedgivInetbankInfo(Rad);
}

TFMedgivandeViaInetbankNamnAdr1TK54 TBankGiroObject::FMedgivInetbankNamnAdr1(const QString& Rad)
{
    return ReadMedgivInetbankNamnAdr1(Rad);
}

TFMedgivandeViaInetbankNamnAdr2TK55 TBankGiroObject::FMedgivInetbankNamnAdr2(const QString& Rad)
{
    return ReadMedgivInetbankNamnAdr2(Rad);
}

TFMedgivandeViaInetbankNamnAdr3TK56 TBankGiroObject::FMedgivInetbankNamnAdr3(const QString& Rad)
{
    return ReadMedgivInetbankNamnAdr3(Rad);
}

TFMedgivandeViaInetbankSlutpostTK59 TBankGiroObject::FSlutpostMedgivInetbank(const QString& Rad)
{
    return ReadMedgivInetbankSlutpost(Rad);
}

void TBankGiroObject::FOppningspost(const QString&) {}

void TBankGiroObject::FSlutpost(const QString&) {}

} // namespace bgc
