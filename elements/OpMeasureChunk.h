#pragma once
// The undoable changes of the elements a measure holds directly: insert one by tag under a given id,
// delete it, move it to another position, and hand it to another measure. The element lies at the
// locator's element level; insert and delete are each other's inverse under the same id.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>
#include <vector>

class CMeasureChunk;
class CUndoTransaction;
class CVerticalEventChunk;

namespace vl {

// The common frame of the operations that create an element of a measure by tag under a fixed id and
// of those that delete it again: position, tag and one word the kind needs for re-creation.
class MeasureChunkPresence : public CScoreAtomOperation
{
protected:
    // The element kinds a family creates; null for a tag outside its list.
    using Factory = CMeasureChunk* (*)(std::uint32_t tag, std::uint32_t id, std::uint32_t word);

    MeasureChunkPresence() = default;
    MeasureChunkPresence(CMeasure* measure, std::uint32_t tag, std::uint32_t position, std::uint32_t id,
                         std::uint32_t word);
    MeasureChunkPresence(CMeasureChunk* element, std::uint32_t word);

    // A new element at the position (placed before it is attached, so the measure files it in order).
    // False, nothing created, for a tag the factory does not answer or an id the measure holds.
    static bool Insert(Factory factory, std::uint32_t tag, std::uint32_t id, CMeasure* measure,
                       std::uint32_t position, std::uint32_t word);
    // The element leaves its measure and is deleted.
    static bool Remove(CMeasureChunk* element);
    bool ExecuteInsert(Factory factory);
    bool ExecuteRemove();
    // The partner of the other direction on the same target and values.
    template <class Partner> COperation* MakePartner(int depth) const
    {
        auto* partner = new Partner();
        CopyTargetTo(*partner);
        partner->SetDepth(depth);
        partner->Reset();
        partner->m_position = m_position;
        partner->m_tag = m_tag;
        partner->m_word = m_word;
        partner->m_follower = m_follower;
        return partner;
    }

    std::uint32_t m_position = 0;
    std::uint32_t m_tag = 0;
    std::uint32_t m_word = 0;
    // The element after this one at its position when it left, so that undo puts it back before it.
    std::uint32_t m_follower = 0;
};

} // namespace vl

// Vertical events and the measure's other elements that carry no kind of their own; the extra word is
// the datum a MIDI event element needs to be made again.
class COpMeasureChunkIns : public vl::MeasureChunkPresence
{
public:
    COpMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::uint32_t position, std::uint32_t id,
                       std::uint32_t extra);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(std::uint32_t tag, std::uint32_t id, CMeasure* measure, std::uint32_t position,
                      std::uint32_t extra);

private:
    friend class vl::MeasureChunkPresence;
    COpMeasureChunkIns() = default;
};

class COpMeasureChunkDel : public vl::MeasureChunkPresence
{
public:
    explicit COpMeasureChunkDel(CMeasureChunk* element);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CMeasureChunk* element);

private:
    friend class vl::MeasureChunkPresence;
    COpMeasureChunkDel() = default;
};

// The simple marks, made again with their kind word.
class COpSimpleMeasureChunkIns : public vl::MeasureChunkPresence
{
public:
    COpSimpleMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::uint32_t kind, std::uint32_t position,
                             std::uint32_t id);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CMeasure* measure, std::uint32_t tag, std::uint32_t kind, std::uint32_t id,
                      std::uint32_t position);

private:
    friend class vl::MeasureChunkPresence;
    COpSimpleMeasureChunkIns() = default;
};

class COpSimpleMeasureChunkDel : public vl::MeasureChunkPresence
{
public:
    // The element's kind word is kept for re-creation.
    COpSimpleMeasureChunkDel(CMeasureChunk* element, std::uint32_t kind);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class vl::MeasureChunkPresence;
    COpSimpleMeasureChunkDel() = default;
};

// Successive moves of one element in one step merge, so that a drag undoes at once.
class COpMeasureChunkMove : public CScoreAtomOperation
{
public:
    static constexpr std::int32_t kMergeKind = 1;

    COpMeasureChunkMove(CMeasureChunk* element, std::uint32_t position);

    bool Execute() override;
    COperation* CreateInverse() const override;
    bool CanMerge(const COperation& other) const override;
    void Merge(COperation* other) override;
    // Writes the position (at most the measure's end) and lets the measure sort, pitch and time again.
    static bool Apply(CMeasureChunk* element, std::uint32_t position);

    std::uint32_t GetPosition() const { return m_position; }

private:
    COpMeasureChunkMove() = default;

    std::uint32_t m_position = 0;
    std::uint32_t m_oldPosition = 0;
};

// The elements of one measure that a respacing moved, recorded as one operation once they stand at their
// new places: each element's place before its first move and after its last, in the order they first
// moved. Its first run finds them in place; undo puts them back in the reverse order.
class COpMeasureChunkMoves : public CScoreAtomOperation
{
public:
    struct Move
    {
        std::uint32_t id = 0;
        std::uint32_t from = 0;
        std::uint32_t to = 0;
    };

    COpMeasureChunkMoves(CMeasure* measure, std::vector<Move> moves);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpMeasureChunkMoves() = default;

    std::vector<Move> m_moves;
};

// The element keeps its id and position and changes its measure; the second locator names the new one.
class COpMeasureChunkChangeMeasure : public CScoreAtomOperation
{
public:
    COpMeasureChunkChangeMeasure(CMeasureChunk* element, CMeasure* measure);

    bool Execute() override;
    COperation* CreateInverse() const override;
    void Reset() override;
    static bool Apply(CMeasureChunk* element, CMeasure* measure);

private:
    COpMeasureChunkChangeMeasure() = default;

    Ids m_newIds{};
    Pointers m_newPointers{};
};

// A new vertical event at the position of the measure, recorded when the transaction keeps undo; null when
// it could not be made.
CVerticalEventChunk* InsertVerticalEvent(CUndoTransaction* transaction, CMeasure* measure,
                                         std::uint32_t position);
