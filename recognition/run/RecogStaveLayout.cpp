/*
 * Keeps the grid of a recognized page: the layout owns line groups, and these own stave entries. A
 * line is added first and then its entries, which widen the group's rectangle. The lookups turn a
 * page row into a running number, and EntryAt turns that number into an entry. Running numbers go
 * through all lines in list order and count ossias too, even in lookups that do not return them,
 * so inserting an entry shifts the numbers behind it.
 */
#include "recognition/run/RecogStaveLayout.h"

#include <algorithm>
#include <cstdlib>

std::int32_t TRecogStaveEntry::VerticalPosition(int y) const
{
    const int c = (top + bottom) / 2;
    constexpr std::int32_t kMiddle = 0x800400;
    // Five lines from row 100 to 140 make 2048 units over 40 rows, or 51.2 a row, around the
    // centre 120. Row 100 thus lies 1024 units above the middle, at 0x800800. The factor is a
    // double so that its fraction is kept.
    if (lines >= 2 && bottom != top)
        return std::int32_t(double(lines * 512 - 512) / double(bottom - top) * double(c - y)) + kMiddle;
    // Here the line distance stands for 512 units: at a distance of 12, six rows up make 256
    // units, one staff step. Multiplying before dividing keeps the integer result exact to the
    // unit.
    if (lines < 2 && lineDistance > 0)
        return (c - y) * 512 / lineDistance + kMiddle;
    return (c - y) * 128 + kMiddle;
}

TRecogStaveEntry* TRecogLineGroup::At(int i) const
{
    return i >= 0 && i < Count() ? entries[static_cast<std::size_t>(i)].get() : nullptr;
}

void TRecogLineGroup::Widen(const TRecogStaveEntry& entry)
{
    // The entry is already in the list when this runs, so a size of one means the first. Its
    // rectangle replaces the initial zeros, which would otherwise hold left and top at 0.
    if (entries.size() == 1) {
        left = entry.left, top = entry.top, right = entry.right, bottom = entry.bottom;
        return;
    }
    left = std::min(left, entry.left);
    top = std::min(top, entry.top);
    right = std::max(right, entry.right);
    bottom = std::max(bottom, entry.bottom);
}

TRecogStaveEntry* TRecogLineGroup::AddStaveEntry(std::int16_t l, std::int16_t t, std::int16_t r,
                                                 std::int16_t b, int stave, int ossia, int lines,
                                                 int lineDistance)
{
    return InsertStaveEntry(Count(), l, t, r, b, stave, ossia, lines, lineDistance);
}

TRecogStaveEntry* TRecogLineGroup::InsertStaveEntry(int index, std::int16_t l, std::int16_t t, std::int16_t r,
                                                    std::int16_t b, int stave, int ossia, int lines,
                                                    int lineDistance)
{
    auto entry = std::make_unique<TRecogStaveEntry>();
    entry->left = l, entry->top = t, entry->right = r, entry->bottom = b;
    entry->staveNumber = stave;
    entry->ossia = ossia;
    entry->lines = lines;
    entry->lineDistance = lineDistance;
    entry->group = this;
    TRecogStaveEntry* made = entry.get();
    // An index outside the list is moved to its nearer end. Entries behind the new one keep the
    // staveNumber they were given.
    index = std::clamp(index, 0, Count());
    entries.insert(entries.begin() + index, std::move(entry));
    Widen(*made);
    return made;
}

int TRecogLineGroup::NearestEntry(int y) const
{
    int best = -1, bestDistance = 0;
    for (int i = 0; i < Count(); ++i) {
        const int d = std::abs((entries[std::size_t(i)]->top + entries[std::size_t(i)]->bottom) / 2 - y);
        if (best < 0 || d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

TRecogLineGroup* CRecogStaveLayout::AddLineGroup()
{
    m_lines.push_back(std::make_unique<TRecogLineGroup>());
    return m_lines.back().get();
}

TRecogLineGroup* CRecogStaveLayout::GetLine(int i) const
{
    return i >= 0 && i < GetLineCount() ? m_lines[static_cast<std::size_t>(i)].get() : nullptr;
}

int CRecogStaveLayout::CountEntries() const
{
    int n = 0;
    for (const auto& line : m_lines)
        n += line->Count();
    return n;
}

TRecogStaveEntry* CRecogStaveLayout::EntryAt(int n) const
{
    if (n < 0)
        return nullptr;
    for (const auto& line : m_lines) {
        // With lines of two and three entries, n = 3 passes the first line, becomes 1 and names
        // the second entry of the second line.
        if (n < line->Count())
            return line->At(n);
        n -= line->Count();
    }
    return nullptr;
}

int CRecogStaveLayout::NearestStaveNumber(int y) const
{
    // Without entries this gives 0, where NearestEntry gives -1; EntryAt returns null for that 0.
    int best = 0, bestDistance = -1, n = 0;
    for (const auto& line : m_lines)
        for (const auto& entry : line->entries) {
            const int d = std::abs((entry->top + entry->bottom) / 2 - y);
            if (bestDistance < 0 || d < bestDistance)
                best = n, bestDistance = d;
            ++n;
        }
    return best;
}

int CRecogStaveLayout::StaveNumberBelow(int y) const
{
    int n = 0;
    for (const auto& line : m_lines)
        for (const auto& entry : line->entries) {
            if (!entry->ossia && entry->bottom > y)
                return n;
            ++n;
        }
    // With no staff below the row the last entry is taken, even an ossia; without entries this is
    // -1.
    return n - 1;
}

int CRecogStaveLayout::StaveNumberOfText(int top, int bottom) const
{
    int n = 0;
    // `above` is the last staff that ends over the text. Say it ends at row 300, the next system's
    // first staff starts at 400 and the text runs from 320 to 340: 20 is less than 60, so the
    // upper staff takes it. At equal distances, or inside one system, the lower staff does.
    int above = -1, aboveBottom = 0;
    const TRecogLineGroup* aboveLine = nullptr;
    for (const auto& line : m_lines)
        for (const auto& entry : line->entries) {
            const int number = n++;
            if (entry->ossia)
                continue;
            if (entry->bottom < top) {
                above = number, aboveBottom = entry->bottom, aboveLine = line.get();
                continue;
            }
            // Between two systems the nearer one takes the text: a line of words under a system is its own.
            if (above >= 0 && aboveLine != line.get() && top - aboveBottom < entry->top - bottom)
                return above;
            return number;
        }
    return above;
}

int CRecogStaveLayout::FirstStaveNumberBelow(int y) const
{
    int n = 0;
    for (const auto& line : m_lines) {
        for (int i = 0; i < line->Count(); ++i) {
            const TRecogStaveEntry& entry = *line->entries[std::size_t(i)];
            // Only a staff that opens its line gives a number. With two lines of two staves, a row
            // between the lines gives 2 and a row between the staves of the first line gives -1.
            // An ossia in first place also leads to -1.
            if (!entry.ossia && entry.top > y)
                return i == 0 ? n : -1;
        }
        n += line->Count();
    }
    return -1;
}
