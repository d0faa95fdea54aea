#include "platform/core/BlockPool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

bool blockPoolAligned(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

} // namespace

// Blocks of any size are apart, aligned for any object and writable whole; a freed block is handed out
// again before new memory is taken.
TEST(BlockPool, BlocksAreApartAlignedAndReusedOnceFreed)
{
    for (const std::size_t size : {std::size_t{1}, std::size_t{24}, std::size_t{136}, std::size_t{4000}}) {
        SCOPED_TRACE(size);
        vl::BlockPool pool(size);
        EXPECT_GE(pool.blockSize(), size);
        std::vector<void*> blocks;
        for (int i = 0; i < 3000; ++i) {
            void* block = pool.Allocate();
            ASSERT_TRUE(blockPoolAligned(block));
            std::memset(block, i & 0xFF, size);
            blocks.push_back(block);
        }
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        for (int i = 0; i < 3000; ++i)
            EXPECT_EQ(static_cast<unsigned char*>(blocks[static_cast<std::size_t>(i)])[size - 1], i & 0xFF);
#if !defined(__SANITIZE_ADDRESS__)
        const std::size_t chunks = pool.chunkCount();
        EXPECT_GE(chunks, 1u);
        pool.Free(blocks[7]);
        pool.Free(blocks[9]);
        EXPECT_EQ(pool.Allocate(), blocks[9]);
        EXPECT_EQ(pool.Allocate(), blocks[7]);
        EXPECT_EQ(pool.chunkCount(), chunks);
#endif
        for (void* block : blocks)
            pool.Free(block);
    }
}

// Blocks given back in any order while one is still out are handed out again latest first; once every
// block is back, the pool hands out its chunks again from the first block on, in the order of the first
// round, and takes no new memory.
TEST(BlockPool, EmptiedPoolHandsOutItsChunksInOrderAgain)
{
#if !defined(__SANITIZE_ADDRESS__)
    vl::BlockPool pool(200);
    std::vector<void*> first;
    for (int i = 0; i < 1000; ++i)
        first.push_back(pool.Allocate());
    const std::size_t chunks = pool.chunkCount();
    ASSERT_GT(chunks, 1u);
    // Freed as a closed score's objects are: in an order of their own.
    for (std::size_t i = 0; i < first.size(); i += 2)
        pool.Free(first[i]);
    for (std::size_t i = first.size() - 1; i > 1; i -= 2)
        pool.Free(first[i]);
    EXPECT_EQ(pool.Allocate(), first[3]);
    pool.Free(first[3]);
    pool.Free(first[1]);
    std::vector<void*> second;
    for (std::size_t i = 0; i < first.size(); ++i)
        second.push_back(pool.Allocate());
    EXPECT_EQ(second, first);
    EXPECT_EQ(pool.chunkCount(), chunks);
    for (void* block : second)
        pool.Free(block);
#endif
}

// Threads take and give back blocks of one pool at once without handing one block out twice.
TEST(BlockPool, ThreadsShareOnePool)
{
    vl::BlockPool pool(48);
    constexpr int kThreads = 4;
    constexpr int kBlocks = 2000;
    std::vector<std::vector<void*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pool, &mine = taken[static_cast<std::size_t>(t)]] {
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kBlocks; ++i)
                    mine.push_back(pool.Allocate());
                if (round < 2) {
                    for (void* block : mine)
                        pool.Free(block);
                    mine.clear();
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<void*> all;
    for (const std::vector<void*>& mine : taken)
        all.insert(mine.begin(), mine.end());
    EXPECT_EQ(all.size(), std::size_t{kThreads * kBlocks});
    for (void* block : all)
        pool.Free(block);
}
