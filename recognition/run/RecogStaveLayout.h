#pragma once
// Where the staves of a recognized page lie: one group per line (system) of the page in page order, one
// entry per stave with its rectangle in page pixels (top = top line, bottom = bottom line). The page
// result addresses its grid through it while the page is recognized.

#include <cstdint>
#include <memory>
#include <vector>

struct TRecogLineGroup;

struct TRecogStaveEntry
{
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t staveNumber = 0;
    std::int32_t ossia = 0;
    std::int32_t lines = 0;
    std::int32_t lineDistance = 0;
    TRecogLineGroup* group = nullptr;

    int Height() const { return bottom - top; }
    // The score's packed vertical position of page row y: 256 units per staff step, 0x800400 on the
    // middle line. A stave without height (or a one-line stave without a line distance) counts a
    // staff step as half of four pixels.
    std::int32_t VerticalPosition(int y) const;
};

struct TRecogLineGroup
{
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::vector<std::unique_ptr<TRecogStaveEntry>> entries;

    int Count() const { return static_cast<int>(entries.size()); }
    TRecogStaveEntry* At(int i) const;
    TRecogStaveEntry* AddStaveEntry(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, int stave,
                                    int ossia, int lines, int lineDistance);
    TRecogStaveEntry* InsertStaveEntry(int index, std::int16_t l, std::int16_t t, std::int16_t r,
                                       std::int16_t b, int stave, int ossia, int lines, int lineDistance);
    // The entry whose centre lies nearest to y (the first of equals); -1 without entries.
    int NearestEntry(int y) const;

private:
    void Widen(const TRecogStaveEntry& entry);
};

class CRecogStaveLayout
{
public:
    TRecogLineGroup* AddLineGroup();
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    TRecogLineGroup* GetLine(int i) const;
    int CountEntries() const;
    // The n-th entry over all lines; null beyond the last.
    TRecogStaveEntry* EntryAt(int n) const;
    // Entry numbers over all lines.
    int NearestStaveNumber(int y) const;
    int StaveNumberBelow(int y) const;
    int FirstStaveNumberBelow(int y) const;
    // The staff (no ossia) a text from top to bottom belongs to: within a system the first staff below
    // it (or the one it stands on); between systems the nearer system's staff, so that a line of words
    // under a system goes with its last staff, not with the next system.
    int StaveNumberOfText(int top, int bottom) const;

private:
    std::vector<std::unique_ptr<TRecogLineGroup>> m_lines;
};
