#include "platform/core/RarelySet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Lists
{
    std::vector<int> first;
    std::vector<int> second{7};
};

// A group never set reads the defaults, shared by every holder; the first edit gives the holder a group of
// its own, at the defaults, and the other holders still read the defaults.
TEST(RarelySet, ReadsTheDefaultsUntilFirstEdited)
{
    vl::RarelySet<Lists> edited;
    const vl::RarelySet<Lists> untouched;
    EXPECT_EQ(&edited.get(), &untouched.get());
    EXPECT_EQ(untouched.get().second, std::vector<int>{7});
    edited.edit().first.push_back(3);
    EXPECT_NE(&edited.get(), &untouched.get());
    EXPECT_EQ(edited.get().first, std::vector<int>{3});
    EXPECT_EQ(edited.get().second, std::vector<int>{7});
    EXPECT_TRUE(untouched.get().first.empty());
    edited.edit().first.push_back(4);
    EXPECT_EQ(edited.get().first, (std::vector<int>{3, 4}));
}

} // namespace
