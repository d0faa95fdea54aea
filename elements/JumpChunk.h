#pragma once
// CJumpChunk: a navigation mark owned by a barline (D.C., D.S. with their targets, Fine, Segno, Coda, To
// Coda, repeat last measure), drawn next to its barline at an offset the user drags. The play order asks
// the barlines which kinds they carry.

#include "platform/core/Geometry.h"
#include "score/Chunk.h"

#include <cstdint>

class CBarlineChunk;
class CPart;

class CJumpChunk : public CChunk
{
public:
    enum Kind : std::int32_t {
        kDaCapoAlCoda = 1,
        kDalSegnoAlCoda = 2,
        kDaCapoAlFine = 3,
        kDaCapoAlSegno = 4,
        kFine = 5,
        kSegno = 6,
        kDalSegnoAlFine = 7,
        kCoda = 8,
        kToCoda = 9,
        kRepeatLastMeasure = 10,
        kDaCapo = 11,
        kDalSegno = 12,
    };
    static constexpr std::int32_t kKindCount = 13; // kinds index tables of this size
    static constexpr std::uint32_t kDefaultPositionWord = 0x08800E00;
    static constexpr UINT kInsertText = 44083;
    static constexpr UINT kDeleteText = 44084;
    static constexpr UINT kVisibilityText = 44115;

    CJumpChunk(std::uint32_t id, std::int32_t kind);
    // Leaves its barline's list first.
    ~CJumpChunk() override;

    // Body: kind byte, barline id, offset, position word, hidden byte; the barline id is the pending link.
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    // Keeps its barline only when the barline lists it; a symbol without one is dropped by the loader.
    void AfterLoad() override;
    void ResetLinkLists() override;
    // Written only by its barline, after the barline's record.
    bool WriteRecord(CScoreWriteStream& stream, bool markedOnly) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // Owned by its barline, which writes and frees it.
    bool HasOwner() const override { return m_barline != nullptr; }
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // The kind's text or sign at the area's reference x (the repeat-last kind draws nothing).
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // Position and visibility first, so that undoing the removal gives them back.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    bool PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override { return PaletteCommandOf(m_kind); }

    static UINT PaletteCommandOf(std::int32_t kind);
    // What the painter shows: a text, or null for the signs and for kind 10.
    static const char* TextOf(std::int32_t kind);
    static bool IsKnownKind(std::int32_t kind) { return kind >= 1 && kind < kKindCount; }

    void AttachToBarline(CBarlineChunk* barline);
    // Leaves its barline; deleted when asked.
    void DetachFromBarline(bool destroy);
    CBarlineChunk* GetBarline() const { return m_barline; }
    // The part of its barline, for the operations' locators.
    CPart* FindPart() const;
    void SetBarlineLinkId(std::uint32_t id);

    std::int32_t GetKind() const { return m_kind; }
    // Recognition turns a coda sign into a to-coda instruction on the same barline.
    void SetKind(std::int32_t kind) { m_kind = kind; }
    std::uint32_t GetPositionWord() const { return m_positionWord; }
    std::int32_t GetOffset() const { return m_offset; }
    void SetPositionDirect(std::uint32_t word, std::int32_t offset)
    {
        m_positionWord = word;
        m_offset = offset;
    }
    bool ChangeVisibility(CUndoTransaction* transaction, bool hidden);
    bool SetPosition(CUndoTransaction* transaction, std::uint32_t word, std::int32_t offset);
    // A copy of kind and hidden flag on another barline (position and offset at their defaults).
    CJumpChunk* CopyToBarline(CBarlineChunk* barline, CUndoTransaction* transaction) const;

    // The hit area for the barline's x, or false where the kind belongs to the other line: at a line
    // start the instructions of the line before, at a line end segno and coda.
    static bool HitRect(std::int32_t kind, LONG barlineX, std::int32_t offset, std::uint32_t word, LONG unit,
                        bool startsLine, bool endsLine, RECT& rect);
    // Adds its hit area to the row while the measures of a line are laid out.
    void PlaceHitArea(CHitAreaPool& pool, LONG x, CLineStaff& row, LONG unit, bool startsLine, bool endsLine);

private:
    CBarlineChunk* m_barline = nullptr;
    std::int32_t m_kind;
    std::uint32_t m_positionWord = kDefaultPositionWord;
    std::int32_t m_offset = 0;
};
