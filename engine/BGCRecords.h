#pragma once
// Bankgirot's fixed-width records: the column, zero-fill and date routines every reader
// and writer of the engine shares, the Autogiro period tables, and the record builders and
// readers that need nothing but the line (the engine object's virtual builders and readers
// call these).
//
// Columns are 1-based and inclusive. Reading a short line never throws: a column past its
// end reads as empty. A record the engine writes starts as kRecordWidth blanks.
#include "engine/BGCLayouts.h"
#include "engine/BGCTypes.h"

#include <QChar>
#include <QString>
#include <array>
#include <optional>

namespace bgc {

constexpr int kRecordWidth = 80;

// kRecordWidth blanks.
QString BlankRecord();

// The characters of Line in columns StartIndex to EndIndex; what there is when the line
// ends inside the range, empty when it ends before StartIndex.
QString GetTextPart(const QString& Line, int StartIndex, int EndIndex);

// A copy of Line with the characters of Str written from column StartIndex on, stopping
// after column EndIndex or after the last character of Str. Columns the text does not
// reach keep their characters, so a field receives at most its width and an empty Str
// changes nothing. A line shorter than the last column written is first extended with
// blanks: a reference rewritten into a truncated last line of a bank file then lands in
// its own columns, where dropping it would lose the value and refusing would stop the
// whole file. Columns before 1 do not exist and receive nothing.
QString SetTextPart(const QString& Line, const QString& Str, int StartIndex, int EndIndex);

// The same, for one field of a record table.
QString GetTextPart(const QString& Line, const TRecordField& Field);
QString SetTextPart(const QString& Line, const QString& Str, const TRecordField& Field);

// The decimal text of Value with "0" put in front until it is Width long; never cut. A
// minus sign stays behind the zeros ("00-5" for width 4 and -5), as the bank files expect.
QString ZeroPad(int Width, qint64 Value);

// S read as a 64-bit integer (0 when it is not one), then ZeroPad.
QString ZeroPadStr(const QString& S, int Width);

// The characters "0" to "9" of S, in their order.
QString DigitsOnly(const QString& S);

// S without its leading "0" characters; "000" gives the empty text.
QString StripLeadingZeros(const QString& S);

// True when S is not empty and holds only the digits "0" to "9" and "-".
bool IsDigitsOrHyphens(const QString& S);

// True when S holds 1 to 16 digits: padded to the field, hyphens alone would become
// sixteen zeros and a seventeenth digit would be cut off, either way another payer's number.
bool FitsPayerNumber(const QString& S);

// Year from characters 1-4, month 5-6, day 7-8; the zero date when they form no date.
TDateTime DateFromYYYYMMDD(const QString& S);

// An integer column as the files are read: leading blanks, an optional sign and decimal
// digits, nothing else (no hexadecimal, no trailing blanks); 64-bit range.
std::optional<qint64> TryReadInteger(const QString& S);
qint64 ReadInteger(const QString& S, qint64 Default);

// A field of a line read as the files are read: an integer (Default when the columns
// hold none or it does not fit an int), or a date ("yymmdd" taken in this century; the
// zero date when the columns form none).
int ReadIntField(const QString& Line, const TRecordField& Field, int Default);
TDateTime ReadDateField(const QString& Line, const TRecordField& Field);

// ---- Period tables, indexed by TPeriodkod -----------------------------------------------
// Column 11 of a payment record.
inline constexpr std::array<QChar, kPeriodkodCount> PeriodkodChar = {
    QChar(u' '), QChar(u'0'), QChar(u'1'), QChar(u'2'), QChar(u'3'),
    QChar(u'4'), QChar(u'5'), QChar(u'6'), QChar(u'7'), QChar(u'8'),
};
// Payment-terms codes that split an invoice into recurring payments.
extern const std::array<QString, kPeriodkodCount> PeriodkodBetVillk;
extern const std::array<QString, kPeriodkodCount> PeriodkodText;

// The period of a payment-terms code, case-insensitive; pkEngang for every code that is
// not an Autogiro period code, the empty code included.
TPeriodkod PeriodkodFromBetVillk(const QString& Code);
// The period of a column-11 text, case-insensitive; pkTillsvidare for a blank, an empty or
// an unknown text.
TPeriodkod PeriodkodFromChar(const QString& Ch);

// ---- Written records ----------------------------------------------------------------------
// Each builder writes the record's own mottagarensbg as the payee's bankgiro number; the
// engine object sets it (and tk) before it builds.

// Opening record TK 01 of payment-order and mandate files.
QString OppningspostLine(TDateTime Today, int BGCCustNo, const QString& BGNo);
QString MakuleraMedgivandeLine(const TTMakuleraMedgivandeKT03& Medgiv);
QString InlaggMedgivandeLine(const TTInlaggMedgivandeTK04& Medgiv);
QString AndraBetalarnummerLine(const TTAndraBetalarnummerTK05& Medgiv);
// Debit TK 82 and credit TK 32. An amount whose öre do not fit the twelve columns raises
// platform::Exception rather than go to the bank cut.
QString FaktureraLine(const TTInbetalningTK82& Inbet);
QString KrediteraLine(const TTUtbetalningTK32& Utbet);
// The record with transaction code 29 (end record of the reconciliation layout).
QString SlutpostLine(const TTSlutpostTK09& Slutpost);

// ---- Read records -------------------------------------------------------------------------
// Payment-report debit TK 82 and payout TK 32: the columns only (refno_status crRefNo, ok
// and beloppok as documented with the record types); a payout's amount is negated.
TFInbetalningspostTK82 ReadInbetalningspost(const QString& Rad);
TFUtbetalningspostTK32 ReadUtbetalningspost(const QString& Rad);
// The amount column of a payment record: all twelve digits or nothing, so that a line cut
// inside the amount does not pass for a smaller one.
std::optional<TOre> ReadBelopp(QStringView Rad);
// Tells Log of a refused payment-report debit by its status ("1", "2", "9" or any other
// code), with the payer number and the amount as the caller shows them.
void LogRefusedDebit(const TAGLogEvent& Log, const QString& Status, const QString& Payer, const QString& Amount);

// Mandate answer (03, 73) and mandate extract, whose layout depends on the file layout.
TFMedgivandesvarTK73 ReadMedgivandesvar(const QString& Rad);
TFMedgivandeutdrag ReadMedgivandeutdrag(const QString& Rad, TAGFileLayoutVersion Layout);

// Internet-bank mandate file.
TFMedgivandeViaInetbankOppningspostTK51 ReadMedgivInetbankOppningspost(const QString& Rad);
TFMedgivandeViaInetbankTK52 ReadMedgivInetbankPost1(const QString& Rad);
TFMedgivandeViaInetbankInfoTK53 ReadMedgivInetbankInfo(const QString& Rad);
TFMedgivandeViaInetbankNamnAdr1TK54 ReadMedgivInetbankNamnAdr1(const QString& Rad);
TFMedgivandeViaInetbankNamnAdr2TK55 ReadMedgivInetbankNamnAdr2(const QString& Rad);
TFMedgivandeViaInetbankNamnAdr3TK56 ReadMedgivInetbankNamnAdr3(const QString& Rad);
TFMedgivandeViaInetbankSlutpostTK59 ReadMedgivInetbankSlutpost(const QString& Rad);

} // namespace bgc
