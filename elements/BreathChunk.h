/*
 * Declares a measure symbol that supplies its own drawing, tool filter and palette command and
 * takes the rest from CSimpleMeasureChunk.
 */
#pragma once
// CBreathChunk: a breath mark at a time position of a measure.

#include "score/MeasureChunk.h"

#include <cstdint>

class CBreathChunk : public CSimpleMeasureChunk
{
public:
    static constexpr UINT kPaletteCommand = 16551;
    static constexpr UINT kInsertText = 44038;

    explicit CBreathChunk(std::uint32_t id);

    void FinishSymbol() override {}
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    // PassesFilter compares the active tool with this same id.
    UINT GetPaletteId(const CLayoutArea*) const override { return kPaletteCommand; }
};
