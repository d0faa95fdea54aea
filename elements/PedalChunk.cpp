/*
 * Turns a pedal mark into sustain controller events and keeps its copies in the other staves of
 * the group in step with it. Attaching, repositioning or finishing the mark leads to
 * RefreshVisitors, which works out the target measures from the grouping flags and then removes,
 * moves or creates copies. Owner and copy point at each other, so whichever goes first must cut
 * the link: the owner clears the copy's pointer before destroying it, and a copy destroyed
 * otherwise takes itself off the owner's list.
 */
#include "elements/PedalChunk.h"

#include "elements/MarkDrawing.h"
#include "elements/TempoChange.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>

using vl::makeTag;

namespace {

constexpr int kPedalChunkVoices = CStaff::kVoices;

} // namespace

// Walks outward from the staff in both directions, nearest first. In a group of staves 3 to 5,
// staff 4 gives 3 then 5, and staff 5 gives 4 then 3.
std::vector<CStaff*> vl::OtherStavesOfGroup(const CStaff* staff)
{
    std::vector<CStaff*> staves;
    const CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    const int index = staff ? staff->GetIndex() : CStaff::kNotFound;
    if (!grid || index == CStaff::kNotFound || !(staff->GetGroupingFlags() & CStaff::kGrand))
        return staves;
    const auto flags = [&](int i) { return grid->GetStaff(i)->GetGroupingFlags(); };
    // The begin flag is tested on the current staff before stepping, so the walk does not run from
    // a group's first staff into another group directly above.
    for (int i = index; !(flags(i) & CStaff::kGrandBegin) && i > 0;) {
        --i;
        if (!(flags(i) & CStaff::kGrand))
            break;
        staves.push_back(grid->GetStaff(i));
    }
    for (int i = index; !(flags(i) & CStaff::kGrandEnd) && i + 1 < grid->GetStaffCount();) {
        ++i;
        if (!(flags(i) & CStaff::kGrand))
            break;
        staves.push_back(grid->GetStaff(i));
    }
    return staves;
}

// An owner without a measure or system yields an empty list, which makes RefreshVisitors treat its
// existing copies as stale. Staves with no measure in this system are skipped.
std::vector<CMeasure*> vl::VisitorMeasuresOf(const CMeasureChunk& owner)
{
    std::vector<CMeasure*> measures;
    const CMeasure* measure = owner.GetMeasure();
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system)
        return measures;
    for (CStaff* staff : OtherStavesOfGroup(measure->GetStaff()))
        if (CMeasure* other = system->GetMeasureAt(staff->GetIndex()))
            measures.push_back(other);
    return measures;
}

// The pointer must not be used after this call: the measure deletes an attached visitor as part of
// detaching it, and an unattached one is deleted here.
void vl::DestroyVisitor(CMeasureChunk* visitor)
{
    if (CMeasure* measure = visitor->GetMeasure())
        visitor->DetachFromMeasure(measure, true, nullptr);
    else
        delete visitor;
}

CPedalBaseChunk::CPedalBaseChunk(std::uint32_t id, std::uint32_t tag, std::uint16_t kind)
    : CSimpleMeasureChunk(tag, id, kPositionWord)
{
    SetKindCode(kind);
}

int CPedalBaseChunk::GetEventCount() const
{
    return GetKindCode() == kPed ? 2 * kPedalChunkVoices : kPedalChunkVoices;
}

// Ped events come in pairs per voice, so indices 0 and 1 belong to voice 0, and 2 and 3 to voice
// 1; for the star the index is the voice.
int CPedalBaseChunk::GetVoice(int index) const
{
    if (!IsValidIndex(index))
        return -1;
    return GetEventCount() == 2 * kPedalChunkVoices ? (index / 2) % kPedalChunkVoices
                                                    : index % kPedalChunkVoices;
}

int CPedalBaseChunk::GetController(int index) const
{
    return IsValidIndex(index) ? kSustainController : 0;
}

// Ped values run 0, 127, 0, 127, so each voice is released before it is pressed again. An invalid
// index also gives 0, the same as a real release, so callers must go by GetEventCount.
int CPedalBaseChunk::GetValue(int index) const
{
    return IsValidIndex(index) && GetEventCount() == 2 * kPedalChunkVoices && index % 2 == 1 ? 127 : 0;
}

std::int32_t CPedalBaseChunk::GetTimePosition(int index) const
{
    return IsValidIndex(index) ? CMeasureChunk::GetTimePosition() : 0;
}

// All events share the mark's one time, so moving any of them moves the whole mark.
bool CPedalBaseChunk::MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time)
{
    return IsValidIndex(index) && vl::MoveTempoElement(*this, transaction, system, time);
}

CPedalChunk::CPedalChunk(std::uint32_t id, std::uint16_t kind) : CPedalBaseChunk(id, makeTag("pedl"), kind)
{
    SetHitWidthFactor(kind == kPed ? 3 : 2);
}

// Clearing each visitor's owner first keeps its destructor from calling back into this
// half-destroyed mark.
CPedalChunk::~CPedalChunk()
{
    vl::DestroyVisitors(m_visitors);
}

CPedalChunk* CPedalChunk::Create(CUndoTransaction* transaction, CMeasure* measure, std::uint16_t kind,
                                 std::uint32_t position)
{
    if (!transaction || !measure)
        return nullptr;
    // The answer is kept so that Begin and End stay paired, even when the insertion yields no
    // mark.
    const bool group = measure->RecordsUndo(transaction);
    if (group)
        transaction->Begin(kind == kPed ? kInsertPedText : kInsertStarText);
    auto* mark =
        dynamic_cast<CPedalChunk*>(InsertInto(transaction, measure, makeTag("pedl"), position, kind));
    if (group)
        transaction->End();
    return mark;
}

void CPedalChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        // The painter counts 0 for the pedal going down (Ped) and 1 for its release (the star).
        context.RenderPedalMark(vl::MarkReferenceX(at), static_cast<int>(GetPositionWord()),
                                GetKindCode() == kPed ? 0 : 1);
    });
}

bool CPedalChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if ((mask & 0x10) && (mask & 0x10000) && tool == 0)
        return true;
    if (mode & 0x1)
        return true;
    // With bit 0x40, either pedal command accepts both kinds of mark; any other nonzero tool needs
    // bit 0x100 as well.
    if (!(mask & 0x40))
        return (mask & 0x100) != 0;
    if (tool == kPedCommand || tool == kStarCommand || tool == 0)
        return true;
    return (mask & 0x100) != 0;
}

UINT CPedalChunk::GetPaletteId(const CLayoutArea*) const
{
    return GetKindCode() == kPed ? kPedCommand : kStarCommand;
}

void CPedalChunk::FinishSymbol()
{
    SetHitWidthFactor(GetKindCode() == kPed ? 3 : 2);
    RefreshVisitors();
}

bool CPedalChunk::AttachToMeasure(CMeasure* measure, Join join)
{
    if (!CPedalBaseChunk::AttachToMeasure(measure, join))
        return false;
    // Only after a successful attach, because the targets are found through the mark's own
    // measure.
    RefreshVisitors();
    return true;
}

bool CPedalChunk::DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed)
{
    // The visitors go first: the mark may be deleted by its measure.
    if (measure && GetMeasure() == measure)
        vl::DestroyVisitors(m_visitors);
    // This call comes last, as the object may no longer exist when it returns.
    return CPedalBaseChunk::DetachFromMeasure(measure, deleteIt, removed);
}

void CPedalChunk::SetPosition(std::uint32_t position)
{
    CPedalBaseChunk::SetPosition(position);
    RefreshVisitors();
}

void CPedalChunk::RefreshVisitors()
{
    CSystemManager* grid = GetStaff() ? GetStaff()->GetSystemManager() : nullptr;
    vl::RefreshVisitors(*this, m_visitors, [&]() -> CVisitingPedalChunk* {
        return grid ? new CVisitingPedalChunk(grid->NewIdDuringEdit(), GetKindCode(), this) : nullptr;
    });
    // Visitors that were kept still have the kind they were created with, so a changed kind is
    // passed on here.
    for (CVisitingPedalChunk* visitor : m_visitors)
        visitor->SetKindCode(GetKindCode());
}

// Only drops the pointer; the visitor is already inside its own destructor and must not be deleted
// again.
void CPedalChunk::ForgetVisitor(const CVisitingPedalChunk* visitor)
{
    std::erase_if(m_visitors, [visitor](const CVisitingPedalChunk* v) { return v == visitor; });
}

CVisitingPedalChunk::CVisitingPedalChunk(std::uint32_t id, std::uint16_t kind, CPedalChunk* owner)
    : CPedalBaseChunk(id, makeTag("pdv~"), kind), m_owner(owner)
{
}

CVisitingPedalChunk::~CVisitingPedalChunk()
{
    if (m_owner)
        m_owner->ForgetVisitor(this);
}

// Re-sorts the measure because its chunks are kept in order of position. A new visitor is placed
// before it is attached, so it has no measure to sort yet.
void CVisitingPedalChunk::PlaceAt(std::uint32_t position)
{
    CMeasureChunk::SetPosition(position);
    if (CMeasure* measure = GetMeasure())
        measure->SortChunks();
}

// The request goes to the owner, since a copy moved alone would part from its mark.
bool CVisitingPedalChunk::MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index,
                                 std::int32_t time)
{
    return m_owner && m_owner->MoveTo(transaction, system, index, time);
}
