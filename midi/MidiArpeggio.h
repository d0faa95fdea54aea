#pragma once
// CMidiArpeggio: an arpeggio mark spreads the start of its chord's notes over part of the shortest note;
// the first mark of a chain across staves renders the notes of the whole chain.

#include "midi/MidiNoteGroup.h"

class CArpeggioChunk;

class CMidiArpeggio : public CMidiNoteGroup
{
public:
    static constexpr int kOrderKey = 11;
    explicit CMidiArpeggio(std::uint32_t id) : CMidiNoteGroup(kOrderKey, id) {}
    void Render(CMidiMeasure* measure) override;
    // Every measure of the chain's notes re-renders.
    void OnMeasureChanged(CMidiMeasure* measure) override;
};
