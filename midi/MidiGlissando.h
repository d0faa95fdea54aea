#pragma once
// CMidiGlissando: the keys between a glissando's two notes are played in even steps between them.

#include "midi/MidiEventAddingGroup.h"

class CMidiGlissando : public CMidiNormalNoteAddingGroup
{
public:
    static constexpr int kOrderKey = 12;
    explicit CMidiGlissando(std::uint32_t id) : CMidiNormalNoteAddingGroup(kOrderKey, id) {}
    bool RemoveNote(CMidiNote* note) override;
    void Render(CMidiMeasure* measure) override;
    void OnMeasureChanged(CMidiMeasure* measure) override;
    // The glissando ends half way through its end note.
    void SetHalfEnd(bool halfEnd) { m_halfEnd = halfEnd; }

private:
    bool m_halfEnd = false;
};
