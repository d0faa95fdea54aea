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

// A whole record's ids go in at once, in front of another list or at the end, inline or past the room.
TEST(LinkIdLists, AppendsARunOfIdsInOneStep)
{
    const struct
    {
        int list;
        std::vector<std::uint32_t> run;
        std::vector<std::uint32_t> first, second, third;
    } cases[] = {
        {1, {21, 22}, {10}, {20, 21, 22}, {30}},
        {1, {21, 22, 23, 24, 25, 26, 27}, {10}, {20, 21, 22, 23, 24, 25, 26, 27}, {30}},
        {2, {31, 32, 33, 34, 35, 36}, {10}, {20}, {30, 31, 32, 33, 34, 35, 36}},
        {0, {}, {10}, {20}, {30}},
        {3, {99}, {10}, {20}, {30}}, // no such list: ignored
    };
    for (const auto& c : cases) {
        vl::LinkIdLists lists;
        lists.reset(3);
        lists.append(0, 10);
        lists.append(1, 20);
        lists.append(2, 30);
        lists.appendAll(c.list, c.run);
        EXPECT_EQ(ids(lists, 0), c.first) << c.list << ' ' << c.run.size();
        EXPECT_EQ(ids(lists, 1), c.second) << c.list << ' ' << c.run.size();
        EXPECT_EQ(ids(lists, 2), c.third) << c.list << ' ' << c.run.size();
    }
}

// A copy holds its own ids, inline or past the room, and changing either set leaves the other as it was;
// ids put in front of a list that lives past the room move the ones after it along.
TEST(LinkIdLists, CopiesHoldTheirOwnIds)
{
    for (const std::uint32_t count : {2u, 9u}) {
        vl::LinkIdLists lists;
        lists.reset(2);
        lists.append(1, 50);
        for (std::uint32_t id = 0; id < count; ++id)
            lists.append(0, 10 + id);
        vl::LinkIdLists copy(lists);
        lists.assign(0, 1, 7);
        std::vector<std::uint32_t> run;
        for (std::uint32_t id = 0; id < count; ++id)
            run.push_back(10 + id);
        EXPECT_EQ(ids(copy, 0), run) << count;
        EXPECT_EQ(ids(copy, 1), (std::vector<std::uint32_t>{50})) << count;
        copy.assign(0, 12, 3);
        EXPECT_EQ(ids(copy, 0), std::vector<std::uint32_t>(12, 3)) << count;
        EXPECT_EQ(ids(copy, 1), (std::vector<std::uint32_t>{50})) << count;
        lists = copy;
        copy.reset(2);
        EXPECT_EQ(ids(lists, 0), std::vector<std::uint32_t>(12, 3)) << count;
        EXPECT_EQ(ids(lists, 1), (std::vector<std::uint32_t>{50})) << count;
        EXPECT_TRUE(copy.get(0).empty()) << count;
    }
}

} // namespace
