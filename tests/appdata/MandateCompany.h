#pragma once
// The demo company for the mandate processes: no customers, orders or invoices but those
// a test adds; the payer number in the customer's "Anmärkning 2", the account in
// "Anmärkning 1".
#include "tests/appdata/AppFixture.h"

namespace apptest {

struct Kund {
    const char* kundnr;
    const char* namn;
    const char* betvillk = "PAG";
    const char* anm2 = "";   // payer number (Betalarnrfält 2)
    const char* anm1 = "";   // account (Kontonrfält 1)
    const char* orgnr = "";
};

class MandateCompany : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        writeIni(QStringLiteral("AutoGiro"), u("Kontonrfält"), QStringLiteral("1"));
        for (const char* t : {"oof", "oor", "kund", "kundinbet"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    void add(const Kund& k)
    {
        exec(QStringLiteral("INSERT INTO kund (kundnr, namn, betvillk, anm2, anm1, orgnr) VALUES (?, ?, ?, ?, ?, ?)"),
             {u(k.kundnr), u(k.namn), u(k.betvillk), u(k.anm2), u(k.anm1), u(k.orgnr)});
    }
    app::TData& connectedData()
    {
        app::TData& data = d();
        EXPECT_TRUE(data.ConnectToAdmin({}, {}, {}));
        return data;
    }
    QString fromBgc() const { return filesRoot() + u("Från BGC/"); }
    QString processed() const { return fromBgc() + QStringLiteral("Behandlade/"); }
    // A column of the customer with that number.
    QString col(const char* column, const QString& kundnr)
    {
        return value(QStringLiteral("SELECT %1 FROM kund WHERE kundnr = ?").arg(QLatin1String(column)), {kundnr})
            .toString();
    }
};

} // namespace apptest
