#pragma once
// CMidiAccent: a stem's accent (kind 7), soft accent (6), sforzato (4) or sforzando (5) raises the
// velocity of the stem's notes above the heads' own.

#include "midi/MidiArticulationGroup.h"

class CMidiAccent : public CMidiArticulationGroup
{
public:
    static constexpr int kSforzato = 4;
    static constexpr int kSforzando = 5;
    static constexpr int kSoftAccent = 6;
    static constexpr int kAccent = 7;
    CMidiAccent(int kind, std::uint32_t id) : CMidiArticulationGroup(kind, id) {}
    void Render(CMidiMeasure* measure) override;
};
