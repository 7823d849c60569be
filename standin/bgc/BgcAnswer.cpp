/*
 * Builds the payment report answering a payment order. It reads the order's lines: the 01 record
 * gives the customer and bankgiro numbers, and each 82 debit or 32 payout is grouped by its
 * payment day from columns 3-10. Each debit's status comes from a callback. The report is an
 * opening record, then one 15 record per day of debits, then one 16 record per day of payouts,
 * each followed by that day's payments, and finally a 09 end record with the counts. The two
 * public functions differ only in how that callback finds a refusal.
 */
#include "standin/bgc/BgcAnswer.h"

#include <functional>
#include <map>
#include <vector>

namespace bgcstandin {

namespace {

// Columns are 1-based and inclusive: cols(line, 63, 68) is mid(62, 6), six characters, and fewer
// when the line is shorter.
QString cols(const QString& line, int first, int last)
{
    return line.mid(first - 1, last - first + 1);
}

// Left-pads with zeros: number(7, 5) is "00007". A value wider than `width` is not cut.
QString number(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// An 80-column record of blanks with each text written from its column on.
QString record(std::initializer_list<std::pair<int, QString>> fields)
{
    // A text that runs past column 80 makes the line longer than 80, because replace then extends
    // the string.
    QString line(80, QLatin1Char(' '));
    for (const auto& [first, text] : fields)
        line.replace(first - 1, text.size(), text);
    return line;
}

struct Payment {
    QString line;     // the order's record, columns 1-69
    // The amount from columns 32-43; a field that is not a number reads as 0.
    qint64 ore = 0;
    // '0' is approved; any other status keeps the payment out of its section's total and count.
    QChar status;
};

// The payee's account the money goes to: 35 digits, the clearing number first.
const QString kPayeeAccount = QStringLiteral("99601234567").rightJustified(35, QLatin1Char('0'));

} // namespace

namespace {

// Declared ahead so the public functions below can delegate. The callback gets the debit's place
// among the order's 82 records and its trimmed reference.
QStringList composeReport(const QStringList& paymentOrder, const std::function<QChar(int, const QString&)>& debitStatus,
                   const QDateTime& written);

} // namespace

QStringList PaymentReport(const QStringList& paymentOrder, const QHash<QString, QChar>& refused,
                          const QDateTime& written)
{
    // The debit's place is ignored; a reference missing from `refused` comes back approved ('0').
    return composeReport(paymentOrder, [&](int, const QString& reference) { return refused.value(reference, QLatin1Char('0')); },
                  written);
}

QStringList PaymentReportRefusingDebits(const QStringList& paymentOrder, const QHash<int, QChar>& refusedDebits,
                          const QDateTime& written)
{
    // The reference is ignored; only the debit's place among the debits counts.
    return composeReport(paymentOrder, [&](int debit, const QString&) { return refusedDebits.value(debit, QLatin1Char('0')); },
                  written);
}

namespace {

QStringList composeReport(const QStringList& paymentOrder, const std::function<QChar(int, const QString&)>& debitStatus,
                   const QDateTime& written)
{
    // Advances only on 82 records, so payouts between debits do not shift the places that
    // PaymentReportRefusingDebits looks up.
    int debit = 0;
    // If there are several 01 records the last one wins; with none, both stay empty in the opening
    // record.
    QString customer, bankgiro;
    // std::map orders the days by their text, so the sections come out in that order.
    std::map<QString, std::vector<Payment>> debits, payouts;   // by payment day
    for (const QString& line : paymentOrder) {
        const QString code = line.left(2);
        if (code == QLatin1String("01")) {
            customer = cols(line, 63, 68);
            bankgiro = cols(line, 69, 78);
        } else if (code == QLatin1String("82") || code == QLatin1String("32")) {
            Payment p;
            // Padding to 69 keeps the columns of a short line in place; anything after column 69
            // is dropped.
            p.line = line.left(69).leftJustified(69, QLatin1Char(' '));
            p.ore = cols(line, 32, 43).toLongLong();
            const QString reference = cols(line, 54, 69).trimmed();
            // Payouts never reach the callback and are always approved.
            p.status = code == QLatin1String("82") ? debitStatus(debit++, reference) : QLatin1Char('0');
            (code == QLatin1String("82") ? debits : payouts)[cols(line, 3, 10)].push_back(p);
        }
    }

    QStringList report;
    report << record({{1, QStringLiteral("01")}, {3, QStringLiteral("AUTOGIRO")},
                      {25, written.toString(QStringLiteral("yyyyMMdd"))},
                      {33, written.toString(QStringLiteral("HHmmsszzz")) + QStringLiteral("000")},
                      {45, QStringLiteral("BET. SPEC & STOPP TK")}, {65, customer}, {71, bankgiro}});
    // Runs across both kinds: two debit days and one payout day get 00001, 00002 and 00003.
    int serial = 0;
    // Index 0 counts debits and index 1 counts payouts.
    qint64 sections[2] = {0, 0}, records[2] = {0, 0};
    const auto section = [&](const char* code, const std::map<QString, std::vector<Payment>>& byDay, int kind) {
        for (const auto& [day, payments] : byDay) {
            // With debits of 100, 200 and 300 öre and the second refused, the total is 400 and the
            // count is 2.
            qint64 total = 0, approved = 0;
            for (const Payment& p : payments)
                if (p.status == QLatin1Char('0')) {
                    total += p.ore;
                    ++approved;
                }
            report << record({{1, QString::fromLatin1(code)}, {3, kPayeeAccount}, {38, day}, {46, number(++serial, 5)},
                              {51, number(total, 18)}, {72, number(approved, 8)}});
            for (const Payment& p : payments) {
                // p.line fills columns 1-69, so columns 70-79 stay blank and the status lands in
                // column 80.
                QString line = record({{1, p.line}});
                line[79] = p.status;
                report << line;
            }
            ++sections[kind];
            // Counts every payment of the day, refused ones included, unlike the section's own
            // count.
            records[kind] += qint64(payments.size());
        }
    };
    // Debits must come before payouts, which gives the order of sections and serials.
    section("15", debits, 0);
    section("16", payouts, 1);
    report << record({{1, QStringLiteral("09")}, {3, written.toString(QStringLiteral("yyyyMMdd"))},
                      {11, QStringLiteral("9900")}, {15, number(sections[0], 6)}, {21, number(records[0], 12)},
                      {33, number(sections[1], 6)}, {39, number(records[1], 12)}, {51, number(0, 6)},
                      {57, number(0, 12)}});
    return report;
}

} // namespace

} // namespace bgcstandin
