/*
 * Creates a note head under a given id in a stem found again at each run, and builds the deletion
 * that removes it. A tablature note is then moved to its kept place.
 */
#include "elements/OpNoteIns.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/OpNoteDel.h"
#include "elements/TabulatureStemChunk.h"

COpNoteIns::COpNoteIns(CDurationChunk* stem, std::uint32_t id)
{
    SetTargetFromElement(stem);
    // The head does not exist yet; its id waits at the level below the stem, where Execute reads
    // it.
    TargetIds()[kGrandChildLevel] = id;
}

bool COpNoteIns::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* stem = dynamic_cast<CDurationChunk*>(TargetPointers()[kChildLevel]);
    return stem && Apply(stem, GetTargetIds()[kGrandChildLevel], m_place);
}

COperation* COpNoteIns::CreateInverse() const
{
    auto* inverse = new COpNoteDel();
    CopyTargetTo(*inverse);
    inverse->m_place = m_place;
    // The deletion needs the head itself, one level deeper than the insertion's stem.
    inverse->SetDepth(3);
    inverse->Reset();
    return inverse;
}

bool COpNoteIns::Apply(CDurationChunk* stem, std::uint32_t id, int place)
{
    if (stem->FindChildById(id))
        return false;
    CNoteBaseChunk* note = stem->CreateNote(id);
    // A stem's heads stand by position; tablature notes in the order they came.
    if (auto* tablature = dynamic_cast<CTabulatureStemChunk*>(stem); note && tablature)
        tablature->MoveNoteToPlace(note, place);
    return note != nullptr;
}
