#pragma once
// CMidiStaccatoTenuto: a stem's staccato (kind 8) or tenuto (kind 9) mark shortens or lengthens the notes
// of the stem by the stem's percentage.

#include "midi/MidiArticulationGroup.h"

class CMidiStaccatoTenuto : public CMidiArticulationNoteAddingGroup
{
public:
    static constexpr int kStaccatoKey = 8;
    static constexpr int kTenutoKey = 9;
    CMidiStaccatoTenuto(bool staccato, std::uint32_t id)
        : CMidiArticulationNoteAddingGroup(staccato ? kStaccatoKey : kTenutoKey, id), m_staccato(staccato)
    {
    }
    bool IsStaccato() const { return m_staccato; }
    bool RemoveNote(CMidiNote* note) override;
    void Render(CMidiMeasure* measure) override;

private:
    bool m_staccato;
};
