#pragma once
// The undoable changes of the elements a measure holds directly: insert one by tag under a given id,
// delete it, move it to another position, and hand it to another measure. The element lies at the
// locator's element level; insert and delete are each other's inverse under the same id.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class CMeasureChunk;
class CUndoTransaction;
class CVerticalEventChunk;

class COpMeasureChunkIns : public CScoreAtomOperation
{
public:
    COpMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::uint32_t position, std::uint32_t id,
                       std::uint32_t extra);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // A new element of the tag with the id at the position (placed before it is attached, so the measure
    // files it in order). False, nothing created, for a tag no element kind answers or a taken id.
    static bool Apply(std::uint32_t tag, std::uint32_t id, CMeasure* measure, std::uint32_t position,
                      std::uint32_t extra);

private:
    friend class COpMeasureChunkDel;
    COpMeasureChunkIns() = default;

    std::uint32_t m_position = 0;
    std::uint32_t m_tag = 0;
    std::uint32_t m_extra = 0;
};

class COpMeasureChunkDel : public CScoreAtomOperation
{
public:
    explicit COpMeasureChunkDel(CMeasureChunk* element);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // The element leaves its measure and is deleted.
    static bool Apply(CMeasureChunk* element);

private:
    friend class COpMeasureChunkIns;
    COpMeasureChunkDel() = default;

    std::uint32_t m_position = 0;
    std::uint32_t m_tag = 0;
    std::uint32_t m_extra = 0;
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
