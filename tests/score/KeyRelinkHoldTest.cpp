#include "score/KeyRelinkHold.h"

#include "elements/KeySignatureChunk.h"
#include "elements/OpKeySignature.h"
#include "score/Measure.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kRelinkSystems = 6;

// Key signatures put into measures 5, 3 and 1 of a staff without one, walking back as a transposition does.
void putKeysWalkingBack(vl::test::Grid& grid)
{
    for (int system : {5, 3, 1})
        ASSERT_TRUE(COpKeySignatureIns::Apply(grid.at(0, system), grid.nextId++));
}

// Each measure's key signature, and each own signature's neighbours in the chain, as ids (0 for none).
std::vector<std::uint32_t> linksOf(const vl::test::Grid& grid)
{
    const auto id = [](const CKeySignatureChunk* key) { return key ? key->GetId() : 0u; };
    std::vector<std::uint32_t> links;
    for (int system = 0; system < kRelinkSystems; ++system) {
        const CKeySignatureChunk* key = grid.at(0, system)->GetKeySignature();
        links.push_back(id(key));
        if (key && key->IsOwnedBy(grid.at(0, system))) {
            links.push_back(id(key->GetPrevious()));
            links.push_back(id(key->GetNext()));
        }
    }
    return links;
}

} // namespace

// Under a hold the chain waits for the release, which links it as a relink after every signature did.
TEST(KeyRelinkHold, ReleaseLinksTheStaffAsRelinkingAfterEachSignature)
{
    vl::test::Grid unheld(1, kRelinkSystems);
    putKeysWalkingBack(unheld);

    vl::test::Grid held(1, kRelinkSystems);
    vl::KeyRelinkHold hold;
    putKeysWalkingBack(held);
    const CKeySignatureChunk* last = held.at(0, 5)->GetKeySignature();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetPrevious(), nullptr) << "linked before the release";
    EXPECT_EQ(held.at(0, 4)->GetKeySignature(), nullptr) << "measure 4 handed on before the release";
    hold.Release();

    EXPECT_EQ(linksOf(held), linksOf(unheld));
    EXPECT_EQ(held.at(0, 4)->GetKeySignature(), held.at(0, 3)->GetKeySignature());
    EXPECT_EQ(last->GetPrevious(), held.at(0, 3)->GetKeySignature());
}
