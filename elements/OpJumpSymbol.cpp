/*
 * Inserts, deletes, moves, shows and hides the jump symbols of a barline. The locator resolves the
 * part, then searches by id for the barline in the part's system manager and for the symbol on
 * that barline. Insertion and deletion make each other as inverses and pass on the symbol's id and
 * kind. Moving and hiding exchange a new and an old value instead.
 */
#include "elements/OpJumpSymbol.h"

#include "elements/BarlineChunk.h"
#include "elements/JumpChunk.h"
#include "score/Part.h"
#include "score/SystemManager.h"

void vl::JumpLocator::SetTarget(const CBarlineChunk& barline, std::uint32_t jumpId)
{
    SetTargetFromPart(barline.FindPart(), TargetIds(), TargetPointers());
    TargetIds()[kElementLevel] = barline.GetId();
    TargetIds()[kChildLevel] = jumpId;
}

CBarlineChunk* vl::JumpLocator::FindBarline()
{
    // Only the part comes from the general locator. The barline's id is read directly, because
    // barlines are found through the system manager and not through a measure.
    if (!ResolveMainTarget())
        return nullptr;
    auto* part = Target<CPart>(kPartLevel);
    return part ? part->GetSystemManager().FindBarlineById(GetTargetIds()[kElementLevel]) : nullptr;
}

CJumpChunk* vl::JumpLocator::FindJump()
{
    CBarlineChunk* barline = FindBarline();
    return barline ? dynamic_cast<CJumpChunk*>(barline->FindJumpById(GetTargetIds()[kChildLevel])) : nullptr;
}

COpJumpSymbolIns::COpJumpSymbolIns(CBarlineChunk* barline, std::uint32_t id, std::int32_t kind) : m_kind(kind)
{
    SetTarget(*barline, id);
}

bool COpJumpSymbolIns::Apply(CBarlineChunk* barline, std::uint32_t id, std::int32_t kind)
{
    // Refusing an id already in use keeps the later search by id unambiguous, which the deletion
    // relies on.
    if (!barline || id == 0 || barline->FindJumpById(id))
        return false;
    (new CJumpChunk(id, kind))->AttachToBarline(barline);
    return true;
}

bool COpJumpSymbolIns::Execute()
{
    return Apply(FindBarline(), GetTargetIds()[kChildLevel], m_kind);
}

COperation* COpJumpSymbolIns::CreateInverse() const
{
    auto* inverse = new COpJumpSymbolDel();
    CopyTargetTo(*inverse);
    inverse->Reset();
    inverse->m_kind = m_kind;
    return inverse;
}

COpJumpSymbolDel::COpJumpSymbolDel(CJumpChunk* jump) : m_kind(jump->GetKind())
{
    // A symbol on no barline has no place to record, so the locator is left unset.
    if (jump->GetBarline())
        SetTarget(*jump->GetBarline(), jump->GetId());
}

bool COpJumpSymbolDel::Apply(CJumpChunk* jump)
{
    // A failed search arrives here as null and ends the deletion with nothing changed.
    if (!jump || !jump->GetBarline())
        return false;
    jump->DetachFromBarline(true);
    return true;
}

bool COpJumpSymbolDel::Execute()
{
    return Apply(FindJump());
}

COperation* COpJumpSymbolDel::CreateInverse() const
{
    auto* inverse = new COpJumpSymbolIns();
    CopyTargetTo(*inverse);
    inverse->Reset();
    inverse->m_kind = m_kind;
    return inverse;
}

COpJumpSymbolPos::COpJumpSymbolPos(CJumpChunk* jump, const JumpPosition& position)
    : Base(0, position, JumpPosition{jump->GetPositionWord(), jump->GetOffset()})
{
    SetMergeKind(kMergeKind);
    if (jump->GetBarline())
        SetTarget(*jump->GetBarline(), jump->GetId());
}

bool COpJumpSymbolPos::Apply(CJumpChunk* jump, int, const JumpPosition& position)
{
    jump->SetPositionDirect(position.word, position.offset);
    return true;
}

bool COpJumpSymbolPos::CanMerge(const COperation& other) const
{
    const auto* later = dynamic_cast<const COpJumpSymbolPos*>(&other);
    // The later move must begin exactly where this one ends, in position word as well as offset.
    return later && IsSameTarget(*later) && later->m_oldValue == m_value;
}

void COpJumpSymbolPos::Merge(COperation* other)
{
    // The static cast relies on CanMerge having accepted the other operation. The old position
    // stays: with the same word, offsets 0 to 5 and 5 to 8 become 0 to 8, and one undo returns to
    // 0.
    m_value = static_cast<COpJumpSymbolPos*>(other)->m_value;
    delete other;
}

// Comparing with FALSE turns any nonzero flag into true, so the old state is a proper bool like
// the new one.
COpHideJumpSymbol::COpHideJumpSymbol(CJumpChunk* jump, bool hidden)
    : Base(0, hidden, jump->IsHidden() != FALSE)
{
    if (jump->GetBarline())
        SetTarget(*jump->GetBarline(), jump->GetId());
}

bool COpHideJumpSymbol::Apply(CJumpChunk* jump, int, bool hidden)
{
    jump->SetHidden(hidden);
    return true;
}
