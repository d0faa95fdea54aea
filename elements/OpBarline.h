#pragma once
// The undoable values of a barline: a parameter (kind, hidden, page-layout mode, repeat count), the mask
// of the endings that begin there and whether an ending ends there. A barline is found through its part
// and its id.

#include "elements/ScoreValueOperation.h"

#include <cstdint>

class CBarlineChunk;

template <class Derived, class Value>
class CBarlineValueOperation
    : public CScoreValueOperation<Derived, CBarlineChunk, CScoreAtomOperation::kElementLevel, Value>
{
protected:
    using Frame = CScoreValueOperation<Derived, CBarlineChunk, CScoreAtomOperation::kElementLevel, Value>;

    CBarlineValueOperation() = default;
    CBarlineValueOperation(CBarlineChunk* barline, int key, Value value, Value oldValue);
    CBarlineChunk* FindTarget() override;
};

class COpBarlineParam : public CBarlineValueOperation<COpBarlineParam, std::int32_t>
{
public:
    COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value);
    static bool Apply(CBarlineChunk* barline, int index, std::int32_t value);

private:
    friend Frame;
    COpBarlineParam() = default;
};

class COpBarlineAltRepeatNum : public CBarlineValueOperation<COpBarlineAltRepeatNum, std::uint32_t>
{
public:
    COpBarlineAltRepeatNum(CBarlineChunk* barline, std::uint32_t mask);
    static bool Apply(CBarlineChunk* barline, int, std::uint32_t mask);

private:
    friend Frame;
    COpBarlineAltRepeatNum() = default;
};

class COpBarlineAltRepeatEnd : public CBarlineValueOperation<COpBarlineAltRepeatEnd, bool>
{
public:
    COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool end);
    static bool Apply(CBarlineChunk* barline, int, bool end);

private:
    friend Frame;
    COpBarlineAltRepeatEnd() = default;
};
