#pragma once
// Autogiro payment reports for the tests and benchmarks, composed column by column in
// Bankgirot's two layouts: the current one (opening "01AUTOGIRO", sections 15, 16 and 17,
// end record counting what was paid) and the old one (opening "01yyyymmddAUTOGIRO9900", end
// record counting and summing every debit and payout).
#include "engine/BGCRecords.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace reportfiles {

// An 80-column record of blanks with each text written from its column on.
inline QString ComposeRecord(std::initializer_list<std::pair<int, const char*>> fields)
{
    QString line(bgc::kRecordWidth, QLatin1Char(' '));
    for (const auto& [first, text] : fields) {
        const QString t = QString::fromUtf8(text);
        line.replace(first - 1, t.size(), t);
    }
    return line;
}

inline QString Debit(const char* payer, const char* ore, const char* ref, const char* status)
{
    return ComposeRecord({{1, "82"}, {3, "20240315"}, {16, payer}, {32, ore}, {44, "0050501055"}, {54, ref}, {80, status}});
}

inline QString Payout(const char* payer, const char* ore, const char* ref, const char* status)
{
    return ComposeRecord({{1, "32"}, {3, "20240315"}, {16, payer}, {32, ore}, {44, "0050501055"}, {54, ref}, {80, status}});
}

// Opening records: the current layout's payment report, and the old layout's.
inline const QString kOpening =
    ComposeRecord({{1, "01AUTOGIRO"}, {25, "20240315061530000001"}, {45, "BET. SPEC & STOPP TK"}, {65, "123456"},
             {71, "0050501055"}});
inline const QString kOpeningOld =
    ComposeRecord({{1, "01"}, {3, "20240315"}, {11, "AUTOGIRO9900"}, {63, "123456"}, {69, "0050501055"}});

inline QString Digits(qint64 n, int width) { return QString::number(n).rightJustified(width, QLatin1Char('0')); }

// The öre of a payment record; 0 when its columns hold none.
inline qint64 OreOf(const QString& record) { return record.mid(31, 12).toLongLong(); }

inline bool Approved(const QString& record)
{
    const QString status = record.mid(79, 1).trimmed();
    return status.isEmpty() || status == QLatin1String("0");
}

// A section opening (TK 15, 16, 17) of the current layout.
inline QString Section(const char* tk, qint64 ore, qint64 count)
{
    QString line = ComposeRecord({{1, tk}, {38, "20240315"}, {46, "00001"}});
    line.replace(2, 35, Digits(83279012345678, 35));
    line.replace(50, 18, Digits(ore, 18));
    line.replace(71, 8, Digits(count, 8));
    return line;
}

// The records in a report of the current layout: debits (82) after a deposit section (15),
// payouts (32) after a withdrawal section (16), refunds (77) after a refund section (17),
// other lines before the end record; the sections and the end record count what was paid,
// as Bankgirot does.
inline QStringList New(const QStringList& records)
{
    QStringList groups[4];
    qint64 ore[3] = {0, 0, 0}, count[3] = {0, 0, 0};
    for (const QString& r : records) {
        const int g = r.startsWith(QLatin1String("82")) ? 0 : r.startsWith(QLatin1String("32")) ? 1
                      : r.startsWith(QLatin1String("77"))                                        ? 2
                                                                                                 : 3;
        groups[g] << r;
        if (g < 3 && (g == 2 || Approved(r))) {
            ore[g] += OreOf(r);
            ++count[g];
        }
    }
    QStringList lines{kOpening};
    const char* tk[] = {"15", "16", "17"};
    for (int g = 0; g < 3; ++g)
        if (!groups[g].isEmpty())
            lines << Section(tk[g], ore[g], count[g]) << groups[g];
    lines << groups[3];
    QString end = ComposeRecord({{1, "09"}, {3, "20240315"}, {11, "9900"}});
    end.replace(14, 54, Digits(groups[0].isEmpty() ? 0 : 1, 6) + Digits(count[0], 12)
                           + Digits(groups[1].isEmpty() ? 0 : 1, 6) + Digits(count[1], 12)
                           + Digits(groups[2].isEmpty() ? 0 : 1, 6) + Digits(count[2], 12));
    lines << end;
    return lines;
}

// The records in a report of the old layout, whose end record counts and sums every
// debit and payout, paid or not.
inline QStringList Old(const QStringList& records)
{
    qint64 inOre = 0, inCount = 0, outOre = 0, outCount = 0;
    for (const QString& r : records) {
        if (r.startsWith(QLatin1String("82"))) {
            inOre += OreOf(r);
            ++inCount;
        } else if (r.startsWith(QLatin1String("32"))) {
            outOre += OreOf(r);
            ++outCount;
        }
    }
    QStringList lines{kOpeningOld};
    lines << records;
    QString end = ComposeRecord({{1, "09"}, {3, "20240315"}, {11, "9900"}, {53, "0000"}, {69, "000000000000"}});
    end.replace(28, 24, Digits(outOre, 12) + Digits(outCount, 6) + Digits(inCount, 6));
    end.replace(56, 12, Digits(inOre, 12));
    lines << end;
    return lines;
}

// The layout a record's status belongs to: "0" is the current layout's approval, a blank
// the old one's; a refusal is written alike in both.
inline QStringList Report(const QStringList& records)
{
    for (const QString& r : records)
        if (r.mid(79, 1) == QLatin1String("0"))
            return New(records);
    return Old(records);
}

} // namespace reportfiles
