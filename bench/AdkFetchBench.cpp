// The accounting program's tables through the API data set over the stand-in library:
// reading every invoice or customer of a company with 10 000 and 100 000 of them, and
// finding one invoice by its number.
#include "standin/adk/src/AdkDemo.h"
#include "adklink/AdkVCL.h"
#include "foundation/AppStartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace adk;

namespace {

// Kept in a static map for the whole process, so each demo is built at most once per size.
struct Company {
    QTemporaryDir dir;
    adkstandin::DemoInstallation demo;
};

// One demo company per size, built on first use.
Company& company(int rows)
{
    static std::map<int, std::unique_ptr<Company>> companies;
    auto& c = companies[rows];
    if (!c) {
        c = std::make_unique<Company>();
        adkstandin::DemoOptions o;
        o.target = QFile::encodeName(c->dir.filePath(QStringLiteral("demo"))).toStdString();
        o.library = AGX_ADK_DLL;
        o.invoices = rows;
        // Invoices and customers use the same count, so either table's benchmark can expect
        // exactly rows records.
        o.customers = rows;
        o.today = 20240315;
        c->demo = adkstandin::BuildDemoInstallation(o);
    }
    return *c;
}

// The company connected as the application connects it.
std::unique_ptr<TAdkDatabase> connect(Company& c)
{
    // Set before every connection, since each size has its own registry folder; each benchmark
    // connects once and disconnects at its end.
    qputenv("AGX_REGISTRY_DIR", QFile::encodeName(QString::fromStdString(c.demo.registryFolder)));
    auto db = std::make_unique<TAdkDatabase>();
    db->SetCompanyPath(QFile::decodeName(c.demo.company.c_str()));
    db->SetConnected(true);
    return db;
}

// Opens and fully reads a new data set in each iteration, so the timing includes opening as well
// as fetching.
void fetchAll(benchmark::State& state, TAdkTable table)
{
    const int rows = int(state.range(0));
    Company& c = company(rows);
    auto db = connect(c);
    for (auto _ : state) {
        TAdkDataSet ds;
        ds.SetDatabase(db.get());
        ds.SetAdkTable(table);
        ds.MakeOpen();
        ds.FetchAllNow(true);
        // A record count that differs from the built count marks the run as an error instead of
        // reporting a timing.
        if (ds.RecordCount() != rows)
            state.SkipWithError("not every row was read");
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    db->SetConnected(false);
}

void BM_FetchAllInvoices(benchmark::State& state) { fetchAll(state, atFakturor); }
void BM_FetchAllCustomers(benchmark::State& state) { fetchAll(state, atKunder); }

void BM_FindInvoiceByNumber(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Company& c = company(rows);
    auto db = connect(c);
    TAdkDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetAdkTable(atFakturor);
    ds.MakeOpen();
    int k = 0;
    for (auto _ : state) {
        // Because 7919 shares no factor with 10000 or 100000, k·7919 mod rows visits every residue
        // before repeating; the code takes the invoices to be numbered from 1001 to 1000+rows, and
        // for rows 10000 and k = 1 this gives 8920.
        const int number = 1001 + (k++ * 7919) % rows;
        if (!ds.MatchOnKeyField(QString::number(number)))
            state.SkipWithError("invoice not found");
        // Empties the matched records so the next iteration's match starts from an empty set.
        ds.EmptyDataSet();
    }
    state.SetItemsProcessed(state.iterations());
    ds.Close();
    db->SetConnected(false);
}

} // namespace

BENCHMARK(BM_FetchAllInvoices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchAllCustomers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInvoiceByNumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    foundation::SetCommandLine({QDir::temp().filePath(QStringLiteral("autogiro-bench"))});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
