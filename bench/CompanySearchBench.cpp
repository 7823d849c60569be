// The company search's folder walk over a tree of 10 000 company folders (100 folders
// of 100 each), with every tenth folder a company, or every folder one; the companies
// alternate between "prm.dbf" (read with shapelib) and "Ftg.ini". The message pump runs
// for every entry, as in the dialog.
#include "adklink/SPCSCompanySearch.h"
#include "standin/adk/src/AdkDbf.h"
#include "standin/adk/src/AdkIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int kGroups = 100;
constexpr int kFoldersPerGroup = 100;

// One tree per share of companies, built on first use.
const QTemporaryDir& tree(int everyNth)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> trees;
    auto& t = trees[everyNth];
    if (!t) {
        t = std::make_unique<QTemporaryDir>();
        int n = 0;
        for (int g = 0; g < kGroups; ++g)
            for (int f = 0; f < kFoldersPerGroup; ++f, ++n) {
                const QString folder = t->filePath(QStringLiteral("B%1/F%2").arg(g, 3, 10, QLatin1Char('0')).arg(f, 3, 10, QLatin1Char('0')));
                QDir().mkpath(folder);
                if (n % everyNth)
                    continue;
                const std::string name = "Företag " + std::to_string(n);
                if (n / everyNth % 2)
                    adkstandin::WriteIniFile(QFile::encodeName(folder + "/Ftg.ini").toStdString(),
                                             {{"DataSource", {{"DisplayName", name}, {"DisplayVersion", "19.0"}}}});
                else
                    adkstandin::WritePrmDbf(QFile::encodeName(folder + "/prm.dbf").toStdString(), {.name = name});
            }
    }
    return *t;
}

void BM_WalkTree(benchmark::State& state)
{
    const int everyNth = int(state.range(0));
    const QTemporaryDir& root = tree(everyNth);
    size_t found = 0;
    for (auto _ : state) {
        adk::TSPCSCompanyWalk walk;
        walk.IncludeSubDirectories = true;
        walk.WalkFolder(root.path());
        found = walk.Companies.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["companies"] = double(found);
    state.counters["folders/s"] =
        benchmark::Counter(double(kGroups * (kFoldersPerGroup + 1)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WalkTree)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
