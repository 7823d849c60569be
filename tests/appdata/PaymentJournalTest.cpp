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

// A report in dir.
QString reportIn(const QTemporaryDir& dir)
{
    const QString report = dir.filePath("Betalningsspecifikation.txt");
    QFile f(report);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("rapport\n");
    return report;
}

} // namespace

TEST(PaymentJournal, EachRecordIsInTheFileAsItIsMadeAlsoAfterTheJournalIsSavedAgain)
{
    QTemporaryDir dir;
    const QString report = reportIn(dir);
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

// A payment booked while the log file could not take its row is recorded so, and again
// once its row is written; a journal saved whole keeps both.
TEST(PaymentJournal, APaymentBookedWithoutItsLogRowIsRecordedSoUntilItsRowIsWritten)
{
    QTemporaryDir dir;
    const QString report = reportIn(dir);
    const auto logged = [](const app::TPaymentJournal& j) {
        std::vector<bool> out;
        for (const app::TJournalPayment& p : j.Payments())
            out.push_back(p.Logged);
        return out;
    };
    app::TPaymentJournal j = app::TPaymentJournal::Begin(report, "/ftg", "BG", payments(3), {0, 0, 0});
    j.Save();
    j.RecordBooked(0);
    j.RecordBooked(1, false);
    app::TPaymentJournal read = app::TPaymentJournal::Load(report);
    EXPECT_EQ(booked(read), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(logged(read), (std::vector<bool>{true, false, true}));
    read.Save();
    EXPECT_EQ(logged(app::TPaymentJournal::Load(report)), (std::vector<bool>{true, false, true}));
    read.RecordLogged(1);
    read = app::TPaymentJournal::Load(report);
    EXPECT_EQ(booked(read), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(logged(read), (std::vector<bool>{true, true, true}));
}

// A journal an older build left (no record of log rows) is finished by this one.
TEST(PaymentJournal, AJournalOfTheBuildBeforeLoads)
{
    QTemporaryDir dir;
    const QString report = dir.filePath("Betalningsspecifikation.txt");
    {
        QFile f(app::TPaymentJournal::FileFor(report));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("AutoGiro inbetalningar 1\n"
                "Fil 8 2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae\n"
                "Foretag /ftg\n"
                "Betalsatt BG\n"
                "Ej bokforda 1 25000 0\n"
                "Ej bokford Inbetalning saknar fakturareferens. Ref: \"99\", belopp 250,00.\n"
                "P 1001 46369 10000 0 0 0\n"
                "P 1002 46369 10001 0 0 1\n"
                "Antal 2\n"
                "Bokford 1\n");
    }
    const app::TPaymentJournal j = app::TPaymentJournal::Load(report);
    ASSERT_EQ(j.Payments().size(), 2u);
    EXPECT_EQ(booked(j), (std::vector<bool>{false, true}));
    EXPECT_TRUE(j.Payments()[1].Logged);
    EXPECT_EQ(j.Payments()[1].HeldBefore, 1);
    EXPECT_EQ(j.NotBooked().antal, 1);
    EXPECT_EQ(j.Betalsatt(), "BG");
}
