#pragma once
// The bases of the elements that a measure owns and places by a horizontal position from 0 at its start
// to 32768 at its end: CMeasureChunk; CMeasureSimplePosChunk with a packed vertical position and a stored
// hidden flag; CSimpleMeasureChunk, the simple symbols with a kind code.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "score/Chunk.h"

#include <cstdint>

class CMeasure;
class CScore;
class COperation;
class CStaff;

class CMeasureChunk : public CChunk
{
public:
    static constexpr std::uint32_t kMeasureEnd = 32768;
    // The edit handles every measure element answers: its place in the measure, the row's lyric line.
    static constexpr std::int32_t kPlaceHandle = 1, kLyricLineHandle = 8;

    CMeasureChunk(std::uint32_t tag, std::uint32_t id);

    void Read(CScoreReadStream& stream) override;
    bool IsMeasureChunk() const override { return true; }
    bool HasOwner() const override { return m_measure != nullptr; }
    // Three lists; list 0 always holds the owning measure's id.
    void ResetLinkLists() override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;

    virtual bool IsSpannerElement() const { return false; }
    // The spanner kinds whose pieces the selection treats as spanners.
    virtual bool IsSpannerTag() const;
    virtual void ClearHighlightMark() { Unhighlight(); }
    virtual void SetName(const CString&) {}
    virtual CString GetName() const { return CString(); }
    // How an element joins its measure: in place among the others, or appended as one of the objects of
    // a file being loaded, whose measure has made sure it is not listed yet and sorts its list once when
    // the loaded objects finish.
    enum class Join { kInPlace, kLoaded };
    // Makes the measure the owner and lets it insert the element; false when it already is the owner.
    virtual bool AttachToMeasure(CMeasure* measure, Join join = Join::kInPlace);
    // Clears the owner and lets the measure take the element out (deleting it when asked, collecting it
    // in removed when given); false when the measure is not the owner.
    virtual bool DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed);
    virtual void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) = 0;
    // Whether the element accepts a position; when not, suggested holds the one it would take.
    virtual bool AdjustPosition(std::uint32_t, std::uint32_t&) const { return true; }
    virtual void SetPosition(std::uint32_t position) { m_position = position; }
    virtual void NotifyVoices() {}
    virtual bool IsSelectedIn(DWORD) const { return IsSelected(); }
    // Texts and lyrics take their sizes from the context's DC (loaded scores keep none).
    virtual void MeasureTexts(CScoreDrawContext&) {}
    // Shows or hides the element as one undo step.
    bool ChangeVisibility(CUndoTransaction* transaction, bool hidden);
    // Hidden first, so that undoing the removal brings the element back as it was shown; directly when
    // the transaction keeps no undo.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    // The operation that removes the element so that its inverse can make it again.
    virtual COperation* NewDeleteOperation();
    // To another position of its measure, or into another measure at the same position; recorded when
    // the transaction keeps undo, else directly.
    bool MoveTo(CUndoTransaction* transaction, std::uint32_t position);
    bool ChangeMeasure(CUndoTransaction* transaction, CMeasure* measure);
    // Handle 1 takes the element to the dragged x of its measure, or to the place it offers instead;
    // handle 8 (a row's lyric line) sets the height of the row's first measure.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;
    // Brings this element and the other to one place of their measures: this one to the other's place
    // when it accepts it, else both to a place one of them offers and the other accepts. False, with
    // nothing moved, when there is none.
    bool AlignWith(CUndoTransaction* transaction, CMeasureChunk& other);
    bool ChangeUncommonName(CUndoTransaction* transaction, const CString& name);

    CMeasure* GetMeasure() const { return m_measure; }
    CStaff* GetStaff() const;
    // The score of the part whose grid holds the measure; null outside one.
    CScore* GetScore() const;
    // The x of the position in the owning system's inner width, from the system's left edge.
    LONG GetX() const;
    // Score order: the system's index in the high word, the position in the low word.
    std::uint64_t GetOrderKey() const;
    std::uint32_t GetPosition() const { return m_position; }
    // The element's time in its measure (0 without one).
    std::int32_t GetTimePosition() const;
    void SetMeasureLinkId(std::uint32_t id);
    std::uint32_t GetMeasureLinkId() const;

private:
    CMeasure* m_measure = nullptr;
    std::uint32_t m_position = 0;
};

class CMeasureSimplePosChunk : public CMeasureChunk
{
public:
    // Staff selector bits of a position word; an element without any belongs to its own staff.
    static constexpr std::uint32_t kStaffMask = 0x2F000000;
    static constexpr std::uint32_t kOwnStaff = 0x08000000;
    static constexpr std::int32_t kPositionHandle = 7;

    CMeasureSimplePosChunk(std::uint32_t tag, std::uint32_t id, std::uint32_t positionWord);

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // One handle (number 7) at the area's stored x and the element's position word.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // Handle 7 dragged to an x inside the measure and a position word: the element takes the height and
    // the place; past the measure's ends it goes into the staff's neighbouring measure, except at the
    // row's ends, where the place stays as dragged.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;

    std::uint32_t GetPositionWord() const { return m_positionWord; }
    void SetPositionWord(std::uint32_t word) { m_positionWord = word; }
    // Recorded when the transaction keeps undo, else directly.
    bool ChangePitchPosition(CUndoTransaction* transaction, std::uint32_t word);
    // The vertical position word is recorded first, so that undoing the removal puts the mark back where
    // it stood.
    bool Delete(CUndoTransaction* transaction, int flags) override;

private:
    std::uint32_t m_positionWord;
};

class CSimpleMeasureChunk : public CMeasureSimplePosChunk
{
public:
    CSimpleMeasureChunk(std::uint32_t tag, std::uint32_t id, std::uint32_t positionWord);

    void Read(CScoreReadStream& stream) override;
    void AfterLoad() override { FinishSymbol(); }
    bool IsSimpleSymbol() const override { return true; }
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // One area from half a unit before the element's x to its width in units after it, the extents in
    // staff steps above and below the position word; its reference x in the area's first word.
    void CreateHitAreas(CHitAreaPool& pool, LONG x, LONG width, CLineStaff& row) override;
    static RECT HitRect(LONG x, LONG unit, std::uint32_t widthFactor, std::uint32_t positionWord, int plus,
                        int minus);
    // A new symbol of the tag and kind at the position under a fresh id, recorded when the transaction
    // keeps undo; null when none of that class could be made.
    static CSimpleMeasureChunk* InsertInto(CUndoTransaction* transaction, CMeasure* measure,
                                           std::uint32_t tag, std::uint32_t position, std::uint32_t kind);

    // Staff steps that the hit area covers above and below the position word.
    virtual int GetExtentPlus() const { return 1; }
    virtual int GetExtentMinus() const { return 1; }
    // The symbol kind's own step after loading.
    virtual void FinishSymbol() = 0;
    // Made again with its kind code.
    COperation* NewDeleteOperation() override;
    // One undo step "Delete symbol".
    bool Delete(CUndoTransaction* transaction, int flags) override;

    std::uint16_t GetKindCode() const { return m_kindCode; }
    void SetKindCode(std::uint16_t kind) { m_kindCode = kind; }
    std::uint32_t GetHitWidthFactor() const { return m_hitWidthFactor; }

protected:
    void SetHitWidthFactor(std::uint32_t factor) { m_hitWidthFactor = factor; }

private:
    std::uint32_t m_hitWidthFactor = 2;
    std::uint16_t m_kindCode = 0;
};
