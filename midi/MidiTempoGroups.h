#pragma once
// The performance groups that change the tempo: CMidiAccelerando (an accelerando or ritardando line ramps
// the tempo in ten steps and returns to the tempo before it at its end) and CMidiFermata (a held note or
// rest slows the tempo by its percentage for its length). Their tempo events go to the first track of the
// system.

#include "midi/MidiEventAddingGroup.h"

class CDurationChunk;
class CMidiTempo;
class CMidiTrack;

class CMidiAccelerando : public CMidiNormalEventAddingGroup
{
public:
    static constexpr int kOrderKey = 1;
    explicit CMidiAccelerando(std::uint32_t id) : CMidiNormalEventAddingGroup(kOrderKey, id) {}
    // The measures of the notes, and for each the first measure of its system (where the tempi go).
    void GetMeasures(std::vector<CMidiMeasure*>& out) const override;
    void AttachToMeasures() override;
    void Render(CMidiMeasure* measure) override;
    // The line's span in absolute ticks: its first column's start and its last column's end; false when
    // its twin is no tempo line or lies outside the song.
    bool GetSpan(int& begin, int& end) const;
};

class CMidiFermata : public CMidiNoteGroup
{
public:
    static constexpr int kOrderKey = 2;
    CMidiFermata(CDurationChunk* element, std::uint32_t id);
    ~CMidiFermata() override;

    CDurationChunk* GetElement() const { return m_element; }
    CMidiTempo* GetStartTempo() const { return m_startTempo; }
    CMidiTempo* GetEndTempo() const { return m_endTempo; }
    // The beats per minute it holds (0 when it plays nothing), and its span in absolute ticks.
    int GetHeldBpm() const { return m_heldBpm; }
    bool GetSpan(int& start, int& end) const;

    void GetMeasures(std::vector<CMidiMeasure*>& out) const override;
    // Registers again, then takes the twins of the element's heads as its notes.
    void AttachToMeasures() override;
    void OnEventDeleted(CMidiTrackEvent* event) override;
    void Render(CMidiMeasure* measure) override;
    void InvalidateMeasures() override;
    void OnMeasureChanged(CMidiMeasure* measure) override;
    int GetStartTime() const override;

private:
    void deleteTempi();
    void place(CMidiTempo*& own, CMidiTrack* track, int tick, std::uint32_t microseconds);

    CDurationChunk* m_element;
    CMidiTempo* m_startTempo = nullptr;
    CMidiTempo* m_endTempo = nullptr;
    int m_heldBpm = 0;
    bool m_busy = false;
};

// The tempo in force at an absolute tick on a track (the last tempo event at or before it) that the
// filter does not skip; null when none.
CMidiTempo* FindTempoInForce(const CMidiTrack* track, int tick, bool (*skip)(const CMidiTempo*));
