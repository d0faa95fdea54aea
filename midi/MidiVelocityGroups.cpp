/*
 * Computes velocities from a line's end points, and a controller value from the velocities of an
 * element's heads. The crescendo group writes straight into its notes and makes no events. The
 * modulation group leaves its notes alone and owns at most one control event, which it creates on
 * the first successful render, reuses afterwards and deletes once the element no longer qualifies.
 * That event can also be destroyed from elsewhere, so deletion and the deletion callback share a
 * pointer and a busy flag.
 */
#include "midi/MidiVelocityGroups.h"

#include "elements/DurationChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/NoteBaseChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"
#include "platform/core/ExactCast.h"
#include "score/TypeTag.h"

#include <algorithm>

void CMidiCrescendo::Render(CMidiMeasure* measure)
{
    const auto* hairpin =
        vl::likelyCast<CDynamicsChunkData, CHairpinChunkData, CCrescendoChunkData>(GetPeer());
    if (!hairpin || GetNotes().empty())
        return;
    const long long begin = hairpin->GetBeginVelocity();
    const long long end = hairpin->GetEndVelocity();
    // Equal end points leave the notes' own velocities untouched.
    if (begin == end || !GetNotes().front() || !GetNotes().back())
        return;
    const long long t0 = GetNotes().front()->GetAbsoluteTime();
    const long long span = GetNotes().back()->GetAbsoluteTime() - t0;
    for (CMidiNote* note : GetNotes()) {
        if (!vl::perf::qualifies(note, measure, this))
            continue;
        const long long t = note->GetAbsoluteTime();
        // Linear in time: from 40 to 80 over 960 ticks, a note 240 ticks in gets 50. Notes that
        // all start together have no span to divide by and take the begin velocity.
        const long long value = span == 0 ? begin : begin + (t - t0) * (end - begin) / span;
        // Limiting the value first keeps the cast to int in range.
        note->SetVelocity(vl::perf::clamp7(static_cast<int>(std::clamp(value, -1000LL, 1000LL))), true);
    }
}

CMidiVelocityAsMod::CMidiVelocityAsMod(CDurationChunk* element, std::uint32_t id)
    : CMidiNoteGroup(kOrderKey, id), m_element(element)
{
}

CMidiVelocityAsMod::~CMidiVelocityAsMod()
{
    deleteEvent();
}

bool CMidiVelocityAsMod::CarriesModifier(const CDurationChunk* element)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return element && element->GetFirstNote() && program && program->GetSettings() &&
           program->GetSettingBool(kModulationSetting);
}

// Clears the pointer and raises the busy flag before the event goes, so a callback during the
// deletion changes nothing. An event placed in a measure is removed through that measure, an
// unplaced one directly.
void CMidiVelocityAsMod::deleteEvent()
{
    CMidiControlEvent* event = m_event;
    m_event = nullptr;
    if (!event)
        return;
    m_busy = true;
    if (event->GetMeasure())
        event->DetachFromMeasure(event->GetMeasure(), true);
    else
        delete event;
    m_busy = false;
}

void CMidiVelocityAsMod::OnEventDeleted(CMidiTrackEvent* event)
{
    if (!m_busy && event == m_event)
        m_event = nullptr;
}

void CMidiVelocityAsMod::GetMeasures(std::vector<CMidiMeasure*>& out) const
{
    out.clear();
    if (CMidiMeasure* measure = vl::perf::midiMeasureOf(m_element))
        out.push_back(measure);
}

void CMidiVelocityAsMod::AttachToMeasures()
{
    // Walks a copy, since unregistering may change the list.
    for (CMidiMeasure* measure : std::vector<CMidiMeasure*>(GetRegisteredMeasures()))
        measure->UnregisterGroup(this);
    if (CMidiMeasure* measure = vl::perf::midiMeasureOf(m_element))
        measure->RegisterGroup(this);
    RemoveAllNotes();
    if (m_element &&
        (m_element->GetTag() == vl::makeTag("stem") || m_element->GetTag() == vl::makeTag("tstm")))
        for (const CNoteBaseChunk* head = m_element->GetFirstNote(); head;
             head = m_element->GetNextNote(head))
            if (CMidiNote* twin = vl::perf::twinOf(head))
                AddNote(twin);
}

void CMidiVelocityAsMod::Render(CMidiMeasure*)
{
    CMidiMeasure* home = vl::perf::midiMeasureOf(m_element);
    CMidiTrack* track = home ? home->GetTrack() : nullptr;
    CMidi* song = home ? home->GetSong() : nullptr;
    int start = 0, length = 0;
    if (!CarriesModifier(m_element) || !track || !song ||
        !vl::perf::elementTickSpan(m_element, start, length)) {
        deleteEvent();
        return;
    }
    // The mean of the heads that have twins; without any there is nothing to send.
    long long sum = 0;
    int count = 0;
    CMidiNote* first = nullptr;
    // Reads the heads afresh rather than the group's note list.
    for (const CNoteBaseChunk* head = m_element->GetFirstNote(); head; head = m_element->GetNextNote(head))
        if (CMidiNote* twin = vl::perf::twinOf(head)) {
            sum += twin->GetVelocity();
            ++count;
            if (!first)
                first = twin;
        }
    if (count == 0) {
        deleteEvent();
        return;
    }
    if (!m_event) {
        m_event = new CMidiControlEvent(song->AllocateObjectId(), 1, 0);
        m_event->SetGeneratingGroup(this);
    }
    m_event->SetInstrument(first->GetInstrument());
    // Integer steps: velocities 100 and 101 average to 100, which gives 12799.
    m_event->SetValue(static_cast<int>(sum / count * 16383 / 128));
    track->MoveEvent(m_event, start, false);
}
