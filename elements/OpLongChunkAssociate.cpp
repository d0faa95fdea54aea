/*
 * Joins an element to a spanner or parts the two, as operations that can run again after the
 * objects were rebuilt. The constructor turns the element into a locator of ids from its measure
 * downwards and remembers the spanner by id alone. Execute resolves that locator, looks the
 * spanner up in the staff it leads to and hands both to the derived class through ApplyTo. Each
 * class builds the other as its inverse.
 */
#include "elements/OpLongChunkAssociate.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"

namespace vl {

SpannerAssociationOperation::SpannerAssociationOperation(CLongChunkData* data, CScoreObject* element)
    : m_dataId(data ? data->GetId() : 0)
{
    // From the element up to its measure: a note head lies in a stem, a stem in a vertical event.
    int depth = 0;
    CScoreObject* inMeasure = nullptr;
    if (auto* note = dynamic_cast<CNoteBaseChunk*>(element)) {
        CDurationChunk* stem = note->GetOwner();
        SetTargetLevel(kGrandChildLevel, note);
        SetTargetLevel(kChildLevel, stem);
        SetTargetLevel(kElementLevel, stem ? stem->GetVerticalEvent() : nullptr);
        inMeasure = stem ? stem->GetVerticalEvent() : nullptr;
        // Depth counts the levels below the measure: vertical event, stem and note head make
        // three.
        depth = 3;
    } else if (auto* stem = dynamic_cast<CDurationChunk*>(element)) {
        SetTargetLevel(kChildLevel, stem);
        SetTargetLevel(kElementLevel, stem->GetVerticalEvent());
        inMeasure = stem->GetVerticalEvent();
        depth = 2;
    } else if (auto* chunk = dynamic_cast<CMeasureChunk*>(element)) {
        SetTargetLevel(kElementLevel, chunk);
        inMeasure = chunk;
        depth = 1;
    }
    // An element that hangs in no vertical event leaves this null, and the locator then gets no
    // measure.
    auto* chunk = dynamic_cast<CMeasureChunk*>(inMeasure);
    SetTargetFromMeasure(chunk ? chunk->GetMeasure() : nullptr);
    SetDepth(depth);
}

bool SpannerAssociationOperation::Execute()
{
    // Depth 0 is what the constructor leaves for a null element or one of a sort it does not
    // handle.
    if (GetDepth() == 0 || !ResolveMainTarget())
        return false;
    const auto* staff = Target<CStaff>(kStaffLevel);
    CLongChunkData* data = staff ? staff->FindSpannerById(m_dataId) : nullptr;
    // Depth selects the level that holds the element: a stem has depth 2, so it is taken from
    // kMeasureLevel + 2, where the constructor put it as kChildLevel.
    CScoreObject* element = Target<CScoreObject>(static_cast<Level>(kMeasureLevel + GetDepth()));
    return data && element && ApplyTo(data, element);
}

} // namespace vl

bool COpLongChunkAssociate::Apply(CLongChunkData* data, CScoreObject* element)
{
    return data && element && data->AddAssociated(element);
}

COperation* COpLongChunkAssociate::CreateInverse() const
{
    return MakeInverse<COpLongChunkDeassociate>();
}

bool COpLongChunkDeassociate::Apply(CLongChunkData* data, CScoreObject* element)
{
    return data && element && data->RemoveAssociated(element);
}

COperation* COpLongChunkDeassociate::CreateInverse() const
{
    return MakeInverse<COpLongChunkAssociate>();
}
