/*
 * Owns the program's single mode word; Set must not be called by a thread that has a hold open, as
 * the mutex is not recursive.
 */
#include "host/PaletteModeWord.h"

CPaletteModeWord& CPaletteModeWord::Instance()
{
    static CPaletteModeWord word;
    return word;
}

void CPaletteModeWord::Set(std::uint32_t mask, std::uint32_t bits)
{
    const std::lock_guard<std::mutex> lock(m_hold);
    m_word.store((m_word.load() & ~mask) | bits);
}
