#include "score/OwedList.h"

#include <gtest/gtest.h>

#include <vector>

// Items asked for again and again come back once each, in the order of their first request, however many
// there are and wherever they lie in memory; a null item counts as one too.
TEST(OwedList, GivesEachItemOnceInTheOrderOfItsFirstRequest)
{
    struct Case
    {
        int items;
        int rounds;
    };
    for (const Case c : {Case{3, 2}, Case{40, 3}, Case{5000, 4}}) {
        std::vector<int> store(static_cast<size_t>(c.items));
        vl::OwedList<int> owed;
        std::vector<int*> expected;
        // Backwards first, then strided rounds, so that neither addresses nor the store's order give the
        // expected one.
        for (int i = c.items - 1; i >= 0; --i) {
            owed.add(&store[static_cast<size_t>(i)]);
            expected.push_back(&store[static_cast<size_t>(i)]);
        }
        for (int round = 1; round < c.rounds; ++round)
            for (int i = 0; i < c.items; i += round)
                owed.add(&store[static_cast<size_t>(i)]);
        EXPECT_EQ(owed.firsts(), expected) << c.items << " items";
    }
    int a = 0, b = 0;
    vl::OwedList<int> withNull;
    for (int* item : {&a, static_cast<int*>(nullptr), &b, static_cast<int*>(nullptr), &a})
        withNull.add(item);
    EXPECT_EQ(withNull.firsts(), (std::vector<int*>{&a, nullptr, &b}));
}
