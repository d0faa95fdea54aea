#pragma once
// CTempoSymbolChunk: a tempo word (Lento ... Prestissimo, a tempo) whose speed in quarters per minute
// comes from the program's settings, or a user text shown in the word's place. Tempo 0 stands for the
// score's default tempo.

#include "elements/TempoChange.h"
#include "score/MeasureChunk.h"

#include <cstdint>

class CTempoSymbolChunk : public CSimpleMeasureChunk, public ITempoChange
{
public:
    static constexpr std::int32_t kLento = 1;
    static constexpr std::int32_t kATempo = 9;
    static constexpr std::uint32_t kDefaultPositionWord = 0x08800C00;
    static constexpr UINT kDeleteText = 44040;

    // The kind clamped to 1..9; the tempo from the kind's setting.
    CTempoSymbolChunk(std::uint32_t id, std::int32_t kind);

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void FinishSymbol() override { UpdateWidth(); }
    // The text when there is one, else the kind's word.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    void CreateHitAreas(CHitAreaPool& pool, LONG x, LONG width, CLineStaff& row) override;
    // Position, tempo, text and visibility first, so that undoing the removal gives them back.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override;
    void SetName(const CString& text) override;
    CString GetName() const override { return m_text; }

    // Palette command, insertion undo name, tempo setting and its default of a kind (kind 1..9; 0 else).
    static UINT PaletteCommandOf(std::int32_t kind);
    static UINT InsertTextOf(std::int32_t kind);
    static int DefaultTempoOf(std::int32_t kind);
    // Width in characters: the text's length, else the kind's; unknown kinds keep theirs.
    void UpdateWidth();

    std::int32_t GetKind() const { return GetKindCode(); }
    std::uint16_t GetTempo() const { return m_tempo; }
    // Kept to what the record holds (0..65535).
    void SetTempo(std::int32_t tempo);
    bool ChangeTempo(CUndoTransaction* transaction, std::int32_t tempo);
    bool HasText() const { return !m_text.IsEmpty(); }

    int GetTempoInQuarters() const override;
    bool SetTempoInQuarters(CUndoTransaction* transaction, int quarters) override;
    std::int32_t GetTimePosition() const override { return CMeasureChunk::GetTimePosition(); }
    bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, std::int32_t time) override;

private:
    CString m_text;
    std::uint16_t m_tempo = 0;
};
