/*
 * Walks the tracks of a song or a part as a single stream in time order by merging one iterator
 * per track. Each iterator sits in a Lane owned by m_lanes, and m_slots lists the same lanes
 * sorted, in a window of m_count entries from m_first. The lane in front leads when going forward,
 * the one at the back when going backward, and m_cursor is a copy of the leader's cursor. Next
 * steps the leader and moves it to its new place. Starting, turning round or removing something
 * sorts the lanes anew.
 */
#include "midi/MidiFlatIterator.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackIterator.h"
#include "midi/PlayOrder.h"
#include "midi/TrackEvent.h"

#include <algorithm>

CMidiFlatIterator::CMidiFlatIterator(bool forward, CMidi* song, bool usePlayOrder)
    : m_ownsPlayOrders(true), m_usePlayOrders(usePlayOrder), m_forward(forward)
{
    const int parts = song ? song->GetPartCount() : 0;
    for (int i = 0; i < parts; ++i) {
        CMidiPart* part = song->GetPart(i);
        addTrackIterators(part, usePlayOrder ? playOrderOf(part) : nullptr);
    }
    // Only takes the positions. Sorting the lanes and setting the cursor is left to a Start call,
    // which has to come before Next.
    takeAllPositions();
}

CMidiFlatIterator::CMidiFlatIterator(bool forward, CMidiPart* part, CPlayOrder* playOrder)
    : m_usePlayOrders(playOrder != nullptr), m_forward(forward)
{
    if (!part)
        return;
    if (playOrder) {
        // Stored under the part's index, where playOrderOf looks when a track is added later.
        m_playOrders.resize(static_cast<size_t>(std::max(part->GetIndex(), 0)) + 1, nullptr);
        m_playOrders[static_cast<size_t>(std::max(part->GetIndex(), 0))] = playOrder;
    }
    addTrackIterators(part, playOrder);
    takeAllPositions();
}

CMidiFlatIterator::~CMidiFlatIterator()
{
    m_slots.clear();
    m_count = 0;
    // The lanes' iterators hold pointers to the play orders, so the lanes go first.
    m_lanes.clear();
    if (m_ownsPlayOrders)
        for (CPlayOrder* order : m_playOrders)
            delete order;
}

// Finds the play order by the part's index and builds it on first use if this iterator owns its
// orders. Otherwise an empty entry gives null.
CPlayOrder* CMidiFlatIterator::playOrderOf(const CMidiPart* part)
{
    const int index = part ? part->GetIndex() : -1;
    if (index < 0)
        return nullptr;
    if (static_cast<size_t>(index) >= m_playOrders.size())
        m_playOrders.resize(static_cast<size_t>(index) + 1, nullptr);
    CPlayOrder*& order = m_playOrders[static_cast<size_t>(index)];
    if (!order && m_ownsPlayOrders)
        order = CPlayOrder::Build(part).release();
    return order;
}

void CMidiFlatIterator::addTrackIterators(CMidiPart* part, CPlayOrder* playOrder)
{
    // Copied out first, because setOrder refills the slots that order() looks into.
    std::vector<Lane*> lanes(order().begin(), order().end());
    for (int t = 0; t < part->GetTrackCount(); ++t) {
        // Each lane is allocated by itself, so the pointers in the slots stay valid when m_lanes
        // grows.
        m_lanes.push_back(std::make_unique<Lane>(m_forward, part->GetTrack(t), playOrder));
        lanes.push_back(m_lanes.back().get());
    }
    setOrder(lanes);
}

// Leaves free slots on both sides of the window, so that Next can often slide it instead of moving
// its entries. Three lanes get 4 * 3 + 8 = 20 free slots on each side, 43 in all.
void CMidiFlatIterator::setOrder(const std::vector<Lane*>& lanes)
{
    m_count = lanes.size();
    m_first = 4 * m_count + 8;
    m_slots.assign(m_count + 2 * m_first, nullptr);
    std::copy(lanes.begin(), lanes.end(), m_slots.begin() + static_cast<std::ptrdiff_t>(m_first));
}

// Brings the window back to the middle once it has reached an end of the slots. Old and new place
// may overlap, so the copy runs in the direction that reads each entry before it is overwritten.
void CMidiFlatIterator::recenter()
{
    const size_t middle = (m_slots.size() - m_count) / 2;
    Lane** from = m_slots.data() + m_first;
    Lane** to = m_slots.data() + middle;
    if (to < from)
        std::copy(from, from + m_count, to);
    else
        std::copy_backward(from, from + m_count, to + m_count);
    m_first = middle;
}

void CMidiFlatIterator::Start(int layer, int fromTick)
{
    Start(m_forward, layer, fromTick);
}

void CMidiFlatIterator::Start(bool forward, int layer, int fromTick)
{
    m_forward = forward;
    m_layer = layer;
    for (const auto& lane : m_lanes)
        lane->it.Start(forward, layer, fromTick);
    sortAll();
    copyLeader();
}

void CMidiFlatIterator::StartAtScoreTick(int layer, int fromTick)
{
    m_layer = layer;
    for (const auto& lane : m_lanes)
        lane->it.StartAtScoreTick(m_forward, layer, fromTick);
    sortAll();
    copyLeader();
}

void CMidiFlatIterator::takeAllPositions()
{
    // A track's part and number change only with the song's tracks, which every notice is followed by.
    for (const auto& lane : m_lanes) {
        const CMidiTrack* track = lane->it.GetTrack();
        lane->songNumber = track->GetSongNumber();
        lane->part = track->GetPart();
        takePosition(*lane);
    }
}

void CMidiFlatIterator::sortAll()
{
    // The sort compares the positions copied into the lanes, so these are refreshed first.
    takeAllPositions();
    const std::span<Lane*> lanes = order();
    std::stable_sort(lanes.begin(), lanes.end(), comesBefore);
}

void CMidiFlatIterator::copyLeader()
{
    if (const CMidiTrackIterator* lead = leader())
        m_cursor = lead->GetCursor();
    else
        m_cursor.Clear();
}

// Returns false when there are no lanes or when the leader has nothing left after the step.
bool CMidiFlatIterator::Next()
{
    if (m_count == 0)
        return false;
    Lane* lead;
    // A lane that is only waiting is not reported. Steps go on until the leader is one that is not
    // waiting.
    do {
        const std::span<Lane*> lanes = order();
        if (m_forward) {
            lead = lanes.front();
            stepLane(*lead);
            // Past every lane that comes strictly before it; often it stays in front (a chord's notes), or,
            // with tracks keeping step, it goes past them all, to the back without a search.
            if (lanes.size() > 1 && comesBefore(lanes[1], lead)) {
                if (comesBefore(lanes.back(), lead)) {
                    if (m_first + m_count == m_slots.size())
                        recenter();
                    // No other entry moves: A B C with A going last becomes A B C A in the slots,
                    // and the window now starts at B.
                    m_slots[m_first + m_count] = lead;
                    ++m_first;
                } else {
                    // lanes[1] is known to come before the leader, so the search starts behind it.
                    // If A moves to time 25 while B, C and D stand at 15, 20 and 30, the order
                    // becomes B C A D.
                    std::rotate(lanes.begin(), lanes.begin() + 1,
                                std::lower_bound(lanes.begin() + 2, lanes.end(), lead, comesBefore));
                }
                lead = order().front();
            }
        } else {
            lead = lanes.back();
            stepLane(*lead);
            // Before every lane that comes strictly after it; to the front without a search before them all.
            if (lanes.size() > 1 && comesBefore(lead, lanes[lanes.size() - 2])) {
                if (comesBefore(lead, lanes.front())) {
                    if (m_first == 0)
                        recenter();
                    // The window moves one slot down, which also drops the leader's old entry at
                    // the back.
                    m_slots[--m_first] = lead;
                } else {
                    std::rotate(std::upper_bound(lanes.begin(), lanes.end() - 2, lead, comesBefore),
                                lanes.end() - 1, lanes.end());
                }
                lead = order().back();
            }
        }
    } while (lead->it.IsWaiting());
    m_cursor = lead->it.GetCursor();
    if (m_cursor.IsMarker()) {
        // The other tracks of the part jump at the same time: their markers go, one marker stands for all.
        const CMidiPart* part = lead->it.GetTrack()->GetPart();
        const int time = lead->it.GetTime(m_layer);
        const std::span<Lane*> lanes = order();
        for (Lane* lane : lanes)
            if (lane != lead && lane->it.GetTrack()->GetPart() == part && lane->it.GetCursor().IsMarker() &&
                lane->it.GetTime(m_layer) == time) {
                lane->it.Next();
                takePosition(*lane);
            }
        // The leader is left out of this sort, so it keeps its place and still matches the cursor
        // copied above.
        auto rest = m_forward ? lanes.begin() + 1 : lanes.begin();
        auto restEnd = m_forward ? lanes.end() : lanes.end() - 1;
        std::stable_sort(rest, restEnd, comesBefore);
    }
    return !lead->it.IsExhausted();
}

CMidiSystem* CMidiFlatIterator::GetCurrentSystem() const
{
    const CMidiTrackIterator* lead = leader();
    return lead ? lead->GetCurrentSystem() : nullptr;
}

bool CMidiFlatIterator::IsWaiting() const
{
    const CMidiTrackIterator* lead = leader();
    return lead && lead->IsWaiting();
}

bool CMidiFlatIterator::IsExhausted() const
{
    const CMidiTrackIterator* lead = leader();
    return !lead || lead->IsExhausted();
}

void CMidiFlatIterator::SetDirection(bool forward)
{
    if (forward == m_forward)
        return;
    // Fetched before anything is turned, since the leader is the lane that must not take the extra
    // step.
    const CMidiTrackIterator* lead = leader();
    for (const auto& lane : m_lanes) {
        lane->it.SetDirection(forward);
        // The others stand one step ahead in the old direction; one step brings them to the other side.
        if (&lane->it != lead)
            lane->it.Next();
    }
    m_forward = forward;
    const std::span<Lane*> lanes = order();
    // Reversing moves the old leader to the end that leads in the new direction. The stable sort
    // then goes by time alone, so lanes at the same time keep this reversed order.
    std::reverse(lanes.begin(), lanes.end());
    takeAllPositions();
    std::stable_sort(lanes.begin(), lanes.end(),
                     [](const Lane* a, const Lane* b) { return a->time < b->time; });
    copyLeader();
}

// Brings the order up to date after a change. If the leader no longer stands on something valid,
// it moves on to the next event. The cursor is copied in either case, so it does not keep pointing
// at what was removed.
void CMidiFlatIterator::settle()
{
    sortAll();
    const CMidiTrackIterator* lead = leader();
    if (lead && !lead->IsValid())
        Next();
    copyLeader();
}

void CMidiFlatIterator::OnEventRemoved(const CMidiTrackEvent* event)
{
    for (const auto& lane : m_lanes)
        lane->it.LeaveEvent(event);
    settle();
}

void CMidiFlatIterator::OnMeasureRemoved(const CMidiMeasure* measure)
{
    for (const auto& lane : m_lanes)
        lane->it.LeaveMeasure(measure);
    settle();
}

void CMidiFlatIterator::OnSystemRemoved(const CMidiSystem* system)
{
    for (const auto& lane : m_lanes)
        lane->it.LeaveSystem(system);
    for (CPlayOrder* order : m_playOrders) {
        if (!order)
            continue;
        // Several lanes can share one play order. It is changed once, and then each lane that
        // follows it learns which entries went.
        const std::vector<int> removed = order->RemoveSystem(system);
        if (removed.empty())
            continue;
        for (const auto& lane : m_lanes)
            if (lane->it.GetPlayOrder() == order)
                lane->it.OnEntriesRemoved(removed);
    }
    settle();
}

void CMidiFlatIterator::OnTrackRemoved(const CMidiTrack* track)
{
    auto at = std::find_if(m_lanes.begin(), m_lanes.end(),
                           [&](const auto& lane) { return lane->it.GetTrack() == track; });
    if (at == m_lanes.end())
        return;
    std::vector<Lane*> lanes(order().begin(), order().end());
    // The lane leaves the sorted order before m_lanes frees it below, so no slot keeps a pointer
    // to it.
    lanes.erase(std::find(lanes.begin(), lanes.end(), at->get()));
    setOrder(lanes);
    m_lanes.erase(at);
    settle();
}

void CMidiFlatIterator::OnTrackAdded(CMidiTrack* track)
{
    if (!track || !track->GetPart())
        return;
    CPlayOrder* playOrder = nullptr;
    if (m_usePlayOrders)
        playOrder = playOrderOf(track->GetPart());
    auto lane = std::make_unique<Lane>(m_forward, track, playOrder);
    // The new lane joins at the current time instead of playing from the beginning. Without a
    // current position it gets -1.
    lane->it.Start(m_forward, m_layer, m_cursor.IsEmpty() ? -1 : GetTime(m_layer));
    std::vector<Lane*> lanes(order().begin(), order().end());
    lanes.push_back(lane.get());
    setOrder(lanes);
    m_lanes.push_back(std::move(lane));
    settle();
}
