#pragma once
// Undoable changes of a vertical event itself: its grace flag, one lyric entry and the order of its
// voice slots. The event lies at the locator's element level.

#include "elements/LyricEntry.h"
#include "elements/ScoreValueOperation.h"

#include <array>
#include <cstdint>
#include <utility>

class CVerticalEventChunk;

namespace vl {

class VerticalEventOperation : public CScoreAtomOperation
{
protected:
    VerticalEventOperation() = default;
    void SetTargetFrom(CVerticalEventChunk* event);
    CVerticalEventChunk* Resolve();
    // The event of a resolved locator.
    CVerticalEventChunk* FindEvent() const;
};

template <class Derived, class Value>
class VerticalEventValueOperation
    : public CScoreValueOperation<Derived, CVerticalEventChunk, CScoreAtomOperation::kElementLevel, Value,
                                  VerticalEventOperation>
{
protected:
    using Base = VerticalEventValueOperation;

    VerticalEventValueOperation() = default;
    VerticalEventValueOperation(CVerticalEventChunk* event, int key, Value value)
        : CScoreValueOperation<Derived, CVerticalEventChunk, CScoreAtomOperation::kElementLevel, Value,
                               VerticalEventOperation>(key, std::move(value), Derived::Read(*event, key))
    {
        this->SetTargetFrom(event);
    }
    CVerticalEventChunk* FindTarget() override { return this->FindEvent(); }
};

} // namespace vl

class COpVeGrace : public vl::VerticalEventValueOperation<COpVeGrace, BYTE>
{
public:
    COpVeGrace() = default;
    COpVeGrace(CVerticalEventChunk* event, BYTE grace) : Base(event, 0, grace) {}
    static bool Apply(CVerticalEventChunk* event, int, BYTE grace);
    static BYTE Read(const CVerticalEventChunk& event, int);
};

// The lyric entry of one verse (the key).
class COpVeLyric : public vl::VerticalEventValueOperation<COpVeLyric, CLyricEntry>
{
public:
    COpVeLyric() = default;
    COpVeLyric(CVerticalEventChunk* event, int index, const CLyricEntry& entry) : Base(event, index, entry) {}
    static bool Apply(CVerticalEventChunk* event, int index, const CLyricEntry& entry);
    static CLyricEntry Read(const CVerticalEventChunk& event, int index);
};

// Slot i of the event receives what was in slot order[i]; the inverse applies the inverse permutation.
class COpVeReorderVoices : public vl::VerticalEventOperation
{
public:
    using Order = std::array<int, 4>;

    COpVeReorderVoices(CVerticalEventChunk* event, const Order& order);

    bool Execute() override;
    COperation* CreateInverse() const override;
    const Order& GetOrder() const { return m_order; }

private:
    COpVeReorderVoices() = default;

    Order m_order{0, 1, 2, 3};
};
