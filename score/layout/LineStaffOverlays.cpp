// The two playback overlays of a row: velocity bars of its vertical events (shown and dragged) and the
// tempo curve of its line (accelerandos and tempo marks).

#include "elements/DynamicsChunkData.h"
#include "elements/HitAreaPool.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TempoChange.h"
#include "elements/TempoChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutBox.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cmath>
#include <set>

using vl::makeTag;

namespace {

// Seven steps below the bottom line and seven above the top line of a five-line staff.
constexpr LONG kBoxBottomStep = 32761;
constexpr LONG kBoxTopStep = 32783;
// The graph has room for 128 steps, (8392448 - 8386816) / 44 = 128, so the highest word would read
// as 128 without this cap.
constexpr LONG kMaxVelocity = 127;

// Gives the owner back as a vertical event only when at least one of its voice slots holds a stem
// with notes; a null owner, an event without notes and an element with another tag give null. The
// velocity boxes and the velocity bars both choose their events through it, so the two agree on
// which events count.
CVerticalEventChunk* eventWithNotes(CChunk* owner)
{
    auto* event = dynamic_cast<CVerticalEventChunk*>(owner);
    if (!event || owner->GetTag() != makeTag("vert"))
        return nullptr;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot));
        if (stem && !stem->GetNotes().empty())
            return event;
    }
    return nullptr;
}

// The event's velocity: that of its first note head.
int eventVelocity(const CVerticalEventChunk& event)
{
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const auto* stem = dynamic_cast<const CStemChunk*>(event.GetVoiceElement(slot));
        if (stem && !stem->GetNotes().empty())
            return stem->GetNotes().front()->GetVelocity();
    }
    return CNoteBaseChunk::kDefaultVelocity;
}

// The time of an event counted from the start of the first event's measure, the lengths of the measures
// in between added; false when the event does not follow in the same staff within a bounded walk.
bool timeFrom(const CVerticalEventChunk& first, const CVerticalEventChunk& event, std::int64_t& time)
{
    const CMeasure* from = first.GetMeasure();
    const CMeasure* to = event.GetMeasure();
    std::int64_t passed = 0;
    // The guard ends the walk even if the chain of next measures should loop.
    for (int guard = 0; from && from != to && guard < 100000; ++guard) {
        passed += from->GetMeasureLength();
        from = from->GetNextMeasure();
    }
    if (from != to)
        return false;
    time = passed + event.GetTime() - first.GetTime();
    return true;
}

// Limits a 64-bit result to the 32-bit range, so that the cast to LONG that follows cannot wrap.
std::int64_t clampWord(std::int64_t value)
{
    return std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
}

} // namespace

// Velocity 64 gives 64 * 44 + 8386816 = 8389632. The word carries no staff bits; callers that draw
// add kOwnStaffBits.
LONG CLineStaff::VelocityWord(std::int64_t velocity)
{
    return static_cast<LONG>(clampWord(velocity * kVelocityStep + kVelocityFloor));
}

int CLineStaff::VelocityOfWord(std::int64_t word)
{
    // A line dragged above the graph would give 128: the highest velocity is 127.
    const std::int64_t y = std::clamp<std::int64_t>(word, kVelocityFloor, kVelocityCeiling);
    // The division rounds down to a whole velocity: a word 50 units above the floor gives 1. The
    // word 8389632 gives 64 again.
    return static_cast<int>(std::min<std::int64_t>((y - kVelocityFloor) / kVelocityStep, kMaxVelocity));
}

int CLineStaff::InterpolateVelocity(int start, int end, std::int64_t offset, std::int64_t span)
{
    if (span <= 0)
        return start;
    // Multiplying before dividing keeps the fraction until the end, and the change is rounded
    // towards the start value. From 40 to 80 at offset 1 of 3 the change is 40 / 3 = 13, giving
    // 53; from 80 to 40 it gives 67. The result stays between the two values only while the offset
    // lies within the span.
    const std::int64_t change = offset * std::abs(std::int64_t{end} - start) / span;
    return static_cast<int>(end >= start ? start + change : start - change);
}

LONG CLineStaff::TempoWord(std::int64_t tempo)
{
    return static_cast<LONG>(clampWord(tempo * kTempoStep + kTempoBase));
}

// Inverse of TempoWord, measured from the floor, where the tempo is 30: the word of tempo 120 is
// 8389786, and (8389786 - 8386816) / 33 + 30 = 120. The word is not clamped here, and staff bits
// must be removed before the call.
int CLineStaff::TempoOfWord(std::int64_t word)
{
    return static_cast<int>((word - kVelocityFloor) / kTempoStep + 30);
}

std::int64_t CLineStaff::InterpolateTime(std::int64_t x, std::int64_t xLeft, std::int64_t tLeft,
                                         std::int64_t xRight, std::int64_t tRight)
{
    if (xRight == xLeft)
        return tLeft;
    // With columns (100, 0) and (200, 480), x 150 gives 0 + 50 * 480 / 100 = 240. InterpolateX
    // takes 240 back to 150.
    return tLeft + (x - xLeft) * (tRight - tLeft) / (xRight - xLeft);
}

std::int64_t CLineStaff::InterpolateX(std::int64_t time, std::int64_t xLeft, std::int64_t tLeft,
                                      std::int64_t xRight, std::int64_t tRight)
{
    // Two columns of one time (a grace note before its main note) map a mark onto the first.
    if (tRight == tLeft)
        return xLeft;
    return xLeft + (time - tLeft) * (xRight - xLeft) / (tRight - tLeft);
}

// ---- Velocity overlay ----

void CLineStaff::BuildEventBoxes()
{
    // When a pool is missing the flag stays down, so a later call tries again. The boxes come from
    // the areas listed at this moment, so the row has to be laid out before.
    if (m_eventBoxesBuilt || !m_boxPool || !m_areaPool)
        return;
    // A step shifted by eight bits is a vertical word: 32761 * 256 = 8386816 is kVelocityFloor and
    // 32783 * 256 = 8392448 is kVelocityCeiling. The boxes thus cover exactly the height of the
    // graph.
    const LONG bottom = static_cast<LONG>(kOwnStaffBits | (kBoxBottomStep << 8));
    const LONG top = static_cast<LONG>(kOwnStaffBits | (kBoxTopStep << 8));
    for (int index : m_areas) {
        const CLayoutArea* area = m_areaPool->Get(index);
        CVerticalEventChunk* event = area ? eventWithNotes(area->m_owner) : nullptr;
        if (!event)
            continue;
        const int box = m_boxPool->Allocate();
        if (CLayoutBox* record = m_boxPool->Get(box)) {
            // The box is a strip four units wide that ends at the event's left edge. The last
            // argument repeats its left side, from which DragVelocities finds the bar's x.
            record->Set(event, area->m_rect.left - 4, bottom, area->m_rect.left, top, area->m_rect.left - 4);
            AddBox(box);
        }
    }
    m_eventBoxesBuilt = true;
    // Needed even when no box was made, because the raised flag alone is something ReleaseAll has
    // to clear.
    noteHolding();
}

// Works in two passes: first every event with notes gets the bar of its own velocity, then the
// spanners overwrite the bars of the events they cover. When two spanners cover the same event,
// the one handled later decides.
std::map<int, LONG> CLineStaff::CollectVelocityBars()
{
    std::map<int, LONG> bars;
    if (!m_areaPool)
        return bars;
    std::map<const CVerticalEventChunk*, int> areaOf;
    for (int index : m_areas) {
        const CLayoutArea* area = m_areaPool->Get(index);
        if (const CVerticalEventChunk* event = area ? eventWithNotes(area->m_owner) : nullptr) {
            bars[index] = VelocityWord(eventVelocity(*event));
            // An event with several areas keeps the first index here, so a spanner changes the bar
            // of that area alone.
            areaOf.emplace(event, index);
        }
    }
    // The crescendos and hairpins with a piece shown in the row (the pieces laid out into its areas).
    std::vector<const CMeasureChunk*> pieces;
    for (const CMeasure* measure : m_measures) {
        if (!measure->IsShown())
            continue;
        for (const CMeasureChunk* element : measure->GetChunks())
            if ((element->GetTag() == makeTag("cre~") || element->GetTag() == makeTag("dyn~")) &&
                !element->IsHidden())
                pieces.push_back(element);
    }
    std::set<const CDynamicsChunkData*> done;
    for (const CMeasureChunk* owner : pieces) {
        const auto* piece = dynamic_cast<const CLongChunk*>(owner);
        const auto* data = piece ? dynamic_cast<const CDynamicsChunkData*>(piece->GetData()) : nullptr;
        // A spanner can have a piece in more than one measure, and the set lets it through once.
        // Equal begin and end velocities shape nothing, so those events keep the bars of the first
        // pass.
        if (!data || !done.insert(data).second || data->GetBeginVelocity() == data->GetEndVelocity())
            continue;
        std::vector<const CVerticalEventChunk*> members;
        for (const CStemChunk* stem : data->GetStems()) {
            const CVerticalEventChunk* event = stem ? stem->GetVerticalEvent() : nullptr;
            // Stems of several voices in one event follow each other in the list; comparing with
            // the last member keeps such an event from being entered twice in a row.
            if (event && (members.empty() || members.back() != event))
                members.push_back(event);
        }
        if (members.empty())
            continue;
        std::int64_t span = 0;
        // The span runs over the whole spanner, including members without an area in this row. A
        // crescendo that continues in another line therefore keeps its slope instead of starting
        // again here.
        if (!timeFrom(*members.front(), *members.back(), span))
            continue;
        for (const CVerticalEventChunk* event : members) {
            const auto at = areaOf.find(event);
            std::int64_t offset = 0;
            if (at == areaOf.end() || !timeFrom(*members.front(), *event, offset))
                continue;
            // A velocity other than the default wins over the spanner. Otherwise, in a crescendo
            // from 40 to 100 over 1920, the event at 960 gets 40 + 960 * 60 / 1920 = 70, and its
            // bar word is 70 * 44 + 8386816 = 8389896.
            const int own = eventVelocity(*event);
            const int velocity =
                own != CNoteBaseChunk::kDefaultVelocity
                    ? own
                    : InterpolateVelocity(data->GetBeginVelocity(), data->GetEndVelocity(), offset, span);
            bars[at->second] = VelocityWord(velocity);
        }
    }
    return bars;
}

void CLineStaff::DrawVelocityBars(CScoreDrawContext& context)
{
    if (IsOssia())
        return;
    BuildEventBoxes();
    // The row must be selected before the geometry is updated, since the marks below are given as
    // words relative to this staff. Without an area pool the bar list is empty, so the loop never
    // reaches the pool.
    context.SelectStaff(this);
    context.UpdateStaffGeometry();
    for (const auto& [index, word] : CollectVelocityBars()) {
        if (const CLayoutArea* area = m_areaPool->Get(index))
            context.RenderSpacingMark(static_cast<int>(area->m_rect.left - 2),
                                      static_cast<int>(kOwnStaffBits | static_cast<std::uint32_t>(word)));
    }
}

// Treats the dragged line as a graph over the event boxes: each event whose bar lies between the
// two ends, bounds included, takes the velocity read from the line's height at that bar.
bool CLineStaff::DragVelocities(CUndoTransaction* transaction, LONG x1, LONG y1, LONG x2, LONG y2)
{
    if (IsOssia())
        return false;
    BuildEventBoxes();
    std::int64_t ax = x1, bx = x2;
    // The selector bits name the staff, not a height. Left in, they would lift the word far above
    // the graph and every event would get the highest velocity.
    std::int64_t ay = static_cast<std::uint32_t>(y1) & ~kStaffSelectorBits;
    std::int64_t by = static_cast<std::uint32_t>(y2) & ~kStaffSelectorBits;
    // A vertical line has no slope; leaving here also keeps the division below from having a zero
    // divisor.
    if (ax == bx || !m_boxPool)
        return false;
    // The ends are put in left-to-right order, each height moving with its x, so the range test
    // below works for a drag in either direction.
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    bool changed = false;
    // Runs over a copy, so the loop stays valid if changing a note makes the row drop its boxes.
    for (int index : std::vector<int>(m_boxes)) {
        const CLayoutBox* box = m_boxPool->Get(index);
        auto* event = box ? dynamic_cast<CVerticalEventChunk*>(box->m_owner) : nullptr;
        if (!event)
            continue;
        // The box value is the area's left minus 4, so this is left minus 2, the x at which
        // DrawVelocityBars puts the bar.
        const std::int64_t x = std::int64_t{box->m_value} + 2;
        if (x < ax || x > bx)
            continue;
        // For a line from (100, floor) to (200, floor + 4400) the slope is 44; at x 150 the height
        // is floor + 2200, which is velocity 50. The height is clamped to the graph before it
        // becomes an integer.
        const double slope = static_cast<double>(by - ay) / static_cast<double>(bx - ax);
        const double y = std::trunc(slope * static_cast<double>(x - ax)) + static_cast<double>(ay);
        const auto word =
            static_cast<std::int64_t>(std::clamp(y, double(kVelocityFloor), double(kVelocityCeiling)));
        const int velocity = VelocityOfWord(word);
        if (velocity == eventVelocity(*event))
            continue;
        // Every note of every voice in the event gets the same velocity. Notes that already have
        // it are passed over, so they add nothing to the transaction and do not count as a change.
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot));
            if (!stem)
                continue;
            for (CNoteChunk* note : std::vector<CNoteChunk*>(stem->GetNotes())) {
                if (note->GetVelocity() != velocity) {
                    note->ChangeVelocity(transaction, velocity);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

// ---- Tempo overlay ----

bool CLineStaff::MeasureLeft(const CMeasure* measure, LONG& left) const
{
    LONG x = 0;
    for (const CMeasure* candidate : m_measures) {
        if (candidate == measure) {
            left = x;
            return true;
        }
        x += candidate->GetSystemWidth();
    }
    return false;
}

// Read from the areas of the current layout, so a row without areas gives no columns. Unlike the
// velocity boxes, events without notes count too, as they also fix a time at an x.
std::vector<std::pair<LONG, std::int64_t>> CLineStaff::ColumnsOf(size_t k) const
{
    std::vector<std::pair<LONG, std::int64_t>> columns;
    if (k >= m_measures.size() || !m_areaPool)
        return columns;
    const CMeasure* measure = m_measures[k];
    for (int index : m_areas) {
        const CLayoutArea* area = m_areaPool->Get(index);
        const auto* event = area ? dynamic_cast<const CVerticalEventChunk*>(area->m_owner) : nullptr;
        if (event && event->GetTag() == makeTag("vert") && event->GetMeasure() == measure)
            columns.emplace_back(area->m_rect.left, event->GetTime());
    }
    // Sorting by x and then time brings equal pairs together, so an event with several areas at
    // the same x leaves one column. Different times at one x both stay.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

// Goes from x to time in the other row and from that time to x in this one. It pairs measures by
// index, so the k-th measures of both rows must belong to the same system. With columns (100, 0)
// and (600, 960) there, x 350 is time 480; a column (320, 480) here then gives 320.
LONG CLineStaff::MapXFrom(const CLineStaff& other, LONG x) const
{
    // The system under x in the other row, and the time of x there.
    LONG left = 0;
    size_t k = 0;
    for (; k < other.m_measures.size(); ++k) {
        const LONG width = other.m_measures[k]->GetSystemWidth();
        // An x on a boundary goes to the right-hand measure. An x left of the row uses the first
        // measure, and one beyond the end stays with the last.
        if (x < left + width || k + 1 == other.m_measures.size())
            break;
        left += width;
    }
    if (k >= other.m_measures.size() || k >= m_measures.size())
        return x;
    const CMeasure* measure = other.m_measures[k];
    const std::int64_t duration = measure->GetMeasureLength();
    // The measure's edges, time 0 and its full length, are the first bracket. They remain in use
    // before the first column, after the last one, and throughout a measure without columns.
    std::int64_t xl = left, tl = 0, xr = left + measure->GetSystemWidth(), tr = duration;
    for (const auto& [cx, ct] : other.ColumnsOf(k)) {
        if (cx <= x) {
            xl = cx;
            tl = ct;
        } else {
            xr = cx;
            tr = ct;
            break;
        }
    }
    const std::int64_t time = InterpolateTime(x, xl, tl, xr, tr);
    // And back to x in this row by time.
    LONG ownLeft = 0;
    MeasureLeft(m_measures[k], ownLeft);
    // The other row's measure length is used for the right edge here as well, so that both right
    // edges stand for the same time.
    std::int64_t al = ownLeft, atl = 0, ar = ownLeft + m_measures[k]->GetSystemWidth(), atr = duration;
    for (const auto& [cx, ct] : ColumnsOf(k)) {
        if (ct <= time) {
            al = cx;
            atl = ct;
        } else {
            ar = cx;
            atr = ct;
            break;
        }
    }
    return static_cast<LONG>(clampWord(InterpolateX(time, al, atl, ar, atr)));
}

// Keeps m_tempoPoints ordered by x, which DrawTempoCurve relies on. A new point goes behind those
// with the same x: into 100, 200, 200 another 200 comes last, so the order of insertion decides
// which level holds afterwards. The points are not entered in m_boxes, so the row is set on the
// record here. The box pool must exist.
void CLineStaff::InsertTempoPoint(CChunk* owner, LONG x, LONG y)
{
    const int index = m_boxPool->Allocate();
    CLayoutBox* box = m_boxPool->Get(index);
    if (!box)
        return;
    box->Set(owner, x, y, static_cast<LONG>(std::min<std::int64_t>(std::int64_t{x} + 5, INT32_MAX)), y, 0);
    box->m_row = this;
    const auto at =
        std::upper_bound(m_tempoPoints.begin(), m_tempoPoints.end(), x, [this](LONG value, int other) {
            const CLayoutBox* record = m_boxPool->Get(other);
            return record && value < record->m_rect.left;
        });
    m_tempoPoints.insert(at, index);
    noteHolding();
}

void CLineStaff::BuildTempoPoints()
{
    if (m_tempoPointsBuilt || !m_boxPool || !m_areaPool)
        return;
    // A record leaves the row's lists when it is released, so the loop runs over a copy of the
    // indices.
    for (int index : std::vector<int>(m_tempoPoints))
        if (CLayoutBox* box = m_boxPool->Get(index))
            box->Release();
    m_tempoPoints.clear();
    // Tempo holds for the whole line, so the marks of all its rows are gathered, not just those of
    // this staff.
    std::vector<const CLineStaff*> rows;
    if (m_line) {
        for (int r = 0; r < m_line->GetRowCount(); ++r)
            rows.push_back(m_line->GetRow(r));
    } else {
        rows.push_back(this);
    }
    const auto pointY = [this](size_t i) {
        const CLayoutBox* box = m_boxPool->Get(m_tempoPoints[i]);
        return box ? box->m_rect.top : TempoWord(kDefaultTempo);
    };
    // Accelerandos: eleven steps from the tempo before to the end value, then back after the end event.
    std::set<const CLongChunkData*> done;
    for (const CLineStaff* row : rows) {
        for (const CMeasure* measure : row->m_measures) {
            for (CMeasureChunk* element : measure->GetChunks()) {
                if (element->GetTag() != makeTag("acc~"))
                    continue;
                const auto* piece = dynamic_cast<const CLongChunk*>(element);
                const auto* data =
                    piece ? dynamic_cast<const CAccelerandoChunkData*>(piece->GetData()) : nullptr;
                const CLongChunkEnd* begin = data ? data->GetBeginAnchor() : nullptr;
                const CLongChunkEnd* end = data ? data->GetEndAnchor() : nullptr;
                // The insertion comes last, so a spanner is marked as done only once both anchors
                // are known to exist; its further pieces are then skipped.
                if (!begin || !end || begin == end || !done.insert(data).second)
                    continue;
                // x counts from the row's left edge. A begin anchor outside the row starts the
                // curve at 0, and an end anchor outside it ends the curve at the right edge stored
                // with the drawing geometry.
                LONG bx = 0, ex = 0;
                if (!row->MeasureLeft(begin->GetMeasure(), bx))
                    bx = 0;
                else
                    bx += begin->GetX();
                LONG endLeft = 0;
                ex = row->MeasureLeft(end->GetMeasure(), endLeft) ? endLeft + end->GetX()
                                                                  : row->m_geometry.rightX;
                if (bx == ex && begin->GetMeasure() == end->GetMeasure() &&
                    begin->GetPosition() == end->GetPosition())
                    continue;
                LONG endWidth = 0;
                if (const CVerticalEventChunk* last = data->GetLastEvent())
                    if (const CLayoutArea* area = last->GetFirstLayoutArea())
                        endWidth = area->m_rect.right - area->m_rect.left;
                // Finds the first point at or right of the begin; the one before it gives the
                // level that the percentages refer to and that returns after the end. With no such
                // point the tempo is 120.
                size_t at = 0;
                while (at < m_tempoPoints.size()) {
                    const CLayoutBox* box = m_boxPool->Get(m_tempoPoints[at]);
                    if (box && box->m_rect.left >= bx)
                        break;
                    ++at;
                }
                const LONG beforeWord = at > 0 ? pointY(at - 1) : TempoWord(kDefaultTempo);
                const int tempoBefore = TempoOfWord(beforeWord);
                // Percent of the tempo before, held within 30 to 200 so the curve stays on the
                // graph: 30 lies on the floor, and the word of 200, 8392426, is just under the
                // ceiling. With 120 before, 150 percent gives 180 and 200 percent is cut from 240
                // to 200.
                const auto level = [tempoBefore](std::int32_t percent) {
                    const float value = static_cast<float>(percent) * 0.01f * static_cast<float>(tempoBefore);
                    if (value > 200.0f)
                        return 200;
                    if (value < 30.0f)
                        return 30;
                    return static_cast<int>(value);
                };
                const std::int64_t ya = TempoWord(level(data->GetBeginValue()));
                // From tempo 120 to 180 the words differ by 1980, so each of the ten intervals
                // rises by 198, or 6 beats per minute. Between x 1000 and 2000 the points stand
                // 100 apart.
                const std::int64_t dy = (TempoWord(level(data->GetEndValue())) - ya) / 10;
                const float dx = static_cast<float>(ex - bx) * 0.1f;
                auto* owner = const_cast<CLongChunkEnd*>(begin);
                for (int i = 0; i <= 10; ++i) {
                    const auto x = static_cast<LONG>(static_cast<float>(bx) + dx * static_cast<float>(i));
                    InsertTempoPoint(owner, x, static_cast<LONG>(clampWord(ya + dy * i)));
                }
                // The twelfth point belongs to the end anchor and sits behind the last event's
                // width, so the old level returns after that event and not at its left edge.
                InsertTempoPoint(const_cast<CLongChunkEnd*>(end),
                                 static_cast<LONG>(clampWord(std::int64_t{ex} + endWidth)), beforeWord);
            }
        }
    }
    // Tempo marks, mapped by time from their own row.
    for (const CLineStaff* row : rows) {
        LONG left = 0;
        for (const CMeasure* measure : row->m_measures) {
            for (CMeasureChunk* element : measure->GetChunks()) {
                const std::uint32_t tag = element->GetTag();
                if (tag != makeTag("temk") && tag != makeTag("temp"))
                    continue;
                const auto* change = dynamic_cast<const ITempoChange*>(element);
                const int tempo = change ? change->GetTempoInQuarters() : 0;
                if (tempo <= 0)
                    continue;
                LONG x = left + element->GetX();
                // The same moment can stand at a different x in each row, so a mark from another
                // row is moved to where its time lies in this one.
                if (row != this)
                    x = MapXFrom(*row, x);
                InsertTempoPoint(element, x, TempoWord(tempo));
            }
            left += measure->GetSystemWidth();
        }
    }
    m_tempoPointsBuilt = true;
    noteHolding();
}

// Draws a staircase: across at the current level to each point, then up or down to the point's
// level. Starting at 120 with a mark of 90 at x 400 and an end at 1000, it runs at 120 from 0 to
// 400, drops, and runs at 90 to 1000. Without points it is one flat line.
void CLineStaff::DrawTempoCurve(CScoreDrawContext& context, const DrawGeometry&, const CSystem* firstSystem)
{
    if (IsOssia())
        return;
    BuildTempoPoints();
    context.SelectStaff(this);
    context.UpdateStaffGeometry();
    const int start =
        firstSystem && firstSystem->GetStartTempo() > 0 ? firstSystem->GetStartTempo() : kDefaultTempo;
    LONG x = 0;
    LONG y = TempoWord(start);
    const auto word = [](LONG value) {
        return static_cast<int>(kOwnStaffBits | static_cast<std::uint32_t>(value));
    };
    for (int index : m_tempoPoints) {
        const CLayoutBox* box = m_boxPool ? m_boxPool->Get(index) : nullptr;
        if (!box)
            continue;
        context.RenderGuideRunH(static_cast<int>(x), static_cast<int>(box->m_rect.left), word(y));
        context.RenderGuideRunV(static_cast<int>(box->m_rect.left), word(y), word(box->m_rect.top));
        x = box->m_rect.left;
        y = box->m_rect.top;
    }
    std::int64_t end = 0;
    for (const CMeasure* measure : m_measures) {
        end += measure->GetSystemWidth();
        // The last run stops short of the full row width by the trailing parts of the systems.
        if (const CSystem* system = measure->GetSystem())
            end -= system->GetTrailingPart();
    }
    context.RenderGuideRunH(static_cast<int>(x), static_cast<int>(clampWord(end)), word(y));
}

// Looks only at this row's own marks with the tag temk. The left bound is excluded and the right
// one included, so two adjoining ranges never both claim a mark.
bool CLineStaff::DeleteTempoMarksIn(CUndoTransaction* transaction, LONG x1, LONG x2)
{
    // Marks are collected first and deleted afterwards, since deleting during the scan could
    // change the element list being walked.
    std::vector<CMeasureChunk*> doomed;
    LONG left = 0;
    for (const CMeasure* measure : m_measures) {
        for (CMeasureChunk* element : measure->GetChunks()) {
            const LONG x = left + element->GetX();
            if (element->GetTag() == makeTag("temk") && x1 < x && x <= x2)
                doomed.push_back(element);
        }
        left += measure->GetSystemWidth();
    }
    for (CMeasureChunk* mark : doomed)
        mark->Delete(transaction, 0);
    if (doomed.empty())
        return false;
    for (int index : std::vector<int>(m_tempoPoints))
        if (CLayoutBox* box = m_boxPool->Get(index))
            box->Release();
    m_tempoPoints.clear();
    // With the flag still up, BuildTempoPoints would return at once and leave the row without
    // points.
    m_tempoPointsBuilt = false;
    BuildTempoPoints();
    return true;
}
