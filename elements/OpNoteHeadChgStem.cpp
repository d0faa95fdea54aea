#include "elements/OpNoteHeadChgStem.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "score/TypeTag.h"

COpNoteHeadChgStem::COpNoteHeadChgStem(CNoteBaseChunk* head, CDurationChunk* destination)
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
    auto* head = dynamic_cast<CNoteBaseChunk*>(TargetPointers()[kGrandChildLevel]);
    auto* stem = dynamic_cast<CDurationChunk*>(destination[kChildLevel]);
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

bool COpNoteHeadChgStem::Apply(CNoteBaseChunk* head, CDurationChunk* destination)
{
    if (head->GetOwner() == destination || !destination->CarriesPitches())
        return false;
    // A head would be lost between its old stem and one that refuses its kind.
    const bool tablature = head->GetTag() == vl::makeTag("tnot");
    if (tablature != (destination->GetTag() == vl::makeTag("tstm")))
        return false;
    if (CDurationChunk* stem = head->GetOwner())
        stem->RemoveNote(head);
    return destination->AddNote(head);
}
