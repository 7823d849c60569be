// The search for a copy of a chosen file among the processed ones, as a report and a
// mandate answer file are searched before they are read: the company's "Från BGC/
// Behandlade" holds N files, either all in the folder itself or put away in 20 folders
// below it. Every file has the size of the report searched for and none is its copy, so
// each is read whole (the worst case); the answer files share its first record, so each is
// read whole too.
#include "app/data/FileJournal.h"
#include "app/data/ReadMandateFiles.h"
#include "app/data/dmMain.h"
#include "platform/Ansi.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <memory>

namespace {

constexpr int kSubfolders = 20;

// An 80-column line of a report or answer file, its number in the text.
QString Line(const char* aCode, int aNumber)
{
    return (QString::fromLatin1(aCode) + QString::number(aNumber).rightJustified(16, QLatin1Char('0')))
        .leftJustified(80, QLatin1Char(' '));
}

QStringList Content(const char* aFirst, int aNumber)
{
    QStringList lines{QString::fromLatin1(aFirst).leftJustified(80, QLatin1Char(' '))};
    for (int i = 0; i < 20; ++i)
        lines << Line("82", aNumber * 100 + i);
    return lines;
}

// A files folder whose "Från BGC/Behandlade" holds n files, in the folder itself or in
// 20 folders below it, and the file searched for in "Från BGC".
struct Folders {
    QTemporaryDir root;
    QString fromBgc;
    QString file;

    Folders(int n, bool aBelow, const char* aFirst)
    {
        fromBgc = root.path() + QStringLiteral("/Från BGC/");
        const QString processed = fromBgc + QStringLiteral("Behandlade/");
        for (int s = 0; s < kSubfolders; ++s)
            QDir().mkpath(aBelow ? processed + QStringLiteral("%1/").arg(2000 + s) : processed);
        for (int i = 0; i < n; ++i) {
            const QString folder = aBelow ? processed + QStringLiteral("%1/").arg(2000 + i % kSubfolders) : processed;
            platform::SaveLinesToFile(folder + QStringLiteral("fil %1.txt").arg(i), Content(aFirst, i + 1));
        }
        file = fromBgc + QStringLiteral("vald.txt");
        platform::SaveLinesToFile(file, Content(aFirst, 0));
    }
};

// One layout per size and shape, made once.
Folders& FoldersOf(int n, bool aBelow, const char* aFirst)
{
    static std::map<std::tuple<int, bool, std::string>, std::unique_ptr<Folders>> made;
    auto& f = made[{n, aBelow, aFirst}];
    if (!f)
        f = std::make_unique<Folders>(n, aBelow, aFirst);
    return *f;
}

// A report: "Behandlade" beside it and the company's, each with the folders below them.
void BM_ReportCopySearch(benchmark::State& state)
{
    Folders& f = FoldersOf(int(state.range(0)), state.range(1) != 0, "01");
    for (auto _ : state) {
        int found = 0;
        for (const QString& folder : app::FoldersWithTheirSubfolders(
                 {f.fromBgc + app::kFolderProcessed, f.fromBgc + app::kFolderProcessed}))
            found += !app::CopyWithContentIn(folder, f.file).isEmpty();
        if (found != 0)
            state.SkipWithError("a copy found");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same search as the reach was before: "Behandlade" itself, no folder below it.
void BM_ReportCopySearchInBehandladeOnly(benchmark::State& state)
{
    Folders& f = FoldersOf(int(state.range(0)), state.range(1) != 0, "01");
    for (auto _ : state) {
        int found = 0;
        for (const QString& folder :
             app::DistinctFolders({f.fromBgc + app::kFolderProcessed, f.fromBgc + app::kFolderProcessed}))
            found += !app::CopyWithContentIn(folder, f.file).isEmpty();
        if (found != 0)
            state.SkipWithError("a copy found");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A mandate answer file read before the list of files read was kept: no list, so the
// copy search runs.
void BM_MandateCopySearch(benchmark::State& state)
{
    Folders& f = FoldersOf(int(state.range(0)), state.range(1) != 0, "01AUTOGIRO");
    static app::TData data;
    const app::TMandateContent content = app::ReadMandateContent(f.file);
    const QString list = f.root.path() + QStringLiteral("/ingen lista.txt");
    for (auto _ : state)
        if (app::EarlierMandateRead(data, list, content, f.file, false, {f.fromBgc, f.fromBgc}))
            state.SkipWithError("a copy found");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// {files, 0 = all in "Behandlade" itself / 1 = in 20 folders below it}
#define SHAPES Args({10000, 0})->Args({10000, 1})->Args({20000, 1})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReportCopySearchInBehandladeOnly)->Args({10000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportCopySearch)->SHAPES;
BENCHMARK(BM_MandateCopySearch)->SHAPES;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
