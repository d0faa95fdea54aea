#pragma once
// Slurs ("Legato"): CSlurChunkData runs between its begin and end anchors and covers every stem of its
// voice between them; CSlurChunk is its piece in one measure. Both come from pools, as a long score loads
// them by the thousand.

#include "elements/ArcChunk.h"
#include "platform/core/BlockPool.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CSlurChunkData;
class CStemChunk;
class CUndoTransaction;
class CVerticalEventChunk;

class CSlurChunk final : public CArcChunk, public vl::PoolAllocated<CSlurChunk>
{
public:
    static constexpr UINT kLegatoCommand = 16436;
    enum Handle { kBeginHeight = 0, kFirstControl = 1, kSecondControl = 2, kEndHeight = 3 };

    CSlurChunk(std::uint32_t id, CSlurChunkData* data);

    // The whole curve as one Bezier through the system, cut to this piece's area.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // From the piece's begin to its end, the outer ends reaching over by the slur's offsets.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // The four control points of the curve for a piece drawn over [left, right] at the line spacing;
    // for drawing, the controls stay between the ends.
    void CurvePoints(LONG left, LONG right, int size, bool forDrawing, int* xs, int* ys) const;

    // The first piece carries the begin and the first control handle, the last piece the second control
    // and the end handle.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // Ends change their height; controls keep a rise of at least one step and a distance of at least 0.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;
    UINT GetPaletteId(const CLayoutArea*) const override { return kLegatoCommand; }
    bool PassesFilter(const CLayoutArea* area, DWORD mask, UINT paletteId, DWORD flags) const override;

private:
    CSlurChunkData* Slur() const;
};

class CSlurChunkData final : public CArcChunkData, public vl::PoolAllocated<CSlurChunkData>
{
public:
    static constexpr std::uint32_t kDefaultHeight = 0x08800A00;
    static constexpr std::int32_t kDefaultControlX = 600;
    static constexpr std::int32_t kDefaultControlRise = 375;
    static constexpr std::uint8_t kExtendOff = 0x80;
    static constexpr std::uint8_t kDefaultExtend = 25;
    // The program setting that holds a new slur's extend byte.
    static constexpr unsigned kExtendSetting = 1027;

    explicit CSlurChunkData(std::uint32_t id);
    // Releases the covered stems.
    ~CSlurChunkData() override;

    // Heights without staff bits belong to the own staff.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // Pieces for the measures from the begin anchor's to the end anchor's, then the stems and the shape.
    void Rebuild() override;
    void Arrange() override;
    bool IsComplete() const override { return GetBeginAnchor() && GetEndAnchor(); }
    // One group "Delete legato": the values are recorded first so that undoing brings them back.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice >= 0 && voice < 4 ? voice : -1; }
    int GetBeginOffset(int size) const override { return -((size * 9) / 8 / 2); }
    int GetEndOffset(int size) const override { return (size * 9) / 8 / 4; }
    void OnVoiceChanged() override { CollectStems(); }
    // Its MIDI slur plays the heads of the covered stems.
    void RefreshMidiTwin() override;
    // The four points and the extend duration.
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;

    // A new slur with its two anchors in the staff of the begin measure; none when it could not be made.
    static CSlurChunkData* CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                         std::uint32_t beginPosition, CMeasure* endMeasure,
                                         std::uint32_t endPosition);

    std::uint32_t GetHeight(bool atBegin) const;
    void SetHeight(CUndoTransaction* transaction, bool atBegin, std::uint32_t height);
    void SetDirection(CUndoTransaction* transaction, bool above);
    bool IsBelow() const { return GetPoint(1).y < 0; }
    // Puts both ends two steps clear of the first and the last covered event, then adjusts the curve.
    void PlaceAroundNotes(CUndoTransaction* transaction, bool below);
    // Rises of at least three steps, the higher end's control following the slope.
    void AdjustCurvature(CUndoTransaction* transaction);
    // Once laid out, shapes the curve as an engraved slur of its length: the controls a quarter of the
    // length in from the ends, rising with the length (a long slur arches, a short one stays low); a
    // steeper rise that follows the slope is kept. Without an arranged piece nothing changes.
    void ShapeByLength(CUndoTransaction* transaction);
    void ChangePoint(CUndoTransaction* transaction, int index, Point point);
    void ChangeExtend(CUndoTransaction* transaction, int percent, bool on);

    virtual int GetExtendPercent() const { return m_extend & 0x7F; }
    virtual bool IsExtendOff() const { return (m_extend & kExtendOff) != 0; }
    virtual void SetExtendDuration(int percent, bool on);
    std::uint8_t GetExtendByte() const { return m_extend; }
    static std::uint8_t PackExtend(int percent, bool on)
    {
        return static_cast<std::uint8_t>((percent & 0x7F) | (on ? 0 : kExtendOff));
    }
    // One undo group "Slur properties".
    void ChangeExtendDuration(CUndoTransaction* transaction, int percent, bool on);

    // The stems' own add and remove operations call these.
    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    const std::vector<CStemChunk*>& GetStems() const { return m_stems; }
    CStemChunk* GetFirstStem() const { return m_stems.empty() ? nullptr : m_stems.front(); }
    bool StartsAt(const CVerticalEventChunk* event) const;
    bool EndsAt(const CVerticalEventChunk* event) const;
    int CountPositions() const;
    // Releases every covered stem and takes those of the slur's voice between the anchors.
    void CollectStems();

private:
    void ReleaseStems();

    std::vector<CStemChunk*> m_stems;
    std::int32_t m_voice = -1;
    std::uint8_t m_extend = kDefaultExtend;
    std::uint8_t m_stored = 0;
};
