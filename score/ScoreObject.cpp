/*
 * Keeps the highlight marks, pending link ids and sort ranks that the objects of the score model
 * share. Highlighting runs through one static count and one remembered pointer, common to all
 * objects, so marking, unmarking and destruction must each keep both right. Link ids are stored
 * first and turned into objects later, when ResolvePendingLinks gets a filled id map; each hit
 * reaches ResolveLinks through ResolveLinkAt unless a class overrides the latter. Tag ranks come
 * from one fixed table.
 */
#include "score/ScoreObject.h"

#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <map>

using vl::makeTag;

CScoreObject::CScoreObject(std::uint32_t tag, std::uint32_t id) : m_tag(tag), m_id(id) {}

std::atomic<int> CScoreObject::s_highlightedCount{0};
std::atomic<CScoreObject*> CScoreObject::s_lastHighlighted{nullptr};

CScoreObject::~CScoreObject()
{
    // A marked object that dies must give its mark back; otherwise the count would stay one too
    // high and the remembered pointer could name freed memory.
    if (m_highlighted)
        dropMark();
}

// The count changes only when the mark does, so that it stays the number of marked objects; the last one
// marked is remembered until its mark goes.
void CScoreObject::Highlight()
{
    if (!m_highlighted)
        s_highlightedCount.fetch_add(1, std::memory_order_relaxed);
    m_highlighted = 1;
    s_lastHighlighted.store(this, std::memory_order_relaxed);
}

void CScoreObject::Unhighlight()
{
    if (m_highlighted)
        dropMark();
    m_highlighted = 0;
}

// Takes this object out of the count and forgets it only if it is still the last one marked. With
// A marked and then B, unmarking A leaves a count of 1 and B remembered; unmarking B instead
// leaves a count of 1 and null, though A is still marked. The flag itself is left to the caller.
void CScoreObject::dropMark()
{
    s_highlightedCount.fetch_sub(1, std::memory_order_relaxed);
    CScoreObject* self = this;
    s_lastHighlighted.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
}

int CScoreObject::HighlightedCount()
{
    return s_highlightedCount.load(std::memory_order_relaxed);
}

CScoreObject* CScoreObject::SoleHighlighted()
{
    // Null is no proof that nothing is marked: two or more marks give it too, and so does a single
    // mark on an object that was not the last one marked. HighlightedCount tells these cases apart
    // from none.
    return HighlightedCount() == 1 ? s_lastHighlighted.load(std::memory_order_relaxed) : nullptr;
}

BOOL CScoreObject::SetShownSelected(BOOL shown)
{
    m_shownSelected = shown ? 1 : 0;
    return m_shownSelected;
}

BOOL CScoreObject::UpdateShownSelected()
{
    // Copies the member and does not call the virtual IsSelected, so a class that overrides
    // IsSelected is not asked here.
    m_shownSelected = m_selected;
    return m_shownSelected;
}

void CScoreObject::Read(CScoreReadStream&) {}

void CScoreObject::ResolveLinks(CScoreObject*) {}

bool CScoreObject::RemoveIfEmpty(CUndoTransaction*)
{
    return false;
}

void CScoreObject::AppendToList(CScoreObjectList& list)
{
    list.Append(this);
}

void CScoreObject::ResolvePendingLinks(const vl::ScoreIdMap& map)
{
    // Indexed loops: ResolveLinks may store ids of its own while it runs, so the list is taken again after
    // each call; the empty places (most of a column's slots) are passed over without one.
    for (int list = 0; list < m_linkIds.count(); ++list) {
        auto ids = m_linkIds.get(list);
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::uint32_t id = ids[i];
            if (id == 0)
                continue;
            if (CScoreObject* found = map.find(id)) {
                ResolveLinkAt(list, i, found);
                ids = m_linkIds.get(list);
            }
        }
    }
}

bool CScoreObject::HasLinkId(int list, std::uint32_t id) const
{
    const auto ids = GetLinkList(list);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void CScoreObject::SizeLinkLists()
{
    // Three lists already there are left alone, so that a second setter does not reset what the
    // first one stored: SetLinkId0 followed by AddLinkId2 keeps both ids.
    if (m_linkIds.count() != 3)
        m_linkIds.reset(3);
}

void CScoreObject::SetLinkId0(std::uint32_t id)
{
    SizeLinkLists();
    m_linkIds.assign(0, 1, id);
}

void CScoreObject::SetLinkId1(std::uint32_t id)
{
    SizeLinkLists();
    m_linkIds.assign(1, 1, id);
}

void CScoreObject::AddLinkId2(std::uint32_t id)
{
    SizeLinkLists();
    m_linkIds.append(2, id);
}

namespace {

const std::map<std::uint32_t, int>& tagRanks()
{
    // Built on the first call and kept from then on. Two tags may share a rank, as stem and tstm
    // do at 7; a stable sort then leaves their objects in record order.
    static const std::map<std::uint32_t, int> ranks = {
        {makeTag("scor"), 0},  {makeTag("part"), 1},  {makeTag("staf"), 2},  {makeTag("syst"), 3},
        {makeTag("brln"), 4},  {makeTag("meas"), 5},  {makeTag("vert"), 6},  {makeTag("stem"), 7},
        {makeTag("tstm"), 7},  {makeTag("rest"), 8},  {makeTag("note"), 9},  {makeTag("tnot"), 9},
        {makeTag("clef"), 10}, {makeTag("bea~"), 11}, {makeTag("bea-"), 12}, {makeTag("temp"), 13},
        {makeTag("dyns"), 14}, {makeTag("pedl"), 15}, {makeTag("brth"), 16}, {makeTag("fing"), 17},
        {makeTag("slu~"), 18}, {makeTag("slu-"), 19}, {makeTag("slu["), 20}, {makeTag("slu]"), 21},
        {makeTag("tie~"), 22}, {makeTag("tie-"), 23}, {makeTag("gli~"), 24}, {makeTag("gli-"), 25},
        {makeTag("dyn~"), 26}, {makeTag("dyn-"), 27}, {makeTag("dyn["), 28}, {makeTag("dyn]"), 29},
        {makeTag("cre~"), 30}, {makeTag("cre-"), 31}, {makeTag("cre["), 32}, {makeTag("cre]"), 33},
        {makeTag("acc~"), 34}, {makeTag("acc-"), 35}, {makeTag("acc["), 36}, {makeTag("acc]"), 37},
        {makeTag("al8~"), 42}, {makeTag("al8-"), 43}, {makeTag("al8["), 44}, {makeTag("al8]"), 45},
        {makeTag("tri~"), 46}, {makeTag("tri-"), 47}, {makeTag("tri["), 48}, {makeTag("tri]"), 49},
        {makeTag("tup~"), 50}, {makeTag("tup-"), 51}, {makeTag("tup["), 52}, {makeTag("tup]"), 53},
        {makeTag("ped~"), 54}, {makeTag("ped-"), 55}, {makeTag("ped^"), 56}, {makeTag("oss~"), 57},
        {makeTag("oss-"), 58}, {makeTag("oss["), 59}, {makeTag("oss]"), 60}, {makeTag("guch"), 61},
        {makeTag("tmsg"), 62}, {makeTag("kysg"), 63}, {makeTag("repe"), 64}, {makeTag("arpg"), 65},
        {makeTag("text"), 66}, {makeTag("chpr"), 67}, {makeTag("kepr"), 68}, {makeTag("ctrl"), 69},
        {makeTag("bend"), 70}, {makeTag("meta"), 71}, {makeTag("sysx"), 72}, {makeTag("expr"), 73},
        {makeTag("tre-"), 74}, {makeTag("tre~"), 75}, {makeTag("pchg"), 76}, {makeTag("pdv~"), 77},
        {makeTag("lpv~"), 78},
    };
    return ranks;
}

} // namespace

int GetTagRank(std::uint32_t tag)
{
    const auto& ranks = tagRanks();
    auto found = ranks.find(tag);
    return found != ranks.end() ? found->second : static_cast<int>(ranks.size());
}
