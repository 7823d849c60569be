// An XML mandate text read as the import reads it before anything is shown: the check for
// a text no mandate document can be, then, when it passes, the tree. N attributes on one
// element against N elements in as many bytes (60 000 and 200 000), and a text of elements
// that each carry as many attributes as the check allows. Then elements whose attributes
// share one local name under as many prefixes as the check allows, read into the tree
// with namespace processing (as the reply of the mandate download service is read): their
// namespaces' names as long as the check allows together, and longer. Shows that the time
// grows with the bytes, whatever their shape.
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

// Elements of 100 attributes, each of the local name "a" under one of 100 prefixes whose
// namespaces the root declares, with names of `length` characters alike up to their end.
// Each attribute takes 11 bytes too.
QByteArray attributesInManyNamespaces(int n, int length)
{
    QByteArray xml = kDeclaration + "<r";
    QByteArray element = "<e";
    for (int a = 0; a < bgc::kXmlMandateMaxAttributes; ++a) {
        const QByteArray prefix = 'p' + QByteArray::number(a).rightJustified(4, '0');
        xml += " xmlns:" + prefix + "=\"" + QByteArray(length - prefix.size(), 'u') + prefix + '"';
        element += ' ' + prefix + ":a=\"\"";
    }
    xml += '>';
    element += "/>";
    for (int i = 0; i < n; i += bgc::kXmlMandateMaxAttributes)
        xml += element;
    return xml + "</r>";
}

void read(benchmark::State& state, const QByteArray& xml, bool refused, bool namespaces = false)
{
    for (auto _ : state) {
        const bool refusal = bgc::XmlMandateProblem(xml).has_value();
        if (!refusal) {
            QDomDocument doc;
            if (!doc.setContent(xml, namespaces))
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

// 100 namespaces of 40 characters: 4 000 together, within the check's bound.
void BM_AttributesInManyNamespaces(benchmark::State& state)
{
    read(state, attributesInManyNamespaces(int(state.range(0)), 40), false, true);
}
BENCHMARK(BM_AttributesInManyNamespaces)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

// 100 namespaces of 1 000 characters: refused.
void BM_AttributesInLongNamespaces(benchmark::State& state)
{
    read(state, attributesInManyNamespaces(int(state.range(0)), 1000), true, true);
}
BENCHMARK(BM_AttributesInLongNamespaces)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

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
