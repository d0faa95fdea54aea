#include "elements/ControlChange.h"

#include "midi/MidiMeasure.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/TrackEvent.h"

IControlChange::~IControlChange()
{
    ForgetControlEvents();
}

void IControlChange::ForgetControlEvents()
{
    const std::vector<CMidiControlEvent*> events = std::move(m_controlEvents);
    m_controlEvents.clear();
    for (CMidiControlEvent* event : events) {
        event->SetSource(nullptr, -1);
        // One outside a measure belongs to whatever holds it (an undo step of the MIDI side).
        if (CMidiMeasure* measure = event->GetMeasure(); measure && MidiTwinsEnabled) {
            measure->Invalidate(false);
            event->DetachFromMeasure(measure, true);
        }
    }
}
