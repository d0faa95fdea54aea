#pragma once
// Undoable values of a measure element: the packed vertical position word of an element placed by one
// (successive changes of one drag merge) and the text a user gave an element.

#include "elements/ScoreValueOperation.h"
#include "platform/core/String.h"

#include <cstdint>

class CMeasureChunk;
class CMeasureSimplePosChunk;

class COpMeasureChunkSimplePosPitch
    : public CScoreValueOperation<COpMeasureChunkSimplePosPitch, CMeasureSimplePosChunk,
                                  CScoreAtomOperation::kElementLevel, std::uint32_t>
{
public:
    static constexpr std::int32_t kMergeKind = 5;

    COpMeasureChunkSimplePosPitch(CMeasureSimplePosChunk* element, std::uint32_t word);
    static bool Apply(CMeasureSimplePosChunk* element, int, std::uint32_t word);
    bool CanMerge(const COperation& other) const override;
    void Merge(COperation* other) override;

private:
    friend Base;
    COpMeasureChunkSimplePosPitch() = default;
    CMeasureSimplePosChunk* FindTarget() override;
};

class COpMeasureChunkSetUncommonName
    : public CScoreValueOperation<COpMeasureChunkSetUncommonName, CMeasureChunk,
                                  CScoreAtomOperation::kElementLevel, CString>
{
public:
    COpMeasureChunkSetUncommonName(CMeasureChunk* element, const CString& name);
    static bool Apply(CMeasureChunk* element, int, const CString& name);

private:
    friend Base;
    COpMeasureChunkSetUncommonName() = default;
    CMeasureChunk* FindTarget() override;
};
