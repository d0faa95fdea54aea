#pragma once
// CTempoMarkChunk: a metronome mark (a note value, "=" and beats per minute) that sets the tempo from its
// place in the measure on. A mark without its display flag (made from MIDI tempo events) has no hit area:
// it is neither drawn nor selectable.

#include "elements/TempoChange.h"
#include "score/MeasureChunk.h"

#include <cstdint>

class CMidiTempo;

class CTempoMarkChunk : public CMeasureSimplePosChunk, public ITempoChange
{
public:
    static constexpr std::uint32_t kDefaultPositionWord = 0x08800C00;
    static constexpr std::uint16_t kDisplayVersion = 522;
    static constexpr UINT kPaletteCommand = 16528;
    static constexpr UINT kPropertiesText = 44116;
    static constexpr UINT kRemoveText = 44097;

    // The note value, dots, beats per minute and display flag in one value.
    struct Data
    {
        std::int32_t beat = 4;
        std::int32_t dots = 0;
        std::int32_t tempo = 120;
        bool display = true;
        bool operator==(const Data&) const = default;
    };

    explicit CTempoMarkChunk(std::uint32_t id);

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The note value with its dots and the number, at the area's reference x.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    void CreateHitAreas(CHitAreaPool& pool, LONG x, LONG width, CLineStaff& row) override;
    // Values and visibility first, so that undoing the removal gives both back.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return kPaletteCommand; }

    // A new mark at the position under the id, recorded when the transaction keeps undo.
    static CTempoMarkChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t position,
                                   std::uint32_t id);
    void GetData(std::int32_t& beat, std::int32_t& dots, std::int32_t& tempo) const;
    const Data& GetData() const { return m_data; }
    // The tempo is kept to what its record holds (0..65535); the MIDI twin takes the new value.
    void SetData(std::int32_t beat, std::int32_t dots, std::int32_t tempo, bool display);
    bool ChangeData(CUndoTransaction* transaction, std::int32_t beat, std::int32_t dots, std::int32_t tempo);
    bool IsDisplayed() const { return m_data.display; }
    CMidiTempo* GetMidiTempo() const;
    // The hit area at the element's x: from half a unit before it to eight after, six steps up.
    static RECT HitRect(LONG x, LONG unit, std::uint32_t positionWord);

    int GetTempoInQuarters() const override;
    // Refused (false, nothing changed) for a tempo its record cannot hold.
    bool SetTempoInQuarters(CUndoTransaction* transaction, int quarters) override;
    std::int32_t GetTimePosition() const override { return CMeasureChunk::GetTimePosition(); }
    bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, std::int32_t time) override;

private:
    Data m_data;
};
