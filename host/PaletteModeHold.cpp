/*
 * Changes bits of the mode word for a scope, with the word's lock held until after the destructor
 * body has restored them.
 */
#include "host/PaletteModeHold.h"

#include "host/PaletteModeWord.h"

CPaletteModeHold::CPaletteModeHold(std::uint32_t clear, std::uint32_t set)
    : m_lock(CPaletteModeWord::Instance().m_hold), m_set(set)
{
    std::atomic<std::uint32_t>& word = CPaletteModeWord::Instance().m_word;
    // Only bits that were on are remembered: word 0x10 with clear 0x30 gives m_cleared 0x10, so
    // 0x20 stays off afterwards.
    m_cleared = word.load() & clear;
    word.store((word.load() & ~m_cleared) | set);
}

CPaletteModeHold::~CPaletteModeHold()
{
    std::atomic<std::uint32_t>& word = CPaletteModeWord::Instance().m_word;
    word.store((word.load() & ~m_set) | m_cleared);
}
