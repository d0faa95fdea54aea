#include "tests/support/LargestAllocation.h"

#include <atomic>

// Present only when a sanitizer's runtime is linked in.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                          void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace vl::test {
namespace {

std::atomic<int> g_watching{0};
std::atomic<std::size_t> g_largest{0};

void onMalloc(const volatile void*, std::size_t size)
{
    if (g_watching.load(std::memory_order_relaxed) == 0)
        return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void*) {}

// The hooks cannot be removed again, so they are installed once and switched by g_watching.
bool installed()
{
    static const bool done =
        __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return done;
}

} // namespace

LargestAllocation::LargestAllocation()
{
    installed();
    g_largest = 0;
    ++g_watching;
}

LargestAllocation::~LargestAllocation() { --g_watching; }

std::size_t LargestAllocation::bytes() const { return g_largest.load(); }

} // namespace vl::test
