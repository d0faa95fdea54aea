#include "score/layout/MarksUnderStaff.h"

#include "elements/HitAreaPool.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr LONG kMarksUnderStaffStep = 256;
// A damaged file's stem may reach far down: lyrics go down a few spaces at most.
constexpr LONG kMarksUnderStaffMostDrop = 12;
constexpr std::uint32_t kMarksUnderStaffSelector = 0x2F000000;

// The place word of the lowest ink a stem reaches, when that lies on the row's own staff.
std::optional<std::uint32_t> marksUnderStaffLowestInk(const CStemChunk& stem)
{
    const auto word = static_cast<std::uint32_t>(stem.GetLowestMarkBelow());
    if ((word & kMarksUnderStaffSelector) != CLineStaff::kOwnStaffBits)
        return std::nullopt;
    return word;
}

// The lowest step a stem's ink reaches on the row's own staff; floor when it reaches there no lower.
LONG marksUnderStaffLowestStep(const CStemChunk& stem, LONG floor)
{
    const std::optional<std::uint32_t> word = marksUnderStaffLowestInk(stem);
    return word ? std::min<LONG>(floor, static_cast<LONG>((*word >> 8) & 0xFFFF)) : floor;
}

bool marksUnderStaffOverlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void marksUnderStaffShift(CLayoutArea& area, LONG drop)
{
    area.m_rect.top -= drop;
    area.m_rect.bottom -= drop;
    area.m_words[1] -= static_cast<std::uint32_t>(drop);
}

} // namespace

namespace vl {

LONG lyricDropOf(const CLineStaff& row)
{
    const auto shownColumns = [&row](auto visit) {
        for (const CMeasure* measure : row.GetMeasures()) {
            if (!measure->IsShown())
                continue;
            // Columns are known by their tag, as the measure lists them.
            for (const CMeasureChunk* element : measure->GetChunks())
                if (element->GetTag() == makeTag("vert") && !element->IsHidden())
                    visit(*static_cast<const CVerticalEventChunk*>(element));
        }
    };
    // Most rows have no lyrics: their marks' ink is not asked for.
    bool lyrics = false;
    shownColumns([&lyrics](const CVerticalEventChunk& column) { lyrics = lyrics || column.GetLyricCount() > 0; });
    if (!lyrics)
        return 0;
    LONG lowest = row.GetBottomStep();
    shownColumns([&lowest](const CVerticalEventChunk& column) {
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(column.GetVoiceElement(slot));
                stem && !stem->IsHidden())
                lowest = marksUnderStaffLowestStep(*stem, lowest);
    });
    // The first lyric line's top stands where the lowest mark's ink ends.
    const LONG line = row.GetBottomStep() - CVerticalEventChunk::kLyricDrop;
    return std::clamp<LONG>(line - lowest, 0, kMarksUnderStaffMostDrop);
}

void lowerMarksUnderStaff(CLineStaff& row)
{
    CHitAreaPool* pool = row.GetAreaPool();
    if (!pool)
        return;
    const LONG middle =
        static_cast<LONG>(CLineStaff::kOwnStaffBits |
                          (static_cast<std::uint32_t>(row.GetTopStep() + row.GetBottomStep()) / 2) << 8);
    std::vector<CLayoutArea*> marks, stems, lyrics;
    for (int index : row.GetAreas()) {
        CLayoutArea* area = pool->Get(index);
        if (!area || !area->m_owner)
            continue;
        const std::uint32_t tag = area->m_owner->GetTag();
        const bool word = tag == makeTag("text") || tag == makeTag("expr") || tag == makeTag("dyns");
        if (word && area->IsBelowMiddle(middle)) {
            // A mark lowered by an earlier pass (the row's lyrics laid out again) starts from its place.
            if (const auto drop = static_cast<std::int32_t>(area->m_words[1]); drop < 0)
                marksUnderStaffShift(*area, drop);
            marks.push_back(area);
        }
    }
    // Most rows have no words under the staff: their stems are not looked at.
    if (marks.empty())
        return;
    for (int index : row.GetAreas()) {
        CLayoutArea* area = pool->Get(index);
        // A word is no stem.
        if (area && area->m_owner && area->m_flags == 0 && dynamic_cast<const CStemChunk*>(area->m_owner))
            stems.push_back(area);
    }
    for (int index : row.GetLyricAreas())
        if (CLayoutArea* area = pool->Get(index))
            lyrics.push_back(area);
    for (CLayoutArea* mark : marks) {
        // Under the lowest ink of the notes it stands under, a space clear: a word's letters reach a little
        // over its area.
        LONG limit = mark->m_rect.bottom;
        for (const CLayoutArea* stem : stems)
            if (mark->m_rect.left < stem->m_rect.right && stem->m_rect.left < mark->m_rect.right) {
                if (const auto word =
                        marksUnderStaffLowestInk(*static_cast<const CStemChunk*>(stem->m_owner)))
                    limit = std::min(limit, static_cast<LONG>(*word) - 2 * kMarksUnderStaffStep);
            }
        marksUnderStaffShift(*mark, mark->m_rect.bottom - limit);
        // Then under the lyrics it would meet (verses differ in count, so a lower one may follow).
        for (size_t pass = 0; pass < lyrics.size(); ++pass) {
            const auto met = std::find_if(lyrics.begin(), lyrics.end(), [mark](const CLayoutArea* lyric) {
                return marksUnderStaffOverlap(mark->m_rect, lyric->m_rect);
            });
            if (met == lyrics.end())
                break;
            marksUnderStaffShift(*mark, mark->m_rect.bottom - ((*met)->m_rect.top - kMarksUnderStaffStep));
        }
    }
}

} // namespace vl
