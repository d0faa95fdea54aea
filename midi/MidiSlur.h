#pragma once
// CMidiSlur: the notes under a slur play legato, each overlapping its follower by the slur's percentage;
// the last keeps its written end.

#include "midi/MidiEventAddingGroup.h"

class CMidiSlur : public CMidiNormalNoteAddingGroup
{
public:
    static constexpr int kOrderKey = 10;
    explicit CMidiSlur(std::uint32_t id) : CMidiNormalNoteAddingGroup(kOrderKey, id) {}
    bool RemoveNote(CMidiNote* note) override;
    void Render(CMidiMeasure* measure) override;
};
