// The in-memory dataset with 100 000 records: filling, posting edits, walking,
// filtering and finding, with and without an index.
#include "platform/DataSet.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int kRows = 100000;

// Multiplying by 7919, which shares no factor with 100000, gives each i below kRows a distinct
// name in scattered order: i = 1 gives "Kund 007919" and i = 13 gives "Kund 002947".
QString nameOf(int i) { return QStringLiteral("Kund %1").arg((i * 7919) % kRows, 6, 10, QLatin1Char('0')); }

// Looks the fields up once, then appends, sets and posts one record per row, with NR = i and
// BELOPP = i·0.5.
void fill(TClientDataSet& ds, int rows)
{
    TField* nr = ds.FieldByName(QStringLiteral("NR"));
    TField* namn = ds.FieldByName(QStringLiteral("NAMN"));
    TField* belopp = ds.FieldByName(QStringLiteral("BELOPP"));
    for (int i = 0; i < rows; ++i) {
        ds.Append();
        nr->SetAsInteger(i);
        namn->SetAsString(nameOf(i));
        belopp->SetAsFloat(i * 0.5);
        ds.Post();
    }
}

// An empty index name means no index; any index is set before CreateDataSet.
std::unique_ptr<TClientDataSet> make(const QString& index = {})
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->AddField(QStringLiteral("NR"), ftInteger);
    ds->AddField(QStringLiteral("NAMN"), ftString, 30);
    ds->AddField(QStringLiteral("BELOPP"), ftFloat);
    ds->SetIndexFieldNames(index);
    ds->CreateDataSet();
    return ds;
}

void BM_AppendPost(benchmark::State& state)
{
    for (auto _ : state) {
        auto ds = make();
        fill(*ds, kRows);
        benchmark::DoNotOptimize(ds->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendPost)->Unit(benchmark::kMillisecond);

// Every post lands inside the index (names come in scattered order).
void BM_AppendPostIndexed(benchmark::State& state)
{
    for (auto _ : state) {
        auto ds = make(QStringLiteral("NAMN"));
        fill(*ds, kRows);
        benchmark::DoNotOptimize(ds->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendPostIndexed)->Unit(benchmark::kMillisecond);

// The set is filled once, outside the timed loop, so BELOPP keeps growing by 1 per record in every
// iteration.
void BM_EditPostAll(benchmark::State& state)
{
    auto ds = make();
    fill(*ds, kRows);
    TField* belopp = ds->FieldByName(QStringLiteral("BELOPP"));
    for (auto _ : state) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ds->Edit();
            belopp->SetAsFloat(belopp->AsFloat() + 1);
            ds->Post();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EditPostAll)->Unit(benchmark::kMillisecond);

void BM_WalkFiltered(benchmark::State& state)
{
    auto ds = make();
    fill(*ds, kRows);
    // Since BELOPP = i·0.5, the records from i = 50000 on pass, which is half of them; the items
    // counter still counts all kRows.
    ds->SetFilter(QStringLiteral("BELOPP >= 25000"));
    for (auto _ : state) {
        // The filter is switched on and off inside the loop, so each iteration pays for applying
        // it again.
        ds->SetFiltered(true);
        int n = 0;
        for (ds->First(); !ds->Eof(); ds->Next())
            ++n;
        ds->SetFiltered(false);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WalkFiltered)->Unit(benchmark::kMillisecond);

// Unindexed: a scan per Locate; 1000 locates spread over the records.
void BM_LocateScan(benchmark::State& state)
{
    auto ds = make();
    fill(*ds, kRows);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(ds->Locate(QStringLiteral("NAMN"), nameOf(i * 97), loCaseInsensitive));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LocateScan)->Unit(benchmark::kMillisecond);

// Indexed: a binary search per Locate; every record once.
void BM_LocateIndexed(benchmark::State& state)
{
    auto ds = make(QStringLiteral("NAMN"));
    fill(*ds, kRows);
    for (auto _ : state)
        for (int i = 0; i < kRows; ++i)
            benchmark::DoNotOptimize(ds->Locate(QStringLiteral("NAMN"), nameOf(i), loCaseInsensitive));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LocateIndexed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
