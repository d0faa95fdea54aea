/*
 * Keeps an ordered list of drum patterns over ranges of measures. Edits change ranges freely, even
 * into overlaps or empty ranges, then call Normalize, which trims, merges and erases entries and
 * fills gaps with silence. Normalize compares neighbours only, so added or swapped entries are
 * sorted first. Entries are owned here, and m_current and m_iteration are plain indexes into the
 * list, so the current index is checked again after an edit.
 */
#include "score/records/DrumStyleAssignments.h"

#include "platform/core/Log.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>

CDrumStyleAssignments::CDrumStyleAssignments(const CDrumStyleAssignments& other)
{
    *this = other;
}

CDrumStyleAssignments& CDrumStyleAssignments::operator=(const CDrumStyleAssignments& other)
{
    // Assigning a list to itself would otherwise clear the entries before they are copied.
    if (this == &other)
        return *this;
    m_iteration = 0;
    m_current = other.m_current;
    m_entries.clear();
    // Each pattern is copied into a new object, so edits to one list never reach the other.
    for (const auto& entry : other.m_entries)
        m_entries.push_back(std::make_unique<CDrumPattern>(*entry));
    return *this;
}

void CDrumStyleAssignments::SortByBegin()
{
    // Stable, so that of two entries with the same begin the one added later stays behind;
    // Normalize then trims the earlier one to nothing and the newer one wins.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto& a, const auto& b) { return a->begin < b->begin; });
}

// Expects entries sorted by begin, or an edited entry that reaches back over its predecessors.
// With 0-3, 4-7 and 8-open, moving the last begin to 2 cuts the second to end at 1, which erases
// it; the next pass cuts the first to 0-1.
bool CDrumStyleAssignments::Normalize(bool dropSilent)
{
    // Every pass that changes something removes an entry or closes an overlap for good; the bound only
    // guards against a list that never settles.
    for (size_t pass = 0;; ++pass) {
        if (dropSilent)
            std::erase_if(m_entries, [](const auto& entry) { return !entry->IsNamed(); });
        bool changed = false;
        for (size_t i = 1; i < m_entries.size(); ++i) {
            CDrumPattern& previous = *m_entries[i - 1];
            CDrumPattern& next = *m_entries[i];
            if (previous.end >= next.begin) {
                previous.end = next.begin - 1;
                changed = true;
            }
            // Touching entries of one style merge into the later one; the earlier gets an end
            // before its begin, which marks it for the erase below.
            if (previous.GetName() == next.GetName() && previous.end + 1 == next.begin) {
                next.begin = previous.begin;
                previous.end = previous.begin - 1;
                changed = true;
            }
        }
        // The comparison is signed because an entry cut before measure 0 ends at 0xFFFFFFFF: read
        // as -1 it lies before begin 0, while unsigned it would look like a huge range.
        std::erase_if(m_entries, [](const auto& entry) {
            return static_cast<std::int32_t>(entry->begin) > static_cast<std::int32_t>(entry->end);
        });
        if (changed && pass <= m_entries.size() + 1) {
            // Silences are dropped from here on, since the gaps they leave are filled again below,
            // each with a single entry.
            dropSilent = true;
            continue;
        }
        break;
    }
    const auto silent = [](std::uint32_t begin, std::uint32_t end) {
        auto entry = std::make_unique<CDrumPattern>();
        entry->begin = begin;
        entry->end = end;
        return entry;
    };
    // Collected apart, so that the gap tests still see the sorted neighbours and the true last
    // entry. Entries 0-3 and 8-open, for example, yield a silence 4-7.
    std::vector<std::unique_ptr<CDrumPattern>> added;
    if (m_entries.empty()) {
        added.push_back(silent(0, CDrumPattern::kOpenEnd));
    } else {
        if (m_entries.front()->begin > 0)
            added.push_back(silent(0, m_entries.front()->begin - 1));
        for (size_t i = 1; i < m_entries.size(); ++i)
            if (m_entries[i - 1]->end + 1 < m_entries[i]->begin)
                added.push_back(silent(m_entries[i - 1]->end + 1, m_entries[i]->begin - 1));
        if (m_entries.back()->end != CDrumPattern::kOpenEnd)
            added.push_back(silent(m_entries.back()->end + 1, CDrumPattern::kOpenEnd));
    }
    const bool any = !added.empty();
    for (auto& entry : added)
        m_entries.push_back(std::move(entry));
    SortByBegin();
    return any;
}

void CDrumStyleAssignments::Clear()
{
    m_entries.clear();
    Normalize(true);
}

void CDrumStyleAssignments::AddRange(const CString& name, std::uint32_t begin, std::uint32_t end)
{
    auto entry = std::make_unique<CDrumPattern>();
    entry->SetName(name);
    // The result is not looked at: an entry whose style file fails to load still joins the list.
    entry->Load(true);
    entry->begin = begin;
    entry->end = end;
    // The last entry usually runs to the open end and would otherwise reach over the new range.
    // For begin 0 the end wraps and Normalize erases that entry.
    if (!m_entries.empty())
        m_entries.back()->end = begin - 1;
    m_entries.push_back(std::move(entry));
    SortByBegin();
    Normalize(!name.IsEmpty());
}

void CDrumStyleAssignments::AddOpenEnded(const CString& name, std::uint32_t begin)
{
    auto entry = std::make_unique<CDrumPattern>();
    entry->SetName(name);
    entry->Load(true);
    entry->begin = begin;
    m_entries.push_back(std::move(entry));
    SortByBegin();
    // A new silence must outlive the first pass to cut its neighbour. Silence from 5 over a style
    // 0-open trims the style to 0-4; dropped at once, it would leave the style unchanged.
    Normalize(!name.IsEmpty());
}

void CDrumStyleAssignments::Read(CScoreReadStream& stream)
{
    // The old list is gone even when reading fails later; entries read before the failure stay.
    Clear();
    const std::uint16_t version = stream.GetVersion();
    if (version >= 296) {
        const int count = stream.ReadU16();
        // Two measures and a name count per entry.
        if (count > (stream.GetLimit() - stream.GetPosition()) / 10) {
            VL_LOG_WARNING("drum track: %d assignments cannot fit in the record", count);
            stream.SetFailed();
            return;
        }
        for (int i = 0; i < count && !stream.HasFailed(); ++i) {
            const std::uint32_t begin = stream.ReadU32();
            const std::uint32_t end = stream.ReadU32();
            const CString name = stream.ReadString();
            if (begin > CDrumPattern::kOpenEnd || end > CDrumPattern::kOpenEnd) {
                VL_LOG_WARNING("drum track: measures %u to %u lie beyond the score's end", begin, end);
                stream.SetFailed();
            }
            // Tested after the reads, so that an entry cut short by the end of the record is not
            // added.
            if (!stream.HasFailed())
                AddRange(name, begin, end);
        }
    } else if (version >= 292) {
        // These versions carry one name only. Clear has left a single silence from 0, so the style
        // runs from 1 to the open end and measure 0 stays silent.
        const CString name = stream.ReadString();
        if (!name.IsEmpty())
            AddOpenEnded(name, m_entries.back()->begin + 1);
    }
}

void CDrumStyleAssignments::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_entries.size()));
    for (const auto& entry : m_entries) {
        stream.Write(entry->begin);
        stream.Write(entry->end);
        stream.WriteString(entry->GetName());
    }
}

bool CDrumStyleAssignments::operator==(const CDrumStyleAssignments& other) const
{
    return std::equal(m_entries.begin(), m_entries.end(), other.m_entries.begin(), other.m_entries.end(),
                      [](const auto& a, const auto& b) {
                          return a->begin == b->begin && a->end == b->end && a->GetName() == b->GetName();
                      });
}

void CDrumStyleAssignments::FindAt(std::uint32_t measure)
{
    // In a normalized list at most one entry holds the measure; GetNext returns it first and then
    // its successors.
    m_iteration = 0;
    while (m_iteration < m_entries.size() &&
           !(m_entries[m_iteration]->begin <= measure && m_entries[m_iteration]->end >= measure))
        ++m_iteration;
}

const CDrumPattern* CDrumStyleAssignments::GetNext()
{
    return m_iteration < m_entries.size() ? m_entries[m_iteration++].get() : nullptr;
}

void CDrumStyleAssignments::SetCurrent(int index)
{
    m_current = index >= 0 && index < GetCount() ? index : -1;
}

const CDrumPattern* CDrumStyleAssignments::GetNextOfCurrent() const
{
    return m_current >= 0 && m_current + 1 < GetCount() ? &GetAt(m_current + 1) : nullptr;
}

int CDrumStyleAssignments::GetLowerBound() const
{
    // The list's first entry is never examined: its begin is measure 0 anyway.
    for (int i = m_current - 1; i > 0; --i)
        if (GetAt(i).IsNamed())
            return static_cast<int>(GetAt(i).begin) + 1;
    return 0;
}

int CDrumStyleAssignments::GetUpperBound() const
{
    // Stands in for the open end, which is far too large a number to offer for editing.
    constexpr int kLastEditableMeasure = 998;
    if (m_current < 0)
        return 0;
    const CDrumPattern& current = GetAt(m_current);
    if (current.end == CDrumPattern::kOpenEnd)
        return kLastEditableMeasure;
    for (int i = m_current + 1; i < GetCount(); ++i) {
        const CDrumPattern& entry = GetAt(i);
        if (entry.end == CDrumPattern::kOpenEnd)
            return kLastEditableMeasure;
        if (entry.IsNamed())
            return static_cast<int>(entry.end) - 1;
    }
    // Not reached while the list is normalized, because some later entry then has the open end.
    return static_cast<int>(current.end);
}

void CDrumStyleAssignments::ClearCurrent()
{
    if (m_current < 0)
        return;
    CDrumPattern& current = *m_entries[static_cast<size_t>(m_current)];
    // Without this, Normalize would fill the freed range with silence again: a style 0-3 before a
    // silence 4-open becomes 0-open.
    if (!current.IsNamed() && current.end == CDrumPattern::kOpenEnd && m_current > 0)
        m_entries[static_cast<size_t>(m_current) - 1]->end = CDrumPattern::kOpenEnd;
    current.Clear();
    Normalize(true);
    SetCurrent(m_current);
}

bool CDrumStyleAssignments::swapWith(int neighbour)
{
    if (m_current < 0 || neighbour < 0 || neighbour >= GetCount())
        return false;
    CDrumPattern& a = *m_entries[static_cast<size_t>(m_current)];
    CDrumPattern& b = *m_entries[static_cast<size_t>(neighbour)];
    // Only the ranges change hands, so each style takes on the other's length as well as its
    // place.
    std::swap(a.begin, b.begin);
    std::swap(a.end, b.end);
    SortByBegin();
    // Silences are kept at first, so that a silent current entry can still be found by its
    // address.
    Normalize(false);
    // The current entry moves with its style.
    const auto moved =
        std::find_if(m_entries.begin(), m_entries.end(), [&a](const auto& e) { return e.get() == &a; });
    SetCurrent(moved == m_entries.end() ? m_current : static_cast<int>(moved - m_entries.begin()));
    return true;
}

bool CDrumStyleAssignments::SwapWithNext()
{
    return swapWith(m_current < 0 ? -1 : m_current + 1);
}

bool CDrumStyleAssignments::SwapWithPrevious()
{
    return swapWith(m_current - 1);
}

bool CDrumStyleAssignments::LoadPatterns()
{
    for (auto& entry : m_entries) {
        if (entry->IsNamed() && !entry->HasEvents())
            entry->Load(true);
        if (entry->HasEvents())
            return true;
    }
    return false;
}

void CDrumStyleAssignments::SetCurrentBegin(std::uint32_t begin)
{
    if (m_current < 0)
        return;
    CDrumPattern& current = *m_entries[static_cast<size_t>(m_current)];
    current.begin = std::min(begin, CDrumPattern::kOpenEnd);
    current.end = std::max(current.end, current.begin);
    // Two equal begins would make Normalize erase the current entry. Moving 4-7 to begin at 8
    // gives 8-8, and a next entry 8-11 becomes 9-11.
    if (m_current + 1 < GetCount() && m_entries[static_cast<size_t>(m_current) + 1]->begin == current.begin)
        ++m_entries[static_cast<size_t>(m_current) + 1]->begin;
    Normalize(true);
    SetCurrent(m_current);
}

void CDrumStyleAssignments::SetCurrentEnd(std::uint32_t end)
{
    if (m_current < 0)
        return;
    CDrumPattern& current = *m_entries[static_cast<size_t>(m_current)];
    const bool grew = end > current.end;
    current.end = std::min(end, CDrumPattern::kOpenEnd);
    // Otherwise Normalize would cut the longer end back to just before the next entry. A shortened
    // end leaves a gap instead, which becomes silence.
    if (grew && current.end < CDrumPattern::kOpenEnd && m_current + 1 < GetCount())
        m_entries[static_cast<size_t>(m_current) + 1]->begin = current.end + 1;
    Normalize(true);
    SetCurrent(m_current);
}
