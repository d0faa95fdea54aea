#include "score/ScoreIdMap.h"

#include "score/ScoreObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Ids close together are held in a table, spread ones by hash: either way each id finds its own object,
// ids around and between them find none, and an id stored after the table was made is kept too.
TEST(ScoreIdMap, FindsEveryIdWhetherTheIdsLieTogetherOrSpread)
{
    struct Case
    {
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {
        {{5, 6, 7, 8, 9}},
        {{1, 3, 5, 7, 200}},
        {{10, 4000000000u, 77}},
        {{4294967295u, 4294967294u}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CScoreObject>> objects;
        vl::ScoreIdMap map;
        std::uint32_t first = UINT32_MAX, last = 0;
        for (std::uint32_t id : c.ids) {
            first = std::min(first, id);
            last = std::max(last, id);
        }
        map.reserveRange(first, last, c.ids.size());
        for (std::uint32_t id : c.ids) {
            objects.push_back(std::make_unique<CScoreObject>(0, id));
            map[id] = objects.back().get();
        }
        objects.push_back(std::make_unique<CScoreObject>(0, 2));
        map[2] = objects.back().get();
        for (const auto& object : objects) {
            EXPECT_EQ(map.find(object->GetId()), object.get()) << object->GetId();
            EXPECT_EQ(map.at(object->GetId()), object.get());
        }
        for (std::uint32_t missing : {first - 1, last + 1, 3000000000u, 0u})
            if (std::find(c.ids.begin(), c.ids.end(), missing) == c.ids.end() && missing != 2) {
                EXPECT_EQ(map.find(missing), nullptr) << missing;
                EXPECT_THROW(map.at(missing), std::out_of_range);
            }
        map.reserveRange(1, 1, 1);
        EXPECT_EQ(map.find(c.ids.front()), nullptr);
    }
}

} // namespace
