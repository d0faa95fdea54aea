#pragma once
// CRehearsalChunk: one of ten numbered rehearsal marks; the kind (0..9) selects it. A kind read from a
// file outside that range is kept as stored but names no mark.

#include "score/MeasureChunk.h"

#include <cstdint>

class CRehearsalChunk : public CSimpleMeasureChunk
{
public:
    static constexpr UINT kFirstPaletteCommand = 16536;
    static constexpr std::int32_t kMarkCount = 10;
    static constexpr UINT kInsertText = 44039;
    // Document setting: the marks show as letters (1) rather than numbers (0).
    static constexpr UINT kLettersSetting = 8224;

    CRehearsalChunk(std::uint32_t id, std::int32_t kind);

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void FinishSymbol() override {}
    // One glyph of the ten marks; a kind outside them draws nothing.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    int GetExtentPlus() const override { return 3; }
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    // The kind's own command; the first one for a kind outside the marks.
    UINT GetPaletteId(const CLayoutArea*) const override;
    // The music-font character of the mark (alternative set when asked); 0 for a kind outside them.
    static BYTE GlyphOf(std::int32_t kind, bool alternative);

    std::int32_t GetKind() const { return GetKindCode(); }
};
