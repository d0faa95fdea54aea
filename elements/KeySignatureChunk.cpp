/*
 * Keeps one key, a kind and a count of up to seven accidentals, for a run of measures and turns it
 * into MIDI key changes, an accidental state, layout room and drawing. AddMeasure and
 * RemoveMeasure keep the measure list, the measure's own pointer and its MIDI twin in step, and
 * RemoveMeasure can end the object's life. The previous key in the chain decides the naturals, so
 * the chain has to be linked before layout. LayoutAt makes an area only where GetWidth gives room,
 * and Draw reads that area's flags to show the same naturals. Edits run as operations between a
 * transaction's Begin and End.
 */
#include "elements/KeySignatureChunk.h"

#include "elements/ClefChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/OpHideChunk.h"
#include "elements/OpKeySignature.h"
#include "elements/UndoTransaction.h"
#include "midi/MidiMeasure.h"
#include "platform/core/Log.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

CKeySignatureChunk::CKeySignatureChunk(std::uint32_t id) : CChunk(vl::makeTag("kysg"), id) {}

CKeySignatureChunk::~CKeySignatureChunk()
{
    // A neighbour is cleared only while it still points here, so one already linked to another key
    // keeps its new link. The two neighbours are not joined to each other.
    if (m_previous && m_previous->m_next == this)
        m_previous->m_next = nullptr;
    if (m_next && m_next->m_previous == this)
        m_next->m_previous = nullptr;
    // Walks a copy, because RemoveMeasure takes entries out of m_measures during the loop. Drop is
    // false, otherwise the last measure would delete an object already being destroyed.
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures.measures()))
        RemoveMeasure(measure, false, nullptr);
}

void CKeySignatureChunk::Read(CScoreReadStream& stream)
{
    CChunk::Read(stream);
    m_kind = stream.ReadU8();
    m_count = stream.ReadU8();
    m_courtesy = stream.ReadBool() ? 1 : 0;
    SetHidden(stream.ReadBool());
    // No editor writes more than seven; the count sizes walks over the seven accidental places.
    if (m_count > kMaxCount) {
        VL_LOG_WARNING("key signature %u: %d accidentals refused", GetId(), m_count);
        // Zeroed besides failing the stream, so the object never holds a count beyond the seven
        // places.
        m_count = 0;
        stream.SetFailed();
    }
}

void CKeySignatureChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    stream.Write(m_kind);
    stream.Write(m_count);
    stream.Write(m_courtesy);
    stream.Write(std::uint8_t(IsHidden() ? 1 : 0));
}

namespace {

// Playback and MIDI export hear the key through the measure's MIDI twin.
void tellMidiTwin(CMeasure* measure, const CKeySignatureChunk* key)
{
    // A measure with no peer, or with a peer of another class, gives null here and is left alone.
    auto* twin = dynamic_cast<CMidiMeasure*>(measure->GetPeer());
    if (!twin)
        return;
    if (key)
        twin->SetKeySignature(key->GetSignedCount(), 0);
    else
        twin->RemoveKeySignature();
}

} // namespace

void CKeySignatureChunk::AddMeasure(CMeasure* measure)
{
    if (!measure)
        return;
    measure->SetKeySignature(this);
    m_measures.add(measure);
    tellMidiTwin(measure, this);
}

int CKeySignatureChunk::GetSignedCount() const
{
    // Three flats give -3. A kind that is neither sharps nor flats gives 0 whatever the count.
    if (m_kind == kSharps)
        return m_count;
    return m_kind == kFlats ? -m_count : 0;
}

void CKeySignatureChunk::RemoveMeasure(CMeasure* measure, bool drop, CScoreObjectList* removed)
{
    m_measures.remove(measure);
    // A measure that already points to another key keeps that key and its twin's setting; only the
    // list entry goes.
    if (measure && measure->GetKeySignature() == this) {
        measure->SetKeySignature(nullptr);
        tellMidiTwin(measure, nullptr);
    }
    if (!drop || !m_measures.empty())
        return;
    // Without a list the object is gone after this call, so a caller that passes drop and no list
    // must not use the key again.
    if (removed)
        removed->Append(this);
    else
        delete this;
}

void CKeySignatureChunk::SetKey(std::uint8_t count, std::uint8_t kind, std::uint8_t courtesy)
{
    // A count of 9 is stored as 7, which keeps the walks over the order and position tables in
    // range.
    m_count = std::min(count, kMaxCount);
    m_kind = kind;
    m_courtesy = courtesy ? 1 : 0;
    if (CMeasure* first = m_measures.front())
        tellMidiTwin(first, this);
}

namespace {

// The sharps take 16483 to 16489 and the flats 16490 to 16496, one command per count from 1 to 7.
constexpr UINT kToolCMajor = 16482;
constexpr UINT kToolFirstSharp = 16483;
constexpr UINT kToolFirstFlat = 16490;
constexpr UINT kToolLast = 16496;

// Two rows per clef kind 1..5, sharps then flats, in the order of kSharpOrder and kFlatOrder.
constexpr std::int32_t kPositions[10][CKeySignatureChunk::kMaxCount] = {
    {32776, 32773, 32777, 32774, 32771, 32775, 32772}, {32772, 32775, 32771, 32774, 32770, 32773, 32769},
    {32774, 32771, 32775, 32772, 32769, 32773, 32770}, {32770, 32773, 32769, 32772, 32768, 32771, 32767},
    {32773, 32770, 32774, 32771, 32775, 32772, 32776}, {32776, 32772, 32775, 32771, 32774, 32770, 32773},
    {32775, 32772, 32776, 32773, 32777, 32774, 32771}, {32771, 32774, 32770, 32773, 32769, 32772, 32768},
    {32770, 32774, 32771, 32775, 32772, 32776, 32773}, {32773, 32776, 32772, 32775, 32771, 32774, 32770},
};

} // namespace

// Writes only the altered steps and leaves the others as they were, so the caller supplies a state
// that is already reset. Two flats take steps 6 and 2 and set entries 6, 13, 20 and 2, 9, 16 and
// so on to -1, up to the end of the span.
void CKeySignatureChunk::ApplyToAccidentalState(std::span<std::int8_t> state) const
{
    const std::int32_t* order = IsSharps() ? kSharpOrder : kFlatOrder;
    const std::int8_t alteration = IsSharps() ? 1 : -1;
    for (int i = 0; i < std::min<int>(m_count, kMaxCount); ++i)
        for (size_t index = static_cast<size_t>(order[i]); index < state.size(); index += 7)
            state[index] = alteration;
}

int CKeySignatureChunk::GetNaturalsCount() const
{
    // The first key of a chain has nothing to cancel. After four sharps, two sharps need 2
    // naturals, while three flats need all 4; going from two sharps to four gives -2, held at 0.
    if (!m_previous)
        return 0;
    if (m_previous->m_kind != m_kind)
        return m_previous->m_count;
    return std::max(m_previous->m_count - m_count, 0);
}

LONG CKeySignatureChunk::GetWidth(LONG accidentalWidth, bool withNaturals) const
{
    // A repeated key takes no room inside a line, but at a line's start, where naturals are off,
    // it is still given its width.
    if (withNaturals && m_previous && m_previous->m_kind == m_kind && m_previous->m_count == m_count)
        return 0;
    const int naturals = withNaturals ? GetNaturalsCount() : 0;
    // With an accidental width of 10, two sharps after four need 5 + (2 + 2) * 10 = 45. An empty
    // key without naturals still gets the half width of 5.
    return accidentalWidth / 2 + (m_count + naturals) * accidentalWidth;
}

std::span<const std::int32_t> CKeySignatureChunk::GetPositionsRow(std::int32_t clefKind, bool flats)
{
    // The octave clefs place their accidentals as the plain clef does.
    if (clefKind >= 6 && clefKind <= 7)
        clefKind = 1;
    else if (clefKind >= 8 && clefKind <= 9)
        clefKind = 2;
    else if (clefKind == 10 || clefKind == 11)
        return {};
    else if (clefKind < 1 || clefKind > 5)
        clefKind = 1;
    // The kind is now within 1 to 5, so the row stays within 0 to 9: kind 3 with flats gives (3 -
    // 1) * 2 + 1 = 5.
    return kPositions[(clefKind - 1) * 2 + (flats ? 1 : 0)];
}

UINT CKeySignatureChunk::GetPaletteId(const CLayoutArea*) const
{
    if (m_count == 0 || m_count > kMaxCount)
        return kToolCMajor;
    return (m_kind == kFlats ? kToolFirstFlat : kToolFirstSharp) + m_count - 1;
}

bool CKeySignatureChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const
{
    // The rules below only let the key through, and the first that matches decides. Command 0
    // stands for no tool and passes only under some of the mask bits.
    const bool keyTool = command >= kToolCMajor && command <= kToolLast;
    if (mode & 1)
        return true;
    if ((flags & (1u << 4)) && keyTool)
        return true;
    if ((flags & (1u << 6)) && (keyTool || command == 0))
        return true;
    if (flags & ((1u << 8) | (1u << 20)))
        return true;
    return (flags & (1u << 4)) && (flags & (1u << 16)) && command == 0;
}

CKeySignatureChunk* CKeySignatureChunk::CreateInMeasure(CUndoTransaction* transaction, std::uint32_t id,
                                                        CMeasure* measure)
{
    if (!measure)
        return nullptr;
    if (transaction && transaction->KeepsUndo()) {
        transaction->Begin(0);
        transaction->Execute(new COpKeySignatureIns(measure, id));
        transaction->End();
    } else {
        COpKeySignatureIns::Apply(measure, id);
    }
    // Read back from the measure, so both ways return the key it really holds now.
    return measure->GetKeySignature();
}

bool CKeySignatureChunk::ChangeKey(CUndoTransaction* transaction, std::uint32_t count, std::uint8_t kind,
                                   std::uint8_t courtesy)
{
    if (!transaction || m_measures.empty())
        return false;
    transaction->Begin(kChangeKeyText);
    const bool done = transaction->Execute(new COpKeySignatureChg(this, count, kind, courtesy));
    transaction->End();
    return done;
}

bool CKeySignatureChunk::ChangeHidden(CUndoTransaction* transaction, bool hidden)
{
    if (!transaction || m_measures.empty())
        return false;
    transaction->Begin(COpHideChunk::kChangeVisibilityText);
    const bool done = transaction->Execute(new COpHideKeySignature(this, hidden));
    transaction->End();
    return done;
}

bool CKeySignatureChunk::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || m_measures.empty())
        return false;
    transaction->Begin(kChangeKeyText);
    // The key is set to its present values and shown again before the removal, all inside one
    // outer Begin and End; the inner pairs nest in it.
    if (transaction->KeepsUndo()) {
        // Recorded so that undo brings the key and its visibility back.
        ChangeKey(transaction, m_count, m_kind, m_courtesy);
        ChangeHidden(transaction, false);
    }
    // Nothing after this reads a member, because a key that loses its last measure can be deleted.
    const bool done = transaction->Execute(new COpKeySignatureDel(this));
    transaction->End();
    return done;
}

void CKeySignatureChunk::LayoutAt(CHitAreaPool& pool, LONG x, LONG unit, DWORD flags, CLineStaff& row)
{
    const LONG width = GetWidth(unit, !(flags & 1));
    if (width == 0)
        return;
    const int index = pool.Allocate();
    CLayoutArea* area = pool.Get(index);
    area->Set(this, x, 0x8800900, x + width, 0x87FFF00, x);
    // Draw tests bit 0 of these flags again; without them it could paint naturals that the width
    // left out.
    area->m_flags = flags;
    row.AddArea(index);
}

void CKeySignatureChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area)
        area = GetFirstLayoutArea();
    if (!area)
        return;
    // The clef in force where the key stands.
    std::int32_t clefKind = CClefChunk::kTreble;
    if (const CLineStaff* row = area->m_row) {
        CMeasure* measure = nullptr;
        LONG offset = 0;
        // The area's x counts from the row's left edge, so that edge is added before the lookup.
        // With no row, measure or start clef the treble places are used.
        if (row->FindMeasureAt(area->m_rect.left + row->GetLeft(), measure, offset, true) && measure &&
            measure->GetStartClef())
            clefKind = measure->GetStartClef()->GetEffectiveKind();
    }
    if (clefKind == CClefChunk::kPercussion || clefKind == CClefChunk::kTablature)
        return;
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    // Pushed after the last early return, so each push meets its pop below.
    context.PushElementColors(static_cast<signed char>(state), -1, 0);
    int naturalSteps[kMaxCount] = {};
    int naturals = 0;
    if (!(area->m_flags & 1) && m_previous) {
        const auto previousRow = GetPositionsRow(clefKind, m_previous->m_kind == kFlats);
        // With the same kind the accidentals both keys share are skipped: two sharps after four
        // cancel places 2 and 3 of the row. Another kind cancels from place 0.
        const int from = m_previous->m_kind == m_kind ? m_count : 0;
        const int to = std::min<int>(m_previous->m_count, kMaxCount);
        for (int i = from; i < to && i < static_cast<int>(previousRow.size()); ++i)
            naturalSteps[naturals++] = previousRow[static_cast<size_t>(i)];
    }
    const auto row = GetPositionsRow(clefKind, m_kind == kFlats);
    int steps[kMaxCount] = {};
    const int count = std::min<int>({m_count, kMaxCount, static_cast<int>(row.size())});
    for (int i = 0; i < count; ++i)
        steps[i] = row[static_cast<size_t>(i)];
    context.RenderKeySignature(area->m_rect.left, m_kind, naturals, naturalSteps, count, steps);
    context.PopElementColors(1);
}
