/*
 * Creates, deletes, changes and hides key signatures while keeping the staff's chain of them in
 * step. A key signature is named by the first measure it governs and by its id. Insertion and
 * deletion relink the staff once the key has come or gone, while changing or hiding a key leaves
 * the chain alone. Inverses are either the opposite operation or the same one with new and old
 * values exchanged.
 */
#include "elements/OpKeySignature.h"

#include "elements/KeySignatureChunk.h"
#include "score/KeyRelinkHold.h"
#include "score/Measure.h"
#include "score/Staff.h"

#include <algorithm>

namespace {

CKeySignatureChunk* keyAt(CScoreObject* object)
{
    return dynamic_cast<CKeySignatureChunk*>(object);
}

void relink(CMeasure* measure)
{
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    // When the hold accepts the debt the staff is not relinked here; otherwise it is done at once.
    // A measure without a staff has no chain to renew.
    if (staff && !vl::KeyRelinkHold::Owe(staff))
        staff->RelinkKeySignatures();
}

} // namespace

COpKeySignatureIns::COpKeySignatureIns(CMeasure* measure, std::uint32_t id)
{
    SetTargetFromMeasure(measure);
    // The key does not exist yet, so only its id is stored, and the locator needs to find no more
    // than the measure.
    TargetIds()[kElementLevel] = id;
}

bool COpKeySignatureIns::Apply(CMeasure* measure, std::uint32_t id)
{
    // A second key signature beginning in one measure would split the first one's run in two.
    if (!measure || !measure->GetStaff() || id == 0 || measure->HasOwnKeySignature())
        return false;
    auto* key = new CKeySignatureChunk(id);
    // The key must belong to the measure before the relink, because the chain follows which
    // measures own a key.
    key->AddMeasure(measure);
    relink(measure);
    return true;
}

bool COpKeySignatureIns::Execute()
{
    return ResolveMainTarget() && Apply(Target<CMeasure>(kMeasureLevel), GetTargetIds()[kElementLevel]);
}

COperation* COpKeySignatureIns::CreateInverse() const
{
    auto* inverse = new COpKeySignatureDel();
    CopyTargetTo(*inverse);
    // The deletion has to find the key as well as the measure, one level deeper than the
    // insertion.
    inverse->SetDepth(1);
    inverse->Reset();
    return inverse;
}

COpKeySignatureDel::COpKeySignatureDel(CKeySignatureChunk* key)
{
    // The key must govern at least one measure, as front() on an empty list is undefined.
    SetTargetFromMeasure(key->GetMeasures().front());
    SetTargetLevel(kElementLevel, key);
    SetDepth(1);
}

bool COpKeySignatureDel::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* measure = Target<CMeasure>(kMeasureLevel);
    CKeySignatureChunk* key = keyAt(Target<CScoreObject>(kElementLevel));
    // Deletion goes ahead only through the measure that owns the key, so the inverse begins the
    // new key at that same measure.
    if (!key || !key->IsOwnedBy(measure))
        return false;
    // The destructor leaves the chain and every governed measure; the staff hands them to the key before.
    delete key;
    // The staff is reached through the measure, since the key no longer exists at this point.
    relink(measure);
    return true;
}

COperation* COpKeySignatureDel::CreateInverse() const
{
    auto* inverse = new COpKeySignatureIns();
    CopyTargetTo(*inverse);
    // When the insertion runs the key is gone, so only the measure has to be found. The key's id
    // stays in the copied locator and is given to the new key.
    inverse->SetDepth(0);
    inverse->Reset();
    return inverse;
}

COpKeySignatureChg::COpKeySignatureChg(CKeySignatureChunk* key, std::uint32_t count, std::uint8_t kind,
                                       std::uint8_t courtesy)
    : m_count(count), m_kind(kind), m_courtesy(courtesy), m_oldCount(key->GetCount()), m_oldKind(key->GetKind()),
      m_oldCourtesy(key->GetCourtesy())
{
    SetTargetFromMeasure(key->GetMeasures().front());
    SetTargetLevel(kElementLevel, key);
    SetDepth(1);
}

// Copying builds the inverse: a change of the count from 2 to 3 is copied as one from 3 to 2, and
// likewise for kind and courtesy. It must not be used to duplicate an operation.
COpKeySignatureChg::COpKeySignatureChg(const COpKeySignatureChg& other)
    : CScoreAtomOperation(), m_count(other.m_oldCount), m_kind(other.m_oldKind), m_courtesy(other.m_oldCourtesy),
      m_oldCount(other.m_count), m_oldKind(other.m_kind), m_oldCourtesy(other.m_courtesy)
{
    other.CopyTargetTo(*this);
}

bool COpKeySignatureChg::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CKeySignatureChunk* key = keyAt(Target<CScoreObject>(kElementLevel));
    if (!key)
        return false;
    // The limit is applied before narrowing to a byte, because the cast alone would turn a count
    // of 258 into 2.
    const auto count = static_cast<std::uint8_t>(std::min<std::uint32_t>(m_count, CKeySignatureChunk::kMaxCount));
    // The staff's chain of keys follows which measures own a key, not what they hold: nothing to relink.
    key->SetKey(count, m_kind, m_courtesy);
    return true;
}

COperation* COpKeySignatureChg::CreateInverse() const
{
    return new COpKeySignatureChg(*this);
}

COpHideKeySignature::COpHideKeySignature(CKeySignatureChunk* key, bool hidden)
    : m_hidden(hidden ? 1 : 0), m_oldHidden(key->IsHidden() ? 1 : 0)
{
    SetTargetFromMeasure(key->GetMeasures().front());
    SetTargetLevel(kElementLevel, key);
    SetDepth(1);
}

// Here too the copy exchanges the states, so CreateInverse needs nothing more than a copy.
COpHideKeySignature::COpHideKeySignature(const COpHideKeySignature& other)
    : CScoreAtomOperation(), m_hidden(other.m_oldHidden), m_oldHidden(other.m_hidden)
{
    other.CopyTargetTo(*this);
}

bool COpHideKeySignature::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CKeySignatureChunk* key = keyAt(Target<CScoreObject>(kElementLevel));
    if (!key)
        return false;
    key->SetHidden(m_hidden);
    return true;
}

COperation* COpHideKeySignature::CreateInverse() const
{
    return new COpHideKeySignature(*this);
}
