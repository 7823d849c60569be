// Payment orders from the accounting program's invoices: the run over the invoice
// selection, the debit and credit builders, payer numbers and the period arithmetic.
#include "BGCAdkBankGiro.h"

#include "DateTime.h"
#include "SysUtils.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace bgc {

QString PadBetalarnummer(const QString& S)
{
    if (S.isEmpty())
        return S;
    return ZeroPadStr(DigitsOnly(S), 16);
}

int MonthsBetween(TDateTime A, TDateTime B)
{
    int ya, ma, da, yb, mb, db;
    platform::DecodeDate(A, ya, ma, da);
    platform::DecodeDate(B, yb, mb, db);
    return 12 * (yb - ya) + (mb - ma) + (db > da ? 1 : 0);
}

TDateTime IncMonth(TDateTime D, int Months)
{
    int y, m, d;
    platform::DecodeDate(D, y, m, d);
    const int total = y * 12 + (m - 1) + Months;
    y = total / 12;
    m = total % 12 + 1;
    d = std::min(d, QDate(y, m, 1).daysInMonth());
    return platform::EncodeDate(y, m, d) + (D - std::floor(D));
}

TDateTime LastWeekdayOfMonth(TDateTime D)
{
    QDate q = platform::ToQDate(D);
    q = QDate(q.year(), q.month(), q.daysInMonth());
    while (q.dayOfWeek() > 5)
        q = q.addDays(-1);
    return platform::FromQDate(q);
}

} // namespace bgc
