// The search for a copy of a mandate answer file, as "Läs in medgivandesvar" makes it for a
// file no list names: "Från BGC/Behandlade" holds files none of which is a copy: 10 000
// answer files of other days, or 200 payment reports of 0.42 MB, each beginning with a
// byte-order mark (an editor's save as UTF-8) or without one. A file is read whole only
// when its first record may be the answer file's, so the time follows the number of files,
// not their bytes, mark or none.
#include "app/data/ReadMandateFiles.h"
#include "app/data/dmMain.h"
#include "platform/Ansi.h"
#include "tests/engine/MandateLayouts.h"
#include "tests/engine/ReportFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";

void save(const QString& aFile, const QStringList& aLines, bool aBom)
{
    QFile f(aFile);
    if (!f.open(QIODevice::WriteOnly)
        || f.write((aBom ? kBom : QByteArray()) + platform::EncodeText(platform::JoinLines(aLines))) < 0)
        qFatal("%s", qPrintable(f.errorString()));
}

// An answer file written on the day aDay days after 1 January 2020.
QStringList answers(int aDay)
{
    const QByteArray date = QDate(2020, 1, 1).addDays(aDay).toString(QStringLiteral("yyyyMMdd")).toLatin1();
    using namespace mandatelayout;
    return {Stripped(Compose({{1, "01"}, {3, "AUTOGIRO"}, {25, date.constData()}, {45, "AG-MEDAVI"}, {65, kCustNo},
                              {71, kBg}})),
            Stripped(NewAdvice("0000000000001010", "04", "32")), Stripped(AdviceEnd(1))};
}

// A payment report of about 0.42 MB.
QStringList report()
{
    QStringList records;
    for (int i = 0; i < 5200; ++i)
        records << reportfiles::Debit("0000000000001010", "000000012500",
                                      QByteArray::number(100000 + i).constData(), "0");
    return reportfiles::New(records);
}

struct Folder {
    QTemporaryDir dir;
    QString fromBgc;
    QString file;   // the answer file read
    app::TMandateContent content;
};

// "Från BGC" with the answer file read, its "Behandlade" with the files of the kind.
Folder& folder(int aKind)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[aKind];
    if (f)
        return *f;
    f = std::make_unique<Folder>();
    f->fromBgc = f->dir.filePath(QString::fromUtf8("Från BGC")) + QLatin1Char('/');
    const QString processed = f->fromBgc + QStringLiteral("Behandlade/");
    QDir().mkpath(processed);
    const bool mark = aKind % 2 == 0;
    if (aKind < 2) {
        for (int i = 0; i < 10000; ++i)
            save(processed + QStringLiteral("MEDAVI %1.txt").arg(i), answers(i), mark);
    } else {
        const QStringList lines = report();
        for (int i = 0; i < 200; ++i)
            save(processed + QStringLiteral("BET %1.txt").arg(i), lines, mark);
    }
    f->file = f->fromBgc + QStringLiteral("MEDAVI.txt");
    save(f->file, answers(20000), false);
    f->content = app::ReadMandateContent(f->file);
    return *f;
}

void BM_CopySearch(benchmark::State& state)
{
    qputenv("AGX_SPECIAL_FOLDERS_ROOT", QFile::encodeName(QDir::tempPath() + QStringLiteral("/copysearch-special")));
    qputenv("AGX_REGISTRY_DIR", QFile::encodeName(QDir::tempPath() + QStringLiteral("/copysearch-registry")));
    Folder& f = folder(int(state.range(0)));
    static app::TData data;
    const QString list = f.dir.filePath(QStringLiteral("none.txt"));
    for (auto _ : state) {
        const auto earlier = app::EarlierMandateRead(data, list, f.content, f.file, false, {f.fromBgc, f.fromBgc});
        if (earlier)
            state.SkipWithError("a copy was found");
    }
    static const char* const labels[] = {"10 000 answer files, a mark", "10 000 answer files, no mark",
                                         "200 reports of 0.42 MB, a mark", "200 reports of 0.42 MB, no mark"};
    state.SetLabel(labels[state.range(0)]);
}

} // namespace

BENCHMARK(BM_CopySearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
