/*
 * Inserts, deletes and rewrites parts of a score, and sets a part's parameters and page templates.
 * The structural operations find the part by id in the score that TargetScore returns; a removal
 * turns the part into records, from which its inverse rebuilds it. Records, index and current
 * state are taken while the removal runs, so its inverse must be created after Execute. The two
 * value operations hand the new and the present value to their base and supply an Apply that
 * writes to the part.
 */
#include "elements/OpPart.h"

#include "score/Score.h"

COpPartIns::COpPartIns(CScore* score, int index, std::uint32_t partId, const CPart::GridIds& gridIds)
    : CScoreWideOperation(score), m_index(index), m_partId(partId), m_gridIds(gridIds)
{
}

bool COpPartIns::Execute()
{
    CScore* score = TargetScore();
    // Id 0 means no part, as the constructors store it for a null one. An id already present would
    // give two parts that a lookup by id cannot tell apart.
    if (!score || m_partId == 0 || score->FindPartById(m_partId))
        return false;
    if (m_records.empty())
        return score->InsertPartAt(m_index, m_partId, m_gridIds) != nullptr;
    CPart* part = CPart::FromRecords(m_records, score, false);
    // A part with another id could not be found by the inverse, so it is deleted before it enters
    // the score.
    if (!part || part->GetId() != m_partId) {
        delete part;
        return false;
    }
    score->InsertPartAt(m_index, part);
    if (m_current)
        score->SetCurrentPart(part);
    return true;
}

COperation* COpPartIns::CreateInverse() const
{
    auto* inverse = new COpPartDel();
    CopyHostTo(*inverse);
    // No records are passed on: the deletion takes them from the part as it stands when it runs.
    inverse->m_index = m_index;
    inverse->m_partId = m_partId;
    return inverse;
}

COpPartDel::COpPartDel(CScore* score, const CPart* part)
    : CScoreWideOperation(score), m_index(score ? score->IndexOfPart(part) : -1),
      m_partId(part ? part->GetId() : 0)
{
}

bool COpPartDel::Execute()
{
    CScore* score = TargetScore();
    CPart* part = score ? score->FindPartById(m_partId) : nullptr;
    if (!part)
        return false;
    // Taken before the removal, which is refused without records because the inverse could not
    // bring the part back.
    m_records = part->TakeRecords();
    if (m_records.empty())
        return false;
    // Index and current state can only be read while the part is still in the score.
    m_index = score->IndexOfPart(part);
    m_current = score->GetCurrentPart() == part;
    return score->RemovePartAt(m_index);
}

COperation* COpPartDel::CreateInverse() const
{
    auto* inverse = new COpPartIns();
    CopyHostTo(*inverse);
    inverse->m_index = m_index;
    inverse->m_partId = m_partId;
    inverse->m_records = m_records;
    inverse->m_current = m_current;
    return inverse;
}

COpPartParam::COpPartParam(CPart* part, int index, std::uint32_t value)
    : Base(index, value, part->GetParam(index))
{
    SetTargetFromPart(part, TargetIds(), TargetPointers());
}

bool COpPartParam::Apply(CPart* part, int index, std::uint32_t value)
{
    part->SetParam(index, value);
    return true;
}

COpPartPageTemplates::COpPartPageTemplates(CPart* part, const CPageTemplateSet& templates)
    : Base(0, templates, part->GetPageTemplates())
{
    SetTargetFromPart(part, TargetIds(), TargetPointers());
}

bool COpPartPageTemplates::Apply(CPart* part, int, const CPageTemplateSet& templates)
{
    part->GetPageTemplates() = templates;
    part->Repaginate();
    return true;
}

COpPartContent::COpPartContent(CScore* score, const CPart* part, std::vector<BYTE> records)
    : CScoreWideOperation(score), m_partId(part ? part->GetId() : 0), m_records(std::move(records))
{
}

bool COpPartContent::Execute()
{
    CScore* score = TargetScore();
    CPart* old = score ? score->FindPartById(m_partId) : nullptr;
    if (!old || m_records.empty())
        return false;
    std::vector<BYTE> replaced = old->TakeRecords();
    // The new part is built and checked before the score's list of parts is touched, so a failure
    // leaves the old part in its place.
    CPart* part = CPart::FromRecords(m_records, score, false);
    if (replaced.empty() || !part || part->GetId() != m_partId) {
        delete part;
        return false;
    }
    m_replaced = std::move(replaced);
    const int index = score->IndexOfPart(old);
    const bool current = score->GetCurrentPart() == old;
    score->RemovePartAt(index);
    // Removing the part at index 2 moves the later ones down, so inserting at 2 puts the new part
    // exactly where the old one stood.
    score->InsertPartAt(index, part);
    if (current)
        score->SetCurrentPart(part);
    return true;
}

COperation* COpPartContent::CreateInverse() const
{
    auto* inverse = new COpPartContent();
    CopyHostTo(*inverse);
    inverse->m_partId = m_partId;
    // Filled only by a successful Execute; an inverse created earlier would hold no records and
    // refuse to run.
    inverse->m_records = m_replaced;
    return inverse;
}
