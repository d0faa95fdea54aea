#pragma once
// CExpressionChunk: a free expression word (an instruction to the player) at a time position; its kind
// is always 0 and its width the text's length.

#include "score/MeasureChunk.h"

#include <cstdint>

class CExpressionChunk : public CSimpleMeasureChunk
{
public:
    static constexpr UINT kPaletteCommand = 16563;
    static constexpr UINT kDeleteText = 44191;

    explicit CExpressionChunk(std::uint32_t id);

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void FinishSymbol() override { UpdateWidth(); }
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // The text and its width first, so that undoing the removal gives them back.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return kPaletteCommand; }
    // Sets the text and its width (undo gives a text back through here).
    void SetName(const CString& text) override
    {
        m_text = text;
        UpdateWidth();
    }
    CString GetName() const override { return m_text; }

    static CExpressionChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t position);
    CString GetText() const { return m_text; }
    void UpdateWidth() { SetHitWidthFactor(static_cast<std::uint32_t>(m_text.GetLength())); }

private:
    CString m_text;
};
