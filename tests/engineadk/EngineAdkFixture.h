/*
 * Tests of the engine build on this fixture. SetUp pins the clock and empties four tables. bg()
 * builds a single Probe on first use and sends its log into the log vector. add and selection
 * write and read the company over SQL, and tests read the log back by type through texts, allTexts
 * and logged. TearDown drops the engine and the selection before restoring the clock and tearing
 * down the company.
 */
#pragma once
// The engine bound to a demo company of the accounting program's stand-in: the demo's
// own customers, invoices and payments are removed and each test adds the few it needs
// over SQL; the invoice selection is built as the application builds it; the engine's log
// is kept as formatted lines.
#include "tests/adklink/AdkCompanyFixture.h"

#include "engine/BGCAdkBankGiro.h"
#include "platform/DataSet.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QDate>
#include <QSqlRecord>
#include <map>
#include <ostream>

// gtest finds this overload for QString, so a failed comparison prints the text in quotes rather
// than as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace engineadktest {

// Converts a UTF-8 literal, so Swedish letters in expected messages and SQL values keep their
// meaning.
inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Opens the engine's protected state to the tests.
class Probe : public bgc::TAdkBankGiro {
public:
    using TAdkBankGiro::TAdkBankGiro;
    using TAdkBankGiro::FAdkBetvillk;
    using TAdkBankGiro::FAdkFakturor;
    using TAdkBankGiro::FAdkKundInbet;
    using TAdkBankGiro::FAdkKunder;
    using TAdkBankGiro::FKundInbet;
};

// One log call with its arguments already formatted in; type is what texts() filters on, and the
// tests use 0, 1 and 2.
struct Logged {
    int type;
    bool updateLast;
    QString text;
};

struct Customer {
    const char* kundnr;
    const char* namn;
    const char* payer;      // anm2, the payer-number field of these tests
    const char* bankgiro = "";
};

struct Invoice {
    int doknr;
    const char* kundnr;
    const char* betvillk;
    const char* datum;      // invoice date
    const char* forfallo;   // due date
    double saldo;
    const char* fkttyp = "F";
    bool skvhus = false;
    double skattred = 0;
    bool utsk = false;
};

class EngineAdk : public adktest::AdkCompany {
protected:
    // 15 March 2024, 10:00.
    static platform::TDateTime now() { return platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 0, 0, 0); }

    // The base SetUp runs first because exec needs its connection. The clock is fixed before any
    // engine exists, and the demo rows are deleted so each test sees only the rows it adds.
    void SetUp() override
    {
        AdkCompany::SetUp();
        // Any date the engine takes from the clock is 15 March 2024, 10:00, in every test.
        platform::SetClock([] { return now(); });
        for (const char* t : {"oof", "oor", "kund", "kundinbet"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }

    void TearDown() override
    {
        // The engine is reset first because it holds db.get() and a pointer to owner, both of
        // which the base TearDown releases.
        engine.reset();
        m_selection.reset();
        platform::SetClock({});
        AdkCompany::TearDown();
    }

    // The engine of a data module that holds the company's connection, set up as the
    // application sets it up.
    Probe& bg()
    {
        // Built lazily: after engine.reset() the next bg() builds a new engine with only these
        // settings, so any setter a test called earlier must be called again.
        if (!engine) {
            connected();
            // connected() is called before db.get() is handed to the engine.
            engine = std::make_unique<Probe>(&owner);
            engine->setAdkDatabase(db.get());
            engine->setBGNo(QStringLiteral("5050-1055"));
            engine->setFileLayoutVersion(bgc::agvAutogiro2009);
            engine->setBGCCustNo(123456);
            engine->setBetalarnrFaltnamn(QStringLiteral("anm2"));
            engine->setBetalarnrFaltBeskrivning(QStringLiteral("Anmärkning 2"));
            engine->setKundInbetBetKod(QStringLiteral("BG"));
            // A test can replace this handler with setOnLogMsg; from then on the log vector no
            // longer fills.
            engine->setOnLogMsg([this](int type, bool updateLast, const QString& msg, const platform::FmtArgs& args) {
                log.push_back({type, updateLast, platform::Format(msg, args)});
            });
        }
        return *engine;
    }

    void add(const Customer& c)
    {
        // Every fixture customer gets the terms 'AG', whatever the struct holds.
        exec(QStringLiteral("INSERT INTO kund (kundnr, namn, anm2, bgiro, betvillk) VALUES (?, ?, ?, ?, 'AG')"),
             {S(c.kundnr), S(c.namn), S(c.payer), S(c.bankgiro)});
    }
    void add(const Invoice& f)
    {
        // The name is copied from the customer row, so the customer must be added first; otherwise
        // namn is written as null.
        const QVariant name = value(QStringLiteral("SELECT namn FROM kund WHERE kundnr = ?"), {S(f.kundnr)});
        // totalt is written equal to saldo, and ej_klar and makul are 0, so selection() picks the
        // invoice up.
        exec(QStringLiteral("INSERT INTO oof (doktyp, doknr, kundnr, namn, betvillk, datum1, datum2, saldo, totalt, "
                            "fkttyp, h_skvhus, h_skattred, utsk, ej_klar, makul) "
                            "VALUES ('F', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
             {f.doknr, S(f.kundnr), name, S(f.betvillk), S(f.datum), S(f.forfallo), f.saldo, f.saldo, S(f.fkttyp),
              int(f.skvhus), f.skattred, int(f.utsk)});
    }

    // The application's invoice selection (finished invoices with their customers, by
    // invoice number) with the given conditions, as a dataset on its first row.
    platform::TDataSet& selection(const QString& conditions = QStringLiteral("f.utsk = 0 and f.betvillk like 'AG%' and"))
    {
        QSqlQuery q(sql());
        const QString text = QStringLiteral(
            "select f.doknr, f.datum1 fakturadatum, f.datum2 forfallodag, f.totalt, f.fkttyp as fakturatyp, "
            "f.betvillk, f.saldo, f.h_skvhus, k.kundnr, k.namn, k.bgiro, k.pgiro, k.anm1, k.anm2, k.orgnr "
            "from oof f, kund k where f.doktyp = 'F' and f.ej_klar = 0 and f.makul = 0 and %1 "
            "k.kundnr = f.kundnr order by f.doknr, k.bgiro, k.pgiro").arg(conditions);
        // EXPECT rather than ASSERT: a failed query still yields an empty dataset and the test
        // goes on.
        EXPECT_TRUE(q.exec(text)) << q.lastError().text().toStdString();
        // Replaced on each call, so a reference from an earlier call no longer points to a live
        // dataset.
        m_selection = std::make_unique<platform::TClientDataSet>();
        platform::TClientDataSet& ds = *m_selection;
        ds.SetName(QStringLiteral("Fakturor"));
        const QSqlRecord rec = q.record();
        // Field types follow the column names: the number, dates, amounts and the flag get typed
        // fields, and everything else becomes a 60-character string.
        for (int i = 0; i < rec.count(); ++i) {
            const QString n = rec.fieldName(i);
            if (n == QLatin1String("doknr"))
                ds.AddField(n, platform::ftInteger);
            else if (n == QLatin1String("fakturadatum") || n == QLatin1String("forfallodag"))
                ds.AddField(n, platform::ftDate);
            else if (n == QLatin1String("totalt") || n == QLatin1String("saldo"))
                ds.AddField(n, platform::ftFloat);
            else if (n == QLatin1String("h_skvhus"))
                ds.AddField(n, platform::ftBoolean);
            else
                ds.AddField(n, platform::ftString, 60);
        }
        ds.CreateDataSet();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < rec.count(); ++i) {
                const platform::TField* f = ds.Fields(i);
                QVariant v = q.value(i);
                // Dates stored as ISO text become QDate, or null when empty; the integer flag
                // becomes a bool.
                if (f->DataType() == platform::ftDate)
                    v = v.isNull() ? QVariant() : QVariant(QDate::fromString(v.toString(), Qt::ISODate));
                else if (f->DataType() == platform::ftBoolean)
                    v = v.toInt() != 0;
                row << v;
            }
            ds.AppendRecord(row);
        }
        // The caller gets the dataset positioned on its first row.
        ds.First();
        return ds;
    }

    // Texts of one type in the order they were logged; an unknown type gives an empty list.
    QStringList texts(int type) const
    {
        QStringList out;
        for (const Logged& l : log)
            if (l.type == type)
                out << l.text;
        return out;
    }
    QStringList allTexts() const
    {
        QStringList out;
        for (const Logged& l : log)
            out << l.text;
        return out;
    }
    bool logged(const QString& text) const { return allTexts().contains(text); }

    std::unique_ptr<Probe> engine;
    std::vector<Logged> log;

private:
    std::unique_ptr<platform::TClientDataSet> m_selection;
};

} // namespace engineadktest
