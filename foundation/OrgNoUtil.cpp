/*
 * Checks and formats organisation and personal numbers and bankgiro numbers. OrgNoKey reduces a
 * number to its ten digits without century or separator. OrgNoCentury recovers a century only for
 * a person's number, and SameOrgNo compares numbers through both. IsValidOrgNo and
 * HasMod10CheckDigit compute the check-digit sums.
 */
#include "foundation/OrgNoUtil.h"

#include "platform/DateTime.h"
#include "platform/SysUtils.h"

namespace foundation {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allAsciiDigits(const QString& s)
{
    for (const QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

} // namespace

bool IsValidOrgNo(const QString& Text)
{
    QString s = Text;
    // Dashes are removed before trimming, so "556677-8899" and " 5566778899 " both reach ten
    // characters.
    s.remove(QLatin1Char('-'));
    s = platform::Trim(s);
    if (s.isEmpty())
        return true;
    if (s.size() == 12) {
        const QString century = s.left(2);
        if (century != u"00" && century != u"19" && century != u"20")
            return false;
        s = s.mid(2);
    }
    if (s.size() != 10)
        return false;
    // Luhn: digits at odd positions doubled, the digits of every product summed.
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        const QChar c = s.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        int v = c.unicode() - '0';
        if (i % 2 == 0) {
            v *= 2;
            // A doubled digit above 9 adds its digit sum: 7 doubles to 14, which counts as 5.
            v = v / 10 + v % 10;
        }
        sum += v;
    }
    return sum % 10 == 0;
}

QString FormatOrgNo(const QString& Text, bool Validate, bool WithDash)
{
    if (Validate && !IsValidOrgNo(Text))
        return QString();
    QString r = Text;
    // A value of 12 or 13 characters loses its first two characters, taken as the century.
    if (r.size() == 12 || r.size() == 13)
        r.remove(0, 2);
    // An 11-character value that already has its dash is returned as it is, even when WithDash is
    // false.
    if (r.size() == 11 && r.at(6) == QLatin1Char('-'))
        return r;
    if (r.size() == 10 && WithDash)
        r.insert(6, QLatin1Char('-'));
    return r;
}

QString FormatOrgNoWithCentury(const QString& Text, int YearsBack, bool Validate)
{
    if (Validate && !IsValidOrgNo(Text))
        return QString();
    QString r = Text;
    if (r.isEmpty() || r.size() == 13)
        return r;
    if (r.size() == 12)
        return r.insert(8, QLatin1Char('-'));
    // The first two characters give the year and the next two the month; text that is not a number
    // gives 0.
    const int yy = platform::StrToIntDef(platform::Copy(r, 1, 2), 0);
    const int mm = platform::StrToIntDef(platform::Copy(r, 3, 2), 0);
    QString prefix;
    // A month above 12 gets "00". Otherwise, in a current year of 2024 with YearsBack 0, yy 10
    // gives 2010, which is below 2024, so "20"; yy 90 gives 2090, so "19". With YearsBack 20, yy
    // 10 gives "19".
    if (mm > 12)
        prefix = QStringLiteral("00");
    else if (2000 + yy < platform::YearOf(platform::Date()) - YearsBack)
        prefix = QStringLiteral("20");
    else
        prefix = QStringLiteral("19");
    return prefix + r;
}

QString OrgNoKey(const QString& Text)
{
    QString s = platform::Trim(Text);
    // A dash stands after the date: YYMMDD-NNNN or CCYYMMDD-NNNN; a plus, YYMMDD+NNNN.
    if ((s.size() == 11 && (s.at(6) == QLatin1Char('-') || s.at(6) == QLatin1Char('+')))
        || (s.size() == 13 && s.at(8) == QLatin1Char('-')))
        s.remove(s.size() - 5, 1);
    // Example: "19121212-1212" lost its dash at index 8 above, and its twelve digits now drop the
    // leading "19".
    if (s.size() == 12)
        s.remove(0, 2);
    return s.size() == 10 && allAsciiDigits(s) ? s : QString();
}

QString OrgNoCentury(const QString& Text)
{
    const QString s = platform::Trim(Text);
    const QString key = OrgNoKey(s);
    if ((s.size() != 12 && s.size() != 13) || key.isEmpty())
        return QString();
    // Only a person is born in a century: an organisation's month digits are 20 or more,
    // and its prefix ("16" as the tax agency writes it, Bankgirot's "00") says nothing.
    const int month = key.mid(2, 2).toInt();
    const QString prefix = s.left(2);
    if (month < 1 || month > 12 || (prefix != u"19" && prefix != u"20"))
        return QString();
    return prefix;
}

bool SameOrgNo(const QString& A, const QString& B)
{
    const QString key = OrgNoKey(A);
    if (key.isEmpty() || key != OrgNoKey(B))
        return false;
    const QString a = OrgNoCentury(A);
    const QString b = OrgNoCentury(B);
    // A missing century on either side counts as a match; equal keys differ only when both
    // centuries are known and unequal.
    return a.isEmpty() || b.isEmpty() || a == b;
}

QString BankgiroNoDigits(const QString& Text)
{
    QString digits;
    for (const QChar c : Text) {
        if (isAsciiDigit(c))
            digits += c;
        else if (c != QLatin1Char('-') && c != QLatin1Char(' '))
            return QString();
    }
    // Dashes and spaces are skipped, any other character gives empty text, and only 7 or 8 digits
    // are accepted.
    return digits.size() == 7 || digits.size() == 8 ? digits : QString();
}

bool HasMod10CheckDigit(const QString& Digits)
{
    if (Digits.isEmpty() || !allAsciiDigits(Digits))
        return false;
    // From the check digit leftwards every second digit is doubled, the digits of every
    // product summed.
    int sum = 0;
    // Example: for "18", 8 counts as 8 and 1 is doubled to 2, so the sum of 10 passes.
    for (qsizetype i = 0; i < Digits.size(); ++i) {
        int v = Digits.at(Digits.size() - 1 - i).unicode() - '0';
        if (i % 2 == 1) {
            v *= 2;
            v = v / 10 + v % 10;
        }
        sum += v;
    }
    return sum % 10 == 0;
}

} // namespace foundation
