#pragma once
// CVeBaseChunk: what a column of a measure holds for the note heads of its voices: the clef in force
// and the accidentals in force before and after the column, which turn a head's vertical position into a
// pitch. Vertical events and the proxies that cross-staff chords leave on other staves share it.

#include "elements/AccidentalState.h"
#include "score/MeasureChunk.h"

#include <cstdint>

class CClefChunk;

class CVeBaseChunk : public CMeasureChunk
{
public:
    CVeBaseChunk(std::uint32_t tag, std::uint32_t id);
    // Leaves the governed list of its clef.
    ~CVeBaseChunk() override;

    // The clef set by the measure's pitch pass; before that the measure's start clef, and without a
    // measure a treble clef.
    CClefChunk* GetClef() const;
    // Leaves the old clef's governed list and joins the new one's.
    void SetClef(CClefChunk* clef);
    const vl::AccidentalState& GetAccidentalsBefore() const { return m_before; }
    const vl::AccidentalState& GetAccidentalsAfter() const { return m_after; }

    // Copies the running state into "before", lets the voices enter their accidentals into it, copies
    // the result into "after" and has the voices recompute their heads' steps.
    virtual void ApplyAccidentals(vl::AccidentalState& state) = 0;

protected:
    void SetAccidentalsBefore(const vl::AccidentalState& state) { m_before = state; }
    void SetAccidentalsAfter(const vl::AccidentalState& state) { m_after = state; }

private:
    friend class CClefChunk;
    CClefChunk* m_clef = nullptr;
    vl::AccidentalState m_after{};
    vl::AccidentalState m_before{};
};
