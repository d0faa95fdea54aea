#include "midiedit/MidiEditCommands.h"

#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/OpMidiEvent.h"
#include "midi/TrackEvent.h"
#include "midiedit/MidiClipboard.h"
#include "score/Score.h"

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

// The changes both settings steps make to one system, inside an open step.
void applyMetreKeyTempo(CUndoTransaction* undo, CMidiSystem* system, CMidiMeasure* keyMeasure,
                        const MetreKeyTempo& settings)
{
    CMidi* song = system->GetPart()->GetSong();
    std::array<int, 4> metre{};
    system->GetTimeSignature(metre.data());
    if (metre[0] != settings.numerator || metre[1] != settings.denominator) {
        metre[0] = settings.numerator;
        metre[1] = settings.denominator;
        undo->Execute(new COpMidiTimeSignatureChg(song, system, metre));
    }
    const auto setKey = [&settings](CMidiMetaKeySignature& event) { event.SetKey(settings.key, settings.mode); };
    if (keyMeasure)
        setMetaAtStart<CMidiMetaKeySignature>(undo, song, keyMeasure, vl::midi::kMetaKeySignature, setKey);
    else
        for (int slot = 0; slot < system->GetMeasureCount(); ++slot)
            setMetaAtStart<CMidiMetaKeySignature>(undo, song, system->GetMeasureAt(slot),
                                                  vl::midi::kMetaKeySignature, setKey);
    // The tempo lives on the part's first track.
    setMetaAtStart<CMidiTempo>(undo, song, system->GetFirstMeasure(), vl::midi::kMetaTempo,
                               [&settings](CMidiTempo& event) {
                                   event.SetMicrosecondsPerQuarter(
                                       static_cast<std::uint32_t>(60000000 / std::max(settings.tempo, 1)));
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
