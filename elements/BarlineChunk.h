#pragma once
// CBarlineChunk: the bar line between two neighbouring systems of a part, shared by both: the end barline
// of the system on its left and the start barline of the one on its right. It carries its look, the
// alternative endings that begin or end there, the repeat count, a page-layout hint, the bar number of
// the measure that starts there and its jump symbols (which it owns). It lives while a system holds it.

#include "score/Chunk.h"

#include <cstdint>
#include <vector>

class CHitAreaPool;
class CLineStaff;
class CPart;
class CScoreObjectList;
class CSystem;

class CBarlineChunk : public CChunk
{
public:
    enum Kind : std::int32_t
    {
        kNoLine = 0,
        kSingle = 1,
        kDouble = 2,
        kFinal = 3,
        kLeftRepeat = 4,
        kRightRepeat = 5,
        kDoubleRepeat = 6,
        kLeftRepeatDouble = 7, // a double barline where it ends a line
        kLeftRepeatFinal = 8,  // a final barline where it ends a line
    };
    // Which system of the barline: the one ending at it (whose end barline it is) or starting at it.
    enum Side : int
    {
        kSystemBefore = 0,
        kSystemAfter = 1
    };
    enum Param : int
    {
        kParamKind = 0,
        kParamHidden = 1,
        kParamPageLayout = 2,
        kParamRepeatCount = 3
    };
    static constexpr std::uint8_t kDefaultRepeatCount = 2;
    static constexpr std::uint16_t kRepeatCountVersion = 518;
    // Palette commands: one per look; the three left repeats share one.
    static constexpr UINT kBarlineTool = 16456;
    static constexpr UINT kLastBarlineTool = 16461;
    static constexpr UINT kEndingStartTool = 16468;
    static constexpr UINT kEndingEndTool = 16469;

    // As the loader makes it: a single barline.
    explicit CBarlineChunk(std::uint32_t id);
    CBarlineChunk(std::uint32_t id, std::int32_t kind);
    // Destroys its jump symbols; systems still holding it forget it.
    ~CBarlineChunk() override;

    // The systems on both sides; a system and its barline always name each other.
    CSystem* GetSystemBefore() const { return m_before; }
    CSystem* GetSystemAfter() const { return m_after; }
    CSystem* GetSystem(int side) const { return side == kSystemBefore ? m_before : m_after; }
    // Side 0 makes it the system's end barline, side 1 its start barline; the barline the system had
    // there is released first.
    void AttachToSystem(CSystem* system, int side);
    // Both sides forget each other. Left without systems, the barline leaves its jump symbols and goes
    // into released, whose holder owns it and them from then on, or deletes itself (and them) without a
    // list.
    void ReleaseSystem(CSystem* system, CScoreObjectList* released);
    // Raw half of a link, for the system's setters; nothing is released.
    void LinkSystem(int side, CSystem* system);

    // The pending links that a record body would give (a system id of 0 is left unset).
    void SetLinkIds(std::uint32_t partId, std::uint32_t beforeId, std::uint32_t afterId);
    void AddJumpLinkId(std::uint32_t id);

    std::int32_t GetBarNumber() const { return m_barNumber; }
    void SetBarNumber(std::int32_t number) { m_barNumber = number; }
    std::int32_t GetKind() const { return m_kind; }
    std::uint32_t GetEndingMask() const { return m_endingMask; }
    bool IsEndingEnd() const { return m_endingEnd; }
    std::uint8_t GetRepeatCount() const { return m_repeatCount; }
    std::uint8_t GetPageLayoutMode() const { return m_pageLayout; }
    void SetEndingMask(std::uint32_t mask) { m_endingMask = mask; }
    void SetEndingEnd(bool end) { m_endingEnd = end; }
    bool BeginsRepeat() const;
    bool EndsRepeat() const;

    // 0 kind, 1 hidden, 2 page-layout mode, 3 repeat count; other indices read 0 and write nothing.
    std::int32_t GetParam(int index) const;
    void SetParamDirect(int index, std::int32_t value);
    // Changes through undoable operations when the transaction keeps undo and the barline is in a part,
    // else directly. Ending changes then derive the kind from the ending data.
    void SetParam(CUndoTransaction* transaction, int index, std::int32_t value);
    void SetAltRepeatNum(CUndoTransaction* transaction, std::uint32_t mask);
    void SetAltRepeatEnd(CUndoTransaction* transaction, bool end);
    void UpdateKindFromEnding(CUndoTransaction* transaction);
    // The kind that the ending data call for: between two endings a right repeat, a plain barline where
    // one begins, a final barline where the last one ends; otherwise the kind stays.
    std::int32_t KindFromEnding() const;
    // For a barline that closes an ending, the mask of that ending and its start barline; 0 otherwise.
    std::uint32_t GetClosedEndingMask(CBarlineChunk** found) const;
    // For a barline that begins an ending, the barline that closes it.
    CBarlineChunk* FindEndingEnd() const;
    // For a barline that begins an ending, the barline where its bracket stops: the one that closes it or
    // the next that begins another ending; null when neither follows.
    CBarlineChunk* FindEndingStop() const;
    // The barline before this one that begins an ending still open here, where this barline neither
    // closes it nor begins another; null otherwise.
    CBarlineChunk* FindOpenEndingBefore() const;
    // Two barlines become one: endings and end flags join, the larger repeat count wins, and the other's
    // jump symbols come over in order.
    void MergeFrom(CBarlineChunk& other);

    // Jump symbols, owned, in the order added.
    void AddJump(CChunk* jump);
    void RemoveJump(CChunk* jump);
    const std::vector<CChunk*>& GetJumps() const { return m_jumps; }
    CChunk* FindJumpById(std::uint32_t id) const;
    CChunk* FindJumpByKind(std::int32_t kind) const;
    bool HasJump(std::int32_t kind) const { return FindJumpByKind(kind) != nullptr; }
    // Sets flags[kind] to 1 for each jump symbol's kind (kinds outside 0..count-1 are passed over).
    void MarkJumpKinds(BYTE* flags, int count) const;
    // Each jump symbol adds its hit area for the barline's x in the row being laid out.
    void PlaceJumps(CHitAreaPool& pool, LONG x, CLineStaff& row, LONG unit, bool startsLine, bool endsLine);
    // Every jump symbol through its delete.
    void DeleteJumps(CUndoTransaction* transaction);
    // Removes the barline: the column after it joins the one before (jumps, ending and repeat count
    // dropped, the widths added). False when a column is missing on either side.
    bool MergeSystems(CUndoTransaction* transaction);
    // Kind, end flag, ending mask and a copy of each jump symbol go to the other barline.
    void CopyPropertiesTo(CBarlineChunk* other, CUndoTransaction* transaction) const;
    // The copy marks of the barline and its jump symbols.
    void ClearMarks();
    // The part of its systems, and whether changes are recorded (a part and a keeping transaction).
    CPart* FindPart() const;
    bool RecordsUndo(const CUndoTransaction* transaction) const;

    // The record; pending links: 0 system before and after, 1 part, 2 jump symbols.
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    // Keeps only the jump symbols that name it as their barline.
    void AfterLoad() override;
    void ResetLinkLists() override;
    // Held by a system, which releases it.
    bool HasOwner() const override { return m_before || m_after; }
    void AppendToList(CScoreObjectList& list) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    bool WriteDependents(CScoreWriteStream& stream, bool markedOnly) override;
    // Once per line, from the area of the line's last row: the barline through the line's rows, its bar
    // number and its ending. Areas marked 4 start the line, 8 end it, 64 hold a repeat start after the
    // line's clef and signatures.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // Area flags.
    static constexpr std::uint32_t kAreaStartsLine = 4, kAreaEndsLine = 8, kAreaLineArea = 32,
                                   kAreaRepeatStart = 64;
    bool PassesFilter(const CLayoutArea* area, DWORD mask, UINT tool, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea* area) const override;

private:
    std::uint32_t PendingId(int list, size_t index) const;
    // Walking back from the system before: the barline that begins the nearest ending, unless one that
    // closes an ending comes first.
    CBarlineChunk* FindEndingBeginBefore() const;
    // How far the bracket of the ending that begins at `begin` runs right of the area in its line: to the
    // barline where it stops, or to the line's end when that barline is in a later line.
    static LONG EndingBracketWidth(const CLayoutArea& area, const CBarlineChunk& begin);
    void TakeLoadedSystem(CSystem* system);

    CSystem* m_before = nullptr;
    CSystem* m_after = nullptr;
    std::int32_t m_barNumber = 0;
    std::int32_t m_kind = kSingle;
    std::uint32_t m_endingMask = 0;
    std::uint8_t m_repeatCount = kDefaultRepeatCount;
    bool m_endingEnd = false;
    std::uint8_t m_pageLayout = 0;
    std::vector<CChunk*> m_jumps;
};
