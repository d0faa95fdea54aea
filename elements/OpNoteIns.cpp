#include "elements/OpNoteIns.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/OpNoteDel.h"

COpNoteIns::COpNoteIns(CDurationChunk* stem, std::uint32_t id)
{
    SetTargetFromElement(stem);
    TargetIds()[kGrandChildLevel] = id;
}

bool COpNoteIns::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* stem = dynamic_cast<CDurationChunk*>(TargetPointers()[kChildLevel]);
    return stem && Apply(stem, GetTargetIds()[kGrandChildLevel]);
}

COperation* COpNoteIns::CreateInverse() const
{
    auto* inverse = new COpNoteDel();
    CopyTargetTo(*inverse);
    inverse->SetDepth(3);
    inverse->Reset();
    return inverse;
}

bool COpNoteIns::Apply(CDurationChunk* stem, std::uint32_t id)
{
    if (stem->FindChildById(id))
        return false;
    return stem->CreateNote(id) != nullptr;
}
