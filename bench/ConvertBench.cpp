// Conversion of a large Autogiro payment report to the reconciliation file, reading it for
// booking, and detection of its type: a year of reports of a large payee is a million
// payment records.
#include "platform/Ansi.h"
#include "engine/BGCUtil.h"
#include "tests/engine/ReportFiles.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace bgc;

QString Record(std::initializer_list<std::pair<int, QString>> fields)
{
    QString line = BlankRecord();
    for (const auto& [first, text] : fields)
        line.replace(first - 1, text.size(), text);
    return line;
}

// A report in the current layout of n payments (one payout in twenty, one refusal in a
// hundred).
QStringList MakeReport(int n)
{
    QStringList records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        const bool payout = i % 20 == 19;
        records.append(Record({{1, QString::fromLatin1(payout ? "32" : "82")},
                               {3, QStringLiteral("20240315")},
                               {16, ZeroPad(16, 100000 + i % 50000)},
                               {32, ZeroPad(12, 10000 + (i * 37) % 900000)},
                               {44, QStringLiteral("0050501055")},
                               {54, QString::number(1000000 + i)},
                               {80, QString::fromLatin1(i % 100 == 42 ? "1" : "0")}}));
    }
    return reportfiles::New(records);
}

qint64 FileBytes(const QStringList& lines)
{
    qint64 bytes = 0;
    for (const QString& l : lines)
        bytes += l.size() + 2;  // CR LF
    return bytes;
}

const QStringList& Report(int n)
{
    static int cachedN = -1;
    static QStringList cached;
    if (cachedN != n) {
        cached = MakeReport(n);
        cachedN = n;
    }
    return cached;
}

void Convert(TBankGiroObject& e, QStringList& lines)
{
    e.ConvertToAvprick(lines, QStringLiteral("5050-1055"),
                       {.LogMsgProc = [](int, bool, const QString&, const platform::FmtArgs&) {}});
}

void BM_ConvertReportToAvprick(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QStringList& source = Report(n);
    TBankGiroObject e;
    for (auto _ : state) {
        QStringList lines = source;  // shared until the conversion replaces it
        Convert(e, lines);
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * FileBytes(source));
}
BENCHMARK(BM_ConvertReportToAvprick)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Reading for booking: every reference goes to the lookup handler (here one that answers at
// once), every refusal to the log.
void BM_ReadReport(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QStringList& source = Report(n);
    TBankGiroObject e;
    for (auto _ : state) {
        QStringList lines = source;
        e.FLasInBGCRapport(lines, {.LogMsgProc = [](int, bool, const QString&, const platform::FmtArgs&) {},
                                   .ConvertRefNoProc = [](TAGSrcFileType, QString&,
                                                          TAGConvertResult& result) { result = crInvoice; }});
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * FileBytes(source));
}
BENCHMARK(BM_ReadReport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_DetermineFileFormat(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QStringList& source = Report(n);
    TBankGiroObject e;
    for (auto _ : state) {
        QStringList lines = source;
        benchmark::DoNotOptimize(e.DetermineFileFormat(lines));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * FileBytes(source));
}
BENCHMARK(BM_DetermineFileFormat)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What the user waits for: read the report, convert, write the import file.
void BM_ConvertReportFileToFile(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("report.txt"));
    const QString dst = dir.filePath(QStringLiteral("avprick.txt"));
    platform::SaveLinesToFile(src, Report(n));
    const qint64 bytes = FileBytes(Report(n));
    TBankGiroObject e;
    for (auto _ : state) {
        QStringList lines = platform::LoadLinesFromFile(src);
        Convert(e, lines);
        platform::SaveLinesToFile(dst, lines);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ConvertReportFileToFile)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
