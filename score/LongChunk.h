#pragma once
// The spanner bases. CLongChunkData is the one object of a spanner that the score file stores, kept in
// its staff's spanner list with its begin and end anchors (CLongChunkEnd, measure elements). CLongChunk is
// a drawable piece, one per stretch of a line that the spanner covers; pieces are rebuilt from the data
// and never stored.

#include "platform/core/String.h"
#include "score/MeasureChunk.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class CLongChunkData;
class CLineStaff;
class CLongChunkEnd;
class CMidiSyncObject;
class CMeasure;
class CStaff;
class CUndoTransaction;
class CVerticalEventChunk;

class CLongChunk : public CMeasureChunk
{
public:
    static constexpr std::int32_t kBeginHandle = 5;
    static constexpr std::int32_t kEndHandle = 6;

    CLongChunk(std::uint32_t tag, std::uint32_t id);

    void Read(CScoreReadStream&) override {}
    // A spanner is hidden or shown as a whole.
    BOOL IsHidden() const override;
    void SetHidden(BOOL hidden) override;
    std::uint32_t GetReferenceId() const override;
    // Handles at the area's left edge on the first piece and at its right edge on the last.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // A dragged handle goes to the data's MoveHandle at x less the offset the handle keeps.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;
    bool WriteRecord(CScoreWriteStream&, bool) override { return true; }
    bool IsSpannerElement() const override { return true; }

    virtual CLongChunkData* GetData() const = 0;
    virtual bool IsBegin() const = 0;
    virtual bool IsEnd() const = 0;
    virtual std::uint32_t GetVerticalPosition() const = 0;
    virtual CLongChunkData* GetOffsetsData() const = 0;

    int GetBeginOffset(int size) const;
    int GetEndOffset(int size) const;
    // The piece's ends; inner ends of a spanner that crosses lines reach over by the data's offsets.
    LONG GetBeginX(int size) const;
    LONG GetEndX(int size) const;
    void SetExtent(LONG beginX, LONG endX)
    {
        m_beginX = beginX;
        m_endX = endX;
    }
    LONG GetExtentBegin() const { return m_beginX; }
    LONG GetExtentEnd() const { return m_endX; }
    // The summed widths of the spanner's pieces before and after this one.
    LONG GetLengthBefore() const { return m_lengthBefore; }
    LONG GetLengthAfter() const { return m_lengthAfter; }
    void SetLengths(LONG before, LONG after)
    {
        m_lengthBefore = before;
        m_lengthAfter = after;
    }

private:
    LONG m_beginX = 0;
    LONG m_endX = 0;
    LONG m_lengthBefore = 0;
    LONG m_lengthAfter = 0;
};

class CLongChunkData : public CScoreObject
{
public:
    CLongChunkData(std::uint32_t tag, std::uint32_t id);
    // Leaves its staff and clears its anchors' back pointers.
    ~CLongChunkData() override;

    // Whether the tag is one of the thirteen spanner data tags.
    static bool IsDataTag(std::uint32_t tag);

    BOOL SetShownSelected(BOOL shown) override;
    BOOL UpdateShownSelected() override;
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    bool HasOwner() const override { return m_staff != nullptr; }

    virtual BOOL IsHidden() const { return m_hidden; }
    virtual void SetHidden(BOOL hidden) { m_hidden = hidden ? 1 : 0; }
    // Makes the drawable pieces agree with the anchors or the associated elements.
    virtual void Rebuild() = 0;
    // Extents of the pieces and the spanner's shape.
    virtual void Arrange() = 0;
    virtual bool IsComplete() const = 0;
    // Stores an anchor of this kind as begin ('[') or end (']') and points it back here.
    virtual void AttachAnchor(CLongChunkEnd* anchor);
    virtual void DetachAnchor(CLongChunkEnd* anchor);
    // The kind's variant, passed again when the data is re-created.
    virtual std::int32_t GetVariant() const { return 0; }
    virtual void SetVariant(std::int32_t) {}
    virtual std::int32_t GetAccidental() const { return 0; }
    virtual bool Delete(CUndoTransaction* transaction, int flag) = 0;
    // Appends the drawable pieces, which go with the data.
    virtual void CollectLinked(std::vector<CScoreObject*>& touched) = 0;
    virtual CChunk* GetFirstElement() const = 0;
    virtual CChunk* GetLastElement() const = 0;
    // List 0 holds the staff id, list 1 the begin and end anchor ids, list 2 the associated elements.
    virtual void ResetLinkLists();
    virtual bool WriteRecord(CScoreWriteStream& stream);
    virtual void WriteBody(CScoreWriteStream& stream, bool markedOnly) const;
    virtual void OnAnchorMoved(CUndoTransaction*) {}
    virtual bool IsLineSpanner() const { return false; }
    // A dragged handle of a piece; the handle number's bits say what follows the pointer: the base pitch
    // takes y, then the end anchor (else the begin anchor) is dragged to x in the row.
    static constexpr std::int32_t kMovesBegin = 1, kMovesEnd = 2, kMovesBasePitch = 4;
    virtual void MoveHandle(std::int32_t handle, LONG x, LONG y, const CLineStaff* row,
                            CUndoTransaction* transaction);
    virtual std::uint32_t GetBasePitchEx() const { return 0; }
    virtual void SetBasePitchEx(std::uint32_t) {}
    void ChangeBasePitchEx(CUndoTransaction* transaction, std::uint32_t value);
    virtual std::int32_t GetProperty(int index) const { return index == 0 ? GetProperty0() : 0; }
    virtual void SetProperty(int index, std::int32_t value)
    {
        if (index == 0)
            SetProperty0(value);
    }
    virtual bool IsHairpin() const { return false; }
    virtual std::int32_t GetProperty0() const { return 0; }
    virtual void SetProperty0(std::int32_t) {}
    void ChangeProperty(CUndoTransaction* transaction, int index, std::int32_t value);
    void ChangeProperty0(CUndoTransaction* transaction, std::int32_t value) { ChangeProperty(transaction, 0, value); }
    // The voice the spanner belongs to; -1 for all.
    virtual int GetVoice() const { return -1; }
    virtual void SetVoice(int) {}
    void ChangeVoice(CUndoTransaction* transaction, int voice);
    // How far the drawing reaches before the begin and after the end, for a line spacing.
    virtual int GetBeginOffset(int) const { return 0; }
    virtual int GetEndOffset(int) const { return 0; }
    // Shows the spanner selected when its voice is any (-1) or one of the given ones.
    virtual void MarkByVoices(const int* voices, int count);
    // Copies another spanner's values of the same kind through undo operations.
    virtual void CopyFrom(CUndoTransaction*, const CLongChunkData&) {}
    virtual void OnVoiceChanged() {}
    virtual void RefreshMidiTwin() {}
    // The MIDI group made for the spanner becomes its twin and is deleted with it.
    void AdoptMidiTwin(CMidiSyncObject* twin);
    virtual void HighlightElements(bool) {}
    // The user's own text for the line, kept by the kinds that show one.
    virtual void SetUncommonName(const CString&) {}
    virtual CString GetUncommonName() const { return CString(); }
    bool HasUncommonName() const { return !GetUncommonName().IsEmpty(); }
    void ChangeUncommonName(CUndoTransaction* transaction, const CString& text);
    virtual bool IsValid() const { return true; }
    // The elements that the kinds with associated elements (stems, note heads, pedal steps) hold; false
    // for the other kinds and for an element of the wrong sort.
    virtual bool AddAssociated(CScoreObject*) { return false; }
    virtual bool RemoveAssociated(CScoreObject*) { return false; }

    // One undo group "Change chunk visibility" when the transaction keeps undo, else directly.
    void ChangeVisibility(CUndoTransaction* transaction, bool hidden);
    // Through an undo operation when the transaction keeps undo, else directly; false when the kind has
    // no associated elements of that sort.
    bool AssociateChunk(CUndoTransaction* transaction, CScoreObject* element);
    bool DeassociateChunk(CUndoTransaction* transaction, CScoreObject* element);
    bool IsOnTablatureStaff() const;
    // Without undo: the pieces go into touched (when given), the data leaves its staff, its own address
    // is appended to touched, and it is deleted.
    void Destroy(std::vector<CScoreObject*>* touched);
    // After measures moved between staves: a spanner whose anchors lie in another staff is re-created
    // there, one whose anchors lie in two staves is deleted.
    virtual void MoveToAnchorStaff(CUndoTransaction* transaction);

    // Pending links set one at a time by the reader of older files.
    void SetAnchorLinkIds(std::uint32_t beginId, std::uint32_t endId);
    int GetLinkId2Count() const;

    // Moves the spanner into a staff's list (and out of the previous one's).
    void SetStaff(CStaff* staff);
    CStaff* GetStaff() const { return m_staff; }
    CLongChunkEnd* GetBeginAnchor() const { return m_begin; }
    CLongChunkEnd* GetEndAnchor() const { return m_end; }

    // The measures of the staff from the begin anchor's to the end anchor's; none unless both anchors lie
    // in the data's staff, the end not before the begin. A view of the staff's slots, with no list made
    // for it: an empty slot shows as null, and it holds until the staff's slots change.
    std::span<CMeasure* const> GetCrossedMeasures() const;
    // The same from any first to any last measure of the data's staff (the kinds that hang on elements).
    std::span<CMeasure* const> GetMeasuresBetween(const CMeasure* first, const CMeasure* last) const;
    // The vertical events of the pieces' measures from the begin anchor to the end anchor, in score order;
    // none unless both anchors exist and differ.
    std::vector<CVerticalEventChunk*> GetEventsBetweenAnchors(const std::vector<CLongChunk*>& pieces) const;

    // New data of the tag and variant in the staff of the begin measure with its two anchors (tag stem
    // with '[' and ']'); none when it could not be made.
    static CLongChunkData* CreateAnchoredInStaff(CUndoTransaction* transaction, std::uint32_t tag,
                                                 std::int32_t variant, CMeasure* beginMeasure,
                                                 std::uint32_t beginPosition, CMeasure* endMeasure,
                                                 std::uint32_t endPosition);

protected:
    // One piece per measure of the staff from the begin anchor's measure to the end anchor's: pieces of
    // measures still crossed are kept, new ones made by make(id) with ids from the staff's counter and
    // attached, the others detached and destroyed.
    void RebuildAnchoredPieces(std::vector<CLongChunk*>& pieces,
                               const std::function<CLongChunk*(std::uint32_t id)>& make);
    // One piece per measure of the list (empty slots have none), kept, made or destroyed in the same way.
    void RebuildPiecesOver(std::span<CMeasure* const> crossed, std::vector<CLongChunk*>& pieces,
                           const std::function<CLongChunk*(std::uint32_t id)>& make);
    // Every piece spans its measure's system; the first starts at beginX, the last ends at endX; the
    // lengths before and after each piece are summed. Returns the total length, at least 1.
    static LONG ArrangePieces(const std::vector<CLongChunk*>& pieces, LONG beginX, LONG endX);
    // Delete without undo for the kinds whose anchors go with the data: both anchors leave their
    // measures, then the data is destroyed.
    void DestroyWithAnchors();
    // Each existing anchor goes: through an operation when the transaction keeps undo, else directly.
    void DeleteAnchors(CUndoTransaction* transaction);
    // Detaches every piece from its measure and deletes it (or hands it to touched).
    static void DestroyPieces(std::vector<CLongChunk*>& pieces, std::vector<CScoreObject*>* touched);

private:
    std::unique_ptr<CMidiSyncObject> m_midiTwin;
    // Destroy's first step, while the score around the data is whole (destructors run in teardown too).
    virtual void OnDestroy() {}

    CLongChunkEnd* m_begin = nullptr;
    CLongChunkEnd* m_end = nullptr;
    CStaff* m_staff = nullptr;
    BYTE m_hidden = 0;
};
