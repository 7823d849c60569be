// A mandate extract read onto a demo company of the accounting program's stand-in: one
// extract line per customer (10 000 and 100 000 customers), every line matched to its
// customer through the payer-number index and written onto it (payment terms, account,
// payer number). Shows that reading grows linearly with the customers and the lines.
#include "standin/adk/src/AdkDemo.h"
#include "foundation/AppStartup.h"
#include "engine/BGCAdkBankGiro.h"
#include "platform/DateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

struct Company {
    QTemporaryDir dir;
    adkstandin::DemoInstallation demo;
    QObject owner;
    adk::TAdkDatabase* db = nullptr;
    std::unique_ptr<bgc::TAdkBankGiro> bg;
    platform::TClientDataSet payers;   // the application's payer lookup
    QStringList extract;
    QString sqlName;
};

Company& company(int customers)
{
    static std::map<int, std::unique_ptr<Company>> companies;
    for (auto& [n, other] : companies)
        if (n != customers && other->db->Connected())
            other->db->SetConnected(false);
    auto& c = companies[customers];
    if (c) {
        qputenv("AGX_REGISTRY_DIR", QFile::encodeName(QString::fromStdString(c->demo.registryFolder)));
        c->db->SetConnected(true);
        return *c;
    }
    c = std::make_unique<Company>();
    adkstandin::DemoOptions o;
    o.target = QFile::encodeName(c->dir.filePath(QStringLiteral("demo"))).toStdString();
    o.library = AGX_ADK_DLL;
    o.customers = customers;
    o.invoices = 10;
    o.today = 20240315;
    c->demo = adkstandin::BuildDemoInstallation(o);
    qputenv("AGX_REGISTRY_DIR", QFile::encodeName(QString::fromStdString(c->demo.registryFolder)));
    c->sqlName = QStringLiteral("mandates%1").arg(customers);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->sqlName);
    d.setDatabaseName(QFile::decodeName(c->demo.company.c_str()) + QStringLiteral("/company.db"));
    if (!d.open())
        qFatal("%s", qPrintable(d.lastError().text()));
    QSqlQuery q(d);
    // Every customer waits for its mandate; its payer number is its customer number.
    if (!q.exec(QStringLiteral("UPDATE kund SET betvillk = 'BAG-V', anm2 = kundnr, anm1 = ''")))
        qFatal("%s", qPrintable(q.lastError().text()));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT kundnr, namn, orgnr, bgiro, anm2 AS betalarnr FROM kund ORDER BY anm2")))
        qFatal("%s", qPrintable(q.lastError().text()));
    platform::TClientDataSet& ds = c->payers;
    for (const char* f : {"kundnr", "namn", "orgnr", "bgiro", "betalarnr"})
        ds.AddField(QString::fromLatin1(f), platform::ftString, 60);
    ds.CreateDataSet();
    while (q.next()) {
        ds.AppendRecord({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
        // One extract line (current layout) per customer, in the file's own order.
        QString l = bgc::BlankRecord();
        l = bgc::SetTextPart(l, QStringLiteral("0050501055"), 1, 10);
        l = bgc::SetTextPart(l, bgc::ZeroPadStr(q.value(4).toString(), 16), 23, 38);
        l = bgc::SetTextPart(l, QStringLiteral("02420200101202403151"), 39, 58);
        l = bgc::SetTextPart(l, QStringLiteral("0000330012345678"), 65, 80);
        c->extract << l;
    }
    c->db = new adk::TAdkDatabase(&c->owner);
    c->db->SetCompanyPath(QFile::decodeName(c->demo.company.c_str()));
    c->db->SetConnected(true);
    c->bg = std::make_unique<bgc::TAdkBankGiro>(&c->owner);
    bgc::TAdkBankGiro& bg = *c->bg;
    bg.setAdkDatabase(c->db);
    bg.setFileLayoutVersion(bgc::agvAutogiro2009);
    bg.setStandardBetvillk(QStringLiteral("30"));
    bg.setStandardBetvillkAG(QStringLiteral("AG"));
    bg.setBetalarnrFaltAdkIndex(47);
    bg.setKontonrFaltAdkIndex(46);
    bg.setHittaBetnr(&c->payers);
    return *c;
}

void BM_ExtractOntoCustomers(benchmark::State& state)
{
    Company& c = company(int(state.range(0)));
    int read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList lines = c.extract;
        state.ResumeTiming();
        read = c.bg->FLasInMedgivandesvar(lines);
    }
    state.counters["records"] = read;
    state.counters["s_per_1000"] = benchmark::Counter(read / 1000.0, benchmark::Counter::kIsIterationInvariantRate
                                                                         | benchmark::Counter::kInvert);
}

} // namespace

// Wall-clock time: writing to the company waits for the file system as well.
BENCHMARK(BM_ExtractOntoCustomers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    foundation::SetCommandLine({QDir::temp().filePath(QStringLiteral("autogiro-bench"))});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
