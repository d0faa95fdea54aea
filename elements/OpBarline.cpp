/*
 * Stores barline values undoably and finds the barline again through its part and id. The shared
 * template fills the locator and does the lookup, and each derived class adds the old value at
 * construction and an Apply that sets the new one. Changes to endings also renumber the measures,
 * while plain parameters are only stored.
 */
#include "elements/OpBarline.h"

#include "elements/BarlineChunk.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

// A barline may have a system on one side only, so the one before is tried first and then the one
// after. With neither, or without a manager, the result is null.
CPart* partOf(const CBarlineChunk& barline)
{
    const CSystem* system = barline.GetSystemBefore() ? barline.GetSystemBefore() : barline.GetSystemAfter();
    return system && system->GetManager() ? system->GetManager()->GetPart() : nullptr;
}

void renumber(CBarlineChunk& barline)
{
    const CSystem* system = barline.GetSystemBefore() ? barline.GetSystemBefore() : barline.GetSystemAfter();
    if (system && system->GetManager())
        system->GetManager()->RenumberMeasures();
}

} // namespace

// These template members are defined in this source file, so they are instantiated for the classes
// below; a class derived from the template in another source file would not find them at link
// time.
template <class Derived, class Value>
CBarlineValueOperation<Derived, Value>::CBarlineValueOperation(CBarlineChunk* barline, int key, Value value,
                                                               Value oldValue)
    : Frame(key, value, oldValue)
{
    this->SetTargetFromPart(partOf(*barline), this->TargetIds(), this->TargetPointers());
    this->SetTargetLevel(CScoreAtomOperation::kElementLevel, barline);
}

template <class Derived, class Value> CBarlineChunk* CBarlineValueOperation<Derived, Value>::FindTarget()
{
    auto* part = this->template Target<CPart>(CScoreAtomOperation::kPartLevel);
    return part ? part->GetSystemManager().FindBarlineById(this->GetTargetIds()[CScoreAtomOperation::kElementLevel])
                : nullptr;
}

COpBarlineParam::COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value)
    : CBarlineValueOperation(barline, index, value, barline->GetParam(index))
{
}

bool COpBarlineParam::Apply(CBarlineChunk* barline, int index, std::int32_t value)
{
    barline->SetParamDirect(index, value);
    return true;
}

COpBarlineAltRepeatNum::COpBarlineAltRepeatNum(CBarlineChunk* barline, std::uint32_t mask)
    : CBarlineValueOperation(barline, 0, mask, barline->GetEndingMask())
{
}

bool COpBarlineAltRepeatNum::Apply(CBarlineChunk* barline, int, std::uint32_t mask)
{
    barline->SetEndingMask(mask);
    // Runs after the store so that the renumbering sees the new mask.
    renumber(*barline);
    return true;
}

COpBarlineAltRepeatEnd::COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool end)
    : CBarlineValueOperation(barline, 0, end, barline->IsEndingEnd())
{
}

bool COpBarlineAltRepeatEnd::Apply(CBarlineChunk* barline, int, bool end)
{
    barline->SetEndingEnd(end);
    renumber(*barline);
    return true;
}
