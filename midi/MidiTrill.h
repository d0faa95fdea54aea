#pragma once
// CMidiTrill: each note under a trill line alternates with the note above it at the trill's speed.

#include "midi/MidiEventAddingGroup.h"

class CMidiTrill : public CMidiNormalNoteAddingGroup
{
public:
    static constexpr int kOrderKey = 13;
    explicit CMidiTrill(std::uint32_t id) : CMidiNormalNoteAddingGroup(kOrderKey, id) {}
    void Render(CMidiMeasure* measure) override;
};
