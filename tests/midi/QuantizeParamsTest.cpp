/*
 * Moves notes of small songs onto time grids and checks where they start, how long they last and
 * whether undo brings them back. The helpers SnapToGrid and GetGridTicks are tested first with
 * plain numbers, then the quantizing calls for a measure, track, part and song, tuplet detection
 * and the removal of overlaps. QuantizeParamsSong supplies the song and reads it back in two ways:
 * notes() joins tied pieces into one entry, bytes() keeps the pieces apart for exact comparison.
 * Where undo is tested, the change must run between Begin and End of the transaction passed in the
 * parameters.
 */
#include "midi/QuantizeParams.h"

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiTrack.h"
#include "midi/TupletGroup.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using vl::test::checkSongLinks;
using vl::test::FakeSongHost;

namespace {

using QuantizeParamsBytes = std::vector<BYTE>;

// Systems of 4/4 at 120 ticks a quarter: 480 ticks each.
struct QuantizeParamsSong
{
    // The order of these members matters: the transaction takes the addresses of undo and
    // host.counter, and the song is given the host. Members are destroyed in reverse, so the
    // objects pointed to outlive their users.
    FakeSongHost host;
    CMidi song;
    // The part and its first track are found by the constructor and only borrowed from the song.
    CMidiPart* part;
    CMidiTrack* track;
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &host.counter};

    explicit QuantizeParamsSong(int systems = 3)
    {
        // The host and the resolution are set before the part and its systems are created.
        song.SetDocument(&host);
        song.ApplyTicksPerQuarter(120);
        part = song.CreatePart(0);
        for (int i = 0; i < systems; ++i)
            part->AppendSystem(true);
        track = part->GetFirstTrack();
    }
    CMidiMeasure* measure(int system) const { return track->GetMeasureByIndex(system); }
    // The time counts from the start of the given system, while notes() reports absolute times:
    // time 130 in system 1 reads as 610. Returns the first piece of the note.
    CMidiNote* note(int system, int time, int duration, int key = 60)
    {
        auto* n = new CMidiNote(song.AllocateObjectId(), key, 100, time, duration);
        measure(system)->AddEvent(n);
        // The note must already be in its measure, because the span is cut where the bar line
        // falls. At time 455 a length of 100 becomes 25 ticks here and a tied piece of 75 in the
        // next measure.
        track->SetNoteSpan(n, duration);
        return n;
    }
    // The track's notes as (absolute start, key, chain length), in order.
    std::vector<std::tuple<int, int, int>> notes() const
    {
        std::vector<std::tuple<int, int, int>> out;
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
            if (auto* n = dynamic_cast<CMidiNote*>(e); n && !n->GetTiePrev())
                out.emplace_back(n->GetAbsoluteTime(), n->GetKey(), n->GetTiedDuration(0));
        // Sorting by start, key and length keeps the expected lists independent of how notes at
        // the same time are stored.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Unlike notes(), this keeps the stored order and each tied piece, so comparing two results
    // also notices a changed order or a different split.
    std::vector<std::pair<int, QuantizeParamsBytes>> bytes() const
    {
        std::vector<std::pair<int, QuantizeParamsBytes>> out;
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
            // Meta events are left out of the comparison.
            if (dynamic_cast<CMidiMetaEvent*>(e))
                continue;
            CMidiByteBuffer buffer(0, nullptr);
            EXPECT_TRUE(e->WriteBytes(buffer, 0));
            // The bytes are copied, since the buffer lives for one turn of the loop only.
            out.emplace_back(e->GetAbsoluteTime(),
                             QuantizeParamsBytes(buffer.GetData(), buffer.GetData() + buffer.GetSize()));
        }
        return out;
    }
};

CQuantizeParams withMode(int mode)
{
    CQuantizeParams params;
    params.mode = mode;
    return params;
}

} // namespace

TEST(SnapToGrid, MovesOntoTheGridByTheMode)
{
    // Justify takes the nearest point and goes down from the exact middle: 45 on a grid of 30
    // gives 30, 46 gives 60. Lengthen rounds up and shorten rounds down, also below zero, where -1
    // shortens to -30 and lengthens to 0. A grid of 0 or less returns the value unchanged.
    struct Case
    {
        int mode;
        // Wider than the result, so a case can exceed the int range and check that the answer
        // stops at INT32_MAX.
        long long value;
        int grid;
        int snapped;
    } const cases[] = {
        {CQuantizeParams::kJustify, 44, 30, 30},
        {CQuantizeParams::kJustify, 45, 30, 30},
        {CQuantizeParams::kJustify, 46, 30, 60},
        {CQuantizeParams::kLengthen, 44, 30, 60},
        {CQuantizeParams::kLengthen, 45, 30, 60},
        {CQuantizeParams::kLengthen, 46, 30, 60},
        {CQuantizeParams::kLengthen, 60, 30, 60},
        {CQuantizeParams::kShorten, 44, 30, 30},
        {CQuantizeParams::kShorten, 45, 30, 30},
        {CQuantizeParams::kShorten, 46, 30, 30},
        {CQuantizeParams::kShorten, -1, 30, -30},
        {CQuantizeParams::kJustify, -14, 30, 0},
        {CQuantizeParams::kJustify, -16, 30, -30},
        {CQuantizeParams::kLengthen, -1, 30, 0},
        {CQuantizeParams::kJustify, 7, 0, 7},
        {CQuantizeParams::kShorten, 7, -5, 7},
        {CQuantizeParams::kJustify, 1LL << 40, 30, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapToGrid(withMode(c.mode), c.value, c.grid), c.snapped)
            << "mode " << c.mode << " value " << c.value << " grid " << c.grid;
    // Starts go to the nearest grid point whatever the mode.
    EXPECT_EQ(SnapToNearest(45, 30), 30);
    EXPECT_EQ(SnapToNearest(46, 30), 60);
}

TEST(GetGridTicks, GivesTheDialogsTenGridsAtEveryResolution)
{
    // A whole note, code 2, has four quarters, and each higher code halves it: 480, 240, 120 and
    // so on. The ratio normal / actual then scales it, so code 5 at 120 ticks gives 60 * 2 / 3 =
    // 40. Fractions are dropped: code 9 is 3.75 ticks at 120, giving 3, but exactly 15 at 480.
    struct Grid
    {
        int code, normal, actual, at120, at480;
    } const grids[] = {{9, 1, 1, 3, 15},   {2, 1, 1, 480, 1920}, {3, 1, 1, 240, 960}, {4, 1, 1, 120, 480},
                       {5, 1, 1, 60, 240}, {5, 2, 3, 40, 160},   {6, 1, 1, 30, 120},  {6, 2, 3, 20, 80},
                       {7, 1, 1, 15, 60},  {7, 2, 3, 10, 40}};
    CMidi song;
    for (const Grid& g : grids) {
        // The resolution changes between two calls on the same song, so the grid must follow the
        // current value.
        song.ApplyTicksPerQuarter(120);
        EXPECT_EQ(GetGridTicks(&song, g.normal, g.actual, g.code, 0), g.at120) << "code " << g.code;
        song.ApplyTicksPerQuarter(480);
        EXPECT_EQ(GetGridTicks(&song, g.normal, g.actual, g.code, 0), g.at480) << "code " << g.code;
    }
    song.ApplyTicksPerQuarter(120);
    EXPECT_EQ(GetGridTicks(&song, 1, 1, 1, 0), 960);
    // The last argument counts dots: 120 + 60 makes 180, and the second dot adds 30 more.
    EXPECT_EQ(GetGridTicks(&song, 1, 1, 4, 1), 180);
    EXPECT_EQ(GetGridTicks(&song, 1, 1, 4, 2), 210);
    // A grid below one tick counts as one; a code or count out of range never divides by 0 or shifts
    // too far.
    song.ApplyTicksPerQuarter(1);
    EXPECT_EQ(GetGridTicks(&song, 1, 1, 9, 0), 1);
    EXPECT_EQ(GetGridTicks(&song, 2, 3, 7, 0), 1);
    EXPECT_EQ(GetGridTicks(&song, 1, 0, 4, 0), 1);
    EXPECT_EQ(GetGridTicks(&song, 1, 1, 200, 0), 1);
}

TEST(QuantizeMeasure, StartsGoToTheNearestGridPointAndLengthsSnapByTheMode)
{
    // In the fourth case the start 46 goes to the nearest point 60, although the mode shortens;
    // only the length 59 follows the mode and drops to 30. A length that would snap to 0 is kept
    // at one step.
    struct Case
    {
        int mode;
        int time, length;
        int start, newLength;
    } const cases[] = {
        {CQuantizeParams::kJustify, 44, 29, 30, 30},
        {CQuantizeParams::kShorten, 44, 29, 30, 30}, // down to 0: keeps one step
        {CQuantizeParams::kLengthen, 44, 29, 30, 30},
        {CQuantizeParams::kShorten, 46, 59, 60, 30},
        {CQuantizeParams::kLengthen, 46, 59, 60, 60},
        {CQuantizeParams::kJustify, 45, 3, 30, 30}, // a drum hit stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " note " << c.time << "+" << c.length);
        QuantizeParamsSong f;
        f.note(0, c.time, c.length);
        // The first grid is for starts, the second for lengths.
        QuantizeMeasureOnDuration(withMode(c.mode), f.measure(0), 30, 30);
        EXPECT_EQ(f.notes(), (std::vector<std::tuple<int, int, int>>{{c.start, 60, c.newLength}}));
        EXPECT_EQ(checkSongLinks(f.song), "");
    }
    // On / off: the end goes to the nearest point of the end grid, whatever the mode.
    QuantizeParamsSong f;
    f.note(0, 100, 50, 62);
    f.note(0, 200, 10, 64);
    // The starts 100 and 200 go to 120 and 180. The ends 150 and 210 lie halfway between grid
    // points, and neither note may come out empty: both last one step of 60.
    QuantizeMeasureOnOff(withMode(CQuantizeParams::kShorten), f.measure(0), 60, 60);
    EXPECT_EQ(f.notes(), (std::vector<std::tuple<int, int, int>>{{120, 62, 60}, {180, 64, 60}}));
}

TEST(QuantizeMeasure, ATieChainMovesWithItsFirstNote)
{
    QuantizeParamsSong f;
    f.note(0, 455, 100); // 25 ticks here, 75 tied over the bar line
    f.note(1, 130, 50, 64);
    QuantizeSongOnDuration(withMode(CQuantizeParams::kJustify), &f.song, 30, 30);
    // The chain is measured as a whole: 455 goes to 450 and the full length 100 to 90. Snapping
    // the pieces 25 and 75 separately would give other lengths.
    EXPECT_EQ(f.notes(), (std::vector<std::tuple<int, int, int>>{{450, 60, 90}, {600, 64, 60}}));
    const auto* head = static_cast<CMidiNote*>(f.measure(0)->FindNote(450, 60));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->GetTieNext(), nullptr);
    // The moved note runs from 450 to 540, so the bar line at 480 leaves 30 ticks in the first
    // piece and 60 in the second.
    EXPECT_EQ(head->GetTieNext()->GetDuration(), 60);
    EXPECT_EQ(checkSongLinks(f.song), "");
}

TEST(QuantizeMeasure, SelectedOnlyLeavesTheOtherNotes)
{
    QuantizeParamsSong f;
    f.note(0, 44, 50, 60);
    CMidiNote* chosen = f.note(0, 104, 50, 62);
    // The note crosses the bar line at 480 with 14 ticks before it, so a tied piece exists.
    // Selecting that piece selects the whole chain, whose start 466 then moves to 480, into the
    // next measure.
    f.note(0, 466, 40, 64)->GetTieNext()->Select(); // selected through its tied piece
    chosen->Select();
    CQuantizeParams params;
    params.selectedOnly = true;
    QuantizePartOnDuration(params, f.part, 30, 30);
    // The unselected note keeps 44 and 50 although neither lies on the grid.
    EXPECT_EQ(f.notes(), (std::vector<std::tuple<int, int, int>>{{44, 60, 50}, {90, 62, 60}, {480, 64, 30}}));
}

TEST(QuantizeMeasure, WithATransactionUndoRestoresTheBytesAndRedoRepeatsThem)
{
    QuantizeParamsSong f;
    f.note(0, 44, 29, 60);
    f.note(0, 130, 400, 62);
    f.note(1, 17, 5, 64);
    // Taken after the notes are added and before Begin, so this is the state that one undo has to
    // reach.
    const auto before = f.bytes();
    CQuantizeParams params;
    params.mode = CQuantizeParams::kShorten;
    params.transaction = &f.transaction;
    f.transaction.Begin(vl::midi::kStrUndoDuration);
    QuantizeTrackOnDuration(params, f.track, 60, 60);
    f.transaction.End();
    const auto after = f.bytes();
    // The middle note ran over the bar line, from 130 to 530. It now ends at 480 exactly and needs
    // no tied piece, so undo has to restore a piece as well as times and lengths.
    EXPECT_EQ(f.notes(),
              (std::vector<std::tuple<int, int, int>>{{60, 60, 60}, {120, 62, 360}, {480, 64, 60}}));
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.bytes(), before);
    EXPECT_EQ(checkSongLinks(f.song), "");
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.bytes(), after);
    EXPECT_EQ(checkSongLinks(f.song), "");
}

TEST(QuantizeMeasure, InterpretedTripletsStayWherePlayed)
{
    for (bool interpret : {false, true}) {
        SCOPED_TRACE(interpret);
        QuantizeParamsSong f;
        for (int i = 0; i < 3; ++i)
            f.note(0, 40 * i, 40, 60 + i);
        // An ordinary note after the triplet, already on both grids, which must come out the same
        // with and without interpretation.
        f.note(0, 240, 120, 70);
        CQuantizeParams params;
        params.tolerance = 13;
        params.interpretTuplets = interpret;
        // Starts use a grid of 60 and lengths one of 40. Without interpretation the starts 40 and
        // 80 both fall on 60, which destroys the triplet; with it they are recognised as a group
        // and stay.
        QuantizeMeasureOnDuration(params, f.measure(0), 60, 40);
        const std::vector<std::tuple<int, int, int>> triplets = {
            {0, 60, 40}, {40, 61, 40}, {80, 62, 40}, {240, 70, 120}};
        const std::vector<std::tuple<int, int, int>> moved = {
            {0, 60, 40}, {60, 61, 40}, {60, 62, 40}, {240, 70, 120}};
        EXPECT_EQ(f.notes(), interpret ? triplets : moved);
    }
}

TEST(FindTupletGroups, AcceptsTripletsRejectsLoneNotesAndAlwaysEnds)
{
    CQuantizeParams params;
    params.tolerance = 13;
    {
        QuantizeParamsSong f;
        for (int i = 0; i < 3; ++i)
            f.note(0, 40 * i, 40, 60 + i);
        const auto groups = FindTupletGroups(params, f.measure(0), 2, 3, 40);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].notes.size(), 3u);
        EXPECT_EQ(groups[0].normalCount, 2);
        EXPECT_EQ(groups[0].actualCount, 3);
        // A ratio of two notes in the time of two is no tuplet, so the same notes give no group.
        EXPECT_TRUE(FindTupletGroups(params, f.measure(0), 2, 2, 40).empty());
    }
    {
        // One note filling the bar on its own forms no group.
        QuantizeParamsSong f;
        f.note(0, 0, 480);
        // Passed by reference and moved on by the detection. It must advance even when the group
        // is rejected, or a caller looping over the candidates would never finish.
        size_t next = 0;
        std::vector<CMidiNote*> candidates = {static_cast<CMidiNote*>(f.measure(0)->FindNote(0, 60))};
        const TupletGroup group = DetectTupletGroup(params, f.measure(0), candidates, next, 40);
        EXPECT_FALSE(group.IsAccepted());
        EXPECT_EQ(next, 1u);
        EXPECT_TRUE(FindTupletGroups(params, f.measure(0), 2, 3, 40).empty());
    }
    {
        // The rest between these snaps to nothing when shortening: the group is given up, not grown for
        // ever.
        QuantizeParamsSong f;
        f.note(0, 0, 40);
        f.note(0, 40, 40, 62);
        // The parameters are shared by the blocks above, so the changes to mode and tolerance come
        // last.
        params.mode = CQuantizeParams::kShorten;
        EXPECT_TRUE(FindTupletGroups(params, f.measure(0), 2, 3, 40).empty());
        params.tolerance = 0;
        // Even a grid of 0 must end the search with no group.
        EXPECT_TRUE(FindTupletGroups(params, f.measure(0), 2, 3, 0).empty());
    }
}

TEST(RemoveNoteOverlaps, CutsChordsAtTheNextOnsetAfterEvenningThemByTheMode)
{
    // The first chord has lengths 60, 120 and 200, and the next onset is at 150. Without
    // equalizing only 200 is cut. Shorten first gives the three the shortest length, lengthen the
    // longest, 200, which is then cut to 150, and justify the average: 380 / 3 = 126, the fraction
    // dropped.
    struct Case
    {
        bool equalize;
        int mode;
        int lengths[3];
    } const cases[] = {
        {false, CQuantizeParams::kJustify, {60, 120, 150}},
        {true, CQuantizeParams::kShorten, {60, 60, 60}},
        {true, CQuantizeParams::kLengthen, {150, 150, 150}},
        {true, CQuantizeParams::kJustify, {126, 126, 126}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "equalize " << c.equalize << " mode " << c.mode);
        QuantizeParamsSong f;
        f.note(0, 0, 60, 60);
        f.note(0, 0, 120, 64);
        f.note(0, 0, 200, 67);
        // The last chord of the measure, tied over the bar line, stays.
        f.note(0, 150, 500, 72);
        f.note(0, 150, 30, 76);
        RemoveNoteOverlapsInSong(withMode(c.mode), &f.song, c.equalize);
        // The last chord keeps its uneven lengths 500 and 30 even when equalizing is on.
        EXPECT_EQ(f.notes(), (std::vector<std::tuple<int, int, int>>{{0, 60, c.lengths[0]},
                                                                     {0, 64, c.lengths[1]},
                                                                     {0, 67, c.lengths[2]},
                                                                     {150, 72, 500},
                                                                     {150, 76, 30}}));
        EXPECT_EQ(checkSongLinks(f.song), "");
    }
}

TEST(RemoveNoteOverlaps, AContinuedNoteIsCutFromItsPieceAndUndoable)
{
    QuantizeParamsSong f;
    f.note(0, 400, 200, 60); // 80 + 120 over the bar line
    f.note(1, 60, 30, 62);
    const auto before = f.bytes();
    CQuantizeParams params;
    params.transaction = &f.transaction;
    f.transaction.Begin(vl::midi::kStrUndoDuration);
    RemoveNoteOverlaps(params, f.part, false);
    f.transaction.End();
    // The next onset lies in the following measure, at 480 + 60 = 540, so the first note may last
    // 140. Its first piece keeps 80 ticks and the tied one shrinks from 120 to 60.
    EXPECT_EQ(f.notes(), (std::vector<std::tuple<int, int, int>>{{400, 60, 140}, {540, 62, 30}}));
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.bytes(), before);
}
