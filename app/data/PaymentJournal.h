#pragma once
// The booking of one payment report, kept beside the report so that a run stopped
// part-way (killed, the power gone, the company's database held by another program) is
// finished by the next read of the same file, each payment booked once.
//
//   TPaymentJournal j = TPaymentJournal::Begin(report, company, method, payments, alreadyHeld);
//   j.Save();                       // before the first booking
//   ... each booking: j.RecordBooked(i);
//   ... all booked: move the report, then TPaymentJournal::Remove(report)
//
// The file holds the report's identity (size and SHA-256), the company it is booked in
// (app/data/CompanyIdentity.h), the payment method, what the read of the report could
// not book (the approved payments it found no invoice for, each named as the log named
// it, and the records it passed over), every payment with the number of equal payments
// the company held before the booking began, and then one appended line per payment
// booked: one of its own for a payment booked while the log file could not take its row,
// and another once that row is written. An appended line cut short by a stop is not
// counted. A read that finishes the booking ends as the read that began it would have:
// it knows what was left.
#include "engine/BGCTypes.h"
#include "platform/SaveFile.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace app {

struct TJournalPayment {
    int Fakturanr = 0;
    platform::TDateTime Datum = 0;
    qint64 Ore = 0;            // negative for a payout
    double Valutakurs = 0;
    bool Utbetalning = false;
    int HeldBefore = 0;        // equal payments the company held before the booking began
    bool Booked = false;
    bool Logged = true;        // booked: the log file has its row

    std::unique_ptr<bgc::TInbetUppg> ToInbetUppg() const;
};

class TPaymentJournal {
public:
    // The journal's file beside the report.
    static QString FileFor(const QString& aReport);
    // The report's size and SHA-256; raises platform::Exception when it cannot be read.
    static QByteArray Identity(const QString& aReport);

    static TPaymentJournal Begin(const QString& aReport, const QString& aCompany, const QString& aBetalsatt,
                                 const std::vector<std::unique_ptr<bgc::TInbetUppg>>& aPayments,
                                 const std::vector<int>& aHeldBefore, const bgc::TInteBokfort& aNotBooked = {});
    // Reads the journal of aReport; raises platform::Exception when it is damaged.
    static TPaymentJournal Load(const QString& aReport);

    // Saves the whole journal through the checked save; raises on failure.
    void Save() const;
    // Records payment aIndex booked, aLogged whether the log file took its row: one
    // checked write to the journal's file, which is kept open from the first record on
    // (not forced to the disk, as any append); raises on failure.
    void RecordBooked(std::size_t aIndex, bool aLogged = true);
    // Records that the log file now has the row of booked payment aIndex; as above.
    void RecordLogged(std::size_t aIndex);
    // Removes the journal of aReport; false when it is there and cannot be removed.
    static bool Remove(const QString& aReport);

    const QString& Report() const { return FReport; }
    const QByteArray& ReportIdentity() const { return FIdentity; }
    const QString& Company() const { return FCompany; }
    const QString& Betalsatt() const { return FBetalsatt; }
    // What the read that began the booking could not book.
    const bgc::TInteBokfort& NotBooked() const { return FNotBooked; }
    std::vector<TJournalPayment>& Payments() { return FPayments; }
    const std::vector<TJournalPayment>& Payments() const { return FPayments; }
    std::size_t BookedCount() const;
    // The payments booked whose rows the log file lacks, in the journal's order.
    std::vector<std::size_t> NotLogged() const;

private:
    void record(const QByteArray& aLine);

    QString FReport;
    QByteArray FIdentity;
    QString FCompany;
    QString FBetalsatt;
    bgc::TInteBokfort FNotBooked;
    std::vector<TJournalPayment> FPayments;
    mutable std::unique_ptr<platform::AppendingFile> FRecords;   // the saved file, open
};

} // namespace app
