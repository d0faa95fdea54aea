/*
 * Keeps two lists in step: the notes a group acts on and the measures those notes lie in. Notes
 * enter and leave through AddNote and RemoveNote, which turn to the note's own record of its
 * groups first and then register or unregister the measure concerned. AddMeasure and RemoveMeasure
 * are the measure's side of that exchange and the place where m_measures changes. When a listed
 * note is given a measure later, AttachToMeasures brings the note order and the registrations up
 * to date.
 */
#include "midi/MidiNoteGroup.h"

#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/TrackEvent.h"
#include "platform/core/StableSortSmall.h"

#include <algorithm>

CMidiNoteGroup::CMidiNoteGroup(int orderKey, std::uint32_t id) : CMidiObject(id), m_orderKey(orderKey) {}

CMidiNoteGroup::~CMidiNoteGroup()
{
    // Inside a destructor this virtual call runs the version of this class, even if a derived
    // group overrides it. The loop below ends because UnregisterGroup leads back to RemoveMeasure,
    // which shortens m_measures.
    RemoveAllNotes();
    while (!m_measures.empty())
        m_measures.front()->UnregisterGroup(this);
    UnlinkPeer();
}

void CMidiNoteGroup::sortNotes()
{
    // Every added note sorts the list again, mostly a handful of notes already in order.
    vl::stableSortSmall(m_notes.begin(), m_notes.end(),
                        [](const CMidiNote* a, const CMidiNote* b) { return EventLessBySystem(a, b); });
}

void CMidiNoteGroup::GetMeasures(std::vector<CMidiMeasure*>& out) const
{
    out.clear();
    // Only neighbours are compared: notes in measures A, A, B give A, B, but A, B, A gives three
    // entries. A note without a measure resets the comparison too.
    CMidiMeasure* previous = nullptr;
    for (const CMidiNote* note : m_notes) {
        CMidiMeasure* measure = note ? note->GetMeasure() : nullptr;
        if (measure && measure != previous)
            out.push_back(measure);
        previous = measure;
    }
}

void CMidiNoteGroup::AttachToMeasures()
{
    // A note that was attached since it joined may have changed its place in the order.
    sortNotes();
    DropStaleMeasures();
    std::vector<CMidiMeasure*> measures;
    GetMeasures(measures);
    for (CMidiMeasure* measure : measures)
        measure->RegisterGroup(this);
}

bool CMidiNoteGroup::AddNote(CMidiNote* note)
{
    if (!note)
        return false;
    if (note->AddGroup(this))
        return true;
    if (std::find(m_notes.begin(), m_notes.end(), note) != m_notes.end())
        return false;
    // This must be asked before the note is appended; afterwards the note itself would count and
    // its measure would never be registered.
    CMidiMeasure* measure = note->GetMeasure();
    const bool measureKnown = measure && HasNoteInMeasure(measure);
    m_notes.push_back(note);
    sortNotes();
    // A note without a measure is listed all the same; its measure registers when it is attached.
    if (measure && !measureKnown)
        measure->RegisterGroup(this);
    return false;
}

bool CMidiNoteGroup::RemoveNote(CMidiNote* note)
{
    if (!note)
        return false;
    if (note->RemoveGroup(this))
        return true;
    auto at = std::find(m_notes.begin(), m_notes.end(), note);
    if (at == m_notes.end())
        return true;
    // The note is erased first so that it no longer counts for its measure. If it has no measure
    // any more, nothing tells which registration it held, so all of them are checked against the
    // remaining notes.
    m_notes.erase(at);
    CMidiMeasure* measure = note->GetMeasure();
    if (!measure)
        DropStaleMeasures();
    else if (!HasNoteInMeasure(measure))
        measure->UnregisterGroup(this);
    return true;
}

void CMidiNoteGroup::RemoveAllNotes()
{
    while (!m_notes.empty())
        RemoveNote(m_notes.front());
}

void CMidiNoteGroup::InvalidateMeasures()
{
    std::vector<CMidiMeasure*> measures;
    GetMeasures(measures);
    for (CMidiMeasure* measure : measures)
        measure->Invalidate(false);
}

void CMidiNoteGroup::OnMeasureChanged(CMidiMeasure* measure)
{
    if (measure)
        measure->Invalidate(false);
}

int CMidiNoteGroup::GetStartTime() const
{
    return m_notes.empty() || !m_notes.front() ? 0 : m_notes.front()->GetAbsoluteTime();
}

bool CMidiNoteGroup::AddMeasure(CMidiMeasure* measure)
{
    if (!measure || std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end())
        return false;
    // The measure is listed before it is told, so a nested call for it finds the entry and returns
    // false instead of recursing.
    m_measures.push_back(measure);
    vl::stableSortSmall(m_measures.begin(), m_measures.end(), MeasureLess);
    measure->RegisterGroup(this);
    return true;
}

bool CMidiNoteGroup::RemoveMeasure(CMidiMeasure* measure)
{
    auto at = std::find(m_measures.begin(), m_measures.end(), measure);
    if (at == m_measures.end())
        return false;
    m_measures.erase(at);
    measure->UnregisterGroup(this);
    return true;
}

bool CMidiNoteGroup::HasNoteInMeasure(const CMidiMeasure* measure) const
{
    return std::any_of(m_notes.begin(), m_notes.end(),
                       [&](const CMidiNote* note) { return note && note->GetMeasure() == measure; });
}

void CMidiNoteGroup::DropStaleMeasures()
{
    std::vector<CMidiMeasure*> current;
    GetMeasures(current);
    // The loop walks a copy because unregistering erases from m_measures.
    const std::vector<CMidiMeasure*> registered = m_measures;
    for (CMidiMeasure* measure : registered)
        if (std::find(current.begin(), current.end(), measure) == current.end())
            measure->UnregisterGroup(this);
}
