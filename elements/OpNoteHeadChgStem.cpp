#include "elements/OpNoteHeadChgStem.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"

COpNoteHeadChgStem::COpNoteHeadChgStem(CNoteChunk* head, CStemChunk* destination)
{
    SetTargetFromHead(head);
    FillElementTarget(destination, m_destination);
}

bool COpNoteHeadChgStem::Execute()
{
    if (!ResolveMainTarget())
        return false;
    Pointers destination{};
    if (!ResolveTarget(GetScore(), m_destination, destination, 2))
        return false;
    auto* head = dynamic_cast<CNoteChunk*>(TargetPointers()[kGrandChildLevel]);
    auto* stem = dynamic_cast<CStemChunk*>(destination[kChildLevel]);
    return head && stem && Apply(head, stem);
}

COperation* COpNoteHeadChgStem::CreateInverse() const
{
    auto* inverse = new COpNoteHeadChgStem();
    CopyTargetTo(*inverse);
    inverse->Reset();
    // The head is found in the destination from now on and goes back to where it came from.
    inverse->m_destination = GetTargetIds();
    inverse->m_destination[kGrandChildLevel] = 0;
    Ids& main = inverse->TargetIds();
    const std::uint32_t head = main[kGrandChildLevel];
    main = m_destination;
    main[kGrandChildLevel] = head;
    return inverse;
}

bool COpNoteHeadChgStem::Apply(CNoteChunk* head, CStemChunk* destination)
{
    if (head->GetStem() == destination)
        return false;
    if (CStemChunk* stem = head->GetStem())
        stem->RemoveNote(head);
    return head->MoveToStem(destination);
}
