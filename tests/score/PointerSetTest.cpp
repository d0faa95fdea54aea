#include "score/PointerSet.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

// Items put in, taken out from anywhere in a run of collisions and put back agree with an ordered set at
// every step, at sizes below and well past the first table's, and null is never a member.
TEST(PointerSet, AgreesWithAnOrderedSetThroughInsertsAndRemovals)
{
    for (int items : {1, 7, 40, 3000}) {
        SCOPED_TRACE(items);
        std::vector<int> store(static_cast<size_t>(items));
        vl::PointerSet<int> set;
        std::set<const int*> expected;
        const auto agree = [&] {
            ASSERT_EQ(set.size(), expected.size());
            for (const int& item : store)
                ASSERT_EQ(set.contains(&item), expected.count(&item) == 1);
        };
        for (int i = items - 1; i >= 0; --i) {
            EXPECT_TRUE(set.insert(&store[static_cast<size_t>(i)]));
            expected.insert(&store[static_cast<size_t>(i)]);
        }
        EXPECT_FALSE(set.insert(&store.front())) << "listed twice";
        EXPECT_FALSE(set.insert(nullptr));
        EXPECT_FALSE(set.contains(nullptr));
        agree();
        // Every third item goes, then the first half of the rest, then the removed ones come back.
        for (int i = 0; i < items; i += 3) {
            EXPECT_TRUE(set.erase(&store[static_cast<size_t>(i)]));
            expected.erase(&store[static_cast<size_t>(i)]);
        }
        EXPECT_FALSE(set.erase(&store.front())) << "taken out twice";
        agree();
        for (int i = 0; i < items / 2; ++i)
            if (set.erase(&store[static_cast<size_t>(i)]))
                expected.erase(&store[static_cast<size_t>(i)]);
        agree();
        for (int i = 0; i < items; i += 3) {
            EXPECT_TRUE(set.insert(&store[static_cast<size_t>(i)]));
            expected.insert(&store[static_cast<size_t>(i)]);
        }
        agree();
        set.clear();
        EXPECT_TRUE(set.empty());
        EXPECT_FALSE(set.contains(&store.front()));
    }
}
