// Heads without stems: the duplicate heads of a second, and the ledger lines between a head and its
// stave on a drawn page.
#include "recognition/symbols/StemlessGroups.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemStore.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

TEST(StemlessGroups, DuplicateHeadsOfASecondAreDropped)
{
    struct Head
    {
        int position, left;
    };
    struct Case
    {
        std::vector<Head> heads;
        std::vector<int> kept; // positions, lowest first
    };
    const Case cases[] = {
        {{{131, 100}, {130, 101}}, {131}},      // the one on the line goes, found as head j
        {{{130, 100}, {131, 102}}, {131}},      // ... and as head i
        {{{130, 100}, {131, 112}}, {130, 131}}, // a written second: heads side by side
        {{{130, 100}, {132, 100}}, {130, 132}}, // a third
        {{{129, 100}, {130, 100}, {131, 100}}, {129, 131}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        CLocStem stem;
        for (const Head& h : c.heads)
            stem.AddHead(h.position, TRect32{h.left, 0, h.left + 12, 9});
        DropDuplicateHeads(stem);
        std::vector<int> kept;
        for (int i = 0; i < stem.headCount; ++i)
            kept.push_back(stem.heads[i].position);
        EXPECT_EQ(kept, c.kept) << c.heads.size();
    }
    CLocStem stem;
    stem.RemoveHead(0);
    stem.RemoveHead(-1);
    EXPECT_EQ(stem.headCount, 0);
}

TEST(StemlessGroups, LedgerLinesBetweenAHeadAndItsStave)
{
    const int d = 20, top = 200;
    vl::test::DrawnPage page(600, 500);
    const std::vector<int> rows = page.stave(50, 550, top, d, 2);
    const int bottom = rows[4];
    const auto rowOf = [&](int position) { return bottom - (position - 128) * d / 2; };
    // Ledger lines 2 spaces wide at x 290..330 for positions 138, 140 above and 126, 124 below.
    for (const int p : {138, 140, 126, 124})
        page.fill(290, rowOf(p) - 1, 330, rowOf(p) + 1);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    const TStaveRecord record = vl::test::staveFromRows(rows, 50, 550);
    TStaveContext context;
    context.stave = &record;
    context.page = &recognizer.GetPageInfo();
    const auto head = [&](int p) { return TRect32{298, rowOf(p) - d / 2, 322, rowOf(p) + d / 2}; };
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    EXPECT_EQ(SearchLedgerHeads(runs, context, 140, head(140)), 2);
    EXPECT_EQ(SearchLedgerHeads(runs, context, 139, head(139)), 1) << "a head above the first ledger line";
    EXPECT_EQ(SearchLedgerHeads(runs, context, 124, head(124)), 2);
    EXPECT_EQ(SearchLedgerHeads(runs, context, 132, head(132)), 0) << "inside the stave";
    EXPECT_EQ(SearchLedgerHeads(runs, context, 137, head(137)), 0) << "on the space above: no ledger line";
    // The ledger count stops at the position's own count plus two.
    EXPECT_EQ(SearchHeadsOnLedgers(runs, TRect32{288, 0, 332, 500}, 24, 3), 3);
    TStaveContext none;
    EXPECT_EQ(SearchLedgerHeads(runs, none, 140, head(140)), 0);
    const TStaveRecord flat = vl::test::staveFromRows(std::vector<int>{}, 50, 550);
    context.stave = &flat;
    EXPECT_EQ(SearchLedgerHeads(runs, context, 140, head(140)), 0);
}

// Whole notes engraved in 3/2: each measure's group is one chord with its dots and its marks, as a stemmed
// note's would be, the accents above and below the stave and the fermata over it included.
TEST(TStemlessGroups, EngravedWholeNotesKeepTheirDotsAndMarks)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("whole-notes.tif", result));
    struct Found
    {
        std::size_t heads;
        int dots;
        int accent, tenuto, staccato; // the mark's byte: 255 above the chord, 1 below
        int fermata;                  // -1 above
        bool operator==(const Found&) const = default;
    };
    std::vector<Found> found;
    for (const CStemChunk* chord : vl::test::staffChords(result, 0)) {
        EXPECT_EQ(chord->GetDurationCode(), 2);
        const CArticulationSet& marks = chord->GetArticulations();
        found.push_back(Found{chord->GetNotes().size(), chord->GetDots(),
                              marks.Get(CArticulationSet::kAccent), marks.Get(CArticulationSet::kTenuto),
                              marks.Get(CArticulationSet::kStaccato), chord->GetFermata()});
    }
    const std::vector<Found> expected{{1, 1, 255, 0, 0, 0},
                                      {3, 1, 1, 0, 0, 0},
                                      {1, 1, 0, 0, 0, -1},
                                      {3, 0, 0, 1, 0, 0},
                                      {1, 1, 0, 0, 1, 0}};
    EXPECT_EQ(found, expected);
}

// Whole notes and chords of them with sharps, flats and naturals before them, engraved by LilyPond and by
// MuseScore: the groups are made after the stems' accidentals were looked for, and look for their own.
TEST(TStemlessGroups, WholeNotesTakeTheAccidentalsBeforeThem)
{
    using vl::kFlat, vl::kNatural, vl::kSharp, vl::kNoAccidental;
    struct Page
    {
        const char* name;
        std::vector<std::vector<int>> signs; // per chord, sorted
    };
    // Both engravings hold the same chords, MuseScore's upper heads on ledger lines included.
    const Page pages[] = {
        {"whole-note-accidentals.tif", {{kSharp}, {kFlat}, {kSharp}, {kNatural, kSharp}, {kSharp}, {kFlat}}},
        {"whole-note-accidentals-musescore.tif",
         {{kSharp}, {kFlat}, {kSharp}, {kNatural, kSharp}, {kSharp}, {kFlat}}},
    };
    for (const Page& page : pages) {
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(page.name, result)) << page.name;
        std::vector<std::vector<int>> found;
        for (const CStemChunk* chord : vl::test::staffChords(result, 0)) {
            std::vector<int> signs;
            for (const CNoteChunk* note : chord->GetNotes())
                if (note->GetAccidental() != kNoAccidental)
                    signs.push_back(note->GetAccidental());
            std::sort(signs.begin(), signs.end());
            found.push_back(signs);
        }
        EXPECT_EQ(found, page.signs) << page.name;
    }
}

// Chords of whole notes stacked in thirds: a head's band takes in the edge of the head it touches, and
// every head of the chord is found, the lowest too.
TEST(TStemlessGroups, StackedWholeNotesKeepEveryHead)
{
    struct Case
    {
        const char* page;
        int staff;
        std::vector<std::size_t> heads; // per whole-note chord
    };
    const Case cases[] = {
        {"whole-note-accidentals.tif", 0, {1, 1, 3, 4, 1, 1}},
        {"arpeggios.tif", 0, {4}},
        {"arpeggios.tif", 1, {3}},
    };
    for (const Case& c : cases) {
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(c.page, result)) << c.page;
        std::vector<std::size_t> heads;
        for (const CStemChunk* chord : vl::test::staffChords(result, c.staff))
            if (chord->GetDurationCode() == 2)
                heads.push_back(chord->GetNotes().size());
        EXPECT_EQ(heads, c.heads) << c.page << " staff " << c.staff;
    }
}

// A whole note stands just right of a beamed group: entering the store before the group's stems, it moves
// the beam's entries with them, so the group keeps its eighths.
TEST(TStemlessGroups, WholeNotesKeepTheBeamsOfTheGroupsBeforeThem)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("beams-then-whole-notes.tif", result));
    std::map<int, int> codes;
    for (const CVerticalEventChunk* event : vl::test::staffEvents(result, 0)) {
        std::vector<CDurationChunk*> voices;
        event->CollectVoices(voices);
        for (const CDurationChunk* voice : voices)
            ++codes[voice->GetDurationCode()];
    }
    EXPECT_EQ(codes, (std::map<int, int>{{2, 2}, {3, 2}, {5, 8}})) << "two wholes, two halves, eight eighths";
}

// Whole notes above the treble stave on crops of real pages (tests/data/recognition): a chord of D5, F5
// and B5 with a natural, its B5 sitting on the first ledger line (LilyPond; MuseScore with Bravura, whose
// stave's mean line distance is a pixel over its slices', and with Gonville's thick rings), and a G5 on
// the top line over a stave whose hairpin below was first taken for a sixth line. Every head is found at
// its own step, and the natural's stroke beside the chord's top head keeps the heads below it.
TEST(TStemlessGroups, WholeNotesAboveTheStaveKeepTheirSteps)
{
    struct Case
    {
        const char* image;
        std::vector<int> positions; // of the first whole chord of the upper stave, lowest first
    };
    const Case cases[] = {
        {"whole-notes/lilypond-whole-chord-above-ledger.tif", {134, 136, 139}},
        {"whole-notes/musescore-bravura-whole-chord-above-stave.tif", {134, 136, 139}},
        {"whole-notes/musescore-gonville-whole-chord-above-stave.tif", {134, 136, 139}},
        {"staves/lilypond-hairpin-under-stave.tif", {137}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeDataPage(c.image, result));
        std::vector<int> positions;
        for (const CStemChunk* chord : vl::test::staffChords(result, 0))
            if (chord->GetDurationCode() == 2 && positions.empty())
                for (const CNoteChunk* note : chord->GetNotes())
                    positions.push_back(int(note->GetPosition() & 0xFFFF) - 32640);
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(positions, c.positions);
    }
}

// A MuseScore bass stave engraved with Bravura (a system of a level-2 page): a whole note in the bottom
// space right after the key signature. Bravura's ring in a space spreads its ink a little wider than the
// other fonts' rings do; it is found, at its step.
TEST(TStemlessGroups, ABravuraWholeNoteInASpaceIsFound)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(
        vl::test::recognizeDataPage("whole-notes/musescore-bravura-whole-in-bottom-space.tif", result));
    std::vector<int> positions;
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        if (chord->GetDurationCode() == 2)
            for (const CNoteChunk* note : chord->GetNotes())
                positions.push_back(int(note->GetPosition() & 0xFFFF) - 32640);
    EXPECT_EQ(positions, std::vector<int>{129});
}

// Whole notes of a lower voice beside an upper voice's quarter on crops of a LilyPond page: an A a second
// under a stem-up B, set right of it against the stem, and a G flat under a stem-up C sharp, whose flat
// stands left of the sharp, out of the search's reach from the head. Each stays a whole note, the G flat
// with its flat.
TEST(TStemlessGroups, WholeNotesBesideAnotherVoicesQuarterStay)
{
    struct Case
    {
        const char* image;
        int position; // of the upper stave's first whole note
        int accidental;
    };
    const Case cases[] = {
        {"whole-notes/lilypond-whole-beside-quarter-at-second.tif", 131, vl::kNoAccidental},
        {"whole-notes/lilypond-whole-flat-behind-other-voice-sharp.tif", 130, vl::kFlat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeDataPage(c.image, result));
        const CNoteChunk* whole = nullptr;
        for (const CStemChunk* chord : vl::test::staffChords(result, 0))
            if (chord->GetDurationCode() == 2 && !whole && chord->GetNotes().size() == 1)
                whole = chord->GetNotes().front();
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(int(whole->GetPosition() & 0xFFFF) - 32640, c.position);
        EXPECT_EQ(int(whole->GetAccidental()), c.accidental);
    }
}

// A whole note a third over another voice's half on crops of a LilyPond and a MuseScore page: the half's
// head touches the whole's ring from below, and the half's erase must leave that ring closed for the
// stemless search. The whole F and the half D both stay.
TEST(TStemlessGroups, AWholeNoteAThirdOverAnotherVoicesHalfStays)
{
    for (const char* image : {"whole-notes/lilypond-whole-third-above-other-voice-half.tif",
                              "whole-notes/musescore-whole-third-above-other-voice-half.tif"}) {
        SCOPED_TRACE(image);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeDataPage(image, result));
        std::vector<int> wholes, others;
        for (const CStemChunk* chord : vl::test::staffChords(result, 0))
            for (const CNoteChunk* note : chord->GetNotes())
                (chord->GetDurationCode() == 2 ? wholes : others)
                    .push_back(int(note->GetPosition() & 0xFFFF) - 32640);
        EXPECT_EQ(wholes, std::vector<int>{134});
        ASSERT_FALSE(others.empty());
        EXPECT_EQ(others.front(), 132);
    }
}
