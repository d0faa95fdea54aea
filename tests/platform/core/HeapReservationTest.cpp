#include "platform/core/HeapReservation.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The VmFlags line of the mapping in /proc/self/smaps that holds `address` (empty when none does).
std::string mappingFlags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-' && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' '))
            inside = begin <= at && at < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

// The address range of the mapping in /proc/self/maps that holds `address` (empty when none does).
std::pair<std::uintptr_t, std::uintptr_t> mappingRange(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && begin <= at && at < end)
            return {begin, end};
    }
    return {};
}

// Huge pages are there to ask for where the kernel offers them; a sanitizer's allocator keeps no brk heap.
bool heapReservationExpectsAdvice()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
#endif
}

// Whether the C library maps a block of `bytes` alone rather than taking it from its heap.
bool heapReservationMapsAlone(std::size_t bytes)
{
    const std::size_t mapped = mallinfo2().hblks;
    void* volatile block = std::malloc(bytes);
    const bool alone = mallinfo2().hblks > mapped;
    std::free(block);
    return alone;
}

// What a document built under a reservation leaves: its blocks, and whether the last one lies where the
// huge-page advice went.
struct HeapReservationBuilt
{
    std::vector<std::unique_ptr<int[]>> blocks;
    std::size_t advised = 0;
    std::string flags;
    std::uintptr_t grownEnd = 0;
};

void buildUnderHeapReservation(HeapReservationBuilt& built)
{
    const vl::HeapReservation room(std::size_t{64} << 20);
    built.grownEnd = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    for (int i = 0; i < 100000; ++i) {
        built.blocks.push_back(std::make_unique<int[]>(static_cast<std::size_t>(8 + i % 40)));
        built.blocks.back()[0] = i;
    }
    built.advised = room.advisedBytes();
    built.flags = mappingFlags(built.blocks.back().get());
}

} // namespace

// Blocks made and freed under the reservation are ordinary blocks; the heap of the thread that made the
// reservation, the main heap or a worker's arena, grew with the huge-page advice.
TEST(HeapReservation, GrowsTheHeapOfItsThreadWithHugePageAdvice)
{
    for (const bool onWorker : {false, true}) {
        HeapReservationBuilt built;
        if (onWorker)
            std::thread([&built] { buildUnderHeapReservation(built); }).join();
        else
            buildUnderHeapReservation(built);
        if (heapReservationExpectsAdvice()) {
            EXPECT_GE(built.advised, std::size_t{56} << 20) << onWorker;
            EXPECT_NE(built.flags.find(" hg"), std::string::npos) << built.flags;
        } else {
            EXPECT_EQ(built.advised, 0u);
        }
        // What the blocks did not use of the main heap goes back to the system when the reservation ends.
        if (heapReservationExpectsAdvice() && !onWorker) {
            EXPECT_LT(reinterpret_cast<std::uintptr_t>(::sbrk(0)), built.grownEnd - (std::size_t{16} << 20));
        }
        for (int i = 0; i < 100000; ++i)
            EXPECT_EQ(built.blocks[static_cast<std::size_t>(i)][0], i);
    }
    if (heapReservationExpectsAdvice()) {
        // The library's threshold for mapping blocks alone was raised, not fixed: it still moves.
        EXPECT_FALSE(heapReservationMapsAlone(std::size_t{4} << 20));
        heapReservationMapsAlone(std::size_t{24} << 20);
        EXPECT_FALSE(heapReservationMapsAlone(std::size_t{24} << 20));
    }
    // Tiny requests ask for nothing.
    EXPECT_EQ(vl::HeapReservation(4096).advisedBytes(), 0u);
}

// The library writes at the bounds of the blocks the reservation takes before their huge-page advice, and
// a huge page that holds small pages is faulted in a small page at a time. When the reservation is made,
// no huge page inside a worker's heap, past the first with the library's bookkeeping, is partly there: each
// is either not faulted in yet or faulted in whole.
TEST(HeapReservation, LeavesNoHugePagePartlyFaultedIn)
{
    if (!heapReservationExpectsAdvice())
        GTEST_SKIP() << "no huge pages to ask for";
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    constexpr std::size_t kSmallPerHuge = kHuge / 4096;
    std::vector<std::size_t> partly;
    std::thread([&partly] {
        const vl::HeapReservation room(std::size_t{64} << 20);
        const auto probe = std::make_unique<char[]>(64);
        const auto [begin, end] = mappingRange(probe.get());
        std::vector<unsigned char> resident(kSmallPerHuge);
        for (std::uintptr_t page = (begin + kHuge) & ~(kHuge - 1); page + kHuge <= end; page += kHuge)
            if (::mincore(reinterpret_cast<void*>(page), kHuge, resident.data()) == 0) {
                const auto there = static_cast<std::size_t>(
                    std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
                if (there != 0 && there != kSmallPerHuge)
                    partly.push_back(there);
            }
    }).join();
    EXPECT_TRUE(partly.empty()) << partly.size() << " huge pages partly there, the first with "
                                << (partly.empty() ? 0 : partly.front()) << " small pages";
}
