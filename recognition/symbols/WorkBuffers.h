#pragma once
// The ten work buffers of the symbol stage, owned by one stage run: six short lists (0 to 3, 6 and 7),
// two profiles as long as four times the page's larger side (4 and 5), and the two per-stave lists of
// 8 and 9.

#include <cstdint>
#include <memory>

class CSymbolWorkBuffers
{
public:
    static constexpr int kListWords = 1004;
    static constexpr int kStaveListWords = 1024;
    // False when memory runs out (nothing is kept then).
    bool Allocate(int pageWidth, int pageHeight);
    std::int16_t* const* Data() const { return m_pointers; }
    std::int16_t* Buffer(int k) const { return m_pointers[k]; }
    int ProfileWords() const { return m_profileWords; }
    // Zeroes lists 0 to 3 and sets their words 0 and 1 to 4.
    void ClearLists();
    // Sets words 0 and 1 of one list.
    void ResetList(int k, int start = 4);

private:
    std::unique_ptr<std::int16_t[]> m_memory;
    std::int16_t* m_pointers[11] = {};
    int m_profileWords = 0;
};
