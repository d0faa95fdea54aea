/*
 * Edits a tuplet through the generic spanner data interface, either one bracket position or the
 * two counts together with the label. Apply writes a value and Read fetches the present one, both
 * after checking that the data really belongs to a tuplet.
 */
#include "elements/OpTuplet.h"

#include "elements/TupletChunkData.h"

COpTupletParam::COpTupletParam(CTupletChunkData* data, int index, std::uint32_t height) : Base(data, index, height)
{
}

bool COpTupletParam::Apply(CLongChunkData* data, int index, std::uint32_t height)
{
    auto* tuplet = dynamic_cast<CTupletChunkData*>(data);
    if (!tuplet)
        return false;
    tuplet->SetBracketPosition(index, height);
    return true;
}

// Other data reads as 0, which cannot be told apart from a real position of 0.
std::uint32_t COpTupletParam::Read(const CLongChunkData& data, int index)
{
    const auto* tuplet = dynamic_cast<const CTupletChunkData*>(&data);
    return tuplet ? tuplet->GetBracketPosition(index) : 0;
}

COpTupletSetData::COpTupletSetData(CTupletChunkData* data, std::int32_t actual, std::int32_t normal,
                                   const CString& label)
    : Base(data, 0, TupletValues{actual, normal, label})
{
}

// Counts and label travel as one value, so undoing a change from 3:2 to 5:4 brings back the
// matching label in the same step. A refusal by SetData is passed on as failure.
bool COpTupletSetData::Apply(CLongChunkData* data, int, const TupletValues& values)
{
    auto* tuplet = dynamic_cast<CTupletChunkData*>(data);
    return tuplet && tuplet->SetData(values.actual, values.normal, values.label);
}

TupletValues COpTupletSetData::Read(const CLongChunkData& data, int)
{
    const auto* tuplet = dynamic_cast<const CTupletChunkData*>(&data);
    return tuplet ? TupletValues{tuplet->GetActual(), tuplet->GetNormal(), tuplet->GetLabel()} : TupletValues{};
}
