// The clean-up of a grid that recognition built.
#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>

namespace {

// A staff of fewer than five lines throughout, or one whose music starts with a percussion clef while
// its first measure has no clef of its own.
bool looksPercussion(const CStaff& staff)
{
    const CMeasure* firstShown = nullptr;
    bool moreThanFour = false, percussionClef = false;
    for (int m = 0; m < staff.GetMeasureCount(); ++m) {
        const CMeasure* measure = staff.GetMeasureAt(m);
        if (!measure)
            continue;
        if (!firstShown && measure->IsShown())
            firstShown = measure;
        moreThanFour = moreThanFour || measure->GetParam(4) > 4;
        const CClefChunk* clef = measure->GetOwnStartClef();
        percussionClef = percussionClef || (clef && clef->GetKind() == CClefChunk::kPercussion);
    }
    if (firstShown && firstShown->GetParam(4) < 5 && !moreThanFour)
        return true;
    const CMeasure* first = staff.GetMeasureAt(0);
    return first && !first->GetOwnStartClef() && percussionClef;
}

// Shown measures of six lines outnumber those of five.
bool looksTablature(const CStaff& staff)
{
    int six = 0, five = 0;
    for (int m = 0; m < staff.GetMeasureCount(); ++m)
        if (const CMeasure* measure = staff.GetMeasureAt(m); measure && measure->IsShown()) {
            six += measure->GetParam(4) == 6;
            five += measure->GetParam(4) == 5;
        }
    return six > five;
}

} // namespace

void CSystemManager::FinishRecognizedPart(CUndoTransaction* transaction, IProgressSink* progress)
{
    // Without a transaction the edits run in one of the grid's own that keeps no undo.
    CUndoTransaction own(nullptr, nullptr, GetIdCounter());
    if (!transaction) {
        own.Begin(0);
        transaction = &own;
    }
    for (int s = 0; s < GetStaffCount(); ++s) {
        CStaff* staff = GetStaff(s);
        if (staff->GetOssiaKind() != 0)
            continue;
        if (looksPercussion(*staff))
            staff->MakePercussionStaff(transaction);
        else if (looksTablature(*staff))
            staff->MakeTablatureStaff(transaction, 6);
    }
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->RebuildSpanners();
    NumberRecognizedEndings();
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->RebuildSpanners();
    ShareTimeSignatures();
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->UpdateClefLinks();
    if (progress)
        progress->BeginStage(std::max(GetStaffCount(), 1));
    if (CSystem* first = GetFirstSystem())
        for (int s = 0; s < first->GetMeasureCount(); ++s)
            if (CMeasure* measure = first->GetMeasureAt(s))
                measure->RebuildVerticalEvents(transaction, false, false);
    if (progress) {
        for (int s = 0; s < GetStaffCount(); ++s)
            progress->Step(1);
        progress->EndStage();
    }
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->RebuildSpanners();
    ComputeEventTimes();
    LinkTablatureStaves(transaction);
    if (own.IsOpen())
        own.End();
}

void CSystemManager::NumberRecognizedEndings()
{
    const CSystem* first = GetFirstSystem();
    if (!first)
        return;
    std::uint32_t running = first->GetStartBarline() ? first->GetStartBarline()->GetEndingMask() : 0;
    for (int i = 0; i < GetSystemCount(); ++i) {
        CBarlineChunk* end = GetSystem(i)->GetEndBarline();
        if (!end)
            continue;
        const std::uint32_t mask = end->GetEndingMask();
        if (end->IsEndingEnd() && mask != 0) {
            running = running == 0 ? 1 : running * 2;
            if (mask == 255)
                end->SetEndingMask(running);
            else
                running = mask;
        } else {
            if (mask == 255) {
                end->SetEndingMask(1);
                running = 1;
            } else if (mask != 0) {
                running = mask;
            }
            if (end->IsEndingEnd() && mask == 0)
                running = 0;
        }
    }
}
