#include "midi/GeneratedEvents.h"

#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiOrder.h"

#include <algorithm>

using namespace vl::midi;

namespace {

// A tie continuation belongs with the note it continues: the run of that note's measure holds it.
const CMidiMeasure* homeMeasure(const CMidiTrackEvent* event)
{
    if (event->GetStatus() == kNoteOn)
        return static_cast<const CMidiNote*>(event)->GetTieStart()->GetMeasure();
    return event->GetMeasure();
}

} // namespace

bool CGeneratedEvents::Contains(const CMidiTrackEvent* event) const
{
    return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
}

void CGeneratedEvents::eraseAt(size_t index)
{
    m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(index));
    // A run in progress keeps pointing at the same entries.
    if (index < m_runEnd)
        --m_runEnd;
    if (index < m_cursor)
        --m_cursor;
}

void CGeneratedEvents::OnEventDeleted(CMidiTrackEvent* event)
{
    if (m_busy || !event || (m_notesOnly && event->GetStatus() != kNoteOn))
        return;
    auto at = std::find(m_events.begin(), m_events.end(), event);
    if (at != m_events.end())
        eraseAt(static_cast<size_t>(at - m_events.begin()));
}

void CGeneratedEvents::BeginRun(const CMidiMeasure* measure)
{
    size_t first = m_events.size();
    for (size_t i = 0; i < m_events.size(); ++i)
        if (homeMeasure(m_events[i]) == measure) {
            first = i;
            break;
        }
    size_t end = first;
    while (end < m_events.size() && homeMeasure(m_events[end]) == measure)
        ++end;
    m_cursor = first;
    m_runEnd = end;
}

void CGeneratedEvents::BeginRunFromStart()
{
    m_cursor = 0;
    m_runEnd = m_events.size();
}

CMidiTrackEvent* CGeneratedEvents::TakeNext()
{
    return m_cursor < m_runEnd ? m_events[m_cursor++] : nullptr;
}

CMidiNote* CGeneratedEvents::TakeNextNote()
{
    // Tie continuations in the run are the pieces of notes placed before; they are not handed out again.
    while (CMidiTrackEvent* event = TakeNext())
        if (event->GetStatus() == kNoteOn && !static_cast<CMidiNote*>(event)->GetTiePrev())
            return static_cast<CMidiNote*>(event);
    return nullptr;
}

void CGeneratedEvents::Append(CMidiTrackEvent* event)
{
    if (!event)
        return;
    event->SetGeneratingGroup(m_owner);
    const size_t at = std::min(m_cursor, m_events.size());
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(at), event);
    ++m_cursor;
    ++m_runEnd;
}

void CGeneratedEvents::EndRun()
{
    if (m_cursor >= m_runEnd || m_runEnd > m_events.size())
        return;
    std::vector<CMidiTrackEvent*> unused(m_events.begin() + static_cast<std::ptrdiff_t>(m_cursor),
                                         m_events.begin() + static_cast<std::ptrdiff_t>(m_runEnd));
    destroy(unused);
    m_runEnd = m_cursor;
}

void CGeneratedEvents::DeleteOutside(const std::vector<CMidiMeasure*>& measures)
{
    std::vector<CMidiTrackEvent*> outside;
    for (CMidiTrackEvent* event : m_events) {
        const CMidiMeasure* home = homeMeasure(event);
        if (!home || std::find(measures.begin(), measures.end(), home) == measures.end())
            outside.push_back(event);
    }
    destroy(outside);
}

void CGeneratedEvents::DeleteUncovered()
{
    // Most groups generate nothing, and a render asks after every one of them.
    if (m_events.empty() || !m_owner)
        return;
    std::vector<CMidiMeasure*> measures;
    m_owner->GetMeasures(measures);
    DeleteOutside(measures);
}

void CGeneratedEvents::DeleteInMeasure(const CMidiMeasure* measure)
{
    std::vector<CMidiTrackEvent*> inside;
    for (CMidiTrackEvent* event : m_events)
        if (homeMeasure(event) == measure)
            inside.push_back(event);
    destroy(inside);
}

void CGeneratedEvents::DeleteAll()
{
    destroy(m_events);
}

void CGeneratedEvents::Delete(CMidiTrackEvent* event)
{
    if (event)
        destroy({event});
}

void CGeneratedEvents::AdoptTieContinuations(CMidiNote* note)
{
    int guard = 0;
    for (CMidiNote* next = note ? note->GetTieNext() : nullptr;
         next && !next->GetPeer() && guard < kChainLimit; next = next->GetTieNext(), ++guard)
        if (!next->GetGeneratingGroup())
            Append(next);
}

void CGeneratedEvents::Sort()
{
    std::stable_sort(m_events.begin(), m_events.end(), EventLessBySystem);
}

void CGeneratedEvents::destroy(std::vector<CMidiTrackEvent*> events)
{
    // Each note takes its forward tie chain along; the chain is deleted from its last piece back, so that
    // every piece hands the chain's end to the one before it.
    std::vector<CMidiTrackEvent*> doomed;
    for (CMidiTrackEvent* event : events) {
        std::vector<CMidiTrackEvent*> chain{event};
        if (event->GetStatus() == kNoteOn) {
            int guard = 0;
            // A note of the score that a figure goes on into is never a piece of the figure.
            for (CMidiNote* next = static_cast<CMidiNote*>(event)->GetTieNext();
                 next && !next->GetPeer() && guard < kChainLimit; next = next->GetTieNext(), ++guard)
                chain.push_back(next);
        }
        for (auto piece = chain.rbegin(); piece != chain.rend(); ++piece)
            if (std::find(doomed.begin(), doomed.end(), *piece) == doomed.end())
                doomed.push_back(*piece);
    }
    for (CMidiTrackEvent* event : doomed) {
        auto at = std::find(m_events.begin(), m_events.end(), event);
        if (at != m_events.end())
            eraseAt(static_cast<size_t>(at - m_events.begin()));
    }
    m_busy = true;
    for (CMidiTrackEvent* event : doomed) {
        // A piece that some other group made is that group's to delete; here it only leaves the chain.
        if (event->GetGeneratingGroup() && event->GetGeneratingGroup() != m_owner)
            continue;
        if (CMidiMeasure* measure = event->GetMeasure())
            event->DetachFromMeasure(measure, true);
        else
            delete event;
    }
    m_busy = false;
}
