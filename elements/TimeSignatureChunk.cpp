/*
 * Holds a time signature's value and the list of systems it applies to, and derives measure and
 * beat lengths from it. Each listed system points back here; AddSystem and RemoveSystem keep list
 * and pointer together and refresh the system's MIDI twin. The front of the list counts as the
 * first system, so the order by index matters. Change, ChangeHidden and Delete run undoable
 * operations, while SetValue writes the fields directly.
 */
#include "elements/TimeSignatureChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/OpHideChunk.h"
#include "elements/OpTimeSignature.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTwinBuilder.h"
#include "platform/core/Log.h"
#include "render/ScoreDrawContext.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <limits>
#include <utility>

CTimeSignatureChunk::CTimeSignatureChunk(std::uint32_t id) : CChunk(vl::makeTag("tmsg"), id) {}

// The list is moved out before the walk, so it cannot change under the loop. A system that already
// points to another signature is left alone.
CTimeSignatureChunk::~CTimeSignatureChunk()
{
    // A system left pointing here would read freed memory for every measure length.
    for (CSystem* system : std::exchange(m_systems, {}))
        if (system->GetTimeSignature() == this)
            system->SetTimeSignature(nullptr);
}

void CTimeSignatureChunk::Read(CScoreReadStream& stream)
{
    CChunk::Read(stream);
    const std::uint32_t numerator = stream.ReadU32();
    const std::uint32_t denominator = stream.ReadU32();
    m_courtesy = stream.ReadBool() ? 1 : 0;
    SetHidden(stream.ReadBool());
    // A measure of no beats, or sizes no editor makes, would give lengths of 0 or beyond 32 bits.
    if (numerator == 0 || numerator > kMaxNumerator || denominator > kMaxDenominator) {
        VL_LOG_WARNING("time signature %u: %u/%u refused", GetId(), numerator, denominator);
        stream.SetFailed();
        return;
    }
    // The value is stored only after the check, so a refused record leaves the old one in place. A
    // denominator of 0 is allowed and marks the sign forms, such as 4/0 for common time.
    m_numerator = numerator;
    m_denominator = denominator;
}

void CTimeSignatureChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    // Read takes the fields in this same order, with the hidden flag last.
    stream.Write(m_numerator);
    stream.Write(m_denominator);
    stream.Write(m_courtesy);
    stream.Write(std::uint8_t(IsHidden() ? 1 : 0));
}

std::int32_t CTimeSignatureChunk::GetMeasureLength() const
{
    // The sign forms 4/0 and 2/0 both last one whole note.
    if (m_denominator == 0)
        return kWholeNote;
    // Multiplying before dividing avoids losing a remainder, and 64 bits hold the product: 3/4 and
    // 6/8 both give three quarters of a whole note. Longer results stop at the 32-bit limit.
    const std::int64_t length = std::int64_t(m_numerator) * kWholeNote / m_denominator;
    return static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t CTimeSignatureChunk::GetBeatLength() const
{
    // With no denominator the numerator stands in for it: 4/0 beats in quarters and 2/0 in halves,
    // while 6/8 beats in eighths. A value of 0/0 falls back to a whole note.
    const std::uint32_t divisor = m_denominator != 0 ? m_denominator : m_numerator;
    return divisor != 0 ? static_cast<std::int32_t>(kWholeNote / divisor) : kWholeNote;
}

void CTimeSignatureChunk::GetFraction(std::uint32_t& numerator, std::uint32_t& denominator) const
{
    numerator = m_numerator;
    // Turns 4/0 into 4/4 and 2/0 into 2/2, for callers that need a real fraction.
    denominator = m_denominator != 0 ? m_denominator : m_numerator;
}

// Takes the values without a range check, unlike Read. The twins are updated last, when all the
// fields are in place.
void CTimeSignatureChunk::SetValue(std::uint32_t numerator, std::uint32_t denominator, std::uint8_t courtesy)
{
    m_numerator = numerator;
    m_denominator = denominator;
    m_courtesy = courtesy ? 1 : 0;
    for (CSystem* system : m_systems)
        UpdateMidiTwin(system);
}

UINT CTimeSignatureChunk::GetPaletteId(const CLayoutArea*) const
{
    struct Tool
    {
        std::uint32_t numerator, denominator;
        UINT id;
    };
    static constexpr Tool kTools[] = {{4, 0, kToolCommonTime}, {2, 0, kToolCutTime}, {2, 2, 16476},
                                      {2, 4, 16477},           {3, 4, 16478},        {4, 4, 16479},
                                      {3, 8, 16480},           {6, 8, 16481}};
    // Both numbers must match, so 4/0 and 4/4 have different tools, and a value such as 5/4 ends
    // up as the custom one.
    for (const Tool& tool : kTools)
        if (tool.numerator == m_numerator && tool.denominator == m_denominator)
            return tool.id;
    return kToolCustom;
}

bool CTimeSignatureChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const
{
    const bool isTool = (command >= kToolCommonTime && command <= 16481) || command == kToolCustom;
    if (mode & 1)
        return true;
    if ((flags & (1u << 4)) && isTool)
        return true;
    if ((flags & (1u << 6)) && (isTool || command == 0))
        return true;
    if (flags & ((1u << 8) | (1u << 20)))
        return true;
    // Bit 4 alone wants a time signature tool; with no command it passes only together with bit
    // 16.
    return (flags & (1u << 4)) && (flags & (1u << 16)) && command == 0;
}

void CTimeSignatureChunk::AddSystem(CSystem* system, bool sort)
{
    if (!system)
        return;
    system->SetTimeSignature(this);
    const auto byIndex = [](const CSystem* a, const CSystem* b) { return a->GetIndex() < b->GetIndex(); };
    // Inserting in place works only on a list already in order; otherwise the system is appended
    // and the list sorted. Adding index 2 to 0, 1, 3 puts it before 3. Without sort it goes to the
    // end, and SortSystems is needed before the front can be relied on.
    if (sort && std::is_sorted(m_systems.begin(), m_systems.end(), byIndex)) {
        // The list stays in column order by inserting in place: sorting it again at every column a long
        // song adds would take the square of its length.
        const auto place = std::upper_bound(m_systems.begin(), m_systems.end(), system, byIndex);
        if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end())
            m_systems.insert(place, system);
    } else {
        if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end())
            m_systems.push_back(system);
        if (sort)
            SortSystems();
    }
    UpdateMidiTwin(system);
}

void CTimeSignatureChunk::RemoveSystem(CSystem* system, bool deleteWhenEmpty)
{
    // The pointer is cleared only while it is still this one, so a system that has already been
    // given to another signature keeps its new link.
    if (system && system->GetTimeSignature() == this)
        system->SetTimeSignature(nullptr);
    std::erase(m_systems, system);
    // Taking one out keeps the order: a sort here made tearing down a long score take the square of it.
    if (system)
        UpdateMidiTwin(system);
    // With deleteWhenEmpty the object may be gone on return, so the twin is updated before this
    // and a caller must not use the signature afterwards.
    if (deleteWhenEmpty && m_systems.empty())
        delete this;
}

bool CTimeSignatureChunk::IsFirstSystem(const CSystem* system) const
{
    return !m_systems.empty() && m_systems.front() == system;
}

void CTimeSignatureChunk::SortSystems()
{
    std::stable_sort(m_systems.begin(), m_systems.end(),
                     [](const CSystem* a, const CSystem* b) { return a->GetIndex() < b->GetIndex(); });
}

// The system must not be null. One without a MIDI twin needs nothing done.
void CTimeSignatureChunk::UpdateMidiTwin(CSystem* system) const
{
    auto* twin = dynamic_cast<CMidiSystem*>(system->GetPeer());
    if (!twin)
        return;
    UpdateMidiSystemFromScoreSystem(system, twin);
    twin->InvalidateAll();
}

CTimeSignatureChunk* CTimeSignatureChunk::CreateInSystem(CUndoTransaction* transaction, CSystem* system,
                                                         std::uint32_t id)
{
    if (!transaction || !system)
        return nullptr;
    transaction->Begin(0);
    transaction->Execute(new COpTimeSignatureIns(system, id));
    transaction->End();
    // The system itself is asked for the result, so a failed insertion gives null and not the
    // signature it shares with earlier systems.
    return system->HasOwnTimeSignature() ? system->GetTimeSignature() : nullptr;
}

bool CTimeSignatureChunk::Change(CUndoTransaction* transaction, std::uint32_t numerator, std::uint32_t denominator,
                                 std::uint8_t courtesy)
{
    if (!transaction || m_systems.empty())
        return false;
    transaction->Begin(kChangeTimeText);
    const bool done = transaction->Execute(new COpTimeSignatureChg(this, numerator, denominator, courtesy));
    transaction->End();
    return done;
}

bool CTimeSignatureChunk::ChangeHidden(CUndoTransaction* transaction, bool hidden)
{
    if (!transaction || m_systems.empty())
        return false;
    transaction->Begin(COpHideChunk::kChangeVisibilityText);
    const bool done = transaction->Execute(new COpHideTimeSignature(this, hidden));
    transaction->End();
    return done;
}

bool CTimeSignatureChunk::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || m_systems.empty())
        return false;
    transaction->Begin(kChangeTimeText);
    // Recorded so that undo brings the value and the visibility back.
    Change(transaction, m_numerator, m_denominator, m_courtesy);
    // Like the Change call before it, this opens its own group within the outer one. Both must run
    // before the deletion, while the signature still has its systems.
    ChangeHidden(transaction, false);
    const bool done = transaction->Execute(new COpTimeSignatureDel(this));
    transaction->End();
    return done;
}

void CTimeSignatureChunk::LayoutAt(CHitAreaPool& pool, LONG x, LONG unit, DWORD flags, CLineStaff& row)
{
    const int index = pool.Allocate();
    CLayoutArea* area = pool.Get(index);
    // The area is two units wide: x = 100 and unit 10 give 100 to 120, and Draw centres the digits
    // at 110. The vertical range is fixed and does not depend on the unit.
    area->Set(this, x, 0x8800900, x + 2 * unit, 0x87FFF00, x);
    area->m_flags = flags;
    row.AddArea(index);
}

void CTimeSignatureChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area)
        area = GetFirstLayoutArea();
    if (!area)
        return;
    // Bit 0 marks a selected signature and 16 a hidden one, which is still drawn but in that
    // state.
    int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    const CStaff* staff = area->m_row ? area->m_row->GetStaff() : nullptr;
    if (staff && staff->IsTablatureStaff() && !CTabulatureStemChunk::ShowsRhythmMark(context, flags, state))
        return;
    // The return for tablature staves comes before the push, so each push here meets its pop.
    context.PushElementColors(static_cast<signed char>(state), -1, 0);
    context.RenderTimeSignature((area->m_rect.left + area->m_rect.right) / 2, static_cast<int>(m_numerator),
                                static_cast<int>(m_denominator), false);
    context.PopElementColors(1);
}
