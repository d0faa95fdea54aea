/*
 * Deletes a note head found again from its stored target, and builds the insertion that recreates
 * it under the same id. The head's place is looked up once, in the public constructor, and then
 * handed on from inverse to inverse.
 */
#include "elements/OpNoteDel.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/OpNoteIns.h"

#include <algorithm>
#include <vector>

COpNoteDel::COpNoteDel(CNoteBaseChunk* head)
{
    SetTargetFromHead(head);
    std::vector<CNoteBaseChunk*> notes;
    if (const CDurationChunk* owner = head ? head->GetOwner() : nullptr)
        owner->CollectNotes(notes);
    // A head without an owner, or not among its notes, keeps the place -1.
    if (const auto found = std::find(notes.begin(), notes.end(), head); found != notes.end())
        m_place = static_cast<int>(found - notes.begin());
}

bool COpNoteDel::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* head = dynamic_cast<CNoteBaseChunk*>(TargetPointers()[kGrandChildLevel]);
    return head && Apply(head);
}

COperation* COpNoteDel::CreateInverse() const
{
    auto* inverse = new COpNoteIns();
    CopyTargetTo(*inverse);
    inverse->m_place = m_place;
    // The head is gone when the insertion runs, so the target resolves only down to the stem.
    inverse->SetDepth(2);
    inverse->Reset();
    return inverse;
}

bool COpNoteDel::Apply(CNoteBaseChunk* head)
{
    head->DeleteDirect();
    return true;
}
