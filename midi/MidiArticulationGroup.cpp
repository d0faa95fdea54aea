/*
 * Ties a performance group to one stem and keeps its note list and measure registration in line
 * with it. SetChunk does the binding, and the other methods work from the stem and notes it
 * stored.
 */
#include "midi/MidiArticulationGroup.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/PerformanceRender.h"

CMidiArticulationGroup::~CMidiArticulationGroup() = default;

void CMidiArticulationGroup::SetChunk(CStemChunk* stem)
{
    // The hook and the unregistering run while m_stem still names the old stem, since the old
    // measure is found through it.
    if (stem != m_stem) {
        onStemChanging();
        if (CMidiMeasure* old = vl::perf::midiMeasureOf(m_stem))
            old->UnregisterGroup(this);
        m_stem = stem;
    }
    // This also happens when the stem is the same, so calling SetChunk again picks up changed
    // heads. A null stem leaves the group without notes.
    RemoveAllNotes();
    if (!m_stem)
        return;
    for (const CNoteChunk* head : m_stem->GetNotes())
        if (CMidiNote* twin = vl::perf::twinOf(head))
            AddNote(twin);
    if (CMidiMeasure* measure = vl::perf::midiMeasureOf(m_stem))
        measure->RegisterGroup(this);
}

void CMidiArticulationGroup::GetMeasures(std::vector<CMidiMeasure*>& out) const
{
    out.clear();
    if (CMidiMeasure* measure = GetNotes().empty() ? nullptr : vl::perf::midiMeasureOf(m_stem))
        out.push_back(measure);
}

void CMidiArticulationGroup::AttachToMeasures()
{
    // The loop runs over a copy because unregistering may change the group's own list.
    for (CMidiMeasure* measure : std::vector<CMidiMeasure*>(GetRegisteredMeasures()))
        measure->UnregisterGroup(this);
    if (!GetNotes().empty() && GetNotes().front() && GetNotes().front()->GetMeasure())
        GetNotes().front()->GetMeasure()->RegisterGroup(this);
}

int CMidiArticulationGroup::GetStartTime() const
{
    if (m_stem)
        for (const CNoteChunk* head : m_stem->GetNotes())
            if (const CMidiNote* twin = vl::perf::twinOf(head))
                return twin->GetAbsoluteTime();
    return 0;
}

CMidiArticulationNoteAddingGroup::~CMidiArticulationNoteAddingGroup()
{
    m_generated.DeleteAll();
}
