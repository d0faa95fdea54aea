#pragma once
// CTupletChunkData: a tuplet, "actual" elements played in the time of "normal" ones (3 in the time of 2 by
// default), with the label shown over the group, its voice (-1 all) and the heights of its bracket ends.
// It is a spanner with anchors (`tup[`, `tup]`): it covers every duration element of its voice between
// them, which each list the tuplet in turn (not owned), and one drawable piece per measure crossed.

#include "platform/core/String.h"
#include "score/LongChunk.h"

#include <cstdint>
#include <vector>

class CDurationChunk;
class CMeasure;

class CTupletChunkData : public CLongChunkData
{
public:
    static constexpr std::int32_t kDefaultActual = 3;
    static constexpr std::int32_t kDefaultNormal = 2;
    static constexpr std::uint32_t kDefaultBracket = 0x08801000;
    // File versions from which the record holds the bracket heights and the voice.
    static constexpr std::uint16_t kBracketVersion = 514;
    static constexpr std::uint16_t kVoiceVersion = 524;

    explicit CTupletChunkData(std::uint32_t id = 0);
    // Lets go of its elements (their measures are not timed again: see OnDestroy) and destroys its pieces.
    ~CTupletChunkData() override;

    // Lengths are divided by the actual count: a count outside 1..65535 (what the file can hold) is
    // refused and nothing changes.
    static bool IsValidCount(std::int64_t count) { return count >= 1 && count <= 0xFFFF; }
    // "2" for 2:3, "3" for 3:2, "4" for 4:3, "5" for 5:4, "6" for 6:4, "7" for 7:4, else "actual:normal".
    static CString DefaultLabel(std::int32_t actual, std::int32_t normal);

    // Body after the spanner data's: voice (from version 524), normal and actual counts, label, bracket
    // heights (from version 514). A count of 0 cannot divide a length: such a pair reads as 1:1.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // Pieces, then the covered elements, then the pieces' extents.
    void Rebuild() override;
    void Arrange() override;
    bool IsComplete() const override { return true; }
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CollectLinked(std::vector<CScoreObject*>& touched) override;
    CChunk* GetFirstElement() const override;
    CChunk* GetLastElement() const override;
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override;
    int GetEndOffset(int size) const override;
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;
    void OnVoiceChanged() override { CollectElements(); }

    // A tuplet with its anchors in the begin measure's staff: through undo operations when the
    // transaction keeps undo, else directly (ids from the transaction's or the grid's counter). Null when
    // the measures are not in one staff.
    static CTupletChunkData* CreateSpan(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                        std::uint32_t beginPosition, CMeasure* endMeasure,
                                        std::uint32_t endPosition);

    // False, nothing changed, for a count outside 1..65535.
    bool SetCounts(std::int32_t actual, std::int32_t normal);
    bool SetData(std::int32_t actual, std::int32_t normal, const CString& label);
    void ChangeData(CUndoTransaction* transaction, std::int32_t actual, std::int32_t normal, const CString& label);
    std::int32_t GetActual() const { return m_actual; }
    std::int32_t GetNormal() const { return m_normal; }
    CString GetLabel() const { return m_label; }
    // Recognition's count: label and counts by the table of 2..10; other counts change nothing.
    void SetFromCount(int count);
    // Index 0 the begin height, 1 the end height; others read 0 and change nothing.
    std::uint32_t GetBracketPosition(int index) const;
    void SetBracketPosition(int index, std::uint32_t height);
    void ChangeBracketPosition(CUndoTransaction* transaction, int index, std::uint32_t height);
    // Both ends clear of the elements: below them when the bracket lies low, else above.
    void PlaceBracket(CUndoTransaction* transaction);
    // Recognised tuplets, without undo: the voice of the element nearest the bracket, the ends moved onto
    // the beams the bracket begins or ends on, then the bracket placed.
    void FitToBeams();

    // Only CDurationChunk::AddTuplet and RemoveTuplet keep the two sides together.
    void AddElement(CDurationChunk* element);
    void RemoveElement(CDurationChunk* element);
    const std::vector<CDurationChunk*>& GetElements() const { return m_elements; }
    // Every element forgets the tuplet; their measures time their columns again.
    void ReleaseElements();
    // Takes every duration element of the voice (all four slots for -1) between the anchors.
    void CollectElements();
    // Two characters per element: 0x60 for a rest, 0x40 otherwise, plus the duration code; '0' plus the dots.
    CString GetRhythmSignature() const;
    static CString RhythmSignatureOf(const std::vector<CDurationChunk*>& elements);
    // The palette command of the counts: Duplet, Triplet ... Septuplet, else the custom group.
    UINT GetPaletteCommand() const;
    // Whether a palette command is one that inserts a tuplet.
    static bool IsPaletteCommand(UINT command);

    const std::vector<CLongChunk*>& GetPieces() const { return m_pieces; }
    // A piece being destroyed leaves the list.
    void ForgetPiece(const CLongChunk* piece);

private:
    // The elements' measures are timed again without the tuplet.
    void OnDestroy() override { ReleaseElements(); }
    void ForgetElements();
    void RetimeMeasures(const std::vector<CDurationChunk*>& elements) const;

    std::vector<CLongChunk*> m_pieces;
    std::vector<CDurationChunk*> m_elements;
    std::int32_t m_actual = kDefaultActual;
    std::int32_t m_normal = kDefaultNormal;
    CString m_label = "3";
    std::int32_t m_voice = -1;
    std::uint32_t m_bracket[2] = {kDefaultBracket, kDefaultBracket};
};
