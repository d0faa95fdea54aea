/*
 * Keeps a slur as a four-point curve and shows it through one piece for each measure it crosses.
 * Points 0 and 3 hold the end heights, and points 1 and 2 hold the controls as offsets from those
 * ends. Rebuild makes the pieces, links the slur with the stems under it and then has Arrange
 * store the total length in point 3. Each piece works out the whole curve again from its own area,
 * so neighbouring pieces agree. Edits of the points and of the extend value are recorded as
 * operations when the transaction keeps undo, and set directly otherwise.
 */
#include "elements/SlurChunkData.h"

#include "elements/HitAreaPool.h"
#include "elements/LineChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpArcChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkEnd.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/ExactCast.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/SpannerRebuildHold.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdlib>

using vl::makeTag;

namespace {

constexpr UINT kDeleteLegatoText = 44055;
constexpr UINT kSlurPropertiesText = 44105;
constexpr std::uint32_t kStaffSelectorBits = 0x2F000000;
constexpr std::uint32_t kOwnStaffBits = 0x08000000;
// Heights count 256 to a staff step and 512 to a staff space, so this is a space and a half and
// the note clearance is one space.
constexpr std::int32_t kMinCurvature = 768;
constexpr std::int32_t kNoteClearance = 512;

std::uint8_t newSlurExtend()
{
    // Read once for each new slur, so a later change of the setting leaves existing slurs as they
    // are.
    return static_cast<std::uint8_t>(
        vl::programSettingInt(CSlurChunkData::kExtendSetting, CSlurChunkData::kDefaultExtend));
}

std::int32_t withSign(std::int32_t magnitude, bool negative)
{
    // The magnitude must not be negative, or the sign comes out reversed.
    return negative ? -magnitude : magnitude;
}

} // namespace

CSlurChunk::CSlurChunk(std::uint32_t id, CSlurChunkData* data) : CArcChunk(makeTag("slu~"), id, data) {}

CSlurChunkData* CSlurChunk::Slur() const
{
    // The constructor accepts no other kind of data, which is what the unchecked cast relies on.
    return static_cast<CSlurChunkData*>(GetArcData());
}

void CSlurChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    CSlurChunkData* slur = Slur();
    // A piece in the middle of the slur has neither end and so gets no handles; a slur within one
    // measure gets all four.
    if (!slur || (!IsBegin() && !IsEnd()))
        return;
    const int size = area.GetRowLineSpacing();
    // Adding the lengths of the neighbouring pieces turns this piece's edges into the ends of the
    // whole curve.
    LONG x0 = area.m_rect.left - GetLengthBefore();
    LONG x3 = area.m_rect.right + GetLengthAfter();
    if (!IsBegin())
        x0 -= slur->GetBeginOffset(size);
    if (!IsEnd())
        x3 += slur->GetEndOffset(size);
    const auto y0 = static_cast<LONG>(slur->GetHeight(true));
    const auto y3 = static_cast<LONG>(slur->GetHeight(false));
    const CArcChunkData::Point first = slur->GetPoint(1);
    const CArcChunkData::Point second = slur->GetPoint(2);
    const auto place = [&](LONG x, LONG y, int handle, int offset) {
        const int index = pool.Allocate();
        CLayoutNode* node = pool.Get(index);
        node->Place(x, y, 3, this, handle);
        // The x at layout time is kept so that Move can tell how far the handle was dragged.
        node->m_words[0] = static_cast<std::uint32_t>(x);
        node->m_words[1] = static_cast<std::uint32_t>(offset);
        node->m_words[2] += CLayoutNode::kOwnerMoves;
        row.AddHandle(index);
        return index;
    };
    if (IsBegin()) {
        const int end = place(x0, y0, kBeginHeight, slur->GetBeginOffset(size));
        const int control = place(x0 + first.x, y0 + first.y, kFirstControl, slur->GetBeginOffset(size));
        pool.Get(end)->LinkPartner(control);
    }
    if (IsEnd()) {
        // The second control counts backwards from the end: with x3 at 1000 and an x of 300 its
        // handle stands at 700. Its rise is added to the end's height, positive being upwards.
        const int control = place(x3 - second.x, y3 + second.y, kSecondControl, slur->GetEndOffset(size));
        const int end = place(x3, y3, kEndHeight, slur->GetEndOffset(size));
        pool.Get(end)->LinkPartner(control);
    }
}

void CSlurChunk::Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction)
{
    CSlurChunkData* slur = Slur();
    if (!slur)
        return;
    // A rise never gets flatter than one staff step; a flat one curves down.
    const auto rise = [](LONG value) -> std::int32_t {
        // A drag to 100 above the end gives 256, one to 100 below gives -256, and 700 stays 700.
        if (value == 0)
            return -256;
        return std::abs(value) < 256 ? (value < 0 ? -256 : 256) : static_cast<std::int32_t>(value);
    };
    // Only the controls use the horizontal distance; the end handles change nothing but their
    // height.
    const LONG moved = x - static_cast<LONG>(node.m_words[0]);
    switch (node.m_handle) {
    case kBeginHeight:
        slur->SetHeight(transaction, true, static_cast<std::uint32_t>(y));
        break;
    case kEndHeight:
        slur->SetHeight(transaction, false, static_cast<std::uint32_t>(y));
        break;
    case kFirstControl: {
        const CArcChunkData::Point old = slur->GetPoint(1);
        // The control may come level with its end but not pass behind it.
        const std::int32_t distance = std::max<std::int32_t>(old.x + moved, 0);
        // The stored rise is relative to the end, so the end's height is taken off; staff bits
        // shared by both values cancel out.
        slur->ChangePoint(transaction, 1, {distance, rise(y - static_cast<LONG>(slur->GetHeight(true)))});
        break;
    }
    case kSecondControl: {
        const CArcChunkData::Point old = slur->GetPoint(2);
        // This distance grows towards the left, hence the minus: dragging the handle 50 to the
        // left adds 50.
        const std::int32_t distance = std::max<std::int32_t>(old.x - moved, 0);
        slur->ChangePoint(transaction, 2, {distance, rise(y - static_cast<LONG>(slur->GetHeight(false)))});
        break;
    }
    default:
        break;
    }
}

void CSlurChunk::CurvePoints(LONG left, LONG right, int size, bool forDrawing, int* xs, int* ys) const
{
    const CSlurChunkData* slur = Slur();
    if (!slur)
        return;
    // The sums are done in 64 bits so that extreme positions cannot overflow; fit brings them back
    // into the range of int at the end.
    std::int64_t x0 = std::int64_t{left} - GetLengthBefore();
    std::int64_t x3 = std::int64_t{right} + GetLengthAfter();
    if (!IsBegin())
        x0 -= slur->GetBeginOffset(size);
    if (!IsEnd())
        x3 += slur->GetEndOffset(size);
    const std::int64_t y0 = slur->GetHeight(true), y3 = slur->GetHeight(false);
    std::int64_t x1 = x0 + slur->GetPoint(1).x, x2 = x3 - slur->GetPoint(2).x;
    const std::int64_t y1 = y0 + slur->GetPoint(1).y, y2 = y3 + slur->GetPoint(2).y;
    if (forDrawing) {
        // Controls that have crossed meet halfway. With ends at 0 and 400 and both distances 300,
        // they stand at 300 and 100 and are both drawn at 200.
        if (x1 > x2)
            x1 = x2 = (x1 + x2) / 2;
        // The end must be settled before the clamps below, since std::clamp needs its lower bound
        // not to exceed its upper one.
        x3 = std::max(x3, x0);
        x1 = std::clamp(x1, x0, x3);
        x2 = std::clamp(x2, x0, x3);
    }
    const auto fit = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int64_t px[] = {x0, x1, x2, x3}, py[] = {y0, y1, y2, y3};
    for (int i = 0; i < 4; ++i) {
        xs[i] = fit(px[i]);
        ys[i] = fit(py[i]);
    }
}

void CSlurChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const CSlurChunkData* slur = Slur();
    if (!area)
        area = GetFirstLayoutArea();
    // Leaving here, before any colours are pushed, keeps the push and pop below paired.
    if (!area || !slur || !slur->IsComplete())
        return;
    int xs[4] = {}, ys[4] = {};
    CurvePoints(area->m_rect.left, area->m_rect.right, area->GetRowLineSpacing(), true, xs, ys);
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0);
    context.PushElementColors(static_cast<signed char>(state), slur->GetVoice(), 0);
    context.RenderSlurCurve(xs, ys, static_cast<int>(area->m_rect.left), static_cast<int>(area->m_rect.right),
                            slur->GetLineStyle());
    context.PopElementColors(1);
}

void CSlurChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    const CSlurChunkData* slur = Slur();
    if (!slur || !slur->IsComplete())
        return;
    const int size = row.GetLineSpacing();
    LONG begin = dx + GetExtentBegin();
    LONG end = dx + GetExtentEnd();
    // Each offset belongs to one end of the slur, so only the piece holding that end is shifted by
    // it.
    if (IsBegin())
        begin += slur->GetBeginOffset(size);
    if (IsEnd())
        end += slur->GetEndOffset(size);
    // Offsets can push the end before the beginning in a short piece; the area then shrinks to
    // zero width instead of turning inside out.
    if (end < begin)
        end = begin;
    AddCurveArea(pool, begin, end, row);
}

bool CSlurChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT paletteId, DWORD flags) const
{
    if (flags & 1)
        return true;
    if ((mask & 0x40) && (paletteId == kLegatoCommand || paletteId == 0))
        return true;
    // These bits accept the slur whatever the palette id, unlike the tests around them.
    if (mask & (0x100 | 0x400 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && paletteId == 0;
}


CSlurChunkData::CSlurChunkData(std::uint32_t id) : CArcChunkData(makeTag("slu-"), id), m_extend(newSlurExtend())
{
    // Both ends start at the same height with mirrored controls, giving a level, symmetric arch.
    // The length in point 3 stays 0 until Arrange fills it in.
    SetPoint(0, {0, static_cast<std::int32_t>(kDefaultHeight)});
    SetPoint(1, {kDefaultControlX, kDefaultControlRise});
    SetPoint(2, {kDefaultControlX, kDefaultControlRise});
    SetPoint(3, {0, static_cast<std::int32_t>(kDefaultHeight)});
}

CSlurChunkData::~CSlurChunkData()
{
    // The stems hold pointers to this slur, which would dangle if they were not told.
    ReleaseStems();
}

void CSlurChunkData::Read(CScoreReadStream& stream)
{
    CArcChunkData::Read(stream);
    m_voice = static_cast<std::int8_t>(stream.ReadU8());
    // A voice out of range falls back to -1, which CollectStems takes as every voice.
    if (m_voice < -1 || m_voice > 3)
        m_voice = -1;
    m_extend = stream.ReadU8();
    m_stored = stream.ReadBool() ? 1 : 0;
    ReadLineStyle(stream);
    // Only the ends hold packed heights; the controls are plain offsets and carry no staff bits. A
    // height of 0x500 names no staff and becomes 0x08000500, while one with any selector bit stays
    // as read.
    for (int index : {0, 3}) {
        Point point = GetPoint(index);
        if ((static_cast<std::uint32_t>(point.y) & kStaffSelectorBits) == 0)
            point.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(point.y) + kOwnStaffBits);
        SetPoint(index, point);
    }
}

void CSlurChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    // The fields must follow in the order in which Read takes them.
    CArcChunkData::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::int8_t>(m_voice));
    stream.Write(m_extend);
    stream.Write(m_stored);
    WriteLineStyle(stream);
}

void CSlurChunkData::Rebuild()
{
    // Without both anchors (or with them out of order or in another staff) no measure is crossed.
    RebuildAnchoredPieces(m_pieces, [this](std::uint32_t id) { return new CSlurChunk(id, this); });
    // The stems are looked up through the pieces, so the pieces have to be rebuilt first.
    CollectStems();
    Arrange();
}

void CSlurChunkData::Arrange()
{
    const CLongChunkEnd* begin = GetBeginAnchor();
    const CLongChunkEnd* end = GetEndAnchor();
    if (!begin || !end)
        DestroyPieces(m_pieces, nullptr);
    const LONG total = ArrangePieces(m_pieces, begin ? begin->GetX() : 0, end ? end->GetX() : 0);
    // Only the x is replaced, so the end keeps its height. The length follows from the layout and
    // is no edit, which is why it bypasses the transaction.
    Point last = GetPoint(3);
    last.x = total;
    SetPoint(3, last);
}

void CSlurChunkData::ReleaseStems()
{
    // The loop runs over a copy because RemoveStem erases from m_stems, and a stem calling it from
    // RemoveSlur would invalidate an iteration over the member.
    for (CStemChunk* stem : std::vector<CStemChunk*>(m_stems))
        stem->RemoveSlur(this);
    m_stems.clear();
}

void CSlurChunkData::CollectStems()
{
    // Dropping the old links first keeps stems that no longer lie under the slur from holding on
    // to it.
    ReleaseStems();
    const std::vector<CVerticalEventChunk*> events = GetEventsBetweenAnchors(m_pieces);
    // Mostly one stem a column: room for them at the first, not a list grown one by one.
    m_stems.reserve(events.size());
    for (const CVerticalEventChunk* event : events) {
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            if (m_voice != -1 && slot != m_voice)
                continue;
            // The slur does not add the stem to its own list here; entries get there through
            // AddStem. Rests are passed over, not being stems.
            if (auto* stem = vl::exactCast<CStemChunk>(event->GetVoiceElement(slot)))
                stem->AddSlur(this);
        }
    }
}

void CSlurChunkData::AddStem(CStemChunk* stem)
{
    // Adding a stem twice has no effect. New ones go to the back, and StartsAt and EndsAt read the
    // two ends of the list, so the order of adding matters.
    if (stem && std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
}

void CSlurChunkData::RemoveStem(CStemChunk* stem)
{
    std::erase(m_stems, stem);
}

bool CSlurChunkData::StartsAt(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.front()->GetVerticalEvent() == event;
}

bool CSlurChunkData::EndsAt(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.back()->GetVerticalEvent() == event;
}

int CSlurChunkData::CountPositions() const
{
    int count = 0;
    const CVerticalEventChunk* previous = nullptr;
    for (const CStemChunk* stem : m_stems) {
        // Stems of several voices in one column count once, provided they are adjacent in the
        // list: events A, A, B give 2. The test for 0 makes the first stem count even if its event
        // is null.
        if (count == 0 || stem->GetVerticalEvent() != previous)
            ++count;
        previous = stem->GetVerticalEvent();
    }
    return count;
}

std::uint32_t CSlurChunkData::GetHeight(bool atBegin) const
{
    return static_cast<std::uint32_t>(GetPoint(atBegin ? 0 : 3).y);
}

void CSlurChunkData::ChangePoint(CUndoTransaction* transaction, int index, Point point)
{
    if (transaction && transaction->KeepsUndo())
        transaction->Execute(new COpArcChangePoint(this, index, point));
    else
        SetPoint(index, point);
}

void CSlurChunkData::ChangeExtend(CUndoTransaction* transaction, int percent, bool on)
{
    if (transaction && transaction->KeepsUndo())
        transaction->Execute(new COpSlurExtendDurationValue(this, percent, on));
    else
        SetExtendDuration(percent, on);
}

void CSlurChunkData::SetHeight(CUndoTransaction* transaction, bool atBegin, std::uint32_t height)
{
    const int index = atBegin ? 0 : 3;
    // The x has to be carried over, since in point 3 it is the slur's length.
    ChangePoint(transaction, index, {GetPoint(index).x, static_cast<std::int32_t>(height)});
}

void CSlurChunkData::SetDirection(CUndoTransaction* transaction, bool above)
{
    for (int index : {1, 2}) {
        const Point point = GetPoint(index);
        // Only the sign changes, so the arch keeps its depth; a rise of 0 stays 0 and shows no
        // direction.
        ChangePoint(transaction, index, {point.x, withSign(std::abs(point.y), !above)});
    }
}

void CSlurChunkData::PlaceAroundNotes(CUndoTransaction* transaction, bool below)
{
    if (CStaff* staff = GetStaff()) {
        // The first and last stems are read below, so the stem list must be up to date before
        // anything is placed.
        staff->RebuildSpanners();
        // With the staff's rebuild held, this slur still needs its own pieces.
        if (CSpannerRebuildHold::IsHeld(staff))
            Rebuild();
    }
    if (!m_stems.empty()) {
        const CVerticalEventChunk* first = m_stems.front()->GetVerticalEvent();
        const CVerticalEventChunk* last = m_stems.back()->GetVerticalEvent();
        if (first && last) {
            // The direction goes first because AdjustCurvature chooses its case by the signs of
            // the rises.
            SetDirection(transaction, !below);
            const auto clear = [below](std::int32_t lower, std::int32_t upper) {
                // An upper extent of 2000 puts a slur above the notes at 2512; a lower extent of
                // 1000 puts one below them at 488.
                return static_cast<std::uint32_t>(below ? lower - kNoteClearance : upper + kNoteClearance);
            };
            SetHeight(transaction, true, clear(first->GetLowerExtent(), first->GetUpperExtent()));
            SetHeight(transaction, false, clear(last->GetLowerExtent(), last->GetUpperExtent()));
        }
    }
    // This comes last because it works from the difference between the new end heights. It also
    // runs when the slur has no stems.
    AdjustCurvature(transaction);
}

void CSlurChunkData::AdjustCurvature(CUndoTransaction* transaction)
{
    // Positive when the slur begins higher than it ends. Staff bits cancel out when both ends
    // carry the same ones.
    const std::int32_t d = static_cast<std::int32_t>(GetHeight(true)) - static_cast<std::int32_t>(GetHeight(false));
    const Point first = GetPoint(1);
    const Point second = GetPoint(2);
    std::int32_t rise1 = first.y;
    std::int32_t rise2 = second.y;
    if (std::abs(d) < kMinCurvature) {
        // Nearly level ends get the same depth on both sides, each control keeping its own
        // direction.
        rise1 = withSign(kMinCurvature, first.y < 0);
        rise2 = withSign(kMinCurvature, second.y < 0);
    } else if (d >= kMinCurvature) {
        // From here on the first control's sign decides the direction of both. An upward arch
        // steepens the control at its lower end, a downward one the control at its higher end, by
        // three quarters of the difference. With d at 1024 an upward arch gets 768 at the end and
        // the default rise at the beginning.
        if (first.y >= 0) {
            rise2 = d * 3 / 4;
            rise1 = kDefaultControlRise;
        } else {
            rise1 = -(d * 3 / 4);
            rise2 = -kDefaultControlRise;
        }
    } else if (first.y >= 0) {
        // Here d is negative, so it is negated for an upward arch: -1024 gives 768 at the
        // beginning. The downward case below keeps the sign and gets -768 at the end.
        rise1 = -d * 3 / 4;
        rise2 = kDefaultControlRise;
    } else {
        rise2 = d * 3 / 4;
        rise1 = -kDefaultControlRise;
    }
    ChangePoint(transaction, 1, {first.x, rise1});
    ChangePoint(transaction, 2, {second.x, rise2});
}

void CSlurChunkData::ShapeByLength(CUndoTransaction* transaction)
{
    // A staff space as the rows of the first piece's measure draw it (its line spacing).
    const CMeasure* measure = m_pieces.empty() ? nullptr : m_pieces.front()->GetMeasure();
    const std::int64_t space = measure ? measure->GetParam(2) : 0;
    // The length is known only after Arrange has run; until then, or without pieces to give a
    // staff space, the shape is left alone.
    const std::int64_t length = GetPoint(3).x;
    if (space <= 0 || length <= 0)
        return;
    // The arch's height in staff spaces grows by a tenth of the length from 0.7 to 2 spaces; a curve's
    // middle reaches three quarters of its controls' rise, and a space is two steps of 256.
    const double arch =
        std::clamp(0.4 + 0.1 * static_cast<double>(length) / static_cast<double>(space), 0.7, 2.0);
    // A slur ten spaces long gets an arch of 1.4 spaces and so a rise of 955; the limits of 0.7
    // and 2 spaces give 477 and 1365.
    const auto rise = static_cast<std::int32_t>(arch / 0.75 * 512);
    // Each control sits a quarter of the length in from its own end.
    const auto inset = static_cast<std::int32_t>(length / 4);
    for (int index : {1, 2}) {
        const Point point = GetPoint(index);
        // The larger value wins, so a slur already arched more deeply is not flattened. The
        // direction is kept, and a flat control turns upwards.
        ChangePoint(transaction, index, {inset, withSign(std::max(std::abs(point.y), rise), point.y < 0)});
    }
}

void CSlurChunkData::SetExtendDuration(int percent, bool on)
{
    m_extend = PackExtend(percent, on);
}

void CSlurChunkData::ChangeExtendDuration(CUndoTransaction* transaction, int percent, bool on)
{
    // Wraps the change in a named undo step of its own, so the transaction must not be null here,
    // while ChangeExtend accepts null.
    transaction->Begin(kSlurPropertiesText);
    ChangeExtend(transaction, percent, on);
    transaction->End();
}

void CSlurChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    const auto* slur = dynamic_cast<const CSlurChunkData*>(&source);
    if (!slur)
        return;
    // Point 3 brings the source's length along, which stands until the next Arrange measures this
    // slur.
    for (int index = 0; index < kPointCount; ++index)
        ChangePoint(transaction, index, slur->GetPoint(index));
    // The getter tells whether the extension is off and the parameter whether it is on, hence the
    // negation.
    ChangeExtend(transaction, slur->GetExtendPercent(), !slur->IsExtendOff());
    SetLineStyle(slur->GetLineStyle());
}

CSlurChunkData* CSlurChunkData::CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                              std::uint32_t beginPosition, CMeasure* endMeasure,
                                              std::uint32_t endPosition)
{
    // A null result or an object of another type comes back as null, so the caller has to check.
    return dynamic_cast<CSlurChunkData*>(CreateAnchoredInStaff(transaction, makeTag("slu-"), 0, beginMeasure,
                                                               beginPosition, endMeasure, endPosition));
}

bool CSlurChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        // No member is touched after this call, as the slur is gone by then.
        DestroyWithAnchors();
        return true;
    }
    transaction->Begin(kDeleteLegatoText);
    // A new slur has these defaults: recording the values now gives them back on undo.
    ChangeVoice(transaction, -1);
    ChangeVisibility(transaction, false);
    for (int index = 0; index < kPointCount; ++index)
        ChangePoint(transaction, index, GetPoint(index));
    // The anchors go before the slur itself, so that undoing in reverse order has the slur back
    // before its anchors return. An anchor outside any measure is skipped.
    for (CLongChunkEnd* anchor : {GetBeginAnchor(), GetEndAnchor()})
        if (anchor && anchor->GetMeasure())
            transaction->Execute(new COpLongChunkEndDel(anchor));
    ChangeExtend(transaction, GetExtendPercent(), !IsExtendOff());
    // The answer is that of this last operation alone, and the step is closed whether or not it
    // succeeded.
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}
