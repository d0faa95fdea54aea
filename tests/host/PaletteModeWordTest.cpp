// The palette's mode word: a hold changes it for its scope and puts back only what it changed, and holds
// from several threads at once never interleave.
#include "host/PaletteModeHold.h"
#include "host/PaletteModeWord.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kExclusive = 0x30BF58, kInsert = 0x10;

// The word as it was before the test, given back at its end.
struct SavedWord
{
    std::uint32_t word = CPaletteModeWord::Instance().Get();
    ~SavedWord() { CPaletteModeWord::Instance().Set(0xFFFFFFFFu, word); }
};

} // namespace

TEST(CPaletteModeHold, ChangesTheWordForItsScope)
{
    const SavedWord saved;
    CPaletteModeWord& word = CPaletteModeWord::Instance();
    struct Case
    {
        std::uint32_t before, during;
    } cases[] = {
        {0x8000 | 0x4, 0x10 | 0x4},  // nudge off, insert on; the cursor bit stays
        {0x10, 0x10},                // insert stays on
        {0x200000 | 0x1000000, 0x10 | 0x1000000},
        {0, 0x10},
    };
    for (const Case& c : cases) {
        word.Set(0xFFFFFFFFu, c.before);
        {
            const CPaletteModeHold hold(kExclusive, kInsert);
            EXPECT_EQ(word.Get(), c.during) << std::hex << c.before;
        }
        EXPECT_EQ(word.Get(), c.before) << std::hex << c.before;
    }
}

// Four threads committing at once, each holding the word many times over.
TEST(CPaletteModeHold, ThreadsLeaveTheWordAsItWas)
{
    const SavedWord saved;
    CPaletteModeWord& word = CPaletteModeWord::Instance();
    word.Set(0xFFFFFFFFu, 0x8000 | 0x4);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&word, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                const CPaletteModeHold hold(kExclusive, kInsert);
                wrong[std::size_t(t)] += word.Get() != (0x10 | 0x4);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(word.Get(), 0x8000u | 0x4u);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t << " saw another's hold";
}
