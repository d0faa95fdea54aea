// Re-renders every measure of a generated song of 4 tracks and 400 measures (eight beamed eighths in each,
// every note the twin the song's build made for a score note) with a mark on every note: staccato on each stem, a slur over the first
// four notes, a trill over the next two and a hairpin over all eight of each measure, swing and the
// randomizer on; beside it the same song without groups or styles. Reports measures per second; the aim
// is at most three times the plain render's time.

#include "app/Velmora4Doc.h"
#include "bench/BenchApplication.h"
#include "bench/BenchGrid.h"
#include "elements/BeamChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/SlurChunkData.h"
#include "elements/TrillChunkData.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSlur.h"
#include "midi/MidiStyles.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrill.h"
#include "midi/MidiVelocityGroups.h"
#include "score/TypeTag.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// PerformedSong builds a document whose MIDI song is linked to its score, hangs groups and styles
// on the notes if asked to, and renders once so that the timed loop starts from a rendered song.
// renderSong then times nothing but renderAll, which refreshes the measures track by track. The
// setup order matters: event times, then the link to the MIDI song, then the marks, which need the
// notes that link provides. The marked and plain benchmarks differ just in the flag they pass.
constexpr int kPerformanceRenderStaves = 4;
constexpr int kPerformanceRenderSystems = 400;

// Holds the document together with the score objects and note groups that were created beside it,
// since those are not handed to the document and have to live as long as the groups refer to them.
struct PerformedSong
{
    explicit PerformedSong(bool marked)
    {
        std::uint32_t id = 100;
        CScore* score = doc.GetScore();
        CPart* part =
            vl::bench::addNotedPart(*score, id, kPerformanceRenderStaves, kPerformanceRenderSystems);
        *doc.GetIdCounter() = id + 1000;
        // Event times are computed for the whole grid before LinkMidi is called further down; keep
        // this loop ahead of it.
        for (int s = 0; s < kPerformanceRenderStaves; ++s)
            for (int y = 0; y < kPerformanceRenderSystems; ++y)
                part->GetSystemManager().GetSystem(y)->GetMeasureAt(s)->ComputeEventTimes();
        doc.GetMidi()->SetDocument(&doc);
        score->LinkMidi(doc.GetMidi());
        CMidiPart* midiPart = doc.GetMidi()->GetPart(0);
        CSystemManager& grid = part->GetSystemManager();
        for (int s = 0; s < kPerformanceRenderStaves; ++s)
            for (int y = 0; y < kPerformanceRenderSystems; ++y) {
                CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s);
                // Stave s belongs to track s + 1, so stave 0 is found in track 1. renderAll starts
                // at track 0 and therefore also counts the measures of the track in front of the
                // staves.
                CMidiMeasure* midi = midiPart->GetTrack(s + 1)->GetMeasureByIndex(y);
                std::vector<CStemChunk*> stems;
                std::vector<CMidiNote*> notes;
                // The tag is checked before the static_cast, which has no check of its own; the
                // dynamic_cast then drops elements of voice 0 that are not stems.
                for (CMeasureChunk* element : measure->GetChunks())
                    if (element->GetTag() == vl::makeTag("vert"))
                        if (auto* stem = dynamic_cast<CStemChunk*>(
                                static_cast<CVerticalEventChunk*>(element)->GetVoiceElement(0)))
                            stems.push_back(stem);
                // The song built from the score gave every head its twin.
                for (CStemChunk* stem : stems)
                    if (CMidiNote* note = stem->GetNotes().front()->GetMidiNote(); note && note->GetMeasure() == midi)
                        notes.push_back(note);
                // The plain song leaves here after the same score and link work, so the two songs
                // differ in their marks alone. A measure with fewer than eight linked notes also
                // stays unmarked.
                if (!marked || notes.size() < 8)
                    continue;
                // Stems are beamed in pairs, so eight stems give four beams: 0-1, 2-3, 4-5 and
                // 6-7. With an odd count the last stem stays without a beam.
                for (size_t e = 0; e + 1 < stems.size(); e += 2) {
                    auto* beam = new CBeamChunkData(id++);
                    beam->SetStaff(grid.GetStaff(s));
                    beam->AddStem(stems[e]);
                    beam->AddStem(stems[e + 1]);
                }
                for (CStemChunk* stem : stems) {
                    // The set is changed in a local copy and has to be written back before
                    // MakeMidiGroups, which would otherwise work from the stem's earlier marks.
                    CArticulationSet marks = stem->GetArticulations();
                    marks.Set(0, 1);
                    stem->SetArticulations(marks);
                    stem->MakeMidiGroups();
                }
                auto* slur = new CSlurChunkData(id++);
                // The slur, trill and hairpin are not added to the score, so this vector owns
                // them; the groups below link to them by raw pointer.
                owned.emplace_back(slur);
                auto* trill = new CTrillChunkData(id++);
                trill->SetValue(5);
                owned.emplace_back(trill);
                auto* hairpin = new CHairpinChunkData(id++, 0);
                hairpin->SetBeginVelocity(40);
                hairpin->SetEndVelocity(100);
                owned.emplace_back(hairpin);
                auto slurGroup = std::make_unique<CMidiSlur>(CMidiObject::kNoId);
                slurGroup->LinkPeer(slur);
                auto trillGroup = std::make_unique<CMidiTrill>(CMidiObject::kNoId);
                trillGroup->LinkPeer(trill);
                auto hairpinGroup = std::make_unique<CMidiCrescendo>(CMidiObject::kNoId);
                hairpinGroup->LinkPeer(hairpin);
                // A note can belong to two groups: notes 0 to 3 get slur and hairpin, 4 and 5
                // trill and hairpin, 6 and 7 the hairpin alone.
                for (size_t e = 0; e < notes.size(); ++e) {
                    if (e < 4)
                        slurGroup->AddNote(notes[e]);
                    else if (e < 6)
                        trillGroup->AddNote(notes[e]);
                    hairpinGroup->AddNote(notes[e]);
                }
                groups.push_back(std::move(slurGroup));
                groups.push_back(std::move(trillGroup));
                groups.push_back(std::move(hairpinGroup));
            }
        if (marked)
            UpdateSongStyles(*doc.GetMidi(), true, true, 5, 15);
        renderAll();
    }
    // The groups let go of their score objects first, while those still exist, and are destroyed
    // next, while the document still holds the notes they refer to. Styles are switched off last,
    // before the members go.
    ~PerformedSong()
    {
        for (auto& group : groups)
            group->UnlinkPeer();
        groups.clear();
        if (doc.GetMidi())
            UpdateSongStyles(*doc.GetMidi(), false, false, 5, 15);
    }

    int renderAll()
    {
        int count = 0;
        CMidiPart* part = doc.GetMidi()->GetPart(0);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            for (CMidiMeasure* measure = part->GetTrack(t)->GetFirstMeasure(); measure;
                 measure = measure->GetNext()) {
                measure->Refresh(true);
                ++count;
            }
        return count;
    }

    // Declared first and so destroyed last: the groups and then the owned score objects are gone
    // before the document is.
    CVelmora4Doc doc;
    std::vector<std::unique_ptr<CScoreObject>> owned;
    std::vector<std::unique_ptr<CMidiNoteGroup>> groups;
};

void renderSong(benchmark::State& state, bool marked)
{
    vl::bench::Application();
    // Building the song and its first render happen before the loop, and its destruction after it,
    // so neither is timed.
    PerformedSong song(marked);
    long long measures = 0;
    for (auto _ : state)
        measures += song.renderAll();
    // kIsRate divides the total by the measured time: 16,000 measures in half a second are
    // reported as 32,000.
    state.counters["measures/s"] =
        benchmark::Counter(static_cast<double>(measures), benchmark::Counter::kIsRate);
}

void BM_RenderMeasuresWithGroupsAndStyles(benchmark::State& state)
{
    renderSong(state, true);
}
BENCHMARK(BM_RenderMeasuresWithGroupsAndStyles)->Unit(benchmark::kMillisecond);

// Gives the reference rate. The two results are not divided here, so the factor between them has
// to be worked out from the two measures/s counters.
void BM_RenderMeasuresPlain(benchmark::State& state)
{
    renderSong(state, false);
}
BENCHMARK(BM_RenderMeasuresPlain)->Unit(benchmark::kMillisecond);

} // namespace
