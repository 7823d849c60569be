// The booking journal of a payment report: each payment booked is recorded as the
// booking is made, and a journal saved again takes the records that follow.
#include "app/data/PaymentJournal.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<std::unique_ptr<bgc::TInbetUppg>> payments(int count)
{
    std::vector<std::unique_ptr<bgc::TInbetUppg>> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<bgc::TInbetUppg>());
        out.back()->setFakturanr(1001 + i);
        out.back()->setBelopp(bgc::TOre(10000 + i));
    }
    return out;
}

std::vector<bool> booked(const app::TPaymentJournal& j)
{
    std::vector<bool> out;
    for (const app::TJournalPayment& p : j.Payments())
        out.push_back(p.Booked);
    return out;
}

} // namespace

TEST(PaymentJournal, EachRecordIsInTheFileAsItIsMadeAlsoAfterTheJournalIsSavedAgain)
{
    QTemporaryDir dir;
    const QString report = dir.filePath("Betalningsspecifikation.txt");
    {
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("rapport\n");
    }
    app::TPaymentJournal j = app::TPaymentJournal::Begin(report, "/ftg", "BG", payments(4), {0, 0, 0, 0});
    j.Save();
    j.RecordBooked(2);
    EXPECT_EQ(booked(app::TPaymentJournal::Load(report)), (std::vector<bool>{false, false, true, false}));
    j.RecordBooked(0);
    EXPECT_EQ(booked(app::TPaymentJournal::Load(report)), (std::vector<bool>{true, false, true, false}));

    // Saved whole again (a new file under the name): the records that follow go to it.
    j.Save();
    j.RecordBooked(3);
    EXPECT_EQ(booked(app::TPaymentJournal::Load(report)), (std::vector<bool>{true, false, true, true}));

    // A journal read back records into the same file.
    app::TPaymentJournal again = app::TPaymentJournal::Load(report);
    again.RecordBooked(1);
    EXPECT_EQ(booked(app::TPaymentJournal::Load(report)), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(app::TPaymentJournal::Remove(report));
    EXPECT_FALSE(QFile::exists(app::TPaymentJournal::FileFor(report)));
}
