/*
 * Keeps the timing state of one voice element and derives its lengths from the duration code, the
 * dots and the tuplets around it. Time, measure, position and x are not stored here but asked of
 * the vertical event, so a detached element answers zero or null for them. Edits come in through
 * the Change methods, which run an undoable operation when the transaction keeps undo and
 * otherwise set the value directly. The setters then have the vertical event retime its measure or
 * rearrange its voices, and pass code and dots on to a tremolo partner. Tuplets, beam, beam piece
 * and column hold pointers back to the element, so it must leave them before it goes.
 */
#include "elements/DurationChunk.h"

#include "elements/BeamChunkData.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/Log.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>

namespace {
// Handed to the transaction's Begin by ChangeDots and ChangeHidden, which open a Begin/End pair of
// their own; the other Change methods here execute their operation without one.
constexpr UINT kIdsChangeDots = 44085;
constexpr UINT kIdsChangeVisibility = 44115;

// Products over a tuplet list of any length stay defined: they stop growing at the largest value.
std::int64_t saturatingProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}
} // namespace

// Out-of-range arguments are corrected, not refused: code 0 or 12 becomes 4 (a quarter), and 9
// dots become 6. Read is stricter and fails the stream.
CDurationChunk::CDurationChunk(std::uint32_t tag, std::uint32_t id, std::int32_t code, std::int32_t dots)
    : CChunk(tag, id), m_durationCode(IsValidCode(code) ? code : 4), m_dots(std::clamp(dots, 0, kMaxDots))
{
}

// Each holder of a pointer to this element is told to drop it while the members are still alive.
CDurationChunk::~CDurationChunk()
{
    DeleteMidiGroups();
    // Walks a copy, because RemoveTuplet erases from the very list that GetTuplets returns.
    for (CTupletChunkData* tuplet : std::vector<CTupletChunkData*>(GetTuplets()))
        RemoveTuplet(tuplet);
    if (m_beamPiece)
        m_beamPiece->ForgetStem(this);
    if (m_beam)
        m_beam->ForgetStem(this);
    if (m_verticalEvent)
        m_verticalEvent->ForgetVoiceElement(this);
}

// Each dot adds half of the previous addend. A quarter (code 4) is 344064 >> 3 = 43008; with two
// dots it is 43008 + 21504 + 10752 = 75264. Even the shortest code with six dots stays exact: 1344
// halves six times to 21.
std::int32_t CDurationChunk::DottedDurationToTime(std::int32_t code, std::int32_t dots)
{
    if (!IsValidCode(code))
        return 0;
    const std::int32_t base = kBreveLength >> (code - 1);
    std::int32_t length = base;
    std::uint32_t addend = static_cast<std::uint32_t>(base);
    for (std::int32_t i = 0; i < std::min(dots, kMaxDots); ++i) {
        addend >>= 1;
        length += static_cast<std::int32_t>(addend);
    }
    return length;
}

// An element also counts as highlighted when only its column is.
BOOL CDurationChunk::IsHighlighted() const
{
    if (CChunk::IsHighlighted())
        return TRUE;
    return m_verticalEvent ? m_verticalEvent->IsHighlighted() : FALSE;
}

void CDurationChunk::ResetLinkLists()
{
    CChunk::ResetLinkLists();
    m_linkIds.assign(0, 1, 0);
}

// The 13 bytes are the fixed fields up to the hidden flag: 4 + 1 + 1 + 2 + 1 + 1 + 1 + 1 + 1; the
// rectangle follows separately. Order and widths must match WriteBody. Voice number, fermata and
// hidden flag are stored before the checks, so a refused element keeps those but not the code,
// dots or slots it read.
void CDurationChunk::Read(CScoreReadStream& stream)
{
    CChunk::Read(stream);
    auto fields = stream.ReadFields(13);
    m_linkIds.set(0, 0, fields.U32());
    const auto slot = static_cast<std::int8_t>(fields.U8());
    const auto permanent = static_cast<std::int8_t>(fields.U8());
    const std::uint16_t code = fields.U16();
    const std::uint8_t dots = fields.U8();
    m_voiceNumber = fields.U8();
    m_fermata = static_cast<std::int8_t>(fields.U8());
    m_fermataPercent = fields.U8();
    SetHidden(fields.Bool());
    m_recogRect.Read(stream);
    if (stream.HasFailed())
        return;
    // Every length and division count derives from the code and the dots: out of range they can only
    // come from a damaged file.
    if (!IsValidCode(code) || dots > kMaxDots) {
        VL_LOG_WARNING("%s %u: duration code %u with %u dots refused", vl::tagText(GetTag()).c_str(), GetId(),
                       code, dots);
        stream.SetFailed();
        return;
    }
    m_durationCode = code;
    m_dots = dots;
    // A slot outside 0..3 does not damage the stream; it turns into -1, which lets the vertical
    // event pick the first free slot.
    m_voiceSlot = slot >= 0 && slot < kVoiceSlots ? slot : -1;
    m_permanentVoice = permanent >= 0 && permanent < kVoiceSlots ? permanent : -1;
}

void CDurationChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    // The column is saved by id, 0 for a detached element; Read puts that id in link list 0 and
    // leaves m_verticalEvent alone.
    stream.Write(m_verticalEvent ? m_verticalEvent->GetId() : 0u);
    stream.Write(static_cast<std::int8_t>(m_voiceSlot));
    stream.Write(static_cast<std::int8_t>(m_permanentVoice));
    stream.Write(static_cast<std::uint16_t>(m_durationCode));
    stream.Write(static_cast<std::uint8_t>(m_dots));
    stream.Write(m_voiceNumber);
    stream.Write(m_fermata);
    stream.Write(m_fermataPercent);
    stream.Write(std::uint8_t(IsHidden() ? 1 : 0));
    m_recogRect.Write(stream);
}

// Slot 2 gives an unset voice number the value 3. A number already set survives slot changes, and
// slot -1 leaves it as it is.
void CDurationChunk::SetVoiceSlot(int slot)
{
    m_voiceSlot = slot;
    if (m_voiceNumber == 0 && slot >= 0)
        m_voiceNumber = static_cast<std::uint8_t>(slot + 1);
}

// An index unknown here answers 0, the same as a parameter whose value is 0.
std::int32_t CDurationChunk::GetParam(int index) const
{
    switch (index) {
    case kParamDots:
        return m_dots;
    case kParamVoiceNumber:
        return m_voiceNumber;
    case kParamDurationCode:
        return m_durationCode;
    case kParamFermata:
        return m_fermata;
    case kParamFermataPercent:
        return m_fermataPercent;
    default:
        return 0;
    }
}

// The setters run with their side effects, so a value put in this way also retimes the measure,
// rearranges the voices or remakes the performance groups. Unknown indices are ignored.
void CDurationChunk::SetParam(int index, std::int32_t value)
{
    switch (index) {
    case kParamDots:
        SetDots(value);
        break;
    case kParamVoiceNumber:
        m_voiceNumber = static_cast<std::uint8_t>(value);
        if (m_verticalEvent)
            m_verticalEvent->ArrangeVoices();
        break;
    case kParamDurationCode:
        SetDurationCode(value);
        break;
    case kParamFermata:
    case kParamFermataPercent:
        if (index == kParamFermata)
            SetFermata(static_cast<std::int8_t>(value));
        else
            SetFermataPercent(static_cast<std::uint8_t>(value));
        // A fermata put on, changed or taken off (also by undo and redo) plays so at once.
        MakeMidiGroups();
        break;
    default:
        break;
    }
}

// An invalid code is ignored and leaves the old one in place.
void CDurationChunk::SetDurationCode(std::int32_t code)
{
    if (!IsValidCode(code))
        return;
    // Must be stored before the partner is called: the partner looks back at this element, and
    // finding the same code is what ends the mutual calls.
    m_durationCode = code;
    // A two-note tremolo keeps both stems at one code; the partner stops once it already has it.
    if (CDurationChunk* partner = GetTremoloPartner(); partner && partner->m_durationCode != code)
        partner->SetDurationCode(code);
    if (m_verticalEvent) {
        m_verticalEvent->RetimeMeasure();
        m_verticalEvent->ArrangeVoices();
    }
}

void CDurationChunk::SetDots(std::int32_t dots)
{
    // The partner is compared with the clamped value, not the argument; with 9 asked for, both
    // settle at 6 and the calls between them end.
    m_dots = std::clamp(dots, 0, kMaxDots);
    if (CDurationChunk* partner = GetTremoloPartner(); partner && partner->m_dots != m_dots)
        partner->SetDots(m_dots);
    if (m_verticalEvent)
        m_verticalEvent->RetimeMeasure();
}

// Only stores the pointer. Neither the old beam nor the new one is told, so the caller keeps their
// stem lists in step.
bool CDurationChunk::JoinBeam(CBeamChunkData* beam)
{
    if (beam == m_beam)
        return false;
    m_beam = beam;
    return true;
}

// The steps run in a fixed order, each rounding down: dotted length, tuplets from the innermost
// outward, tremolo, grace, corrections. An eighth is 21504; in a triplet (3 in the time of 2) it
// becomes 21504 * 2 / 3 = 14336, and in a two-note tremolo as well 7168.
std::int32_t CDurationChunk::GetLength(bool raw) const
{
    std::int32_t length = DottedDurationToTime(m_durationCode, m_dots);
    for (const CTupletChunkData* tuplet : GetTuplets()) {
        // The counts are 1..65535 (checked when set), so the 64-bit product cannot overflow.
        if (tuplet->GetActual() > 0)
            length = static_cast<std::int32_t>(std::min<std::int64_t>(
                std::int64_t(length) * tuplet->GetNormal() / tuplet->GetActual(), INT32_MAX));
    }
    if (IsInTwoNoteTremolo())
        length /= 2;
    // Grace elements return here, so the time corrections never apply to them, whatever raw says.
    if (IsGrace())
        return length / 3;
    // Both corrections are subtracted, the element's own and its column's; a negative one
    // lengthens the element.
    if (!raw) {
        length -= m_timeCorrection;
        if (m_verticalEvent)
            length -= m_verticalEvent->GetTimeCorrection();
    }
    return length;
}

std::int32_t CDurationChunk::GetTime() const
{
    return m_verticalEvent ? m_verticalEvent->GetTime() : 0;
}

// Takes off the column's correction only; the element's own correction affects its length, not its
// start.
std::int32_t CDurationChunk::GetCorrectedTime() const
{
    return m_verticalEvent ? m_verticalEvent->GetTime() - m_verticalEvent->GetTimeCorrection() : 0;
}

CMeasure* CDurationChunk::GetMeasure() const
{
    return m_verticalEvent ? m_verticalEvent->GetMeasure() : nullptr;
}

std::uint32_t CDurationChunk::GetPosition() const
{
    return m_verticalEvent ? m_verticalEvent->GetPosition() : 0;
}

LONG CDurationChunk::GetX() const
{
    return m_verticalEvent ? m_verticalEvent->GetX() : 0;
}

CDynaSymbolChunk* CDurationChunk::GetDynamicsSource() const
{
    return m_verticalEvent ? m_verticalEvent->GetDynamicSymbol() : nullptr;
}

// Joins the new column but does not tell the old one, which DetachFromVerticalEvent does. Passing
// null only clears the pointer.
bool CDurationChunk::SetVerticalEvent(CVerticalEventChunk* event)
{
    if (event == m_verticalEvent)
        return true;
    // Set before the insertion, so the element already names its column while InsertVoiceElement
    // runs; a refusal takes it back.
    m_verticalEvent = event;
    if (!event)
        return true;
    if (!event->InsertVoiceElement(this, m_voiceSlot)) {
        m_verticalEvent = nullptr;
        return false;
    }
    return true;
}

// With deleteIt the object is gone on return, so the caller must not touch it again.
void CDurationChunk::DetachFromVerticalEvent(bool deleteIt)
{
    if (m_verticalEvent)
        m_verticalEvent->RemoveVoiceElement(this);
    m_verticalEvent = nullptr;
    // Forgetting the slot makes a later SetVerticalEvent ask for the first free one; the voice
    // number and the permanent voice stay.
    m_voiceSlot = -1;
    if (deleteIt)
        delete this;
}

// The free slot is looked up now, when the operation is built. A null event does nothing.
void CDurationChunk::ChangeVerticalEvent(CUndoTransaction* transaction, CVerticalEventChunk* event)
{
    if (event)
        vl::RunOperation(transaction, new COpDurationChunkChangeVe(this, event, event->GetFreeVoiceSlot()));
}

// Nothing happens only if both the slot and the permanent voice already equal the wanted slot; an
// element sitting in the right slot with another permanent voice still goes through.
void CDurationChunk::ChangeVoice(CUndoTransaction* transaction, int slot)
{
    if (slot == m_voiceSlot && slot == m_permanentVoice)
        return;
    if (transaction && transaction->KeepsUndo()) {
        // A slot gives an unset voice number its value; recorded first, undo unsets it again.
        if (m_voiceNumber == 0 && slot >= 0)
            ChangeVoiceNumber(transaction, slot + 1);
        transaction->Execute(new COpDurationChunkVoice(this, slot));
    } else if (m_verticalEvent) {
        // Without undo the column does the move, given the new and the old slot; a detached
        // element is left unchanged.
        m_verticalEvent->PlaceVoiceElement(this, slot, m_voiceSlot);
    }
}

void CDurationChunk::ChangePermanentVoice(CUndoTransaction* transaction, int voice)
{
    if (voice == m_permanentVoice)
        return;
    if (transaction && transaction->KeepsUndo())
        transaction->Execute(new COpDurationChunkPermanentVoice(this, voice));
    else
        SetPermanentVoice(voice);
}

void CDurationChunk::ResetPermanentVoice(CUndoTransaction* transaction)
{
    if (m_permanentVoice != -1)
        ChangePermanentVoice(transaction, -1);
}

void CDurationChunk::ChangeHidden(CUndoTransaction* transaction, bool hidden)
{
    if (!transaction || !transaction->KeepsUndo()) {
        SetHidden(hidden);
        return;
    }
    transaction->Begin(kIdsChangeVisibility);
    transaction->Execute(new COpHideDurationChunk(this, hidden ? 1 : 0));
    transaction->End();
}

// Both sides are linked here: the tuplet goes to the end of the list, so tuplets must be added
// from the innermost outward. Null or a tuplet already listed is ignored.
void CDurationChunk::AddTuplet(CTupletChunkData* tuplet)
{
    if (!tuplet || std::find(GetTuplets().begin(), GetTuplets().end(), tuplet) != GetTuplets().end())
        return;
    m_groups.edit().tuplets.push_back(tuplet);
    tuplet->AddElement(this);
}

// The tuplet is told even when it was not in this element's list, so a one-sided link is cleared
// too.
void CDurationChunk::RemoveTuplet(CTupletChunkData* tuplet)
{
    if (!GetTuplets().empty())
        std::erase(m_groups.edit().tuplets, tuplet);
    if (tuplet)
        tuplet->RemoveElement(this);
}

CTupletChunkData* CDurationChunk::GetTupletByIndex(size_t index) const
{
    return index < GetTuplets().size() ? GetTuplets()[index] : nullptr;
}

// Does nothing when either the element or the anchor has no measure. keep is weighed only for an
// anchor already in this measure; one brought from another measure goes to the position
// regardless.
void CDurationChunk::MoveAnchorHere(CUndoTransaction* transaction, CLongChunkEnd* anchor,
                                    std::uint32_t position, bool allMeasures, bool keep, bool begin) const
{
    CMeasure* measure = GetMeasure();
    CMeasure* current = anchor ? anchor->GetMeasure() : nullptr;
    if (!measure || !current)
        return;
    position = std::min(position, CMeasureChunk::kMeasureEnd);
    if (current != measure) {
        // A spanner's anchors stay in its staff.
        if (!allMeasures || current->GetStaff() != measure->GetStaff())
            return;
        // The anchor changes measure first and is then moved to the position by the second
        // operation below.
        vl::RunOperation(transaction, new COpMeasureChunkChangeMeasure(anchor, measure));
    } else {
        const std::uint32_t at = anchor->GetPosition();
        // With position 100, a begin anchor at 120 and an end anchor at 80 both stay, while a
        // begin anchor at 80 and an end anchor at 120 are moved.
        if (keep && (begin ? at >= position : at <= position))
            return;
        if (at == position)
            return;
    }
    vl::RunOperation(transaction, new COpMeasureChunkMove(anchor, position));
}

// The test compares columns, not elements, so any voice of the tuplet's first column may carry the
// anchor. The list is copied because operations run during the walk.
void CDurationChunk::MoveTupletBeginAnchors(CUndoTransaction* transaction, std::uint32_t position,
                                            bool allMeasures, bool keep)
{
    for (CTupletChunkData* tuplet : std::vector<CTupletChunkData*>(GetTuplets())) {
        const std::vector<CDurationChunk*>& elements = tuplet->GetElements();
        if (!elements.empty() && elements.front()->GetVerticalEvent() == m_verticalEvent)
            MoveAnchorHere(transaction, tuplet->GetBeginAnchor(), position, allMeasures, keep, true);
    }
}

// A tuplet of one element begins and ends in the same column, so its end anchor is treated as if
// keep were set and is not pulled back to the left.
void CDurationChunk::MoveTupletEndAnchors(CUndoTransaction* transaction, std::uint32_t position,
                                          bool allMeasures, bool keep)
{
    for (CTupletChunkData* tuplet : std::vector<CTupletChunkData*>(GetTuplets())) {
        const std::vector<CDurationChunk*>& elements = tuplet->GetElements();
        if (!elements.empty() && elements.back()->GetVerticalEvent() == m_verticalEvent)
            MoveAnchorHere(transaction, tuplet->GetEndAnchor(), position, allMeasures,
                           keep || elements.size() <= 1, false);
    }
}

// Nested tuplets multiply: 3:2 inside 5:4 gives 15 and 8, not reduced. Without tuplets the two
// outputs are left untouched.
bool CDurationChunk::GetTupletRatio(std::int64_t& actual, std::int64_t& normal) const
{
    if (GetTuplets().empty())
        return false;
    actual = 1;
    normal = 1;
    for (const CTupletChunkData* tuplet : GetTuplets()) {
        actual = saturatingProduct(actual, tuplet->GetActual());
        normal = saturatingProduct(normal, tuplet->GetNormal());
    }
    return true;
}

// A dotted eighth in a triplet needs 2 for the eighth, doubled for the dot and times 3 for the
// triplet: 12. The tuplets' normal counts are not used to reduce the result.
std::int64_t CDurationChunk::GetRequiredDivisions() const
{
    // A quarter or longer fills whole quarters, so it starts from 1; a sixteenth (code 6) starts
    // from 1 << 2 = 4.
    std::int64_t divisions = m_durationCode < 5 ? 1 : std::int64_t(1) << (m_durationCode - 4);
    divisions <<= m_dots;
    for (const CTupletChunkData* tuplet : GetTuplets())
        divisions = saturatingProduct(divisions, tuplet->GetActual());
    // A two-note tremolo's notes sound half their value.
    if (IsInTwoNoteTremolo())
        divisions = saturatingProduct(divisions, 2);
    return divisions;
}

// Whole when perQuarter is a multiple of GetRequiredDivisions; otherwise the shifts and divisions
// round down. With 12 per quarter, a dotted eighth in a triplet is (6 + 3) * 2 / 3 = 6. Unlike
// GetLength, neither grace nor time corrections count here.
std::int64_t CDurationChunk::GetLengthInDivisions(std::int64_t perQuarter) const
{
    std::int64_t addend = m_durationCode < 5 ? perQuarter << (4 - m_durationCode) : perQuarter >> (m_durationCode - 4);
    std::int64_t length = addend;
    for (std::int32_t i = 0; i < m_dots; ++i) {
        addend >>= 1;
        length += addend;
    }
    for (const CTupletChunkData* tuplet : GetTuplets())
        if (tuplet->GetActual() > 0)
            length = saturatingProduct(length, tuplet->GetNormal()) / tuplet->GetActual();
    // As in GetLength: a two-note tremolo's notes sound half their value.
    if (IsInTwoNoteTremolo())
        length /= 2;
    return length;
}

// Both paths take the same index and value; only the first can be undone. Without undo SetParam is
// virtual, so the parameters a kind adds go through here as well.
void CDurationChunk::ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value)
{
    if (transaction && transaction->KeepsUndo())
        transaction->Execute(new COpStemParamChg(this, index, value));
    else
        SetParam(index, value);
}

void CDurationChunk::ChangeDurationCode(CUndoTransaction* transaction, std::int32_t code)
{
    ChangeParam(transaction, kParamDurationCode, code);
}

void CDurationChunk::ChangeFermata(CUndoTransaction* transaction, std::int32_t fermata)
{
    ChangeParam(transaction, kParamFermata, fermata);
}

void CDurationChunk::ChangeDots(CUndoTransaction* transaction, std::int32_t count, bool relative)
{
    // Clamped before the operation is made, so it records a count SetDots would accept: one dot
    // plus a relative 2 gives 3, and six dots plus 1 stay 6.
    const std::int32_t dots = std::clamp(relative ? count + m_dots : count, 0, kMaxDots);
    if (!transaction || !transaction->KeepsUndo()) {
        SetDots(dots);
        return;
    }
    transaction->Begin(kIdsChangeDots);
    transaction->Execute(new COpStemParamChg(this, kParamDots, dots));
    transaction->End();
}

void CDurationChunk::ChangeVoiceNumber(CUndoTransaction* transaction, std::int32_t number)
{
    ChangeParam(transaction, kParamVoiceNumber, number);
}

// Negative accidental space counts as none, so it never lets a neighbour move closer.
int CDurationChunk::GetLeftExtent() const
{
    return static_cast<int>(std::max<LONG>(GetAccidentalSpace(), 0));
}

int CDurationChunk::GetRightExtent() const
{
    // A dot takes half a head column.
    return std::max(GetHeadWidth(), 0) + 2 * m_dots;
}
