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
}

CMidiFlatIterator::~CMidiFlatIterator()
{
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
    for (int t = 0; t < part->GetTrackCount(); ++t)
        m_iterators.push_back(
            std::make_unique<CMidiTrackIterator>(m_forward, part->GetTrack(t), playOrder, false));
}

void CMidiFlatIterator::Start(int layer, int fromTick)
{
    Start(m_forward, layer, fromTick);
}

void CMidiFlatIterator::Start(bool forward, int layer, int fromTick)
{
    m_forward = forward;
    m_layer = layer;
    for (auto& it : m_iterators)
        it->Start(forward, layer, fromTick);
    sortAll();
    copyLeader();
}

void CMidiFlatIterator::StartAtScoreTick(int layer, int fromTick)
{
    m_layer = layer;
    for (auto& it : m_iterators)
        it->StartAtScoreTick(m_forward, layer, fromTick);
    sortAll();
    copyLeader();
}

bool CMidiFlatIterator::comesBefore(const CMidiTrackIterator* a, const CMidiTrackIterator* b) const
{
    const int timeA = a->GetTime(m_layer);
    const int timeB = b->GetTime(m_layer);
    if (timeA != timeB)
        return timeA < timeB;
    const CMidiTrack* trackA = a->GetTrack();
    const CMidiTrack* trackB = b->GetTrack();
    if (trackA->GetPart() == trackB->GetPart() && a->IsValid() && b->IsValid()) {
        if (a->GetPlayOrder()) {
            const int entryB = b->GetPlayOrder() ? b->GetEntryIndex() : -1;
            if (a->GetEntryIndex() != entryB)
                return a->GetEntryIndex() < entryB;
        } else if (a->GetCurrentSystem() && b->GetCurrentSystem()) {
            const int orderA = a->GetCurrentSystem()->GetIndex();
            const int orderB = b->GetCurrentSystem()->GetIndex();
            if (orderA != orderB)
                return orderA < orderB;
        }
        const bool markerA = a->GetCursor().IsMarker();
        if (markerA != b->GetCursor().IsMarker())
            return markerA;
    }
    return trackA->GetSongNumber() < trackB->GetSongNumber();
}

void CMidiFlatIterator::sortAll()
{
    std::stable_sort(m_iterators.begin(), m_iterators.end(),
                     [this](const auto& a, const auto& b) { return comesBefore(a.get(), b.get()); });
}

CMidiTrackIterator* CMidiFlatIterator::leader() const
{
    if (m_iterators.empty())
        return nullptr;
    return m_forward ? m_iterators.front().get() : m_iterators.back().get();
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
    if (m_iterators.empty())
        return false;
    auto before = [this](const auto& a, const auto& b) { return comesBefore(a.get(), b.get()); };
    const auto first = m_iterators.begin();
    const auto last = m_iterators.end();
    do {
        if (m_forward) {
            m_iterators.front()->Next();
            // Past every iterator that comes strictly before it.
            auto place = std::lower_bound(first + 1, last, m_iterators.front(), before);
            std::rotate(first, first + 1, place);
        } else {
            m_iterators.back()->Next();
            // Before every iterator that comes strictly after it.
            auto place = std::upper_bound(first, last - 1, m_iterators.back(), before);
            std::rotate(place, last - 1, last);
        }
    } while (leader()->IsWaiting());
    copyLeader();
    CMidiTrackIterator* lead = leader();
    if (m_cursor.IsMarker()) {
        // The other tracks of the part jump at the same time: their markers go, one marker stands for all.
        const CMidiPart* part = lead->GetTrack()->GetPart();
        const int time = lead->GetTime(m_layer);
        for (auto& it : m_iterators)
            if (it.get() != lead && it->GetTrack()->GetPart() == part && it->GetCursor().IsMarker() &&
                it->GetTime(m_layer) == time)
                it->Next();
        auto rest = m_forward ? first + 1 : first;
        auto restEnd = m_forward ? last : last - 1;
        std::stable_sort(rest, restEnd, before);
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
    for (auto& it : m_iterators) {
        it->SetDirection(forward);
        // The others stand one step ahead in the old direction; one step brings them to the other side.
        if (it.get() != lead)
            it->Next();
    }
    m_forward = forward;
    std::reverse(m_iterators.begin(), m_iterators.end());
    std::stable_sort(m_iterators.begin(), m_iterators.end(), [this](const auto& a, const auto& b) {
        return a->GetTime(m_layer) < b->GetTime(m_layer);
    });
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
    for (auto& it : m_iterators)
        it->LeaveEvent(event);
    settle();
}

void CMidiFlatIterator::OnMeasureRemoved(const CMidiMeasure* measure)
{
    for (auto& it : m_iterators)
        it->LeaveMeasure(measure);
    settle();
}

void CMidiFlatIterator::OnSystemRemoved(const CMidiSystem* system)
{
    for (auto& it : m_iterators)
        it->LeaveSystem(system);
    for (CPlayOrder* order : m_playOrders) {
        if (!order)
            continue;
        const std::vector<int> removed = order->RemoveSystem(system);
        if (removed.empty())
            continue;
        for (auto& it : m_iterators)
            if (it->GetPlayOrder() == order)
                it->OnEntriesRemoved(removed);
    }
    settle();
}

void CMidiFlatIterator::OnTrackRemoved(const CMidiTrack* track)
{
    auto at = std::find_if(m_iterators.begin(), m_iterators.end(),
                           [&](const auto& it) { return it->GetTrack() == track; });
    if (at == m_iterators.end())
        return;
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
    m_iterators.push_back(std::move(it));
    settle();
}
