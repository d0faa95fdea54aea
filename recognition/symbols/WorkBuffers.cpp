/*
 * Cuts one zeroed block of 16-bit words into consecutive work buffers and seeds the first two
 * words of the lists in them. Allocate comes first; until it succeeds the pointers are null, and
 * the reset methods pass over null buffers.
 */
#include "recognition/symbols/WorkBuffers.h"

#include <algorithm>
#include <new>

bool CSymbolWorkBuffers::Allocate(int pageWidth, int pageHeight)
{
    // The floor of 1 gives an empty page profiles of four words; a 2000 by 3000 page gives 12000.
    m_profileWords = 4 * std::max({pageWidth, pageHeight, 1});
    // Buffer 8: one 1024-word list per stave (100); buffer 9: one more.
    const int sizes[10] = {kListWords,     kListWords, kListWords, kListWords, m_profileWords,
                           m_profileWords, kListWords, kListWords, 102400,     103424};
    int total = 0;
    for (const int size : sizes)
        total += size;
    m_memory.reset(new (std::nothrow) std::int16_t[std::size_t(total)]());
    if (!m_memory) {
        std::fill(std::begin(m_pointers), std::end(m_pointers), nullptr);
        return false;
    }
    std::int16_t* at = m_memory.get();
    for (int k = 0; k < 10; ++k) {
        m_pointers[k] = at;
        at += sizes[k];
    }
    m_pointers[10] = nullptr;
    for (int s = 0; s < 100; ++s)
        m_pointers[8][s * kStaveListWords] = 4;
    for (int s = 0; s < 101; ++s)
        m_pointers[9][s * kStaveListWords] = 4;
    ClearLists();
    // ClearLists stops at list 3, so these two are seeded here; their other words are zero from
    // the allocation.
    ResetList(6);
    ResetList(7);
    return true;
}

void CSymbolWorkBuffers::ClearLists()
{
    for (int k = 0; k < 4; ++k) {
        if (!m_pointers[k])
            continue;
        std::fill(m_pointers[k], m_pointers[k] + kListWords, std::int16_t(0));
        ResetList(k);
    }
}

void CSymbolWorkBuffers::ResetList(int k, int start)
{
    if (k < 0 || k >= 10 || !m_pointers[k])
        return;
    m_pointers[k][0] = std::int16_t(start);
    m_pointers[k][1] = std::int16_t(start);
}
