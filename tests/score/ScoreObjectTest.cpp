/*
 * Checks the base object by itself: tag, selection and highlight state, tag ranks, links by id,
 * and the pairing of score and MIDI sync objects. Highlighting is counted in state shared by all
 * objects, so those tests depend on marks going away with their objects. Links are kept as ids in
 * numbered slots and handed to ResolveLinks when a map is given.
 */
#include "midi/SyncObject.h"
#include "score/ScoreObject.h"
#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"

#include <gtest/gtest.h>
#include <vector>

using vl::makeTag;

namespace {

TEST(CScoreObject, HoldsTheTagWithItsFirstCharacterMostSignificant)
{
    CScoreObject score(makeTag("scor"), 1);
    EXPECT_EQ(score.GetTag(), 0x73636F72u);
    EXPECT_EQ(vl::tagText(score.GetTag()), "scor");
    EXPECT_FALSE(score.IsSelected());
    score.Select();
    // Selecting does not change the shown state. UpdateShownSelected brings it into line and
    // returns the new shown state, not whether it changed: the second call returns false although
    // the state has just changed.
    EXPECT_FALSE(score.IsShownSelected());
    EXPECT_TRUE(score.UpdateShownSelected());
    score.Deselect();
    EXPECT_FALSE(score.UpdateShownSelected());
    score.Highlight();
    EXPECT_TRUE(score.IsHighlighted());
}

// The count of marked objects follows the marks: a second mark or a second clearing changes nothing, and a
// marked object that goes takes its mark with it. The only marked object is known while it is the one
// marked last.
TEST(CScoreObject, CountsTheMarkedObjects)
{
    // The test above leaves its score highlighted and relies on the destructor to take the mark
    // back.
    ASSERT_EQ(CScoreObject::HighlightedCount(), 0) << "a mark outlived its test";
    {
        CScoreObject kept(makeTag("meas"), 1), cleared(makeTag("meas"), 2);
        kept.Highlight();
        EXPECT_EQ(CScoreObject::SoleHighlighted(), &kept);
        kept.Highlight();
        cleared.Highlight();
        EXPECT_EQ(CScoreObject::HighlightedCount(), 2);
        EXPECT_EQ(CScoreObject::SoleHighlighted(), nullptr);
        cleared.Unhighlight();
        cleared.Unhighlight();
        EXPECT_FALSE(cleared.IsHighlighted());
        EXPECT_EQ(CScoreObject::HighlightedCount(), 1);
        // The last one marked lost its mark: the one left is not known until it is marked again.
        EXPECT_EQ(CScoreObject::SoleHighlighted(), nullptr);
        kept.Highlight();
        EXPECT_EQ(CScoreObject::SoleHighlighted(), &kept);
        {
            // This object is the last one marked when it goes, so the count falls back to 1 while
            // SoleHighlighted does not return to kept.
            CScoreObject gone(makeTag("meas"), 3);
            gone.Highlight();
        }
        EXPECT_EQ(CScoreObject::HighlightedCount(), 1);
        EXPECT_EQ(CScoreObject::SoleHighlighted(), nullptr);
    }
    EXPECT_EQ(CScoreObject::HighlightedCount(), 0);
}

TEST(CScoreObject, TagRanks)
{
    struct Case {
        const char* tag;
        int rank;
    };
    // The tag "xxxx" shares rank 77 with "temk" and "pdv~", so "lpv~" with 78 sorts behind all
    // three.
    const Case cases[] = {{"scor", 0}, {"stem", 7}, {"tstm", 7}, {"note", 9}, {"tnot", 9}, {"acc]", 37},
                          {"al8~", 42}, {"tre-", 74}, {"tre~", 75}, {"pdv~", 77}, {"lpv~", 78}, {"temk", 77},
                          {"xxxx", 77}};
    for (const auto& c : cases)
        EXPECT_EQ(GetTagRank(makeTag(*reinterpret_cast<const char(*)[5]>(c.tag))), c.rank) << c.tag;
}

// Notes the id of each object handed to it, so a test can compare the order of the calls.
class CLinkRecorder : public CScoreObject
{
public:
    using CScoreObject::CScoreObject;
    void ResolveLinks(CScoreObject* object) override { m_seen.push_back(object->GetId()); }
    std::vector<std::uint32_t> m_seen;
};

// Slot 0 holds 12, slot 1 holds 99, and slot 2 is a list of 11, 0 and 10. The ids 99 and 0 are not
// in the map and cause no call, which leaves 12, 11, 10. The unresolved 99 stays in its slot, and
// asking for slot 5 answers false.
TEST(CScoreObject, ResolvesPendingIdsInListOrderAndPassesOverUnknownOnes)
{
    CScoreObject a(makeTag("meas"), 10), b(makeTag("staf"), 11), c(makeTag("syst"), 12);
    vl::ScoreIdMap map{{10, &a}, {11, &b}, {12, &c}};
    CLinkRecorder recorder(makeTag("slu-"), 1);
    recorder.SetLinkId0(12);
    recorder.SetLinkId1(99);
    recorder.AddLinkId2(11);
    recorder.AddLinkId2(0);
    recorder.AddLinkId2(10);
    recorder.ResolvePendingLinks(map);
    EXPECT_EQ(recorder.m_seen, (std::vector<std::uint32_t>{12, 11, 10}));
    EXPECT_TRUE(recorder.HasLinkId(1, 99));
    EXPECT_FALSE(recorder.HasLinkId(5, 99));
}

// The object lives on the stack, so this works only because the list does not delete what it
// holds.
TEST(CScoreObject, AppendsItselfToAList)
{
    CScoreObject a(makeTag("meas"), 1);
    CScoreObjectList list;
    a.AppendToList(list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), &a);
}

TEST(CScoreSyncObject, LinkingReplacesAnEarlierPeerAndDestructionUnlinks)
{
    CScoreSyncObject score;
    CMidiSyncObject first, second;
    score.LinkPeer(&first);
    EXPECT_EQ(first.GetPeer(), &score);
    score.LinkPeer(&second);
    EXPECT_EQ(first.GetPeer(), nullptr);
    EXPECT_EQ(second.GetPeer(), &score);
    {
        CScoreSyncObject other;
        // Linking from the MIDI side must also release the old partner: score loses second as soon
        // as second takes other.
        second.LinkPeer(&other);
        EXPECT_EQ(score.GetPeer(), nullptr);
        EXPECT_EQ(other.GetPeer(), &second);
    }
    EXPECT_EQ(second.GetPeer(), nullptr);
    // Made with new so that the MIDI side can be destroyed first; the blocks above destroy the
    // score side first.
    auto* midi = new CMidiSyncObject;
    score.LinkPeer(midi);
    delete midi;
    EXPECT_EQ(score.GetPeer(), nullptr);
}

} // namespace
