#pragma once
// Swedish personal identity and organisation numbers: the mod-10 check and the forms
//   YYMMDDNNNC, YYMMDD-NNNC, CCYYMMDDNNNC and CCYYMMDD-NNNC (CC is "19", "20" or "00").
#include <QString>

namespace foundation {

// True when the ten significant digits carry a valid check digit. Dashes and surrounding
// blanks are ignored; the empty number passes.
bool IsValidOrgNo(const QString& Text);

// The ten-digit form, with a dash after the sixth digit when WithDash is set. A dash
// already in place is kept. Empty when Validate is set and the check fails.
QString FormatOrgNo(const QString& Text, bool Validate, bool WithDash);

// The twelve-digit form. A ten- or eleven-character number gets "00" when its month
// digits exceed 12 (an organisation), "20" when 2000 + YY lies before the current year
// less YearsBack, else "19"; a twelve-digit number gets a dash after the eighth digit.
// Empty when Validate is set and the check fails.
QString FormatOrgNoWithCentury(const QString& Text, int YearsBack, bool Validate);

// The ten digits that name one person or organisation in any of the four forms (a
// twelve-digit number loses its century; the "+" of a person of a hundred years or more
// stands where the dash does), so that two forms of one number compare equal; empty when
// the text is no such number. Surrounding blanks are ignored.
QString OrgNoKey(const QString& Text);

// The century a twelve- or thirteen-character personal number carries ("19" or "20");
// empty for an organisation number (whatever its prefix: "16", "00"), for the ten-digit
// forms and for a text that is no number.
QString OrgNoCentury(const QString& Text);

// Whether two texts name the same person or organisation: the same ten digits, and, for
// a person, the same century where both carry one.
bool SameOrgNo(const QString& A, const QString& B);

// Bankgiro numbers: seven or eight digits, the last the modulus-10 check digit of the
// others, written with or without a hyphen ("123-4567", "5050-1055").

// The digits of a bankgiro number as typed, hyphens and blanks dropped; empty when the
// text holds anything else or not seven or eight digits.
QString BankgiroNoDigits(const QString& Text);

// True when the last of the digits is the modulus-10 check digit of the ones before it.
bool HasMod10CheckDigit(const QString& Digits);

} // namespace foundation
