/*
 * Joins two heads with a curve that is cut into pieces, one for each measure it crosses. On
 * loading, Read keeps the head ids, ResolveLinks turns them into the pointers in m_notes,
 * AfterLoad tells the heads, and RemoveIfEmpty drops a tie that still lacks one. Later changes of
 * a head go through TellHead, which keeps the head's reference and the MIDI twins in step. Rebuild
 * then remakes the pieces and Arrange sets the points and end fractions that CTieChunk::Draw
 * reads.
 */
#include "elements/TieChunkData.h"

#include "elements/DurationChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/NoteChunk.h"
#include "elements/OpArcChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpLongChunkValues.h"
#include "elements/UndoTransaction.h"
#include "midi/MidiElementTwins.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cmath>

using vl::makeTag;

namespace {

constexpr UINT kDeleteTieText = 44052;
constexpr int kTieChunkDataHeadList = 2;
// A damaged file may tie heads in a circle: chains are followed this far at most.
constexpr int kMaxChainDepth = 4096;

} // namespace

CTieChunk::CTieChunk(std::uint32_t id, CTieChunkData* data) : CArcChunk(makeTag("tie~"), id, data) {}

CTieChunkData::CTieChunkData(std::uint32_t id) : CArcChunkData(makeTag("tie-"), id) {}

// Relies on the pieces standing in order along the tie: those met before this one count as before,
// the rest as after. With pieces 100, 80 and 60 wide in one line, the middle one gets before = 100
// and after = 60. Pieces not laid out, or laid out in another line, add nothing.
void CTieChunk::LineNeighbourWidths(const CLayoutArea& area, LONG& before, LONG& after) const
{
    before = after = 0;
    const CArcChunkData* data = GetArcData();
    const CLayoutLine* line = area.m_row ? area.m_row->GetLine() : nullptr;
    if (!data || !line)
        return;
    bool past = false;
    for (const CLongChunk* piece : data->GetPieces()) {
        if (piece == this) {
            past = true;
            continue;
        }
        const CLayoutArea* other = piece->GetFirstLayoutArea();
        if (!other || !other->m_row || other->m_row->GetLine() != line)
            continue;
        (past ? after : before) += other->m_rect.right - other->m_rect.left;
    }
}

void CTieChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    // The constructor accepts only a CTieChunkData, so the static cast holds.
    const auto* tie = static_cast<const CTieChunkData*>(GetArcData());
    if (!area)
        area = GetFirstLayoutArea();
    if (!area || !tie || !tie->IsComplete())
        return;
    const std::int64_t unit = area->GetRowLineSpacing();
    const std::int64_t left = area->m_rect.left, right = area->m_rect.right;
    LONG before = 0, after = 0;
    LineNeighbourWidths(*area, before, after);
    std::int64_t x0 = 0, x3 = 0;
    // A tie from the previous line starts just before the line's first system, past its clef and keys.
    if (before == 0 && !IsBegin()) {
        const CMeasure* measure = GetMeasure();
        const std::int64_t p = measure ? measure->GetParam(2) : CMeasure::kDefaultSpacing;
        const std::int64_t leading =
            measure && measure->GetSystem() ? measure->GetSystem()->GetLeadingPart() : 0;
        // With a spacing of 16 and a leading part of 50 this is left - (8 - 50), 42 to the right
        // of the piece's left edge.
        x0 = left - (p / 2 - leading);
    } else {
        // Subtracting before takes the start back over the pieces that precede this one in the
        // line. With left 200, unit 10, fraction 1.2 and before 80 the curve starts at 200 + 12 -
        // 80 = 132.
        x0 = left +
             static_cast<std::int64_t>(std::trunc(static_cast<double>(unit) * tie->GetBeginFraction())) -
             before;
    }
    // One going on into the next line runs over this line's end.
    if (after == 0 && !IsEnd())
        x3 = right + after;
    else
        x3 = right -
             static_cast<std::int64_t>(std::trunc(static_cast<double>(unit) * tie->GetEndFraction())) + after;
    // The length covers all the tie's pieces in this line, not just this one, so the height
    // follows the whole arc drawn there.
    const std::int64_t length = right - left + before + after;
    const std::int64_t offset = length / 3;
    std::int32_t rise =
        CTieChunkData::TieHeight(static_cast<std::int32_t>(unit),
                                 static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX)));
    if (tie->IsBelow())
        rise = -rise;
    // The heights are position words: reading them as unsigned before widening keeps a word with
    // its top bit set positive.
    const std::int64_t y0 = static_cast<std::uint32_t>(tie->GetPoint(0).y);
    const std::int64_t y3 = static_cast<std::uint32_t>(tie->GetPoint(3).y);
    // The inner points lie a third of the length in from each end. On a short tie the end
    // fractions can make them cross: x0 = 100, x3 = 120 and offset 15 give 115 and 105, and both
    // are then set to the middle, 110.
    std::int64_t x1 = x0 + offset, x2 = x3 - offset;
    if (x1 > x2)
        x1 = x2 = (x1 + x2) / 2;
    // Values beyond 32 bits stop at the limit instead of wrapping round to the other side of the
    // page.
    const auto fit = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const int xs[4] = {fit(x0), fit(x1), fit(x2), fit(x3)};
    const int ys[4] = {fit(y0), fit(y0 + rise), fit(y3 + rise), fit(y3)};
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0);
    context.PushElementColors(static_cast<signed char>(state), tie->GetVoice(), 0);
    context.RenderSlurCurve(xs, ys, fit(left), fit(right), tie->GetLineStyle());
    context.PopElementColors(1);
}

void CTieChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    // Draw returns for an incomplete tie too, so nothing can be hit that is not drawn.
    const CArcChunkData* tie = GetArcData();
    if (!tie || !tie->IsComplete())
        return;
    AddCurveArea(pool, dx + GetExtentBegin(), dx + GetExtentEnd(), row);
}

// A head still held here must be alive, because TellHead reads it. The pointers stay set during
// the loop, so letting go of the first head can still reach the second.
CTieChunkData::~CTieChunkData()
{
    for (int index : {1, 0})
        if (m_notes[index])
            TellHead(index, false);
}

bool CTieChunkData::AddAssociated(CScoreObject* element)
{
    auto* head = dynamic_cast<CNoteBaseChunk*>(element);
    // A third head is refused here, whereas AddNote would let it replace the second.
    if (!head || (m_notes[0] && m_notes[1]))
        return false;
    AddNote(head);
    Rebuild();
    return true;
}

bool CTieChunkData::RemoveAssociated(CScoreObject* element)
{
    auto* head = dynamic_cast<CNoteBaseChunk*>(element);
    if (!head || (m_notes[0] != head && m_notes[1] != head))
        return false;
    RemoveNote(head);
    Rebuild();
    return true;
}

void CTieChunkData::ResetLinkLists()
{
    CArcChunkData::ResetLinkLists();
    m_linkIds.assign(kTieChunkDataHeadList, 2, 0);
}

void CTieChunkData::Read(CScoreReadStream& stream)
{
    // The order must match WriteBody: base body, first id, second id, side, line style. Only ids
    // are known at this point; the heads are filled in by ResolveLinks.
    CArcChunkData::Read(stream);
    m_linkIds.set(kTieChunkDataHeadList, 0, stream.ReadU32());
    m_linkIds.set(kTieChunkDataHeadList, 1, stream.ReadU32());
    m_below = stream.ReadBool() ? 1 : 0;
    ReadLineStyle(stream);
}

void CTieChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CArcChunkData::WriteBody(stream, markedOnly);
    // A missing head is written as id 0, so the record keeps its length.
    stream.Write(m_notes[0] ? m_notes[0]->GetId() : 0u);
    stream.Write(m_notes[1] ? m_notes[1]->GetId() : 0u);
    stream.Write(m_below);
    WriteLineStyle(stream);
}

void CTieChunkData::ResolveLinks(CScoreObject* object)
{
    CArcChunkData::ResolveLinks(object);
    // Heads of stems and the notes of tablature strings; a reader that knows only the first drops a tie
    // of the second for want of its heads.
    if (object->GetTag() != makeTag("note") && object->GetTag() != makeTag("tnot"))
        return;
    const auto ids = GetLinkList(kTieChunkDataHeadList);
    // The place of an id in the list is the place of its head in m_notes. The bound of 2 protects
    // that array from a longer list.
    for (size_t index = 0; index < ids.size() && index < 2; ++index)
        if (ids[index] == object->GetId())
            m_notes[index] = dynamic_cast<CNoteBaseChunk*>(object);
}

// A head has a place for the tie that ends on it, GetTie(0), and one for the tie that starts from
// it, GetTie(1). The first head is therefore asked for 1 and the second for 0, which lets a middle
// note of a chain serve two ties.
void CTieChunkData::AfterLoad()
{
    for (int index : {0, 1}) {
        CNoteBaseChunk* head = m_notes[index];
        const CLongChunkData* held = head ? head->GetTie(index == 1 ? 0 : 1) : nullptr;
        // The pointer is dropped without TellHead, since the head was never told of this tie and
        // its place belongs to the other one.
        if (held && held != this)
            m_notes[index] = nullptr;
        else if (head)
            TellHead(index, true);
    }
}

void CTieChunkData::SetNoteLinkId(bool first, std::uint32_t id)
{
    // The lists are reset only when their shape is wrong, so a second call for the other head
    // keeps the id set by the first.
    if (m_linkIds.count() != 3 || GetLinkList(kTieChunkDataHeadList).size() != 2)
        ResetLinkLists();
    m_linkIds.set(kTieChunkDataHeadList, first ? 0 : 1, id);
}

bool CTieChunkData::RemoveIfEmpty(CUndoTransaction*)
{
    if (IsComplete())
        return false;
    // The tie is gone after this, so a caller that gets true must not use it again.
    Destroy(nullptr);
    return true;
}

BOOL CTieChunkData::IsShownSelected() const
{
    return m_notes[0] && m_notes[1] && m_notes[0]->IsShownSelected() && m_notes[1]->IsShownSelected();
}

BOOL CTieChunkData::UpdateShownSelected()
{
    CArcChunkData::SetShownSelected(FALSE);
    if (m_notes[0] && m_notes[1] && m_notes[0]->IsSelected() && m_notes[1]->IsSelected()) {
        CArcChunkData::SetShownSelected(TRUE);
        m_notes[0]->SetShownSelected(TRUE);
        m_notes[1]->SetShownSelected(TRUE);
    }
    // The answer comes from the heads' shown marks, not from the flag just set on the tie.
    return IsShownSelected();
}

void CTieChunkData::MoveToAnchorStaff(CUndoTransaction* transaction)
{
    const CDurationChunk* first = m_notes[0] ? m_notes[0]->GetOwner() : nullptr;
    const CDurationChunk* second = m_notes[1] ? m_notes[1]->GetOwner() : nullptr;
    if (!first || !second || !first->GetMeasure() || !second->GetMeasure())
        return;
    CStaff* staff = first->GetMeasure()->GetStaff();
    // A missing staff counts like two different ones. The return after Delete matters, because the
    // tie may no longer exist.
    if (staff != second->GetMeasure()->GetStaff() || !staff) {
        Delete(transaction, 0);
        return;
    }
    if (staff != GetStaff())
        vl::RunOperation(transaction, new COpLongChunkChangeStaff(this, staff));
}

BOOL CTieChunkData::IsHidden() const
{
    // Hidden on its own, or because a head it joins is missing or hidden.
    return CArcChunkData::IsHidden() || !m_notes[0] || !m_notes[1] || m_notes[0]->IsHidden() ||
           m_notes[1]->IsHidden();
}

int CTieChunkData::GetVoice() const
{
    const CDurationChunk* owner = m_notes[0] ? m_notes[0]->GetOwner() : nullptr;
    return owner ? owner->GetVoice() : -1;
}

std::int32_t CTieChunkData::GetProperty(int index) const
{
    return index == kPropertyBelow ? m_below : CArcChunkData::GetProperty(index);
}

void CTieChunkData::SetProperty(int index, std::int32_t value)
{
    if (index == kPropertyBelow) {
        m_below = value != 0 ? 1 : 0;
        // The shape follows the side.
        if (IsComplete())
            Arrange();
    } else
        CArcChunkData::SetProperty(index, value);
}

// Must run while m_notes[index] still holds the head, which is read without a null test. Callers
// therefore detach before they clear or overwrite a slot, and attach after they fill it.
void CTieChunkData::TellHead(int index, bool attach)
{
    CNoteBaseChunk* head = m_notes[index];
    // The first head is where the tie starts, the second where it ends.
    const bool asEnd = index == 1;
    if (attach) {
        head->SetTie(this, asEnd);
        // The MIDI link needs both heads, so it is made when the second of them is attached,
        // whichever that is.
        if (m_notes[0] && m_notes[1])
            LinkMidiTie(m_notes[0], m_notes[1]);
    } else if (head->GetTie(asEnd ? 0 : 1) == this) {
        // The twin of the end no longer continues the one before.
        if (m_notes[1])
            ClearMidiTieBackward(m_notes[1]);
        head->SetTie(nullptr, asEnd);
    }
}

// Fills slot 0 when it is free, otherwise slot 1. With both taken the new head replaces the
// second, which SetNote tells to let go.
void CTieChunkData::AddNote(CNoteBaseChunk* head)
{
    SetNote(m_notes[0] ? 1 : 0, head);
}

// Neither this nor RemoveNote touches the pieces: a caller must run Rebuild afterwards, as
// AddAssociated and RemoveAssociated do.
void CTieChunkData::SetNote(int index, CNoteBaseChunk* head)
{
    if (index != 0 && index != 1)
        return;
    if (m_notes[index] && m_notes[index] != head)
        TellHead(index, false);
    m_notes[index] = head;
    if (head)
        TellHead(index, true);
}

void CTieChunkData::RemoveNote(CNoteBaseChunk* head)
{
    // Both slots are looked at, so a head that stands in both is removed from both.
    for (int index : {0, 1}) {
        if (head && m_notes[index] == head) {
            TellHead(index, false);
            m_notes[index] = nullptr;
        }
    }
}

CNoteChunk* CTieChunkData::GetNote(int index) const
{
    return dynamic_cast<CNoteChunk*>(GetHead(index));
}

bool CTieChunkData::IsSamePitch() const
{
    return m_notes[0] && m_notes[1] && m_notes[0]->GetTiePosition() == m_notes[1]->GetTiePosition();
}

bool CTieChunkData::ChainContains(const CNoteBaseChunk* head, int direction) const
{
    return ChainContainsFrom(head, direction, 0);
}

// Each step goes on in one direction only, so the search does not turn back to the tie it came
// from; the depth limit ends a circle. For ties A (n1, n2), B (n2, n3) and C (n3, n4), asking B
// for n4 forwards finds it in C, while asking backwards looks only at A and fails. A tie's own two
// heads match in either direction.
bool CTieChunkData::ChainContainsFrom(const CNoteBaseChunk* head, int direction, int depth) const
{
    if (!head)
        return false;
    if (head == m_notes[0] || head == m_notes[1])
        return true;
    if (depth >= kMaxChainDepth)
        return false;
    if ((direction == -1 || direction == 0) && m_notes[0])
        if (const auto* before = dynamic_cast<const CTieChunkData*>(m_notes[0]->GetTie(0)); before && before != this)
            if (before->ChainContainsFrom(head, 0, depth + 1))
                return true;
    if ((direction == -1 || direction == 1) && m_notes[1])
        if (const auto* after = dynamic_cast<const CTieChunkData*>(m_notes[1]->GetTie(1)); after && after != this)
            if (after->ChainContainsFrom(head, 1, depth + 1))
                return true;
    return false;
}

// The height grows in steps of the length measured in units. For unit 10, lengths below 10 give
// 48, 10 to 39 give 128, 40 to 80 give 256, 81 to 160 give 512, and longer ones 768. The limits at
// 8 and 16 units are inclusive, the ones before them are not. The unit is widened so that 16 * u
// cannot overflow.
std::int32_t CTieChunkData::TieHeight(std::int32_t unit, std::int32_t length)
{
    const std::int64_t u = unit;
    if (length < u)
        return 48;
    if (length < 4 * u)
        return 128;
    if (length <= 8 * u)
        return 256;
    if (length <= 16 * u)
        return 512;
    return 768;
}

void CTieChunkData::Rebuild()
{
    const CDurationChunk* first = m_notes[0] ? m_notes[0]->GetOwner() : nullptr;
    const CDurationChunk* second = m_notes[1] ? m_notes[1]->GetOwner() : nullptr;
    // Without both heads, or with heads out of order or in another staff, no measure is crossed.
    RebuildPiecesOver(first && second ? GetMeasuresBetween(first->GetMeasure(), second->GetMeasure())
                                      : std::span<CMeasure* const>{},
                      m_pieces, [this](std::uint32_t id) { return new CTieChunk(id, this); });
    // Comes last, because it places the pieces just made.
    Arrange();
}

void CTieChunkData::Arrange()
{
    const CDurationChunk* first = m_notes[0] ? m_notes[0]->GetOwner() : nullptr;
    const CDurationChunk* second = m_notes[1] ? m_notes[1]->GetOwner() : nullptr;
    // Without both heads the pieces go first, then the end point is still set from the emptied
    // list before the method returns.
    if (!first || !second)
        DestroyPieces(m_pieces, nullptr);
    const std::int32_t length = ArrangePieces(m_pieces, first ? first->GetX() : 0, second ? second->GetX() : 0);
    SetPoint(3, {length, GetPoint(3).y});
    if (!first || !second)
        return;
    // A head set on the other side of its stem moves the curve's end towards the stem; a fret number
    // stands in the middle of its column, and the curve leaves and meets it clear of its digits.
    const auto displaced = [](const CNoteBaseChunk* head, const CDurationChunk* owner) {
        const auto* note = dynamic_cast<const CNoteChunk*>(head);
        if (!note)
            return false;
        const std::uint8_t normal = owner->IsStemDown() ? CNoteChunk::kRightOfStem : CNoteChunk::kLeftOfStem;
        return note->GetHeadSide() != normal;
    };
    // The first head decides for both ends; a tie is expected to join two of a kind.
    const bool fretted = !dynamic_cast<const CNoteChunk*>(m_notes[0]);
    m_beginFraction = fretted                        ? kFretFraction
                      : displaced(m_notes[0], first) ? kInnerFraction
                                                     : kOuterFraction;
    // The end is measured back from the right, so the fractions swap roles: a normal second head
    // takes the inner one, a displaced one the outer. At unit 10 a normal pair starts 12 after the
    // left edge and ends 2 before the right.
    m_endFraction = fretted ? kFretFraction : displaced(m_notes[1], second) ? kOuterFraction : kInnerFraction;
    const auto spacing = [](const CDurationChunk* owner) -> std::int64_t {
        const CMeasure* measure = owner->GetMeasure();
        return measure ? measure->GetParam(2) : CMeasure::kDefaultSpacing;
    };
    // The mean of the two measures' spacing, so 16 and 20 give 18; the heads may stand in measures
    // of different size.
    const auto unit = static_cast<std::int32_t>((spacing(first) + spacing(second)) / 2);
    std::int32_t h = TieHeight(unit, length);
    if (m_below)
        h = -h;
    // Draw does not read points 1 and 2: it works out its own rise for the part in each line and
    // takes only the heights of points 0 and 3.
    SetPoint(1, {length / 3, h});
    SetPoint(2, {length / 3, h});
    const std::int32_t clearance = (m_below ? -1 : 1) * (fretted ? kFretClearance : kHeadClearance);
    for (int index : {0, 1}) {
        // A tie position counts in steps of 256. Position 10 gives 2560, so a tie above stem heads
        // lies at 2848 and one below at 2272; below a fret number it is 2176.
        const auto height = static_cast<std::int32_t>(m_notes[index]->GetTiePosition() << 8) + clearance;
        SetPoint(index == 0 ? 0 : 3, {GetPoint(index == 0 ? 0 : 3).x, height});
    }
}

bool CTieChunkData::Delete(CUndoTransaction* transaction, int)
{
    // Without undo the heads are released at once. RemoveNote empties both slots, so no head is
    // left to be told when the tie is destroyed.
    if (!transaction || !transaction->KeepsUndo()) {
        for (int index : {1, 0})
            if (m_notes[index])
                RemoveNote(m_notes[index]);
        Destroy(nullptr);
        return true;
    }
    transaction->Begin(kDeleteTieText);
    // A new tie has these defaults: recording the values now gives them back on undo.
    ChangeProperty(transaction, kPropertyBelow, m_below);
    ChangeVisibility(transaction, false);
    // Each point is set to the value it already has: nothing moves, but the step is recorded. This
    // must precede the removal of the heads and of the tie.
    for (int index = 0; index < kPointCount; ++index)
        transaction->Execute(new COpArcChangePoint(this, index, GetPoint(index)));
    // The second head goes first. Putting them back in the opposite order then fills slot 0 with
    // the first head, as AddNote takes slot 0 when it is free.
    for (int index : {1, 0})
        if (m_notes[index])
            transaction->Execute(new COpLongChunkDeassociate(this, m_notes[index]));
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}
