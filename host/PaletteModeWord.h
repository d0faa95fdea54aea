#pragma once
// The palette's mode word (`CPaletteModeWord`): which editing modes are on, one word for the whole
// program. The palette reads and sets it on the interface thread; a recognition thread changes it for the
// length of its commit through a `CPaletteModeHold`. Holds never interleave: each puts back only what it
// changed, so two at once would leave the word wrong.

#include <atomic>
#include <cstdint>
#include <mutex>

class CPaletteModeWord
{
public:
    static CPaletteModeWord& Instance();

    std::uint32_t Get() const { return m_word.load(); }
    // The bits of `mask` are cleared and `bits` set; waits while a hold is open.
    void Set(std::uint32_t mask, std::uint32_t bits);

private:
    friend class CPaletteModeHold;
    std::atomic<std::uint32_t> m_word{0x10};
    std::mutex m_hold;
};
