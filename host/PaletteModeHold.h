#pragma once
// A change of the palette's mode word for the length of a scope (`CPaletteModeHold`): the bits of `clear`
// that are set are cleared and `set` is set; at the end `set` is cleared and the cleared bits set again.
// One hold is open at a time in the program; the next waits.

#include <cstdint>
#include <mutex>

class CPaletteModeHold
{
public:
    CPaletteModeHold(std::uint32_t clear, std::uint32_t set);
    ~CPaletteModeHold();
    CPaletteModeHold(const CPaletteModeHold&) = delete;
    CPaletteModeHold& operator=(const CPaletteModeHold&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
    std::uint32_t m_cleared = 0;
    std::uint32_t m_set = 0;
};
