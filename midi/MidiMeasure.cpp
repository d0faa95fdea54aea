/*
 * Keeps one track's events within one system in EventLess order and brings them up to date from
 * the score. A refresh rereads the score's events, then ApplyGroups lets styles and note groups
 * render, resolves overlapping notes and puts the note ends back. During a render, ends that get
 * placed are held in m_heldEnds instead of m_events, and placeHeldEnds merges them in when it is
 * over. RemoveEvent knows these places, tells the song and keeps the track's instrument counts
 * right; DistributeEvents uses it to move events to the measures of other tracks.
 */
#include "midi/MidiMeasure.h"

#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiOrder.h"
#include "midi/MidiPart.h"
#include "midi/MidiStyles.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "platform/core/ExactCast.h"
#include "platform/core/StableSortSmall.h"
#include "score/Measure.h"
#include "score/records/DrumPattern.h"

#include <algorithm>
#include <functional>

namespace {

CMidiDurationEvent* durationEventOf(CMidiTrackEvent* event)
{
    return event->HasDuration() ? static_cast<CMidiDurationEvent*>(event) : nullptr;
}

} // namespace

using namespace vl::midi;

namespace {

bool matchesInMidiMeasure(const CMidiTrackEvent* event, int status, int type)
{
    return event->GetStatus() == status && event->GetTypeValue() == type;
}

int timeOf(const CMidiTrackEvent* event, int which)
{
    return which == 1 ? event->GetTime2() : event->GetTime();
}

} // namespace

CMidiMeasure::CMidiMeasure(std::uint32_t id) : CMidiRangeSelectionObject(id) {}

CMidiMeasure::~CMidiMeasure()
{
    RemoveAllEvents(true);
    RemoveAllGroups();
    // Comes after the events and groups are gone: if removing them enters the measure in the
    // pending updates again, that entry is taken out too and cannot point at a destroyed measure.
    if (CMidiPart* part = GetPart())
        part->GetPendingUpdates().Remove(this);
    if (m_system)
        m_system->ForgetMeasure(this);
}

CMeasure* CMidiMeasure::GetScoreMeasure() const
{
    return vl::exactCast<CMeasure>(GetPeer());
}

CMidiPart* CMidiMeasure::GetPart() const
{
    return m_track ? m_track->GetPart() : nullptr;
}

CMidi* CMidiMeasure::GetSong() const
{
    return m_track ? m_track->GetSong() : nullptr;
}

CMidiMeasure* CMidiMeasure::GetPrev() const
{
    return CLinkedItemChain<CMidiMeasure>::prev(this);
}

CMidiMeasure* CMidiMeasure::GetNext() const
{
    return CLinkedItemChain<CMidiMeasure>::next(this);
}

int CMidiMeasure::GetLength() const
{
    return m_system ? m_system->GetDuration() : 0;
}

int CMidiMeasure::GetTicksPerBeat() const
{
    return m_system ? m_system->GetTicksPerBeat() : 0;
}

int CMidiMeasure::ScoreToTicks(std::uint32_t units) const
{
    return m_system ? m_system->ScoreToTicks(units) : 0;
}

void CMidiMeasure::GetTimeSignature(int values[4]) const
{
    if (m_system) {
        m_system->GetTimeSignature(values);
        return;
    }
    values[0] = 4;
    values[1] = 4;
    values[2] = 120;
    values[3] = 8;
}

int CMidiMeasure::GetStartTick() const
{
    return m_system ? m_system->GetStartTick() : 0;
}

CMidiMetaKeySignature* CMidiMeasure::GetKeySignatureEvent(bool fallBackToFirstTrack) const
{
    CMidiPart* part = GetPart();
    if (!part || !m_system)
        return nullptr;
    // A part is reached only through m_track, so m_track is set here. Track 0's signature stands
    // in when this track has none and the caller asked for it.
    CMidiMetaKeySignature* key = m_system->GetKeySignatureEvent(m_track->GetIndex());
    if (!key && fallBackToFirstTrack)
        key = m_system->GetKeySignatureEvent(0);
    return key;
}

void CMidiMeasure::SetKeySignature(int key, int mode)
{
    if (m_track && m_system)
        m_system->SetKeySignature(m_track->GetIndex(), key, mode);
}

void CMidiMeasure::RemoveKeySignature()
{
    if (m_track && m_system)
        m_system->RemoveKeySignature(m_track->GetIndex());
}

bool CMidiMeasure::AddEvent(CMidiTrackEvent* event)
{
    if (!event || event->GetMeasure() == this)
        return false;
    return event->AttachToMeasure(this);
}

void CMidiMeasure::insertSorted(CMidiTrackEvent* event)
{
    // After every event it does not go before, so that equal events keep the order they came in. Events
    // mostly come in order: one comparison with the last then does.
    if (m_events.empty() || !EventLess(event, m_events.back())) {
        m_events.push_back(event);
        return;
    }
    auto at = std::upper_bound(m_events.begin(), m_events.end(), event, EventLess);
    m_events.insert(at, event);
}

void CMidiMeasure::RepositionEvent(CMidiTrackEvent* event)
{
    auto at = std::find(m_events.begin(), m_events.end(), event);
    if (at != m_events.end())
        repositionAt(static_cast<std::size_t>(at - m_events.begin()));
}

void CMidiMeasure::repositionAt(std::size_t from)
{
    // The place insertSorted gives it among the others, found in place: a render mostly leaves an event
    // where it was, and then nothing moves. The search probes as std::upper_bound does, so that a list the
    // refresh has not yet put in order ends the same.
    CMidiTrackEvent* event = m_events[from];
    const std::size_t others = m_events.size() - 1;
    // Indexes the list as if the event were taken out: with from 2, other(2) is m_events[3]. So
    // `to` counts among the others, which is also the index to insert at after the erase.
    auto other = [&](std::size_t j) { return m_events[j < from ? j : j + 1]; };
    std::size_t to = others;
    if (others > 0 && EventLess(event, other(others - 1))) {
        // Take times 0, 10, 5, 20, 30 with the 5 at index 2. It sorts before the last, the halving
        // compares it with 20, 10 and 0 and ends at 1, and the list becomes 0, 5, 10, 20, 30.
        to = 0;
        for (std::size_t count = others; count > 0;) {
            const std::size_t half = count / 2;
            if (EventLess(event, other(to + half))) {
                count = half;
            } else {
                to += half + 1;
                count -= half + 1;
            }
        }
    }
    if (to == from)
        return;
    m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(from));
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(to), event);
}

void CMidiMeasure::RepositionAfter(CMidiDurationEndEvent* event, const CMidiTrackEvent* anchor)
{
    if (m_holdingEnds) {
        holdEnd(event, true);
        return;
    }
    // Searched from the back: an event placed after its anchor was mostly just added at the end.
    auto back = std::find(m_events.rbegin(), m_events.rend(), event);
    if (back == m_events.rend())
        return;
    // Past its anchor the sorted place is the place: found where it stands, it mostly need not move.
    if (EventLess(anchor, event)) {
        repositionAt(static_cast<std::size_t>(m_events.rend() - back) - 1);
        return;
    }
    // The base of a reverse iterator lies one past its element, so next(back).base() points at the
    // event itself.
    m_events.erase(std::next(back).base());
    insertAfter(event, anchor);
}

// Places an event behind its equals, as insertSorted does, unless its anchor is among those
// equals: then directly behind the anchor. With equals A, B and anchor A the result is A, event,
// B. An anchor that sorts behind the event, or is not in the list, has no effect.
void CMidiMeasure::insertAfter(CMidiTrackEvent* event, const CMidiTrackEvent* anchor)
{
    if (holdEnd(event, false))
        return;
    auto place = std::upper_bound(m_events.begin(), m_events.end(), event, EventLess);
    auto anchorBack = std::find(std::make_reverse_iterator(place), m_events.rend(), anchor);
    auto anchorAt = anchorBack == m_events.rend() ? place : std::next(anchorBack).base();
    if (anchorAt != place && !EventLess(anchor, event))
        place = anchorAt + 1;
    m_events.insert(place, event);
}

// Answers whether the event was put aside instead of placed, which happens only while a render
// holds ends and only for an exact CMidiDurationEndEvent. False leaves the placing to the caller.
bool CMidiMeasure::holdEnd(CMidiTrackEvent* event, bool inList)
{
    auto* end = m_holdingEnds ? vl::exactCast<CMidiDurationEndEvent>(event) : nullptr;
    if (!end)
        return false;
    holdEnd(end, inList);
    return true;
}

// A nonzero m_heldOrder means that the end stands in some measure's m_heldEnds. Placing a held end
// again only gives it a higher number, so its last placement decides the order among equals.
// inList tells that an end not yet held must first be taken out of m_events.
void CMidiMeasure::holdEnd(CMidiDurationEndEvent* end, bool inList)
{
    if (inList && !end->m_heldOrder && !m_holdingListEnds)
        holdListEnds();
    if (!end->m_heldOrder) {
        if (inList) {
            auto back = std::find(m_events.rbegin(), m_events.rend(), end);
            if (back == m_events.rend())
                return;
            m_events.erase(std::next(back).base());
        }
        m_heldEnds.push_back(end);
    }
    end->m_heldOrder = ++m_lastHeldOrder;
}

void CMidiMeasure::holdListEnds()
{
    // Once a render moves one note it mostly moves them all: the list's note-offs are held at once, in
    // one pass instead of a search of the list for each. Numbered in list order, below the numbers of
    // placements, those the render leaves alone go back as they were: first among their equals.
    m_holdingListEnds = true;
    std::uint32_t order = 0;
    // Compacts the list in place: kept never runs ahead of the event being read, so no unread
    // entry is overwritten.
    auto kept = m_events.begin();
    for (CMidiTrackEvent* event : m_events) {
        // The status first: a type comparison of the other events costs a comparison of their names.
        auto* end = event->GetStatus() == kNoteOff ? vl::exactCast<CMidiDurationEndEvent>(event) : nullptr;
        if (end && SortsAmongNoteOffs(end)) {
            end->m_heldOrder = ++order;
            m_heldEnds.push_back(end);
        } else {
            *kept++ = event;
        }
    }
    m_events.erase(kept, m_events.end());
}

bool CMidiMeasure::dropHeldEnd(CMidiTrackEvent* event)
{
    auto* end = m_heldEnds.empty() ? nullptr : vl::exactCast<CMidiDurationEndEvent>(event);
    if (!end || !end->m_heldOrder)
        return false;
    // Held by this measure's render, not another's.
    auto held = std::find(m_heldEnds.begin(), m_heldEnds.end(), end);
    if (held == m_heldEnds.end())
        return false;
    end->m_heldOrder = 0;
    m_heldEnds.erase(held);
    return true;
}

void CMidiMeasure::placeHeldEnds()
{
    // Must go off before the placing, since insertAfter asks holdEnd first and would put the ends
    // aside again. The list is then sorted, because both the merge and the search in insertAfter
    // need it in order.
    m_holdingEnds = false;
    m_holdingListEnds = false;
    m_lastHeldOrder = kFirstPlacementOrder;
    SortEvents();
    if (m_heldEnds.empty())
        return;
    // Note-offs that sort among note-offs alone never sort equal with their notes: placing each behind
    // its equals in the order of their last placements is one merge of the ends, sorted so, into the
    // list. The others (an end on its note's tick, a pedal's) go each behind its start.
    auto plainEnd = std::partition(m_heldEnds.begin(), m_heldEnds.end(), SortsAmongNoteOffs);
    // Among note-offs the order is the time's.
    std::sort(m_heldEnds.begin(), plainEnd,
              [](const CMidiDurationEndEvent* a, const CMidiDurationEndEvent* b) {
                  // Ends at 480 with order 7, at 480 with order 3 and at 240 with order 9 come out
                  // as 240, 480 (3), 480 (7).
                  return a->GetTime() != b->GetTime() ? a->GetTime() < b->GetTime()
                                                      : a->m_heldOrder < b->m_heldOrder;
              });
    mergeFromBack(m_heldEnds.begin(), plainEnd);
    std::sort(plainEnd, m_heldEnds.end(), [](const CMidiDurationEndEvent* a, const CMidiDurationEndEvent* b) {
        return a->m_heldOrder < b->m_heldOrder;
    });
    for (auto at = plainEnd; at != m_heldEnds.end(); ++at)
        insertAfter(*at, (*at)->GetStart());
    for (CMidiDurationEndEvent* end : m_heldEnds)
        end->m_heldOrder = 0;
    m_heldEnds.clear();
}

// Both the list and the ends must be sorted already. With 0, 100, 200 in the list and ends at 100
// and 300, the list grows to five: 300 goes to index 4, 200 moves to 3, and the end at 100, if it
// sorts equal with the event there, goes behind it at 2. Once the ends run out, the events left in
// front are in place.
void CMidiMeasure::mergeFromBack(std::vector<CMidiDurationEndEvent*>::const_iterator first,
                                 std::vector<CMidiDurationEndEvent*>::const_iterator last)
{
    // From the back, so that the list grows in place; an end goes behind the events it sorts equal with.
    std::size_t from = m_events.size();
    std::size_t to = from + static_cast<std::size_t>(last - first);
    m_events.resize(to);
    while (last != first) {
        if (from > 0 && EventLess(*(last - 1), m_events[from - 1]))
            m_events[--to] = m_events[--from];
        else
            m_events[--to] = *--last;
    }
}

void CMidiMeasure::SortEvents()
{
    vl::stableSortSmall(m_events.begin(), m_events.end(), EventLess);
}

// Takes an event out of wherever it stands: pending in m_leaving, held by a render, or in the
// list. DetachFromMeasure is asked first, and nothing more is done here if it answers true. An
// event found in none of the three is neither uncounted nor deleted, so destroy does not free it.
void CMidiMeasure::RemoveEvent(CMidiTrackEvent* event, bool destroy)
{
    if (!event)
        return;
    if (event->DetachFromMeasure(this, destroy))
        return;
    // A run that plays the song lets go of the event before it leaves.
    if (CMidi* song = GetSong())
        song->OnEventRemoved(event);
    if (m_leaving && m_leaving->take(event)) {
        // Already out of the list (see DistributeEvents).
    } else if (dropHeldEnd(event)) {
        // Held out of the list by a render.
    } else {
        auto at = std::find(m_events.begin(), m_events.end(), event);
        if (at == m_events.end())
            return;
        m_events.erase(at);
    }
    // Uncounted before the delete, since the count reads the event's status and instrument.
    if (CMidiEvent* channelEvent = event->AsChannelEvent())
        countInstrument(channelEvent, -1);
    if (destroy)
        delete event;
}

void CMidiMeasure::RemoveAllEvents(bool destroy)
{
    // Reads the front anew each time, because removing a note may take its end out as well. The
    // loop relies on RemoveEvent taking the front event out of the list.
    while (!m_events.empty())
        RemoveEvent(m_events.front(), destroy);
}

void CMidiMeasure::UnlinkEvents()
{
    for (CMidiTrackEvent* event : m_events)
        event->UnlinkPeer();
}

CMidiTrackEvent* CMidiMeasure::FindEventById(std::uint32_t id) const
{
    for (CMidiTrackEvent* event : m_events)
        if (event->GetId() == id)
            return event;
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindNote(int time, int key) const
{
    for (CMidiTrackEvent* event : m_events)
        if (event->GetStatus() == kNoteOn && event->GetTime() == time &&
            static_cast<CMidiNote*>(event)->GetKey() == key)
            return event;
    return nullptr;
}

// Stops at the first event at or after time, so null means that the list is empty or its first
// event is already that late. A `which` of 1 compares GetTime2, any other value GetTime.
CMidiTrackEvent* CMidiMeasure::FindLastEventBefore(int time, int which) const
{
    CMidiTrackEvent* before = nullptr;
    for (CMidiTrackEvent* event : m_events) {
        if (timeOf(event, which) >= time)
            return before;
        before = event;
    }
    return before;
}

CMidiTrackEvent* CMidiMeasure::FindFirstEventFrom(int time, int which) const
{
    for (CMidiTrackEvent* event : m_events)
        if (timeOf(event, which) >= time)
            return event;
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindLastMatchingBefore(int time, int status, int type) const
{
    CMidiTrackEvent* found = nullptr;
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetTime() >= time)
            break;
        if (matchesInMidiMeasure(event, status, type))
            found = event;
    }
    return found;
}

CMidiTrackEvent* CMidiMeasure::FindFirstMatchingFrom(int time, int status, int type) const
{
    for (CMidiTrackEvent* event : m_events)
        if (event->GetTime() >= time && matchesInMidiMeasure(event, status, type))
            return event;
    return nullptr;
}

// Null asks for the first event, which lets FindNextMatching(nullptr, ...) search the whole
// measure. The last event, or one not in the list, gives null, so walking on from a removed event
// ends the walk.
CMidiTrackEvent* CMidiMeasure::GetEventAfter(const CMidiTrackEvent* event) const
{
    if (!event)
        return m_events.empty() ? nullptr : m_events.front();
    auto at = std::find(m_events.begin(), m_events.end(), event);
    if (at == m_events.end() || ++at == m_events.end())
        return nullptr;
    return *at;
}

CMidiTrackEvent* CMidiMeasure::GetEventBefore(const CMidiTrackEvent* event) const
{
    if (!event)
        return m_events.empty() ? nullptr : m_events.back();
    auto at = std::find(m_events.begin(), m_events.end(), event);
    if (at == m_events.end() || at == m_events.begin())
        return nullptr;
    return *(at - 1);
}

CMidiTrackEvent* CMidiMeasure::FindNextMatching(const CMidiTrackEvent* after, int status, int type) const
{
    for (CMidiTrackEvent* event = GetEventAfter(after); event; event = GetEventAfter(event))
        if (matchesInMidiMeasure(event, status, type))
            return event;
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindPrevMatching(const CMidiTrackEvent* before, int status, int type) const
{
    for (CMidiTrackEvent* event = GetEventBefore(before); event; event = GetEventBefore(event))
        if (matchesInMidiMeasure(event, status, type))
            return event;
    return nullptr;
}

void CMidiMeasure::UpdateKeyRange()
{
    m_lowestKey = m_highestKey = -1;
    bool first = true;
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetStatus() != kNoteOn)
            continue;
        auto* note = static_cast<CMidiNote*>(event);
        if (first) {
            m_lowestKey = m_highestKey = note->GetKey();
            first = false;
            continue;
        }
        if (note->GetDuration() <= 0)
            break;
        m_lowestKey = std::min(m_lowestKey, note->GetKey());
        m_highestKey = std::max(m_highestKey, note->GetKey());
    }
}

void CMidiMeasure::UpdateVoicesUsed()
{
    std::fill(std::begin(m_voicesUsed), std::end(m_voicesUsed), false);
    for (CMidiTrackEvent* event : m_events)
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetVoice() >= 0)
            m_voicesUsed[note->GetVoice()] = true;
}

// Adds to what the caller passes in and clears nothing, so several measures can be summed into one
// set of totals; the caller must start them at zero. The mask keeps the index within the 256
// flags.
void CMidiMeasure::GetNoteStatistics(int* keySum, int* noteCount, bool keyUsed[256]) const
{
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetStatus() != kNoteOn)
            continue;
        const int key = static_cast<CMidiNote*>(event)->GetKey();
        *keySum += key;
        keyUsed[key & 0xff] = true;
        ++*noteCount;
    }
}

// Only enters the measure in the part's pending updates; nothing is refreshed here. Without a
// track, and so without a part, the call does nothing. With notifyGroups false the groups are not
// told, so the call does not spread to their other measures.
void CMidiMeasure::Invalidate(bool notifyGroups)
{
    CMidiPart* part = GetPart();
    if (!part)
        return;
    part->GetPendingUpdates().Add(this);
    if (!notifyGroups)
        return;
    // A group may invalidate its other measures; it never changes this list while hearing of it.
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups)
        group->OnMeasureChanged(this);
}

// A group enters once, and the list stays ordered by order key, then start time, which is the
// order ApplyGroups renders in. If the group's AddMeasure answers true, nothing more is done here.
// m_groupChanges counts entries and removals, so that ApplyGroups can tell cheaply whether its
// copy still holds.
void CMidiMeasure::RegisterGroup(CMidiNoteGroup* group)
{
    if (!group || group->AddMeasure(this))
        return;
    if (std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
        return;
    m_groups.push_back(group);
    ++m_groupChanges;
    vl::stableSortSmall(m_groups.begin(), m_groups.end(),
                        [](const CMidiNoteGroup* a, const CMidiNoteGroup* b) {
                            if (a->GetOrderKey() != b->GetOrderKey())
                                return a->GetOrderKey() < b->GetOrderKey();
                            return a->GetStartTime() < b->GetStartTime();
                        });
}

void CMidiMeasure::UnregisterGroup(CMidiNoteGroup* group)
{
    if (!group || group->RemoveMeasure(this))
        return;
    auto at = std::find(m_groups.begin(), m_groups.end(), group);
    if (at != m_groups.end()) {
        m_groups.erase(at);
        ++m_groupChanges;
    }
}

void CMidiMeasure::RemoveAllGroups()
{
    while (!m_groups.empty())
        UnregisterGroup(m_groups.front());
}

void CMidiMeasure::CommitChanges(bool full)
{
    if (m_track)
        m_track->CommitChanges(full);
}

namespace {

// An event a refresh reads again from the score: none that a group generated, and no note-off.
bool isRefreshed(const CMidiTrackEvent* event)
{
    return !event->GetGeneratingGroup() && event->GetStatus() != kNoteOff;
}

// Whether the events are in order and, among events that sort equal, those a refresh reads again come
// after the others.
bool refreshedComeLastInOrder(const std::vector<CMidiTrackEvent*>& events)
{
    for (size_t i = 1; i < events.size(); ++i) {
        if (EventLess(events[i], events[i - 1]))
            return false;
        // Here neither sorts before the other, so they are equal. A generated event followed by a
        // score note passes; the note followed by the generated event fails, because repositioning
        // the note would move it behind.
        if (!EventLess(events[i - 1], events[i]) && isRefreshed(events[i - 1]) && !isRefreshed(events[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<CMidiTrackEvent*> CMidiMeasure::refreshedEvents() const
{
    // Refreshing may delete generated events and move or delete the refreshed event itself, never another
    // event of the score, so a copy of the list without generated events and note-offs stays valid.
    std::vector<CMidiTrackEvent*> events;
    events.reserve(m_events.size());
    for (CMidiTrackEvent* event : m_events)
        if (isRefreshed(event))
            events.push_back(event);
    return events;
}

// ApplyGroups returns at once without a track and would never place held ends, so they are held
// only when there is one. Without groups the list is just sorted after the rereading, since
// refreshed events may have new times.
void CMidiMeasure::Refresh(bool withGroups)
{
    // The ends are held from the first note's refresh on; ApplyGroups places them.
    m_holdingEnds = withGroups && m_track;
    for (CMidiTrackEvent* event : refreshedEvents())
        event->RefreshFromScore();
    if (withGroups)
        ApplyGroups();
    else
        SortEvents();
}

// Spares a measure just built most of a refresh: notes that no shared group, style or tie can have
// touched are not reread but only put behind their equals, and even that is left out where it
// would change nothing. Everything else is refreshed from the score, and the groups render in
// either case.
void CMidiMeasure::RefreshBuilt()
{
    const std::vector<CMidiTrackEvent*> events = refreshedEvents();
    // The notes are as their heads made them unless the render of another measure may have touched them:
    // through a group or a style that reaches over several measures, or along a tie.
    const auto ownGroup = [this](const CMidiNoteGroup* group) {
        const std::vector<CMidiMeasure*>& measures = group->GetRegisteredMeasures();
        return measures.size() == 1 && measures.front() == this;
    };
    const auto tied = [](const CMidiTrackEvent* event) {
        const CMidiNote* note = vl::exactCast<CMidiNote>(event);
        return note && (note->GetTiePrev() || note->GetTieNext());
    };
    const bool asMade = std::all_of(m_groups.begin(), m_groups.end(), ownGroup) &&
                        !(m_track && !m_track->GetStylesGroup().GetStyles().empty()) &&
                        std::none_of(events.begin(), events.end(), tied);
    const auto madeNote = [asMade](const CMidiTrackEvent* event) {
        return asMade && event->GetStatus() == kNoteOn && vl::exactCast<CMidiNote>(event);
    };
    // Repositioning a note in a list in order moves it behind its equals, and nothing else. Where the notes
    // of every run of equal events come last, repositioning them all in turn gives the list back as it
    // was: a measure just built mostly is so.
    if (!std::all_of(events.begin(), events.end(), madeNote) || !refreshedComeLastInOrder(m_events)) {
        for (CMidiTrackEvent* event : events)
            if (madeNote(event))
                RepositionEvent(event);
            else
                event->RefreshFromScore();
    }
    ApplyGroups();
}

void CMidiMeasure::ApplyGroups()
{
    if (!m_track)
        return;
    // Set here too, because RefreshBuilt calls this without having set it.
    m_holdingEnds = true;
    // The track's styles act before the groups and again after them.
    CMidiStylesGroup* styles = &m_track->GetStylesGroup();
    const bool styled = !styles->GetStyles().empty();
    if (styled)
        styles->BeforeMeasure(this);
    // Rendering may register or drop groups, so walk a copy; while the list is as it was, each group of
    // the copy is still in it.
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    const std::uint32_t changes = m_groupChanges;
    // The find runs only once some group came or went. It compares addresses and does not read the
    // group, so one dropped by an earlier render is skipped without being touched.
    for (CMidiNoteGroup* group : groups)
        if (m_groupChanges == changes || std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
            group->Render(this);
    if (styled)
        styles->AfterMeasure(this);
    if (!m_groups.empty() || styled) {
        ResolveNoteOverlaps();
        RemoveDuplicateTempos();
    }
    // Comes last, since the overlap step can still change the length of notes or remove them, and
    // their ends with them.
    placeHeldEnds();
}

// Deletes a generated event and closes the gap it leaves in a sequence of notes. The neighbours
// are read first, because the note cannot be asked once it is deleted. A note at the edge of its
// sequence, or an event that is no note, needs no relinking.
void CMidiMeasure::removeGenerated(CMidiTrackEvent* event)
{
    auto* note = dynamic_cast<CMidiNote*>(event);
    CMidiNote* prev = note ? note->GetSequencePrev() : nullptr;
    CMidiNote* next = note ? note->GetSequenceNext() : nullptr;
    if (event->GetMeasure() == this)
        event->DetachFromMeasure(this, true);
    else
        RemoveEvent(event, true);
    if (prev && next)
        prev->SetSequenceNext(next);
}

// Trims or removes notes that overlap an earlier note of the same voice and key. The table
// remembers the last note kept for each voice and key, and each new note is compared with that
// one. Generated notes give way first; between two score notes only one that belongs to a group is
// changed, and two without a group stay overlapping.
void CMidiMeasure::ResolveNoteOverlaps()
{
    // A copy, since removeGenerated takes events out of m_events. A note tied from one in this
    // measure is left out; one tied from another measure is still looked at.
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : m_events)
        if (event->GetStatus() == kNoteOn) {
            auto* note = static_cast<CMidiNote*>(event);
            if (!note->GetTiePrev() || note->GetTiePrev()->GetMeasure() != this)
                notes.push_back(note);
        }
    CMidiNote* table[4][128] = {};
    for (CMidiNote* n : notes) {
        const CMidiInstrument* instrument = n->GetInstrument();
        int voice = -1;
        if (!instrument || !instrument->GetStaff(&voice))
            continue;
        const int key = n->GetKey();
        // The table covers voices 0..3 and keys 0..127; anything else is left alone.
        if (voice < 0 || voice > 3 || key < 0 || key > 127)
            continue;
        CMidiNote*& slot = table[voice][key];
        CMidiNote* p = slot;
        CMidiNote* keep = n;
        // Strictly greater, so notes that only touch are no overlap: one from 0 to 240 and one
        // starting at 240 stay as they are.
        if (p && p->GetTime() + p->GetDuration() > n->GetTime()) {
            const int pEnd = p->GetTime() + p->GetDuration();
            const int nEnd = n->GetTime() + n->GetDuration();
            const bool nGenerated = n->GetGeneratingGroup() != nullptr;
            const bool pGenerated = p->GetGeneratingGroup() != nullptr;
            if (nGenerated) {
                // A generated note that continues a tie, or ends no later than the former note,
                // goes altogether. keep becomes null so that the slot does not point at the
                // deleted note.
                if (n->GetTiePrev() || nEnd - pEnd < 1) {
                    removeGenerated(n);
                    keep = nullptr;
                } else {
                    // Only the part after the former note stays: with the former from 0 to 480 and
                    // this one at 240 for 480 ticks, it now starts at 480 and lasts 240.
                    n->SetTime(pEnd);
                    n->SetDuration(nEnd - pEnd);
                }
            } else if (pGenerated) {
                // The generated former note gives way: at 0 for 480 ticks against a start at 240
                // it is cut to 240. If both start together, or it is tied on, it is removed.
                const int length = n->GetTime() - p->GetTime();
                if (length < 1 || p->GetTieNext())
                    removeGenerated(p);
                else
                    p->SetDuration(length);
            } else if (p->IsInGroup() && !p->GetTieNext()) {
                // The former score note ends where the new one starts, but keeps its length when
                // both start on the same tick, since it would shrink to 0. The next branch is
                // reached only if the former is in no group or tied on; it cuts the start of the
                // new note instead.
                const int length = n->GetTime() - p->GetTime();
                if (length >= 1)
                    p->SetDuration(length);
            } else if (n->IsInGroup() && !n->GetTiePrev() && nEnd - pEnd >= 1) {
                n->SetTime(pEnd);
                n->SetDuration(nEnd - pEnd);
            }
        }
        slot = keep;
    }
}

// Only neighbours are compared, so tempos of one tick must stand together in the list. Tempos of
// the score are kept: with a score tempo and generated G1 and G2 at tick 0, only G1 is deleted.
// Where none is generated, lastGenerated stays at end and nothing goes.
void CMidiMeasure::RemoveDuplicateTempos()
{
    std::vector<CMidiTrackEvent*> tempos;
    for (CMidiTrackEvent* event : m_events)
        if (event->GetStatus() == vl::midi::kMeta && event->GetTypeValue() == vl::midi::kMetaTempo)
            tempos.push_back(event);
    for (size_t i = 0; i < tempos.size();) {
        size_t end = i;
        while (end < tempos.size() && tempos[end]->GetTime() == tempos[i]->GetTime())
            ++end;
        // The last generated tempo of the group stays; earlier generated ones go.
        size_t lastGenerated = end;
        for (size_t k = i; k < end; ++k)
            if (tempos[k]->GetGeneratingGroup())
                lastGenerated = k;
        for (size_t k = i; k < end; ++k)
            if (k != lastGenerated && tempos[k]->GetGeneratingGroup())
                removeGenerated(tempos[k]);
        i = end;
    }
}

// Needs events sorted by address with std::less, which orders unrelated pointers consistently
// where a plain comparison need not.
bool CMidiMeasure::LeavingEvents::contains(const CMidiTrackEvent* event) const
{
    return std::binary_search(events.begin(), events.end(), event, std::less<const CMidiTrackEvent*>());
}

// Answers true only once for an event: the flag at the same index marks it as not yet detached and
// is cleared here. Flags still set after the moves tell DistributeEvents what to put back.
bool CMidiMeasure::LeavingEvents::take(const CMidiTrackEvent* event)
{
    const auto at =
        std::lower_bound(events.begin(), events.end(), event, std::less<const CMidiTrackEvent*>());
    if (at == events.end() || *at != event)
        return false;
    char& flag = pending[static_cast<size_t>(at - events.begin())];
    const bool was = flag != 0;
    flag = 0;
    return was;
}

// Sends events to this system's measures of other tracks: channel events by their instrument's
// channel, tempos, time and key signatures to the part's first track, the rest to the default
// track. End-of-track events stay. An instrument on channel 9 goes to channelTracks[9]; if that
// entry is null or the vector is shorter, it goes to defaultTrack.
void CMidiMeasure::DistributeEvents(const std::vector<CMidiTrack*>& channelTracks, CMidiTrack* defaultTrack)
{
    CMidiPart* part = GetPart();
    if (!part || !m_system)
        return;
    CMidiTrack* firstTrack = part->GetFirstTrack();
    auto trackOfChannel = [&](const CMidiInstrument* instrument) {
        const size_t channel = instrument->GetChannel();
        return channel < channelTracks.size() && channelTracks[channel] ? channelTracks[channel]
                                                                        : defaultTrack;
    };
    std::vector<CMidiTrackEvent*> events;
    for (CMidiTrackEvent* event : m_events)
        if (event->GetStatus() != kNoteOff)
            events.push_back(event);
    std::vector<CMidiMetaKeySignature*> keys;
    std::vector<std::pair<CMidiTrackEvent*, CMidiMeasure*>> moves;
    for (CMidiTrackEvent* event : events) {
        CMidiTrack* target = defaultTrack;
        if (CMidiEvent* channelEvent = event->AsChannelEvent(); channelEvent && channelEvent->GetInstrument()) {
            target = trackOfChannel(channelEvent->GetInstrument());
        } else if (event->GetStatus() == kMeta) {
            const int type = event->GetTypeValue();
            if (type == kMetaEndOfTrack)
                continue;
            if (type == kMetaTempo || type == kMetaTimeSignature || type == kMetaKeySignature)
                target = firstTrack;
            if (type == kMetaKeySignature)
                keys.push_back(static_cast<CMidiMetaKeySignature*>(event));
        }
        if (!target || target == m_track)
            continue;
        CMidiMeasure* measure = m_system->GetMeasure(target);
        if (!measure || measure == this)
            continue;
        moves.emplace_back(event, measure);
    }
    // The leaving events, and the ends of leaving notes, go out of the list in one pass instead of one
    // search and erase each; each is then detached and added to its measure in the list's order. A note
    // takes its end along rather than dropping it and making a new one.
    LeavingEvents leaving;
    for (const auto& [event, measure] : moves) {
        leaving.events.push_back(event);
        if (CMidiDurationEvent* duration = durationEventOf(event))
            if (CMidiDurationEndEvent* end = duration->GetEndEvent(); end && end->GetMeasure() == this)
                leaving.events.push_back(end);
    }
    const std::less<const CMidiTrackEvent*> before;
    std::sort(leaving.events.begin(), leaving.events.end(), before);
    // An end whose status is not note-off could come in twice, as an event to move and as the end
    // of its start; the flags need a single entry for each event.
    leaving.events.erase(std::unique(leaving.events.begin(), leaving.events.end()), leaving.events.end());
    leaving.pending.assign(leaving.events.size(), 1);
    if (!leaving.events.empty())
        std::erase_if(m_events, [&](const CMidiTrackEvent* event) { return leaving.contains(event); });
    // While this is set, RemoveEvent accepts the events although they are out of m_events. It
    // points at a local, so it has to be null again before the function ends.
    m_leaving = &leaving;
    for (const auto& [event, measure] : moves) {
        if (CMidiDurationEvent* duration = durationEventOf(event)) {
            duration->MoveToMeasure(measure);
        } else {
            RemoveEvent(event, false);
            measure->AddEvent(event);
        }
    }
    m_leaving = nullptr;
    // Whatever was not detached after all stays here.
    for (size_t i = 0; i < leaving.events.size(); ++i)
        if (leaving.pending[i])
            insertSorted(const_cast<CMidiTrackEvent*>(leaving.events[i]));
    // Done after the moves, so that key->GetMeasure() is the measure the signature ended in, which
    // is passed over. The tracks from 1 on get the same key; track 0 is where the signature itself
    // belongs.
    for (CMidiMetaKeySignature* key : keys)
        for (int i = 1; i < part->GetTrackCount(); ++i)
            if (CMidiMeasure* measure = m_system->GetMeasure(part->GetTrack(i));
                measure && measure != key->GetMeasure())
                m_system->SetKeySignature(i, key->GetKey(), key->GetMode());
}

// Places an event behind a given neighbour, then its end behind the event if that end is in this
// measure. It goes ahead of later events it sorts equal with, where insertSorted would go behind
// them; a null neighbour searches from the front. If the neighbour is not in the list, the event
// is appended and its end is left where it is.
void CMidiMeasure::InsertEventAfter(CMidiTrackEvent* event, CMidiTrackEvent* after)
{
    while (event) {
        // Taken out first, so an event already in the list is moved and not doubled.
        auto at = std::find(m_events.begin(), m_events.end(), event);
        if (at != m_events.end())
            m_events.erase(at);
        size_t place = 0;
        if (after) {
            auto afterAt = std::find(m_events.begin(), m_events.end(), after);
            if (afterAt == m_events.end()) {
                m_events.push_back(event);
                return;
            }
            place = static_cast<size_t>(afterAt - m_events.begin()) + 1;
        }
        while (place < m_events.size() && EventLess(m_events[place], event))
            ++place;
        m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(place), event);
        auto* duration = dynamic_cast<CMidiDurationEvent*>(event);
        CMidiTrackEvent* end = duration ? duration->GetEndEvent() : nullptr;
        if (!end || end->GetMeasure() != this)
            return;
        after = event;
        event = end;
    }
}

// Only the sign of delta matters. The track counts notes and other uses through separate calls, so
// an event must be uncounted with the status and instrument it was counted with. Without a track
// or an instrument nothing is counted.
void CMidiMeasure::countInstrument(const CMidiEvent* event, int delta)
{
    CMidiInstrument* instrument = event->GetInstrument();
    if (!m_track || !instrument)
        return;
    const bool note = event->GetStatus() == kNoteOn;
    if (delta > 0) {
        if (note)
            m_track->AddNoteInstrument(instrument);
        else
            m_track->AddInstrumentUse(instrument);
    } else if (note) {
        m_track->RemoveNoteInstrument(instrument);
    } else {
        m_track->RemoveInstrumentUse(instrument);
    }
}

CMidiInstrument* CMidiMeasure::findInstrument(std::uint32_t id) const
{
    CMidi* song = GetSong();
    CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr;
    return list ? list->FindById(id) : nullptr;
}

// Turns stored instrument ids into pointers and then counts the uses, in this order because
// countInstrument reads the pointer. An id the list does not know leaves the event without
// instrument and uncounted. Nothing marks an event as counted, so a second call without
// ReleaseInstrumentUses in between counts twice.
void CMidiMeasure::RegisterInstruments()
{
    for (CMidiTrackEvent* event : m_events)
        if (auto* channelEvent = event->AsChannelEvent()) {
            if (!channelEvent->GetInstrument() && channelEvent->GetInstrumentId() != CMidiObject::kNoId)
                channelEvent->setInstrumentDirect(findInstrument(channelEvent->GetInstrumentId()));
            countInstrument(channelEvent, 1);
        }
}

void CMidiMeasure::ReleaseInstrumentUses()
{
    const std::vector<CMidiTrackEvent*> events = m_events;
    for (CMidiTrackEvent* event : events)
        if (auto* channelEvent = event->AsChannelEvent())
            countInstrument(channelEvent, -1);
}

void CMidiMeasure::SelectAll(bool self)
{
    if (self)
        Select();
    for (CMidiTrackEvent* event : m_events)
        event->Select();
}

void CMidiMeasure::DeselectAll(bool self)
{
    for (CMidiTrackEvent* event : m_events)
        event->Deselect();
    if (self)
        Deselect();
}

// A negative bound is open, and both bounds are inclusive: 0 to 480 takes an event at 480.
// filterMask holds back channel events only: one with filter number 3 needs bit 3, value 8, and a
// number outside 0 to 31 is never taken. Other events need only lie in the range.
void CMidiMeasure::selectRangeInChildren(std::uint32_t filterMask)
{
    const int from = GetRangeStart();
    const int to = GetRangeEnd();
    for (CMidiTrackEvent* event : m_events) {
        if (!event)
            continue;
        if (from >= 0 && event->GetTime() < from)
            continue;
        // Counts on the list's time order: no later event can lie in the range.
        if (to >= 0 && event->GetTime() > to)
            break;
        if (auto* channelEvent = event->AsChannelEvent()) {
            const int k = channelEvent->GetFilterNumber();
            if (k < 0 || k > 31 || !(filterMask & (1u << k)))
                continue;
        }
        event->SetInRange();
    }
}

void CMidiMeasure::SelectWholeRange(bool self)
{
    // -1 on both sides is the open range, as selectRangeInChildren reads it.
    setRange(-1, -1);
    if (self)
        SetInRange();
    for (CMidiTrackEvent* event : m_events)
        event->SetInRange();
}

void CMidiMeasure::ClearRange(bool self)
{
    setRange(-1, -1);
    for (CMidiTrackEvent* event : m_events)
        event->ClearInRange();
    if (self)
        ClearInRange();
}

void CMidiMeasure::SetMarkedAll(bool value, bool self)
{
    for (CMidiTrackEvent* event : m_events)
        event->SetMarked(value);
    if (self)
        SetMarked(value);
}

void CMidiMeasure::MarkAllFromRange(bool self)
{
    for (CMidiTrackEvent* event : m_events)
        event->MarkFromRange();
    if (self)
        MarkFromRange();
}

bool CMidiMeasure::HasSelection() const
{
    if (IsInRange())
        return true;
    return std::any_of(m_events.begin(), m_events.end(), [](CMidiTrackEvent* e) { return e->IsInRange(); });
}

bool CMidiMeasure::HasMarkedEvent() const
{
    return std::any_of(m_events.begin(), m_events.end(), [](CMidiTrackEvent* e) { return e->IsMarked(); });
}

// Replaces the measure's content with bars of a drum pattern, played by the list's percussion
// instrument, which is created if there is none yet. In the track's first measure, pan and volume
// are set aside before everything is deleted and put back before the notes.
void CMidiMeasure::FillDrumPattern(const CDrumPattern* pattern)
{
    CMidi* song = GetSong();
    CMidiPart* part = GetPart();
    if (!song || !part || !m_system)
        return;
    CMidiInstrument* drums = song->GetInstrumentList()->GetPercussionInstrument();
    // The first measure keeps (or gets) the pan and volume of the drums.
    std::vector<CMidiTrackEvent*> kept;
    if (m_track->GetFirstMeasure() == this)
        for (const int controller : {10, 7}) {
            CMidiTrackEvent* found = FindNextMatching(nullptr, kController, controller);
            if (found) {
                // Taken out without being destroyed, so that RemoveAllEvents(true) below cannot
                // delete it. Until AddEvent, or the delete before the early return, this function
                // owns it.
                RemoveEvent(found, false);
            } else {
                // Controller 10 is pan and 7 is volume in MIDI; a missing one is made from the
                // instrument's value.
                auto* made = new CMidiControlEvent(song->AllocateObjectId(), controller,
                                                   controller == 10 ? drums->GetPan() : drums->GetVolume());
                made->SetInstrument(drums);
                found = made;
            }
            kept.push_back(found);
        }
    RemoveAllGroups();
    RemoveAllEvents(true);
    const int bars = std::max(m_system->GetBarCount(), 1);
    const int barLength = m_system->GetMeasureLength();
    int values[4];
    GetTimeSignature(values);
    const int numerator = values[0];
    // A pattern, metre or bar of no length leaves the measure empty.
    if (!pattern || pattern->measures == 0 || numerator <= 0 || barLength <= 0) {
        for (CMidiTrackEvent* event : kept)
            delete event;
        if (!m_track->GetEndOfTrack())
            m_track->UpdateEndOfTrackToLastMeasure();
        return;
    }
    for (CMidiTrackEvent* event : kept)
        AddEvent(event);
    // The bar number runs on through the part, so a measure of several bars takes successive bars
    // of the pattern, each shifted by its offset.
    int bar = part->GetFirstBarOfSystem(m_system);
    for (int i = 0; i < bars; ++i, ++bar) {
        const int offset = barLength * i;
        pattern->SeekMeasure(static_cast<std::uint32_t>(bar));
        while (const CDrumPatternEvent* item = pattern->NextEvent()) {
            // Events come in time order: the first past the bar ends it.
            const int start = item->GetTickInMeasure(barLength, numerator);
            if (start >= barLength)
                break;
            // Cut at the bar line: with bars of 1920 ticks, an item at 1800 lasting 240 in the
            // second bar becomes a note at 3720 lasting 120.
            const int duration = std::min(item->GetDurationTicks(barLength, numerator), barLength - start);
            auto* note =
                new CMidiNote(song->AllocateObjectId(), item->key, item->velocity, offset + start, duration);
            note->SetInstrument(drums);
            AddEvent(note);
        }
    }
    if (!m_track->GetEndOfTrack())
        m_track->UpdateEndOfTrackToLastMeasure();
}
