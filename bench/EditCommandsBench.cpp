// Typical edit commands on the generated score of about a hundred pages (20 staves x 400 systems of eight
// eighths, auto spacing on), each called through the edit layer as the view calls it and followed by the
// re-pagination the view then asks for: a quarter entered at a measure time, a note deleted, a measure
// transposed a tone up, a measure column inserted after a system, a stem flipped, and the undo of a note
// entry. Every command but the undo is undone outside the timing. Each command's counter is the median of
// its iterations in the thread's processor time ("<command>_ms"; "<command>_wall_ms" the wall clock);
// "slowest_ms" is the largest of those medians ("slowest_wall_ms" of the wall-clock ones); "steps" counts the
// undo steps the five edits made in an iteration (5 when each did its edit).

#include "BenchClock.h"
#include "BenchDocument.h"
#include "bench/BenchApplication.h"
#include "edit/EditContext.h"
#include "edit/NoteCommands.h"
#include "edit/StructureCommands.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/TransposeJob.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kEditStaves = 20;
constexpr int kEditSystems = 400;
// The name of the transposition's undo step.
constexpr UINT kEditTransposeText = 44184;

// A column's first stem in the measure, or null.
CStemChunk* editBenchFirstStem(CMeasure& measure, int column)
{
    int seen = 0;
    for (CMeasureChunk* element : measure.GetChunks()) {
        if (element->GetTag() != vl::makeTag("vert") || seen++ != column)
            continue;
        CDurationChunk* voice = static_cast<CVerticalEventChunk*>(element)->GetVoiceElement(0);
        return voice && voice->GetTag() == vl::makeTag("stem") ? static_cast<CStemChunk*>(voice) : nullptr;
    }
    return nullptr;
}

struct EditBenchRow
{
    std::string name;
    vl::bench::PartTimes times;
};

void BM_EditCommandsOnHundredPages(benchmark::State& state)
{
    vl::bench::Application(); // pagination measures texts
    CVelmora4Doc doc;
    vl::bench::fillDocument(doc, kEditStaves, kEditSystems);
    CScore& score = *doc.GetScore();
    CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    CUndoList& undo = doc.GetUndoList();
    CUndoTransaction& transaction = doc.GetTransaction();
    const vl::edit::CEditContext context(score, &transaction, nullptr, {.autoSpacing = true});
    CSystem& middleSystem = *grid.GetSystem(kEditSystems / 2);
    CMeasure& edited = *middleSystem.GetMeasureAt(kEditStaves / 2);
    const vl::edit::NoteEntry quarter{vl::edit::NoteValue(4), vl::edit::StaffStep::middleLine()};

    std::vector<EditBenchRow> rows;
    // Runs the command and the re-pagination under both clocks into the named row.
    const auto timed = [&](const std::string& name, const std::function<void()>& command) {
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const EditBenchRow& r) { return r.name == name; });
        if (row == rows.end())
            row = rows.insert(rows.end(), EditBenchRow{name, {}});
        row->times.time([&] {
            command();
            score.Repaginate(nullptr);
        });
    };
    int steps = 0;
    const auto undoUntimed = [&](int before) {
        steps += undo.GetUndoCount() - before;
        while (undo.GetUndoCount() > before && undo.Undo())
            score.Repaginate(nullptr);
    };

    for (auto _ : state) {
        const int before = undo.GetUndoCount();
        timed("note_entry", [&] {
            vl::edit::insertNoteAt(context, &edited, vl::edit::MeasureTime(32768 * 3 / 16), quarter, true,
                                   false);
        });
        steps += undo.GetUndoCount() - before;
        timed("undo", [&] { undo.Undo(); });

        timed("delete", [&] { vl::edit::deleteNote(context, editBenchFirstStem(edited, 2)); });
        undoUntimed(before);

        timed("transpose_measure", [&] {
            CTransposeChoice choice;
            choice.mode = CTransposeContext::kPitchMode;
            CTransposeJob job({&edited}, choice);
            transaction.Begin(kEditTransposeText);
            job.SetMode(&transaction, 2, 0, false);
            job.Run(nullptr);
            transaction.End();
        });
        undoUntimed(before);

        timed("insert_measure",
              [&] { vl::edit::insertSystemAfter(context, grid, middleSystem, std::nullopt); });
        undoUntimed(before);

        timed("stem_flip", [&] {
            CStemChunk* stem = editBenchFirstStem(edited, 4);
            if (stem && !stem->GetNotes().empty()) {
                const vl::edit::NoteEntry same{vl::edit::NoteValue(stem->GetDurationCode()),
                                               vl::edit::StaffStep(stem->GetNotes().front()->GetPosition())};
                vl::edit::changeNote(context, stem, same, true);
            }
        });
        undoUntimed(before);
    }
    double slowest = 0;
    double slowestWall = 0;
    for (const EditBenchRow& row : rows) {
        const double median = row.times.cpuMedian();
        const double wallMedian = row.times.wallMedian();
        slowest = std::max(slowest, median);
        slowestWall = std::max(slowestWall, wallMedian);
        state.counters[row.name + "_ms"] = median * 1000;
        state.counters[row.name + "_wall_ms"] = wallMedian * 1000;
    }
    state.counters["slowest_ms"] = slowest * 1000;
    state.counters["slowest_wall_ms"] = slowestWall * 1000;
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EditCommandsOnHundredPages)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
