#pragma once
// CDynaSymbolChunk: a dynamics mark (pppp .. ffff, sf, sfz, fp) with the MIDI volume it sets. Like a clef it
// stays in force through the following measures: it lists the measures that have it in force at their
// start and at their end, and the vertical events that take their velocity from it (relations only,
// rebuilt by the measures, never stored).

#include "score/MeasureChunk.h"
#include "score/MeasureRefList.h"

#include <cstdint>
#include <vector>

class CVerticalEventChunk;

class CDynaSymbolChunk : public CSimpleMeasureChunk
{
public:
    static constexpr std::int32_t kMaxKind = 15;
    static constexpr std::int32_t kMaxVolume = 127;
    static constexpr std::uint32_t kDefaultPositionWord = 0x08800C00;
    static constexpr UINT kPropertiesText = 44109;
    static constexpr UINT kDeleteText = 44040;

    // The kind clamped to 0..15; the volume from the kind's setting.
    CDynaSymbolChunk(std::uint32_t id, std::int32_t kind = 0);
    // Every measure and vertical event that refers to it forgets it.
    ~CDynaSymbolChunk() override;

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void FinishSymbol() override { UpdateWidth(); }
    // The text when there is one, else the kind's letters (kinds 0 to 2 have none).
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // Position, visibility, volume and text first, so that undoing the removal gives them back.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return PaletteCommandOf(GetKind()); }
    void SetName(const CString& text) override;
    CString GetName() const override { return m_text; }

    // Table values of a kind: letters drawn (empty for 0..2), palette command, width (0: keeps its
    // width), insertion undo name (0 for none) and the volume setting's default.
    static const char* LettersOf(std::int32_t kind);
    static UINT PaletteCommandOf(std::int32_t kind);
    static std::uint32_t WidthOf(std::int32_t kind);
    static UINT InsertTextOf(std::int32_t kind);
    static int DefaultVolumeOf(std::int32_t kind);
    // The volume a kind has before any setting was stored.
    static int FactoryVolumeOf(std::int32_t kind);
    void UpdateWidth();

    static CDynaSymbolChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::int32_t kind,
                                    std::uint32_t position);
    std::int32_t GetKind() const { return GetKindCode(); }
    std::int32_t GetVolume() const { return m_volume; }
    // Kept within 0..127.
    void SetVolume(std::int32_t volume);
    bool ChangeVolume(CUndoTransaction* transaction, std::int32_t volume);

    // List 0 (at end false): measures it is in force at the start of; list 1: at the end of.
    void AddMeasureRef(CMeasure* measure, int list);
    void RemoveMeasureRef(CMeasure* measure, int list);
    const vl::MeasureRefList& GetMeasureRefs(int list) const { return list ? m_ended : m_started; }
    // The vertical events that take their velocity from it; kept by CVerticalEventChunk::SetDynamicSymbol.
    void AddVerticalEvent(CVerticalEventChunk* event);
    void RemoveVerticalEvent(CVerticalEventChunk* event);
    const std::vector<CVerticalEventChunk*>& GetVerticalEvents() const { return m_events; }

private:
    vl::MeasureRefList m_started;
    vl::MeasureRefList m_ended;
    std::vector<CVerticalEventChunk*> m_events;
    CString m_text;
    std::int32_t m_volume = 0;
};
