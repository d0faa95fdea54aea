#pragma once
// CMidiAltTremolo: a two-note tremolo alternates its two adjacent notes in strokes over their joint
// length, rendered from the first note's measure.

#include "midi/MidiEventAddingGroup.h"

class CMidiAltTremolo : public CMidiNormalNoteAddingGroup
{
public:
    static constexpr int kOrderKey = 17;
    explicit CMidiAltTremolo(std::uint32_t id) : CMidiNormalNoteAddingGroup(kOrderKey, id) {}
    bool RemoveNote(CMidiNote* note) override;
    void Render(CMidiMeasure* measure) override;
    void OnMeasureChanged(CMidiMeasure* measure) override;
};
