#pragma once
// Undoable changes of a vertical event itself: its grace flag, one lyric entry and the order of its
// voice slots. The event lies at the locator's element level.

#include "elements/LyricEntry.h"
#include "elements/ValueOperation.h"

#include <array>
#include <cstdint>

class CVerticalEventChunk;

namespace vl {

class VerticalEventOperation : public CScoreAtomOperation
{
protected:
    VerticalEventOperation() = default;
    void SetTargetFrom(CVerticalEventChunk* event);
    CVerticalEventChunk* Resolve();
};

} // namespace vl

class COpVeGrace : public vl::ValueOperation<COpVeGrace, vl::VerticalEventOperation, CVerticalEventChunk, BYTE>
{
public:
    COpVeGrace() = default;
    COpVeGrace(CVerticalEventChunk* event, BYTE grace) { Init(event, 0, grace); }
    static bool Apply(CVerticalEventChunk& event, int, BYTE grace);
    static BYTE Read(const CVerticalEventChunk& event, int);
};

// The lyric entry of one verse (the key).
class COpVeLyric
    : public vl::ValueOperation<COpVeLyric, vl::VerticalEventOperation, CVerticalEventChunk, CLyricEntry>
{
public:
    COpVeLyric() = default;
    COpVeLyric(CVerticalEventChunk* event, int index, const CLyricEntry& entry) { Init(event, index, entry); }
    static bool Apply(CVerticalEventChunk& event, int index, const CLyricEntry& entry);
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
