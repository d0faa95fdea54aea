#pragma once
// CArpeggioChunk: the wavy line before a chord that spreads its notes. It belongs to one vertical event
// (which owns it) and covers a range of staff steps; a chord across staves is a chain of arpeggios, one
// per staff, linked as upper and lower partners, selected, drawn and deleted as one. Walks along a chain
// are bounded, so a damaged file cannot make them loop.

#include "platform/core/Geometry.h"
#include "score/Chunk.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMidiArpeggio;
class CNoteChunk;
class CVerticalEventChunk;

class CArpeggioChunk : public CChunk
{
public:
    static constexpr std::int32_t kUnsetTop = 0x7FFFFFFF;
    static constexpr UINT kPaletteCommand = 16556;
    static constexpr UINT kInsertText = 44118;
    static constexpr UINT kDeleteText = 44119;
    static constexpr UINT kPropertiesText = 44163;
    static constexpr unsigned kSpreadSetting = 1062;
    static constexpr std::uint8_t kDefaultSpread = 32;
    // Handles: the top end (extra word 0) and the bottom end (1) of the chain.
    static constexpr std::uint32_t kTopHandle = 0;
    static constexpr std::uint32_t kBottomHandle = 1;
    // No chain is longer than a part has staves; a longer walk meets a damaged ring.
    static constexpr int kMaxChain = 256;

    CArpeggioChunk(std::uint32_t id, std::int32_t arrow);
    // Its event and partners forget it.
    ~CArpeggioChunk() override;

    // Body: event id, upper and lower partner ids, arrow byte, top, bottom, spread byte.
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    void ResetLinkLists() override;
    // Drops partner links that are not mutual or point at itself, and links that close a ring.
    void AfterLoad() override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    bool HasOwner() const override { return m_event != nullptr; }
    // The whole chain is selected and deselected together.
    void Select() override;
    void Deselect() override;
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // The lowest arpeggio of a chain draws the whole wavy line, from the topmost one's area down to its
    // own; the others draw nothing.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // Deletes the whole chain; undo gives back links, ranges and spreads.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return kPaletteCommand; }

    static CArpeggioChunk* Create(CUndoTransaction* transaction, CVerticalEventChunk* event,
                                  std::int32_t arrow);
    void AttachToVe(CVerticalEventChunk* event);
    void DetachFromVe(bool destroy);
    CVerticalEventChunk* GetVerticalEvent() const { return m_event; }

    std::int32_t GetArrow() const { return m_arrow; }
    std::int32_t GetTop() const { return m_top; }
    std::int32_t GetBottom() const { return m_bottom; }
    std::uint8_t GetSpread() const { return m_spread; }
    CArpeggioChunk* GetUpperPartner() const { return m_upper; }
    CArpeggioChunk* GetLowerPartner() const { return m_lower; }

    void SetPitchRange(std::int32_t top, std::int32_t bottom);
    bool ChangePitches(CUndoTransaction* transaction, std::int32_t top, std::int32_t bottom);
    // On this arpeggio and every one of its chain.
    void SetSpread(std::int32_t value);
    bool ChangeProperty(CUndoTransaction* transaction, std::int32_t value);
    // Direct links; with both the old partner forgets this one and the new one links back.
    void Connect(CArpeggioChunk* lower, bool both);
    void SetUpperPartner(CArpeggioChunk* upper, bool both);
    bool ConnectTo(CUndoTransaction* transaction, CArpeggioChunk* lower);
    bool Disconnect(CUndoTransaction* transaction, CArpeggioChunk* partner);

    // The note heads of the event's stems inside the range; beyond an end that has a partner the
    // partner's side counts as covered.
    std::vector<CNoteChunk*> CollectNotes() const;
    // Room for the accidentals of the event's voices plus 2, over the partners in the directions asked.
    LONG GetChainOffset(bool up, bool down) const;
    // The hit area left of the chord: width 9u/8, shifted left by the chain's offset, from one step above
    // the top down to one step below the bottom (an unset range spans the chord's heads).
    RECT HitRect(LONG x, LONG unit) const;
    void AddHitArea(CHitAreaPool& pool, LONG x, LONG unit, CLineStaff& row);
    // The arpeggios of the chain from the topmost down (bounded).
    std::vector<CArpeggioChunk*> GetChain() const;

    // The performance group that spreads its chord, owned here: made while its measure has a MIDI twin
    // and given the twins of the heads in its range again whenever they, the range or the chain change.
    void MakeMidiTwin();
    void DropMidiTwin();
    CMidiArpeggio* GetMidiTwin() const { return m_midiTwin.get(); }

private:
    // The range's step bounds in the step form of note heads; an unset top spans the chord's heads.
    void GetStepRange(std::int64_t& top, std::int64_t& bottom) const;
    // The twins of the marks given (each once) take their notes again.
    static void refreshMidiTwins(std::initializer_list<CArpeggioChunk*> marks);

    std::int32_t m_arrow;
    CArpeggioChunk* m_upper = nullptr;
    CArpeggioChunk* m_lower = nullptr;
    CVerticalEventChunk* m_event = nullptr;
    std::int32_t m_top = kUnsetTop;
    std::int32_t m_bottom = 0;
    std::uint8_t m_spread = kDefaultSpread;
    std::unique_ptr<CMidiArpeggio> m_midiTwin;
};
