#pragma once
// The undoable clef edits: insert a clef into a measure, delete it, change its kind. Each finds its
// measure (and clef) by id and lets the staff derive the clefs in force again.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class CClefChunk;

class COpClefIns : public CScoreAtomOperation
{
public:
    COpClefIns(CMeasure* measure, std::uint32_t position, std::uint32_t id);

    // False when the measure already holds an element with the id.
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpClefDel;
    COpClefIns() = default;

    std::uint32_t m_position = 0;
    std::uint32_t m_follower = 0;
};

class COpClefDel : public CScoreAtomOperation
{
public:
    explicit COpClefDel(CClefChunk* clef);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpClefIns;
    COpClefDel() = default;

    std::uint32_t m_position = 0;
    // The element after the clef at its position when it left, so that undo puts it back before it.
    std::uint32_t m_follower = 0;
};

class COpClefChg : public CScoreAtomOperation
{
public:
    COpClefChg(CClefChunk* clef, std::int32_t kind);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpClefChg(const COpClefChg& other);

    std::int32_t m_kind;
    std::int32_t m_oldKind;
};
