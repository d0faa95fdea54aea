/*
 * Carries out edits on repeats and endings by checking the target, opening a CEditStep that lasts
 * to the end of the function, and passing the context's transaction to the measure, system or
 * barline that holds the state. Some functions test their target before the step opens and leave
 * no step behind. The two that delete a repeat-last sign or a multi-measure rest open it first, so
 * a target with nothing to delete gives an empty step.
 */
#include "edit/RepeatCommands.h"

#include "elements/BarlineChunk.h"
#include "score/Measure.h"
#include "score/System.h"

#include <algorithm>

namespace vl::edit {

namespace {

// Undo step names.
constexpr UINT kRepeatStepLast = 44086, kRepeatStepDeleteLast = 44087, kRepeatStepMultiRest = 44088,
               kRepeatStepDeleteMultiRest = 44089, kRepeatStepEnding = 44122, kRepeatStepRemoveEnding = 44123;

} // namespace

void insertRepeatLast(const CEditContext& context, CMeasure* measure)
{
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system || system->GetIndex() == 0)
        return;
    CEditStep step(context, kRepeatStepLast);
    measure->ChangeRepeatLast(context.transaction(), true);
}

void deleteRepeatLast(const CEditContext& context, CMeasure* measure)
{
    CEditStep step(context, kRepeatStepDeleteLast);
    if (measure && measure->IsRepeatLast())
        measure->ChangeRepeatLast(context.transaction(), false);
}

void setMultiRest(const CEditContext& context, CMeasure* measure, int count)
{
    if (!measure || !measure->GetSystem())
        return;
    CEditStep step(context, kRepeatStepMultiRest);
    // The clamp has to come before the cast: a count of -1 would otherwise become 4294967295
    // measures, while here it becomes 0.
    measure->GetSystem()->SetMultiRest(context.transaction(), static_cast<std::uint32_t>(std::max(count, 0)));
}

void deleteMultiRest(const CEditContext& context, CMeasure* measure)
{
    CEditStep step(context, kRepeatStepDeleteMultiRest);
    if (CSystem* system = measure ? measure->GetSystem() : nullptr;
        system && system->GetMultiRestCount() != 0)
        system->SetMultiRest(context.transaction(), 0);
}

void insertAltRepeat(const CEditContext& context, CBarlineChunk* barline)
{
    if (!barline)
        return;
    CEditStep step(context, kRepeatStepEnding);
    barline->SetAltRepeatEnd(context.transaction(), true);
}

void setAltRepeatEndings(const CEditContext& context, CBarlineChunk* barline, std::uint8_t mask)
{
    if (!barline)
        return;
    CEditStep step(context, kRepeatStepEnding);
    // Only the low eight bits are replaced: with 0x305 stored and a mask of 0x02, the result is
    // 0x302.
    barline->SetAltRepeatNum(context.transaction(), (barline->GetEndingMask() & ~0xFFu) | mask);
}

void removeAltRepeat(const CEditContext& context, CBarlineChunk* barline)
{
    if (!barline)
        return;
    CEditStep step(context, kRepeatStepRemoveEnding);
    // The closing barline is looked up while this one still has its ending numbers, since the next
    // call sets them to 0. Without a closing barline only the start is cleared.
    CBarlineChunk* end = barline->FindEndingEnd();
    barline->SetAltRepeatNum(context.transaction(), 0);
    if (end)
        end->SetAltRepeatEnd(context.transaction(), false);
}

void removeAltRepeatEnd(const CEditContext& context, CBarlineChunk* barline)
{
    if (!barline)
        return;
    CEditStep step(context, kRepeatStepRemoveEnding);
    barline->SetAltRepeatEnd(context.transaction(), false);
}

} // namespace vl::edit
