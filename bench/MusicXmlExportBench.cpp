// MusicXML export of a generated 100-page score (20 staves x 400 measures, eight eighths in every measure:
// 64,000 notes; 40 measures for a quick run), against CVLXmlWriter writing the same elements, attributes and
// texts from a ready list (the bare cost of the text), timed alternately in the same run; and each of the
// two alone, the export without its constructor; and the export of the score with no line laid out, as a
// score whose pages were never drawn is. All report bytes per second.

#include "BenchApplication.h"
#include "BenchClock.h"
#include "elements/UndoTransaction.h"
#include "interchange/musicxml/MusicXmlExporter.h"
#include "interchange/musicxml/MusicXmlImport.h"
#include "interchange/xml/VLXmlDocument.h"
#include "interchange/xml/VLXmlWriter.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMusicXmlExportStaves = 20;

std::string makeExportFile(int measures)
{
    static const char* const kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\"><part-list>";
    for (int p = 1; p <= kMusicXmlExportStaves; ++p)
        text += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Staff " + std::to_string(p) +
                "</part-name></score-part>";
    text += "</part-list>\n";
    for (int p = 1; p <= kMusicXmlExportStaves; ++p) {
        text += "<part id=\"P" + std::to_string(p) + "\">\n";
        for (int m = 0; m < measures; ++m) {
            text += "<measure number=\"" + std::to_string(m + 1) + "\">";
            if (m == 0)
                text +=
                    "<attributes><divisions>2</divisions><key><fifths>1</fifths></key><time><beats>4</beats>"
                    "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
            for (int n = 0; n < 8; ++n)
                text += std::string("<note><pitch><step>") + kSteps[(m + n + p) % 7] +
                        "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
                        "<type>eighth</type><beam number=\"1\">" +
                        (n % 2 ? "end" : "begin") + "</beam></note>";
            text += "</measure>\n";
        }
        text += "</part>\n";
    }
    return text + "</score-partwise>\n";
}

// The generated score of so many measures, imported once.
CScore* score(int measures)
{
    static std::map<int, std::unique_ptr<CScore>> scores;
    std::unique_ptr<CScore>& made = scores[measures];
    if (!made) {
        vl::bench::Application();
        made = std::make_unique<CScore>();
        const std::string text = makeExportFile(measures);
        CUndoTransaction transaction(nullptr, nullptr, made->GetIdCounter());
        transaction.SetScoreOverride(made.get());
        CMusicXmlImport importer(made.get(), nullptr);
        if (!importer.ImportBuffer(&transaction, text.data(), text.size(), "bench.xml"))
            made.reset();
        else
            made->Repaginate(nullptr);
    }
    return made.get();
}

// The written file goes to a memory file system where there is one: the flush to a disk shared with other
// builds varied by tens of milliseconds from run to run and hid the writing itself.
std::string outputPath()
{
    const std::filesystem::path memory = "/dev/shm";
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::is_directory(memory, error) ? memory : std::filesystem::temp_directory_path();
    return (folder / ("velmora-export-bench-" + std::to_string(::getpid()) + ".xml")).string();
}

// The generated score of the state's measure count; null, with the state's error, when it did not import.
CScore* subject(benchmark::State& state)
{
    CScore* s = score(static_cast<int>(state.range(0)));
    if (!s)
        state.SkipWithError("the generated score did not import");
    return s;
}

// Bytes per second and the document's size; the written file goes.
void report(benchmark::State& state, const std::string& path, std::size_t bytes)
{
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = double(bytes) / 1e6;
}

// One writer call of the replayed document.
struct Step
{
    enum Kind { kStart, kAttribute, kClose, kText, kEnd } kind;
    std::string name, value;
    bool empty = false, withAttributes = false;
};

void flatten(const CVLXmlElement* element, std::vector<Step>& steps)
{
    const bool empty = !element->GetFirstChild() && element->GetText().IsEmpty();
    const bool attributes = element->GetFirstAttribute() != nullptr;
    steps.push_back({Step::kStart, element->GetName().str(), "", empty, attributes});
    for (const CVLXmlAttribute* a = element->GetFirstAttribute(); a; a = a->GetNextAttribute())
        steps.push_back({Step::kAttribute, a->GetName().str(), a->GetValue().str()});
    if (attributes)
        steps.push_back({Step::kClose, "", ""});
    if (!element->GetText().IsEmpty() && !element->GetFirstChild())
        steps.push_back({Step::kText, "", element->GetText().str()});
    for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling())
        flatten(child, steps);
    if (!empty)
        steps.push_back({Step::kEnd, "", ""});
}

// The generated score, the file it is written to, and the writer's calls of its export in order, which the
// baseline replays with no score behind; no calls, with the state's error, when either fails.
struct Replayed
{
    CScore* score = nullptr;
    std::string path = outputPath();
    std::vector<Step> steps;
};

Replayed replayed(benchmark::State& state)
{
    Replayed r;
    r.score = subject(state);
    if (!r.score)
        return r;
    CMusicXmlExporter exporter(r.score, CString(r.path));
    exporter.ExportPart(nullptr, 0);
    CVLXmlDocument document;
    if (!document.ParseBuffer(exporter.GetText().data(), exporter.GetText().size()))
        state.SkipWithError("the export does not parse");
    else
        flatten(document.GetRoot(), r.steps);
    return r;
}

// The bare writer: the same elements, attributes and texts from the ready list, saved to the same file.
std::size_t replay(const std::vector<Step>& steps, const std::string& path)
{
    CVLXmlWriter writer;
    writer.WriteDeclaration(false);
    for (const Step& step : steps)
        switch (step.kind) {
        case Step::kStart:
            writer.StartElement(step.name.c_str(), step.empty, step.withAttributes);
            break;
        case Step::kAttribute:
            writer.Attribute(step.name.c_str(), step.value.c_str());
            break;
        case Step::kClose:
            writer.CloseStartTag();
            break;
        case Step::kText:
            writer.WriteText(step.value.c_str());
            break;
        case Step::kEnd:
            writer.EndElement();
            break;
        }
    writer.SaveToFile(path.c_str());
    return writer.GetText().size();
}

// The whole export, with its constructor, which lays out again the lines that are not laid out (after the
// first export of the run none are); the document's size, or 0 with the state's error.
std::size_t exportOnce(CScore* s, const std::string& path, benchmark::State& state)
{
    CMusicXmlExporter exporter(s, CString(path));
    if (!exporter.ExportPart(nullptr, 0)) {
        state.SkipWithError("the export failed");
        return 0;
    }
    return exporter.GetText().size();
}

// Each iteration exports the score and then replays its writer calls, both timed, so that the bare writer
// the export is judged against sees the same machine; "ratio" (wall clock) and "cpu_ratio" (the thread's
// processor time) are the export's median time over the writer's.
void BM_MusicXmlExport(benchmark::State& state)
{
    const Replayed r = replayed(state);
    if (r.steps.empty())
        return;
    std::size_t bytes = 0;
    vl::bench::PartTimes exporting, writing;
    for (auto _ : state) {
        exporting.time([&] { bytes = exportOnce(r.score, r.path, state); });
        if (bytes == 0)
            break;
        writing.time([&] { benchmark::DoNotOptimize(replay(r.steps, r.path)); });
    }
    report(state, r.path, bytes);
    state.counters["export_ms"] = exporting.wallMedian() * 1000;
    state.counters["writer_ms"] = writing.wallMedian() * 1000;
    state.counters["ratio"] = exporting.wallOver(writing);
    state.counters["cpu_ratio"] = exporting.cpuOver(writing);
}
BENCHMARK(BM_MusicXmlExport)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each iteration runs prepare (when given) untimed and exports the score; with constructorUntimed the
// exporter is made untimed too.
void timeExports(benchmark::State& state, void (*prepare)(CScore&), bool constructorUntimed)
{
    CScore* s = subject(state);
    if (!s)
        return;
    const std::string path = outputPath();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (prepare)
            prepare(*s);
        std::optional<CMusicXmlExporter> exporter;
        if (constructorUntimed)
            exporter.emplace(s, CString(path));
        state.ResumeTiming();
        if (!exporter)
            exporter.emplace(s, CString(path));
        if (!exporter->ExportPart(nullptr, 0)) {
            state.SkipWithError("the export failed");
            break;
        }
        bytes = exporter->GetText().size();
    }
    report(state, path, bytes);
}

// The writing alone: the exporter's constructor is left out of the time.
void BM_MusicXmlExportWritingOnly(benchmark::State& state)
{
    timeExports(state, nullptr, true);
}
BENCHMARK(BM_MusicXmlExportWritingOnly)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every line's rows sent back to the not-laid-out state, as a score whose pages were never drawn has them.
void releaseEveryRow(CScore& score)
{
    for (int p = 0; p < score.GetPageCount(); ++p)
        for (int l = 0; l < score.GetPage(p)->GetLineCount(); ++l)
            score.GetPage(p)->GetLine(l)->ReleaseRows();
}

// The whole export of such a score: the constructor lays out every line again.
void BM_MusicXmlExportOfUndrawnPages(benchmark::State& state)
{
    timeExports(state, releaseEveryRow, false);
}
BENCHMARK(BM_MusicXmlExportOfUndrawnPages)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MusicXmlWriterBaseline(benchmark::State& state)
{
    const Replayed r = replayed(state);
    if (r.steps.empty())
        return;
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = replay(r.steps, r.path);
    report(state, r.path, bytes);
}
BENCHMARK(BM_MusicXmlWriterBaseline)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
