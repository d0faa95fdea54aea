/*
 * Sets a stem's length undoably and lets consecutive changes of one stem collapse into a single
 * step. Execute resolves the stem anew from the locator and fails if the object found there is no
 * stem.
 */
#include "elements/OpStemHeight.h"

#include "elements/StemChunk.h"

namespace {
constexpr std::int32_t kStemHeightMerge = 4;
}

COpStemHeight::COpStemHeight(CStemChunk* stem, std::int32_t length)
    : m_length(length), m_oldLength(stem->GetOwnStemLength())
{
    SetMergeKind(kStemHeightMerge);
    SetTargetFromElement(stem);
}

bool COpStemHeight::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* stem = dynamic_cast<CStemChunk*>(TargetPointers()[kChildLevel]);
    return stem && Apply(stem, m_length);
}

COperation* COpStemHeight::CreateInverse() const
{
    auto* inverse = new COpStemHeight();
    CopyTargetTo(*inverse);
    inverse->Reset();
    inverse->SetMergeKind(kStemHeightMerge);
    inverse->m_length = m_oldLength;
    inverse->m_oldLength = m_length;
    return inverse;
}

// The later change must start where this one ends: 10 to 12 merges with 12 to 15, but not with 13
// to 15.
bool COpStemHeight::CanMerge(const COperation& other) const
{
    const auto* later = dynamic_cast<const COpStemHeight*>(&other);
    return later && IsSameTarget(*later) && later->m_oldLength == m_length;
}

// Takes ownership of the other operation and relies on CanMerge having confirmed its type. The old
// length stays, so 10 to 12 and 12 to 15 become 10 to 15.
void COpStemHeight::Merge(COperation* other)
{
    m_length = static_cast<COpStemHeight*>(other)->m_length;
    delete other;
}

bool COpStemHeight::Apply(CStemChunk* stem, std::int32_t length)
{
    stem->SetStemLength(length);
    return true;
}
