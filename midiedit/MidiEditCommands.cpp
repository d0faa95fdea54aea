#include "midiedit/MidiEditCommands.h"

#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midiedit/MidiClipboard.h"

#include <algorithm>
#include <vector>

namespace vl::midiedit {

namespace {

constexpr UINT kStrUndoVelocitiesDurations = 44200;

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

} // namespace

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
    for (int index = 0; index < part->GetTrackCount(); ++index)
        for (CMidiMeasure* m = part->GetTrack(index)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* event : m->GetEvents())
                if (auto* note = dynamic_cast<CMidiNote*>(event);
                    note && !note->GetTiePrev() && !note->GetGeneratingGroup() &&
                    (note->IsSelected() || note->IsMarked()))
                    heads.push_back(note);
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
