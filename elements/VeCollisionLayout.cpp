/*
 * Moves the voices of one column apart and stacks their accidentals to the left. Voices are taken
 * in order of voice number: each reads from a grid how far the earlier ones reach at its steps,
 * sets its shift and then marks its own reach, so an earlier voice never moves for a later one.
 * The accidentals follow, because their columns are measured from the shifts just set; they are
 * first put in order, then placed one by one against the voices and the accidentals before them.
 * An object serves a single run, since its voice count and accidental list are not reset.
 */
#include "elements/VeCollisionLayout.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::int32_t kNothing = std::numeric_limits<std::int32_t>::max();
// 256 steps either side of the bottom line of the own staff.
constexpr std::int32_t kLowestStep = 0x87F00;
constexpr std::int32_t kHighestStep = 0x88100;
constexpr std::int32_t kHeadWidth = 4;

std::int32_t stepOf(std::int32_t fine)
{
    return fine >> 8;
}

bool isStem(const CDurationChunk* element)
{
    return element->GetTag() == vl::makeTag("stem");
}

// Heads left of the stem push the heads on its right one head further.
std::int32_t stemWidening(const CStemChunk& stem)
{
    return stem.HasHeadsLeftOfStem() ? kHeadWidth : 0;
}

static_assert(kHighestStep - kLowestStep == CVeCollisionLayout::kGridSteps);
static_assert(CVerticalEventChunk::kSlots == CVeCollisionLayout::kMaxVoices);

} // namespace

void CVeCollisionLayout::Run()
{
    CollectVoices();
    if (m_voiceCount == 0 || !PrepareGrid())
        return;
    // The grid sets voices beside each other: a lone voice keeps the shift of 0 it was given above, and
    // the accidentals ask the voices' shifts, not the grid.
    if (m_voiceCount > 1)
        for (CDurationChunk* element : voices()) {
            if (isStem(element))
                PlaceStem(*static_cast<CStemChunk*>(element));
            else
                PlaceOther(*element);
        }
    CollectAccidentals();
    if (m_accidentals.empty())
        return;
    AssignOrder();
    PlaceAccidentals();
    WriteNoteColumns();
}

void CVeCollisionLayout::CollectVoices()
{
    std::array<int, CVerticalEventChunk::kSlots> slots{};
    const int count = m_event.GetVoiceSlotsByNumber(slots);
    for (int i = 0; i < count; ++i) {
        CDurationChunk* element = m_event.GetVoiceElement(slots[static_cast<size_t>(i)]);
        element->SetHorizontalShift(0);
        m_voices[m_voiceCount++] = element;
    }
}

// Fails when a stem has no heads or the voices give no usable span; the layout then stops with all
// shifts at 0 and the accidental offsets as they were.
bool CVeCollisionLayout::PrepareGrid()
{
    for (const CDurationChunk* element : voices())
        if (isStem(element) && !static_cast<const CStemChunk*>(element)->HasHeads())
            return false;
    std::int32_t top = 0;
    std::int32_t bottom = kNothing;
    for (const CDurationChunk* element : voices()) {
        top = std::max(top, element->GetTopExtent());
        bottom = std::min(bottom, element->GetBottomExtent());
    }
    if (bottom == kNothing)
        return false;
    m_high = stepOf(top);
    m_low = stepOf(bottom);
    if (m_high == 0 || m_high <= m_low)
        return false;
    // Five spare steps each way leave room for marks beside the outer heads, and the clamp keeps
    // the span within the 512 cells. Voices from step 0x88000 to 0x88008 give a grid from 0x87FFB
    // up to, but not including, 0x8800D.
    m_high = std::clamp(m_high + 5, kLowestStep, kHighestStep);
    m_low = std::clamp(m_low - 5, kLowestStep, kHighestStep);
    if (m_high <= m_low)
        return false;
    // Only voices set beside each other fill cells; a lone voice's accidentals read the bounds alone.
    if (m_voiceCount > 1)
        std::fill_n(m_grid.begin(), m_high - m_low, Cell{nullptr, 0});
    return true;
}

// x is the column's left edge and w the room its left-hand heads take, so the stem stands at x +
// w. Everything is measured before anything is marked, or the stem would collide with itself.
void CVeCollisionLayout::PlaceStem(CStemChunk& stem)
{
    const std::int32_t a = std::clamp(stepOf(stem.GetBottomExtent()), m_low + 2, m_high - 2);
    const std::int32_t b = std::clamp(stepOf(stem.GetTopExtent()) + 1, m_low + 2, m_high - 2);
    const std::int32_t w = stemWidening(stem);
    std::int32_t x = 0;
    bool sharing = false;
    bool found = false;
    for (const CNoteChunk* head : stem.GetNotes()) {
        const auto step = static_cast<std::int32_t>(head->GetPosition());
        if (head->GetHeadSide() != CNoteChunk::kLeftOfStem || !InGrid(step))
            continue;
        const Cell& cell = At(step);
        // The first head may share an earlier voice's head at its step instead of moving beside it.
        if (!found && cell.owner && cell.owner->CanShareHead(*head)) {
            sharing = true;
            continue;
        }
        x = std::max(x, cell.occupied);
        found = true;
        sharing = false;
    }
    for (std::int32_t s = a; s <= b; ++s) {
        const std::int32_t occupied = At(s).occupied;
        // Only what reaches past x + w pushes the stem: with w at 0 an occupied 4 gives x = 4,
        // while with left-hand heads and w at 4 it leaves x at 0. A step that holds one of the
        // stem's own heads not left of it is passed over.
        if (occupied != 0 && occupied > x + w) {
            const CNoteChunk* head = stem.FindNoteByPosition(static_cast<std::uint32_t>(s));
            if (!head || head->GetHeadSide() == CNoteChunk::kLeftOfStem)
                x = std::max(x, occupied - w);
        }
        // A shared head still moves its stem by one unit, once only. Over an earlier head that
        // ends at 4, with w at 4, x passes the test above as 0 and becomes 1.
        if (sharing) {
            x += 1;
            sharing = false;
        }
    }
    stem.SetHorizontalShift(x);
    for (std::int32_t s = a; s <= b; ++s)
        At(s) = Cell{nullptr, x + w + 1};
    for (const CNoteChunk* head : stem.GetNotes()) {
        const auto step = static_cast<std::int32_t>(head->GetPosition());
        if (head->GetHeadSide() == CNoteChunk::kLeftOfStem || !InGrid(step))
            continue;
        // The steps next to a head are blocked as well, so a later voice cannot slide half under
        // it. The head is owner at its own step alone, where a later voice may share it.
        for (std::int32_t s = step - 1; s <= step + 1; ++s)
            if (InGrid(s))
                At(s) = Cell{nullptr, x + w + kHeadWidth};
        At(step).owner = head;
    }
    if (stem.GetDurationCode() >= 5 && !stem.IsBeamed()) {
        const auto [lower, upper] = stem.GetFlagExtent();
        const std::int32_t from = std::clamp(stepOf(lower) + 1, m_low + 1, m_high - 1);
        const std::int32_t to = std::clamp(stepOf(upper) - 1, m_low + 1, m_high - 1);
        for (std::int32_t s = from; s <= to; ++s)
            At(s) = Cell{nullptr, x + w + 6};
    }
}

// An element that is not a stem moves as one block past the furthest reach found over its height
// and one step beyond at each end.
void CVeCollisionLayout::PlaceOther(CDurationChunk& element)
{
    const std::int32_t a = std::clamp(stepOf(element.GetBottomExtent()) - 1, m_low + 2, m_high - 2);
    const std::int32_t b = std::clamp(stepOf(element.GetTopExtent()) + 1, m_low + 2, m_high - 2);
    std::int32_t x = 0;
    for (std::int32_t s = a; s <= b; ++s)
        x = std::max(x, At(s).occupied);
    element.SetHorizontalShift(x);
    // The head width counts the shift just set: the element ends there.
    for (std::int32_t s = a; s <= b; ++s)
        At(s) = Cell{nullptr, element.GetHeadWidth()};
}

void CVeCollisionLayout::CollectAccidentals()
{
    for (const CDurationChunk* element : voices()) {
        if (!isStem(element))
            continue;
        for (const CNoteChunk* head : static_cast<const CStemChunk*>(element)->GetNotes()) {
            const auto step = static_cast<std::int32_t>(head->GetPosition());
            if (head->GetAccidental() == vl::kNoAccidental || !InGrid(step))
                continue;
            const vl::AccidentalExtents extents = head->GetAccidentalExtents();
            const std::int32_t headX = head->GetHeadColumn();
            auto same = std::find_if(m_accidentals.begin(), m_accidentals.end(),
                                     [step](const CAccidentalSlot& slot) { return slot.step == step; });
            // Voices with an accidental at the same step share one slot, large enough for the
            // biggest and measured from the leftmost head; the stem side stays that of the first
            // head found.
            if (same == m_accidentals.end()) {
                CAccidentalSlot slot;
                slot.step = step;
                slot.headX = headX;
                slot.above = extents.above;
                slot.below = extents.below;
                slot.width = extents.width;
                slot.rightOfStem = head->GetHeadSide() == CNoteChunk::kRightOfStem;
                m_accidentals.push_back(slot);
                continue;
            }
            same->headX = std::min(same->headX, headX);
            same->above = std::max(same->above, extents.above);
            same->below = std::max(same->below, extents.below);
            same->width = std::max(same->width, extents.width);
        }
    }
}

void CVeCollisionLayout::AssignOrder()
{
    std::stable_sort(m_accidentals.begin(), m_accidentals.end(),
                     [](const CAccidentalSlot& p, const CAccidentalSlot& q) {
                         if (p.headX != q.headX)
                             return p.headX > q.headX;
                         if (p.rightOfStem != q.rightOfStem)
                             return p.rightOfStem;
                         return p.step > q.step;
                     });
    // Each sweep fills one column from the top down with every accidental whose top clears the bottom of
    // the one above it.
    int next = 0;
    for (bool skipped = true; skipped;) {
        skipped = false;
        // Held in 64 bits because it starts at the largest 32-bit value and the test adds 1. That
        // start lets the first waiting accidental through, so every sweep places at least one and
        // the loop ends.
        std::int64_t bottomStep = kNothing;
        std::int64_t below = 0;
        for (CAccidentalSlot& slot : m_accidentals) {
            if (slot.placed)
                continue;
            // With above and below both 3, an accidental under one at step 100 fits from step 95
            // down. Steps 100, 98 and 95 in one head column thus get the orders 0, 2 and 1.
            if (bottomStep - slot.above - below + 1 < slot.step) {
                skipped = true;
                continue;
            }
            slot.order = next++;
            slot.placed = true;
            bottomStep = slot.step;
            below = slot.below;
        }
    }
    std::stable_sort(m_accidentals.begin(), m_accidentals.end(),
                     [](const CAccidentalSlot& p, const CAccidentalSlot& q) { return p.order < q.order; });
}

std::int32_t CVeCollisionLayout::LeftEdgeAt(std::int32_t step) const
{
    std::int32_t edge = kNothing;
    for (const CDurationChunk* element : voices()) {
        if (step < stepOf(element->GetBottomExtent()) || step > stepOf(element->GetTopExtent()))
            continue;
        const std::int32_t x = element->GetHorizontalShift();
        if (!isStem(element) || !static_cast<const CStemChunk*>(element)->HasHeadsLeftOfStem()) {
            edge = std::min(edge, x);
            continue;
        }
        // With heads left of the stem, the stem itself starts one head width in; only a step that
        // holds such a head reaches further left.
        edge = std::min(edge, x + kHeadWidth);
        for (const CNoteChunk* head : static_cast<const CStemChunk*>(element)->GetNotes())
            if (static_cast<std::int32_t>(head->GetPosition()) == step)
                edge = std::min(edge, head->GetHeadColumn());
    }
    for (const CAccidentalSlot& slot : m_accidentals)
        if (slot.placed && slot.step + slot.above > step && slot.step - slot.below < step)
            edge = std::min(edge, slot.columnX - slot.width);
    return edge;
}

void CVeCollisionLayout::PlaceAccidentals()
{
    // Until here the flag meant that a slot had its order. From now on it means that columnX is
    // set, and LeftEdgeAt counts only such slots.
    for (CAccidentalSlot& slot : m_accidentals)
        slot.placed = false;
    for (CAccidentalSlot& slot : m_accidentals) {
        std::int32_t column = kNothing;
        // Beside a head whose left edge is 0 the first accidental gets column 0; with a width of 3
        // it pushes an overlapping one to -3.
        for (std::int32_t s = slot.step - slot.below; s < slot.step + slot.above; ++s)
            column = std::min(column, LeftEdgeAt(s));
        // The head itself is always there; this only keeps a damaged chord from an absurd offset.
        slot.columnX = column == kNothing ? slot.headX : column;
        slot.placed = true;
    }
}

const CAccidentalSlot* CVeCollisionLayout::FindSlot(std::int32_t step) const
{
    for (const CAccidentalSlot& slot : m_accidentals)
        if (slot.step == step)
            return &slot;
    return nullptr;
}

void CVeCollisionLayout::WriteNoteColumns()
{
    // Heads merged into one slot get the same offset, one unit left of the column as a gap. A head
    // outside the grid has no slot and keeps its old offset.
    for (const CDurationChunk* element : voices()) {
        if (!isStem(element))
            continue;
        for (CNoteChunk* head : static_cast<const CStemChunk*>(element)->GetNotes())
            if (head->GetAccidental() != vl::kNoAccidental)
                if (const CAccidentalSlot* slot = FindSlot(static_cast<std::int32_t>(head->GetPosition())))
                    head->SetAccidentalOffset(slot->columnX - 1);
    }
}
