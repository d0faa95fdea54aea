/*
 * Keeps a sounding event and its note-off together as two linked track events: the start holds the
 * length, and the end is an event of its own whose time is derived as start plus length. Changes
 * of time, length, measure or tie go through UpdateEndEvent, which creates, hands on or drops the
 * end, and through placeEndEvent or SetEndEvent, which time and place it. Tied notes form a chain
 * that sounds as one note, so its last piece carries the end. Edits of time and length and
 * deletions, from the end or from a piece, are led to the chain's head.
 */
#include "midi/DurationEvent.h"

#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiNumericBoundParams.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTimeParam.h"
#include "midi/MidiTrack.h"
#include "midi/OpMidiEvent.h"

#include <algorithm>
#include <climits>

using namespace vl::midi;

namespace {

// The program setting that shows velocities as numbers (1) or, at 0, as a percentage of 0-127.
constexpr UINT kSettingVelocityDisplay = 1283;

// Whether `target` lies on the way from `from` along `step`, `from` included; a walk that does not end
// within the limit counts as reaching it, so that a damaged chain is never made longer.
template <class Step> bool reaches(const CMidiNote* from, const CMidiNote* target, Step step)
{
    int guard = 0;
    for (const CMidiNote* note = from; note; note = step(note)) {
        if (note == target || ++guard > kChainLimit)
            return true;
    }
    return false;
}

// Adds in 64 bits and clamps to the int range, so the casts at the callers lose nothing: INT_MAX
// plus 10 stays INT_MAX instead of wrapping to a negative time.
long long saturatedSum(long long a, long long b)
{
    return std::clamp(a + b, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX));
}

} // namespace

// ---- CMidiDurationEvent

CMidiDurationEvent::CMidiDurationEvent(std::uint32_t id, BYTE status, BYTE endStatus, BYTE channel)
    : CMidiEvent(id, status, channel), m_endStatus(endStatus)
{
}

// The link is cut on both sides before the end goes, because the end's own destructor reaches back
// through m_start. An end in a measure is removed through that measure, a loose one is deleted
// here, and one that now belongs to another event is left alone.
CMidiDurationEvent::~CMidiDurationEvent()
{
    if (CMidiDurationEndEvent* end = m_end) {
        m_end = nullptr;
        if (end->m_start == this) {
            end->m_start = nullptr;
            if (end->GetMeasure())
                end->DetachFromMeasure(end->GetMeasure(), true);
            else
                delete end;
        }
    }
}

void CMidiDurationEvent::SetTime(int ticks)
{
    if (ticks == GetTime())
        return;
    // Stored first, since the end's time is computed from GetTime() in the two calls that follow.
    CMidiEvent::SetTime(ticks);
    UpdateEndEvent();
    placeEndEvent();
}

void CMidiDurationEvent::SetTime2(int ticks)
{
    if (ticks == GetTime2())
        return;
    CMidiEvent::SetTime2(ticks);
    // The second layer's end is simply time plus length of that layer, 480 + 240 = 720 for
    // example; the end's place in the measure is not touched.
    if (m_end)
        m_end->SetTime2(static_cast<int>(saturatedSum(ticks, m_duration2)));
}

void CMidiDurationEvent::SetDuration(int ticks)
{
    if (ticks == m_duration)
        return;
    m_duration = ticks;
    UpdateEndEvent();
    placeEndEvent();
}

void CMidiDurationEvent::SetDuration2(int ticks)
{
    if (ticks == m_duration2)
        return;
    m_duration2 = ticks;
    if (m_end)
        m_end->SetTime2(static_cast<int>(saturatedSum(GetTime2(), ticks)));
}

void CMidiDurationEvent::SetTimeAndDuration(int time, int duration)
{
    const bool newTime = time != GetTime();
    const bool newDuration = duration != m_duration;
    if (!newTime && !newDuration)
        return;
    // Each change brings the end event up to date as SetTime and SetDuration do; the end's place is found
    // once, after both: a placement depends only on the other events, so the first would be undone.
    if (newTime) {
        CMidiEvent::SetTime(time);
        UpdateEndEvent();
    }
    if (newDuration) {
        m_duration = duration;
        UpdateEndEvent();
    }
    placeEndEvent();
}

void CMidiDurationEvent::placeEndEvent()
{
    if (!m_end)
        return;
    m_end->CMidiTrackEvent::SetTime(static_cast<int>(saturatedSum(GetTime(), m_duration)));
    // Only an end in the same measure as its start is moved; otherwise just its time is brought up
    // to date.
    if (CMidiMeasure* measure = GetMeasure(); measure && m_end->GetMeasure() == measure)
        measure->RepositionAfter(m_end, this);
}

void CMidiDurationEvent::UpdateEndEvent()
{
    // An event outside a measure or with a negative length has no end event. A length of 0 still
    // gets one, at the event's own time.
    if (!GetMeasure() || m_duration < 0) {
        DropEndEvent();
        return;
    }
    if (!m_end)
        SetEndEvent(CreateEndEvent());
}

// Makes the link exclusive: an end held before forgets this event, and an event that held the new
// end forgets it. The former end is unlinked but not deleted, so the callers use this on an event
// that has no end or to place the end it already has. Null only unlinks.
void CMidiDurationEvent::SetEndEvent(CMidiDurationEndEvent* end)
{
    if (m_end && m_end != end && m_end->m_start == this)
        m_end->m_start = nullptr;
    m_end = end;
    if (!end)
        return;
    if (end->m_start && end->m_start != this && end->m_start->m_end == end)
        end->m_start->m_end = nullptr;
    end->m_start = this;
    // Derived afresh, as the end may come from another piece of a tied chain with a different
    // start and length.
    end->CMidiTrackEvent::SetTime(static_cast<int>(saturatedSum(GetTime(), m_duration)));
    end->CMidiTrackEvent::SetTime2(static_cast<int>(saturatedSum(GetTime2(), m_duration2)));
    CMidiMeasure* measure = GetMeasure();
    if (!measure)
        return;
    // A new end goes straight to its place after its note; one already here moves there.
    if (end->GetMeasure() != measure)
        end->attachToMeasure(measure, this);
    else
        measure->RepositionAfter(end, this);
}

// The caller owns the result and must pass it to SetEndEvent: the constructor sets only the end's
// pointer to its start, not the way back. Without a song the id is 0.
CMidiDurationEndEvent* CMidiDurationEvent::CreateEndEvent()
{
    CMidi* song = GetSong();
    return new CMidiDurationEndEvent(song ? song->AllocateObjectId() : 0, this, m_endStatus);
}

void CMidiDurationEvent::DropEndEvent()
{
    CMidiDurationEndEvent* end = releaseEndEvent();
    delete end;
}

// Unlinks the end and takes it out of its measure without destroying it, so ownership passes to
// the caller: DropEndEvent deletes it, a move or a change of ties gives it to SetEndEvent.
CMidiDurationEndEvent* CMidiDurationEvent::releaseEndEvent()
{
    CMidiDurationEndEvent* end = m_end;
    if (!end)
        return nullptr;
    m_end = nullptr;
    if (end->m_start == this)
        end->m_start = nullptr;
    if (end->GetMeasure())
        end->DetachFromMeasure(end->GetMeasure(), false);
    return end;
}

bool CMidiDurationEvent::AttachToMeasure(CMidiMeasure* measure)
{
    if (!CMidiEvent::AttachToMeasure(measure))
        return false;
    // Must come after the base call has set the measure; before it, UpdateEndEvent would find none
    // and drop the end.
    UpdateEndEvent();
    return true;
}

bool CMidiDurationEvent::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    // With `destroy` set the event may be gone after this call, so that path touches no member
    // afterwards.
    if (!CMidiEvent::DetachFromMeasure(measure, destroy))
        return false;
    // A kept event drops its end: a detached event has no place for it.
    if (!destroy)
        UpdateEndEvent();
    return true;
}

// Carries the existing end event along. A plain detach and attach would delete it and create
// another one with a new id.
bool CMidiDurationEvent::MoveToMeasure(CMidiMeasure* measure)
{
    CMidiMeasure* from = GetMeasure();
    // With no end in the old measure there is nothing to carry, and moving to the same measure or
    // from none needs no detour either.
    if (!measure || !from || measure == from || !m_end || m_end->GetMeasure() != from)
        return AttachToMeasure(measure);
    // Taken out before the detach, which would otherwise delete it by way of UpdateEndEvent.
    CMidiDurationEndEvent* end = releaseEndEvent();
    DetachFromMeasure(from, false);
    // Linked again while the event is nowhere; attaching places it in the new measure.
    SetEndEvent(end);
    if (!AttachToMeasure(measure))
        return false;
    // Attaching may have handed the end to another piece or dropped it, so the pointers are
    // compared before `end` is used. An end that was kept but still lies outside the new measure
    // is placed now.
    if (m_end == end && end->GetMeasure() != measure)
        SetEndEvent(end);
    return true;
}

CString CMidiDurationEvent::GetColumnText(int column, int layer) const
{
    if (column != kColumnDuration)
        return CMidiEvent::GetColumnText(column, layer);
    if (!GetMeasure())
        return CString();
    return CMidiDurationParam(layer == 1 ? m_duration2 : m_duration, this, kColumnDuration).Format();
}

// ---- CMidiDurationEndEvent

CMidiDurationEndEvent::CMidiDurationEndEvent(std::uint32_t id, CMidiDurationEvent* start, BYTE status)
    : CMidiTrackEvent(id, status), m_start(start)
{
    if (start) {
        CMidiTrackEvent::SetTime(static_cast<int>(saturatedSum(start->GetTime(), start->GetDuration())));
        CMidiTrackEvent::SetTime2(static_cast<int>(saturatedSum(start->GetTime2(), start->GetDuration2())));
    }
}

CMidiDurationEndEvent::~CMidiDurationEndEvent()
{
    // The start may already hold a different end, and that link must survive.
    if (m_start && m_start->m_end == this)
        m_start->m_end = nullptr;
    m_start = nullptr;
}

// The end of a tied note hangs on the last piece, so the head is looked up through the chain.
// Other events give their own start, and an unlinked end gives null.
CMidiDurationEvent* CMidiDurationEndEvent::GetFirstEvent() const
{
    if (auto* note = dynamic_cast<CMidiNote*>(m_start))
        return note->GetTieStart();
    return m_start;
}

int CMidiDurationEndEvent::GetMessageCount() const
{
    return m_start ? m_start->GetMessageCount() : 0;
}

DWORD CMidiDurationEndEvent::GetMessage(int index) const
{
    // The negated index marks the request as one for the end message; see CMidiNote::messageData,
    // which tells the two apart by sign.
    return m_start ? m_start->GetMessage(-index) : 0;
}

bool CMidiDurationEndEvent::IsPlayable(int layer) const
{
    if (!m_start)
        return false;
    return m_chainHead || m_start->IsPlayable(layer);
}

bool CMidiDurationEndEvent::WriteBytes(CMidiByteBuffer& buffer, int layer) const
{
    // An unlinked end writes nothing and still reports success, so it does not look like a failed
    // write.
    if (!m_start)
        return true;
    // The start can be silent in this layer, as a generated note is in layer 1; m_chainHead then
    // supplies the bytes of the note-off.
    if (m_chainHead && !m_start->IsPlayable(layer))
        return m_chainHead->WriteEndBytes(buffer, layer);
    return m_start->WriteEndBytes(buffer, layer);
}

bool CMidiDurationEndEvent::ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor)
{
    CMidiDurationEvent* first = GetFirstEvent();
    if (!first)
        return false;
    // The end has only its time to itself; edits of other columns concern the whole note and go to
    // its first event.
    if (editor.GetField() != kColumnTime)
        return first->ApplyFieldEdit(transaction, editor);
    if (editor.GetKind() != CMidiParam::Kind::Time || !first->GetMeasure())
        return false;
    // Moving the end means changing the length: a first event at 480 with its end set to 960 gets
    // 480 ticks, and an end set before the start gives 0. The difference is taken in 64 bits so
    // that it cannot overflow before the clamp.
    const long long length = static_cast<long long>(editor.GetValue()) - first->GetAbsoluteTime();
    const int duration = static_cast<int>(std::clamp<long long>(length, 0, INT_MAX));
    // Passed on as a duration edit, so it takes the same path, undo included, as a length entered
    // on the note itself.
    CMidiDurationParam edit(first->GetDuration(), first, kColumnDuration);
    edit.SetValue(duration);
    return first->ApplyFieldEdit(transaction, edit);
}

// Deleting the end deletes the whole event it closes; an unlinked end does nothing.
void CMidiDurationEndEvent::Delete(CUndoTransaction* transaction)
{
    if (CMidiDurationEvent* first = GetFirstEvent())
        first->Delete(transaction);
}

// ---- CMidiNote

CMidiNote::CMidiNote(std::uint32_t id, int key, int velocity, int time, int duration, BYTE channel)
    : CMidiDurationEvent(id, kNoteOn, kNoteOff, channel), m_key(clamp7(key)), m_velocity(clamp7(velocity)),
      m_velocity2(clamp7(velocity))
{
    SetDurations(duration, duration);
    SetTimes(time);
}

// Takes over the values of both layers but no ties, sequence links or groups, so the copy stands
// alone until the caller links it. The id is the caller's, not the other note's.
CMidiNote::CMidiNote(std::uint32_t id, const CMidiNote& other)
    : CMidiDurationEvent(id, kNoteOn, kNoteOff, other.GetChannel()), m_key(other.m_key),
      m_velocity(other.m_velocity), m_velocity2(other.m_velocity2),
      m_releaseVelocity(other.m_releaseVelocity), m_releaseVelocity2(other.m_releaseVelocity2),
      m_voice(other.m_voice)
{
    // A piece of the same note plays the same instrument (counted once it joins a measure).
    setInstrumentDirect(other.GetInstrument());
    SetDurations(other.GetDuration(), other.GetDuration2());
    SetTime(other.GetTime());
    SetTime2(other.GetTime2());
}

CMidiNote::~CMidiNote()
{
    // Groups go first, while the note still has its ties and its end event.
    leaveAllGroups();
    if (CMidiNoteGroup* group = GetGeneratingGroup()) {
        SetGeneratingGroup(nullptr);
        group->OnEventDeleted(this);
    }
    // The chain keeps its end: the previous note takes this note's end event over.
    CMidiNote* prev = m_tiePrev;
    CMidiNote* next = m_tieNext;
    // Only a last piece has an end to hand back. In a chain A-B-C, deleting C gives its end to B;
    // deleting B leaves C its own end, while A, now last, gets a new one from UpdateEndEvent.
    CMidiDurationEndEvent* end = prev && !next ? releaseEndEvent() : nullptr;
    if (prev) {
        prev->m_tieNext = nullptr;
        m_tiePrev = nullptr;
    }
    if (next) {
        next->m_tiePrev = nullptr;
        m_tieNext = nullptr;
        // Run after the links on both sides are cut, so that the walks along the chain no longer
        // pass through the note being destroyed.
        next->UpdateEndEvent();
    }
    if (prev) {
        // The previous piece can take the end only if it is in a measure and has none yet;
        // otherwise the released end has no owner and is deleted.
        if (end && prev->GetMeasure() && !prev->GetEndEvent())
            prev->SetEndEvent(end);
        else
            delete end;
        prev->UpdateEndEvent();
    }
    // The sequence splits here: the notes before and after are not joined to each other.
    if (m_sequencePrev)
        m_sequencePrev->m_sequenceNext = nullptr;
    if (m_sequenceNext)
        m_sequenceNext->m_sequencePrev = nullptr;
    m_sequencePrev = m_sequenceNext = nullptr;
}

// Starts at the head whichever piece it is called on. The next link is read after the visit, so a
// visitor must neither delete the piece nor cut its ties.
template <class Visit> void CMidiNote::forEachTied(Visit&& visit)
{
    int guard = 0;
    for (CMidiNote* note = GetTieStart(); note && guard < kChainLimit; note = note->m_tieNext, ++guard)
        visit(*note);
}

// Tests this note, then the notes before it, then those after it. At each step a tie is followed
// in preference to a sequence link, so tied pieces and sequences count as one line of notes.
template <class Test> bool CMidiNote::anyLinked(Test&& test) const
{
    if (test(*this))
        return true;
    auto back = [](const CMidiNote* n) { return n->m_tiePrev ? n->m_tiePrev : n->m_sequencePrev; };
    auto forward = [](const CMidiNote* n) { return n->m_tieNext ? n->m_tieNext : n->m_sequenceNext; };
    // Mixed tie and sequence steps could meet again, so both walks are bounded.
    int guard = 0;
    for (const CMidiNote* n = back(this); n && n != this && guard < kChainLimit; n = back(n), ++guard)
        if (test(*n))
            return true;
    guard = 0;
    for (const CMidiNote* n = forward(this); n && n != this && guard < kChainLimit; n = forward(n), ++guard)
        if (test(*n))
            return true;
    return false;
}

// With `alongChain` the value reaches the chain from its head on, even when called on a middle
// piece. Without it only this piece changes, and the pieces of one note may then differ.
void CMidiNote::SetVelocity(int velocity, bool alongChain)
{
    if (!alongChain) {
        m_velocity = clamp7(velocity);
        return;
    }
    forEachTied([&](CMidiNote& n) { n.m_velocity = clamp7(velocity); });
}

void CMidiNote::SetAltVelocity(int velocity, bool alongChain)
{
    if (!alongChain) {
        m_velocity2 = clamp7(velocity);
        return;
    }
    forEachTied([&](CMidiNote& n) { n.m_velocity2 = clamp7(velocity); });
}

void CMidiNote::SetVelocities(int velocity, int altVelocity, bool alongChain)
{
    SetVelocity(velocity, alongChain);
    SetAltVelocity(altVelocity, alongChain);
}

void CMidiNote::SetReleaseVelocity(int velocity, bool alongChain)
{
    if (!alongChain) {
        m_releaseVelocity = clamp7(velocity);
        return;
    }
    forEachTied([&](CMidiNote& n) { n.m_releaseVelocity = clamp7(velocity); });
}

void CMidiNote::SetAltReleaseVelocity(int velocity, bool alongChain)
{
    if (!alongChain) {
        m_releaseVelocity2 = clamp7(velocity);
        return;
    }
    forEachTied([&](CMidiNote& n) { n.m_releaseVelocity2 = clamp7(velocity); });
}

void CMidiNote::SetReleaseVelocities(int velocity, int altVelocity, bool alongChain)
{
    SetReleaseVelocity(velocity, alongChain);
    SetAltReleaseVelocity(altVelocity, alongChain);
}

// Ties this note to `next`, or cuts the tie for null. Former partners on both sides are released:
// with A-B and C-D, tying A to D leaves A-D and the single notes B and C. Returns false, with
// nothing changed, if the tie is refused.
bool CMidiNote::SetTiedTo(CMidiNote* next)
{
    if (next == m_tieNext)
        return true;
    // Refused when `next` is this note or already leads to it, as the chain would become a ring
    // with neither head nor end.
    if (next && reaches(next, this, [](const CMidiNote* n) { return n->m_tieNext; }))
        return false;
    CMidiNote* oldNext = m_tieNext;
    m_tieNext = next;
    if (oldNext) {
        oldNext->m_tiePrev = nullptr;
        oldNext->UpdateEndEvent();
    }
    if (next) {
        if (CMidiNote* oldPrev = next->m_tiePrev) {
            oldPrev->m_tieNext = nullptr;
            next->m_tiePrev = nullptr;
            // The piece that lost its follower is now the last of its own chain and needs an end
            // event again.
            oldPrev->UpdateEndEvent();
        }
        next->m_tiePrev = this;
        next->UpdateEndEvent();
    }
    // Comes after both links are set, so that GetTieEnd sees the joined chain: an end this note
    // still holds goes to the last piece if that has none, else it is dropped.
    UpdateEndEvent();
    return true;
}

bool CMidiNote::SetTiedFrom(CMidiNote* prev)
{
    if (prev == m_tiePrev)
        return true;
    if (prev)
        return prev->SetTiedTo(this);
    // Only null gets this far, and as it differs from m_tiePrev there is a previous note to cut
    // off.
    CMidiNote* oldPrev = m_tiePrev;
    oldPrev->m_tieNext = nullptr;
    m_tiePrev = nullptr;
    oldPrev->UpdateEndEvent();
    UpdateEndEvent();
    return true;
}

// An untied note is its own head, so the result is not null. The limit ends the walk even if the
// links form a ring.
CMidiNote* CMidiNote::GetTieStart()
{
    CMidiNote* head = this;
    for (int guard = 0; head->m_tiePrev && guard < kChainLimit; ++guard)
        head = head->m_tiePrev;
    return head;
}

CMidiNote* CMidiNote::GetTieEnd()
{
    CMidiNote* last = this;
    for (int guard = 0; last->m_tieNext && guard < kChainLimit; ++guard)
        last = last->m_tieNext;
    return last;
}

// The length of the whole chain, whichever piece is asked: pieces of 480, 480 and 240 give 1200.
// Layer 1 adds the second lengths instead.
int CMidiNote::GetTiedDuration(int layer) const
{
    long long sum = 0;
    int guard = 0;
    for (const CMidiNote* n = GetTieStart(); n && guard < kChainLimit; n = n->m_tieNext, ++guard)
        sum += layer == 1 ? n->GetDuration2() : n->GetDuration();
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// Works as SetTiedTo does, with the same refusal of rings, but sequence links have no bearing on
// note-offs, so no end event is updated.
bool CMidiNote::SetSequenceNext(CMidiNote* next)
{
    if (next == m_sequenceNext)
        return true;
    if (next && reaches(next, this, [](const CMidiNote* n) { return n->m_sequenceNext; }))
        return false;
    if (m_sequenceNext)
        m_sequenceNext->m_sequencePrev = nullptr;
    m_sequenceNext = next;
    if (next) {
        if (next->m_sequencePrev)
            next->m_sequencePrev->m_sequenceNext = nullptr;
        next->m_sequencePrev = this;
    }
    return true;
}

bool CMidiNote::SetSequencePrevious(CMidiNote* prev)
{
    if (prev == m_sequencePrev)
        return true;
    if (prev)
        return prev->SetSequenceNext(this);
    // Here `prev` is null and differs from m_sequencePrev, so there is a link to cut.
    m_sequencePrev->m_sequenceNext = nullptr;
    m_sequencePrev = nullptr;
    return true;
}

bool CMidiNote::AddGroup(CMidiNoteGroup* group)
{
    if (!group || std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
        return false;
    // Entered before the group is told, so that a call back into AddGroup for the same group stops
    // at the duplicate check.
    m_groups.push_back(group);
    group->AddNote(this);
    return true;
}

bool CMidiNote::RemoveGroup(CMidiNoteGroup* group)
{
    auto at = std::find(m_groups.begin(), m_groups.end(), group);
    if (at == m_groups.end())
        return false;
    // Erased first for the same reason: a call back into RemoveGroup no longer finds the group and
    // returns.
    m_groups.erase(at);
    group->RemoveNote(this);
    return true;
}

void CMidiNote::leaveAllGroups()
{
    // The loop relies on the group's RemoveNote taking the group out of m_groups. The list shrinks
    // meanwhile, so each turn starts at the front instead of keeping an iterator.
    while (!m_groups.empty())
        m_groups.front()->RemoveNote(this);
}

bool CMidiNote::IsGroupActive(const CMidiNoteGroup* group) const
{
    // Kinds 12..19 are the ornaments and ways of playing, of which one acts on a note; 20 and up are
    // styles that switch them all off. Any other kind always acts.
    auto kindClass = [](int key) {
        if (key <= 2)
            return 0;
        if (key <= 7)
            return 1;
        if (key <= 10)
            return 2;
        if (key == 11)
            return 3;
        return key <= 19 ? 4 : 5;
    };
    if (!group)
        return false;
    const int key = group->GetOrderKey();
    if (key < 12 || key >= 20)
        return true;
    auto at = std::find(m_groups.begin(), m_groups.end(), group);
    if (at == m_groups.end())
        return false;
    // Only groups earlier in the list count, so the first one wins: with keys 13 and 14 in that
    // order, 13 acts and 14 does not. Key 12 is stopped only by an earlier style, so it acts even
    // after 13, whereas 13 after 12 does not.
    for (auto earlier = m_groups.begin(); earlier != at; ++earlier) {
        const int earlierClass = kindClass((*earlier)->GetOrderKey());
        if (earlierClass == 5 || (key != 12 && earlierClass == 4))
            return false;
    }
    return true;
}

void CMidiNote::UpdateGroups()
{
    // A copy is walked, so a group that changes m_groups during the call cannot upset the loop.
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups)
        group->InvalidateMeasures();
}

bool CMidiNote::IsMarked() const
{
    // The qualified call asks about the single note; the override would walk the whole chain again
    // for each note.
    return anyLinked([](const CMidiNote& n) { return n.CMidiEvent::IsMarked(); });
}

bool CMidiNote::IsSelected() const
{
    return anyLinked([](const CMidiNote& n) { return n.CMidiEvent::IsSelected(); });
}

CMidiTrackEvent* CMidiNote::GetOriginalEvent()
{
    // A note that no group generated is its own original. A generated one is traced back over
    // ties, or sequence links where there is no tie, to the first note of the line.
    if (!GetGeneratingGroup())
        return this;
    CMidiNote* first = this;
    for (int guard = 0; guard < kChainLimit; ++guard) {
        CMidiNote* before = first->m_tiePrev ? first->m_tiePrev : first->m_sequencePrev;
        if (!before || before == this)
            break;
        first = before;
    }
    return first;
}

void CMidiNote::RefreshFromScore()
{
    // The order of the tests matters: RefreshMidiNoteFromScore is called only for a note with a
    // peer that no group generated, and true means it has done the work. After false only a
    // chain's head goes on, as it resets its pieces itself.
    if (!GetPeer() || GetGeneratingGroup() || RefreshMidiNoteFromScore(*this) || m_tiePrev)
        return;
    // Twins switched off (the score's edits leave them alone) or a head outside the score: the chain
    // starts again from what was written into it.
    CMidiNote* piece = this;
    CMidiNote* last = this;
    for (int guard = 0; piece && !piece->GetGeneratingGroup() && guard < kChainLimit;
         piece = piece->m_tieNext, ++guard) {
        // The first layer is rebuilt from the second plus the stored offsets, never below 0: a
        // second time of 100 with a lead of -120 gives 0, a second length of 480 with an extra of
        // -30 gives 450.
        piece->SetTime(std::max(0, piece->GetTime2() + piece->m_soundingLead));
        piece->SetDuration(std::max(0, piece->GetDuration2() + piece->m_soundingExtra));
        piece->m_velocity = piece->m_velocity2;
        last = piece;
    }
    // Pieces a group tied on go from the chain's end back, each handing the end to the one before.
    CMidiNote* tail = last->GetTieEnd();
    while (tail != last) {
        // Read before the piece goes, since its destructor clears the links between the two.
        CMidiNote* before = tail->m_tiePrev;
        if (CMidiMeasure* measure = tail->GetMeasure())
            tail->DetachFromMeasure(measure, true);
        else
            delete tail;
        tail = before;
    }
}

void CMidiNote::CopyNoteData(const CMidiNote& other)
{
    m_key = clamp7(other.m_key);
    m_velocity = clamp7(other.m_velocity);
    m_velocity2 = clamp7(other.m_velocity2);
    m_releaseVelocity = clamp7(other.m_releaseVelocity);
    m_releaseVelocity2 = clamp7(other.m_releaseVelocity2);
    m_voice = other.m_voice;
    SetChannel(other.GetChannel());
    SetDuration(other.GetDuration());
    SetTime(other.GetTime());
    SetTime2(other.GetTime2());
    // The note's ties stay as they are; only its place in a sequence is given up.
    SetSequenceNext(nullptr);
    SetSequencePrevious(nullptr);
}

// Keeps one end event per chain, on the last piece, and may be called on any piece after a change.
// Depending on the chain it leaves the end alone, hands it on, drops it or creates one.
void CMidiNote::UpdateEndEvent()
{
    if (!GetMeasure()) {
        DropEndEvent();
        return;
    }
    // A note of no tie that has its end in its own measure keeps it: a render changes such notes many times.
    if (!m_tieNext && !m_tiePrev && GetEndEvent() && GetEndEvent()->GetMeasure() == GetMeasure() &&
        !(GetPeer() && GetDuration() < 1))
        return;
    CMidiNote* last = GetTieEnd();
    // A score note of no length plays nothing and needs no note-off.
    const bool needsEnd = !(GetPeer() && GetTiedDuration(0) < 1);
    // False for a last piece too when the chain needs no end, so that the branch below drops an
    // end left from before.
    const bool isLast = !m_tieNext && needsEnd;
    CMidiDurationEndEvent* end = GetEndEvent();
    if (end && !isLast) {
        // After a tie to a further note the old end moves on to the new last piece rather than
        // being replaced. If that piece has one already, or the chain plays nothing, this one is
        // surplus.
        if (needsEnd && last != this && !last->GetEndEvent()) {
            end = releaseEndEvent();
            last->SetEndEvent(end);
        } else {
            DropEndEvent();
        }
        return;
    }
    if (!needsEnd || last->GetEndEvent()) {
        // The last note keeps its end in its own measure, at its end.
        if (end && end->GetMeasure() != GetMeasure())
            SetEndEvent(end);
        return;
    }
    // The new end names this piece as its start at first; SetEndEvent then links it to the last
    // piece and takes the time from there.
    last->SetEndEvent(CreateEndEvent());
}

void CMidiNote::AssignData(const CMidiTrackEvent& other)
{
    auto* note = dynamic_cast<const CMidiNote*>(&other);
    if (!note)
        return;
    // All pieces take the data, since they sound as one note and must agree in key, velocity and
    // voice.
    forEachTied([&](CMidiNote& piece) {
        piece.CMidiEvent::AssignData(other);
        piece.m_key = note->m_key;
        piece.m_velocity = note->m_velocity;
        piece.m_velocity2 = note->m_velocity2;
        piece.m_releaseVelocity = note->m_releaseVelocity;
        piece.m_releaseVelocity2 = note->m_releaseVelocity2;
        piece.m_voice = note->m_voice;
    });
    // A detached copy takes the length as well; in a track the chain keeps its own.
    if (!GetMeasure() && !m_tiePrev && !m_tieNext)
        SetDurations(note->GetDuration(), note->GetDuration2());
}

bool CMidiNote::HasSameData(const CMidiTrackEvent& other) const
{
    // An event of another class never matches. The length is not compared here, just as AssignData
    // leaves the length of a note in a track alone.
    auto* note = dynamic_cast<const CMidiNote*>(&other);
    return note && CMidiEvent::HasSameData(other) && note->m_key == m_key && note->m_velocity == m_velocity &&
           note->m_velocity2 == m_velocity2 && note->m_releaseVelocity == m_releaseVelocity &&
           note->m_releaseVelocity2 == m_releaseVelocity2 && note->m_voice == m_voice;
}

// Reads the two data bytes, key then velocity, so the status byte must have been consumed before.
// If they cannot be read the note stays unchanged; otherwise both layers get the same velocity.
bool CMidiNote::ReadData(CMidiByteBuffer& buffer)
{
    BYTE data[2];
    if (!buffer.Read(2, data))
        return false;
    SetKey(data[0]);
    SetVelocities(data[1], data[1]);
    return true;
}

bool CMidiNote::IsPlayable(int layer) const
{
    const CMidiSystem* system = GetMeasure() ? GetMeasure()->GetSystem() : nullptr;
    // A note of no length at the very end of its system has no sound.
    const bool sounds = GetDuration() != 0 || !system || GetTime() != system->GetDuration();
    // Notes generated by a group exist for layer 0 alone; other layers leave them out.
    return sounds && (layer == 0 || !GetGeneratingGroup());
}

std::pair<int, int> CMidiNote::messageData(int index) const
{
    // A positive index means the note-on, anything else the note-off with its release velocity.
    return {m_key, index > 0 ? m_velocity : m_releaseVelocity};
}

bool CMidiNote::WriteBytes(CMidiByteBuffer& buffer, int layer) const
{
    // The chain of && stops at the first byte that cannot be put and returns false.
    return put(buffer, kNoteOn | GetChannel()) && put(buffer, m_key) &&
           put(buffer, layer == 1 ? m_velocity2 : m_velocity);
}

bool CMidiNote::WriteEndBytes(CMidiByteBuffer& buffer, int layer) const
{
    return put(buffer, kNoteOff | GetChannel()) && put(buffer, m_key) &&
           put(buffer, layer == 1 ? m_releaseVelocity2 : m_releaseVelocity);
}

CString CMidiNote::GetDisplayText() const
{
    return GetPitchName(m_key);
}

CString CMidiNote::GetColumnCaption(int column) const
{
    if (column == kColumnValue)
        return loaded(kStrCaptionVelocity);
    return CMidiDurationEvent::GetColumnCaption(column);
}

CString CMidiNote::GetColumnText(int column, int layer) const
{
    switch (column) {
    case kColumnDuration:
        if (!GetMeasure())
            return CString();
        // The chain's total is shown, so each piece of a tied note displays the same length.
        return CMidiDurationParam(GetTiedDuration(layer == 1 ? 1 : 0), this, kColumnDuration).Format();
    case kColumnPitch:
        return GetPitchName(m_key);
    case kColumnValue:
        return CMidiNumericBoundParam(layer == 1 ? m_velocity2 : m_velocity, 0, 127, this, kColumnValue,
                                      kSettingVelocityDisplay)
            .Format();
    default:
        return CMidiDurationEvent::GetColumnText(column, layer);
    }
}

std::unique_ptr<CMidiParam> CMidiNote::CreateFieldEditor(int column) const
{
    switch (column) {
    case kColumnDuration:
        return GetMeasure() ? std::make_unique<CMidiDurationParam>(GetTiedDuration(0), this, kColumnDuration)
                            : nullptr;
    case kColumnPitch:
        return std::make_unique<CMidiPitchParam>(m_key, this, kColumnPitch);
    case kColumnValue:
        // Editing starts from the second layer's velocity, whereas the duration above is that of
        // layer 0.
        return std::make_unique<CMidiNumericBoundParam>(m_velocity2, 0, 127, this, kColumnValue,
                                                        kSettingVelocityDisplay);
    default:
        return CMidiDurationEvent::CreateFieldEditor(column);
    }
}

bool CMidiNote::ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor)
{
    const int field = editor.GetField();
    if (field != kColumnDuration && field != kColumnPitch && field != kColumnValue)
        return CMidiDurationEvent::ApplyFieldEdit(transaction, editor);
    if (!editor.IsNumeric())
        return false;
    const int value = editor.GetValue();
    if (field == kColumnDuration) {
        // Outside a measure a duration edit changes nothing but still counts as handled.
        if (GetMeasure())
            runStep(transaction, kStrUndoDuration, [&] { ChangeTiedDuration(transaction, value); });
    } else if (field == kColumnPitch) {
        // ChangeNote sets key and velocity together, so the value that is not being edited is
        // passed along from the note.
        runStep(transaction, kStrEditNotePitch, [&] { ChangeNote(transaction, value, m_velocity); });
    } else {
        runStep(transaction, kStrUndoVelocity, [&] { ChangeNote(transaction, m_key, value); });
    }
    return true;
}

bool CMidiNote::AttachToMeasure(CMidiMeasure* measure)
{
    if (!CMidiDurationEvent::AttachToMeasure(measure))
        return false;
    // Groups are told only after the note has its measure; the list is copied because they may
    // change it.
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups)
        group->AttachToMeasures();
    return true;
}

bool CMidiNote::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    // Checked before anything else, so that a detach from the wrong measure does not cost the note
    // its groups.
    if (!measure || GetMeasure() != measure)
        return false;
    // A note going away leaves its groups while it still knows its measure.
    if (destroy)
        leaveAllGroups();
    return CMidiDurationEvent::DetachFromMeasure(measure, destroy);
}

void CMidiNote::ChangeNote(CUndoTransaction* transaction, int key, int velocity)
{
    // A note of the score plays what its head says: the head changes, the note follows.
    if (RouteMidiNoteChange(*this, transaction, key, velocity))
        return;
    changeCopy<CMidiNote>(transaction, [&](CMidiNote& note) {
        note.SetKey(key);
        note.SetVelocities(velocity, velocity);
    });
}

// `duration` is the length of the whole chain, not of this piece. A negative or unchanged length
// returns early and so leaves no undo step behind.
void CMidiNote::ChangeTiedDuration(CUndoTransaction* transaction, int duration)
{
    CMidiNote* head = GetTieStart();
    if (!head->GetMeasure() || duration < 0 || head->GetTiedDuration(0) == duration)
        return;
    if (RouteMidiNoteLength(*head, transaction, duration))
        return;
    execute(transaction, new COpMidiEventDurationChg(GetSong(), head, duration));
}

void CMidiNote::ChangeTimeAndDuration(CUndoTransaction* transaction, int absoluteTime, int duration)
{
    CMidiNote* head = GetTieStart();
    if (!head->GetMeasure() || absoluteTime < 0 || duration < 0)
        return;
    // Both values are compared with the head's, so an edit that changes nothing adds nothing to
    // the transaction.
    if (head->GetAbsoluteTime() == absoluteTime && head->GetTiedDuration(0) == duration)
        return;
    // A note of the score keeps the time its column gives it; the edit is taken whole or not at all.
    if (IsMidiNoteOfTheScore(*head)) {
        if (head->GetAbsoluteTime() == absoluteTime)
            head->ChangeTiedDuration(transaction, duration);
        return;
    }
    head->ChangeTime(transaction, absoluteTime);
    head->ChangeTiedDuration(transaction, duration);
}

void CMidiNote::ChangeTime(CUndoTransaction* transaction, int absoluteTime)
{
    // A tied piece moves its whole note.
    CMidiNote* head = GetTieStart();
    if (head != this) {
        head->ChangeTime(transaction, absoluteTime);
        return;
    }
    // A note of the score keeps the time its column gives it.
    if (IsMidiNoteOfTheScore(*this))
        return;
    CMidiDurationEvent::ChangeTime(transaction, absoluteTime);
}

void CMidiNote::ChangeVoice(CUndoTransaction* transaction, int voice)
{
    RouteMidiNoteVoice(*GetTieStart(), transaction, voice);
}

void CMidiNote::Delete(CUndoTransaction* transaction)
{
    // Deleting any piece deletes the whole tied note. Nothing is left to do here if the head is in
    // no measure or the score has taken over the deletion.
    CMidiNote* head = GetTieStart();
    if (!head->GetMeasure() || RouteMidiNoteDelete(*head, transaction))
        return;
    runStep(transaction, kStrUndoDeleteEvent, [&] {
        // Shrunk to its first piece and silenced first, so that undo brings back length, key and velocity.
        if (transaction) {
            // Needed for undo alone, so it is skipped without a transaction.
            head->ChangeTiedDuration(transaction, 0);
            head->ChangeNote(transaction, 0, 0);
        }
        execute(transaction, new COpMidiEventDel(head->GetSong(), head));
    });
}

CMidiNote* CMidiNote::InsertNote(CUndoTransaction* transaction, CMidiMeasure* measure, BYTE channel, int time,
                                 int duration, int key, int velocity)
{
    CMidiNote* note = nullptr;
    runStep(transaction, kStrUndoInsertEvent, [&] {
        // The event is inserted bare and then given channel, length, key and velocity, all inside
        // one step. If no note results, the lambda returns early and the caller gets null.
        note = dynamic_cast<CMidiNote*>(InsertEvent(transaction, measure, time, kNoteOn, 0));
        if (!note)
            return;
        note->ChangeChannel(transaction, channel);
        note->ChangeTiedDuration(transaction, duration);
        note->ChangeNote(transaction, key, velocity);
    });
    return note;
}

CMidiNote* CMidiNote::InsertNoteCopy(CUndoTransaction* transaction, CMidiMeasure* measure, int time,
                                     int duration)
{
    CMidiNote* copy = InsertNote(transaction, measure, GetChannel(), time, duration, m_key, m_velocity);
    // InsertNote has no parameter for the voice, so it is set afterwards on the new note.
    if (copy)
        copy->changeCopy<CMidiNote>(transaction, [&](CMidiNote& note) { note.SetVoice(m_voice); });
    return copy;
}

CMidiTrackEvent* CMidiNote::InsertCopy(CUndoTransaction* transaction, CMidiMeasure* measure, int time)
{
    return InsertNoteCopy(transaction, measure, time, GetDuration());
}

void CMidiNote::SetInstrument(CMidiInstrument* instrument)
{
    CMidiNote* first = this;
    // Goes back to the first note of the line, over ties and, where there is none, sequence links.
    for (CMidiNote* prev = first; prev; prev = prev->m_tiePrev ? prev->m_tiePrev : prev->m_sequencePrev)
        first = prev;
    // The qualified call sets a single note; calling the override here would start the walk over
    // from each note.
    for (CMidiNote* note = first; note; note = note->m_tieNext ? note->m_tieNext : note->m_sequenceNext)
        note->CMidiEvent::SetInstrument(instrument);
}
