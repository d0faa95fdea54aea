#pragma once
// A plain measure element for tests of operations: a breath mark at a position, drawing nothing.

#include "score/MeasureChunk.h"
#include "score/TypeTag.h"

#include <cstdint>

namespace vl::test {

class CTestMark : public CSimpleMeasureChunk
{
public:
    CTestMark(std::uint32_t id, std::uint32_t position) : CSimpleMeasureChunk(vl::makeTag("brth"), id, 0x08800400)
    {
        SetPosition(position);
    }
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    void FinishSymbol() override {}
};

} // namespace vl::test
