#pragma once
// Undoable changes of one value of a duration element (rest, stem or tablature stem). The element is
// found through its vertical event: the event at the locator's element level, the duration element as
// its contained object. Each class keeps the new and the old value; its inverse exchanges them.

#include "elements/ScoreAtomOperation.h"
#include "elements/ScoreValueOperation.h"

#include <cstdint>
#include <utility>

class CDurationChunk;
class CRestChunk;
class CUndoTransaction;
class CVerticalEventChunk;

namespace vl {

// The locator of a duration element.
class DurationElementOperation : public CScoreAtomOperation
{
protected:
    DurationElementOperation() = default;
    void SetTargetFrom(CDurationChunk* element);
    // The resolved element; null when any level of the locator has gone.
    CDurationChunk* Resolve();
    // The element of a resolved locator.
    CDurationChunk* FindElement() const;
};

// Records the operation when the transaction keeps undo; otherwise runs the same step unrecorded.
bool RunOperation(CUndoTransaction* transaction, COperation* operation);

template <class Derived, class Value>
class DurationValueOperation : public CScoreValueOperation<Derived, CDurationChunk, CScoreAtomOperation::kChildLevel,
                                                           Value, DurationElementOperation>
{
protected:
    using Base = DurationValueOperation;

    DurationValueOperation() = default;
    DurationValueOperation(CDurationChunk* element, int key, Value value)
        : CScoreValueOperation<Derived, CDurationChunk, CScoreAtomOperation::kChildLevel, Value,
                               DurationElementOperation>(key, std::move(value), Derived::Read(*element, key))
    {
        this->SetTargetFrom(element);
    }
    CDurationChunk* FindTarget() override { return this->FindElement(); }
};

} // namespace vl

// SetParam(index, value) of a duration element: 0 dots, 1 voice number, 2 duration code, 3 fermata, 4
// fermata percentage (the kinds add their own).
class COpStemParamChg : public vl::DurationValueOperation<COpStemParamChg, std::int32_t>
{
public:
    COpStemParamChg() = default;
    COpStemParamChg(CDurationChunk* element, int index, std::int32_t value) : Base(element, index, value) {}
    static bool Apply(CDurationChunk* element, int index, std::int32_t value);
    static std::int32_t Read(const CDurationChunk& element, int index);
};

class COpHideDurationChunk : public vl::DurationValueOperation<COpHideDurationChunk, BYTE>
{
public:
    COpHideDurationChunk() = default;
    COpHideDurationChunk(CDurationChunk* element, BYTE hidden) : Base(element, 0, hidden) {}
    static bool Apply(CDurationChunk* element, int, BYTE hidden);
    static BYTE Read(const CDurationChunk& element, int);
};

class COpDurationChunkPermanentVoice : public vl::DurationValueOperation<COpDurationChunkPermanentVoice, std::int32_t>
{
public:
    COpDurationChunkPermanentVoice() = default;
    COpDurationChunkPermanentVoice(CDurationChunk* element, std::int32_t voice) : Base(element, 0, voice) {}
    static bool Apply(CDurationChunk* element, int, std::int32_t voice);
    static std::int32_t Read(const CDurationChunk& element, int);
};

// The vertical event puts the element into the slot; an element already there takes the old slot.
class COpDurationChunkVoice : public vl::DurationValueOperation<COpDurationChunkVoice, std::int32_t>
{
public:
    COpDurationChunkVoice() = default;
    COpDurationChunkVoice(CDurationChunk* element, std::int32_t slot) : Base(element, 0, slot) {}
    static bool Apply(CDurationChunk* element, int, std::int32_t slot);
    static std::int32_t Read(const CDurationChunk& element, int);
};

// A rest's base pitch; consecutive changes of one rest (a drag) merge into one.
class COpRestBasePitch : public vl::DurationValueOperation<COpRestBasePitch, std::uint32_t>
{
public:
    static constexpr std::int32_t kMergeKind = 5;

    COpRestBasePitch() { SetMergeKind(kMergeKind); }
    COpRestBasePitch(CRestChunk* rest, std::uint32_t basePitch);
    static bool Apply(CDurationChunk* element, int, std::uint32_t basePitch);
    static std::uint32_t Read(const CDurationChunk& element, int);
    bool CanMerge(const COperation& other) const override;
    void Merge(COperation* other) override;
};

// Moves a rest or stem from its vertical event to another one, possibly in another measure. The
// destination is kept by ids as well and found again on every run.
class COpDurationChunkChangeVe : public vl::DurationElementOperation
{
public:
    COpDurationChunkChangeVe(CDurationChunk* element, CVerticalEventChunk* destination, std::int32_t slot);

    // When the destination refuses the element it goes back where it was: it is never left detached.
    bool Execute() override;
    COperation* CreateInverse() const override;
    void Reset() override;

private:
    COpDurationChunkChangeVe() = default;

    Ids m_destIds{};
    Pointers m_destPointers{};
    bool m_destResolved = false;
    std::int32_t m_newSlot = -1;
    std::int32_t m_oldSlot = -1;
};
