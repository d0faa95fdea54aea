#pragma once
// COpLongChunkAssociate and COpLongChunkDeassociate: a spanner takes or lets go of one of the elements it
// joins (a note head of a tie or glissando, a stem of a beam or tremolo, a pedal step). The locator names
// the element: a note head below its stem and vertical event, a stem below its vertical event, a vertical
// event or pedal step in its measure; the data is found by its id in the element's staff.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class CLongChunkData;

namespace vl {

class SpannerAssociationOperation : public CScoreAtomOperation
{
public:
    bool Execute() override;

protected:
    SpannerAssociationOperation() = default;
    SpannerAssociationOperation(CLongChunkData* data, CScoreObject* element);
    // The inverse: the other class of the pair, same locator and data.
    template <class Other> COperation* MakeInverse() const
    {
        auto* inverse = new Other();
        CopyTargetTo(*inverse);
        inverse->m_dataId = m_dataId;
        inverse->Reset();
        return inverse;
    }
    virtual bool ApplyTo(CLongChunkData* data, CScoreObject* element) const = 0;

private:
    std::uint32_t m_dataId = 0;
};

} // namespace vl

class COpLongChunkAssociate : public vl::SpannerAssociationOperation
{
public:
    COpLongChunkAssociate(CLongChunkData* data, CScoreObject* element) : SpannerAssociationOperation(data, element) {}
    COperation* CreateInverse() const override;
    // False for a kind without associated elements of the element's sort.
    static bool Apply(CLongChunkData* data, CScoreObject* element);

private:
    friend class vl::SpannerAssociationOperation;
    COpLongChunkAssociate() = default;
    bool ApplyTo(CLongChunkData* data, CScoreObject* element) const override { return Apply(data, element); }
};

class COpLongChunkDeassociate : public vl::SpannerAssociationOperation
{
public:
    COpLongChunkDeassociate(CLongChunkData* data, CScoreObject* element)
        : SpannerAssociationOperation(data, element)
    {
    }
    COperation* CreateInverse() const override;
    static bool Apply(CLongChunkData* data, CScoreObject* element);

private:
    friend class vl::SpannerAssociationOperation;
    COpLongChunkDeassociate() = default;
    bool ApplyTo(CLongChunkData* data, CScoreObject* element) const override { return Apply(data, element); }
};
