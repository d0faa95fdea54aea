#pragma once
// The undoable changes of the jump symbols on a barline: insert one of a kind under a given id, delete it,
// move it (successive moves of one drag merge) and show or hide it. The locator holds the part, the
// barline's id at the element level and the symbol's at the child level.

#include "elements/ScoreValueOperation.h"

#include <cstdint>

class CBarlineChunk;
class CJumpChunk;

namespace vl {

// Finds the barline through its part and the symbol among the barline's jumps.
class JumpLocator : public CScoreAtomOperation
{
protected:
    JumpLocator() = default;
    // The barline's part and id, and the symbol's id.
    void SetTarget(const CBarlineChunk& barline, std::uint32_t jumpId);
    CBarlineChunk* FindBarline();
    CJumpChunk* FindJump();
};

} // namespace vl

class COpJumpSymbolIns : public vl::JumpLocator
{
public:
    COpJumpSymbolIns(CBarlineChunk* barline, std::uint32_t id, std::int32_t kind);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // False, nothing made, for a null barline, id 0 or an id the barline already holds.
    static bool Apply(CBarlineChunk* barline, std::uint32_t id, std::int32_t kind);

private:
    friend class COpJumpSymbolDel;
    COpJumpSymbolIns() = default;
    std::int32_t m_kind = 0;
};

class COpJumpSymbolDel : public vl::JumpLocator
{
public:
    explicit COpJumpSymbolDel(CJumpChunk* jump);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CJumpChunk* jump);

private:
    friend class COpJumpSymbolIns;
    COpJumpSymbolDel() = default;
    std::int32_t m_kind = 0;
};

// The position word and the offset from the barline.
struct JumpPosition
{
    std::uint32_t word = 0;
    std::int32_t offset = 0;
    bool operator==(const JumpPosition&) const = default;
};

class COpJumpSymbolPos
    : public CScoreValueOperation<COpJumpSymbolPos, CJumpChunk, CScoreAtomOperation::kChildLevel,
                                  JumpPosition, vl::JumpLocator>
{
public:
    static constexpr std::int32_t kMergeKind = 6;

    COpJumpSymbolPos(CJumpChunk* jump, const JumpPosition& position);
    static bool Apply(CJumpChunk* jump, int, const JumpPosition& position);
    bool CanMerge(const COperation& other) const override;
    void Merge(COperation* other) override;

private:
    friend Base;
    COpJumpSymbolPos() = default;
    CJumpChunk* FindTarget() override { return FindJump(); }
};

class COpHideJumpSymbol : public CScoreValueOperation<COpHideJumpSymbol, CJumpChunk,
                                                      CScoreAtomOperation::kChildLevel, bool, vl::JumpLocator>
{
public:
    COpHideJumpSymbol(CJumpChunk* jump, bool hidden);
    static bool Apply(CJumpChunk* jump, int, bool hidden);

private:
    friend Base;
    COpHideJumpSymbol() = default;
    CJumpChunk* FindTarget() override { return FindJump(); }
};
