// MusicXML import: a generated file of two parts of two staves each and 50 or 500 measures (eighths in beamed
// pairs, ties over every barline, a dynamics mark every 8 measures) imported into a new score and laid
// out, against the XML tree's parse of the same text alone, each timed in every iteration of the same run
// (medians; "ratio" in wall-clock time, "cpu_ratio" in the thread's processor time). And the file of 375
// measures (12,000 notes) opened as the user opens it, through the document (progress dialog, layout, the
// score's MIDI song), against the bare import and layout of the same file in the same run.

#include "BenchApplication.h"
#include "BenchClock.h"
#include "app/Velmora4Doc.h"
#include "elements/UndoTransaction.h"
#include "interchange/musicxml/MusicXmlImport.h"
#include "interchange/xml/VLXmlDocument.h"
#include "score/Score.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

std::string makeImportFile(int measures)
{
    static const char* const kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\"><part-list>"
        "<score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>Organ</part-name></score-part></part-list>\n";
    for (const char* id : {"P1", "P2"}) {
        text += std::string("<part id=\"") + id + "\">\n";
        for (int m = 0; m < measures; ++m) {
            text += "<measure number=\"" + std::to_string(m + 1) + "\">";
            if (m == 0)
                text +=
                    "<attributes><divisions>2</divisions><key><fifths>2</fifths></key><time><beats>4</beats>"
                    "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign>"
                    "<line>2</line></clef><clef "
                    "number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
            if (m % 8 == 0)
                text +=
                    "<direction><direction-type><dynamics><mf/></dynamics></direction-type><staff>1</staff>"
                    "</direction>";
            for (int staff = 1; staff <= 2; ++staff) {
                if (staff == 2)
                    text += "<backup><duration>8</duration></backup>";
                for (int n = 0; n < 8; ++n) {
                    const int octave = staff == 1 ? 5 : 3;
                    // The last eighth has the pitch of the next measure's first, which it is tied to.
                    text += std::string("<note><pitch><step>") + kSteps[(m + (n == 7 ? 1 : n)) % 7] +
                            "</step><octave>" + std::to_string(octave) +
                            "</octave></pitch><duration>1</duration>";
                    if (n == 7 && m + 1 < measures)
                        text += "<tie type=\"start\"/>";
                    if (n == 0 && m > 0)
                        text += "<tie type=\"stop\"/>";
                    text += "<voice>" + std::to_string(staff) + "</voice><type>eighth</type><staff>" +
                            std::to_string(staff) + "</staff><beam number=\"1\">" +
                            (n % 2 ? "end" : "begin") + "</beam></note>";
                }
            }
            text += "</measure>\n";
        }
        text += "</part>\n";
    }
    return text + "</score-partwise>\n";
}

// The generated text of so many measures, made once.
const std::string& file(int measures)
{
    static std::map<int, std::string> texts;
    auto found = texts.find(measures);
    if (found == texts.end())
        found = texts.emplace(measures, makeImportFile(measures)).first;
    return found->second;
}

void BM_MusicXmlParseOnly(benchmark::State& state)
{
    const std::string& text = file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CVLXmlDocument document;
        benchmark::DoNotOptimize(document.ParseBuffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MusicXmlParseOnly)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// The bare import of the text and one layout; false with the state's error when the file is refused.
bool importAndLayout(const std::string& text, benchmark::State& state)
{
    auto score = std::make_unique<CScore>();
    CUndoTransaction transaction(nullptr, nullptr, score->GetIdCounter());
    transaction.SetScoreOverride(score.get());
    CMusicXmlImport importer(score.get(), nullptr);
    if (!importer.ImportBuffer(&transaction, text.data(), text.size(), "bench.xml")) {
        state.SkipWithError(importer.GetErrorMessage().c_str());
        return false;
    }
    score->Repaginate(nullptr);
    benchmark::DoNotOptimize(score->GetPageCount());
    return true;
}

// Each iteration parses the text and then imports and lays it out, both timed, so the parse it is judged
// against sees the same machine. One untimed round first: a process's first import also pays for the heap's
// growth and the first use of fonts and tables, which one cold run would count as the import's.
void BM_MusicXmlImportAndLayout(benchmark::State& state)
{
    vl::bench::Application();
    const std::string& text = file(static_cast<int>(state.range(0)));
    if (!importAndLayout(text, state))
        return;
    vl::bench::PartTimes parsing, importing;
    for (auto _ : state) {
        parsing.time([&] {
            CVLXmlDocument document;
            benchmark::DoNotOptimize(document.ParseBuffer(text.data(), text.size()));
        });
        bool imported = false;
        importing.time([&] { imported = importAndLayout(text, state); });
        if (!imported)
            return;
    }
    state.counters["import_ms"] = importing.wallMedian() * 1000;
    state.counters["parse_ms"] = parsing.wallMedian() * 1000;
    state.counters["import_cpu_ms"] = importing.cpuMedian() * 1000;
    state.counters["parse_cpu_ms"] = parsing.cpuMedian() * 1000;
    state.counters["ratio"] = importing.wallOver(parsing);
    state.counters["cpu_ratio"] = importing.cpuOver(parsing);
}
BENCHMARK(BM_MusicXmlImportAndLayout)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(7);

// The file opened through the document, each iteration against the bare import and layout; the counter
// "ratio" is the document's time over the bare one (the aim is below 2).
void BM_MusicXmlOpenThroughDocument(benchmark::State& state)
{
    vl::bench::Application();
    const std::string& text = file(static_cast<int>(state.range(0)));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "velmora-bench-open.musicxml";
    std::ofstream(path, std::ios::binary) << text;
    double opening = 0, bare = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            CVelmora4Doc document;
            if (!document.OnOpenDocument(path.c_str())) {
                state.SkipWithError("the document did not open the file");
                break;
            }
            benchmark::DoNotOptimize(document.GetScore());
            opening += vl::bench::secondsSince(start);
        }
        start = std::chrono::steady_clock::now();
        if (!importAndLayout(text, state))
            break;
        bare += vl::bench::secondsSince(start);
    }
    std::filesystem::remove(path);
    state.counters["document_s"] = opening / double(state.iterations());
    state.counters["bare_s"] = bare / double(state.iterations());
    state.counters["ratio"] = bare > 0 ? opening / bare : 0;
}
BENCHMARK(BM_MusicXmlOpenThroughDocument)->Arg(375)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
