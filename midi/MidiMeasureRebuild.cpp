#include "midi/MidiMeasureRebuild.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MeasureTranscription.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/ScoreClipboard.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace {

// System index ascending, then track index descending.
std::pair<int, int> orderKey(const CMidiMeasure* measure)
{
    const CMidiSystem* system = measure->GetSystem();
    const CMidiTrack* track = measure->GetTrack();
    return {system ? system->GetIndex() : -1, track ? -track->GetIndex() : 0};
}

CPart* partOfInMidiMeasureRebuild(const CMeasure* measure)
{
    const CSystemManager* grid = measure ? measure->GetSystemManager() : nullptr;
    return grid ? grid->GetPart() : nullptr;
}

// A MIDI measure, its score twin and the copy of that twin as it was before the rebuild.
struct RebuildPair
{
    CMidiMeasure* midi;
    CMeasure* score;
    CMeasure* scratch = nullptr;
};

// The copies of the parts the pairs lie in; each pair finds its measure at its own staff and system.
class CScratchCopies
{
public:
    void Attach(RebuildPair& pair)
    {
        CPart* part = partOfInMidiMeasureRebuild(pair.score);
        CStaff* staff = pair.score->GetStaff();
        if (!part || !staff)
            return;
        std::unique_ptr<CScoreClipboard>& copy = m_copies[part];
        if (!copy) {
            copy = std::make_unique<CScoreClipboard>();
            if (!copy->CopyPart(*part, false, false))
                return;
        }
        CPart* fragment = copy->GetFragmentPart();
        if (!fragment)
            return;
        const int staffIndex = part->GetSystemManager().IndexOfStaff(staff);
        CStaff* scratchStaff = fragment->GetSystemManager().GetStaff(staffIndex);
        const int index = staff->IndexOfMeasure(pair.score);
        if (scratchStaff && index >= 0 && index < scratchStaff->GetMeasureCount())
            pair.scratch = scratchStaff->GetMeasureAt(index);
        // A copy read from records has its columns' times still to count.
        if (pair.scratch)
            pair.scratch->ComputeEventTimes(false);
    }

private:
    std::map<CPart*, std::unique_ptr<CScoreClipboard>> m_copies;
};

// New columns take over the lyrics of the old columns at their times.
void takeOverColumns(CMeasure* measure, const CMeasure* old, CUndoTransaction& transaction)
{
    if (!old)
        return;
    for (CVerticalEventChunk* event : measure->GetVerticalEvents()) {
        const CVerticalEventChunk* before = old->FindVerticalEventAtTime(event->GetTime(), false);
        if (!before)
            continue;
        for (int verse = 0; verse < before->GetLyricCount(); ++verse)
            if (!before->GetLyric(verse).IsEmpty())
                event->SetLyricEntry(&transaction, verse, before->GetLyric(verse));
    }
}

} // namespace

void ConvertMidiMeasuresToScore(const std::vector<CMidiMeasure*>& measures, CUndoTransaction& transaction)
{
    std::vector<RebuildPair> pairs;
    for (CMidiMeasure* midi : measures) {
        CMeasure* score = midi ? midi->GetScoreMeasure() : nullptr;
        // A measure listed twice is written once.
        if (score &&
            std::none_of(pairs.begin(), pairs.end(), [midi](const RebuildPair& p) { return p.midi == midi; }))
            pairs.push_back({midi, score});
    }
    if (pairs.empty())
        return;
    transaction.Begin(0);
    CMidiTwinsOff twins;

    // The old notation stays readable in the copies while the measures are rewritten.
    CScratchCopies copies;
    for (RebuildPair& pair : pairs) {
        copies.Attach(pair);
        RelinkMidiNotesToScore(pair.midi, pair.scratch);
        pair.midi->UnlinkPeer();
    }
    for (RebuildPair& pair : pairs) {
        // The transcription makes the tuplets its notes need: an old tuplet anchored here would take the
        // new notes into its time as well.
        for (const std::uint32_t anchor : {vl::makeTag("tup["), vl::makeTag("tup]")})
            pair.score->DeleteChunksByTag(&transaction, anchor, false);
        pair.score->DeleteVerticalEvents(&transaction);
        pair.midi->UpdateVoicesUsed();
    }
    MidiTiePairList ties;
    const BYTE refresh[4] = {0, 0, 0, 0};
    for (RebuildPair& pair : pairs)
        TranscribeMeasure(pair.midi, pair.score, &transaction, refresh, 0, &ties);
    for (RebuildPair& pair : pairs) {
        // The transcription links only twins of its song's own score.
        pair.midi->LinkPeer(pair.score);
        CollectTiePairs(pair.midi, &transaction, ties);
    }
    for (RebuildPair& pair : pairs) {
        takeOverColumns(pair.score, pair.scratch, transaction);
        pair.midi->UnlinkEvents();
    }
    TieConvertedNotes(&transaction, ties, partOfInMidiMeasureRebuild(pairs.front().score));

    // The edited events give way to those the new notation renders.
    for (RebuildPair& pair : pairs) {
        pair.midi->RemoveAllEvents(true);
        pair.midi->RemoveAllGroups();
        if (CMidiTrack* track = pair.midi->GetTrack())
            track->UpdateEndOfTrackToLastMeasure();
    }
    twins.Enable();
    for (RebuildPair& pair : pairs)
        FillMidiMeasure(*pair.score, *pair.midi);
    std::vector<CStaff*> staves;
    for (const RebuildPair& pair : pairs)
        if (CStaff* staff = pair.score->GetStaff();
            staff && std::find(staves.begin(), staves.end(), staff) == staves.end())
            staves.push_back(staff);
    for (CStaff* staff : staves)
        staff->RebuildSpanners();
    transaction.End();
}

void ConvertTrackToScore(CMidiTrack* track, CUndoTransaction& transaction)
{
    if (!track || !track->GetStaff())
        return;
    std::vector<CMidiMeasure*> measures;
    for (CMidiMeasure* measure = track->GetFirstMeasure(); measure; measure = track->GetNextMeasure(measure))
        measures.push_back(measure);
    ConvertMidiMeasuresToScore(measures, transaction);
}

void ConvertPartToScore(CMidiPart* part, CUndoTransaction& transaction)
{
    if (!part || !part->IsScoreLinked())
        return;
    for (int i = 0; i < part->GetTrackCount(); ++i)
        ConvertTrackToScore(part->GetTrack(i), transaction);
}

void CollectTieChainMeasures(CMidiNote* note, std::vector<CMidiMeasure*>& measures)
{
    if (!note)
        return;
    // Tie links never close a loop, so the walk back from the chain's end ends.
    for (CMidiNote* piece = note->GetTieEnd(); piece; piece = piece->GetTiePrev()) {
        CMidiMeasure* measure = piece->GetMeasure();
        if (!measure)
            continue;
        const auto key = orderKey(measure);
        auto at = std::lower_bound(
            measures.begin(), measures.end(), key,
            [](const CMidiMeasure* m, const std::pair<int, int>& k) { return orderKey(m) < k; });
        // A track has one measure per system: an equal key is the same measure.
        if (at == measures.end() || orderKey(*at) != key)
            measures.insert(at, measure);
    }
}

void RelinkMidiNotesToScore(CMidiMeasure* midiMeasure, CMeasure* measure)
{
    if (!midiMeasure)
        return;
    const long long ticks = midiMeasure->GetLength();
    for (CMidiTrackEvent* event : midiMeasure->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note || !note->GetPeer())
            continue;
        note->UnlinkPeer();
        if (!measure || ticks < 1 || note->GetVoice() < 0 || note->GetVoice() >= 4)
            continue;
        const long long time =
            static_cast<long long>(std::max(note->GetTime2(), 0)) * measure->GetMeasureLength() / ticks;
        const CVerticalEventChunk* column =
            measure->FindVerticalEventAtTime(static_cast<std::int32_t>(time), false);
        const auto* stem =
            column ? dynamic_cast<const CStemChunk*>(column->GetVoiceElement(note->GetVoice())) : nullptr;
        if (CNoteChunk* head = stem ? stem->FindNoteByMidiPitch(note->GetKey()) : nullptr)
            note->LinkPeer(head);
    }
}

void CopyNoteLookFromSource(CMidiNote* note, CMeasure* measure, CUndoTransaction* transaction)
{
    const auto* source = note ? dynamic_cast<const CNoteChunk*>(note->GetPeer()) : nullptr;
    if (!source || !measure || !transaction)
        return;
    const CStemChunk* from = source->GetStem();
    auto* head = dynamic_cast<CNoteChunk*>(FindNoteHead(measure, note->GetFirstHeadId()));
    for (int guard = 0; head && guard < vl::midi::kChainLimit; ++guard) {
        if (head->GetHeadType() != source->GetHeadType())
            head->ChangeHeadType(transaction, source->GetHeadType());
        if (CStemChunk* stem = head->GetStem(); stem && from) {
            const std::int32_t height = from->GetOwnStemLength() != 0  ? from->GetOwnStemLength()
                                        : stem->GetDurationCode() <= 2 ? 0
                                                                       : CStemChunk::kDefaultLength;
            if (stem->GetStemLength() != height)
                stem->ChangeHeight(transaction, height);
            if (stem->GetVoiceNumber() != from->GetVoiceNumber())
                stem->ChangeVoiceNumber(transaction, from->GetVoiceNumber());
            if (stem->GetFermata() != from->GetFermata())
                stem->ChangeFermata(transaction, from->GetFermata());
            const std::int32_t share = from->GetParam(CDurationChunk::kParamFermataPercent);
            if (stem->GetParam(CDurationChunk::kParamFermataPercent) != share)
                stem->ChangeParam(transaction, CDurationChunk::kParamFermataPercent, share);
        }
        // The note's own pieces end at its last head; the ties after it reach other notes.
        if (head->GetId() == note->GetLastHeadId())
            break;
        CNoteChunk* next = head->GetOutgoingTieEnd();
        head = next != head ? next : nullptr;
    }
}
