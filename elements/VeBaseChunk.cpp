/*
 * Keeps the link between a column and its clef two-sided: a change of clef edits the governed
 * lists of the old and new clef along with the pointer, and destruction takes the column off its
 * list.
 */
#include "elements/VeBaseChunk.h"

#include "elements/ClefChunk.h"
#include "score/Measure.h"

CVeBaseChunk::CVeBaseChunk(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

CVeBaseChunk::~CVeBaseChunk()
{
    SetClef(nullptr);
}

void CVeBaseChunk::SetClef(CClefChunk* clef)
{
    if (clef == m_clef)
        return;
    if (m_clef)
        std::erase(m_clef->m_governed, this);
    m_clef = clef;
    if (clef)
        clef->m_governed.push_back(this);
}

CClefChunk* CVeBaseChunk::GetClef() const
{
    if (m_clef)
        return m_clef;
    if (CMeasure* measure = GetMeasure(); measure && measure->GetStartClef())
        return measure->GetStartClef();
    static CClefChunk treble(0);
    return &treble;
}
