/*
 * Lays out one line of music: systems standing side by side, cut into one row for each staff that
 * has something shown. AddSystem collects the systems and the line's indents, BuildRows makes the
 * rows from them, Justify stretches the systems to the available width, and the placing methods
 * write leading and trailing widths back to the systems before the rows are laid out. Row heights
 * and spaces feed the cached line height and the staff boxes, which come from a shared pool. The
 * staff commands at the end edit measures and staves through an undo transaction and leave the
 * existing rows as they are.
 */
#include "score/layout/LayoutLine.h"

#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/CourtesySignatures.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/layout/StaffBox.h"

#include <algorithm>

namespace {

// Barline kinds that stand with a repeat sign or a double bar at a system's start.
bool isRepeatStart(const CBarlineChunk* barline)
{
    // A missing barline counts as no repeat start, so callers can pass a system's start barline
    // unchecked.
    if (!barline)
        return false;
    const std::int32_t kind = barline->GetKind();
    return kind == 4 || kind == 6 || kind == 7 || kind == 8;
}

// Member, begins-here and ends-here bits of the bracket, brace and grand-staff groups.
struct GroupBits
{
    std::uint32_t member, begin, end;
};
// Each group uses three neighbouring bits, so one staff can belong to several groups at once and
// ComputeGroupFlags can treat each group separately.
constexpr GroupBits kGroups[] = {{1, 2, 4}, {16, 32, 64}, {256, 512, 1024}};

} // namespace

CLayoutLine::CLayoutLine(CStaffBoxPool* staffBoxes) : m_staffBoxPool(staffBoxes)
{
    m_rows.reserve(10);
    m_systems.reserve(10);
}

CLayoutLine::~CLayoutLine()
{
    // The boxes belong to the pool and are known here only by index, so they must be handed back
    // explicitly. They also point at rows, so they go before the rows do.
    ReleaseStaffBoxes();
    DestroyRows();
}

// Appends a system and merges its staves into the line: a staff is shown as soon as one system
// shows it. With flags 1,0,1 in the first system and 0,0,1 in the second, the line shows staves 0
// and 2. A null system is ignored.
void CLayoutLine::AddSystem(CSystem* system)
{
    if (!system)
        return;
    // Only the first system sets indents and spaces; the values of later systems are not read.
    if (m_systems.empty()) {
        m_leftIndent = system->GetParam(1);
        m_rightIndent = system->GetParam(2);
        m_namesOffset = system->GetParam(3);
        m_innerMargin = system->GetParam(0);
        m_topSpace = system->GetParam(4);
    }
    m_systems.push_back(SystemEntry{system, {}});
    const int staves = system->GetMeasureCount();
    // The list only grows, so a later system with fewer staves does not drop flags set by an
    // earlier one.
    if (static_cast<int>(m_staffShown.size()) < staves)
        m_staffShown.resize(static_cast<size_t>(staves), false);
    for (int i = 0; i < staves; ++i) {
        const CMeasure* measure = system->GetMeasureAt(i);
        if (measure && measure->IsShown())
            m_staffShown[static_cast<size_t>(i)] = true;
    }
    // Zero marks the height as not computed; ComputeHeight works it out again on the next call.
    m_height = 0;
    m_nominalWidth += system->GetNominalWidth();
    m_rowsAsBuilt = false;
}

// An index outside the list reads as hidden, so callers need no range check of their own.
bool CLayoutLine::IsStaffShown(int staffIndex) const
{
    return staffIndex >= 0 && staffIndex < static_cast<int>(m_staffShown.size()) &&
           m_staffShown[static_cast<size_t>(staffIndex)];
}

void CLayoutLine::DestroyRows()
{
    m_rows.clear();
    m_height = 0;
    m_rowsAsBuilt = false;
}

// Returns the staves that get a row. This is the merged shown list, except that when nothing is
// shown the main staff is switched on so the line is not empty: 0,0,0 with main staff 1 becomes
// 0,1,0.
std::vector<bool> CLayoutLine::rowStaves() const
{
    std::vector<bool> shown = m_staffShown;
    const CSystem* first = GetFirstSystem();
    const CSystemManager* manager = first ? first->GetManager() : nullptr;
    if (!manager || std::find(shown.begin(), shown.end(), true) != shown.end())
        return shown;
    const int main = manager->IndexOfStaff(manager->GetMainStaff(0));
    // If the main staff lies outside the first system's measures, the list stays all false and the
    // line gets no rows.
    if (main >= 0 && main < first->GetMeasureCount()) {
        shown.resize(std::max(shown.size(), static_cast<size_t>(main) + 1), false);
        shown[static_cast<size_t>(main)] = true;
    }
    return shown;
}

// The staff recorded in the first system's measure wins over the manager's staff at that index.
// The first system and its manager must exist; both users of this method check that beforehand.
CStaff* CLayoutLine::rowStaff(int i) const
{
    const CSystem* first = GetFirstSystem();
    const CMeasure* head = first->GetMeasureAt(i);
    return head && head->GetStaff() ? head->GetStaff() : first->GetManager()->GetStaff(i);
}

// Tells the measures of every system in the line whether their staff has a row. It reads
// m_staffShown, so that list must be final before the call.
void CLayoutLine::markLaidOutMeasures() const
{
    const CSystem* first = GetFirstSystem();
    const int staves = first ? first->GetMeasureCount() : 0;
    for (int i = 0; i < staves; ++i)
        for (const SystemEntry& entry : m_systems)
            if (CMeasure* measure = entry.system->GetMeasureAt(i))
                measure->SetLaidOut(IsStaffShown(i));
}

void CLayoutLine::BuildRows(CHitAreaPool* areas, CLayoutNodePool* handles, CLayoutBoxPool* boxes)
{
    DestroyRows();
    CSystem* first = GetFirstSystem();
    if (!first || !first->GetManager())
        return;
    // This must come first, because both the marking of measures and the loop below ask
    // IsStaffShown. From here on the list includes a main staff that was forced on.
    m_staffShown = rowStaves();
    markLaidOutMeasures();
    const int staves = first->GetMeasureCount();
    for (int i = 0; i < staves; ++i) {
        if (!IsStaffShown(i))
            continue;
        auto row = std::make_unique<CLineStaff>(rowStaff(i), this, areas, handles, boxes);
        for (const SystemEntry& entry : m_systems)
            row->AddMeasure(entry.system->GetMeasureAt(i));
        // Widening follows the last measure, since it works on the sizes of the whole row;
        // rowMatches repeats the same order when it recomputes them.
        row->WidenToFiveLines();
        m_rows.push_back(std::move(row));
    }
    // Needs the complete row list, because each row's flags depend on the rows above and below it.
    ComputeGroupFlags();
    m_rowsAsBuilt = true;
}

// Tells whether building row i now would give the same row: same staff, same measures in the same
// order, and same sizes. The sizes are computed afresh from the measures and compared with those
// the row was built with, which catches a measure whose size has changed since.
bool CLayoutLine::rowMatches(const CLineStaff& row, int i) const
{
    if (row.GetStaff() != rowStaff(i))
        return false;
    const std::vector<CMeasure*>& measures = row.GetMeasures();
    CLineStaff::Sizes sizes;
    size_t n = 0;
    for (const SystemEntry& entry : m_systems) {
        CMeasure* measure = entry.system->GetMeasureAt(i);
        if (!measure)
            continue;
        if (n >= measures.size() || measures[n] != measure)
            return false;
        // The last argument is true for the first measure actually found, even when earlier
        // systems had none at this index; n moves on in the same expression.
        sizes = CLineStaff::GrowSizes(sizes, *measure, n++ == 0);
    }
    // Comparing the count catches a row that holds more measures than the line now supplies.
    return n == measures.size() && CLineStaff::WidenSizesToFiveLines(sizes) == row.GetBuiltSizes();
}

// True when the existing rows can stand in for those the fresh line would build. Settings and
// systems are compared first, then the rows one by one. The fresh line needs no rows of its own:
// its rowStaves result is compared with this line's list, which BuildRows filled the same way.
bool CLayoutLine::CanReplace(const CLayoutLine& fresh) const
{
    if (m_systems.size() != fresh.m_systems.size() || m_leftIndent != fresh.m_leftIndent ||
        m_rightIndent != fresh.m_rightIndent || m_namesOffset != fresh.m_namesOffset ||
        m_innerMargin != fresh.m_innerMargin || m_topSpace != fresh.m_topSpace)
        return false;
    for (size_t j = 0; j < m_systems.size(); ++j)
        if (m_systems[j].system != fresh.m_systems[j].system)
            return false;
    const CSystem* first = GetFirstSystem();
    if (!first || !first->GetManager() || m_staffShown != fresh.rowStaves())
        return false;
    size_t r = 0;
    for (int i = 0; i < first->GetMeasureCount(); ++i) {
        if (!IsStaffShown(i))
            continue;
        if (r >= m_rows.size() || !rowMatches(*m_rows[r++], i))
            return false;
    }
    // Rows left over mean that the line has more rows than shown staves.
    return r == m_rows.size();
}

// Keeps the built rows but resets what depends on layout or position. Only the nominal width is
// copied; systems, indents and spaces stay this line's own, which suits a fresh line that
// CanReplace has accepted.
void CLayoutLine::TakePlaceOf(const CLayoutLine& fresh)
{
    m_nominalWidth = fresh.m_nominalWidth;
    ReleaseStaffBoxes();
    for (const auto& row : m_rows)
        row->ForgetLayout();
    markLaidOutMeasures();
    // Until a page is set again, the offset on the page reads as 0 and the top as the line's top
    // space.
    m_page = nullptr;
    m_height = 0;
    m_rowsAsBuilt = true;
}

// The order matters: Justify divides by the nominal width, and placing the systems hands on the
// justified widths that Justify has just set.
void CLayoutLine::RelayoutInPlace(const CLayoutLine& fresh, LONG width)
{
    m_nominalWidth = fresh.m_nominalWidth;
    Justify(width);
    RelayoutRows();
}

// Adds missing begin and end bits to the rows' group flags and never clears one. Take a group on
// staves 1 to 3 with staff 1 hidden and rows for 0, 2 and 3: walking up from staff 2 meets staff
// 1's begin bit before the neighbour, staff 0, so the group begins at staff 2.
void CLayoutLine::ComputeGroupFlags()
{
    // A group whose first or last staff is hidden in this line starts or ends at the nearest shown one.
    const CSystem* first = GetFirstSystem();
    const CSystemManager* manager = first ? first->GetManager() : nullptr;
    if (!manager)
        return;
    const int staves = manager->GetStaffCount();
    for (size_t r = 0; r < m_rows.size(); ++r) {
        CLineStaff& row = *m_rows[r];
        const CStaff* above = r > 0 ? m_rows[r - 1]->GetStaff() : nullptr;
        const CStaff* below = r + 1 < m_rows.size() ? m_rows[r + 1]->GetStaff() : nullptr;
        const int index = row.GetStaffIndex();
        std::uint32_t flags = row.GetGroupFlags();
        // Walking away from the row's staff, the group starts (ends) here when a staff that starts
        // (ends) it, or the edge of the part, comes before the neighbouring row's staff.
        auto boundaryBefore = [&](const CStaff* neighbour, int step, std::uint32_t bit) {
            // The first and last rows have no neighbour on one side, so a group they belong to has
            // to start or end there.
            if (!neighbour)
                return true;
            for (int j = index + step;; j += step) {
                if (j < 0 || j >= staves)
                    return true;
                const CStaff* staff = manager->GetStaff(j);
                // Tested before the bit on purpose: a neighbour that starts the group itself opens
                // it there, and the group simply runs on into this row.
                if (staff == neighbour)
                    return false;
                if (staff && (staff->GetGroupingFlags() & bit))
                    return true;
            }
        };
        for (const GroupBits& group : kGroups) {
            if (!(flags & group.member))
                continue;
            if (!(flags & group.begin) && boundaryBefore(above, -1, group.begin))
                flags |= group.begin;
            if (!(flags & group.end) && boundaryBefore(below, +1, group.end))
                flags |= group.end;
        }
        row.SetGroupFlags(flags);
    }
}

void CLayoutLine::ReleaseStaffBoxes()
{
    // Clearing the flag cancels a pending build. BuildStaffBoxes begins with this call, so the
    // getters do not try again even when it returns early.
    m_staffBoxesOwed = false;
    for (int index : m_staffBoxes) {
        if (CStaffBox* box = m_staffBoxPool->Get(index))
            box->Release();
    }
    m_staffBoxes.clear();
}

// Gives each staff of the part a box with the y of its middle. Staves with a row get it from the
// row heights and spaces; the others are spread evenly between their shown neighbours. Boxes of
// ossia staves are handed back at the end.
void CLayoutLine::BuildStaffBoxes()
{
    ReleaseStaffBoxes();
    const CSystem* first = GetFirstSystem();
    const CSystemManager* manager = first ? first->GetManager() : nullptr;
    if (!manager || !m_staffBoxPool)
        return;
    const int staves = manager->GetStaffCount();
    std::vector<int> boxes(static_cast<size_t>(staves));
    for (int i = 0; i < staves; ++i) {
        boxes[static_cast<size_t>(i)] = m_staffBoxPool->Allocate();
        CStaffBox* box = m_staffBoxPool->Get(boxes[static_cast<size_t>(i)]);
        box->m_staff = manager->GetStaff(i);
        box->m_line = this;
    }
    auto boxAt = [&](int i) { return m_staffBoxPool->Get(boxes[static_cast<size_t>(i)]); };

    // Shown staves: (staff index, y of the staff's middle) from the first row's top line.
    std::vector<std::pair<int, LONG>> shown;
    // For two rows of height 40, with 30 below the first and 20 above the second, the middles come
    // out at 20 and 20 + 20 + 30 + 20 + 20 = 110.
    LONG y = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        CLineStaff* row = m_rows[r].get();
        const int index = row->GetStaffIndex();
        if (index < 0 || index >= staves)
            continue;
        // The first row's space above is left out because y counts from that row's top line.
        if (r > 0)
            y += row->GetSpaceAbove();
        const LONG half = row->GetStaffHeight() / 2;
        y += half;
        boxAt(index)->m_y = y;
        boxAt(index)->m_row = row;
        shown.emplace_back(index, y);
        // Subtracting half instead of adding it again keeps odd heights exact: 9 is split into 4
        // and 5.
        y += row->GetStaffHeight() - half + row->GetSpaceBelow();
    }
    if (!shown.empty()) {
        const CLineStaff& top = *m_rows.front();
        const std::pair<int, LONG> before{0, -(top.GetSpaceAbove() + top.GetStaffHeight() / 2)};
        const std::pair<int, LONG> after{staves, y};
        size_t next = 0;
        for (int i = 0; i < staves; ++i) {
            // The cursor only moves forward, which relies on the shown list being in ascending
            // staff order, as the rows are built.
            while (next < shown.size() && shown[next].first < i)
                ++next;
            if (next < shown.size() && shown[next].first == i)
                continue;
            const auto& a = next > 0 ? shown[next - 1] : before;
            const auto& b = next < shown.size() ? shown[next] : after;
            // Linear in the staff index: with staff 0 at 20 and staff 3 at 110, hidden staves 1
            // and 2 land at 50 and 80. The equality test keeps the divisor from being zero.
            boxAt(i)->m_y = b.first == a.first
                                ? a.second
                                : a.second + (b.second - a.second) * (i - a.first) / (b.first - a.first);
        }
    }
    for (int i = 0; i < staves; ++i) {
        CStaffBox* box = boxAt(i);
        // Skipping ossia staves closes the gaps, so a position in m_staffBoxes is not a staff
        // index: with staff 1 an ossia, box 1 belongs to staff 2.
        if (box->m_staff && box->m_staff->GetOssiaKind() != 0)
            box->Release();
        else
            m_staffBoxes.push_back(boxes[static_cast<size_t>(i)]);
    }
}

// Boxes are built on first use after they become owed, here and in the two lookups below.
const std::vector<int>& CLayoutLine::GetStaffBoxes()
{
    if (m_staffBoxesOwed)
        BuildStaffBoxes();
    return m_staffBoxes;
}

CStaffBox* CLayoutLine::GetStaffBox(int n)
{
    if (m_staffBoxesOwed)
        BuildStaffBoxes();
    if (n < 0 || n >= static_cast<int>(m_staffBoxes.size()) || !m_staffBoxPool)
        return nullptr;
    return m_staffBoxPool->Get(m_staffBoxes[static_cast<size_t>(n)]);
}

CStaffBox* CLayoutLine::FindStaffBoxAt(POINT point)
{
    // The build must come before the loop, whose bound is the size of the box list.
    if (m_staffBoxesOwed)
        BuildStaffBoxes();
    for (int n = 0; n < static_cast<int>(m_staffBoxes.size()); ++n) {
        CStaffBox* box = GetStaffBox(n);
        // Right and bottom edges are excluded, so two boxes that share an edge never both claim a
        // point.
        if (box && point.x >= box->m_device.left && point.x < box->m_device.right &&
            point.y >= box->m_device.top && point.y < box->m_device.bottom)
            return box;
    }
    return nullptr;
}

// Returns the cached height, or sums it when the cache is 0. Top space counts once and the inner
// margin twice: 100 + 2 * 10 plus two rows of 20 + 40 + 30 gives 300. Code that changes a row's
// spaces has to zero m_height.
LONG CLayoutLine::ComputeHeight()
{
    if (m_height == 0) {
        LONG height = m_topSpace + 2 * m_innerMargin;
        for (const auto& row : m_rows)
            height += row->GetSpaceAbove() + row->GetSpaceBelow() + row->GetStaffHeight();
        m_height = height;
    }
    return m_height;
}

// Returns the y of the row's top line on the page, or -1 for a row that is not in this line. With
// the numbers used for ComputeHeight and a line offset of 0, the rows stand at 130 and 220.
LONG CLayoutLine::GetStaffRowY(const CLineStaff* row)
{
    LONG y = GetOffsetOnPage() + m_topSpace + m_innerMargin;
    for (const auto& candidate : m_rows) {
        y += candidate->GetSpaceAbove();
        if (candidate.get() == row)
            return y;
        y += candidate->GetStaffHeight() + candidate->GetSpaceBelow();
    }
    return -1;
}

void CLayoutLine::Justify(LONG width)
{
    m_contentWidth = width - (m_leftIndent + m_rightIndent);
    // A width of 1000 with indents of 50 and 50 leaves 900; over a nominal 600 that is a ratio of
    // 1.5. Without a nominal width the systems get a ratio of 1.
    const double ratio = m_nominalWidth > 0 ? static_cast<double>(m_contentWidth) / m_nominalWidth : 1.0;
    for (const SystemEntry& entry : m_systems)
        entry.system->SetJustifiedWidth(ratio);
}

// Takes the excess out of the spaces between rows in proportion to their size; staff heights stay.
// With 200 in total and an excess of 50 the factor is 0.75, and a space of 30 becomes 22 because
// fractions are cut off.
void CLayoutLine::ShrinkSpaces(LONG excess)
{
    LONG total = 0;
    for (const auto& row : m_rows)
        total += row->GetSpaceAbove() + row->GetSpaceBelow();
    // An excess larger than all the spaces together changes nothing, so the caller can still find
    // the line too high afterwards.
    if (total <= 0 || excess > total)
        return;
    const double factor = 1.0 - static_cast<double>(excess) / total;
    for (const auto& row : m_rows)
        row->SetSpaces(static_cast<LONG>(row->GetSpaceAbove() * factor),
                       static_cast<LONG>(row->GetSpaceBelow() * factor));
    m_height = 0;
    m_rowsAsBuilt = false;
}

// Fills offsets 0 to 4 of each system from left to right: clef, key signature, time signature and
// the end of the leading part. With s = 8, a clef of 20, a key of 12 and a time signature of 10,
// the first system gets 4, 24, 36, 46, 46.
void CLayoutLine::PlaceLeadingParts()
{
    LONG s = 0;
    for (const auto& row : m_rows) {
        const bool tablature = row->GetStaff() && row->GetStaff()->IsTablatureStaff();
        // s is the largest line spacing of the rows, with tablature staves counted at a third of
        // theirs.
        s = std::max<LONG>(s, tablature ? row->GetLineSpacing() / 3 : row->GetLineSpacing());
    }
    for (size_t i = 0; i < m_systems.size(); ++i) {
        SystemEntry& entry = m_systems[i];
        CSystem* system = entry.system;
        auto& o = entry.offsets;
        const bool repeatStart = isRepeatStart(system->GetStartBarline());
        // Inside a line a clef change stands after a repeat sign's dots.
        o[0] = i > 0 && repeatStart ? s + s : s / 2;
        o[1] = o[0];
        // The widest clef and key over all rows decide, so the signatures line up in every staff.
        LONG keyWidth = 0;
        for (const auto& row : m_rows) {
            const CMeasure* measure = system->GetMeasureAt(row->GetStaffIndex());
            if (!measure)
                continue;
            const LONG spacing = row->GetLineSpacing();
            // The line's first system makes room for its start clef; later ones do so only for a
            // clef change, followed by half a space. Without a change the key starts where the
            // clef would.
            if (i == 0)
                o[1] = std::max<std::int32_t>(o[1], o[0] + measure->GetStartClefWidth(spacing));
            else if (const CClefChunk* change = measure->GetStartClefChange())
                o[1] = std::max<std::int32_t>(o[1], o[0] + change->GetWidth(spacing, true) + spacing / 2);
            // Later systems of the line show a key signature only where it changes, with its naturals.
            if (const CKeySignatureChunk* key = measure->GetKeySignature(); key && i == 0)
                keyWidth = std::max(keyWidth, key->GetWidth(spacing, false));
            else if (key && measure->HasOwnKeySignature())
                keyWidth = std::max(keyWidth, key->GetWidth(spacing, true));
        }
        o[2] = o[1] + keyWidth;
        o[3] = o[2] + system->TimeSignatureSpace(s);
        // In the first system the room for the repeat barline follows the signatures: in the
        // example above, offsets 3 and 4 become 54 and 70.
        if (i == 0 && repeatStart) {
            o[3] += s;
            o[4] = o[3] + 2 * s;
        } else {
            o[4] = o[3];
        }
        // Only the leading part is new. The other values are passed back as read, so the trailing
        // part survives this pass, just as the leading part survives the next one.
        system->SetWidths(system->GetNominalWidth(), system->GetJustifiedWidth(), o[4],
                          system->GetTrailingPart());
    }
}

// Fills offsets 5 to 8 with the room for courtesy signatures after the line's end barline. Only
// the last system can have them, and only when another system follows.
void CLayoutLine::PlaceTrailingParts()
{
    LONG s = 0;
    for (const auto& row : m_rows)
        s = std::max<LONG>(s, row->GetLineSpacing());
    // Clears values of an earlier pass, and leaves every system but the last with a trailing part
    // of 0.
    for (SystemEntry& entry : m_systems)
        std::fill(entry.offsets.begin() + 5, entry.offsets.end(), 0);
    const CSystem* last = GetLastSystem();
    const CSystem* next = last ? last->GetNextSystem() : nullptr;
    if (next) {
        auto& o = m_systems.back().offsets;
        for (const auto& row : m_rows) {
            const CMeasure* measure = row->GetMeasures().empty() ? nullptr : row->GetMeasures().back();
            if (measure && vl::courtesyTimeSignature(*measure))
                o[5] = 2 * s + s / 2; // half a space clear of the end barline
        }
        o[6] = o[5];
        for (const auto& row : m_rows) {
            const CMeasure* measure = row->GetMeasures().empty() ? nullptr : row->GetMeasures().back();
            if (const CKeySignatureChunk* key = measure ? vl::courtesyKeySignature(*measure) : nullptr)
                o[6] = std::max<std::int32_t>(o[6], o[5] + key->GetWidth(row->GetLineSpacing(), true));
        }
        // Half a space follows a key signature only if there is one. With s = 8 and a key of 12,
        // offsets 5 to 8 are 20, 32, 36, 36 with a time signature and 0, 12, 16, 16 without.
        o[7] = o[6] != o[5] ? o[6] + s / 2 : o[6];
        o[8] = o[7];
    }
    for (const SystemEntry& entry : m_systems) {
        CSystem* system = entry.system;
        system->SetWidths(system->GetNominalWidth(), system->GetJustifiedWidth(), system->GetLeadingPart(),
                          entry.offsets[8]);
    }
}

void CLayoutLine::PlaceSystems()
{
    PlaceLeadingParts();
    PlaceTrailingParts();
}

// Places the systems and drops the row layouts, which were made for the old offsets.
void CLayoutLine::RelayoutRows()
{
    PlaceSystems();
    ReleaseRows();
}

void CLayoutLine::ReleaseRows()
{
    if (!m_rowsHoldLayout)
        return;
    for (const auto& row : m_rows)
        row->ReleaseAll();
    m_rowsHoldLayout = false;
}

// The systems are placed first so that the rows are laid out against current widths. Each row then
// needs both steps, since IsLaidOut accepts it only when both are done.
void CLayoutLine::Relayout()
{
    PlaceSystems();
    for (const auto& row : m_rows) {
        row->Layout();
        row->PrepareHandles();
    }
}

bool CLayoutLine::IsLaidOut() const
{
    // all_of is true for an empty range, so the first test keeps a line without rows from counting
    // as laid out.
    return !m_rows.empty() && std::all_of(m_rows.begin(), m_rows.end(), [](const auto& row) {
               return row->IsLaidOut() && row->HandlesPrepared();
           });
}

void CLayoutLine::RelayoutLyrics()
{
    for (const auto& row : m_rows)
        row->LayoutLyrics();
}

void CLayoutLine::MeasureTexts(CScoreDrawContext& context)
{
    for (const SystemEntry& entry : m_systems)
        entry.system->MeasureTexts(context);
}

// Visits the staff's measures in this line and, with toEnd, in all later systems of the part. For
// a line holding systems 4 to 6 of 10, that adds 7, 8 and 9. Systems without a measure at the
// index are skipped.
void CLayoutLine::ForEachMeasureOfStaff(int staffIndex, bool toEnd,
                                        const std::function<void(CMeasure&)>& visit) const
{
    for (const SystemEntry& entry : m_systems) {
        if (CMeasure* measure = entry.system->GetMeasureAt(staffIndex))
            visit(*measure);
    }
    const CSystem* last = GetLastSystem();
    const CSystemManager* manager = last ? last->GetManager() : nullptr;
    if (!toEnd || !manager)
        return;
    for (int y = static_cast<int>(last->GetIndex()) + 1; y < manager->GetSystemCount(); ++y) {
        if (CMeasure* measure = manager->GetSystem(y)->GetMeasureAt(staffIndex))
            visit(*measure);
    }
}

void CLayoutLine::ShowStaff(CUndoTransaction* transaction, int staffIndex, bool toEnd)
{
    ForEachMeasureOfStaff(staffIndex, toEnd, [&](CMeasure& measure) {
        if (!measure.IsShown())
            measure.ChangeVisibility(transaction, false);
    });
}

void CLayoutLine::ClearAndHideStaff(CUndoTransaction* transaction, int staffIndex, bool toEnd)
{
    ForEachMeasureOfStaff(staffIndex, toEnd, [&](CMeasure& measure) { measure.Clear(transaction, true); });
}

// Fills a table indexed by staff index, not by row. Staves without a row in this line, or beyond
// the table's size, are not shown in it.
void CLayoutLine::GetVoiceVisibility(CSystemManager::VoiceFlags& shown) const
{
    for (auto& voices : shown)
        voices.fill(false);
    const CSystem* first = GetFirstSystem();
    if (!first)
        return;
    const int from = static_cast<int>(first->GetIndex()), to = static_cast<int>(GetLastSystem()->GetIndex());
    for (const auto& row : m_rows) {
        const CStaff* staff = row->GetStaff();
        const int s = staff ? staff->GetIndex() : -1;
        if (s < 0 || s >= CSystemManager::kVoiceTableStaves)
            continue;
        for (int voice = 0; voice < CStaff::kVoices; ++voice)
            shown[static_cast<size_t>(s)][static_cast<size_t>(voice)] = staff->IsVoiceShown(voice, from, to);
    }
}

// Hides each voice whose entry is false; a true entry changes nothing, so this cannot bring a
// hidden voice back. The table has the layout that GetVoiceVisibility fills.
void CLayoutLine::HideVoices(CUndoTransaction* transaction, const CSystemManager::VoiceFlags& shown,
                             bool toEnd)
{
    const CSystem* first = GetFirstSystem();
    if (!first)
        return;
    const int from = static_cast<int>(first->GetIndex());
    // The largest 32-bit integer serves as an open end, beyond any system index.
    const int to = toEnd ? 0x7FFFFFFF : static_cast<int>(GetLastSystem()->GetIndex());
    for (const auto& row : m_rows) {
        CStaff* staff = row->GetStaff();
        const int s = staff ? staff->GetIndex() : -1;
        if (s < 0 || s >= CSystemManager::kVoiceTableStaves)
            continue;
        for (int voice = 0; voice < CStaff::kVoices; ++voice)
            if (!shown[static_cast<size_t>(s)][static_cast<size_t>(voice)])
                staff->HideVoice(transaction, voice, from, to);
    }
}

namespace {

constexpr UINT IDS_DELETE_STAFF = 44004;
constexpr std::int32_t kTopOssia = 1, kBottomOssia = 2;

// Returns 0 for a regular staff as well as for a missing row or staff, so loops that look for one
// ossia kind stop at either.
std::int32_t ossiaKindOfRow(const CLineStaff* row)
{
    return row && row->GetStaff() ? row->GetStaff()->GetOssiaKind() : 0;
}

void clearAndHide(CUndoTransaction* transaction, const CLineStaff& row)
{
    for (CMeasure* measure : row.GetMeasures())
        measure->Clear(transaction, true);
}

} // namespace

// Removes the staff from this line only, by clearing and hiding its measures; the staff itself
// stays in the part. Texts and signatures are moved out before the clearing, which would otherwise
// lose them. Begin and End frame all changes as one undo step.
void CLayoutLine::DeleteStaffRow(CUndoTransaction* transaction, const CLineStaff* row)
{
    const int r = IndexOfStaffRow(row);
    if (r < 0)
        return;
    transaction->Begin(IDS_DELETE_STAFF);
    // The last row's texts go up, any other row's down, to the nearest regular row.
    const int step = r == GetRowCount() - 1 ? -1 : 1;
    // Stays null when no regular row lies in that direction, as in a line with a single row; then
    // no texts move.
    const CLineStaff* target = nullptr;
    for (int t = r + step; t >= 0 && t < GetRowCount() && !target; t += step)
        if (!GetRow(t)->IsOssia())
            target = GetRow(t);
    // Measures are paired by position, so the texts move only if both rows hold equally many.
    if (target && target->GetMeasures().size() == row->GetMeasures().size())
        for (size_t k = 0; k < row->GetMeasures().size(); ++k)
            row->GetMeasures()[k]->MoveTextsAndTempoTo(transaction, target->GetMeasures()[k]);
    // The row's own ossia staves go with it.
    for (int t = r - 1; t >= 0 && ossiaKindOfRow(GetRow(t)) == kTopOssia; --t)
        clearAndHide(transaction, *GetRow(t));
    for (int t = r + 1; t < GetRowCount() && ossiaKindOfRow(GetRow(t)) == kBottomOssia; ++t)
        clearAndHide(transaction, *GetRow(t));
    // The staff carries on after the line with the key and clef it had in it.
    CStaff* staff = row->GetStaff();
    // Going in line order passes the signatures from measure to measure, until the last one hands
    // them to the first measure after the line.
    for (CMeasure* measure : row->GetMeasures())
        if (CMeasure* next = staff ? staff->GetNextMeasure(measure) : nullptr)
            measure->CarrySignaturesTo(transaction, next);
    clearAndHide(transaction, *row);
    if (CSystem* first = staff && staff->GetSystemManager() ? staff->GetSystemManager()->GetFirstSystem() : nullptr)
        for (int k = 0; k < first->GetMeasureCount(); ++k)
            if (CMeasure* measure = first->GetMeasureAt(k))
                measure->RebuildVerticalEvents(transaction, false, false);
    transaction->End();
}

// Adds a staff above or below the row and returns it, or null when the row is not in this line or
// no staff could be made. A nonzero kind asks for an ossia. A regular staff that is already next
// to the row but missing from this line is shown instead of creating another.
CStaff* CLayoutLine::InsertStaffNear(CUndoTransaction* transaction, const CLineStaff* row, bool below,
                                     std::int32_t kind, LONG x)
{
    CStaff* base = IndexOfStaffRow(row) >= 0 ? row->GetStaff() : nullptr;
    CSystemManager* grid = base ? base->GetSystemManager() : nullptr;
    if (!grid)
        return nullptr;
    const int i = base->GetIndex();
    const int n = grid->GetStaffCount();
    if (kind != 0)
        return insertOssiaNear(transaction, *grid, i, below, kind, x);
    // A new staff goes between the neighbour's ossia staves and the row's: below a bottom ossia above,
    // above a top ossia below.
    const std::int32_t between = below ? kTopOssia : kBottomOssia;
    const int step = below ? 1 : -1;
    int index = -1;
    CStaff* staff = nullptr;
    // Example for below with the row at staff 2, a bottom ossia at 3, a top ossia at 4 and a shown
    // regular staff at 5: staff 3 is passed, 4 sets index to 4, and 5 ends the search, so the new
    // staff goes in at 4.
    for (int j = i + step; j >= 0 && j < n; j += step) {
        CStaff* other = grid->GetStaff(j);
        if (other->GetOssiaKind() != 0) {
            if (other->GetOssiaKind() == between)
                index = below ? j : j + 1;
            continue;
        }
        if (!HasStaff(other))
            staff = other;
        else if (index < 0)
            index = below ? j : j + 1;
        break;
    }
    if (!staff) {
        // No regular staff lies on that side, so the new one goes to the end or the start of the
        // part.
        if (index < 0)
            index = below ? n : 0;
        staff = grid->CreateStaff(transaction, index, 0, base);
        if (!staff)
            return nullptr;
    }
    return finishInsertedStaff(transaction, staff, true);
}

CStaff* CLayoutLine::finishInsertedStaff(CUndoTransaction* transaction, CStaff* staff, bool show)
{
    if (show)
        ShowStaff(transaction, staff->GetIndex(), false);
    // Hidden measures before the first shown one take its size, so the staff keeps one size throughout.
    const CMeasure* shown = nullptr;
    for (int k = 0; k < staff->GetMeasureCount() && !shown; ++k)
        if (const CMeasure* measure = staff->GetMeasureAt(k); measure && measure->IsShown())
            shown = measure;
    // The loop needs no upper bound because the shown measure was found in this same staff; if
    // none is shown, it does not run.
    for (int k = 0; shown && staff->GetMeasureAt(k) != shown; ++k)
        if (CMeasure* measure = staff->GetMeasureAt(k))
            for (int param = 0; param < 3; ++param)
                measure->ChangeParam(transaction, param, shown->GetParam(param));
    return staff;
}

// Puts an ossia beside staff i, in an existing ossia staff where one is free at x, otherwise in a
// new staff. Inserting above uses index i itself, which moves the row's staff down by one.
CStaff* CLayoutLine::insertOssiaNear(CUndoTransaction* transaction, CSystemManager& grid, int i, bool below,
                                     std::int32_t kind, LONG x)
{
    // A top ossia below the row or a bottom one above it always comes new, right beside the row.
    const int index = below ? i + 1 : i;
    const int beside = below ? i + 1 : i - 1;
    // True for a top ossia above the row and a bottom ossia below it, the two cases where an
    // existing staff may be reused.
    if ((kind == kTopOssia) != below && beside >= 0 && beside < grid.GetStaffCount()) {
        CStaff* other = grid.GetStaff(beside);
        // No row means that the ossia staff does not appear in this line, so its place at x counts
        // as free.
        CLineStaff* otherRow = FindRowOfStaff(other);
        // An ossia staff of the kind beside the row takes the new ossia unless its row has one there.
        if (other->GetOssiaKind() == kind && (!otherRow || !otherRow->FindOssiaAt(x)))
            return finishInsertedStaff(transaction, other, false);
    }
    CStaff* made = grid.CreateStaff(transaction, index, kind, grid.GetStaff(i));
    return made ? finishInsertedStaff(transaction, made, false) : nullptr;
}

// Takes a row index and translates it to a staff index, because the change applies to measures and
// with toEnd reaches systems beyond this line. Parameters 0, 1 and 2 are the space above, the
// space below and the line spacing.
void CLayoutLine::SetStaffSizeParams(CUndoTransaction* transaction, int rowIndex, std::int32_t above,
                                     std::int32_t below, std::int32_t spacing, bool toEnd)
{
    const CLineStaff* row = GetRow(rowIndex);
    if (!row)
        return;
    ForEachMeasureOfStaff(row->GetStaffIndex(), toEnd, [&](CMeasure& measure) {
        measure.ChangeParam(transaction, 0, above);
        measure.ChangeParam(transaction, 1, below);
        measure.ChangeParam(transaction, 2, spacing);
    });
}

CSystem* CLayoutLine::GetSystemAt(int index) const
{
    if (index < 0 || index >= GetSystemCount())
        return nullptr;
    return m_systems[static_cast<size_t>(index)].system;
}

bool CLayoutLine::StartsWithPageBreak() const
{
    const CSystem* first = GetFirstSystem();
    const CBarlineChunk* start = first ? first->GetStartBarline() : nullptr;
    return start && start->GetPageLayoutMode() == 1;
}

CLineStaff* CLayoutLine::GetRow(int index) const
{
    if (index < 0 || index >= GetRowCount())
        return nullptr;
    return m_rows[static_cast<size_t>(index)].get();
}

CLineStaff* CLayoutLine::GetRegularStaffRow(int n) const
{
    for (const auto& row : m_rows) {
        // n counts down only on regular rows: in the order ossia, regular, regular, n = 1 gives
        // the third row. A negative n never reaches 0 and returns null.
        if (!row->IsOssia() && n-- == 0)
            return row.get();
    }
    return nullptr;
}

int CLayoutLine::CountRegularStaffRows() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return !row->IsOssia(); }));
}

// Compares addresses without reading through the argument, so null or a row of another line simply
// gives -1.
int CLayoutLine::IndexOfStaffRow(const CLineStaff* row) const
{
    for (int i = 0; i < GetRowCount(); ++i) {
        if (m_rows[static_cast<size_t>(i)].get() == row)
            return i;
    }
    return -1;
}

CLineStaff* CLayoutLine::FindRowOfStaff(const CStaff* staff) const
{
    for (const auto& row : m_rows) {
        if (row->GetStaff() == staff)
            return row.get();
    }
    return nullptr;
}

bool CLayoutLine::IsFirstOnPage() const
{
    return m_page && m_page->IsFirstLine(this);
}

bool CLayoutLine::IsLastOnPage() const
{
    return m_page && m_page->IsLastLine(this);
}

bool CLayoutLine::IsFirstLineOfPart() const
{
    // IsFirstOnPage is false without a page, which makes it valid to use m_page after it.
    return IsFirstOnPage() && m_page->IsFirstPageOfPart();
}

CLayoutLine* CLayoutLine::GetPreviousLine() const
{
    return m_page ? m_page->GetPreviousLine(this, true) : nullptr;
}

// Without a page the offset is 0, so GetStaffRowY then measures from the line's own top.
LONG CLayoutLine::GetOffsetOnPage() const
{
    return m_page ? m_page->GetLineOffset(this) : 0;
}

LONG CLayoutLine::GetTop() const
{
    return m_page ? m_page->GetLineTop(this) : m_topSpace;
}
