/*
 * Keeps the grid of a part: columns (systems) and rows (staves) are owned here, and a measure is
 * reached through its column and its staff alike. An insertion or removal must therefore touch
 * both lists, relink the barline shared by neighbouring columns, and end in a renumbering of
 * indexes and bars. Edits with an undoable transaction run as operations, others change the grid
 * directly. Lookups by id use an index built on demand. LayoutPages packs the columns into lines
 * and pages, and RelayoutLine redoes a single line when the breaks around it still hold.
 */
#include "score/SystemManager.h"

#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/OpMeasureCreate.h"
#include "elements/OpStaffIns.h"
#include "elements/OpSystemIns.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiPart.h"
#include "midi/MidiTwinBuilder.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <deque>

namespace {

// Both sides of the barline between two systems (either may be null).
void join(CSystem* before, CBarlineChunk* barline, CSystem* after)
{
    // The link is written from both ends, so barline and columns agree on who stands where; a null
    // neighbour marks the outer edge of the grid.
    barline->LinkSystem(CBarlineChunk::kSystemBefore, before);
    barline->LinkSystem(CBarlineChunk::kSystemAfter, after);
    if (before)
        before->LinkBarline(CSystem::kEndBarline, barline);
    if (after)
        after->LinkBarline(CSystem::kStartBarline, barline);
}

// Enters `holder` under `id`; false when the id already names another holder.
template <class Holder>
bool systemManagerEnterId(std::unordered_map<std::uint32_t, Holder*>& index, std::uint32_t id, Holder* holder)
{
    // An entry already present is not overwritten: with id 7 naming A, entering B under 7 returns
    // false and leaves A, while entering A again returns true.
    const auto [entry, added] = index.emplace(id, holder);
    return added || entry->second == holder;
}

// False (and the index dropped) when a removal cannot be followed: with a repeated id, another holder may
// own the entry.
bool systemManagerIndexTakesRemovals(bool& valid, bool repeats)
{
    // If A and B both carry id 7, the index names A alone. Taking A out would leave B impossible
    // to find, so the index is dropped and the next lookup builds it again.
    if (valid && repeats)
        valid = false;
    return valid;
}

// Takes `id` out where it still names `holder`.
template <class Holder>
void systemManagerTakeOutId(std::unordered_map<std::uint32_t, Holder*>& index, std::uint32_t id,
                            const Holder* holder)
{
    if (const auto found = index.find(id); found != index.end() && found->second == holder)
        index.erase(found);
}

} // namespace

// Without a counter from outside the grid points at its own; GetIdCounter recognizes that case by
// comparing the addresses.
CSystemManager::CSystemManager(std::uint32_t* idCounter) : m_counter(idCounter ? idCounter : &m_ownCounter) {}

CSystemManager::~CSystemManager()
{
    // With the index marked invalid first, OnMeasureTaken leaves the maps alone if it is called
    // while the columns are being destroyed.
    m_idIndexValid = false;
    m_systems.clear();
    m_staves.clear();
}

// Out of range gives null, which the callers rely on: the neighbours at index - 1 and index + 1
// can be asked for at either end of the grid.
CSystem* CSystemManager::GetSystem(int index) const
{
    return index >= 0 && index < GetSystemCount() ? m_systems[static_cast<size_t>(index)].get() : nullptr;
}

int CSystemManager::IndexOfSystem(const CSystem* system) const
{
    // The index word is right unless the grid changed since the last numbering.
    if (!system)
        return -1;
    // The word counts only if this very column stands at that place. Otherwise the list is
    // searched, and -1 means that the column is not in this grid.
    const std::uint32_t word = system->GetIndex();
    if (word < m_systems.size() && m_systems[word].get() == system)
        return static_cast<int>(word);
    auto found =
        std::find_if(m_systems.begin(), m_systems.end(), [&](const auto& s) { return s.get() == system; });
    return found != m_systems.end() ? static_cast<int>(found - m_systems.begin()) : -1;
}

CStaff* CSystemManager::GetStaff(int index) const
{
    return index >= 0 && index < GetStaffCount() ? m_staves[static_cast<size_t>(index)].get() : nullptr;
}

CStaff* CSystemManager::FindStaffById(std::uint32_t id) const
{
    for (const auto& staff : m_staves)
        if (staff->GetId() == id)
            return staff.get();
    return nullptr;
}

CLongChunkData* CSystemManager::FindSpannerById(std::uint32_t id) const
{
    for (const auto& staff : m_staves)
        if (CLongChunkData* data = staff->FindSpannerById(id))
            return data;
    return nullptr;
}

int CSystemManager::IndexOfStaff(const CStaff* staff) const
{
    if (!staff)
        return kNotFound;
    // Layout asks for a row's staff index thousands of times per edit: the list is searched only when
    // the staff moved since it was last found.
    const int hint = staff->GetSlotHint();
    if (hint >= 0 && hint < GetStaffCount() && m_staves[static_cast<size_t>(hint)].get() == staff)
        return hint;
    auto found =
        std::find_if(m_staves.begin(), m_staves.end(), [&](const auto& s) { return s.get() == staff; });
    if (found == m_staves.end())
        return kNotFound;
    const int index = static_cast<int>(found - m_staves.begin());
    // The hint is a cache, which is why it can be written through a const staff; the test above
    // checks it again before each use.
    staff->SetSlotHint(index);
    return index;
}

int CSystemManager::GetMainStaffCount() const
{
    return static_cast<int>(std::count_if(m_staves.begin(), m_staves.end(),
                                          [](const auto& s) { return s->GetOssiaKind() == 0; }));
}

// Finds the n-th staff of ossia kind 0, counted from 0, or null when there are not that many.
CStaff* CSystemManager::GetMainStaff(int n) const
{
    // The kind is tested first, so n drops on main staves alone. With kinds 0, 1, 0 and n = 1, the
    // first staff lowers n to 0, the ossia is passed over and the third staff is returned.
    for (const auto& staff : m_staves)
        if (staff->GetOssiaKind() == 0 && n-- == 0)
            return staff.get();
    return nullptr;
}

// An ossia staff gets the number of main staves above it: with kinds 0, 1, 0 the ossia gives 1,
// the same as the main staff below it.
int CSystemManager::MainIndexOfStaff(const CStaff* staff) const
{
    int n = 0;
    for (const auto& s : m_staves) {
        if (s.get() == staff)
            return n;
        if (s->GetOssiaKind() == 0)
            ++n;
    }
    return kNotFound;
}

// Takes ownership of the column and places it, but opens no slot in the staves and links no
// barlines. The caller has to do both, as InitWithIds shows.
void CSystemManager::InsertSystem(int index, CSystem* system)
{
    index = std::clamp(index, 0, GetSystemCount());
    m_systems.insert(m_systems.begin() + index, std::unique_ptr<CSystem>(system));
    system->SetManager(this);
    indexSystem(system);
    Renumber();
}

void CSystemManager::InsertStaff(int index, CStaff* staff)
{
    index = std::clamp(index, 0, GetStaffCount());
    m_staves.insert(m_staves.begin() + index, std::unique_ptr<CStaff>(staff));
    // Every column gets a slot at the same index, so slot k of a column keeps meaning row k of the
    // grid.
    for (const auto& system : m_systems)
        system->InsertSlot(index);
    staff->SetSystemManager(this);
    Renumber();
}

// Hands the staff over to the caller, who then owns it, while the measures of its row are deleted.
// A staff that is not in this grid gives null and changes nothing.
CStaff* CSystemManager::TakeStaff(const CStaff* staff)
{
    const int index = IndexOfStaff(staff);
    if (index == kNotFound)
        return nullptr;
    // The MIDI track goes first, while the staff still stands in its row.
    RemoveMidiTrackOfStaff(*m_staves[static_cast<size_t>(index)]);
    CStaff* taken = m_staves[static_cast<size_t>(index)].release();
    m_staves.erase(m_staves.begin() + index);
    for (const auto& system : m_systems)
        delete system->RemoveSlot(index);
    taken->SetSystemManager(nullptr);
    Renumber();
    return taken;
}

// Has to follow a change to either list, since the index words of staves and columns and the bar
// numbers on the barlines are derived from the order.
void CSystemManager::Renumber()
{
    for (size_t i = 0; i < m_staves.size(); ++i)
        m_staves[i]->SetIndexWord(static_cast<int>(i));
    RenumberMeasures();
}

std::uint32_t* CSystemManager::GetIdCounter() const
{
    // A grid without a counter of its own draws from its document, else its score, else itself.
    if (m_counter != &m_ownCounter)
        return m_counter;
    if (CScore* score = m_part ? m_part->GetScore() : nullptr)
        return score->GetDocument() ? score->GetDocument()->GetIdCounter() : score->GetIdCounter();
    return m_counter;
}

std::uint32_t CSystemManager::NewId()
{
    // The counter holds the last id given out, so it is raised before it is read.
    std::uint32_t* counter = GetIdCounter();
    // 0 names no object: a counter that wraps skips it.
    if (++*counter == 0)
        ++*counter;
    return *counter;
}

// An id of 0 asks for a fresh one; an edit that drew its id beforehand passes it in and gets a
// barline under exactly that id.
CBarlineChunk* CSystemManager::NewBarline(std::uint32_t id, std::int32_t kind)
{
    return new CBarlineChunk(id ? id : NewId(), kind);
}

void CSystemManager::InitEmpty()
{
    // The staff comes before the column, so that the column is filled with a measure for an
    // existing row.
    InsertStaff(0, 0, 0);
    InsertColumn(0, kEmptyPartWidth, CBarlineChunk::kSingle);
}

// Builds one staff, one column and one measure under ids given by the caller, with a barline on
// either side of the column.
void CSystemManager::InitWithIds(std::uint32_t staffId, std::uint32_t systemId, std::uint32_t measureId,
                                 std::uint32_t startBarlineId, std::uint32_t endBarlineId)
{
    CStaff* staff = InsertStaff(staffId, 0, 0);
    auto* system = new CSystem(systemId);
    InsertSystem(GetSystemCount(), system);
    const int index = IndexOfSystem(system);
    // The rows get an empty slot for the new column before the measure is attached, because
    // InsertSystem with a ready column does not open one.
    for (auto& row : m_staves)
        row->InsertMeasure(index, nullptr);
    system->SetWidth(CSystem::kDefaultWidth);
    join(GetSystem(index - 1), NewBarline(startBarlineId, CBarlineChunk::kSingle), system);
    join(system, NewBarline(endBarlineId, CBarlineChunk::kSingle), nullptr);
    auto* measure = new CMeasure(measureId);
    measure->AttachToGrid(system, staff);
    // InsertSystem numbered the grid before the barlines were linked, so they have no bar numbers
    // until this second pass.
    RenumberMeasures();
}

// The first lookup after an invalidation pays for a walk over the whole grid, later ones are hash
// lookups until the index is dropped again.
CSystem* CSystemManager::FindSystemById(std::uint32_t id) const
{
    if (!m_idIndexValid)
        buildIdIndex();
    const auto found = m_systemsById.find(id);
    return found == m_systemsById.end() ? nullptr : found->second;
}

CMeasure* CSystemManager::FindMeasureById(std::uint32_t id) const
{
    if (!m_idIndexValid)
        buildIdIndex();
    const auto found = m_measuresById.find(id);
    return found == m_measuresById.end() ? nullptr : found->second;
}

// Enters columns and measures in grid order. The first holder of a repeated id keeps the entry and
// is the one found later; the repeat is remembered so that a removal drops the index. Columns and
// measures have separate maps, so an id shared between the two kinds is no repeat.
void CSystemManager::buildIdIndex() const
{
    m_systemsById.clear();
    m_measuresById.clear();
    m_idIndexHasRepeats = false;
    for (const auto& system : m_systems) {
        m_idIndexHasRepeats |= !m_systemsById.emplace(system->GetId(), system.get()).second;
        for (int s = 0; s < system->GetMeasureCount(); ++s)
            if (CMeasure* measure = system->GetMeasureAt(s))
                m_idIndexHasRepeats |= !m_measuresById.emplace(measure->GetId(), measure).second;
    }
    m_idIndexValid = true;
}

// Does not search, unlike IndexOfSystem: a column of this grid whose index word is out of date
// gives false as well.
bool CSystemManager::holdsSystemAtItsIndex(const CSystem* system) const
{
    const std::size_t index = system->GetIndex();
    return index < m_systems.size() && m_systems[index].get() == system;
}

// Follows a measure that enters a column. While the index is invalid there is nothing to do,
// because the next lookup reads the grid itself.
void CSystemManager::OnMeasurePlaced(const CSystem* system, CMeasure* measure)
{
    if (!m_idIndexValid || !measure)
        return;
    // A column whose index word is not yet its place (columns being inserted) cannot be told from one
    // outside the grid cheaply: the index is built again.
    if (!holdsSystemAtItsIndex(system)) {
        m_idIndexValid = false;
        return;
    }
    if (!systemManagerEnterId(m_measuresById, measure->GetId(), measure))
        m_idIndexValid = false;
}

void CSystemManager::OnMeasureTaken(const CMeasure* measure)
{
    if (measure && systemManagerIndexTakesRemovals(m_idIndexValid, m_idIndexHasRepeats))
        systemManagerTakeOutId(m_measuresById, measure->GetId(), measure);
}

void CSystemManager::indexSystem(CSystem* system)
{
    if (!m_idIndexValid)
        return;
    // On a clash the maps may stay half filled. That does no harm once the flag is false, since
    // buildIdIndex clears them before it fills them.
    if (!systemManagerEnterId(m_systemsById, system->GetId(), system)) {
        m_idIndexValid = false;
        return;
    }
    for (int s = 0; s < system->GetMeasureCount(); ++s)
        if (CMeasure* measure = system->GetMeasureAt(s);
            measure && !systemManagerEnterId(m_measuresById, measure->GetId(), measure))
            m_idIndexValid = false;
}

// Must run while the column still holds its measures, because their entries are found through its
// slots.
void CSystemManager::unindexSystem(const CSystem* system)
{
    if (!systemManagerIndexTakesRemovals(m_idIndexValid, m_idIndexHasRepeats))
        return;
    systemManagerTakeOutId(m_systemsById, system->GetId(), system);
    for (int s = 0; s < system->GetMeasureCount(); ++s)
        OnMeasureTaken(system->GetMeasureAt(s));
}

CBarlineChunk* CSystemManager::FindBarlineById(std::uint32_t id) const
{
    // An inner barline comes up twice, as the end of one column and the start of the next; asking
    // for both also finds it where one of the two links is absent.
    for (const auto& system : m_systems)
        for (CBarlineChunk* barline : {system->GetStartBarline(), system->GetEndBarline()})
            if (barline && barline->GetId() == id)
                return barline;
    return nullptr;
}

std::int32_t CSystemManager::GetFirstBarNumber() const
{
    const CSystem* first = GetFirstSystem();
    return first && first->GetStartBarline() ? first->GetStartBarline()->GetBarNumber() : 0;
}

// This is the number after the last bar: four columns of one bar each, counted from 1, leave 5 on
// the final barline.
std::int32_t CSystemManager::GetLastBarNumber() const
{
    const CSystem* last = GetLastSystem();
    return last && last->GetEndBarline() ? last->GetEndBarline()->GetBarNumber() : 0;
}

// Expects numbers that rise from column to column and finds the one covering bar n, which may lie
// inside a multi-rest. With columns numbered 1, 2 and 6, bar 4 stops at 6 and returns the column
// before it, numbered 2. A bar before the first column gives null.
CSystem* CSystemManager::FindSystemByBarNumber(std::int32_t n) const
{
    for (size_t i = 0; i < m_systems.size(); ++i) {
        const std::int32_t number = m_systems[i]->GetBarNumber();
        if (number == n)
            return m_systems[i].get();
        if (number > n)
            return i > 0 ? m_systems[i - 1].get() : nullptr;
    }
    CSystem* last = GetLastSystem();
    // No later column bounds the last one, so its rest count does: number 6 with a count of 4
    // covers bars up to 9. The sum is taken in 64 bits so that it cannot overflow.
    if (last && static_cast<std::int64_t>(last->GetBarNumber()) + last->GetMultiRestCount() > n)
        return last;
    return nullptr;
}

LONG CSystemManager::GetTotalWidth() const
{
    LONG total = 0;
    for (const auto& system : m_systems)
        total += system->GetNominalWidth();
    // Parameters 1 and 2 of the first column add to the width of the row as a whole; those of
    // later columns are not counted.
    if (const CSystem* first = GetFirstSystem())
        total += first->GetParam(1) + first->GetParam(2);
    return total;
}

// The result serves as a fingerprint of the rows: a staff added, removed, moved or given other
// grouping flags makes it differ from the one kept by the last layout.
std::vector<std::pair<const CStaff*, std::uint32_t>> CSystemManager::stavesForLayout() const
{
    std::vector<std::pair<const CStaff*, std::uint32_t>> staves;
    staves.reserve(m_staves.size());
    for (const auto& staff : m_staves)
        staves.emplace_back(staff.get(), staff->GetGroupingFlags());
    return staves;
}

// Fills lines greedily from left to right and pages from top to bottom. The caller's pages are
// replaced; without a score the list is left empty. With singleLine the first page is made wide
// enough for all columns, and forced breaks are ignored.
void CSystemManager::LayoutPages(std::vector<std::unique_ptr<CLayoutPage>>& pages, CPageTemplateSet& templates,
                                 bool singleLine)
{
    // The lines of the last layout, by their first system: a new line over the same systems takes the
    // old one's place when its rows would be built the same, so an edit rebuilds only the lines it
    // touched. Rows group by the staves, so nothing is kept when those changed.
    std::unordered_map<const CSystem*, std::unique_ptr<CLayoutLine>> earlier;
    std::vector<std::pair<const CStaff*, std::uint32_t>> staves = stavesForLayout();
    if (staves == m_stavesOfLastLayout)
        for (const auto& old : pages)
            for (auto& kept : old->TakeLines())
                earlier.emplace(kept->GetFirstSystem(), std::move(kept));
    m_stavesOfLastLayout = std::move(staves);
    const size_t before = pages.size();
    // Lines worth keeping were moved out above; the others are destroyed here together with their
    // pages.
    pages.clear();
    CScore* score = m_part ? m_part->GetScore() : nullptr;
    if (!score)
        return;
    pages.reserve(before + 1);
    templates.ResetPageCounter();
    CPageTemplate pageTemplate = templates.GetNextPageTemplate();
    if (singleLine)
        pageTemplate.m_width = pageTemplate.m_left + pageTemplate.m_right + GetTotalWidth();
    auto newPage = [&](const CPageTemplate& next) {
        pages.push_back(std::make_unique<CLayoutPage>(next, static_cast<int>(pages.size()), m_part));
        return pages.back().get();
    };
    CLayoutPage* page = newPage(pageTemplate);
    page->SetTitleHeights(m_part->GetParam(0) ? CLayoutPage::kTitleHeight : 0,
                          m_part->GetParam(1) ? CLayoutPage::kComposerHeight : 0);
    LONG available = page->GetContentWidth();

    std::unique_ptr<CLayoutLine> line;
    // line and available are captured by reference, so the same test follows a new line or a page
    // of another width.
    auto staysOpen = [&](int k, bool singleLineView) {
        return lineTakesNext(line->GetUsedWidth(), k, available, singleLineView);
    };
    for (int k = 0; k < GetSystemCount(); ++k) {
        if (!line)
            line = std::make_unique<CLayoutLine>(&score->GetLayoutPools().staffBoxes);
        // The column is added before the width is tested, so a line has at least one column even
        // if that column is wider than the page.
        line->AddSystem(GetSystem(k));
        if (staysOpen(k, singleLine))
            continue;
        if (auto kept = earlier.find(line->GetFirstSystem());
            kept != earlier.end() && kept->second->CanReplace(*line)) {
            // The old line takes over from the new one while both exist; the move that follows
            // destroys the new one.
            kept->second->TakePlaceOf(*line);
            line = std::move(kept->second);
            earlier.erase(kept);
        }
        // AddLine empties line when it accepts it, and that makes the next turn start another
        // line. A refused line stays here.
        if (page->AddLine(line))
            continue;
        // An empty page takes any line, so a refused line always finds its place on a new page.
        page = newPage(templates.GetNextPageTemplate());
        available = page->GetContentWidth();
        // The new page may be wider, so a closed line can open again. With 900 used and a next
        // column of 300, the line closes at 1000 but goes on at 1400, and then it waits for that
        // column instead of being added now.
        if (!staysOpen(k, false))
            page->AddLine(line);
    }
    if (singleLine)
        page->FitHeightToFirstLine();
    score->AdvanceLayoutGeneration();
    score->CollectPages();
}

// Decides whether column k + 1 joins the line that ends with column k. Layout mode 1 on the
// barline between them forces a break, except in the single-line view; mode 2 forbids one even if
// the line becomes too wide. Otherwise the width decides: 900 used and 100 more fit into 1000
// exactly, 101 do not. After the last column the answer is false, which closes the last line.
bool CSystemManager::lineTakesNext(LONG usedWidth, int k, LONG available, bool singleLine) const
{
    const CSystem* next = GetSystem(k + 1);
    if (!next)
        return false;
    const CBarlineChunk* start = next->GetStartBarline();
    const int mode = start ? start->GetPageLayoutMode() : 0;
    if (mode == 1 && !singleLine)
        return false;
    return mode == 2 || usedWidth + next->GetChainWidth() <= available;
}

// The line's columns must still be in the grid and follow one another without a gap. If a column
// was inserted after the first of columns 4, 5, 6, their indexes are now 4, 6, 7 and the test
// fails at the second.
bool CSystemManager::holdsSystemsOf(const CLayoutLine& line) const
{
    const auto& systems = line.GetSystems();
    if (systems.empty())
        return false;
    for (std::size_t k = 0; k < systems.size(); ++k)
        if (!systems[k].system || !holdsSystemAtItsIndex(systems[k].system) ||
            systems[k].system->GetIndex() != systems.front().system->GetIndex() + k)
            return false;
    return true;
}

// Tells whether a full layout would again give this line the same columns, by replaying the break
// decisions with the present widths.
bool CSystemManager::keepsBreaksAround(const CLayoutLine& line) const
{
    const int from = static_cast<int>(line.GetFirstSystem()->GetIndex());
    const int to = static_cast<int>(line.GetLastSystem()->GetIndex());
    // A line is filled on the page that took the line before it and closed on the page that takes it;
    // the line before closed on its own page.
    const CLayoutLine* previous = line.GetPreviousLine();
    const CLayoutPage* filledOn = previous ? previous->GetPage() : line.GetPage();
    const LONG available = line.GetPage()->GetContentWidth();
    // The replay uses a single width, so it holds only if the line was filled and placed on pages
    // with equal content widths.
    if (!filledOn || filledOn->GetContentWidth() != available)
        return false;
    // A first column that has become narrower might now fit at the end of the line before.
    if (previous && lineTakesNext(previous->GetUsedWidth(), from - 1, available, false))
        return false;
    CLayoutLine prefix(nullptr);
    for (int k = from; k <= to; ++k) {
        prefix.AddSystem(GetSystem(k));
        // Up to the last column the line must go on, and there it must close: for columns 4 to 6
        // the expected answers are true, true, false.
        if (lineTakesNext(prefix.GetUsedWidth(), k, available, false) != (k < to))
            return false;
    }
    return true;
}

// Lays out a single line again without touching the page breaks. False means that the line does
// not qualify and a full LayoutPages is needed; the checks come before the first change, so in
// that case the layout is as it was.
bool CSystemManager::RelayoutLine(const std::vector<std::unique_ptr<CLayoutPage>>& pages, CLayoutLine& line,
                                  bool singleLine)
{
    CLayoutPage* page = line.GetPage();
    if (!page || page->GetPart() != m_part || stavesForLayout() != m_stavesOfLastLayout ||
        !holdsSystemsOf(line))
        return false;
    // A scratch line over the same columns gives the present widths to compare with the ones laid
    // out earlier.
    CLayoutLine fresh(nullptr);
    for (const CLayoutLine::SystemEntry& entry : line.GetSystems())
        fresh.AddSystem(entry.system);
    if (!line.CanReplace(fresh))
        return false;
    // A wider or narrower system may move the breaks; the single-line page is as wide as all systems.
    if (fresh.GetNominalWidth() != line.GetNominalWidth() && (singleLine || !keepsBreaksAround(line)))
        return false;
    // An ossia row's registered geometry holds the stretches its last layout found.
    for (int r = 0; r < line.GetRowCount(); ++r)
        if (line.GetRow(r)->IsOssia())
            return false;
    // Rows elsewhere may show what the edit changed: a slur or tie into the line, a renumbered bar.
    for (const auto& each : pages)
        for (int l = 0; l < each->GetLineCount(); ++l)
            if (CLayoutLine* other = each->GetLine(l); other != &line)
                other->ReleaseRows();
    line.RelayoutInPlace(fresh, page->GetContentWidth());
    return true;
}

// Moves the other grid's columns behind this one's and joins the staves row by row. atEnd pairs
// the rows from the bottom up: with staves A, B here and X there, X joins B and A gets a new
// partner. Afterwards the other grid still has its staves but no columns.
void CSystemManager::AppendPart(CSystemManager& other, bool atEnd)
{
    if (&other == this)
        return;
    auto samekind = [](const CStaff* a, const CStaff* b) {
        return a->GetOssiaKind() == b->GetOssiaKind() && a->IsPercussionStaff() == b->IsPercussionStaff() &&
               a->IsTablatureStaff() == b->IsTablatureStaff();
    };
    // The joined rows, top to bottom: this grid's staff and the other's; null where a partner is made.
    std::deque<std::pair<CStaff*, CStaff*>> rows;
    auto place = [&](CStaff* mine, CStaff* theirs) {
        // With atEnd the walk runs upwards, so adding at the front keeps the list in order from
        // top to bottom.
        if (atEnd)
            rows.emplace_front(mine, theirs);
        else
            rows.emplace_back(mine, theirs);
    };
    const int step = atEnd ? -1 : 1;
    int i = atEnd ? GetStaffCount() - 1 : 0;
    int j = atEnd ? other.GetStaffCount() - 1 : 0;
    auto inRange = [](int n, int count) { return n >= 0 && n < count; };
    for (; inRange(i, GetStaffCount()) && inRange(j, other.GetStaffCount()); i += step, j += step) {
        CStaff* mine = GetStaff(i);
        CStaff* theirs = other.GetStaff(j);
        // Staves of different kinds are not paired; both become rows of their own. The two calls
        // are swapped with atEnd because the later one lands in front, so this grid's staff stands
        // above the other's in either case.
        if (samekind(mine, theirs)) {
            place(mine, theirs);
        } else if (atEnd) {
            place(nullptr, theirs);
            place(mine, nullptr);
        } else {
            place(mine, nullptr);
            place(nullptr, theirs);
        }
    }
    for (; inRange(i, GetStaffCount()); i += step)
        place(GetStaff(i), nullptr);
    for (; inRange(j, other.GetStaffCount()); j += step)
        place(nullptr, other.GetStaff(j));
    // Rows keep their order, so the k-th row of the list is the k-th row of both grids once made.
    for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        const auto& [mine, theirs] = rows[static_cast<size_t>(k)];
        CSystemManager& target = mine ? other : *this;
        if (!mine || !theirs) {
            // Working from the top, the rows above k exist in both grids by now, so k is the right
            // place. The staff pointers in the list survive the insertion, since the grids hold
            // their staves through pointers.
            target.InsertStaff(0, (mine ? mine : theirs)->GetOssiaKind(), k);
            target.CreateMissingMeasures(k, nullptr);
        }
    }

    // Taken before the move: the first marks where the new columns start, the second is the column
    // whose end barline will be shared.
    const int firstMoved = GetSystemCount();
    CSystem* lastOld = GetLastSystem();
    for (auto& system : other.m_systems) {
        system->SetManager(this);
        m_systems.push_back(std::move(system));
    }
    other.m_systems.clear();
    // The columns changed grids without passing through indexSystem and unindexSystem, so neither
    // index can be kept.
    InvalidateIdIndex();
    other.InvalidateIdIndex();
    for (int k = 0; k < GetStaffCount(); ++k) {
        CStaff* mine = GetStaff(k);
        // The staff's own row has to name the moved measures as well, because a measure is reached
        // from both sides.
        for (int y = firstMoved; y < GetSystemCount(); ++y)
            mine->SetMeasureAt(y, GetSystem(y)->GetMeasureAt(k));
        CStaff* theirs = other.GetStaff(k);
        // The other staff must let go of measures that now belong to this grid's columns.
        while (theirs && theirs->GetMeasureCount() > 0)
            theirs->RemoveMeasureSlot(0);
        // The spanners (slurs, ties, tuplets, hairpins...) go with the measures that anchor them: left
        // behind, they would be deleted with the other grid's staff, and every recognized page after the
        // first would lose its own.
        if (theirs)
            for (CLongChunkData* data : std::vector<CLongChunkData*>(theirs->GetSpanners()))
                data->SetStaff(mine);
    }
    // One barline stands between the old last and the new first system.
    CSystem* firstNew = GetSystem(firstMoved);
    CBarlineChunk* end = lastOld ? lastOld->GetEndBarline() : nullptr;
    CBarlineChunk* start = firstNew ? firstNew->GetStartBarline() : nullptr;
    if (end && start && end != start) {
        // The old end barline stays and takes in the other's content before the new first column
        // is pointed at it; in the reverse order the start barline might be gone already.
        end->MergeFrom(*start);
        firstNew->SetBarline(CSystem::kStartBarline, end, nullptr);
    }
    Renumber();
    other.Renumber();
    RelinkStaffSignatures();
}

const IPropertiesOwner* CSystemManager::GetDocumentPreferences() const
{
    const CScore* score = m_part ? m_part->GetScore() : nullptr;
    return score && score->GetDocument() ? score->GetDocument()->GetDocumentSettings() : nullptr;
}

std::int32_t CSystemManager::GetFirstBarNumberSetting() const
{
    // A score built away from its document (an import, a recognition) counts from 1, as the setting's
    // default does.
    const IPropertiesOwner* owner = GetDocumentPreferences();
    return owner ? owner->GetPrefInt(kFirstBarNumberSetting) : 1;
}

// Gives columns their indexes and barlines their bar numbers in one pass. Counting from 1, columns
// of 1, 4 and 1 bars get 2, 6 and 7 on their end barlines. An end barline is also the start of the
// next column, so the very first start barline alone needs a number of its own.
void CSystemManager::RenumberMeasures()
{
    std::int32_t number = GetFirstBarNumberSetting();
    if (CSystem* first = GetFirstSystem(); first && first->GetStartBarline())
        first->GetStartBarline()->SetBarNumber(number);
    for (size_t i = 0; i < m_systems.size(); ++i) {
        CSystem* system = m_systems[i].get();
        system->SetIndex(static_cast<std::uint32_t>(i));
        number += static_cast<std::int32_t>(system->GetBarCount());
        if (system->GetEndBarline())
            system->GetEndBarline()->SetBarNumber(number);
    }
}

namespace {

// A column placed into a part whose song is built gets its twin before its measures come.
void twinNewSystem(const CPart* part, CSystem* system)
{
    // Casting a null peer gives null, so a missing part or a peer of another kind simply creates
    // no twin.
    if (auto* midiPart = dynamic_cast<CMidiPart*>(part ? part->GetPeer() : nullptr))
        CreateMidiSystemForSystem(*system, *midiPart);
}

} // namespace

// Common start of the two ways to insert a column. The index must already be in range. Barlines
// and the final Renumber are left to the caller, and until then the columns further right carry
// outdated index words.
CSystem* CSystemManager::PlaceNewSystem(int index, std::uint32_t id)
{
    auto* system = new CSystem(id);
    system->SetManager(this);
    m_systems.insert(m_systems.begin() + index, std::unique_ptr<CSystem>(system));
    // Its place is its index at once, so that the measures it takes enter the id index.
    system->SetIndex(static_cast<std::uint32_t>(index));
    indexSystem(system);
    // The rows open an empty slot at the same place, so a staff stays as long as the grid has
    // columns.
    for (auto& staff : m_staves)
        staff->InsertMeasure(index, nullptr);
    return system;
}

// Inserts a column with empty slots; CreateSystem fills them afterwards. side chooses where the
// new barline goes. Between columns A and B that share barline p, true gives A, new barline,
// column, p, B, and false gives A, p, column, new barline, B.
CSystem* CSystemManager::InsertSystem(std::uint32_t systemId, std::uint32_t barlineId, int index, bool side)
{
    index = std::clamp(index, 0, GetSystemCount());
    CSystem* system = PlaceNewSystem(index, systemId);
    for (int s = 0; s < GetStaffCount(); ++s)
        system->InsertSlot(s);

    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    CBarlineChunk* barline = NewBarline(barlineId, CBarlineChunk::kSingle);
    // The barline the new column takes over from a neighbour; a damaged grid may lack it.
    const auto shared = [&](CBarlineChunk* existing) {
        return existing ? existing : NewBarline(0, CBarlineChunk::kSingle);
    };
    // The first column of a grid needs two barlines: the given id goes to the start, the end gets
    // a fresh one.
    if (!previous && !next) {
        join(nullptr, barline, system);
        join(system, NewBarline(0, CBarlineChunk::kSingle), nullptr);
    } else if (!previous && !next->GetStartBarline()) {
        join(system, barline, next);
    } else if ((index == 0 || side) && next) {
        join(system, shared(next->GetStartBarline()), next);
        join(previous, barline, system);
    } else if (side) {
        // At the end of the grid the old final barline moves to the end of the new column, so it
        // remains the final one.
        join(system, shared(previous->GetEndBarline()), nullptr);
        join(previous, barline, system);
    } else {
        join(previous, shared(previous->GetEndBarline()), system);
        join(system, barline, next);
    }
    // The barlines are linked by now, so the new one gets its number in this pass.
    Renumber();
    // The column joins the time signature in force before it; in the first place there is none to
    // join.
    if (CTimeSignatureChunk* governing = previous ? previous->GetTimeSignature() : nullptr)
        governing->AddSystem(system, true);
    twinNewSystem(m_part, system);
    return system;
}

// Takes a column out and hands it to the caller, or gives null if it is not in this grid. One of
// its two barlines goes with it, and the other is joined to the neighbours so that a single
// barline stands between them.
std::unique_ptr<CSystem> CSystemManager::RemoveSystem(CSystem* system, bool dropStart, CScoreObjectList* released)
{
    const int index = IndexOfSystem(system);
    if (index < 0)
        return nullptr;
    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    CBarlineChunk* start = system->GetStartBarline();
    CBarlineChunk* end = system->GetEndBarline();
    // A first column without a start barline has nothing to drop on that side, so its end barline
    // is dropped instead.
    if (dropStart && BarlineRemovedWith(*system, true) != start)
        dropStart = false;
    if (dropStart) {
        if (start) {
            start->ReleaseSystem(previous, released);
            start->ReleaseSystem(system, released);
        }
        // The surviving barline is unlinked from the column first and then set between the
        // neighbours; the inequality covers a column whose two sides hold the same barline.
        if (end && end != start) {
            system->LinkBarline(CSystem::kEndBarline, nullptr);
            join(previous, end, next);
        }
    } else {
        if (end) {
            end->ReleaseSystem(next, released);
            end->ReleaseSystem(system, released);
        }
        if (start && start != end) {
            system->LinkBarline(CSystem::kStartBarline, nullptr);
            join(previous, start, next);
        }
    }
    // Both slots end empty whatever a damaged grid held.
    system->LinkBarline(CSystem::kStartBarline, nullptr);
    system->LinkBarline(CSystem::kEndBarline, nullptr);

    RemoveMidiSystemOfSystem(*system);
    // The index entries are removed while the column is still at its place and holds its measures.
    unindexSystem(m_systems[static_cast<size_t>(index)].get());
    std::unique_ptr<CSystem> taken = std::move(m_systems[static_cast<size_t>(index)]);
    m_systems.erase(m_systems.begin() + index);
    for (auto& staff : m_staves)
        staff->RemoveMeasureSlot(index);
    // The measures it still holds keep no link to a row that may go before them.
    for (int s = 0; s < taken->GetMeasureCount(); ++s)
        if (CMeasure* measure = taken->GetMeasureAt(s))
            measure->SetStaff(nullptr);
    // Nor a time signature of the grid that would list it.
    if (CTimeSignatureChunk* meter = taken->GetTimeSignature())
        meter->RemoveSystem(taken.get(), true);
    taken->SetManager(nullptr);
    // The old index word is cleared, so it can no longer point at whichever column stands there
    // now.
    taken->SetIndex(CSystem::kNoIndex);
    Renumber();
    return taken;
}

// Tells in advance which barline RemoveSystem will drop, without changing the grid. A first column
// that has no start barline answers with its end barline even if the start was asked for.
CBarlineChunk* CSystemManager::BarlineRemovedWith(const CSystem& system, bool dropStart) const
{
    if (!dropStart || (!system.GetStartBarline() && IndexOfSystem(&system) == 0))
        return system.GetEndBarline();
    return system.GetStartBarline();
}

// Inserts a column complete with measures of the given width. Unlike InsertSystem it has no choice
// of side: an end barline of the previous column becomes its start, and a new barline closes it.
CSystem* CSystemManager::InsertColumn(int index, LONG width, std::int32_t barlineKind)
{
    index = std::clamp(index, 0, GetSystemCount());
    CSystem* system = PlaceNewSystem(index, NewId());
    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    CBarlineChunk* start = previous && previous->GetEndBarline() ? previous->GetEndBarline()
                                                                 : NewBarline(0, barlineKind);
    CBarlineChunk* end = NewBarline(0, barlineKind);
    // When the column goes to the front, the next column's start barline is replaced by the new
    // end and has to be released. Further on it is normally the same barline as start and stays.
    if (CBarlineChunk* old = next ? next->GetStartBarline() : nullptr; old && old != start)
        old->ReleaseSystem(next, nullptr);
    join(previous, start, system);
    join(system, end, next);
    Renumber();
    if (CTimeSignatureChunk* governing = previous ? previous->GetTimeSignature() : nullptr)
        governing->AddSystem(system, true);
    twinNewSystem(m_part, system);
    system->FillWithNewMeasures(this, index, width);
    return system;
}

// Creates a row without filling it: CreateMissingMeasures has to follow for the columns already
// present. A staffId of 0 draws a fresh id.
CStaff* CSystemManager::InsertStaff(std::uint32_t staffId, std::int32_t ossiaKind, int index)
{
    auto* staff = new CStaff(staffId ? staffId : NewId());
    index = std::clamp(index, 0, GetStaffCount());
    InsertStaff(index, staff);
    staff->Init(this, index, GetSystemCount());
    staff->SetOssiaKind(ossiaKind);
    // The twin comes last, when the staff has its place in the grid and its ossia kind.
    TwinNewStaff(staff);
    return staff;
}

void CSystemManager::TwinNewStaff(CStaff* staff)
{
    if (auto* midiPart = dynamic_cast<CMidiPart*>(m_part && staff ? m_part->GetPeer() : nullptr))
        CreateMidiTrackForStaff(*staff, *midiPart);
}

void CSystemManager::RemoveStaff(CStaff* staff)
{
    delete TakeStaff(staff);
}

void CSystemManager::AppendToList(CScoreObjectList& list)
{
    for (auto& system : m_systems)
        system->AppendToList(list);
    // End barlines cover every shared barline once. The start of the first column belongs to no
    // earlier column and is added separately below.
    for (auto& system : m_systems)
        if (CBarlineChunk* end = system->GetEndBarline())
            end->AppendToList(list);
    for (auto& staff : m_staves)
        staff->AppendToList(list);
    if (CSystem* first = GetFirstSystem(); first && first->GetStartBarline())
        first->GetStartBarline()->AppendToList(list);
}

// Writes the staves first, then the opening barline, then column by column with the closing
// barline after its column. The first failure ends the writing, and what was written before it
// stays in the stream.
bool CSystemManager::WriteRecords(CScoreWriteStream& stream) const
{
    for (const auto& staff : m_staves)
        if (!staff->WriteRecord(stream, false))
            return false;
    if (CSystem* first = GetFirstSystem(); first && first->GetStartBarline())
        if (!first->GetStartBarline()->WriteRecord(stream, false))
            return false;
    for (const auto& system : m_systems) {
        if (!system->WriteRecord(stream))
            return false;
        if (CBarlineChunk* end = system->GetEndBarline(); end && !end->WriteRecord(stream, false))
            return false;
    }
    return true;
}

// A grid without a part records no undo even if the transaction keeps it, since the operations
// address the grid through its part.
bool CSystemManager::RecordsUndo(const CUndoTransaction* transaction) const
{
    return transaction && transaction->KeepsUndo() && m_part;
}

std::uint32_t CSystemManager::NewId(CUndoTransaction* transaction)
{
    return transaction ? transaction->NewObjectId() : NewId();
}

std::uint32_t CSystemManager::NewIdDuringEdit()
{
    CUndoTransaction* open = CUndoTransaction::GetOpen();
    const CScore* score = m_part ? m_part->GetScore() : nullptr;
    const IScoreHost* document = score ? score->GetDocument() : nullptr;
    // An open transaction is used only if it belongs to this grid's document; ids drawn from
    // another document's transaction would come from the wrong sequence.
    return NewId(open && open->GetDocument() == document ? open : nullptr);
}

// Adds a column with a measure for each staff. The ids are drawn before the change, so that the
// recorded and the direct path build the same column and it can be found by its id afterwards.
CSystem* CSystemManager::CreateSystem(CUndoTransaction* transaction, int index, bool side)
{
    const std::uint32_t systemId = NewId(transaction);
    const std::uint32_t barlineId = NewId(transaction);
    if (RecordsUndo(transaction)) {
        if (!transaction->Execute(new COpSystemIns(m_part, systemId, barlineId, index, side)))
            return nullptr;
    } else {
        InsertSystem(systemId, barlineId, index, side);
    }
    CSystem* system = FindSystemById(systemId);
    for (int s = 0; system && s < GetStaffCount(); ++s) {
        CreateMeasure(IndexOfSystem(system), s, transaction);
        // The spanners of a row are rebuilt after its new measure exists.
        GetStaff(s)->RebuildSpanners();
    }
    return system;
}

// Gives null without changing anything if the slot is taken, so an existing measure is not
// replaced.
CMeasure* CSystemManager::CreateMeasure(int systemIndex, int staffIndex, CUndoTransaction* transaction)
{
    CSystem* system = GetSystem(systemIndex);
    CStaff* staff = GetStaff(staffIndex);
    if (!system || !staff || system->GetMeasureAt(staffIndex))
        return nullptr;
    const std::uint32_t id = NewId(transaction);
    if (RecordsUndo(transaction))
        transaction->Execute(new COpMeasureCreate(staff, system, id));
    else
        COpMeasureCreate::Apply(system, staff, id);
    // Read back from the grid, so an operation that did not take effect gives null.
    return system->GetMeasureAt(staffIndex);
}

void CSystemManager::CreateMissingMeasures(int staffIndex, CUndoTransaction* transaction)
{
    // Columns that already have a measure in this row are passed over by CreateMeasure, so the
    // call may be repeated.
    for (int y = 0; y < GetSystemCount(); ++y)
        CreateMeasure(y, staffIndex, transaction);
}

// Adds a row with measures in all columns. With a base staff the new measures take over the
// parameters of the base measures in the same column, and the new row starts with the base's first
// clef.
CStaff* CSystemManager::CreateStaff(CUndoTransaction* transaction, int index, std::int32_t ossiaKind,
                                    const CStaff* base)
{
    index = std::clamp(index, 0, GetStaffCount());
    const std::uint32_t id = NewId(transaction);
    if (RecordsUndo(transaction)) {
        if (!transaction->Execute(new COpStaffIns(m_part, index, id, ossiaKind)))
            return nullptr;
    } else {
        InsertStaff(id, ossiaKind, index);
    }
    CStaff* staff = FindStaffById(id);
    if (!staff)
        return nullptr;
    CreateMissingMeasures(staff->GetIndex(), transaction);
    if (base && base != staff) {
        for (int k = 0; k < staff->GetMeasureCount(); ++k)
            if (CMeasure* from = base->GetMeasureAt(k))
                from->CopyParamsTo(staff->GetMeasureAt(k), transaction, false, false);
        const CMeasure* first = base->GetMeasureAt(0);
        // The clef is copied only within a transaction; without one the row keeps what it was
        // created with.
        if (const CClefChunk* clef = first && transaction ? first->GetClefAt(0) : nullptr)
            staff->InsertFirstClef(transaction, clef->GetKind());
    }
    return staff;
}

void CSystemManager::DeleteStaff(CUndoTransaction* transaction, CStaff* staff)
{
    if (IndexOfStaff(staff) == kNotFound)
        return;
    // The removal keeps the row's records: undo brings back its measures, elements and spanners as well.
    if (RecordsUndo(transaction))
        transaction->Execute(new COpStaffDel(staff));
    else
        staff->DeleteContents(nullptr);
}

void CSystemManager::DeleteAll(CUndoTransaction* transaction)
{
    // A deletion that fails ends the loop rather than repeating forever.
    for (int count = GetStaffCount(); count > 1 && GetStaffCount() == count; --count)
        DeleteStaff(transaction, GetStaff(count - 1));
    for (int count = GetSystemCount(); count > 1 && GetSystemCount() == count; --count)
        GetLastSystem()->Delete(transaction);
}

// Brackets the two main staves of a part as a pair and does nothing for another number of main
// staves.
void CSystemManager::SetTwoStaffBracket(CUndoTransaction* transaction)
{
    if (GetMainStaffCount() != 2)
        return;
    static constexpr std::uint32_t kGroupBits = 0x770;
    bool firstSeen = false;
    for (int s = 0; s < GetStaffCount(); ++s) {
        CStaff* staff = GetStaff(s);
        std::uint32_t group = 0;
        if (staff->GetOssiaKind() == 0) {
            group = firstSeen ? CStaff::kGrand | CStaff::kGrandEnd : CStaff::kGrand | CStaff::kGrandBegin;
            // An ossia between the two main staves continues the bracket without beginning or
            // ending it. One above the first or below the second gets no group: kinds 0, 1, 0 give
            // begin, inside, end.
            firstSeen = true;
        } else if (firstSeen && GetMainStaff(1) && GetMainStaff(1)->GetIndex() > s) {
            group = CStaff::kGrand;
        }
        // The bits of the mask are replaced and the other grouping flags stay as they were.
        staff->ChangeBracketing(transaction, (staff->GetGroupingFlags() & ~kGroupBits) | group);
    }
}

// Columns without a time signature join the nearest one to their left; those before the first
// signature stay without.
void CSystemManager::ShareTimeSignatures()
{
    CTimeSignatureChunk* running = nullptr;
    for (auto& system : m_systems) {
        if (system->GetTimeSignature())
            running = system->GetTimeSignature();
        else if (running)
            running->AddSystem(system.get(), true);
    }
}

void CSystemManager::RelinkStaffSignatures()
{
    for (auto& staff : m_staves) {
        staff->RelinkKeySignatures();
        staff->UpdateClefLinks();
    }
}

void CSystemManager::ComputeEventTimes()
{
    for (auto& system : m_systems)
        system->ComputeEventTimes();
}

void CSystemManager::MeasureTexts(CScoreDrawContext& context)
{
    for (auto& system : m_systems)
        system->MeasureTexts(context);
}

void CSystemManager::ResetTextStyle(std::uint16_t style, CUndoTransaction* transaction)
{
    for (auto& system : m_systems)
        system->ResetTextStyle(style, transaction);
}

void CSystemManager::SetTextStyle(std::uint16_t style, CUndoTransaction* transaction)
{
    for (auto& system : m_systems)
        system->SetTextStyle(style, transaction);
}

void CSystemManager::RemapTextStyles(CUndoTransaction* transaction,
                                     const std::map<std::uint16_t, std::uint16_t>& styles)
{
    for (auto& system : m_systems)
        system->RemapTextStyles(transaction, styles);
}

void CSystemManager::SetShownSelected(BOOL shown)
{
    for (auto& system : m_systems)
        system->SetShownSelected(shown);
    for (auto& staff : m_staves)
        staff->SetShownSelected(shown);
}

BOOL CSystemManager::UpdateShownSelected()
{
    BOOL shown = FALSE;
    // The call stands before the ||, so that each column and staff is updated even after one has
    // already reported true.
    for (auto& system : m_systems)
        shown = system->UpdateShownSelected() || shown;
    for (auto& staff : m_staves)
        shown = staff->UpdateShownSelected() || shown;
    return shown;
}
