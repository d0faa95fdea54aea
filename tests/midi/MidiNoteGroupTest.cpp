/*
 * Checks the links between notes, note groups and measures. A note joins a group from either side,
 * and the group then registers with the note's measure; the registration follows the note when it
 * moves and ends when the group's last note there leaves. Further tests destroy groups, notes and
 * measures in turn and look for leftover pointers, check the order in which a measure keeps its
 * groups and which calls reach them, and ask which of a note's groups act.
 */
#include "midi/MidiNoteGroup.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using vl::test::checkSongLinks;
using vl::test::FakeSongHost;

namespace {

// Records the calls it receives so that tests can compare them. The order key and id are passed
// through, since the key decides both a group's place in a measure and its precedence on a note.
class CTestGroup : public CMidiNoteGroup
{
public:
    CTestGroup(int orderKey, std::uint32_t id) : CMidiNoteGroup(orderKey, id) {}
    void Render(CMidiMeasure* measure) override { rendered.push_back(measure); }
    void OnEventDeleted(CMidiTrackEvent*) override { ++deleted; }
    // Passes the call on to the base class, so recording it does not replace the normal reaction
    // to a changed measure.
    void OnMeasureChanged(CMidiMeasure* measure) override
    {
        changed.push_back(measure);
        CMidiNoteGroup::OnMeasureChanged(measure);
    }

    std::vector<CMidiMeasure*> rendered;
    std::vector<CMidiMeasure*> changed;
    int deleted = 0;
};

struct MidiNoteGroupSong
{
    // Declared before song and therefore destroyed after it, so the song's document pointer stays
    // valid while the song is torn down.
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CMidiTrack* track;

    MidiNoteGroupSong()
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        for (int i = 0; i < 3; ++i)
            part->AppendSystem(true);
        track = part->GetFirstTrack();
    }
    // The one track has a measure per system here, so a system's index also serves as the
    // measure's index.
    CMidiMeasure* measure(int system) const { return track->GetMeasureByIndex(system); }
    CMidiNote* note(int system, int time)
    {
        auto* n = new CMidiNote(song.AllocateObjectId(), 60, 100, time, 10);
        measure(system)->AddEvent(n);
        return n;
    }
};

bool holds(const std::vector<CMidiNoteGroup*>& groups, const CMidiNoteGroup* group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

} // namespace

// The notes are created and joined out of time order, so the sorted result cannot come from the
// order of joining. AddNote on the group and AddGroup on the note make the same link, and a
// repeated call of either returns false and changes nothing.
TEST(CMidiNoteGroup, NotesAndMeasuresJoinAndLeaveOnce)
{
    MidiNoteGroupSong f;
    CTestGroup group(5, 1);
    // A group without notes starts at 0.
    EXPECT_EQ(group.GetStartTime(), 0);
    CMidiNote* second = f.note(0, 200);
    CMidiNote* first = f.note(0, 100);
    CMidiNote* later = f.note(2, 0);
    EXPECT_TRUE(group.AddNote(later));
    EXPECT_TRUE(group.AddNote(first));
    EXPECT_FALSE(group.AddNote(first)); // twice: nothing changes
    EXPECT_EQ(first->GetGroups().size(), 1u);
    EXPECT_TRUE(second->AddGroup(&group));
    EXPECT_FALSE(second->AddGroup(&group));
    // Note order: by system, then in the measure's order.
    EXPECT_EQ(group.GetNotes(), (std::vector<CMidiNote*>{first, second, later}));
    // The start is that of the earliest note in absolute ticks, the measure's start plus 100, not
    // the time within the measure.
    EXPECT_EQ(group.GetStartTime(), f.measure(0)->GetStartTick() + 100);
    // Two notes of one measure register it once.
    EXPECT_EQ(group.GetRegisteredMeasures(), (std::vector<CMidiMeasure*>{f.measure(0), f.measure(2)}));
    EXPECT_EQ(f.measure(0)->GetGroups().size(), 1u);
    std::vector<CMidiMeasure*> measures;
    group.GetMeasures(measures);
    EXPECT_EQ(measures, (std::vector<CMidiMeasure*>{f.measure(0), f.measure(2)}));

    // Removing them in turn: the measure stays while a note of it remains.
    EXPECT_TRUE(group.RemoveNote(first));
    EXPECT_TRUE(holds(f.measure(0)->GetGroups(), &group));
    EXPECT_FALSE(first->IsInGroup());
    // The order of the two calls matters: the first has to remove the link and return true, the
    // second has to find nothing left.
    EXPECT_TRUE(second->RemoveGroup(&group) && !second->RemoveGroup(&group));
    EXPECT_FALSE(holds(f.measure(0)->GetGroups(), &group));
    EXPECT_TRUE(holds(f.measure(2)->GetGroups(), &group));
    EXPECT_EQ(checkSongLinks(f.song), "");
}

// Being listed and being registered are separate steps: a note without a measure is in the group's
// list at once, but there is no measure to register with until AddEvent attaches it.
TEST(CMidiNoteGroup, ANoteWithoutMeasureIsListedAndRegistersWhenAttached)
{
    MidiNoteGroupSong f;
    CTestGroup group(5, 1);
    auto* loose = new CMidiNote(f.song.AllocateObjectId(), 62, 90, 300, 10);
    group.AddNote(loose);
    EXPECT_TRUE(loose->IsInGroup());
    EXPECT_EQ(group.GetNotes(), (std::vector<CMidiNote*>{loose}));
    EXPECT_TRUE(group.GetRegisteredMeasures().empty());
    f.measure(1)->AddEvent(loose);
    EXPECT_EQ(group.GetRegisteredMeasures(), (std::vector<CMidiMeasure*>{f.measure(1)}));
    EXPECT_TRUE(holds(f.measure(1)->GetGroups(), &group));
    // Moved to another measure: the group follows and leaves the old one.
    f.track->MoveEventTo(loose, f.measure(2)->GetStartTick() + 5);
    EXPECT_EQ(group.GetRegisteredMeasures(), (std::vector<CMidiMeasure*>{f.measure(2)}));
    EXPECT_FALSE(holds(f.measure(1)->GetGroups(), &group));
    EXPECT_EQ(checkSongLinks(f.song), "");
}

TEST(CMidiNoteGroup, DestroyedGroupOrNoteLeavesNoPointer)
{
    MidiNoteGroupSong f;
    CMidiNote* a = f.note(0, 10);
    CMidiNote* b = f.note(1, 10);
    {
        // The group dies at the end of this block while its notes live on, so its destructor has
        // to clear the links on both the notes and the measures.
        CTestGroup group(3, 1);
        group.AddNote(a);
        group.AddNote(b);
        ASSERT_EQ(f.measure(1)->GetGroups().size(), 1u);
    }
    EXPECT_FALSE(a->IsInGroup());
    EXPECT_FALSE(b->IsInGroup());
    EXPECT_TRUE(f.measure(0)->GetGroups().empty());
    EXPECT_TRUE(f.measure(1)->GetGroups().empty());

    auto group = std::make_unique<CTestGroup>(3, 2);
    group->AddNote(a);
    group->AddNote(b);
    // A deleted note leaves the group, and its measure goes with it.
    b->DetachFromMeasure(f.measure(1), true);
    // b no longer exists here, so the check goes through the group's list and not through b.
    EXPECT_EQ(group->GetNotes(), (std::vector<CMidiNote*>{a}));
    EXPECT_TRUE(f.measure(1)->GetGroups().empty());
    // A note deleted without its measure, and a generated note telling its group.
    auto* generated = new CMidiNote(f.song.AllocateObjectId(), 64, 80, 0, 5);
    // This note is both a member of the group and generated by it. Deleting it has to remove it
    // from the list and also report it through OnEventDeleted. The count is 1 and not 2 because b
    // was a plain member.
    generated->SetGeneratingGroup(group.get());
    group->AddNote(generated);
    delete generated;
    EXPECT_EQ(group->deleted, 1);
    EXPECT_EQ(group->GetNotes(), (std::vector<CMidiNote*>{a}));
    // A measure going away takes the group's registration along.
    f.track->RemoveMeasure(f.measure(0));
    // a was the last note and sat in the removed measure, so the group ends up with neither notes
    // nor registrations.
    EXPECT_TRUE(group->GetNotes().empty());
    EXPECT_TRUE(group->GetRegisteredMeasures().empty());
}

TEST(CMidiNoteGroup, MeasuresKeepGroupOrderAndHearOfChanges)
{
    MidiNoteGroupSong f;
    CMidiNote* early = f.note(0, 10);
    CMidiNote* late = f.note(0, 500);
    CTestGroup style(20, 1), trill(13, 2), trillEarly(13, 3);
    style.AddNote(early);
    trill.AddNote(late);
    trillEarly.AddNote(early);
    // The lower order key comes first, so both groups of 13 precede the 20. Between equal keys the
    // group with the earlier note leads: trillEarly starts at 10 and trill at 500, although trill
    // joined first and has the lower id.
    EXPECT_EQ(f.measure(0)->GetGroups(), (std::vector<CMidiNoteGroup*>{&trillEarly, &trill, &style}));
    // With true the measure calls its groups back, with false it stays silent, so the recorded
    // count remains 1.
    f.measure(0)->Invalidate(true);
    EXPECT_EQ(style.changed, (std::vector<CMidiMeasure*>{f.measure(0)}));
    EXPECT_EQ(trill.changed.size(), 1u);
    f.measure(0)->Invalidate(false);
    EXPECT_EQ(style.changed.size(), 1u);
    late->UpdateGroups();
    EXPECT_EQ(trill.changed.size(), 1u); // invalidating measures does not call back
}

// Joining order decides between competing groups. In {14, 13} the 13 came second and is off, while
// a 12 beside them still acts. After a 20 both 13 and 12 are off, yet a 5 acts, and a 20 that
// joins after a 13 acts as well.
TEST(CMidiNote, GroupPrecedence)
{
    struct Case
    {
        std::vector<int> keys; // the note's groups in joining order
        int asked;             // index of the group asked about
        bool active;
    };
    const Case cases[] = {
        {{14, 13}, 1, false},    // a trill after a mordent is off
        {{14, 13, 12}, 2, true}, // a glissando acts beside them
        {{14, 13, 12}, 0, true}, // the first ornament acts
        {{20, 13}, 1, false},    // after a swing style: off
        {{20, 12}, 1, false},    // a glissando too
        {{20, 5}, 1, true},      // other kinds always act
        {{13, 20}, 1, true},     // and so do styles
        {{5, 9, 11, 16}, 3, true},
    };
    for (const Case& c : cases) {
        MidiNoteGroupSong f;
        CMidiNote* note = f.note(0, 0);
        // Declared after f, so the groups are destroyed while the song and its note still exist.
        std::vector<std::unique_ptr<CTestGroup>> groups;
        for (int key : c.keys) {
            groups.push_back(
                std::make_unique<CTestGroup>(key, static_cast<std::uint32_t>(groups.size() + 1)));
            groups.back()->AddNote(note);
        }
        EXPECT_EQ(note->IsGroupActive(groups[static_cast<size_t>(c.asked)].get()), c.active)
            << c.keys.size() << " groups, asked " << c.asked;
    }
    MidiNoteGroupSong f;
    CMidiNote* note = f.note(0, 0);
    // The note has joined neither group. The answer then depends on the order key: 15 is refused,
    // while 4 counts as active even without membership.
    CTestGroup stranger(15, 9), other(4, 10);
    EXPECT_FALSE(note->IsGroupActive(&stranger));
    EXPECT_TRUE(note->IsGroupActive(&other));
}
