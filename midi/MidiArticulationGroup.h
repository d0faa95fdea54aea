#pragma once
// CMidiArticulationGroup: a performance group made by a stem for one of its marks; it plays the MIDI
// twins of the stem's note heads and registers with the stem's MIDI measure.
// CMidiArticulationNoteAddingGroup: such a group that generates notes of its own (ornaments, tremolo,
// staccato and tenuto's tie continuations).

#include "midi/MidiEventAddingGroup.h"

#include <cstdint>

class CStemChunk;

class CMidiArticulationGroup : public CMidiNoteGroup
{
public:
    CMidiArticulationGroup(int orderKey, std::uint32_t id) : CMidiNoteGroup(orderKey, id) {}
    ~CMidiArticulationGroup() override;

    CStemChunk* GetChunk() const { return m_stem; }
    // Binds the group to a stem: its notes become the twins of the stem's heads, first to last (heads
    // without a twin are skipped), and it registers with the stem's MIDI measure.
    virtual void SetChunk(CStemChunk* stem);

    void GetMeasures(std::vector<CMidiMeasure*>& out) const override;
    void AttachToMeasures() override;
    // The absolute time of the first head's twin that has one; 0 when none.
    int GetStartTime() const override;

protected:
    // The stem changed: what the group generated for the old one goes.
    virtual void onStemChanging() {}

private:
    CStemChunk* m_stem = nullptr;
};

class CMidiArticulationNoteAddingGroup : public CMidiArticulationGroup, public CMidiNoteAddingGroup
{
public:
    CMidiArticulationNoteAddingGroup(int orderKey, std::uint32_t id) : CMidiArticulationGroup(orderKey, id) {}
    ~CMidiArticulationNoteAddingGroup() override;

    void OnEventDeleted(CMidiTrackEvent* event) override { m_generated.OnEventDeleted(event); }
    CGeneratedEvents& Generated() { return m_generated; }
    const CGeneratedEvents& Generated() const { return m_generated; }
    bool IsBusy() const { return m_generated.IsBusy(); }

private:
    CGeneratedEvents m_generated{this, true};
};
