/*
 * Looks past a line's last measure, to the next system for the time and to the next measure for
 * the key, and lays out the following signature object itself a second time before the line's end.
 * The finders return null when no copy is due, and layout then skips that signature.
 */
#include "score/layout/CourtesySignatures.h"

#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/layout/LineStaff.h"

namespace vl {

CTimeSignatureChunk* courtesyTimeSignature(const CMeasure& measure)
{
    const CSystem* system = measure.GetSystem();
    const CSystem* next = system ? system->GetNextSystem() : nullptr;
    CTimeSignatureChunk* time = next && next->HasOwnTimeSignature() ? next->GetTimeSignature() : nullptr;
    // Objects are compared by pointer: a next system sharing this one's signature is no change. A
    // non-null time implies a non-null system.
    if (!time || time == system->GetTimeSignature() || time->IsHidden() || !time->GetCourtesy())
        return nullptr;
    return time;
}

CKeySignatureChunk* courtesyKeySignature(const CMeasure& measure)
{
    const CMeasure* next = measure.GetNextMeasure();
    CKeySignatureChunk* key = next ? next->GetKeySignature() : nullptr;
    if (!key || key == measure.GetKeySignature() || key->IsHidden() || !key->GetCourtesy())
        return nullptr;
    return key;
}

void layoutCourtesySignatures(const CMeasure& measure, CHitAreaPool& pool, LONG x, const std::int32_t* offsets,
                              CLineStaff& row)
{
    const LONG unit = row.GetLineSpacing();
    if (CKeySignatureChunk* key = courtesyKeySignature(measure))
        key->LayoutAt(pool, x - offsets[6], unit, 0, row);
    if (CTimeSignatureChunk* time = courtesyTimeSignature(measure))
        time->LayoutAt(pool, x - offsets[5], unit, 0, row);
}

} // namespace vl
