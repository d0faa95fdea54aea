#include "elements/VeBaseChunk.h"

#include "elements/ClefChunk.h"
#include "score/Measure.h"

CVeBaseChunk::CVeBaseChunk(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

CClefChunk* CVeBaseChunk::GetClef() const
{
    if (m_clef)
        return m_clef;
    if (CMeasure* measure = GetMeasure(); measure && measure->GetStartClef())
        return measure->GetStartClef();
    static CClefChunk treble(0);
    return &treble;
}
