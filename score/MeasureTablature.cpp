// The tablature side of measures, staves and the grid: pitch profiles for the alignment with the staff
// above, and the linking of tablature staves when a part is finished.

#include "elements/DurationChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TablatureAligner.h"

void CMeasure::CollectVoiceRecords(std::vector<std::unique_ptr<CEventPitchProfile>>& profiles) const
{
    for (CVerticalEventChunk* event : GetVerticalEvents()) {
        auto profile = std::make_unique<CEventPitchProfile>(event);
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = event->GetVoiceElement(slot)) {
                std::vector<CNoteBaseChunk*> notes;
                element->CollectNotes(notes);
                for (CNoteBaseChunk* note : notes)
                    profile->AddNote(note);
            }
        profile->Sort();
        profiles.push_back(std::move(profile));
    }
}

void CMeasure::ConvertForTablature(CUndoTransaction* transaction)
{
    const bool tablature = IsTablature();
    for (CVerticalEventChunk* event : GetVerticalEvents())
        event->ConvertTablature(transaction, tablature);
}

void CStaff::CollectVoiceRecords(
    std::vector<std::vector<std::unique_ptr<CEventPitchProfile>>>& profiles) const
{
    profiles.clear();
    profiles.resize(static_cast<size_t>(GetMeasureCount()));
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (const CMeasure* measure = GetMeasureAt(i))
            measure->CollectVoiceRecords(profiles[static_cast<size_t>(i)]);
}

void CSystemManager::LinkTablatureStaves(CUndoTransaction* transaction)
{
    for (int s = 0; s < GetStaffCount(); ++s) {
        CStaff* staff = GetStaff(s);
        if (!staff || !staff->IsTablatureStaff())
            continue;
        for (int i = 0; i < staff->GetMeasureCount(); ++i)
            if (CMeasure* measure = staff->GetMeasureAt(i)) {
                measure->RecomputePitches();
                for (CVerticalEventChunk* event : measure->GetVerticalEvents())
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(event->GetVoiceElement(slot)))
                            stem->RefreshPitches();
            }
    }
    for (int s = 1; s < GetStaffCount(); ++s) {
        CStaff* tablature = GetStaff(s);
        CStaff* notation = GetStaff(s - 1);
        if (!tablature || !notation || !tablature->IsTablatureStaff() || notation->IsTablatureStaff() ||
            notation->IsPercussionStaff())
            continue;
        // The columns are compared by sounding pitch: a notation measure's heads take the key signature
        // it holds now (a recognized measure got its notes before its system's key reached it).
        for (int i = 0; i < notation->GetMeasureCount(); ++i)
            if (CMeasure* measure = notation->GetMeasureAt(i))
                measure->RecomputePitches();
        CTablatureAligner().Align(transaction, *tablature, *notation);
    }
}

void CSystemManager::AlignTablatureStaves()
{
    const CPart* part = GetPart();
    CScore* score = part ? part->GetScore() : nullptr;
    // A transaction without an undo list: the element changes take their direct paths.
    CUndoTransaction direct(score ? score->GetDocument() : nullptr, nullptr, GetIdCounter());
    direct.Begin(0);
    LinkTablatureStaves(&direct);
    direct.End();
}
