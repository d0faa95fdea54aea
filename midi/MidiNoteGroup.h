#pragma once
// CMidiNoteGroup: the base of the performance groups, which render one score mark (an articulation, an
// ornament, a dynamics or tempo change, a playing style) into changes of MIDI notes. It keeps two
// memberships, both symmetric: the notes it acts on (each note lists its groups) and the measures those
// notes lie in (each measure lists its groups and re-renders them, in group order, when it changes). A
// note without a measure is listed and its measure registered when the note is attached.

#include "midi/MidiObject.h"

#include <cstdint>
#include <vector>

class CMidiMeasure;
class CMidiNote;
class CMidiTrackEvent;

class CMidiNoteGroup : public CMidiObject
{
public:
    CMidiNoteGroup(int orderKey, std::uint32_t id);
    ~CMidiNoteGroup() override;
    CMidiNoteGroup(const CMidiNoteGroup&) = delete;
    CMidiNoteGroup& operator=(const CMidiNoteGroup&) = delete;

    // The kind of group: it orders the rendering of a measure and the precedence on a note.
    int GetOrderKey() const { return m_orderKey; }
    // In group note order: by system, then in the measure's event order.
    const std::vector<CMidiNote*>& GetNotes() const { return m_notes; }
    // The measures the group is registered with, in group measure order.
    const std::vector<CMidiMeasure*>& GetRegisteredMeasures() const { return m_measures; }

    // The measures of the notes in note order, each once where notes of one measure follow each other.
    virtual void GetMeasures(std::vector<CMidiMeasure*>& out) const;
    // Registers with the measures of the notes and leaves those no note lies in any more.
    virtual void AttachToMeasures();
    // Membership handshakes with CMidiNote::AddGroup / RemoveGroup: true when the note joined or left.
    virtual bool AddNote(CMidiNote* note);
    virtual bool RemoveNote(CMidiNote* note);
    virtual void RemoveAllNotes();
    // An event this group generated is being destroyed.
    virtual void OnEventDeleted(CMidiTrackEvent* event) { (void)event; }
    virtual void Render(CMidiMeasure* measure) = 0;
    virtual void InvalidateMeasures();
    virtual void OnMeasureChanged(CMidiMeasure* measure);
    // The absolute time of the first note; 0 without notes.
    virtual int GetStartTime() const;

    // Handshakes with CMidiMeasure::RegisterGroup / UnregisterGroup: true when the measure was added or
    // removed here.
    bool AddMeasure(CMidiMeasure* measure);
    bool RemoveMeasure(CMidiMeasure* measure);
    bool HasNoteInMeasure(const CMidiMeasure* measure) const;
    void DropStaleMeasures();

private:
    void sortNotes();

    std::vector<CMidiNote*> m_notes;
    std::vector<CMidiMeasure*> m_measures;
    int m_orderKey;
};
