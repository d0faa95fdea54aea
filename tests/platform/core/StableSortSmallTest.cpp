#include "platform/core/StableSortSmall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

// Every length around the insertion limit, with many equal keys, shuffled or already in key order (equal
// keys then stand in no order of their own), gives std::stable_sort's order.
TEST(StableSortSmall, GivesTheOrderOfStableSort)
{
    std::mt19937 random(7);
    for (int length : {0, 1, 2, 3, 4, 7, 15, 16, 17, 40, 200}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::pair<int, int>> items;
            for (int i = 0; i < length; ++i)
                items.emplace_back(static_cast<int>(random() % 4), i);
            if (round % 2 == 1)
                std::sort(items.begin(), items.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
            auto expected = items;
            const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
            std::stable_sort(expected.begin(), expected.end(), byKey);
            vl::stableSortSmall(items.begin(), items.end(), byKey);
            EXPECT_EQ(items, expected) << "length " << length;
        }
    }
}

} // namespace
