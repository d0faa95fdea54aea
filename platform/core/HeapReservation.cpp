#include "platform/core/HeapReservation.h"

#include <fcntl.h>
#include <linux/mman.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace vl {
namespace {

constexpr std::uintptr_t kHeapHugePage = std::uintptr_t{2} << 20;
// Blocks of this size come from the calling thread's heap once a freed one of the same size has raised
// the C library's sliding mapping threshold; several fit in one heap of a thread's arena (64 MiB).
constexpr std::size_t kHeapBlock = (std::size_t{8} << 20) - (std::size_t{64} << 10);
constexpr std::size_t kHeapMostBytes = std::size_t{1} << 30;
// The block kept at the heap's free top while the reservation lives, larger than any cached block size
// so that freeing it merges at once with the free space around it.
constexpr std::size_t kHeapPinBytes = 4096;
// The library's bookkeeping between two blocks taken one after the other.
constexpr std::uintptr_t kHeapBlockGap = 64;
// /proc/self/maps is read up to this many bytes.
constexpr std::size_t kHeapMostMapsBytes = std::size_t{16} << 20;

struct HeapSpan
{
    std::uintptr_t begin;
    std::uintptr_t end;
    // The place of the span's last block among the blocks in the order they were taken.
    std::size_t taken = 0;
};

// The blocks' address ranges, neighbours joined: the heap grown in one piece advises as one piece.
std::vector<HeapSpan> heapSpansOf(const std::vector<void*>& taken)
{
    std::vector<void*> blocks = taken;
    std::sort(blocks.begin(), blocks.end());
    std::vector<HeapSpan> spans;
    for (void* block : blocks) {
        const auto begin = reinterpret_cast<std::uintptr_t>(block);
        if (!spans.empty() && begin <= spans.back().end + kHeapBlockGap)
            spans.back().end = begin + kHeapBlock;
        else
            spans.push_back({begin, begin + kHeapBlock});
    }
    for (HeapSpan& span : spans)
        for (std::size_t i = 0; i < taken.size(); ++i)
            if (const auto at = reinterpret_cast<std::uintptr_t>(taken[i]); at >= span.begin && at < span.end)
                span.taken = i;
    return spans;
}

// The start of the mapping that holds `address`, or `address` itself when none is listed. It is read
// without the heap, as the blocks' advice is given.
std::uintptr_t mappingStartOf(std::uintptr_t address)
{
    const int file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return address;
    std::array<char, 4096> buffer;
    std::array<std::uintptr_t, 2> range{}; // the line's first address, then its end
    std::size_t field = 0;                 // 0 or 1 while reading them, 2 for the rest of the line
    std::uintptr_t start = address;
    std::size_t total = 0;
    for (ssize_t got = 0; start == address && total < kHeapMostMapsBytes &&
                          (got = ::read(file, buffer.data(), buffer.size())) > 0;
         total += static_cast<std::size_t>(got))
        for (const char c : std::span(buffer.data(), static_cast<std::size_t>(got))) {
            if (c == '\n') {
                if (range[0] <= address && address < range[1]) {
                    start = range[0];
                    break;
                }
                range = {};
                field = 0;
            } else if (field < 2 && std::isxdigit(static_cast<unsigned char>(c))) {
                range[field] = range[field] * 16 +
                               static_cast<std::uintptr_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            } else if (field < 2) {
                ++field;
            }
        }
    ::close(file);
    return start;
}

// Advises huge pages over the whole huge pages of `span`, from the huge page it starts in when its mapping
// holds all of that page: a worker's arena starts its heap there, with the library's bookkeeping, and its
// 512 small pages faulted in one by one cost several times one huge page. Returns the advised range (empty
// when the advice was refused).
HeapSpan adviseHugePages(const HeapSpan& span)
{
    const std::uintptr_t down = span.begin & ~(kHeapHugePage - 1);
    const std::uintptr_t first =
        mappingStartOf(span.begin) <= down ? down : (span.begin + kHeapHugePage - 1) & ~(kHeapHugePage - 1);
    const std::uintptr_t last = span.end & ~(kHeapHugePage - 1);
    if (last <= first || ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0)
        return {};
    return {first, last, span.taken};
}

// Faults in the huge pages of `spans` for the document's building, span by span until asked to stop. This
// changes nothing memory holds: a page already there, with the library's bookkeeping or the document's
// first objects, keeps it, and one not yet there reads as zeros either way. Each fault of fresh memory
// waits on the host, so the faults are taken here, on another processor, while the building goes on.
void prepareHugePages(const std::stop_token& stop, const std::vector<HeapSpan>& spans)
{
    for (const HeapSpan& span : spans)
        for (std::uintptr_t page = span.begin; page < span.end && !stop.stop_requested();
             page += kHeapHugePage)
            ::madvise(reinterpret_cast<void*>(page), kHeapHugePage, MADV_POPULATE_WRITE);
}

} // namespace

HeapReservation::HeapReservation(std::size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer's allocator keeps no heap of the C library's to grow.
    bytes = 0;
#endif
    bytes = std::min(bytes, kHeapMostBytes);
    if (bytes < kHeapHugePage)
        return;
    // No allocator setting is changed: options set by mallopt would stay fixed for the whole process and
    // every thread. The library moves its own threshold up when a large mapped block is freed.
    void* volatile probe = std::malloc(kHeapBlock);
    std::free(probe);
    // Blocks taken one after another come from the top of the calling thread's heap (the main heap, or
    // the arena of a worker), growing it. The lists are made first: a list made while the blocks are held
    // would lie above them and keep the heap from trimming.
    std::vector<void*> blocks;
    blocks.reserve(bytes / kHeapBlock + 1);
    std::vector<HeapSpan> advised;
    advised.reserve(blocks.capacity());
    for (std::size_t taken = 0; taken < bytes; taken += kHeapBlock) {
        void* block = std::malloc(kHeapBlock);
        if (!block)
            break;
        blocks.push_back(block);
    }
    if (blocks.empty())
        return;
    // Advice changes no memory's contents, whoever allocates it later.
    for (const HeapSpan& span : heapSpansOf(blocks))
        if (const HeapSpan range = adviseHugePages(span); range.end > range.begin) {
            advised.push_back(range);
            m_advised += range.end - range.begin;
        }
    // The building takes the heap grown last first (the pin's, then the one before it).
    std::sort(advised.begin(), advised.end(),
              [](const HeapSpan& a, const HeapSpan& b) { return a.taken > b.taken; });
    // The last block shrinks in place to a small one that keeps the others, freed, from joining the free
    // top, which the library would give back to the system beyond its trimming threshold.
    void* pin = std::realloc(blocks.back(), kHeapPinBytes);
    m_pin = pin ? pin : blocks.back();
    blocks.pop_back();
    for (void* block : blocks)
        std::free(block);
    // The library wrote each block's bounds before the advice, faulting in small pages there, and a huge
    // page that holds small pages is faulted in 4 KiB at a time. The freed blocks have joined into free
    // blocks whose insides the library no longer reads: trimmed, under the library's own lock, a bound's
    // huge page gives its small pages and their table back, and its next fault takes it whole.
    ::malloc_trim(0);
    // The building thread starts at once; the memory is readied beside it. Without a thread to spare the
    // advice stays, and the building faults the memory in itself.
    if (advised.empty())
        return;
    try {
        m_populating = std::jthread(prepareHugePages, std::move(advised));
    } catch (const std::system_error&) {
    }
}

HeapReservation::~HeapReservation()
{
    if (m_populating.joinable()) {
        m_populating.request_stop();
        m_populating.join();
    }
    // The free space left around the pin joins the top, and the library trims what the document did
    // not use as it always does.
    std::free(m_pin);
}

} // namespace vl
