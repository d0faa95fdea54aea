/*
 * Spaces the events of a system so that those at the same time line up on its staves. Collect
 * turns the events into columns with the room each needs, Compute gives the columns positions, and
 * Apply moves the elements of the chosen staves to them. Run drives these steps and, when the
 * first Compute refuses, may widen the system, measures the rooms again and tries once more.
 * m_neededTotal carries the refused demand from the first attempt to the second. The columns also
 * remember where their events stood on each staff, which later places the clefs and other elements
 * between them.
 */
#include "score/SpacingPass.h"

#include "elements/DurationChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/EventTimesHold.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/PitchPassHold.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

using vl::makeTag;

namespace {

// Positions are fractions of the width in this scale, whatever the real width: 16384 is the
// middle.
constexpr std::int32_t kSpacingPassScale = 32768;
// Below a quarter of the system left for the proportional part, the first attempt asks for widening.
constexpr std::int32_t kCrowded = 8192;
constexpr std::int32_t kWholeRestCode = 2;

// The tag alone decides the cast. Any other element gives null, which callers use to skip it.
CVerticalEventChunk* asEvent(CMeasureChunk* element)
{
    return element->GetTag() == makeTag("vert") ? static_cast<CVerticalEventChunk*>(element) : nullptr;
}

// Events belong to the same column when their times agree after the correction is taken off.
std::int32_t timeKeyOf(const CVerticalEventChunk* event)
{
    return event->GetTime() - event->GetTimeCorrection();
}

// The largest extent of the event's voices, in quarters of a spacing unit.
int leftExtentOf(const CVerticalEventChunk* event)
{
    // Starting at 0 means an event without voice elements needs no room, and a negative extent
    // never reduces it.
    int extent = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (const CDurationChunk* element = event->GetVoiceElement(slot))
            extent = std::max(extent, element->GetLeftExtent());
    return extent;
}

int rightExtentOf(const CVerticalEventChunk* event)
{
    int extent = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (const CDurationChunk* element = event->GetVoiceElement(slot))
            extent = std::max(extent, element->GetRightExtent());
    return extent;
}

// Elements that keep their own places: texts, events and clefs (placed above), and spanner anchors,
// which follow the events they are tied to.
bool keepsItsPlace(std::uint32_t tag)
{
    // Memory-only pieces and copies (tags ending in '~') follow their owners, never the spacing.
    if ((tag & 0xFF) == '~')
        return true;
    // Events and clefs may already have been moved by the sweeps in Apply, and mapping their new
    // positions as if they were old ones would move them twice. A tag not listed here is moved by
    // PlaceOthers.
    switch (tag) {
    case makeTag("text"):
    case makeTag("vert"):
    case makeTag("clef"):
    case makeTag("tup["):
    case makeTag("tup]"):
    case makeTag("slu["):
    case makeTag("slu]"):
    case makeTag("dyn["):
    case makeTag("dyn]"):
    case makeTag("cre["):
    case makeTag("cre]"):
    case makeTag("al8["):
    case makeTag("al8]"):
    case makeTag("tri["):
    case makeTag("tri]"):
    case makeTag("acc["):
    case makeTag("acc]"):
        return true;
    default:
        return false;
    }
}

} // namespace

// The staff range is cut to the staves that exist; an empty range makes Apply move nothing. It
// limits only the moving: the columns are still built from all spaced staves, so the chosen ones
// stay aligned with the rest.
CSpacingPass::CSpacingPass(CSystem* system, CUndoTransaction* transaction, int firstStaff, int lastStaff,
                           bool mayWiden)
    : m_system(system), m_transaction(transaction), m_firstStaff(std::max(firstStaff, 0)),
      m_lastStaff(std::min(lastStaff, system->GetMeasureCount() - 1)), m_mayWiden(mayWiden)
{
}

// Returns true when the positions were applied. On false no element was moved by this pass, but
// the system may have been resized already.
bool CSpacingPass::Run()
{
    if (GetSpan() <= 0)
        return false;
    Collect();
    // The first attempt also refuses a layout that fits but is crowded. The second accepts it, so
    // even without widening a tight system gets spaced as long as the rooms fit.
    if (Compute()) {
        Apply();
        return true;
    }
    if (m_neededTotal != 0 && m_mayWiden) {
        // At least the full scale is assumed, so a merely crowded system still grows by a quarter.
        // With a nominal width of 1000, a need of 28000 gives 1250, and a need of 40000 gives 1000
        // * 40000 / 32768 * 1.25, rounded up to 1526.
        m_neededTotal = std::max(m_neededTotal, kSpacingPassScale);
        const double widened = std::ceil(static_cast<double>(m_system->GetNominalWidth()) *
                                         (m_neededTotal / double(kSpacingPassScale)) * 1.25);
        m_system->Resize(m_transaction, static_cast<LONG>(std::min(widened, double(INT32_MAX))));
    }
    // The events are as they were; only the unit follows the new width.
    ResizeColumns();
    if (!Compute())
        return false;
    Apply();
    return true;
}

// Also the null check for its callers, which use the measure right after it.
bool CSpacingPass::IsSpaced(const CMeasure* measure) const
{
    return measure && !measure->IsOnOssiaStaff();
}

void CSpacingPass::Collect()
{
    m_columns.clear();
    m_entries.clear();
    m_graceExtents.clear();
    // Counts chunks of every kind, so it is an upper bound on the entries and the list does not
    // reallocate while it fills.
    size_t chunks = 0;
    for (int staff = 0; staff < m_system->GetMeasureCount(); ++staff)
        if (const CMeasure* measure = m_system->GetMeasureAt(staff))
            chunks += measure->GetChunks().size();
    m_entries.reserve(chunks);
    for (int staff = 0; staff < m_system->GetMeasureCount(); ++staff) {
        const CMeasure* measure = m_system->GetMeasureAt(staff);
        if (IsSpaced(measure))
            CollectMeasure(measure, staff);
    }
}

// Makes one entry for each event that is not a grace event. The grace events and clefs in front of
// it, back to the previous such event, count towards its room. In the order event A, clef, grace,
// event B, both the clef and the grace belong to B.
void CSpacingPass::CollectMeasure(const CMeasure* measure, int staff)
{
    const std::int64_t unit = measure->GetSpacingUnitPos();
    const auto& chunks = measure->GetChunks();
    for (size_t i = 0; i < chunks.size(); ++i) {
        const CVerticalEventChunk* event = asEvent(chunks[i]);
        if (!event || event->GetGrace())
            continue;
        Entry entry;
        entry.key = timeKeyOf(event);
        entry.staff = staff;
        entry.position = static_cast<std::int32_t>(event->GetPosition());
        entry.left = leftExtentOf(event);
        entry.right = rightExtentOf(event);
        // firstGrace and endGrace delimit a half-open range in the shared list, equal when there
        // are no grace events. Indices stay valid when that list grows.
        entry.firstGrace = m_graceExtents.size();
        // The test comes before the decrement, so the unsigned index visits i - 1 down to 0 and
        // does not wrap.
        for (size_t back = i; back-- > 0;) {
            const CMeasureChunk* element = chunks[back];
            if (const CVerticalEventChunk* grace = asEvent(chunks[back])) {
                if (!grace->GetGrace())
                    break;
                m_graceExtents.emplace_back(rightExtentOf(grace), leftExtentOf(grace));
            } else if (element->GetTag() == makeTag("clef") && element->GetPosition() != 0) {
                // A clef at position 0 is not counted here and is not moved later either.
                ++entry.clefs;
            }
        }
        entry.endGrace = m_graceExtents.size();
        // True only if no chunk of any kind follows the event.
        entry.lastInMeasure = i + 1 == chunks.size();
        m_entries.push_back(entry);
        const auto [before, after] = RoomOf(entry, unit, m_graceExtents);
        AddColumn(entry.key, before, after, staff, entry.position);
    }
}

std::pair<std::int32_t, std::int32_t>
CSpacingPass::RoomOf(const Entry& entry, std::int64_t unit,
                     const std::vector<std::pair<int, int>>& graceExtents)
{
    // Extents are in quarters of a unit. With a unit of 200, a left extent of 6, one clef, a grace
    // event of extents 4 and 2, and time 0, the room before is 300 + 600 + 200 + 100 + 400 = 1600.
    // A right extent of 5 gives 250 after, or 450 for the last element.
    std::int64_t before = entry.left * unit / 4 + entry.clefs * 3 * unit;
    for (size_t grace = entry.firstGrace; grace < entry.endGrace; ++grace)
        before += graceExtents[grace].first * unit / 4 + graceExtents[grace].second * unit / 4;
    if (entry.key == 0)
        before += 2 * unit;
    const std::int64_t after = entry.right * unit / 4 + (entry.lastInMeasure ? unit : 0);
    // The cap keeps the narrowing to 32 bits within range, and a capped room still takes up the
    // whole scale.
    return {static_cast<std::int32_t>(std::min<std::int64_t>(before, kSpacingPassScale)),
            static_cast<std::int32_t>(std::min<std::int64_t>(after, kSpacingPassScale))};
}

// Recomputes the rooms from the stored entries and the present spacing unit, without reading the
// events again. Keys, old positions and the number of columns stay as Collect left them.
void CSpacingPass::ResizeColumns()
{
    // Every column has an entry: the largest room of its entries replaces the old one.
    for (CSpacingColumn& column : m_columns)
        column.spaceBefore = column.spaceAfter = INT32_MIN;
    // Entries are stored staff by staff, so the unit is fetched once for each run of equal staves.
    int unitStaff = -1;
    std::int64_t unit = 0;
    for (const Entry& entry : m_entries) {
        if (entry.staff != unitStaff) {
            unitStaff = entry.staff;
            unit = m_system->GetMeasureAt(unitStaff)->GetSpacingUnitPos();
        }
        const auto [before, after] = RoomOf(entry, unit, m_graceExtents);
        // The columns are sorted by time, one a time.
        const auto column = std::lower_bound(
            m_columns.begin(), m_columns.end(), entry.key,
            [](const CSpacingColumn& candidate, std::int32_t key) { return candidate.timeKey < key; });
        // No test for the end is needed: Collect added a column for the key of every entry.
        column->spaceBefore = std::max(column->spaceBefore, before);
        column->spaceAfter = std::max(column->spaceAfter, after);
    }
}

void CSpacingPass::AddColumn(std::int32_t key, std::int32_t before, std::int32_t after, int staff,
                             std::int32_t position)
{
    const auto found = std::find_if(m_columns.begin(), m_columns.end(),
                                    [key](const CSpacingColumn& column) { return column.timeKey == key; });
    // Events at one time share the room rather than adding it up: 300 on one staff and 500 on
    // another make 500. If a staff has two events at this time, the position of the first is kept.
    if (found != m_columns.end()) {
        found->spaceBefore = std::max(found->spaceBefore, before);
        found->spaceAfter = std::max(found->spaceAfter, after);
        if (found->oldPositions[static_cast<size_t>(staff)] == CSpacingColumn::kNoPosition)
            found->oldPositions[static_cast<size_t>(staff)] = position;
        return;
    }
    CSpacingColumn column;
    column.timeKey = key;
    column.spaceBefore = before;
    column.spaceAfter = after;
    // One slot for each staff of the system, so a staff number is a valid index; kNoPosition marks
    // staves with no event at this time.
    column.oldPositions.assign(static_cast<size_t>(m_system->GetMeasureCount()), CSpacingColumn::kNoPosition);
    column.oldPositions[static_cast<size_t>(staff)] = position;
    m_columns.push_back(std::move(column));
    // Sorted after each insertion because Compute walks the columns in time order and
    // ResizeColumns searches them by halves.
    std::stable_sort(m_columns.begin(), m_columns.end(),
                     [](const CSpacingColumn& a, const CSpacingColumn& b) { return a.timeKey < b.timeKey; });
}

std::int64_t CSpacingPass::GetSpan() const
{
    std::int64_t span = 0;
    for (int staff = 0; staff < m_system->GetMeasureCount(); ++staff) {
        const CMeasure* measure = m_system->GetMeasureAt(staff);
        if (IsSpaced(measure))
            span = std::max<std::int64_t>(span, measure->GetUsedLength());
    }
    const CTimeSignatureChunk* timeSignature = m_system->GetTimeSignature();
    // The time signature can lengthen the span but not shorten it: a used length of 1440 in a
    // measure of 1920 gives 1920, which leaves space for the missing time at the end.
    if (m_system->GetParam(5) != 0 && timeSignature && timeSignature->GetMeasureLength() >= span)
        span = timeSignature->GetMeasureLength();
    return span;
}

bool CSpacingPass::Compute()
{
    std::int64_t fixed = 0;
    for (const CSpacingColumn& column : m_columns)
        fixed += std::int64_t(column.spaceBefore) + column.spaceAfter;
    const std::int64_t span = GetSpan();
    if (span <= 0)
        return false;
    const std::int64_t free = kSpacingPassScale - fixed;
    // With rooms of 26000, 6768 is left, below 8192, so the first attempt stores 26000 and
    // refuses. The stored value, no longer 0, is what tells the second attempt to refuse only when
    // the rooms exceed the scale.
    if (free < 0 || (m_neededTotal == 0 && free < kCrowded)) {
        m_neededTotal = static_cast<std::int32_t>(std::min<std::int64_t>(fixed, INT32_MAX));
        return false;
    }
    // The free part is shared out by time. With 24000 free and a span of 1920, a time unit gets
    // 12.5. A column at time 0 with rooms 400 and 300 lands on 400; the next, at 480 with 500
    // before it, lands on 700 + 6000 + 500 = 7200.
    const double ratio = static_cast<double>(free) / static_cast<double>(span);
    double x = 0.0;
    std::int32_t previousKey = 0;
    for (CSpacingColumn& column : m_columns) {
        x += (static_cast<double>(column.timeKey) - previousKey) * ratio;
        x += column.spaceBefore;
        // Only the stored position is truncated. The running sum keeps its fraction, so rounding
        // does not build up from column to column.
        column.position = static_cast<std::int32_t>(x);
        x += column.spaceAfter;
        previousKey = column.timeKey;
    }
    return true;
}

void CSpacingPass::Apply()
{
    // Nothing placed here reads pitches or voice arrangements, and no move takes a column past another, so
    // the times read here stand: each moved measure's pitch pass and timing run once, after the last move,
    // rather than after every moved element.
    const vl::EventTimesHold times;
    const vl::PitchPassHold pitchPasses;
    for (int staff = m_firstStaff; staff <= m_lastStaff; ++staff) {
        CMeasure* measure = m_system->GetMeasureAt(staff);
        if (!IsSpaced(measure))
            continue;
        // Outside an open step a recorded move is refused, as each element's own move is.
        m_recordsMoves = measure->RecordsUndo(m_transaction) && m_transaction->IsOpen();
        // A refused move offers a place short of its neighbour; the sweeps end when nothing moves, and are
        // bounded for elements that keep offering new places.
        const size_t sweeps = 2 * measure->GetChunks().size() + 2;
        // Events go first because grace events are placed against them. One element may block
        // another until it has moved itself, so the sweeps repeat; 10 chunks allow at most 22.
        for (size_t sweep = 0; sweep < sweeps; ++sweep) {
            const bool events = PlaceEvents(measure);
            const bool others = PlaceGraceAndClefs(measure, staff);
            if (!events && !others)
                break;
        }
        // Runs once, after the sweeps: it maps old positions to new ones, and a second run would
        // map results again. The lone rest comes later still, as PlaceEvents would pull it back to
        // its column. RecordMoves closes each staff, since m_moves holds the moves of one measure.
        PlaceOthers(measure, staff);
        CentreLoneWholeRest(measure);
        RecordMoves(measure);
    }
}

const CSpacingColumn* CSpacingPass::FindColumn(std::int32_t key) const
{
    const auto found = std::find_if(m_columns.begin(), m_columns.end(),
                                    [key](const CSpacingColumn& column) { return column.timeKey == key; });
    return found == m_columns.end() ? nullptr : &*found;
}

// Returns whether the element was moved, which keeps the sweeps going. A negative x becomes 0
// before the unsigned cast, where it would turn into a huge position.
bool CSpacingPass::MoveElement(CMeasureChunk* element, std::int32_t x)
{
    const auto target = static_cast<std::uint32_t>(std::max(x, 0));
    // Starts as the present position, so if AdjustPosition refuses and leaves it alone, the
    // element counts as unable to move.
    std::uint32_t alternative = element->GetPosition();
    if (element->AdjustPosition(target, alternative)) {
        Move(element, target);
        return true;
    }
    if (alternative == element->GetPosition())
        return false;
    Move(element, alternative);
    return true;
}

void CSpacingPass::Move(CMeasureChunk* element, std::uint32_t position)
{
    // An operation for every move was most of what a recorded respacing added to the unrecorded one.
    if (!m_recordsMoves) {
        element->MoveTo(m_transaction, position);
        return;
    }
    const std::uint32_t from = element->GetPosition();
    // Moved without the transaction; the move is noted in m_moves and reaches the transaction
    // through RecordMoves.
    element->MoveTo(nullptr, position);
    const auto noted = std::find_if(m_moves.begin(), m_moves.end(),
                                    [element](const auto& move) { return move.id == element->GetId(); });
    // Only the end point changes when an element moves again, so 100 to 150 to 180 is recorded as
    // 100 to 180. The position is read back from the element instead of assuming the requested
    // one.
    if (noted != m_moves.end())
        noted->to = element->GetPosition();
    else
        m_moves.push_back({element->GetId(), from, element->GetPosition()});
}

// Hands over the moves of one measure as a single operation, or nothing when none were noted.
void CSpacingPass::RecordMoves(CMeasure* measure)
{
    if (!m_moves.empty())
        m_transaction->Execute(new COpMeasureChunkMoves(measure, std::move(m_moves)));
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly for the next
    // staff.
    m_moves.clear();
}

bool CSpacingPass::PlaceEvents(const CMeasure* measure)
{
    bool moved = false;
    // Moving re-sorts the measure's list: walk a copy.
    const std::vector<CMeasureChunk*> chunks = measure->GetChunks();
    for (CMeasureChunk* element : chunks) {
        const CVerticalEventChunk* event = asEvent(element);
        if (!event || event->GetGrace())
            continue;
        const CSpacingColumn* column = FindColumn(timeKeyOf(event));
        // MoveElement stands left of the ||, so it runs even when an earlier event has already set
        // moved.
        if (column && static_cast<std::int64_t>(element->GetPosition()) != column->position)
            moved = MoveElement(element, column->position) || moved;
    }
    return moved;
}

bool CSpacingPass::PlaceGraceAndClefs(const CMeasure* measure, int staff)
{
    bool moved = false;
    const std::int64_t unit = measure->GetSpacingUnitPos();
    const std::vector<CMeasureChunk*> chunks = measure->GetChunks();
    for (CMeasureChunk* element : chunks) {
        // Stays -1 when a grace event has no neighbour to be placed against, and then it is not
        // moved.
        std::int64_t target = -1;
        if (CVerticalEventChunk* grace = asEvent(element)) {
            if (!grace->GetGrace())
                continue;
            // One step before the following event, such as 7199 for 7200, or one step after the
            // previous event when none follows.
            if (const CVerticalEventChunk* next = grace->GetNextVe(true, false))
                target = std::int64_t(next->GetPosition()) - 1;
            else if (const CVerticalEventChunk* previous = grace->GetPrevVe(true, false))
                target = std::int64_t(previous->GetPosition()) + 1;
        } else if (element->GetTag() == makeTag("clef") && element->GetPosition() != 0) {
            // Looks for the columns around the clef by the old positions of this staff, then uses
            // their new ones. Without a column on one side, the end of the scale stands in.
            std::int64_t upper = kSpacingPassScale;
            std::int64_t lower = 0;
            for (const CSpacingColumn& column : m_columns) {
                const std::int32_t old = column.oldPositions[static_cast<size_t>(staff)];
                if (old == CSpacingColumn::kNoPosition)
                    continue;
                if (old >= static_cast<std::int64_t>(element->GetPosition())) {
                    upper = column.position;
                    break;
                }
                lower = column.position;
            }
            // Two units before the next column, but always past the previous one. With a unit of
            // 200 and the next column at 7200 the target is 7000; if the previous column is at
            // 7100, it becomes 7101.
            target = std::max(upper - 2 * unit, lower + 1);
        }
        if (target >= 0 && target != static_cast<std::int64_t>(element->GetPosition()))
            moved =
                MoveElement(element,
                            static_cast<std::int32_t>(std::min<std::int64_t>(target, kSpacingPassScale))) ||
                moved;
    }
    return moved;
}

void CSpacingPass::PlaceOthers(const CMeasure* measure, int staff)
{
    const std::vector<CMeasureChunk*> chunks = measure->GetChunks();
    for (CMeasureChunk* element : chunks) {
        if (keepsItsPlace(element->GetTag()))
            continue;
        // Capped first, because a larger unsigned position would turn negative in the signed type.
        const std::int32_t old = static_cast<std::int32_t>(std::min<std::uint32_t>(element->GetPosition(), INT32_MAX));
        const std::int32_t target = Interpolate(staff, old);
        if (target != old)
            MoveElement(element, target);
    }
}

void CSpacingPass::CentreLoneWholeRest(const CMeasure* measure)
{
    CVerticalEventChunk* lone = nullptr;
    for (CMeasureChunk* element : measure->GetChunks())
        if (CVerticalEventChunk* event = asEvent(element)) {
            // Any second event ends the search, a grace event included.
            if (lone)
                return;
            lone = event;
        }
    if (!lone || lone->CountVoices(false) != 1)
        return;
    const CDurationChunk* voice = lone->GetNextVoiceChunk(nullptr);
    // Goes straight to Move, without asking AdjustPosition for the place.
    if (voice && voice->GetTag() == makeTag("rest") && voice->GetDurationCode() == kWholeRestCode &&
        lone->GetPosition() != kSpacingPassScale / 2)
        Move(lone, kSpacingPassScale / 2);
}

// Maps an old position on a staff to a new one, in proportion between the nearest columns with an
// event there. If columns at 1000 and 3000 moved to 2000 and 5000, then 1500, a quarter of the
// way, becomes 2750. The ends 0 and 32768 map to themselves where no column takes their place.
std::int32_t CSpacingPass::Interpolate(int staff, std::int32_t x) const
{
    std::int64_t lowerOld = 0, lowerNew = 0;
    std::int64_t upperOld = kSpacingPassScale, upperNew = kSpacingPassScale;
    for (const CSpacingColumn& column : m_columns) {
        const std::int32_t old = column.oldPositions[static_cast<size_t>(staff)];
        if (old == CSpacingColumn::kNoPosition)
            continue;
        if (old >= x) {
            upperOld = old;
            upperNew = column.position;
            break;
        }
        lowerOld = old;
        lowerNew = column.position;
    }
    // An element exactly on a column's old place (at the start of the measure, say) goes with it.
    if (upperOld == lowerOld)
        return static_cast<std::int32_t>(upperNew);
    const double mapped = static_cast<double>(x - lowerOld) / static_cast<double>(upperOld - lowerOld) *
                              static_cast<double>(upperNew - lowerNew) +
                          static_cast<double>(lowerNew);
    // A position beyond the last reference point is extended on the same line, so the result is
    // clamped before the cast.
    return static_cast<std::int32_t>(std::clamp(mapped, 0.0, double(INT32_MAX)));
}
