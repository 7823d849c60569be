// An XML mandate text read as the import reads it before anything is shown: the check for
// a text no mandate document can be, then, when it passes, the tree. N attributes on one
// element against N elements in as many bytes (60 000 and 200 000), and a text of elements
// that each carry as many attributes as the check allows. Shows that the time grows with
// the bytes, whatever their shape.
#include "engine/BGCXmlDocument.h"

#include <QDomDocument>
#include <benchmark/benchmark.h>

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QByteArray number(int i)
{
    return QByteArray::number(i).rightJustified(6, '0');
}

// Each item takes 11 bytes in every shape.
QByteArray attributesOnOneElement(int n)
{
    QByteArray xml = kDeclaration + "<root";
    for (int i = 0; i < n; ++i)
        xml += " a" + number(i) + "=\"\"";
    return xml + "/>";
}

QByteArray elements(int n)
{
    QByteArray xml = kDeclaration + "<r>";
    for (int i = 0; i < n; ++i)
        xml += "<a" + number(i) + " />";
    return xml + "</r>";
}

QByteArray elementsWithTheMostAttributes(int n)
{
    QByteArray xml = kDeclaration + "<r>";
    for (int i = 0; i < n; i += bgc::kXmlMandateMaxAttributes) {
        xml += "<e";
        for (int a = 0; a < bgc::kXmlMandateMaxAttributes; ++a)
            xml += " a" + number(a) + "=\"\"";
        xml += "/>";
    }
    return xml + "</r>";
}

void read(benchmark::State& state, const QByteArray& xml, bool refused)
{
    for (auto _ : state) {
        const bool refusal = bgc::XmlMandateProblem(xml).has_value();
        if (!refusal) {
            QDomDocument doc;
            if (!doc.setContent(xml))
                state.SkipWithError("not well-formed");
        }
        if (refusal != refused)
            state.SkipWithError(refused ? "not refused" : "refused");
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
    state.counters["bytes"] = double(xml.size());
}

void BM_AttributesOnOneElement(benchmark::State& state)
{
    read(state, attributesOnOneElement(int(state.range(0))), true);
}
BENCHMARK(BM_AttributesOnOneElement)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_Elements(benchmark::State& state)
{
    read(state, elements(int(state.range(0))), false);
}
BENCHMARK(BM_Elements)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ElementsWithTheMostAttributes(benchmark::State& state)
{
    read(state, elementsWithTheMostAttributes(int(state.range(0))), false);
}
BENCHMARK(BM_ElementsWithTheMostAttributes)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The check alone over a text it lets through whole.
void BM_CheckAlone(benchmark::State& state)
{
    const QByteArray xml = elementsWithTheMostAttributes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bgc::XmlMandateProblem(xml));
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(BM_CheckAlone)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
