/*
 * Makes changes of arpeggios undoable by naming each target through ids and finding it again at
 * execution. A constructor fills the locator from live objects; Execute resolves it and hands the
 * result to a static Apply, which does the work. Insert and delete are each other's inverse and
 * pass the locator and the arrow between them, while connect carries a second locator for the
 * lower arpeggio. The range and spread operations supply Apply and FindTarget here and leave
 * execution to their base.
 */
#include "elements/OpArpeggio.h"

#include "elements/ArpeggioChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/System.h"

namespace {

CArpeggioChunk* arpeggioAt(CScoreObject* object)
{
    return dynamic_cast<CArpeggioChunk*>(object);
}

// Gives null for a null arpeggio as well as for one without an event; COpArpeggioConnect::Apply
// relies on this to reject both cases with one test.
CMeasure* measureOf(const CArpeggioChunk* arpeggio)
{
    const CVerticalEventChunk* event = arpeggio ? arpeggio->GetVerticalEvent() : nullptr;
    return event ? event->GetMeasure() : nullptr;
}

} // namespace

COpArpeggioIns::COpArpeggioIns(CVerticalEventChunk* event, std::uint32_t id, std::int32_t arrow)
    : m_arrow(arrow)
{
    SetTargetFromMeasure(event->GetMeasure());
    SetTargetLevel(kElementLevel, event);
    // Only an id can be stored, as the arpeggio does not exist yet. Depth 1 therefore stops at the
    // event, where a deletion goes to 2 to reach the arpeggio.
    TargetIds()[kChildLevel] = id;
    SetDepth(1);
}

bool COpArpeggioIns::Apply(CVerticalEventChunk* event, std::uint32_t id, std::int32_t arrow)
{
    if (!event || id == 0 || event->GetArpeggio())
        return false;
    (new CArpeggioChunk(id, arrow))->AttachToVe(event);
    return true;
}

bool COpArpeggioIns::Execute()
{
    if (!ResolveMainTarget())
        return false;
    return Apply(dynamic_cast<CVerticalEventChunk*>(Target<CScoreObject>(kElementLevel)),
                 GetTargetIds()[kChildLevel], m_arrow);
}

COperation* COpArpeggioIns::CreateInverse() const
{
    auto* inverse = new COpArpeggioDel();
    CopyTargetTo(*inverse);
    inverse->SetDepth(2);
    inverse->Reset();
    inverse->m_arrow = m_arrow;
    return inverse;
}

COpArpeggioDel::COpArpeggioDel(CArpeggioChunk* arpeggio) : m_arrow(arpeggio->GetArrow())
{
    SetTargetFromMeasure(measureOf(arpeggio));
    SetTargetLevel(kElementLevel, arpeggio->GetVerticalEvent());
    SetTargetLevel(kChildLevel, arpeggio);
    SetDepth(2);
}

bool COpArpeggioDel::Apply(CArpeggioChunk* arpeggio)
{
    if (!arpeggio || !arpeggio->GetVerticalEvent())
        return false;
    arpeggio->DetachFromVe(true);
    return true;
}

bool COpArpeggioDel::Execute()
{
    return ResolveMainTarget() && Apply(arpeggioAt(Target<CScoreObject>(kChildLevel)));
}

COperation* COpArpeggioDel::CreateInverse() const
{
    auto* inverse = new COpArpeggioIns();
    CopyTargetTo(*inverse);
    // When this insertion runs the arpeggio is gone, so only its event may be resolved. The id
    // copied at the child level stays and names the new arpeggio, which lets other operations that
    // hold this id find it again.
    inverse->SetDepth(1);
    inverse->Reset();
    inverse->m_arrow = m_arrow;
    return inverse;
}

COpArpeggioChangePitches::COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t top,
                                                   std::int32_t bottom)
    : Base(0, {top, bottom}, {arpeggio->GetTop(), arpeggio->GetBottom()})
{
    SetTargetFromMeasure(measureOf(arpeggio));
    SetTargetLevel(kElementLevel, arpeggio->GetVerticalEvent());
    SetTargetLevel(kChildLevel, arpeggio);
    SetDepth(2);
}

bool COpArpeggioChangePitches::Apply(CArpeggioChunk* arpeggio, int,
                                     const std::pair<std::int32_t, std::int32_t>& range)
{
    arpeggio->SetPitchRange(range.first, range.second);
    return true;
}

CArpeggioChunk* COpArpeggioChangePitches::FindTarget()
{
    return arpeggioAt(Target<CScoreObject>(kChildLevel));
}

COpArpeggioProperty::COpArpeggioProperty(CArpeggioChunk* arpeggio, std::int32_t spread)
    : Base(0, spread, arpeggio->GetSpread())
{
    SetTargetFromMeasure(measureOf(arpeggio));
    SetTargetLevel(kElementLevel, arpeggio->GetVerticalEvent());
    SetTargetLevel(kChildLevel, arpeggio);
    SetDepth(2);
}

bool COpArpeggioProperty::Apply(CArpeggioChunk* arpeggio, int, std::int32_t spread)
{
    arpeggio->SetSpread(spread);
    return true;
}

CArpeggioChunk* COpArpeggioProperty::FindTarget()
{
    return arpeggioAt(Target<CScoreObject>(kChildLevel));
}

COpArpeggioConnect::COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect)
    : m_connect(connect)
{
    SetTargetFromMeasure(measureOf(upper));
    SetTargetLevel(kElementLevel, upper->GetVerticalEvent());
    SetTargetLevel(kChildLevel, upper);
    SetDepth(2);
    SetTargetFromMeasure(measureOf(lower), m_lowerIds, m_lowerPointers);
    m_lowerIds[kElementLevel] = lower->GetVerticalEvent() ? lower->GetVerticalEvent()->GetId() : 0;
    m_lowerIds[kChildLevel] = lower->GetId();
}

void COpArpeggioConnect::Reset()
{
    CScoreAtomOperation::Reset();
    // The second locator is this class's own, so its cached pointers are dropped here. The ids
    // stay, and the next Execute finds the lower arpeggio from them.
    m_lowerPointers = {};
}

bool COpArpeggioConnect::Apply(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect)
{
    const CMeasure* a = measureOf(upper);
    const CMeasure* b = measureOf(lower);
    if (!a || !b || upper == lower || a->GetSystem() != b->GetSystem() ||
        a->GetSystemManager() != b->GetSystemManager())
        return false;
    if (connect) {
        upper->Connect(lower, true);
    } else {
        // Each side is cut only if it still points at the other. If upper has meanwhile been
        // linked to a third arpeggio, that link survives, and just the lower one's link back to
        // upper goes.
        if (upper->GetLowerPartner() == lower)
            upper->Connect(nullptr, false);
        if (lower->GetUpperPartner() == upper)
            lower->SetUpperPartner(nullptr, false);
    }
    return true;
}

bool COpArpeggioConnect::Execute()
{
    // Both arpeggios must resolve before either is touched; the 2 is the same depth that the main
    // locator uses, event and then arpeggio.
    if (!ResolveMainTarget() || !ResolveTarget(GetScore(), m_lowerIds, m_lowerPointers, 2))
        return false;
    return Apply(arpeggioAt(Target<CScoreObject>(kChildLevel)), arpeggioAt(m_lowerPointers[kChildLevel]),
                 m_connect);
}

COperation* COpArpeggioConnect::CreateInverse() const
{
    auto* inverse = new COpArpeggioConnect();
    CopyTargetTo(*inverse);
    inverse->m_lowerIds = m_lowerIds;
    inverse->m_connect = !m_connect;
    inverse->Reset();
    return inverse;
}
