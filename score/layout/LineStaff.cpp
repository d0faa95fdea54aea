/*
 * Lays out one staff of one line of music: the elements of its measures create hit areas, then
 * edit handles from those areas, and the row lists both, with its overlay boxes, as pool indexes.
 * It also finds the measure, area or ossia at a position. Handles depend on areas, so Layout must
 * run before PrepareHandles; EnsureLaidOut keeps that order, and LayoutLyrics renews the lyric
 * areas alone. Area rectangles count x from the row's left edge and y in words of 256 per staff
 * step, larger upward. Records point back to the row, so a release on either side has to undo the
 * link on the other.
 */
#include "score/layout/LineStaff.h"

#include "elements/BarlineChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/LongChunkEnd.h"
#include "elements/VerticalEventChunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/CourtesySignatures.h"
#include "score/layout/LayoutBox.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/MarksUnderStaff.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace {

// Gives every listed record back to its pool. The row word is cleared first so that no release searches
// the list being emptied.
template <class Pool> void releaseListed(std::vector<int>& list, Pool* pool)
{
    for (int index : list) {
        if (auto* record = pool->Get(index)) {
            record->m_row = nullptr;
            record->Release();
        }
    }
    list.clear();
}

// A text that would stand in a chord diagram above the staff (a recognized page's title over the diagrams
// added to its chord names) goes up until it clears the highest one it meets, a step above it. The rise is
// kept in the text's area (word 1), which it draws by.
void lineStaffLiftTextsOverChords(CHitAreaPool& pool, const std::vector<int>& areas)
{
    constexpr LONG kStepWord = 256;
    std::vector<CLayoutArea*> texts, chords;
    for (int index : areas)
        if (CLayoutArea* area = pool.Get(index); area && area->m_owner) {
            if (area->m_owner->GetTag() == vl::makeTag("text"))
                texts.push_back(area);
            else if (area->m_owner->GetTag() == vl::makeTag("guch"))
                chords.push_back(area);
        }
    for (CLayoutArea* text : texts) {
        // Larger y is higher, so top is the text's lower edge. A text at 2560 to 3072 over a chord
        // at 2304 to 3584 gets 3584 + 256 = 3840, a rise of 1280. A chord whose lower edge is
        // level with the text's or above it does not lift the text.
        LONG clear = text->m_rect.top;
        for (const CLayoutArea* chord : chords)
            if (text->m_rect.left < chord->m_rect.right && chord->m_rect.left < text->m_rect.right &&
                text->m_rect.top < chord->m_rect.bottom && chord->m_rect.top < text->m_rect.bottom &&
                chord->m_rect.top < text->m_rect.top)
                clear = std::max(clear, chord->m_rect.bottom + kStepWord);
        // The text moves after all chords were compared with its first place, so one lift does not
        // bring it into further comparisons. A text that meets no chord gets a rise of 0 in its
        // word.
        const LONG rise = clear - text->m_rect.top;
        text->m_rect.top += rise;
        text->m_rect.bottom += rise;
        text->m_words[1] = static_cast<std::uint32_t>(rise);
    }
}

} // namespace

CLineStaff::CLineStaff(CStaff* staff, CLayoutLine* line, CHitAreaPool* areas, CLayoutNodePool* handles,
                       CLayoutBoxPool* boxes)
    : m_areaPool(areas), m_nodePool(handles), m_boxPool(boxes), m_staff(staff), m_line(line)
{
    if (staff)
        m_groupFlags = staff->GetGroupingFlags() | CStaff::kBracket;
}

CLineStaff::~CLineStaff()
{
    ReleaseAll();
}

CLineStaff::Sizes CLineStaff::GrowSizes(Sizes sizes, const CMeasure& measure, bool first)
{
    // With GetParam(5) at 2 and GetParam(4) at 5, the range is 2 to 2 + 2 * 4 = 10.
    const LONG bottom = measure.GetParam(5);
    const LONG top = bottom + 2 * (measure.GetParam(4) - 1);
    if (first) {
        // The first measure sets the spaces and the line spacing for the whole row; later ones can
        // only widen the step range. The spacing is held at 1 or more, so that a zero does not
        // flatten the staff height.
        const int spacing = measure.GetParam(2);
        return Sizes{measure.GetParam(0), measure.GetParam(1), spacing < 1 ? 1 : spacing, top, bottom};
    }
    sizes.topStep = std::max(sizes.topStep, top);
    sizes.bottomStep = std::min(sizes.bottomStep, bottom);
    return sizes;
}

CLineStaff::Sizes CLineStaff::WidenSizesToFiveLines(Sizes sizes)
{
    // A span of 4 steps is replaced by the five-line range, while one of 6 stays as it is.
    if (sizes.topStep - sizes.bottomStep < 5) {
        sizes.topStep = kFiveLineTop;
        sizes.bottomStep = kFiveLineBottom;
    }
    return sizes;
}

void CLineStaff::AddMeasure(CMeasure* measure)
{
    if (!measure)
        return;
    // Whether this is the first measure is read from the list, so the sizes must be grown before
    // the measure is added.
    m_sizes = GrowSizes(m_sizes, *measure, m_measures.empty());
    m_measures.push_back(measure);
}

void CLineStaff::WidenToFiveLines()
{
    m_sizes = WidenSizesToFiveLines(m_sizes);
    // Kept so that ForgetLayout can return to these sizes after SetSpaces or others changed the
    // current ones.
    m_builtSizes = m_sizes;
}

void CLineStaff::ForgetLayout()
{
    ReleaseAll();
    m_sizes = m_builtSizes;
    m_geometry = DrawGeometry{};
}

CLongChunkData* CLineStaff::FindOssiaAt(LONG x)
{
    if (!m_staff)
        return nullptr;
    // The ranges are filled by Layout, through ClipToOssiaRanges, and emptied with the areas, so a
    // row not laid out has to be laid out before the search.
    if (!m_laidOut)
        Layout();
    for (const OssiaRange& range : m_ossiaRanges)
        if (range.start <= x && x <= range.end)
            return m_staff->FindSpannerById(range.id);
    return nullptr;
}

void CLineStaff::ClipToOssiaRanges()
{
    m_ossiaRanges.clear();
    if (!IsOssia())
        return;
    const auto isOssiaPiece = [](const CLayoutArea* area) {
        return area && area->m_owner && area->m_owner->GetTag() == vl::makeTag("oss~");
    };
    // All ranges are gathered before any area is judged, since an area may stand in the list ahead
    // of the piece whose range it meets.
    for (int index : m_areas) {
        const CLayoutArea* area = m_areaPool->Get(index);
        if (!isOssiaPiece(area))
            continue;
        const CLongChunkData* data = static_cast<const CLongChunk*>(area->m_owner)->GetData();
        if (data)
            m_ossiaRanges.push_back({area->m_rect.left, area->m_rect.right, data->GetBasePitchEx(), data->GetId()});
    }
    // For a range of 1000 to 2000, an area at 900 to 1000 meets it because the ends count, one at
    // 500 to 2500 meets it by covering it, and one at 2100 to 2300 does not. Without any range,
    // nothing but the ossia pieces themselves is kept.
    const auto meetsARange = [this](const CLayoutArea& area) {
        const auto within = [](LONG x, const OssiaRange& range) { return range.start <= x && x <= range.end; };
        return std::any_of(m_ossiaRanges.begin(), m_ossiaRanges.end(), [&](const OssiaRange& range) {
            return within(area.m_rect.left, range) || within(area.m_rect.right, range) ||
                   (area.m_rect.left < range.start && area.m_rect.right > range.end);
        });
    };
    std::vector<int> kept;
    for (int index : m_areas) {
        CLayoutArea* area = m_areaPool->Get(index);
        if (!area)
            continue;
        if (isOssiaPiece(area) || meetsARange(*area)) {
            kept.push_back(index);
            continue;
        }
        // With the row cleared, the release has no row to report to, and m_areas stays unchanged
        // while this loop walks it. The kept list replaces it afterwards, in the same order.
        area->m_row = nullptr;
        area->Release();
    }
    m_areas = std::move(kept);
}

bool CLineStaff::IsOssia() const
{
    return m_staff && m_staff->GetOssiaKind() != 0;
}

int CLineStaff::GetStaffIndex() const
{
    return m_staff ? m_staff->GetIndex() : -1;
}

int CLineStaff::GetMainStaffIndex() const
{
    return m_staff ? m_staff->GetMainStaffIndex() : -1;
}

void CLineStaff::SetSpaces(LONG above, LONG below)
{
    m_sizes.spaceAbove = above;
    m_sizes.spaceBelow = below;
}

LONG CLineStaff::GetStaffHeight() const
{
    // Two steps make one line spacing: 8 steps at a spacing of 250 give a height of 1000.
    return (m_sizes.topStep - m_sizes.bottomStep) * m_sizes.lineSpacing / 2;
}

std::uint32_t CLineStaff::GetVerticalPosition() const
{
    return m_measures.empty() ? 0 : static_cast<std::uint32_t>(m_measures.front()->GetParam(3));
}

bool CLineStaff::FindMeasureAt(LONG x, CMeasure*& measure, LONG& offset, bool clamp) const
{
    measure = nullptr;
    if (m_measures.empty())
        return false;
    // With the left edge at 100 and widths 400 and 300, x 550 becomes 450 and lands in the second
    // measure at offset 50. An x exactly on a boundary belongs to the measure that starts there.
    x -= m_left;
    if (x < 0) {
        if (!clamp)
            return false;
        measure = m_measures.front();
        // Clamping picks the nearest measure but does not limit the offset, which is negative
        // here.
        offset = x;
        return true;
    }
    LONG before = 0;
    for (CMeasure* candidate : m_measures) {
        const LONG width = candidate->GetSystemWidth();
        if (x < before + width) {
            measure = candidate;
            offset = x - before;
            return true;
        }
        before += width;
    }
    if (!clamp)
        return false;
    measure = m_measures.back();
    // Past the end the offset exceeds the last measure's width: with widths 400 and 300 and a row
    // x of 800, it is 300 + 100 = 400.
    offset = measure->GetSystemWidth() + (x - before);
    return true;
}

bool CLineStaff::FindOffsetInMeasure(const CMeasure* measure, LONG x, LONG& offset) const
{
    LONG before = 0;
    for (const CMeasure* candidate : m_measures) {
        if (candidate == measure) {
            // The x is not checked against the measure's width, so the offset may be negative or
            // too large; false means just that the measure is not in this row.
            offset = x - m_left - before;
            return true;
        }
        before += candidate->GetSystemWidth();
    }
    return false;
}

CMeasureChunk* CLineStaff::FindFirstVerticalEvent() const
{
    for (const CMeasure* measure : m_measures) {
        if (CMeasureChunk* event = measure->FindFirstChunkByTag(vl::makeTag("vert")))
            return event;
    }
    return nullptr;
}

CMeasureChunk* CLineStaff::FindNextChunk(const CMeasureChunk* after, std::uint32_t tag) const
{
    const CMeasure* home = after ? after->GetMeasure() : nullptr;
    // A null chunk gives a null home, which AddMeasure keeps out of the list, so the search ends
    // here before home is used.
    const auto at = std::find(m_measures.begin(), m_measures.end(), home);
    if (at == m_measures.end())
        return nullptr;
    if (CMeasureChunk* next = home->FindNextChunkByTag(after, tag))
        return next;
    for (auto measure = at + 1; measure != m_measures.end(); ++measure) {
        if (CMeasureChunk* next = (*measure)->FindFirstChunkByTag(tag))
            return next;
    }
    return nullptr;
}

void CLineStaff::Layout()
{
    ReleaseAreas(false);
    // A line built outside a score has no pools to lay out into.
    if (!m_areaPool || !m_nodePool)
        return;
    // Spanners keep their pieces' extents from when they were last arranged: the line's leading parts,
    // justified widths and the events' positions may have changed since.
    std::set<CLongChunkData*> spanners;
    for (CMeasure* measure : m_measures) {
        for (CMeasureChunk* element : measure->GetChunks()) {
            const auto* piece = element->IsSpannerElement() ? dynamic_cast<CLongChunk*>(element) : nullptr;
            CLongChunkData* data = piece ? piece->GetData() : nullptr;
            if (!data || !data->IsComplete())
                continue;
            // Ties, beams, glissandi and two-note tremolos hang on their elements, without anchors.
            const std::uint32_t tag = data->GetTag();
            const bool anchored = tag != vl::makeTag("tie-") && tag != vl::makeTag("bea-") &&
                                  tag != vl::makeTag("gli-") && tag != vl::makeTag("tre-");
            if (anchored && (!data->GetBeginAnchor() || !data->GetEndAnchor()))
                continue;
            // A spanner with several pieces in the row comes up once for each; the set makes sure
            // it is arranged once.
            spanners.insert(data);
        }
    }
    // This has to come before the loop below, where the pieces create their areas from the
    // arranged extents.
    for (CLongChunkData* data : spanners)
        data->Arrange();
    m_lyricDrop = vl::lyricDropOf(*this);
    LONG x = 0;
    const std::vector<CLayoutLine::SystemEntry>* entries = m_line ? &m_line->GetSystems() : nullptr;
    static const std::array<std::int32_t, 9> kNoOffsets{};
    for (size_t k = 0; k < m_measures.size(); ++k) {
        CMeasure* measure = m_measures[k];
        const LONG width = measure->GetSystemWidth();
        // Entries are matched to measures by position. A row without a line, or with more measures
        // than entries, falls back to zero offsets.
        const auto& offsets = entries && k < entries->size() ? (*entries)[k].offsets : kNoOffsets;
        const bool first = k == 0, last = k + 1 == m_measures.size();
        // The barline before a line's first system and the signatures it shows at its start.
        if (first)
            measure->AddBarlineHitAreas(*m_areaPool, false, x, CBarlineChunk::kAreaStartsLine, *this,
                                        x + offsets[3], false);
        // A measure that is not shown adds no element areas, but its barlines are still made and
        // its width still counts, so the measures after it keep their places.
        if (measure->IsShown()) {
            measure->LayoutLeadingItems(*m_areaPool, x, offsets.data(), first, *this);
            for (CMeasureChunk* element : measure->GetChunks()) {
                if (!element->IsHidden())
                    element->CreateHitAreas(*m_areaPool, x, width, *this);
            }
        }
        // Advanced before the courtesy signatures and the closing barline, because both stand at
        // the measure's right edge.
        x += width;
        // The line's end shows the signatures that change at the next line's start.
        if (last && measure->IsShown())
            vl::layoutCourtesySignatures(*measure, *m_areaPool, x, offsets.data(), *this);
        measure->AddBarlineHitAreas(*m_areaPool, true, x, last ? CBarlineChunk::kAreaEndsLine : 0, *this, x,
                                    false);
    }
    // This and the next step compare marks with each other, so they need the areas of all measures
    // in place.
    lineStaffLiftTextsOverChords(*m_areaPool, m_areas);
    vl::lowerMarksUnderStaff(*this);
    // Small elements win hit tests over the large ones they lie on.
    auto size = [this](int index) {
        const CLayoutArea* area = m_areaPool->Get(index);
        if (!area)
            return 0.0;
        // Sides are capped and multiplied as doubles: 65535 * 65535 is about 4.29 billion, more
        // than a 32-bit LONG holds.
        const double w = std::min<LONG>(area->m_rect.right - area->m_rect.left, 65535);
        const double h = std::min<LONG>(area->m_rect.bottom - area->m_rect.top, 65535);
        return w * h;
    };
    // Each area's size is read once: the sort compares every key many times.
    std::vector<std::pair<double, int>> bySize;
    bySize.reserve(m_areas.size());
    for (int index : m_areas)
        bySize.emplace_back(size(index), index);
    // FindAreaAt returns the first match, so ascending size puts the small element first. Being
    // stable, the sort leaves areas of equal size in the order they were created.
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < bySize.size(); ++i)
        m_areas[i] = bySize[i].second;
    // Clipping keeps the sorted order, and it runs before the rows are set below so that dropped
    // areas are already gone.
    ClipToOssiaRanges();
    for (auto* list : {&m_areas, &m_lineAreas, &m_lyricAreas}) {
        for (int index : *list) {
            if (CLayoutArea* area = m_areaPool->Get(index))
                area->SetRow(this);
        }
    }
    m_laidOut = true;
    noteHolding();
}

void CLineStaff::LayoutLyrics()
{
    // Lyrics are renewed on top of a finished layout; a row without one gets its lyrics when
    // Layout runs.
    if (!m_laidOut || !m_areaPool)
        return;
    ReleaseAreas(true);
    // Read again before the columns create their areas, since the lyrics may have changed since
    // the full layout.
    m_lyricDrop = vl::lyricDropOf(*this);
    LONG x = 0;
    for (CMeasure* measure : m_measures) {
        if (measure->IsShown())
            for (CMeasureChunk* element : measure->GetChunks())
                if (auto* column = !element->IsHidden() ? dynamic_cast<CVerticalEventChunk*>(element) : nullptr)
                    column->CreateLyricArea(*m_areaPool, x, *this);
        // Hidden measures advance x too, as in Layout, so the lyrics line up with the other areas.
        x += measure->GetSystemWidth();
    }
    for (int index : m_lyricAreas)
        if (CLayoutArea* area = m_areaPool->Get(index))
            area->SetRow(this);
    // The texts and dynamics under the staff keep clear of the lyrics as they now stand.
    vl::lowerMarksUnderStaff(*this);
    // The lyric line handle hangs from the first lyric area.
    if (m_handlesPrepared)
        PrepareHandles();
}

void CLineStaff::EnsureLaidOut()
{
    if (!m_laidOut)
        Layout();
    if (!m_handlesPrepared)
        PrepareHandles();
}

void CLineStaff::ReleaseAreas(bool lyricsOnly)
{
    // Lyric areas go in both modes. With lyricsOnly the other areas, the boxes and m_laidOut stay,
    // which LayoutLyrics relies on.
    releaseListed(m_lyricAreas, m_areaPool);
    if (lyricsOnly)
        return;
    releaseListed(m_areas, m_areaPool);
    releaseListed(m_lineAreas, m_areaPool);
    m_ossiaRanges.clear();
    m_laidOut = false;
    // The overlays' boxes stand where the areas stood.
    ReleaseBoxes();
}

void CLineStaff::ReleaseHandles()
{
    releaseListed(m_handles, m_nodePool);
    m_handlesPrepared = false;
}

void CLineStaff::ReleaseBoxes()
{
    if (m_boxPool) {
        releaseListed(m_boxes, m_boxPool);
        releaseListed(m_tempoPoints, m_boxPool);
    }
    // Without a pool there is nothing to release, but the lists must still end up empty for
    // holdsLayout.
    m_boxes.clear();
    m_tempoPoints.clear();
    m_eventBoxesBuilt = false;
    m_tempoPointsBuilt = false;
}

void CLineStaff::PrepareHandles()
{
    // Handles are built anew from all areas, so the old ones go first or the row would list both
    // sets.
    ReleaseHandles();
    if (!m_areaPool || !m_nodePool)
        return;
    for (const auto* list : {&m_areas, &m_lineAreas}) {
        for (int index : *list) {
            const CLayoutArea* area = m_areaPool->Get(index);
            if (!area || !area->m_owner)
                continue;
            // Barlines in an ossia row get no handles.
            if (IsOssia() && area->m_owner->GetTag() == vl::makeTag("brln"))
                continue;
            area->m_owner->BuildLayout(*m_nodePool, *this, *area);
        }
    }
    // The lyric line handle comes from the column of the row's first lyric area.
    if (!m_lyricAreas.empty())
        if (const CLayoutArea* first = m_areaPool->Get(m_lyricAreas.front()))
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(first->m_owner))
                event->BuildLyricLayout(*m_nodePool, *this);
    // MoveTo does nothing for a handle without a row, so each listed handle has to know this one.
    for (int index : m_handles) {
        if (CLayoutNode* node = m_nodePool->Get(index))
            node->m_row = this;
    }
    m_handlesPrepared = true;
    noteHolding();
}

std::vector<int>& CLineStaff::AreaListFor(DWORD areaFlags)
{
    // The lyric flag is tested first, so an area with both flags goes to the lyric list.
    if (areaFlags & CLayoutArea::kLyricArea)
        return m_lyricAreas;
    if (areaFlags & CLayoutArea::kOncePerLineArea)
        return m_lineAreas;
    return m_areas;
}

void CLineStaff::AddArea(int index)
{
    if (CLayoutArea* area = m_areaPool->Get(index)) {
        area->m_row = this;
        // The flags choose the list here and again in ForgetArea. They must be the same both
        // times, or the index stays behind in the list it was added to.
        AreaListFor(area->m_flags).push_back(index);
        noteHolding();
    }
}

void CLineStaff::AddHandle(int index)
{
    if (CLayoutNode* node = m_nodePool->Get(index)) {
        node->m_row = this;
        m_handles.push_back(index);
        noteHolding();
    }
}

void CLineStaff::AddBox(int index)
{
    if (CLayoutBox* box = m_boxPool->Get(index)) {
        box->m_row = this;
        m_boxes.push_back(index);
        noteHolding();
    }
}

void CLineStaff::ForgetArea(int index, DWORD areaFlags)
{
    std::erase(AreaListFor(areaFlags), index);
}

void CLineStaff::ForgetHandle(int index)
{
    std::erase(m_handles, index);
}

void CLineStaff::ForgetBox(int index)
{
    // The caller does not say which list holds the box, so both are searched; an index that is
    // missing from a list changes nothing there.
    std::erase(m_boxes, index);
    std::erase(m_tempoPoints, index);
}

void CLineStaff::ReleaseAll()
{
    // Most rows of a long score were never laid out: they have nothing to give back.
    if (!holdsLayout())
        return;
    ReleaseAreas(false);
    ReleaseHandles();
    ReleaseBoxes();
}

void CLineStaff::noteHolding()
{
    // Tells the line that this row now has something to give back; a row built without a line has
    // nobody to tell.
    if (m_line)
        m_line->NoteRowHoldsLayout();
}

bool CLineStaff::holdsLayout() const
{
    // The lists are checked besides the flags, because AddArea, AddHandle and AddBox can fill them
    // while no flag is set.
    return m_laidOut || m_handlesPrepared || m_eventBoxesBuilt || m_tempoPointsBuilt || !m_areas.empty() ||
           !m_lineAreas.empty() || !m_lyricAreas.empty() || !m_handles.empty() || !m_boxes.empty() ||
           !m_tempoPoints.empty() || !m_ossiaRanges.empty();
}

CLayoutArea* CLineStaff::FindAreaAt(LONG x, LONG step, DWORD kindMask, UINT paletteId, DWORD extra) const
{
    const LONG rx = x - m_left;
    // Areas store y in step words, so step 10 is looked up as 2560.
    const LONG ry = step * 256;
    // The row's own areas are tried before the once-per-line ones, whatever their sizes, and lyric
    // areas are not searched. Edges count as hits.
    for (const auto* list : {&m_areas, &m_lineAreas}) {
        for (int index : *list) {
            CLayoutArea* area = m_areaPool->Get(index);
            if (area && rx >= area->m_rect.left && rx <= area->m_rect.right && ry >= area->m_rect.top &&
                ry <= area->m_rect.bottom && area->PassesFilter(kindMask, paletteId, extra))
                return area;
        }
    }
    return nullptr;
}
