/*
 * Sets one parameter of a note head and folds successive changes into one operation. The old value
 * is taken at construction and not read again by Execute, so the inverse simply swaps the two
 * stored values.
 */
#include "elements/OpNoteParam.h"

#include "elements/NoteBaseChunk.h"
#include "elements/NoteChunk.h"
#include "platform/core/ExactCast.h"

namespace {
constexpr std::int32_t kNoteParamMerge = 8;
}

COpNoteParam::COpNoteParam(CNoteBaseChunk* head, int index, std::int32_t value)
    : m_index(index), m_value(value), m_oldValue(head->GetParam(index))
{
    SetMergeKind(kNoteParamMerge);
    SetTargetFromHead(head);
}

bool COpNoteParam::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* head = vl::likelyCast<CNoteBaseChunk, CNoteChunk>(TargetPointers()[kGrandChildLevel]);
    return head && Apply(head, m_index, m_value);
}

COperation* COpNoteParam::CreateInverse() const
{
    auto* inverse = new COpNoteParam();
    CopyTargetTo(*inverse);
    inverse->Reset();
    // The default constructor sets no merge kind, so the inverse gets it here.
    inverse->SetMergeKind(kNoteParamMerge);
    inverse->m_index = m_index;
    inverse->m_value = m_oldValue;
    inverse->m_oldValue = m_value;
    return inverse;
}

bool COpNoteParam::CanMerge(const COperation& other) const
{
    const auto* later = vl::exactCast<COpNoteParam>(&other);
    // The later change must start where this one ends: 60 to 62 merges with 62 to 64 into 60 to
    // 64, but not with 61 to 64.
    return later && IsSameTarget(*later) && later->m_index == m_index && later->m_oldValue == m_value;
}

// Takes ownership of other, which CanMerge must have accepted since the cast is unchecked.
// m_oldValue stays, so one undo goes back to before the first change.
void COpNoteParam::Merge(COperation* other)
{
    m_value = static_cast<COpNoteParam*>(other)->m_value;
    delete other;
}

bool COpNoteParam::Apply(CNoteBaseChunk* head, int index, std::int32_t value)
{
    head->SetParam(index, value);
    return true;
}
