#pragma once
// COpLongChunkEndCreate and COpLongChunkEndDel: a spanner's begin or end anchor comes into or leaves its
// measure, each the other's inverse under the same ids. The locator holds the measure, the anchor's id
// at the element level and its data's id at the level below; the data is looked for in the measure's
// staff first and then in every staff of the part. The data's pieces follow at once. A removed anchor
// comes back before the element that followed it at its position, so undo keeps the measure's order.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class CLongChunkData;
class CLongChunkEnd;

class COpLongChunkEndCreate : public CScoreAtomOperation
{
public:
    COpLongChunkEndCreate(CLongChunkData* data, CMeasure* measure, std::uint32_t tag, std::uint32_t id,
                          std::uint32_t position);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // False (nothing made) when the tag is no anchor tag of the data's kind or the measure already holds
    // an element with the id.
    static bool Apply(CLongChunkData* data, CMeasure* measure, std::uint32_t tag, std::uint32_t id,
                      std::uint32_t position);

private:
    COpLongChunkEndCreate() = default;
    friend class COpLongChunkEndDel;

    std::uint32_t m_tag = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_follower = 0;
};

class COpLongChunkEndDel : public CScoreAtomOperation
{
public:
    explicit COpLongChunkEndDel(CLongChunkEnd* anchor);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CLongChunkEnd* anchor);

private:
    COpLongChunkEndDel() = default;
    friend class COpLongChunkEndCreate;

    std::uint32_t m_tag = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_follower = 0;
};
