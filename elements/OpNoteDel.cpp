#include "elements/OpNoteDel.h"

#include "elements/NoteBaseChunk.h"
#include "elements/OpNoteIns.h"

COpNoteDel::COpNoteDel(CNoteBaseChunk* head)
{
    SetTargetFromHead(head);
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
    inverse->SetDepth(2);
    inverse->Reset();
    return inverse;
}

bool COpNoteDel::Apply(CNoteBaseChunk* head)
{
    head->DeleteDirect();
    return true;
}
