#pragma once
// CMidiTrack: a row of a MIDI part: the chain of its measures, one per system, and the twin of a score
// staff when the part belongs to a score. It keeps its end-of-track event after its content, searches
// across its measures, and moves events and notes to absolute ticks, splitting notes into tied pieces at
// bar lines.

#include "midi/LinkedItem.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiObject.h"
#include "platform/core/String.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CMidi;
class CMidiInstrument;
class CMidiMeasure;
class CMidiMetaEOT;
class CMidiNote;
class CMidiPart;
class CMidiProgramChange;
class CMidiStylesGroup;
class CMidiSystem;
class CMidiTrackEvent;
class CStaff;
class CUndoTransaction;

class CMidiTrack : public CMidiRangeSelectionObject
{
public:
    CMidiTrack(std::uint32_t id, CMidiPart* part, bool fixed);
    ~CMidiTrack() override;

    CStaff* GetStaff() const;
    CMidiPart* GetPart() const { return m_part; }
    CMidi* GetSong() const;
    int GetIndex() const { return m_index; }
    int GetSongNumber() const;
    bool IsFixed() const { return m_fixed; }

    void GetName(CString* name) const;
    void SetNameDirect(const CString& name);
    // Renames through undo: a staff's name and abbreviation, else the track's own name (one step).
    void SetName(CUndoTransaction* transaction, const CString& name);
    // Removes the track through undo: a staff's track by removing the staff from its score part, any
    // other as one step "Remove midi track" that keeps it whole for undo. False when the part refuses.
    bool DeleteTrack(CUndoTransaction* transaction);
    void GetDisplayName(CString* text, bool shortForm) const;

    CMidiMeasure* GetFirstMeasure() const { return m_measures.first(); }
    CMidiMeasure* GetLastMeasure() const { return m_measures.last(); }
    CMidiMeasure* GetNextMeasure(const CMidiMeasure* measure) const;
    CMidiMeasure* GetMeasureByIndex(int index) const { return m_measures.at(index); }
    int GetMeasureCount() const { return m_measures.count(); }
    CMidiMeasure* FindMeasureById(std::uint32_t id) const;
    CMidiMeasure* GetMeasureAt(int tick, bool startCountsAsAfter) const;
    // What an appended measure does with the end of the track: it moves the end after itself, or (for a
    // build that appends a whole track's measures and then calls UpdateEndOfTrackToLastMeasure once)
    // places it only when the track has none yet.
    enum class EndPlacement { kMove, kPlaceOnce };
    bool AppendMeasure(CMidiMeasure* measure, CMidiSystem* system, EndPlacement end = EndPlacement::kMove);
    bool InsertMeasureAt(int index, CMidiMeasure* measure, CMidiSystem* system);
    // Takes out and deletes a measure of this track; false for another track's measure.
    bool RemoveMeasure(CMidiMeasure* measure);

    CMidiTrackEvent* GetEventAfter(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* GetEventBefore(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* FindNextMatching(const CMidiTrackEvent* after, int status, int type) const;
    CMidiTrackEvent* FindPrevMatching(const CMidiTrackEvent* before, int status, int type) const;
    // The last matching event strictly before the tick.
    CMidiTrackEvent* FindLastEventBefore(int tick, int status, int type) const;
    CMidiTrackEvent* FindEventAt(int tick, int status, int type) const;
    // The last program change at or before the tick whose instrument plays on the channel and port.
    CMidiProgramChange* FindProgramChangeFor(int tick, int channel, std::uint32_t port) const;
    int GetEndTick() const;

    void MoveEventTo(CMidiTrackEvent* event, int tick);
    bool MoveEvent(CMidiTrackEvent* event, int tick, bool endInclusive);
    // Moves a note to a tick and gives it a length (negative: its tie chain's length).
    void MoveNote(CMidiNote* note, int tick, int duration);
    // Gives a note a length, splitting it into tied pieces at bar lines.
    void SetNoteSpan(CMidiNote* note, int duration);

    CMidiMetaEOT* GetEndOfTrack() const { return m_endOfTrack; }
    void PlaceEndOfTrack(int tick);
    void UpdateEndOfTrackToLastMeasure();
    void ForgetEndOfTrack(const CMidiMetaEOT* event);

    void CommitChanges(bool full);
    void ChangeDivision(int oldTicksPerQuarter, int newTicksPerQuarter);
    void UpdateKeyRange();
    int GetLowestKey() const { return m_lowestKey; }
    int GetHighestKey() const { return m_highestKey; }

    bool HasSelection() const;

    // Instruments: how many channel events (and notes) of the track's measures use each one, in the order
    // the track first met them.
    using InstrumentCounts = std::vector<std::pair<CMidiInstrument*, int>>;
    const InstrumentCounts& GetInstrumentUses() const { return m_instrumentUses; }
    const InstrumentCounts& GetNoteInstruments() const { return m_noteInstruments; }
    int GetInstrumentUseCount(const CMidiInstrument* instrument) const;
    int GetNoteInstrumentCount(const CMidiInstrument* instrument) const;
    void AddInstrumentUse(CMidiInstrument* instrument);
    void RemoveInstrumentUse(CMidiInstrument* instrument);
    void AddNoteInstrument(CMidiInstrument* instrument);
    void RemoveNoteInstrument(CMidiInstrument* instrument);
    // The automatic program change at 0 that a staff's track (or the drum track) keeps for an instrument
    // that is used; other tracks keep the program changes they have.
    CMidiProgramChange* EnsureInitialProgramChange(CMidiInstrument* instrument);
    void RemoveInitialProgramChange(CMidiInstrument* instrument);
    // The first program change's instrument, else the first note's, else the staff's voice 0, else the first
    // one used.
    CMidiInstrument* GetDefaultInstrument() const;
    bool IsAutoDrumTrack() const;
    // The automatic drum track refills its measures from the system on with the score's drum plan;
    // other tracks do nothing.
    void RefillDrumPattern(CMidiSystem* from);
    // Moves the events of every measure to the track of their instrument's channel (see
    // CMidiMeasure::DistributeEvents).
    void DistributeEventsByChannel(const std::vector<CMidiTrack*>& channelTracks, CMidiTrack* defaultTrack);

    // The track's styles group, made as a copy of its part's on first use.
    CMidiStylesGroup& GetStylesGroup();
    CMidiStylesGroup* FindStylesGroup() const { return m_styles.get(); }

protected:
    void forEachChild(const std::function<void(CMidiRangeSelectionObject&)>& visit) override;
    int rangeLimit() const override;
    void selectRangeInChildren(std::uint32_t filterMask) override;

private:
    friend class CMidiPart;
    bool placesEndAtLastSystem() const;
    bool moveEventImpl(CMidiTrackEvent* event, int tick, bool endInclusive);

    bool keepsInitialProgramChanges() const;
    CMidiProgramChange* findInitialProgramChange(const CMidiInstrument* instrument) const;

    CLinkedItemChain<CMidiMeasure> m_measures;
    InstrumentCounts m_instrumentUses;
    InstrumentCounts m_noteInstruments;
    bool m_destroying = false;
    bool m_refilling = false;
    CMidiPart* m_part;
    CMidiMetaEOT* m_endOfTrack = nullptr;
    CString m_name;
    int m_lowestKey = -1;
    int m_highestKey = -1;
    bool m_fixed;
    int m_index = -1;
    std::unique_ptr<CMidiStylesGroup> m_styles;
};

// Inserts a new named track at the index of the part through undo and returns it: in a part of a MIDI file
// as one step "Add midi track" with a measure in every system, in a part of a score as a new staff (one
// step "Create staff") whose track the score makes. Null when nothing could be added.
CMidiTrack* AddMidiTrack(CUndoTransaction* transaction, CMidiPart* part, int index, const CString& name);
