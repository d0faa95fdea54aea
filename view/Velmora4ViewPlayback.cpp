// The score view while its song plays: the cursor marks the bar being played and follows it.

#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "playback/PlaybackHints.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

namespace {

// The score system the run plays now: the system of the first part that has a play time, found through
// the part's MIDI twin (one MIDI system per score system, in the same order).
CSystem* playedSystem(CVelmora4Doc& doc, const CPlayTimeHint& hint)
{
    CMidi* song = doc.GetMidi();
    CScore* score = doc.GetScore();
    if (!song || !score)
        return nullptr;
    for (int p = 0; p < song->GetPartCount() && p < score->GetPartCount(); ++p) {
        const int time = hint.GetPartTime(p);
        CMidiPart* midiPart = song->GetPart(p);
        CPart* part = score->GetPart(p);
        if (time < 0 || !midiPart || !part)
            continue;
        const int index = midiPart->IndexOfSystem(midiPart->FindSystemAt(time, false));
        return index >= 0 ? part->GetSystemManager().GetSystem(index) : nullptr;
    }
    return nullptr;
}

} // namespace

void CVelmora4View::FollowPlayback(DWORD code, CHint* hint)
{
    CVelmora4Doc* doc = GetDocument();
    CMidi* song = doc ? doc->GetMidi() : nullptr;
    if (IsImagePane() || !m_cursor || !song)
        return;
    // A stopped song (at its end, or stopped and rewound) leaves no mark.
    if (!song->IsPlaying())
        m_cursor->FollowPlayback(nullptr);
    else if (auto* time = dynamic_cast<CPlayTimeHint*>(hint); time && code == CPlayTimeHint::kKind)
        m_cursor->FollowPlayback(playedSystem(*doc, *time));
}
