/*
 * Implements a rest in one voice of an event: creation, storage, deletion, hit testing and
 * drawing. Its duration code selects a shape, and shape plus base pitch give the extents from
 * which LayoutHitAreas builds the rest's own area. Draw takes its horizontal place from that area,
 * so nothing appears until layout has run. Edits made through a transaction become operations, and
 * SetBasePitch has the event arrange its voices again. Measures in tablature take separate
 * branches in both layout and drawing.
 */
#include "elements/RestChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpStemDel.h"
#include "elements/OpStemIns.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"

#include <algorithm>

namespace {
constexpr UINT kIdsDeleteArticulation = 44042;
constexpr UINT kIdsDeleteRest = 44047;

// Palette commands.
constexpr UINT kToolNoRest = 16403;
constexpr UINT kToolFirstRest = 16422; // "Rest 2/1"; one tool per duration code up to 16430
constexpr UINT kToolLastRest = 16430;
constexpr UINT kToolDot = 16432;
constexpr UINT kToolDoubleDot = 16433;
constexpr UINT kToolFermata = 16439;
constexpr UINT kToolFirstTuplet = 16498;
constexpr UINT kToolLastTuplet = 16503;
constexpr UINT kToolOtherTuplet = 16561;

constexpr DWORD bit(int n)
{
    return DWORD(1) << n;
}

// Steps above and below the base pitch and width in quarter head widths, by duration code 1..9; index 0
// serves any other code.
struct RestShape
{
    int top;
    int bottom;
    int width;
};
constexpr RestShape kShapes[] = {{2, -2, 2}, {2, -2, 6}, {2, 0, 8}, {2, 0, 8}, {3, -2, 4},
                                 {2, -2, 4}, {2, -3, 4}, {4, -3, 6}, {4, -3, 6}, {4, -5, 6}};

const RestShape& shapeOf(std::int32_t code)
{
    return kShapes[CDurationChunk::IsValidCode(code) ? code : 0];
}

// The base pitch with its step moved, in the 1/256-step form.
std::int32_t finePosition(std::uint32_t basePitch, int steps)
{
    // Only the low 16 bits move, so a borrow cannot reach the upper half: base 0x00080002 moved by
    // -3 has step 0xFFFF and gives 0x08FFFF00, and moved by 2 it gives 0x08000400.
    const std::uint32_t step = (basePitch + static_cast<std::uint32_t>(steps)) & 0xFFFF;
    return static_cast<std::int32_t>(((basePitch & ~0xFFFFu) | step) << 8);
}
} // namespace

CRestChunk::CRestChunk(std::uint32_t id, std::int32_t code, std::int32_t dots)
    : CDurationChunk(vl::makeTag("rest"), id, code, dots)
{
}

CRestChunk* CRestChunk::CreateInVoice(CUndoTransaction* transaction, CVerticalEventChunk* event, int slot,
                                      std::int32_t code)
{
    if (!transaction || !event)
        return nullptr;
    // The id is drawn before the insertion because it is the only handle on the new rest: both
    // paths insert under it, and the lookup below decides whether that worked.
    const std::uint32_t id = transaction->NewObjectId();
    const std::uint32_t tag = vl::makeTag("rest");
    if (transaction->KeepsUndo()) {
        transaction->Execute(new COpStemIns(event, slot, tag, code, id));
    } else {
        COpStemIns::Apply(event, slot, tag, code, id);
    }
    CChunk* found = event->FindChildById(id);
    // The tag is compared before the static cast, so a chunk of another type gives null.
    return found && found->GetTag() == tag ? static_cast<CRestChunk*>(found) : nullptr;
}

void CRestChunk::Read(CScoreReadStream& stream)
{
    CDurationChunk::Read(stream);
    // The base pitch follows the duration data, as WriteBody writes it. It is set directly,
    // without arranging the event's voices.
    m_basePitch = stream.ReadU32();
}

void CRestChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CDurationChunk::WriteBody(stream, markedOnly);
    stream.Write(m_basePitch);
}

bool CRestChunk::Delete(CUndoTransaction* transaction, int areaFlags)
{
    // Without a transaction the whole rest goes, even when areaFlags point at the fermata.
    if (!transaction) {
        COpStemDel::Apply(this);
        return true;
    }
    if (areaFlags & (kFermataBelowArea | kFermataAboveArea)) {
        transaction->Begin(kIdsDeleteArticulation);
        ChangeFermata(transaction, 0);
        transaction->End();
        return true;
    }
    transaction->Begin(kIdsDeleteRest);
    bool deleted = true;
    if (transaction->KeepsUndo()) {
        // Each setting returns to its default through its own operation while the rest still
        // exists, so every old value is on record for undo; the rest itself goes last. The path
        // without undo skips these resets.
        ChangeDots(transaction, 0, false);
        ChangeVoiceNumber(transaction, 0);
        ChangeFermata(transaction, 0);
        ChangeParam(transaction, kParamFermataPercent, kDefaultFermataPercentOnDelete);
        ChangeHidden(transaction, false);
        ChangeBasePitch(transaction, kDefaultBasePitch);
        ResetPermanentVoice(transaction);
        deleted = transaction->Execute(new COpStemDel(this));
    } else {
        COpStemDel::Apply(this);
    }
    // The rest may be gone by now, so only the local result and the transaction are used from here
    // on.
    transaction->End();
    return deleted;
}

bool CRestChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const
{
    if (mode & bit(0))
        return true;
    const bool restTool = command >= kToolFirstRest && command <= kToolLastRest;
    const bool dotTool = command == kToolDot || command == kToolDoubleDot;
    if (flags & bit(4)) {
        // A rest tool is accepted only if it changes the length: for code 4, tool 16425 is refused
        // at once, without trying the later flags, while 16426 is accepted.
        if (restTool)
            return GetDurationCode() != static_cast<std::int32_t>(command - kToolFirstRest + 1);
        if (dotTool)
            return GetDots() < kMaxDots;
        if (command == kToolFermata || (command >= kToolFirstTuplet && command <= kToolLastTuplet) ||
            command == kToolOtherTuplet)
            return true;
    }
    if (flags & bit(6)) {
        if (restTool || command == 0)
            return true;
        // With bit 6 the test is reversed: the dot and fermata tools match only a rest that has
        // what they stand for.
        if (dotTool)
            return GetDots() > 0;
        if (command == kToolFermata)
            return GetFermata() != 0;
    }
    if (flags & (bit(8) | bit(10) | bit(20)))
        return true;
    return (flags & bit(4)) && (flags & bit(16)) && command == 0;
}

// The sign of the fermata gives its side, negative for below, and an area on the other side
// answers 0. Elsewhere the duration decides: code 5 gives 16426. A null area counts as the rest
// itself.
UINT CRestChunk::GetPaletteId(const CLayoutArea* area) const
{
    const std::uint32_t areaFlags = area ? area->m_flags : 0;
    if (areaFlags & kFermataBelowArea)
        return GetFermata() < 0 ? kToolFermata : 0;
    if (areaFlags & kFermataAboveArea)
        return GetFermata() > 0 ? kToolFermata : 0;
    return IsValidCode(GetDurationCode()) ? kToolFirstRest + static_cast<UINT>(GetDurationCode()) - 1 : kToolNoRest;
}

UINT CRestChunk::GetDotsPaletteId() const
{
    if (GetDots() == 0)
        return 0;
    // Any count other than 0 and 2 answers with the single-dot tool.
    return GetDots() == 2 ? kToolDoubleDot : kToolDot;
}

// Includes the horizontal shift, which LayoutHitAreas subtracts again to get the width of the
// shape alone.
int CRestChunk::GetHeadWidth() const
{
    return shapeOf(GetDurationCode()).width + GetHorizontalShift();
}

std::int32_t CRestChunk::GetTopExtent() const
{
    return finePosition(m_basePitch, shapeOf(GetDurationCode()).top);
}

std::int32_t CRestChunk::GetBottomExtent() const
{
    return finePosition(m_basePitch, shapeOf(GetDurationCode()).bottom);
}

void CRestChunk::MoveVertically(CUndoTransaction* transaction, int steps, int)
{
    ShiftBasePitch(transaction, steps);
}

// A rest outside an event just stores the value; inside one, the voices are arranged again because
// its extents have moved.
void CRestChunk::SetBasePitch(std::uint32_t basePitch)
{
    m_basePitch = basePitch;
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ArrangeVoices();
}

void CRestChunk::ChangeBasePitch(CUndoTransaction* transaction, std::uint32_t basePitch)
{
    vl::RunOperation(transaction, new COpRestBasePitch(this, basePitch));
}

void CRestChunk::ShiftBasePitch(CUndoTransaction* transaction, int steps)
{
    // The distance becomes an absolute pitch here, so the operation carries the new value and not
    // the number of steps.
    ChangeBasePitch(transaction, m_basePitch + static_cast<std::uint32_t>(steps));
}

namespace {

constexpr std::uint32_t kFermataAreas = 0x600;

} // namespace

// Returns the index of the rest's own area, which is also added to the list first; a fermata area
// may follow it. The tablature branch returns early and makes no fermata area.
int CRestChunk::LayoutHitAreas(CHitAreaPool& pool, int lineSpacing, LONG x, std::vector<int>& areas)
{
    const CMeasure* measure = GetMeasure();
    if (measure && measure->IsTablature()) {
        // Over the strings, reaching five steps out on the side of its rhythm mark.
        const std::int32_t bottomStep = measure->GetParam(5);
        // At least one line is assumed, since a count of 0 would put the top two steps under the
        // bottom. Six lines put it ten steps above.
        const std::int32_t lines = std::max(measure->GetParam(4), 1);
        auto fine = [](std::int32_t step) {
            return static_cast<LONG>((0x80000u | (static_cast<std::uint32_t>(step) & 0xFFFF)) << 8);
        };
        LONG bottom = fine(bottomStep);
        LONG top = fine(bottomStep + 2 * (lines - 1));
        if (GetVoiceSlot() == 0)
            top += 1280;
        else
            bottom -= 1280;
        const int own = pool.Allocate();
        pool.Get(own)->Set(this, x - lineSpacing / 2, bottom, x + lineSpacing / 2, top, x - lineSpacing / 2);
        areas.push_back(own);
        return own;
    }
    // A head width is 9/8 of the line spacing and shapes count in quarters of it: spacing 8 gives
    // 9, so code 4, four quarters wide, spans 9 units.
    const LONG w = lineSpacing * 9 / 8;
    LONG left = x + GetHorizontalShift() * w / 4;
    const CVerticalEventChunk* event = GetVerticalEvent();
    // A code 2 rest alone in its event is centred on x: at x 100 with a head width of 9 it runs
    // from 91 to 109. Otherwise x, plus any shift, is the left edge.
    if (GetDurationCode() == 2 && event && event->CountVoices(false) == 1)
        left -= w;
    const LONG right = left + (GetHeadWidth() - GetHorizontalShift()) * w / 4;
    const std::int32_t top = GetTopExtent(), bottom = GetBottomExtent();
    const int own = pool.Allocate();
    pool.Get(own)->Set(this, left, bottom, right, top, left);
    areas.push_back(own);
    if (GetFermata() != 0) {
        const bool below = GetFermata() < 0;
        const int index = pool.Allocate();
        CLayoutArea* area = pool.Get(index);
        if (below)
            area->Set(this, left, bottom - 1536, right, bottom - 512, left);
        else
            area->Set(this, left, top + 512, right, top + 1536, left);
        // Draw tests these flags to skip the fermata's area, as the fermata is drawn together with
        // the rest.
        area->m_flags = below ? 0x200 : 0x400;
        areas.push_back(index);
    }
    return own;
}

void CRestChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const CLayoutArea* own = GetFirstLayoutArea();
    if ((area && (area->m_flags & kFermataAreas)) || !own)
        return;
    int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    const CMeasure* measure = GetMeasure();
    if (measure && measure->IsTablature()) {
        if (!CTabulatureStemChunk::ShowsRhythmMark(context, flags, state))
            return;
        context.PushElementColors(static_cast<signed char>(state), GetVoiceSlot(), 0);
        context.DrawTabRhythmRest(own->m_rect.left, GetDurationCode(), GetDots(), GetVoiceSlot() == 0);
        context.PopElementColors(1);
        return;
    }
    context.PushElementColors(static_cast<signed char>(state), GetVoiceSlot(), 0);
    const std::int32_t code = GetDurationCode();
    const auto step = static_cast<int>(m_basePitch);
    context.RenderRest(own->m_rect.left, code, step);
    if (GetDots() > 0) {
        // Before a row spacing is known the default is used, so the dots still keep a distance.
        const int u = own->GetRowLineSpacing() > 0 ? own->GetRowLineSpacing() : CMeasure::kDefaultSpacing;
        // The gap depends on the shape: with a spacing of 8 it is 6 for codes 1 to 3, 4 for codes
        // 4 to 6, 0 for code 7 and 2 for codes 8 and 9.
        int shift = u;
        if (code >= 1 && code <= 3)
            shift = 3 * u / 4;
        else if (code >= 4 && code <= 6)
            shift = u / 2;
        else if (code == 7)
            shift = 0;
        else if (code == 8 || code == 9)
            shift = u / 4;
        const int dotStep = step + (code < 7 ? 1 : 3);
        context.RenderAugmentationDots(own->m_rect.right + shift, GetDots(), 1, &dotStep);
    }
    if (GetFermata() != 0) {
        // The shift turns the 1/256-step extent back into whole steps: base 0x00080002 with code 4
        // has its top at 0x00080005, so the fermata is drawn at 0x00080007.
        const int topStep = (GetTopExtent() >> 8) + 2;
        context.RenderArticulations((own->m_rect.left + own->m_rect.right) / 2, topStep, topStep, nullptr,
                                    -1);
    }
    // Balances the push above; the tablature branch pops its own colors before it returns.
    context.PopElementColors(1);
}
