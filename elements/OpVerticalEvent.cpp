/*
 * Changes a vertical event's grace flag, a lyric entry or the order of its four voice slots. The
 * shared base class points the locator at the event and finds it again on execution. For the grace
 * flag and lyrics, Read supplies the old value at construction and Apply writes the new one.
 */
#include "elements/OpVerticalEvent.h"

#include "elements/VerticalEventChunk.h"

namespace vl {

// A null event gives a null target at both levels.
void VerticalEventOperation::SetTargetFrom(CVerticalEventChunk* event)
{
    SetTargetFromMeasure(event ? event->GetMeasure() : nullptr);
    SetTargetLevel(kElementLevel, event);
    SetDepth(1);
}

CVerticalEventChunk* VerticalEventOperation::Resolve()
{
    return ResolveMainTarget() ? FindEvent() : nullptr;
}

// Does not resolve anything itself, so the locator must be resolved first; an object of another
// type yields null.
CVerticalEventChunk* VerticalEventOperation::FindEvent() const
{
    return dynamic_cast<CVerticalEventChunk*>(Target<CScoreObject>(kElementLevel));
}

} // namespace vl

bool COpVeGrace::Apply(CVerticalEventChunk* event, int, BYTE grace)
{
    event->SetGrace(grace);
    return true;
}

BYTE COpVeGrace::Read(const CVerticalEventChunk& event, int)
{
    return event.GetGrace();
}

bool COpVeLyric::Apply(CVerticalEventChunk* event, int index, const CLyricEntry& entry)
{
    event->SetLyric(entry, index);
    return true;
}

CLyricEntry COpVeLyric::Read(const CVerticalEventChunk& event, int index)
{
    return event.GetLyric(index);
}

COpVeReorderVoices::COpVeReorderVoices(CVerticalEventChunk* event, const Order& order) : m_order(order)
{
    SetTargetFrom(event);
}

bool COpVeReorderVoices::Execute()
{
    CVerticalEventChunk* event = Resolve();
    return event && event->ApplyVoiceOrder(m_order);
}

// Inverts the permutation by noting for each source slot where it went: {2, 0, 1, 3} gives {1, 2,
// 0, 3}.
COperation* COpVeReorderVoices::CreateInverse() const
{
    auto* inverse = new COpVeReorderVoices();
    CopyTargetTo(*inverse);
    // Only a permutation was ever executed; anything else leaves the inverse at the identity.
    Order seen{-1, -1, -1, -1};
    for (int slot = 0; slot < 4; ++slot) {
        const int from = m_order[static_cast<size_t>(slot)];
        // The range test has to come first, as the value is then used as an index; an entry no
        // longer -1 means a duplicate source.
        if (from < 0 || from >= 4 || seen[static_cast<size_t>(from)] != -1)
            return inverse;
        seen[static_cast<size_t>(from)] = slot;
    }
    inverse->m_order = seen;
    return inverse;
}
