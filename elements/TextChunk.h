#pragma once
// CTextChunk: free text in a measure, lines in one of the score's text styles (the attribute of its
// CTextLines). Width and height are measured, never stored; while the in-place editor has the text open
// it draws nothing but keeps its hit area.

#include "score/MeasureChunk.h"
#include "score/records/TextLines.h"

#include <cstdint>

class CDC;
class CETextStyleMgr;

class CTextChunk : public CMeasureSimplePosChunk
{
public:
    static constexpr std::uint32_t kDefaultPositionWord = 0x08801000;
    static constexpr UINT kPaletteCommand = 16529;
    static constexpr UINT kChangeText = 44126;
    static constexpr UINT kDeleteText = 44127;

    explicit CTextChunk(std::uint32_t id);

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The lines in their style at the area's left edge; nothing while editing or for a style the score
    // does not have.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    void CreateHitAreas(CHitAreaPool& pool, LONG x, LONG width, CLineStaff& row) override;
    // The text first, so that undoing the removal gives it and its style back.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return kPaletteCommand; }

    static CTextChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t position);
    void GetText(CTextLines& lines) const { lines = m_text; }
    const CTextLines& GetText() const { return m_text; }
    void SetText(const CTextLines& lines) { m_text = lines; }
    // Refused (false, a message, nothing recorded) for a text whose record would pass 65535 bytes.
    bool ChangeText(CUndoTransaction* transaction, const CTextLines& lines);
    // A text in the style takes style 0; SetStyle gives it the style.
    bool ResetStyle(CUndoTransaction* transaction, std::uint16_t style);
    bool SetStyle(CUndoTransaction* transaction, std::uint16_t style);
    // The record's size for these lines: what ChangeText checks.
    static bool FitsRecord(const CTextLines& lines);
    // Width and height of the lines in the score's text styles at scale 100 (layout units); without a
    // score's styles the sizes stay as they are.
    void Measure(CDC* dc);
    // The score's text pass measures texts on its drawing DC, so that their hit areas have a size.
    void MeasureTexts(CScoreDrawContext& context) override;
    // The lines as they measure and draw: a style the table does not hold counts as style 0 (the stored
    // style is kept).
    CTextLines GetShownText(const CETextStyleMgr& styles) const;

    std::uint16_t GetStyle() const { return m_text.GetAttribute(); }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    void SetMeasuredSize(std::int32_t width, std::int32_t height)
    {
        m_width = width;
        m_height = height;
    }
    bool IsEditing() const { return m_editing; }
    void SetEditing(bool editing) { m_editing = editing; }
    // From x to x + width, from the position word down by the height at the unit (-1 sizes count as 0).
    static RECT HitRect(LONG x, LONG unit, std::uint32_t positionWord, std::int32_t width,
                        std::int32_t height);

private:
    CTextLines m_text;
    std::int32_t m_width = -1;
    std::int32_t m_height = -1;
    bool m_editing = false;
};
