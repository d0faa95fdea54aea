#include "midiedit/MidiEditCommands.h"

#include "elements/KeySignatureChunk.h"
#include "elements/TempoChange.h"
#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/OpMidiEvent.h"
#include "midi/TrackEvent.h"
#include "midiedit/MidiClipboard.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace vl::midiedit {

namespace {

constexpr UINT kStrUndoVelocitiesDurations = 44200;
constexpr UINT kStrUndoSystemSettings = 44069;
constexpr UINT kStrUndoSongSettings = 44201;

template <class Visit>
void forEachEvent(const CMidiPart* part, Visit visit)
{
    for (int index = 0; index < part->GetTrackCount(); ++index)
        for (CMidiMeasure* m = part->GetTrack(index)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* event : m->GetEvents())
                visit(event);
}

int scaled(int value, int percent)
{
    return static_cast<int>((static_cast<long long>(value) * percent + 50) / 100);
}

// The measure's own meta event of a type at the measure's start, if any.
CMidiTrackEvent* metaAtStart(const CMidiMeasure* measure, int type)
{
    for (CMidiTrackEvent* event : measure->GetEvents())
        if (event->GetStatus() == vl::midi::kMeta && event->GetTypeValue() == type && event->GetTime() == 0)
            return event;
    return nullptr;
}

// Changes a meta event at the measure's start through undo, or puts a new one there: `set` gives the copy
// its value.
template <class Meta, class Set>
void setMetaAtStart(CUndoTransaction* undo, CMidi* song, CMidiMeasure* measure, int type, Set set)
{
    if (!measure)
        return;
    if (auto* current = dynamic_cast<Meta*>(metaAtStart(measure, type))) {
        std::unique_ptr<CMidiTrackEvent> copy(current->Clone());
        set(static_cast<Meta&>(*copy));
        undo->Execute(new COpMidiEventDataChg(song, current, *copy));
        return;
    }
    Meta fresh(song->AllocateObjectId());
    fresh.SetTimes(0);
    set(fresh);
    undo->Execute(new COpMidiEventIns(song, measure, fresh));
}

// The tempo at the start of a score-linked system, in quarters a minute, through the score: the tempo
// element the start's tempo event stands for, else in the first column the score's default tempo (in its own
// beat unit). False when the score has neither there.
bool changeScoreTempo(CUndoTransaction* undo, CMidiSystem* system, CSystem* column, int quarters)
{
    const CMidiMeasure* first = system->GetFirstMeasure();
    CMidiTrackEvent* event = first ? metaAtStart(first, vl::midi::kMetaTempo) : nullptr;
    if (auto* element = event ? dynamic_cast<ITempoChange*>(event->GetPeer()) : nullptr)
        return element->SetTempoInQuarters(undo, quarters);
    CSystemManager* grid = column->GetManager();
    CScore* score = grid && grid->GetPart() ? grid->GetPart()->GetScore() : nullptr;
    if (!score || grid->GetFirstSystem() != column)
        return false;
    std::uint16_t beat = 4, bpm = 0;
    std::uint8_t dots = 0;
    score->GetDefaultTempo(beat, dots, bpm);
    const std::int64_t tempo = std::int64_t{16384} * quarters / std::max(DurationCodeToLength(beat, dots), 1);
    score->ChangeDefaultTempo(*undo, beat, dots,
                              static_cast<std::uint16_t>(std::clamp<std::int64_t>(tempo, 1, 65535)));
    return true;
}

// The key on one MIDI measure: its score measure's key signature when it has one (whose twin then carries
// the key), and the key event with the mode.
void changeKey(CUndoTransaction* undo, CMidi* song, CMidiMeasure* measure, const MetreKeyTempo& settings)
{
    if (!measure)
        return;
    if (CMeasure* scoreMeasure = measure->GetScoreMeasure()) {
        const int count = std::clamp(settings.key, -7, 7);
        scoreMeasure->ChangeKeySignature(undo, count < 0 ? -count : count,
                                         count > 0   ? CKeySignatureChunk::kSharps
                                         : count < 0 ? CKeySignatureChunk::kFlats
                                                     : 0);
    }
    setMetaAtStart<CMidiMetaKeySignature>(
        undo, song, measure, vl::midi::kMetaKeySignature,
        [&settings](CMidiMetaKeySignature& event) { event.SetKey(settings.key, settings.mode); });
}

// The changes both settings steps make to one system, inside an open step. A system linked to a score
// takes them through the score, which plays them back to the song: changed on the song alone they would
// be lost the next time the score renders.
void applyMetreKeyTempo(CUndoTransaction* undo, CMidiSystem* system, CMidiMeasure* keyMeasure,
                        const MetreKeyTempo& settings)
{
    CMidi* song = system->GetPart()->GetSong();
    CSystem* column = system->GetScoreSystem();
    std::array<int, 4> metre{};
    system->GetTimeSignature(metre.data());
    if (metre[0] != settings.numerator || metre[1] != settings.denominator) {
        metre[0] = settings.numerator;
        metre[1] = settings.denominator;
        if (column)
            column->ChangeTimeSignature(undo, static_cast<std::uint32_t>(std::max(settings.numerator, 1)),
                                        static_cast<std::uint32_t>(std::max(settings.denominator, 1)));
        else
            undo->Execute(new COpMidiTimeSignatureChg(song, system, metre));
    }
    if (keyMeasure)
        changeKey(undo, song, keyMeasure, settings);
    else
        for (int slot = 0; slot < system->GetMeasureCount(); ++slot)
            changeKey(undo, song, system->GetMeasureAt(slot), settings);
    const int quarters = std::max(settings.tempo, 1);
    if (column && changeScoreTempo(undo, system, column, quarters))
        return;
    // The tempo lives on the part's first track.
    setMetaAtStart<CMidiTempo>(
        undo, song, system->GetFirstMeasure(), vl::midi::kMetaTempo, [quarters](CMidiTempo& event) {
            event.SetMicrosecondsPerQuarter(static_cast<std::uint32_t>(60000000 / quarters));
        });
}

// Runs the settings step: inside the song's transaction, or on the song itself when it keeps none.
template <class Change> bool settingsStep(CMidiPart* part, UINT name, Change change)
{
    CMidi* song = part ? part->GetSong() : nullptr;
    CUndoTransaction* undo = song ? song->GetUndoTransaction() : nullptr;
    if (!undo)
        return false;
    undo->Begin(name);
    change(undo);
    part->UpdateEventInstruments(undo);
    undo->End();
    part->RefreshScorePart();
    return true;
}

} // namespace

bool ApplySystemSettings(CMidiSystem* system, CMidiMeasure* keyMeasure, const MetreKeyTempo& settings)
{
    return system && settingsStep(system->GetPart(), kStrUndoSystemSettings, [&](CUndoTransaction* undo) {
               applyMetreKeyTempo(undo, system, keyMeasure, settings);
           });
}

bool ApplySongSettings(CMidiPart* part, CMidiMeasure* keyMeasure, const MetreKeyTempo& settings,
                       int ticksPerQuarter, int nameKind)
{
    CMidiSystem* first = part ? part->GetFirstSystem() : nullptr;
    if (!first || !settingsStep(part, kStrUndoSongSettings, [&](CUndoTransaction* undo) {
            applyMetreKeyTempo(undo, first, keyMeasure, settings);
            if (ticksPerQuarter > 0 && ticksPerQuarter != part->GetSong()->GetTicksPerQuarter())
                part->GetSong()->SetTicksPerQuarter(undo, ticksPerQuarter);
        }))
        return false;
    if (CScore* score = part->GetSong()->GetScore(); score && nameKind >= 0)
        score->GetInstrumentTemplates().SetInstrumentNameSet(nameKind);
    return true;
}

void CommitRangeSelection(CMidiPart* part)
{
    if (!part)
        return;
    part->MarkAllFromRange(true);
    // Events selected one by one (a click, Select All) count as well as those inside a range.
    forEachEvent(part, [](CMidiTrackEvent* event) {
        if (event->IsSelected())
            event->SetMarked(true);
    });
}

bool HasEditSelection(const CMidiPart* part)
{
    if (!part)
        return false;
    if (part->HasSelection())
        return true;
    bool selected = false;
    forEachEvent(part, [&selected](CMidiTrackEvent* event) { selected = selected || event->IsSelected(); });
    return selected;
}

bool CopySelection(CMidiClipboard& clipboard, CMidiPart* part)
{
    CommitRangeSelection(part);
    return clipboard.Copy(part);
}

bool CutSelection(CMidiClipboard& clipboard, CMidiPart* part)
{
    CommitRangeSelection(part);
    return clipboard.Cut(part);
}

bool DeleteSelection(CMidiClipboard& clipboard, CMidiPart* part)
{
    CommitRangeSelection(part);
    return clipboard.Delete(part);
}

bool Paste(CMidiClipboard& clipboard, CMidiPart* part)
{
    if (!part || !part->GetSong())
        return false;
    const int time = std::max(part->GetSong()->GetCursorTime(), 0);
    return clipboard.Paste(part, 1, time, clipboard.GetFirstTrackIndex(), CMidiClipboard::kMix, false, false);
}

bool PasteSpecial(CMidiClipboard& clipboard, CMidiPart* part, int count, int time, int trackIndex, PasteHow how,
                  bool intoOneTrack)
{
    int mode = CMidiClipboard::kMix;
    if (how == PasteHow::Replace)
        mode = CMidiClipboard::kReplace;
    else if (how == PasteHow::Shift)
        mode = CMidiClipboard::kShift;
    return clipboard.Paste(part, count, time, trackIndex, mode, intoOneTrack, how == PasteHow::AsNewTracks);
}

bool ScaleVelocitiesDurations(CMidiPart* part, int velocityPercent, int durationPercent)
{
    if (!part || !part->GetSong() || velocityPercent < 1 || durationPercent < 1)
        return false;
    if (velocityPercent == 100 && durationPercent == 100)
        return true;
    // The chains first: scaling one changes the pieces the measures hold.
    std::vector<CMidiNote*> heads;
    forEachEvent(part, [&heads](CMidiTrackEvent* event) {
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && !note->GetTiePrev() && !note->GetGeneratingGroup() &&
                                                          (note->IsSelected() || note->IsMarked()))
            heads.push_back(note);
    });
    if (heads.empty())
        return false;
    CUndoTransaction* undo = part->GetSong()->GetUndoTransaction();
    if (undo)
        undo->Begin(kStrUndoVelocitiesDurations);
    for (CMidiNote* note : heads) {
        note->ChangeVelocity(undo, std::clamp(scaled(note->GetVelocity(), velocityPercent), 1, 127));
        note->ChangeTiedDuration(undo, std::max(1, scaled(note->GetTiedDuration(0), durationPercent)));
    }
    if (undo)
        undo->End();
    return true;
}

} // namespace vl::midiedit
