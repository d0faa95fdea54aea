#include "score/LinkIdLists.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<std::uint32_t> ids(const vl::LinkIdLists& lists, int list)
{
    auto span = lists.get(list);
    return {span.begin(), span.end()};
}

TEST(LinkIdLists, KeepsEachListInOrderWhileTheyGrowPastTheInlineRoom)
{
    vl::LinkIdLists lists;
    EXPECT_TRUE(lists.get(0).empty());
    lists.append(0, 5); // no lists yet: ignored
    lists.reset(3);
    lists.assign(0, 1, 0);
    lists.assign(1, 2, 0);
    lists.set(0, 0, 10);
    lists.set(1, 1, 21);
    lists.set(1, 2, 99); // past the list's end: ignored
    for (std::uint32_t id = 30; id < 36; ++id)
        lists.append(2, id);
    lists.assign(0, 3, 7); // grows a list in front of others
    EXPECT_EQ(ids(lists, 0), (std::vector<std::uint32_t>{7, 7, 7}));
    EXPECT_EQ(ids(lists, 1), (std::vector<std::uint32_t>{0, 21}));
    EXPECT_EQ(ids(lists, 2), (std::vector<std::uint32_t>{30, 31, 32, 33, 34, 35}));
    lists.assign(2, 0, 0);
    lists.append(1, 22);
    EXPECT_EQ(ids(lists, 1), (std::vector<std::uint32_t>{0, 21, 22}));
    EXPECT_TRUE(lists.get(2).empty());
    EXPECT_TRUE(lists.get(3).empty());
    lists.reset(3);
    EXPECT_TRUE(lists.get(1).empty());
    lists.append(1, 4);
    EXPECT_EQ(ids(lists, 1), (std::vector<std::uint32_t>{4}));
}

// Ids put in front of other lists while all still fit inline move those lists' ids along, in order.
TEST(LinkIdLists, InsertsInFrontOfOtherListsWithinTheInlineRoom)
{
    vl::LinkIdLists lists;
    lists.reset(3);
    lists.append(2, 30);
    lists.append(1, 20);
    lists.append(0, 10);
    lists.assign(1, 2, 21);
    lists.append(0, 11);
    EXPECT_EQ(ids(lists, 0), (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(ids(lists, 1), (std::vector<std::uint32_t>{21, 21}));
    EXPECT_EQ(ids(lists, 2), (std::vector<std::uint32_t>{30}));
    lists.assign(0, 0, 0);
    EXPECT_TRUE(lists.get(0).empty());
    EXPECT_EQ(ids(lists, 2), (std::vector<std::uint32_t>{30}));
}

} // namespace
