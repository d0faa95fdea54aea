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
    takeAllPositions();
}

CMidiFlatIterator::CMidiFlatIterator(bool forward, CMidiPart* part, CPlayOrder* playOrder)
    : m_usePlayOrders(playOrder != nullptr), m_forward(forward)
{
    if (!part)
        return;
    if (playOrder) {
        m_playOrders.resize(static_cast<size_t>(std::max(part->GetIndex(), 0)) + 1, nullptr);
        m_playOrders[static_cast<size_t>(std::max(part->GetIndex(), 0))] = playOrder;
    }
    addTrackIterators(part, playOrder);
    takeAllPositions();
}

CMidiFlatIterator::~CMidiFlatIterator()
{
    m_lanes.clear();
    m_iterators.clear();
    if (m_ownsPlayOrders)
        for (CPlayOrder* order : m_playOrders)
            delete order;
}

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
    for (int t = 0; t < part->GetTrackCount(); ++t) {
        m_iterators.push_back(
            std::make_unique<CMidiTrackIterator>(m_forward, part->GetTrack(t), playOrder, false));
        m_lanes.push_back(laneOf(m_iterators.back().get()));
    }
}

void CMidiFlatIterator::Start(int layer, int fromTick)
{
    Start(m_forward, layer, fromTick);
}

void CMidiFlatIterator::Start(bool forward, int layer, int fromTick)
{
    m_forward = forward;
    m_layer = layer;
    for (Lane& lane : m_lanes)
        lane.it->Start(forward, layer, fromTick);
    sortAll();
    copyLeader();
}

void CMidiFlatIterator::StartAtScoreTick(int layer, int fromTick)
{
    m_layer = layer;
    for (Lane& lane : m_lanes)
        lane.it->StartAtScoreTick(m_forward, layer, fromTick);
    sortAll();
    copyLeader();
}

CMidiFlatIterator::Lane CMidiFlatIterator::laneOf(CMidiTrackIterator* it)
{
    Lane lane{};
    lane.it = it;
    return lane;
}

void CMidiFlatIterator::takePosition(Lane& lane) const
{
    const CMidiTrackIterator& it = *lane.it;
    lane.time = it.GetTime(m_layer);
    lane.valid = !it.IsWaiting() && !it.IsExhausted();
    lane.marker = it.GetCursor().IsMarker();
    lane.hasPlayOrder = it.GetPlayOrder() != nullptr;
    lane.entry = it.GetEntryIndex();
    const CMidiSystem* system = it.GetCurrentSystem();
    lane.hasSystem = system != nullptr;
    lane.systemIndex = system ? system->GetIndex() : 0;
}

void CMidiFlatIterator::takeAllPositions()
{
    // A track's part and number change only with the song's tracks, which every notice is followed by.
    for (Lane& lane : m_lanes) {
        const CMidiTrack* track = lane.it->GetTrack();
        lane.songNumber = track->GetSongNumber();
        lane.part = track->GetPart();
        takePosition(lane);
    }
}

bool CMidiFlatIterator::comesBefore(const Lane& a, const Lane& b)
{
    if (a.time != b.time)
        return a.time < b.time;
    if (a.part == b.part && a.valid && b.valid) {
        if (a.hasPlayOrder) {
            const int entryB = b.hasPlayOrder ? b.entry : -1;
            if (a.entry != entryB)
                return a.entry < entryB;
        } else if (a.hasSystem && b.hasSystem && a.systemIndex != b.systemIndex) {
            return a.systemIndex < b.systemIndex;
        }
        if (a.marker != b.marker)
            return a.marker;
    }
    return a.songNumber < b.songNumber;
}

void CMidiFlatIterator::sortAll()
{
    takeAllPositions();
    std::stable_sort(m_lanes.begin(), m_lanes.end(), comesBefore);
}

void CMidiFlatIterator::copyLeader()
{
    if (CMidiTrackIterator* lead = leader())
        m_cursor = lead->GetCursor();
    else
        m_cursor.Clear();
}

bool CMidiFlatIterator::Next()
{
    if (m_lanes.empty())
        return false;
    const auto first = m_lanes.begin();
    const auto last = m_lanes.end();
    // Most lanes differ in time: that test is inlined into the searches, the rest of the order is not.
    const auto before = [](const Lane& a, const Lane& b) {
        return a.time != b.time ? a.time < b.time : comesBefore(a, b);
    };
    do {
        if (m_forward) {
            m_lanes.front().it->Next();
            takePosition(m_lanes.front());
            // Past every lane that comes strictly before it; often it stays in front (a chord's notes).
            if (m_lanes.size() > 1 && before(m_lanes[1], m_lanes.front())) {
                auto place = std::lower_bound(first + 2, last, m_lanes.front(), before);
                std::rotate(first, first + 1, place);
            }
        } else {
            m_lanes.back().it->Next();
            takePosition(m_lanes.back());
            // Before every lane that comes strictly after it.
            if (m_lanes.size() > 1 && before(m_lanes.back(), m_lanes[m_lanes.size() - 2])) {
                auto place = std::upper_bound(first, last - 2, m_lanes.back(), before);
                std::rotate(place, last - 1, last);
            }
        }
    } while (leader()->IsWaiting());
    copyLeader();
    CMidiTrackIterator* lead = leader();
    if (m_cursor.IsMarker()) {
        // The other tracks of the part jump at the same time: their markers go, one marker stands for all.
        const CMidiPart* part = lead->GetTrack()->GetPart();
        const int time = lead->GetTime(m_layer);
        for (Lane& lane : m_lanes)
            if (lane.it != lead && lane.it->GetTrack()->GetPart() == part &&
                lane.it->GetCursor().IsMarker() && lane.it->GetTime(m_layer) == time) {
                lane.it->Next();
                takePosition(lane);
            }
        auto rest = m_forward ? first + 1 : first;
        auto restEnd = m_forward ? last : last - 1;
        std::stable_sort(rest, restEnd, comesBefore);
    }
    return !lead->IsExhausted();
}

CMidiSystem* CMidiFlatIterator::GetCurrentSystem() const
{
    CMidiTrackIterator* lead = leader();
    return lead ? lead->GetCurrentSystem() : nullptr;
}

int CMidiFlatIterator::GetTime(int layer) const
{
    CMidiTrackIterator* lead = leader();
    return lead ? lead->GetTime(layer) : edgeTime(m_forward, false);
}

bool CMidiFlatIterator::IsWaiting() const
{
    CMidiTrackIterator* lead = leader();
    return lead && lead->IsWaiting();
}

bool CMidiFlatIterator::IsExhausted() const
{
    CMidiTrackIterator* lead = leader();
    return !lead || lead->IsExhausted();
}

void CMidiFlatIterator::SetDirection(bool forward)
{
    if (forward == m_forward)
        return;
    CMidiTrackIterator* lead = leader();
    for (Lane& lane : m_lanes) {
        lane.it->SetDirection(forward);
        // The others stand one step ahead in the old direction; one step brings them to the other side.
        if (lane.it != lead)
            lane.it->Next();
    }
    m_forward = forward;
    std::reverse(m_lanes.begin(), m_lanes.end());
    takeAllPositions();
    std::stable_sort(m_lanes.begin(), m_lanes.end(),
                     [](const Lane& a, const Lane& b) { return a.time < b.time; });
    copyLeader();
}

void CMidiFlatIterator::settle()
{
    sortAll();
    CMidiTrackIterator* lead = leader();
    if (lead && !lead->IsValid())
        Next();
    copyLeader();
}

void CMidiFlatIterator::OnEventRemoved(const CMidiTrackEvent* event)
{
    for (Lane& lane : m_lanes)
        lane.it->LeaveEvent(event);
    settle();
}

void CMidiFlatIterator::OnMeasureRemoved(const CMidiMeasure* measure)
{
    for (Lane& lane : m_lanes)
        lane.it->LeaveMeasure(measure);
    settle();
}

void CMidiFlatIterator::OnSystemRemoved(const CMidiSystem* system)
{
    for (Lane& lane : m_lanes)
        lane.it->LeaveSystem(system);
    for (CPlayOrder* order : m_playOrders) {
        if (!order)
            continue;
        const std::vector<int> removed = order->RemoveSystem(system);
        if (removed.empty())
            continue;
        for (Lane& lane : m_lanes)
            if (lane.it->GetPlayOrder() == order)
                lane.it->OnEntriesRemoved(removed);
    }
    settle();
}

void CMidiFlatIterator::OnTrackRemoved(const CMidiTrack* track)
{
    auto at = std::find_if(m_iterators.begin(), m_iterators.end(),
                           [&](const auto& it) { return it->GetTrack() == track; });
    if (at == m_iterators.end())
        return;
    const CMidiTrackIterator* gone = at->get();
    m_lanes.erase(
        std::find_if(m_lanes.begin(), m_lanes.end(), [&](const Lane& lane) { return lane.it == gone; }));
    m_iterators.erase(at);
    settle();
}

void CMidiFlatIterator::OnTrackAdded(CMidiTrack* track)
{
    if (!track || !track->GetPart())
        return;
    CPlayOrder* order = nullptr;
    if (m_usePlayOrders)
        order = playOrderOf(track->GetPart());
    auto it = std::make_unique<CMidiTrackIterator>(m_forward, track, order, false);
    it->Start(m_forward, m_layer, m_cursor.IsEmpty() ? -1 : GetTime(m_layer));
    m_lanes.push_back(laneOf(it.get()));
    m_iterators.push_back(std::move(it));
    settle();
}
