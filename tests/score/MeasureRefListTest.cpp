#include "score/MeasureRefList.h"

#include "score/Measure.h"
#include "score/System.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <vector>

// Short lists are searched in place and long ones through a set: either way a measure is listed once, in
// system order, and found and taken out again.
TEST(MeasureRefList, ListsEachMeasureOnceInSystemOrderAtEverySize)
{
    for (int size : {1, 3, 16, 17, 40}) {
        SCOPED_TRACE(size);
        vl::test::Grid grid(1, size + 1);
        vl::MeasureRefList list;
        // Odd systems first, then even ones, so that the list is built out of order.
        std::vector<CMeasure*> added;
        for (int start : {1, 0})
            for (int system = start; system < size; system += 2)
                added.push_back(grid.at(0, system));
        for (CMeasure* measure : added)
            EXPECT_TRUE(list.add(measure));
        EXPECT_FALSE(list.add(added.front())) << "listed twice";
        EXPECT_FALSE(list.add(nullptr));
        ASSERT_EQ(list.measures().size(), static_cast<std::size_t>(size));
        for (int system = 0; system < size; ++system)
            EXPECT_EQ(list.measures()[static_cast<std::size_t>(system)], grid.at(0, system));
        EXPECT_FALSE(list.contains(grid.at(0, size))) << "never added";

        for (int system = 0; system < size; system += 2)
            EXPECT_TRUE(list.remove(grid.at(0, system)));
        EXPECT_FALSE(list.remove(grid.at(0, 0))) << "taken out twice";
        for (int system = 0; system < size; ++system)
            EXPECT_EQ(list.contains(grid.at(0, system)), system % 2 == 1);
        EXPECT_EQ(list.measures().size(), static_cast<std::size_t>(size / 2));
    }
}
