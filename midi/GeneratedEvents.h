#pragma once
// CGeneratedEvents: the events a performance group made, kept so that the next render reuses them in
// place of making new ones. Entries are grouped by the measure that holds them; a render of one measure
// walks the run of that measure's entries (BeginRun, TakeNext, Append), then deletes what it did not take
// (EndRun). A generated note goes with its forward tie chain. The busy flag is set while the list deletes
// its own entries, so that their destructors do not reach back into it.

#include <cstddef>
#include <vector>

class CMidiMeasure;
class CMidiNote;
class CMidiNoteGroup;
class CMidiTrackEvent;

class CGeneratedEvents
{
public:
    // With notesOnly only note-ons leave the list when they are destroyed elsewhere.
    CGeneratedEvents(CMidiNoteGroup* owner, bool notesOnly) : m_owner(owner), m_notesOnly(notesOnly) {}
    CGeneratedEvents(const CGeneratedEvents&) = delete;
    CGeneratedEvents& operator=(const CGeneratedEvents&) = delete;

    const std::vector<CMidiTrackEvent*>& GetEvents() const { return m_events; }
    bool IsBusy() const { return m_busy; }
    bool Contains(const CMidiTrackEvent* event) const;
    // An entry destroyed by someone else leaves the list (not while the list deletes its own).
    void OnEventDeleted(CMidiTrackEvent* event);

    // The run of the measure's entries: the first entry in that measure up to the first after it that is
    // not; an empty run sits at the end of the list.
    void BeginRun(const CMidiMeasure* measure);
    // Starts a run at the start of the list, whatever measures its entries lie in.
    void BeginRunFromStart();
    // The next entry of the run not yet taken; null when the run is used up.
    CMidiTrackEvent* TakeNext();
    CMidiNote* TakeNextNote();
    // Makes the event the group's (its generating group set) and puts it behind the run's taken entries.
    void Append(CMidiTrackEvent* event);
    // Deletes the entries of the run that were not taken.
    void EndRun();
    // Deletes every entry whose measure is not one of these (and entries in no measure).
    void DeleteOutside(const std::vector<CMidiMeasure*>& measures);
    // Deletes the entries outside the measures the owner's GetMeasures gives; an empty list asks nothing.
    void DeleteUncovered();
    void DeleteInMeasure(const CMidiMeasure* measure);
    void DeleteAll();
    // Deletes one entry (a note with its forward tie chain).
    void Delete(CMidiTrackEvent* event);
    // The notes tied on from `note` that no group made yet become the group's.
    void AdoptTieContinuations(CMidiNote* note);
    // In the order of the song: by system, then the measure's event order.
    void Sort();

private:
    void destroy(std::vector<CMidiTrackEvent*> events);
    void eraseAt(std::size_t index);

    CMidiNoteGroup* m_owner;
    std::vector<CMidiTrackEvent*> m_events;
    std::size_t m_runEnd = 0;
    std::size_t m_cursor = 0;
    bool m_notesOnly;
    bool m_busy = false;
};
