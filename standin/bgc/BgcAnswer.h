#pragma once
// Bankgirot's side of the Autogiro road, for the demo and the tests: the payment report
// ("BET. SPEC & STOPP TK", Bankgirot's current layout) that Bankgirot sends back for a
// payment order.
#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace bgcstandin {

// The report for the debits (82) and payouts (32) of a payment order (its opening record
// TK 01 names the payee's customer and bankgiro numbers). Every payment comes back with
// its date, payer number, amount and reference; a debit whose reference is in `refused`
// comes back with that status ("1" no cover, "2" no mandate, "9" tried again later), every
// other payment approved ("0"). The debits of one payment day follow one deposit record
// (15) carrying their approved total and count, the payouts likewise one withdrawal
// record (16); the end record (09) counts the records of each kind.
QStringList PaymentReport(const QStringList& paymentOrder, const QHash<QString, QChar>& refused,
                          const QDateTime& written);
// The same, each debit refused by its place among the order's debits (0 the first): one
// record of an invoice paid in several comes back refused, its others approved.
QStringList PaymentReportRefusingDebits(const QStringList& paymentOrder, const QHash<int, QChar>& refusedDebits,
                          const QDateTime& written);

} // namespace bgcstandin
