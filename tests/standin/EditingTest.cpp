#include "tests/standin/StandinFixture.h"
#include "tests/FileTestUtil.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace standintest;

class StandinEditing : public StandinTest {};

TEST_F(StandinEditing, AddedCustomerIsFoundThroughTheApiAndSql)
{
    AdkPtr c = data(tKunder);
    ASSERT_EQ(setStr(c, 0, "2001"), 0);
    ASSERT_EQ(setStr(c, 1, "Åsa Öberg"), 0);
    ASSERT_EQ(setStr(c, 30, "BAG"), 0);
    ASSERT_EQ(setStr(c, 47, "19520101-1234"), 0);
    ASSERT_EQ(rc(adk->Add, c), 0);
    EXPECT_EQ(str(c, 0), "2001");
    EXPECT_GT(date(c, 94), 0) << "the timestamp is set when the row is added";

    Sql sql(companyDb());
    EXPECT_EQ(sql.value("select namn from kund where kundnr = ?", {"2001"}).toString(), "Åsa Öberg");
    EXPECT_EQ(sql.value("select anm2 from kund where kundnr = ?", {"2001"}).toString(), "19520101-1234");
    EXPECT_EQ(sql.value("select postadr from kund where kundnr = ?", {"2001"}).toString(), "") << "unset fields are empty";

    AdkPtr other = data(tKunder);
    ASSERT_EQ(findKey(other, 0, "2001"), 0);
    EXPECT_EQ(str(other, 1), "Åsa Öberg");
    EXPECT_EQ(str(other, 30), "BAG");
}

TEST_F(StandinEditing, AddRefusesMissingAndRepeatedKeys)
{
    AdkPtr c = data(tKunder);
    AdkErrorRec e{};
    ASSERT_EQ(setStr(c, 1, "Utan nummer"), 0);
    adk->Add(&e, c);
    EXPECT_EQ(e.lRc, 111);
    EXPECT_EQ(e.lDbTable, tKunder);
    EXPECT_EQ(e.lField, 0);
    ASSERT_EQ(setStr(c, 0, "1001"), 0);
    adk->Add(&e, c);
    EXPECT_EQ(e.lRc, 1014);

    // Payment terms compare their codes without regard to case.
    AdkPtr t = data(tBetvillk);
    ASSERT_EQ(setStr(t, 0, "pag"), 0);
    EXPECT_EQ(rc(adk->Add, t), 1014);
    ASSERT_EQ(setStr(t, 0, "AG10"), 0);
    ASSERT_EQ(setStr(t, 1, "Autogiro 10 dagar"), 0);
    ASSERT_EQ(setStr(t, 2, "10"), 0);
    EXPECT_EQ(rc(adk->Add, t), 0);
    Sql sql(companyDb());
    EXPECT_EQ(sql.value("select count(*) from betvillk").toInt(), 16);
}

TEST_F(StandinEditing, NewDocumentsAndPaymentsAreNumbered)
{
    Sql sql(companyDb());
    AdkPtr inv = data(tFakturor);
    ASSERT_EQ(setStr(inv, 14, "1002"), 0);
    ASSERT_EQ(rc(adk->Add, inv), 0);
    EXPECT_EQ(num(inv, 0), 1041);
    EXPECT_EQ(sql.value("select doktyp from oof where doknr = 1041").toString(), "F");

    AdkPtr pay = data(tKundinbet);
    ASSERT_EQ(setStr(pay, 1, "1041"), 0);
    ASSERT_EQ(rc(adk->Add, pay), 0);
    const double first = num(pay, 25);
    AdkErrorRec e{};
    adk->ResetStruct(&e, pay);
    ASSERT_EQ(setStr(pay, 1, "1041"), 0);
    ASSERT_EQ(rc(adk->Add, pay), 0);
    EXPECT_EQ(num(pay, 25), first + 1);
    EXPECT_EQ(adk->IsReadWrite(pay, 25), 0);
    EXPECT_EQ(setNum(pay, 25, 7), 106);
}

TEST_F(StandinEditing, ACustomerPaymentTakesItsInvoicesCustomerAndLowersItsBalance)
{
    Sql sql(companyDb());
    // An unpaid invoice in SEK and one in euro at 11.5 kronor.
    const QString sek = sql.value("select doknr from oof where doktyp = 'F' and saldo > 100 order by doknr").toString();
    const QString eur = sql.value("select doknr from oof where doktyp = 'F' and saldo > 100 and doknr > ? order by doknr",
                                  {sek.toInt()}).toString();
    ASSERT_FALSE(sek.isEmpty());
    ASSERT_FALSE(eur.isEmpty());
    // The foreign invoice keeps its balance in euro too; one in kronor has none of its own.
    ASSERT_TRUE(sql.exec("update oof set valuta = 'EUR', valkurs = 11.5, saldoinh = round(saldo / 11.5, 2) "
                         "where doktyp = 'F' and doknr = ?",
                         {eur}));

    const struct Case {
        const char* what;
        QString invoice;
        int32_t amountField; // 19 the invoice's currency, 7 kronor
        double amount;
        double rate; // 0 = not given
        double kronor, own;
    } cases[] = {
        {"amount in the invoice's currency", sek, 19, 100.25, 0, 100.25, 100.25},
        {"a payout raises the balance", sek, 19, -40, 0, -40, -40},
        {"kronor with the payment's rate", sek, 7, 50, 2, 50, 25},
        {"foreign invoice at its own rate", eur, 19, 10, 0, 115, 10},
        {"foreign invoice, kronor given", eur, 7, 23, 0, 23, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantList before = {sql.value("select saldo from oof where doktyp = 'F' and doknr = ?", {c.invoice}),
                                     sql.value("select saldoinh from oof where doktyp = 'F' and doknr = ?", {c.invoice})};
        AdkPtr pay = data(tKundinbet);
        ASSERT_EQ(setStr(pay, 1, c.invoice), 0);
        ASSERT_EQ(setNum(pay, c.amountField, c.amount), 0);
        if (c.rate > 0) {
            ASSERT_EQ(setNum(pay, 6, c.rate), 0);
        }
        ASSERT_EQ(rc(adk->Add, pay), 0);
        const double number = num(pay, 25);
        const QString customer = sql.value("select kundnr from oof where doktyp = 'F' and doknr = ?", {c.invoice}).toString();
        EXPECT_EQ(sql.value("select kundnr from kundinbet where inbetnr = ?", {number}).toString(), customer);
        EXPECT_DOUBLE_EQ(sql.value("select belopp from kundinbet where inbetnr = ?", {number}).toDouble(), c.kronor);
        EXPECT_DOUBLE_EQ(sql.value("select beloppinh from kundinbet where inbetnr = ?", {number}).toDouble(), c.own);
        EXPECT_NEAR(sql.value("select saldo from oof where doktyp = 'F' and doknr = ?", {c.invoice}).toDouble(),
                    before.front().toDouble() - c.kronor, 0.001);
        EXPECT_NEAR(sql.value("select saldoinh from oof where doktyp = 'F' and doknr = ?", {c.invoice}).toDouble(),
                    before.back().toDouble() - (c.invoice == eur ? c.own : 0), 0.001);
    }

    // A customer number given with the payment stays.
    AdkPtr pay = data(tKundinbet);
    ASSERT_EQ(setStr(pay, 1, sek), 0);
    ASSERT_EQ(setStr(pay, 0, "1001"), 0);
    ASSERT_EQ(setNum(pay, 19, 1), 0);
    ASSERT_EQ(rc(adk->Add, pay), 0);
    EXPECT_EQ(str(pay, 0), "1001");

    // No invoice of that number (an order's number is not an invoice's): refused, nothing
    // written.
    const QVariant payments = sql.value("select count(*) from kundinbet");
    const QVariant balances = sql.value("select sum(saldo) from oof");
    for (const QString& missing : {QString("99999"), QString("100001"), QString()}) {
        SCOPED_TRACE(missing.toStdString());
        AdkPtr p = data(tKundinbet);
        if (!missing.isEmpty()) {
            ASSERT_EQ(setStr(p, 1, missing), 0);
        }
        ASSERT_EQ(setNum(p, 19, 10), 0);
        AdkErrorRec e{};
        adk->Add(&e, p);
        EXPECT_EQ(e.lRc, 125);
        EXPECT_EQ(e.lDbTable, tKundinbet);
        EXPECT_EQ(e.lField, 1);
        EXPECT_EQ(errorText(e, 0), "Fakturan som betalningen gäller finns inte.");
    }
    EXPECT_EQ(sql.value("select count(*) from kundinbet"), payments);
    EXPECT_EQ(sql.value("select sum(saldo) from oof"), balances);
}

TEST_F(StandinEditing, UpdateWritesOnlyTheChangedFields)
{
    AdkPtr inv = data(tFakturor);
    ASSERT_EQ(findKey(inv, 0, "1004"), 0);
    const int32_t stamp = date(inv, 137);
    // Meanwhile the application changes the balance through SQL.
    Sql sql(companyDb());
    sql.exec("update oof set saldo = 12.5 where doktyp = 'F' and doknr = 1004");
    AdkErrorRec e{};
    adk->SetBool(&e, inv, 6, 1);
    ASSERT_EQ(e.lRc, 0);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    EXPECT_TRUE(flag(inv, 6));
    EXPECT_EQ(num(inv, 62), 12.5) << "the record is read again after the update";
    EXPECT_GE(date(inv, 137), stamp);
    EXPECT_EQ(sql.value("select utsk from oof where doktyp = 'F' and doknr = 1004").toInt(), 1);
    EXPECT_EQ(sql.value("select saldo from oof where doktyp = 'F' and doknr = 1004").toDouble(), 12.5);

    // Without a position the key in the buffer names the row, as after a reset.
    adk->ResetStruct(&e, inv);
    ASSERT_EQ(setStr(inv, 0, "1004"), 0);
    ASSERT_EQ(setStr(inv, 49, "Text ett"), 0);
    ASSERT_EQ(rc(adk->Update, inv), 0);
    EXPECT_EQ(sql.value("select txt1 from oof where doktyp = 'F' and doknr = 1004").toString(), "Text ett");
    EXPECT_TRUE(flag(inv, 6));

    adk->ResetStruct(&e, inv);
    ASSERT_EQ(setStr(inv, 0, "5555"), 0);
    adk->Update(&e, inv);
    EXPECT_EQ(e.lRc, 121);
    EXPECT_EQ(e.lDbTable, tFakturor);

    // Changing a key to one that is taken is refused; the row keeps its number.
    ASSERT_EQ(findKey(inv, 0, "1004"), 0);
    ASSERT_EQ(setStr(inv, 0, "1005"), 0);
    EXPECT_EQ(rc(adk->Update, inv), 1014);
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'F' and doknr = 1004").toInt(), 1);
}

TEST_F(StandinEditing, DeleteRemovesTheDocumentWithItsRows)
{
    Sql sql(companyDb());
    const qlonglong id = sql.value("select id from oof where doktyp = 'F' and doknr = 1008").toLongLong();
    ASSERT_GT(sql.value("select count(*) from oor where huvud_id = ?", {id}).toInt(), 0);
    AdkPtr inv = data(tFakturor);
    // As a dataset deletes: the key in a reset buffer, no find first.
    AdkErrorRec e{};
    adk->ResetStruct(&e, inv);
    ASSERT_EQ(setStr(inv, 0, "1008"), 0);
    ASSERT_EQ(rc(adk->Delete, inv), 0);
    EXPECT_EQ(sql.value("select count(*) from oof where id = ?", {id}).toInt(), 0);
    EXPECT_EQ(sql.value("select count(*) from oor where huvud_id = ?", {id}).toInt(), 0);
    EXPECT_EQ(rc(adk->Delete, inv), 121) << "nothing left to delete";
    EXPECT_EQ(findKey(inv, 0, "1008"), 115);
    // Orders share the table and stay.
    EXPECT_EQ(sql.value("select count(*) from oof where doktyp = 'O'").toInt(), 2);
}

TEST_F(StandinEditing, FieldWritesAreCheckedAgainstTheCatalogue)
{
    AdkPtr c = data(tKunder);
    AdkPtr inv = data(tFakturor);
    AdkErrorRec e{};
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t code, table, field;
    };
    const std::string longName(51, 'x');
    const Case cases[] = {
        {"text too long", [&] { adk->SetStr(&e, c, 1, longName.c_str()); }, 109, tKunder, 1},
        {"no such field", [&] { adk->SetStr(&e, c, 136, "x"); }, 104, tKunder, 136},
        {"timestamp", [&] { adk->SetDate(&e, c, 94, 20240101); }, 106, tKunder, 94},
        {"bool into text", [&] { adk->SetBool(&e, c, 1, 1); }, 105, tKunder, 1},
        {"number into date", [&] { adk->SetDouble(&e, inv, 8, 1.0); }, 105, tFakturor, 8},
        {"fraction into a whole number", [&] { adk->SetDouble(&e, inv, 0, 1.5); }, 120, tFakturor, 0},
        {"text into a number", [&] { adk->SetStr(&e, inv, 61, "12 kr"); }, 120, tFakturor, 61},
        {"impossible date", [&] { adk->SetDate(&e, inv, 8, 20240230); }, 208, tFakturor, 8},
        {"date text", [&] { adk->SetStr(&e, inv, 9, "30 feb"); }, 208, tFakturor, 9},
        {"rows as text", [&] { adk->SetStr(&e, inv, 103, "x"); }, 106, tFakturor, 103},
        {"no handle", [&] { adk->SetStr(&e, reinterpret_cast<AdkPtr>(&e), 0, "x"); }, 102, 187, 188},
    };
    for (const Case& k : cases) {
        e = AdkErrorRec{};
        k.call();
        EXPECT_EQ(e.lRc, k.code) << k.what;
        EXPECT_EQ(e.lDbTable, k.table) << k.what;
        EXPECT_EQ(e.lField, k.field) << k.what;
    }
    // Texts reach the database as the API gave them, in every Windows-1252 letter.
    ASSERT_EQ(setStr(inv, 61, "1234,50"), 0);
    EXPECT_EQ(num(inv, 61), 1234.5);
    EXPECT_EQ(str(inv, 61), "1234.5");
    ASSERT_EQ(setStr(c, 1, QString::fromUtf8("€ – Ÿ ÅÄÖ åäö é")), 0);
    EXPECT_EQ(str(c, 1), QString::fromUtf8("€ – Ÿ ÅÄÖ åäö é"));
    ASSERT_EQ(setStr(c, 2, QString(20, QChar(0xE5))), 0) << "twenty characters fit a field of twenty";
}

TEST_F(StandinEditing, ARowReachedAndAddedAgainIsCopiedWhole)
{
    // Nothing of the row is read before the add: the new row must still take every field
    // of the one reached, and the field set meanwhile.
    Sql sql(companyDb());
    const QString columns = "namn, postadr, ort, betvillk, anm1, anm2, epost";
    const auto row = [&](const char* nr) {
        QSqlQuery q(sql.db());
        q.prepare("select " + columns + " from kund where kundnr = ?");
        q.addBindValue(nr);
        EXPECT_TRUE(q.exec() && q.next());
        QStringList out;
        for (int i = 0; i < 7; ++i)
            out << q.value(i).toString();
        return out;
    };
    AdkPtr c = data(tKunder);
    ASSERT_EQ(findKey(c, 0, "1003"), 0);
    ASSERT_EQ(setStr(c, 0, "2003"), 0);
    ASSERT_EQ(rc(adk->Add, c), 0);
    EXPECT_EQ(row("2003"), row("1003"));
    EXPECT_FALSE(row("1003").at(0).isEmpty());

    // A field set after the move wins over the row's value; the others are the row's.
    ASSERT_EQ(findKey(c, 0, "1004"), 0);
    ASSERT_EQ(setStr(c, 1, "Ny Namnsdotter"), 0);
    EXPECT_EQ(str(c, 1), "Ny Namnsdotter");
    EXPECT_EQ(str(c, 7).toStdString(), row("1004").at(2).toStdString());
    ASSERT_EQ(setStr(c, 0, "2004"), 0);
    ASSERT_EQ(rc(adk->Add, c), 0);
    QStringList expected = row("1004");
    expected[0] = "Ny Namnsdotter";
    EXPECT_EQ(row("2004"), expected);
}

// Thousands of payments booked while the application's connection reads: the log the
// commits go to is copied back beside the calls, starts over instead of growing with
// every payment, and at the close the database file alone holds every payment and
// balance.
TEST_F(StandinEditing, ManyPaymentsReachTheDatabaseFileWithTheLogBounded)
{
    Sql sql(companyDb());
    const QString invoice = sql.value("select doknr from oof where doktyp = 'F' order by doknr").toString();
    ASSERT_FALSE(invoice.isEmpty());
    const double balance = sql.value("select saldo from oof where doktyp = 'F' and doknr = ?", {invoice}).toDouble();
    const qint64 before = sql.value("select count(*) from kundinbet").toLongLong();

    // Enough payments (each writes about ten pages) to fill the log's bound twice over.
    const qint64 page = sql.value("pragma page_size").toLongLong();
    ASSERT_GT(page, 0);
    const int payments = int(std::max<qint64>(4000, 2 * (qint64(40) << 20) / (10 * (page + 24))));
    const QString log = companyDb() + "-wal";
    qint64 largestLog = 0;
    AdkPtr pay = data(tKundinbet);
    for (int i = 0; i < payments; ++i) {
        AdkErrorRec e{};
        adk->ResetStruct(&e, pay);
        ASSERT_EQ(setStr(pay, 1, invoice), 0);
        ASSERT_EQ(setNum(pay, 19, 1), 0);
        ASSERT_EQ(rc(adk->Add, pay), 0) << i;
        if (i % 100 == 0) {
            largestLog = std::max(largestLog, QFileInfo(log).size());
            // The application's reads see each payment as it is booked.
            ASSERT_EQ(sql.value("select count(*) from kundinbet").toLongLong(), before + i + 1);
        }
    }
    // The log holds about 40 MB at most.
    EXPECT_LT(largestLog, qint64(56) << 20) << "the log is to start over";
    ASSERT_EQ(adk->Close(), 0);

    // Only the database file, as a copy of the company's file would take it.
    const QString copy = dir.filePath("copy.db");
    ASSERT_TRUE(QFile::copy(companyDb(), copy));
    Sql alone(copy);
    EXPECT_EQ(alone.value("select count(*) from kundinbet").toLongLong(), before + payments);
    EXPECT_NEAR(alone.value("select saldo from oof where doktyp = 'F' and doknr = ?", {invoice}).toDouble(),
                balance - payments, 0.001);
}

// The log's pieces of a commit are written together: a payment whose log cannot grow is
// refused, never told as booked, and every payment told as booked is in the database
// when it is opened again.
TEST_F(StandinEditing, APaymentWhoseLogCannotBeWrittenIsRefusedAndTheBookedOnesStand)
{
    QString invoice;
    double balance = 0;
    qint64 before = 0;
    {
        Sql sql(companyDb());
        invoice = sql.value("select doknr from oof where doktyp = 'F' order by doknr").toString();
        balance = sql.value("select saldo from oof where doktyp = 'F' and doknr = ?", {invoice}).toDouble();
        before = sql.value("select count(*) from kundinbet").toLongLong();
    }
    ASSERT_FALSE(invoice.isEmpty());
    // No connection crosses the fork: the child opens the company itself.
    ASSERT_EQ(adk->Close(), 0);
    const qint64 limit = QFileInfo(companyDb()).size() + 64 * 1024;
    const QString madeFile = dir.filePath("made");
    const int code = testenv::RunWithFileSizeLimit(rlim_t(limit), [&] {
        if (open() != 0)
            return 1;
        AdkPtr pay = data(tKundinbet);
        int made = 0;
        int refused = 0;
        for (int i = 0; i < 2000 && refused < 2; ++i) {
            AdkErrorRec e{};
            adk->ResetStruct(&e, pay);
            if (setStr(pay, 1, invoice) != 0 || setNum(pay, 19, 1) != 0)
                return 2;
            if (rc(adk->Add, pay) == 0) {
                if (refused > 0)
                    return 3; // a payment told as booked after the log had no room
                ++made;
            } else
                ++refused;
        }
        QFile out(madeFile);
        if (refused == 0 || !out.open(QIODevice::WriteOnly))
            return 4;
        out.write(QByteArray::number(made));
        return 0;
    });
    ASSERT_EQ(code, 0);
    QFile in(madeFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const int made = in.readAll().toInt();
    EXPECT_GT(made, 0);

    ASSERT_EQ(open(), 0);
    Sql sql(companyDb());
    EXPECT_EQ(sql.value("pragma integrity_check").toString(), "ok");
    EXPECT_EQ(sql.value("select count(*) from kundinbet").toLongLong(), before + made);
    EXPECT_NEAR(sql.value("select saldo from oof where doktyp = 'F' and doknr = ?", {invoice}).toDouble(),
                balance - made, 0.001);
}
