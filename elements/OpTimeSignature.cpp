/*
 * Inserts, deletes, changes and hides time signatures by way of the system where they begin. The
 * operations look the time signature up again through that system on execution instead of relying
 * on a stored pointer, so they still work after undo has re-created the object. Insertion and
 * deletion move a run of systems between neighbouring time signatures, while the other two alter
 * values in place and swap old with new for their inverse.
 */
#include "elements/OpTimeSignature.h"

#include "elements/TimeSignatureChunk.h"
#include "score/System.h"

#include <vector>

namespace {

// The time signature that the operation's system has in force and that begins there.
CTimeSignatureChunk* beginningAt(CSystem* system)
{
    // A system that merely continues an earlier time signature yields null, so deleting, changing
    // and hiding fail there, whereas inserting can proceed.
    return system && system->HasOwnTimeSignature() ? system->GetTimeSignature() : nullptr;
}

} // namespace

// The element level receives only the id, as the time signature is created in Execute; an id of 0
// is refused there.
COpTimeSignatureIns::COpTimeSignatureIns(CSystem* system, std::uint32_t id)
{
    SetTargetFromSystem(system, true);
    TargetIds()[kElementLevel] = id;
}

bool COpTimeSignatureIns::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* system = Target<CSystem>(kSystemLevel);
    const std::uint32_t id = GetTargetIds()[kElementLevel];
    // Taking every system from a time signature that begins here would leave it governing nothing.
    if (!system || id == 0 || beginningAt(system))
        return false;
    auto* timeSignature = new CTimeSignatureChunk(id);
    CTimeSignatureChunk* old = system->GetTimeSignature();
    // The run ends at the first system under a different time signature. If A governs systems 1 to
    // 4 and B starts at 5, inserting at 3 moves 3 and 4 and leaves 5 alone. With no old time
    // signature, the run covers the following systems that have none either.
    for (CSystem* next = system; next && next->GetTimeSignature() == old; next = next->GetNextSystem()) {
        if (old)
            old->RemoveSystem(next, false);
        timeSignature->AddSystem(next, true);
    }
    return true;
}

// The copied locator still holds the id at the element level, which lets the deletion recognise
// the time signature this insertion made.
COperation* COpTimeSignatureIns::CreateInverse() const
{
    auto* inverse = new COpTimeSignatureDel();
    CopyTargetTo(*inverse);
    inverse->Reset();
    return inverse;
}

COpTimeSignatureDel::COpTimeSignatureDel(CTimeSignatureChunk* timeSignature)
{
    SetTargetFromSystem(timeSignature->GetFirstSystem(), true);
    SetTargetLevel(kElementLevel, timeSignature);
}

bool COpTimeSignatureDel::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CTimeSignatureChunk* timeSignature = beginningAt(Target<CSystem>(kSystemLevel));
    // The id must match too, so that a different time signature now beginning at the same system
    // is not deleted by mistake.
    if (!timeSignature || timeSignature->GetId() != GetTargetIds()[kElementLevel])
        return false;
    // Looked up before the loop, while the time signature still exists and still has a first
    // system. At the start of the piece there is no system before, and the systems end up with no
    // time signature.
    CSystem* before = timeSignature->GetFirstSystem()->GetPreviousSystem();
    CTimeSignatureChunk* previous = before ? before->GetTimeSignature() : nullptr;
    // The last system to leave deletes the time signature.
    const std::vector<CSystem*> systems = timeSignature->GetSystems();
    // Walks a copy, because each removal changes the time signature's own list and the last one
    // frees it; it must not be used after the loop.
    for (CSystem* system : systems) {
        timeSignature->RemoveSystem(system, true);
        if (previous)
            previous->AddSystem(system, true);
    }
    return true;
}

COperation* COpTimeSignatureDel::CreateInverse() const
{
    auto* inverse = new COpTimeSignatureIns();
    CopyTargetTo(*inverse);
    inverse->Reset();
    return inverse;
}

// Any nonzero courtesy is stored as 1. The old values are read now, before Execute overwrites
// them.
COpTimeSignatureChg::COpTimeSignatureChg(CTimeSignatureChunk* timeSignature, std::uint32_t numerator,
                                         std::uint32_t denominator, std::uint8_t courtesy)
    : m_numerator(numerator), m_denominator(denominator), m_courtesy(courtesy ? 1 : 0),
      m_oldNumerator(timeSignature->GetNumerator()), m_oldDenominator(timeSignature->GetDenominator()),
      m_oldCourtesy(timeSignature->GetCourtesy())
{
    SetTargetFromSystem(timeSignature->GetFirstSystem(), true);
    SetTargetLevel(kElementLevel, timeSignature);
}

// Builds the inverse, not a duplicate: a change from 4/4 to 3/4 becomes one from 3/4 to 4/4. The
// base starts afresh and only the target is taken over.
COpTimeSignatureChg::COpTimeSignatureChg(const COpTimeSignatureChg& other)
    : CScoreAtomOperation(), m_numerator(other.m_oldNumerator), m_denominator(other.m_oldDenominator),
      m_courtesy(other.m_oldCourtesy), m_oldNumerator(other.m_numerator), m_oldDenominator(other.m_denominator),
      m_oldCourtesy(other.m_courtesy)
{
    other.CopyTargetTo(*this);
}

bool COpTimeSignatureChg::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CTimeSignatureChunk* timeSignature = beginningAt(Target<CSystem>(kSystemLevel));
    // A numerator of 0 would give measures no length.
    if (!timeSignature || m_numerator == 0)
        return false;
    timeSignature->SetValue(m_numerator, m_denominator, m_courtesy);
    return true;
}

COperation* COpTimeSignatureChg::CreateInverse() const
{
    return new COpTimeSignatureChg(*this);
}

COpHideTimeSignature::COpHideTimeSignature(CTimeSignatureChunk* timeSignature, bool hidden)
    : m_hidden(hidden ? 1 : 0), m_oldHidden(timeSignature->IsHidden() ? 1 : 0)
{
    SetTargetFromSystem(timeSignature->GetFirstSystem(), true);
    SetTargetLevel(kElementLevel, timeSignature);
}

// Swaps the two flags to form the inverse, so this constructor must not be used to make a plain
// copy.
COpHideTimeSignature::COpHideTimeSignature(const COpHideTimeSignature& other)
    : CScoreAtomOperation(), m_hidden(other.m_oldHidden), m_oldHidden(other.m_hidden)
{
    other.CopyTargetTo(*this);
}

bool COpHideTimeSignature::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CTimeSignatureChunk* timeSignature = beginningAt(Target<CSystem>(kSystemLevel));
    if (!timeSignature)
        return false;
    timeSignature->SetHidden(m_hidden);
    return true;
}

COperation* COpHideTimeSignature::CreateInverse() const
{
    return new COpHideTimeSignature(*this);
}
