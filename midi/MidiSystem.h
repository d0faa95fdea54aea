#pragma once
// CMidiSystem: a column of a MIDI part: one stretch of time holding one measure per track, the twin of a
// score system. It carries the column's start tick, time signature and bar count; start ticks follow the
// chain of the part's systems and are recomputed whenever a length changes.

#include "midi/LinkedItem.h"
#include "midi/MidiObject.h"

#include <cstdint>
#include <vector>

class CMidi;
class CMidiMeasure;
class CMidiMetaKeySignature;
class CMidiPart;
class CMidiTimeSignature;
class CMidiTrack;
class CSystem;

class CMidiSystem : public CMidiObject, public ILinkedItem
{
public:
    CMidiSystem(std::uint32_t id, CMidiPart* part);
    ~CMidiSystem() override;

    CMidiPart* GetPart() const { return m_part; }
    CMidi* GetSong() const;
    CMidiSystem* GetPrev() const;
    CMidiSystem* GetNext() const;
    int GetIndex() const { return m_index; }
    int GetTicksPerQuarter() const;

    // The linked score system, or null.
    CSystem* GetScoreSystem() const;

    int GetStartTick() const { return m_startTick; }
    // Ticks of one bar: the score system's length as written when the length does not come from the
    // time signature and there is a score system, else the time signature's.
    int GetMeasureLength() const;
    int GetNominalMeasureLength() const;
    bool IsLengthFromTimeSignature() const { return m_lengthFromTimeSignature; }
    // On a change: the score system times its events again, start ticks follow, every measure is
    // invalidated.
    void SetLengthFromTimeSignature(bool fromTimeSignature);
    int GetDuration() const;
    int GetDurationAt(int ticksPerQuarter) const;
    int GetEndTime() const;
    int GetTicksPerBeat() const;
    int SplitBeat(int ticks, int* rest) const;
    int ScoreToTicks(std::uint32_t units) const;
    int TicksToScore(int ticks) const;
    // A length starting at this system as bars, beats and ticks, walking the systems of equal time
    // signature and splitting the remainder on the next one that differs.
    void SplitDuration(int ticks, int* bars, int* beats, int* ticksInBeat) const;
    int JoinDuration(int bars, int beats, int ticks) const;

    int GetBarCount() const { return m_barCount; }
    void SetBarCount(int count);
    // Recomputes the start ticks from this system to the end of the chain.
    void UpdateStartTimes();

    int GetNumerator() const { return m_numerator; }
    int GetDenominator() const { return m_denominator; }
    void GetTimeSignature(int values[4]) const;
    CMidiTimeSignature* GetTimeSignatureEvent() const;
    // Gives this system and the following ones up to the next that has its own time-signature event the
    // four values (no undo).
    void SetTimeSignature(int numerator, int denominator, int clocks, int thirtySeconds);

    CMidiMetaKeySignature* GetKeySignatureEvent(int trackIndex) const;
    CMidiMetaKeySignature* GetFirstKeySignatureEvent() const;
    void SetKeySignature(int trackIndex, int key, int mode);
    void RemoveKeySignature(int trackIndex);

    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    CMidiMeasure* GetMeasureAt(int slot) const;
    void SetMeasureAt(int slot, CMidiMeasure* measure);
    CMidiMeasure* GetMeasure(const CMidiTrack* track) const;
    CMidiMeasure* GetFirstMeasure() const { return GetMeasureAt(0); }
    CMidiMeasure* FindMeasureById(std::uint32_t id) const;
    CMidiMeasure* GetMeasureBefore(const CMidiMeasure* measure) const;
    CMidiMeasure* GetMeasureAfter(const CMidiMeasure* measure) const;
    void InsertMeasureSlot(int slot);
    void RemoveMeasureSlot(int slot);
    // Clears every slot that holds the measure (the measure is going away).
    void ForgetMeasure(const CMidiMeasure* measure);

    // Invalidates every measure and commits the part's pending updates in full.
    void InvalidateAll();
    bool GetMarkedTrackSpan(int* first, int* last) const;

private:
    friend class CMidiPart;
    bool sameTimeSignature(const CMidiSystem& other) const;

    CMidiPart* m_part;
    std::vector<CMidiMeasure*> m_measures; // slot i: the measure of track i; the tracks own them
    int m_startTick = 0;
    int m_numerator = 4;
    int m_denominator = 4;
    int m_clocksPerClick = 120;
    int m_thirtySecondsPerQuarter = 8;
    int m_barCount = 1;
    bool m_lengthFromTimeSignature = true;
    int m_index = -1;
};
