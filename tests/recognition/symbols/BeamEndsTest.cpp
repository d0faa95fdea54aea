// Beams on drawn staves of interline 17 and 23: segments traced from stem ends, joined into page beams,
// attached to their stems with the beams stacked at each end counted; a flag or a head touching a stem is
// no beam, a one-stem beam is pruned, a speck of white inside a beam or notching its edge does not cut it,
// sides that disagree in slope give nothing, and the beam entries follow stems removed from or inserted
// into a stave's list.
#include "recognition/symbols/BeamEnds.h"
#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/LocMgrBeam.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/LocalizerStave.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A stave of interline d from row 100 on a page 900 wide, and stems drawn on it; beams are parallelograms
// whose top edge runs from (x0, y0) to (x1, y1).
struct BeamPage
{
    explicit BeamPage(int d) : space(d), page(900, 140 + 12 * d) { page.stave(20, 880, top, d, 2); }

    int row(int line) const { return top + line * space; }
    // A stem 3 pixels wide from row a to row b (both in).
    void stem(int x, int a, int b) { page.fill(x, a, x + 3, b + 1); }
    // Its rectangle as the stem search gives it (right and bottom exclusive).
    static TRect32 stemRect(int x, int a, int b) { return TRect32{x, a, x + 3, b + 1}; }
    void beam(int x0, int y0, int x1, int y1, int thickness)
    {
        for (int x = x0; x <= x1; ++x) {
            const int y = y0 + int(std::lround(double(y1 - y0) * (x - x0) / std::max(x1 - x0, 1)));
            page.fill(x, y, x + 1, y + thickness);
        }
    }
    void head(int cx, int cy)
    {
        const double a = space * 0.65, b = space * 0.45;
        for (int y = int(cy - b) - 1; y <= int(cy + b) + 1; ++y)
            for (int x = int(cx - a) - 1; x <= int(cx + a) + 1; ++x)
                if ((x - cx) * (x - cx) / (a * a) + (y - cy) * (y - cy) / (b * b) <= 1.0)
                    page.ink(x, y);
    }
    // A stem up at x whose head sits on line `line` (0 the top line) and whose top is at row `stemTop`.
    void up(int x, int line, int stemTop)
    {
        head(x - int(space * 0.6), row(line));
        stem(x, stemTop, row(line));
    }

    // A stem down at x whose head sits on line `line` and whose bottom is at row `stemBottom`.
    void down(int x, int line, int stemBottom)
    {
        head(x + 3 + int(space * 0.6), row(line));
        stem(x, row(line), stemBottom);
    }

    // Prepares the page and a localizer whose stave 0 holds the stems.
    void prepare(const std::vector<TRect32>& stems)
    {
        vl::test::prepare(recognizer, page, 300);
        record = vl::test::staveFromRows(std::vector<int>{row(0), row(1), row(2), row(3), row(4)}, 20, 880);
        localizer = vl::test::localizerWithStems(recognizer, record, work, space, stems);
    }
    // Stems up at xs from row `top` to line 3 prepared, the stave's beams measured `thickness` thick so far,
    // and the beams located.
    void locateStemsUp(const std::vector<int>& xs, int top, int thickness)
    {
        std::vector<TRect32> stems;
        for (const int x : xs)
            stems.push_back(stemRect(x, top, row(3)));
        prepare(stems);
        context().third = TRunningAverage{thickness, 1, thickness};
        locate();
    }
    // One beam on the top ends of all the stems.
    void expectOneBeamOnAll(int stems)
    {
        ASSERT_EQ(localizer->beams.BeamCount(), 1);
        EXPECT_EQ(localizer->beams.Beam(0).Count(), stems);
        for (int k = 0; k < stems; ++k)
            EXPECT_TRUE(stemAt(k).ends[0].HasBeams()) << k;
    }
    CLocStem& stemAt(int i) { return localizer->GetStemStore(0).At(i); }
    TStaveContext& context() { return localizer->GetStemStore(0).Context(); }
    // Beam ends of every stem, then the page beams.
    void locate() { localizer->LocateBeams(); }

    const int top = 100;
    int space;
    vl::test::DrawnPage page;
    CPageRecognizer recognizer;
    TStaveRecord record;
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
};

} // namespace

TEST(BeamEnds, StackedBeamsJoinTheirStemsAtBothSizes)
{
    for (const int d : {17, 23}) {
        for (const int stacked : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "interline " << d << ", beams " << stacked);
            BeamPage p(d);
            const int t = d / 2, pitch = d * 3 / 4;
            const int y0 = p.row(0) - 2 * d, y1 = y0 - d / 2; // rising to the right
            const int xs[3] = {200, 200 + 3 * d, 200 + 6 * d};
            for (int k = 0; k < 3; ++k) {
                const int y = y0 + (y1 - y0) * (xs[k] - xs[0]) / (xs[2] - xs[0]);
                p.up(xs[k], 3, y);
            }
            for (int b = 0; b < stacked; ++b)
                p.beam(xs[0], y0 + b * pitch, xs[2] + 3, y1 + b * pitch, t);
            std::vector<TRect32> stems;
            for (int k = 0; k < 3; ++k) {
                const int y = y0 + (y1 - y0) * (xs[k] - xs[0]) / (xs[2] - xs[0]);
                stems.push_back(BeamPage::stemRect(xs[k], y, p.row(3)));
            }
            p.prepare(stems);
            p.locate();

            ASSERT_EQ(p.localizer->beams.BeamCount(), 1);
            const CLocBeamPage& beam = p.localizer->beams.Beam(0);
            EXPECT_EQ(beam.Count(), 3);
            const TLocBeamLine line = CLocMgrBeam::LineOf(beam);
            EXPECT_LT(line.slope, 0.0);
            EXPECT_NEAR(line.thickness, t, 2);
            // The outer stems have the beam on one side, the middle one on both; each counts the stack.
            const int expected[3][2] = {{0, stacked}, {stacked, stacked}, {stacked, 0}};
            for (int k = 0; k < 3; ++k) {
                const CLocStem& s = p.stemAt(k);
                EXPECT_EQ(s.ends[0].left, expected[k][0]) << k;
                EXPECT_EQ(s.ends[0].right, expected[k][1]) << k;
                EXPECT_FALSE(s.ends[1].HasBeams()) << k;
                EXPECT_GT(s.ends[0].pitch, 0);
            }
        }
    }
}

// Beams at the bottom end of stems down, lying on the stave: the walk across the stack passes over a staff
// line just beyond the outer beam and one in the gap between two beams.
TEST(BeamEnds, StackedBeamsOnTheStaveAreCountedAcrossItsLines)
{
    for (const int d : {17, 23}) {
        for (const bool lineInGap : {false, true}) {
            for (const int stacked : {1, 2, 3}) {
                if (lineInGap && stacked == 1)
                    continue;
                SCOPED_TRACE(testing::Message() << "interline " << d << ", beams " << stacked
                                                << (lineInGap ? ", a line between the outer two" : ", a line beyond"));
                BeamPage p(d);
                const int t = d / 2, pitch = d * 3 / 4;
                // The outer beam ends one white row above the bottom line, or starts one below it with the
                // next beam ending one above it.
                const int outerTop = lineInGap ? p.row(4) + 3 : p.row(4) - 1 - t;
                const int bottom = outerTop + t - 1;
                const int xs[3] = {200, 200 + 3 * d, 200 + 6 * d};
                for (const int x : xs)
                    p.down(x, 0, bottom);
                for (int b = 0; b < stacked; ++b) {
                    const int top = lineInGap && b > 0 ? p.row(4) - 1 - t - (b - 1) * pitch : outerTop - b * pitch;
                    p.beam(xs[0], top, xs[2] + 3, top, t);
                }
                std::vector<TRect32> stems;
                for (const int x : xs)
                    stems.push_back(BeamPage::stemRect(x, p.row(0), bottom));
                p.prepare(stems);
                p.locate();

                ASSERT_EQ(p.localizer->beams.BeamCount(), 1);
                const int expected[3][2] = {{0, stacked}, {stacked, stacked}, {stacked, 0}};
                for (int k = 0; k < 3; ++k) {
                    const CLocStem& s = p.stemAt(k);
                    EXPECT_EQ(s.ends[1].left, expected[k][0]) << k;
                    EXPECT_EQ(s.ends[1].right, expected[k][1]) << k;
                    EXPECT_FALSE(s.ends[0].HasBeams()) << k;
                }
            }
        }
    }
}

// A tuplet's number touching the beam under the middle stem of a group of stems down (LilyPond's 3 under a
// sloped beam): the stem search runs the middle stem on into the number, 0.9 of a space past the beam. The
// stem still takes the beam on both sides and ends at it; a stem that runs on two spaces past the beam
// crosses it and takes none.
TEST(BeamEnds, AStemRunningOnIntoATupletNumberTakesTheBeam)
{
    for (const int d : {17, 23}) {
        for (const int spacesPast : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "interline " << d << ", " << spacesPast << " spaces past");
            BeamPage p(d);
            const int t = d / 2;
            const int beamTop = p.row(4) + 2 * d, bottom = beamTop + t - 1;
            const int xs[3] = {200, 200 + 3 * d, 200 + 6 * d};
            for (const int x : xs)
                p.down(x, 0, bottom);
            p.beam(xs[0], beamTop, xs[2] + 3, beamTop, t);
            // The number: a blob under the beam around the middle stem, 0.9 of a space deep; the stem runs
            // on as deep, or on through it.
            const int number = bottom + 1 + 9 * d / 10, past = spacesPast == 1 ? number : bottom + 1 + 2 * d;
            p.page.fill(xs[1] - d / 3, bottom + 1, xs[1] + 3 + d / 3, number);
            p.stem(xs[1], bottom, past - 1);
            p.prepare({BeamPage::stemRect(xs[0], p.row(0), bottom), BeamPage::stemRect(xs[1], p.row(0), past),
                       BeamPage::stemRect(xs[2], p.row(0), bottom)});
            p.locate();

            const CLocStem& middle = p.stemAt(1);
            if (spacesPast == 1) {
                ASSERT_EQ(p.localizer->beams.BeamCount(), 1);
                EXPECT_EQ(p.localizer->beams.Beam(0).Count(), 3);
                EXPECT_EQ(middle.ends[1].left, 1);
                EXPECT_EQ(middle.ends[1].right, 1);
                EXPECT_LE(middle.stem.bottom, bottom + 2);
            } else {
                EXPECT_FALSE(middle.ends[1].HasBeams());
            }
        }
    }
}

// A tuplet's number under a beam that lies inside the stave, below the bottom line (LilyPond's 3 under a
// triplet of stems down): the stem search runs the middle stem on across the line into the number, whose
// strokes leave gaps across the stem, the last a few rows from its end. The stem still takes the beam on
// both sides and ends above the line, leaving the number to be read.
TEST(BeamEnds, AStemRunningOnAcrossALineIntoATupletNumberTakesTheBeam)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(testing::Message() << "interline " << d);
        BeamPage p(d);
        const int t = d / 2;
        const int bottom = p.row(4) - int(0.3 * d) - 1, beamTop = bottom - t + 1;
        const int xs[3] = {200, 200 + 3 * d, 200 + 6 * d};
        for (const int x : xs)
            p.down(x, 0, bottom);
        p.beam(xs[0], beamTop, xs[2] + 3, beamTop, t);
        // The number's three strokes across the middle stem under the line (drawn 2 rows thick): one row
        // below it, then each after a white gap; the stem search took them all.
        int row = p.row(4) + 3;
        for (const int stroke : {2, 3, 3}) {
            p.page.fill(xs[1] - d / 3, row, xs[1] + 3 + d / 3, row + stroke);
            row += stroke + 4;
        }
        const int numberBottom = row - 5;
        p.prepare({BeamPage::stemRect(xs[0], p.row(0), bottom),
                   BeamPage::stemRect(xs[1], p.row(0), numberBottom),
                   BeamPage::stemRect(xs[2], p.row(0), bottom)});
        p.locate();

        const CLocStem& middle = p.stemAt(1);
        ASSERT_EQ(p.localizer->beams.BeamCount(), 1);
        EXPECT_EQ(p.localizer->beams.Beam(0).Count(), 3);
        EXPECT_EQ(middle.ends[1].left, 1);
        EXPECT_EQ(middle.ends[1].right, 1);
        EXPECT_LT(middle.stem.bottom, p.row(4));
    }
}

// A dynamic's letter set against the beams' underside just right of a stem is no stacked beam: its bowl
// hangs from the beam a little off the stem (MuseScore's mp), where the column beside the stem sees none of
// it, though the bowl's right wall merges with the beam and its bottom stroke lies a beam's gap below; or
// against the stem (the second p of a pp), where the column beside the stem sees the bottom stroke and the
// farthest column none of the bowl.
TEST(BeamEnds, ALetterUnderTheBeamBesideAStemIsNoStackedBeam)
{
    struct Bowl
    {
        const char* name;
        double left, right;
    };
    const Bowl bowls[] = {{"off the stem", 0.3, 0.85}, {"against the stem", 0.05, 0.6}};
    for (const Bowl& bowl : bowls) {
        for (const int d : {17, 23}) {
            for (const int stacked : {1, 2}) {
                SCOPED_TRACE(testing::Message()
                             << "bowl " << bowl.name << ", interline " << d << ", beams " << stacked);
                BeamPage p(d);
                const int t = d / 2, pitch = d * 3 / 4;
                const int y0 = p.row(0) - 2 * d;
                const int xs[2] = {200, 200 + 4 * d};
                for (const int x : xs)
                    p.up(x, 3, y0);
                for (int b = 0; b < stacked; ++b)
                    p.beam(xs[0], y0 + b * pitch, xs[1] + 3, y0 + b * pitch, t);
                // The bowl hangs from the last beam's underside: its walls, 0.12 and 0.17 of a space wide,
                // and its bottom stroke, the stroke and the white above it each 0.4 of a space high.
                const int right = xs[0] + 3, under = y0 + (stacked - 1) * pitch + t, h = 2 * d / 5;
                const auto at = [&](double spaces) { return right + int(std::lround(spaces * d)); };
                p.page.fill(at(bowl.left), under, at(bowl.left + 0.12), under + 2 * h);
                p.page.fill(at(bowl.right - 0.17), under, at(bowl.right), under + 2 * h);
                p.page.fill(at(bowl.left), under + h, at(bowl.right), under + 2 * h);
                p.prepare({BeamPage::stemRect(xs[0], y0, p.row(3)), BeamPage::stemRect(xs[1], y0, p.row(3))});
                p.locate();

                ASSERT_EQ(p.localizer->beams.BeamCount(), 1);
                EXPECT_EQ(p.stemAt(0).ends[0].right, stacked);
                EXPECT_EQ(p.stemAt(1).ends[0].left, stacked);
            }
        }
    }
}

// A pp set against a beam's first stem, as MuseScore sets it under the violin's first notes (a system cut
// from one of its pages): the second p's bowl touches the stem and the beam's underside. The cello's first
// note, a D at the start of a beamed triplet, keeps its one beam (code 5) where it took two.
TEST(BeamEnds, ADynamicAgainstABeamsFirstStemLeavesItOneBeam)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("dynamic-under-a-beams-start-musescore.tif", result));
    const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, 1);
    ASSERT_FALSE(chords.empty());
    ASSERT_EQ(chords.front()->GetNotes().size(), 1u);
    EXPECT_EQ(chords.front()->GetNotes().front()->GetMidiPitch(false), 62);
    EXPECT_EQ(chords.front()->GetDurationCode(), 5);
}

// An mf under a beam's last stem, as MuseScore sets it in a song's ninth measure (Bravura, cut from one
// of its pages): the stem runs on through the beam into the letters, two spaces past its far edge. It is
// cut at the beam and keeps its sixteenth, and so does the note before it: the measure reads dotted eighth,
// sixteenth, eighth, two sixteenths, a quarter, two sixteenths and an eighth.
TEST(BeamEnds, ADynamicUnderABeamsEndLeavesItsLastStem)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("dynamic-under-a-beams-end-musescore.tif", result));
    const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, 0);
    ASSERT_GE(chords.size(), 9u);
    std::vector<int> codes;
    for (std::size_t i = 0; i < 9; ++i)
        codes.push_back(chords[i]->GetDurationCode());
    EXPECT_EQ(codes, (std::vector<int>{5, 6, 5, 6, 6, 4, 6, 6, 5}));
}

// A dynamic set on a beam hides the beam's edge from the traces of both stems (MuseScore, systems cut from
// two of its pages): an mf across the middle of the bass staff's first beam of the second measure, and a
// p on the bass staff's beam of two tied eighths at its last stem, whose bowl merges with the beam. The
// beam joins both stems, each with one beam, so the measures read their eighths (code 5).
TEST(BeamEnds, ADynamicSetOnABeamLeavesItsStemsTheirOneBeam)
{
    struct Case
    {
        const char* file;
        std::size_t first; // the bass staff's chord that starts the beam, voices in order of time
    };
    const Case cases[] = {{"dynamic-across-a-beam-musescore.tif", 6}, {"dynamic-on-a-beams-end-musescore.tif", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(c.file, result));
        const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, 1);
        ASSERT_GE(chords.size(), c.first + 2);
        EXPECT_EQ(chords[c.first]->GetDurationCode(), 5);
        EXPECT_EQ(chords[c.first + 1]->GetDurationCode(), 5);
    }
}

// Two tied eighths whose beam the bass staff's triplet number and slur touch from below (MuseScore, a
// system cut from one of its pages): the first stem's trace runs to the number, the second's, short and
// tilted by it, on from there. The short segment lies on the long one's line though its own slope, carried
// back to the first stem, misses it; the beam joins both, and the violin's four eighths stay eighths.
TEST(BeamEnds, AShortSegmentTiltedByAMarkJoinsTheLongOnesLine)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("tuplet-number-under-a-beam-musescore.tif", result));
    const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, 0);
    ASSERT_GE(chords.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(chords[i]->GetDurationCode(), 5) << i;
}

namespace {

// The first beamed chord of the staff holding the pitch.
const CStemChunk* beamedChordWith(const CRecogPageResult& result, int staff, int midi)
{
    for (const CStemChunk* chord : vl::test::staffChords(result, staff)) {
        const auto& notes = chord->GetNotes();
        if (chord->GetBeam() && std::any_of(notes.begin(), notes.end(), [&](const CNoteChunk* note) {
                return note->GetMidiPitch(false) == midi;
            }))
            return chord;
    }
    return nullptr;
}

} // namespace

// Two staves' beams lying over each other (Gonville, a grand staff's system cut from one of its pages): in
// the second measure the bass's G sharp rises to its beam just under the treble's, and its stem's trace ran
// on across the white between them into the treble's beam. The G sharp keeps its own beam with the two
// sixteenths after it and stays an eighth (code 5); the treble's beam holds its two F sharps alone.
TEST(BeamEnds, AStemReachingAnotherStavesBeamAcrossAGapKeepsItsOwn)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("beams-of-two-staves-over-each-other-gonville.tif", result));
    // The page's notes read as on a treble stave without a key: the bass's G sharp is an E (76), the
    // treble's F sharp an F (65).
    const CStemChunk* bass = beamedChordWith(result, 1, 76);
    const CStemChunk* treble = beamedChordWith(result, 0, 65);
    ASSERT_TRUE(bass && treble);
    EXPECT_EQ(bass->GetDurationCode(), 5);
    EXPECT_EQ(bass->GetBeam()->GetStems().size(), 3u);
    EXPECT_EQ(treble->GetBeam()->GetStems().size(), 2u);
}

// A band of beams merged by the lines in their gaps holds as many beams as its height allows: beams about
// 1.55 thicknesses apart.
TEST(BeamEnds, BeamsInOneBandByItsHeight)
{
    const struct
    {
        int length, thickness, beams;
    } cases[] = {
        {0, 8, 0},   {1, 8, 1},  {8, 8, 1},   {11, 8, 1}, // one beam, or one touching a staff line
        {14, 8, 1},  {15, 8, 2}, {21, 8, 2},  {26, 8, 2}, // two beams: 8 + 5 + 8
        {27, 8, 3},  {34, 8, 3}, {47, 8, 4},  {29, 11, 2}, {45, 11, 3},
        {5, 0, 1},   {-3, 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLocMgrBeam::BeamsInBand(c.length, c.thickness), c.beams) << c.length << " " << c.thickness;
}

TEST(BeamEnds, FlagsHeadsAndLoneStemsMakeNoBeam)
{
    BeamPage p(20);
    const int y = p.row(0) - 40;
    p.up(200, 3, y);                 // a bare stem
    p.up(300, 3, y);                 // a flag-like stroke shorter than a third of the stave
    p.beam(303, y, 303 + 20, y + 10, 10);
    p.up(500, 3, y);                 // a long stroke from one stem only: one-stem beam
    p.beam(503, y, 580, y, 10);
    p.prepare({BeamPage::stemRect(200, y, p.row(3)), BeamPage::stemRect(300, y, p.row(3)),
               BeamPage::stemRect(500, y, p.row(3))});
    TBeamTracer tracer(p.recognizer.GetRunLengthImage(), p.context());
    EXPECT_FALSE(tracer.FindBeamEnds(p.stemAt(0)));
    EXPECT_FALSE(tracer.FindBeamEnds(p.stemAt(1)));
    EXPECT_FALSE(p.stemAt(1).beamLines[0].found);
    EXPECT_TRUE(tracer.FindBeamEnds(p.stemAt(2)));
    EXPECT_EQ(p.stemAt(2).beamLines[0].found, 1);
    EXPECT_FALSE(p.stemAt(2).beamLines[1].found); // the head at the bottom end is no beam
    p.locate();
    EXPECT_EQ(p.localizer->beams.BeamCount(), 0);
    EXPECT_FALSE(p.stemAt(2).ends[0].HasBeams());
}

// A degraded page leaves specks of white inside a beam. A thick beam (over half a space) cut a few rows
// under its top edge by one white pixel is still one beam: the tracer follows the edge past the speck,
// where passing over the thin run above it as a staff line made the edge jump and end the trace, and
// the middle stem, with specks on both sides, lost its beam. A beam lying across a staff line is cut the
// same way: the run above the speck holds the line but is thicker than one.
TEST(BeamEnds, ASpeckOfWhiteInsideAThickBeamDoesNotCutIt)
{
    for (const int d : {17, 23}) {
        for (const bool acrossLine : {false, true}) {
            SCOPED_TRACE(testing::Message() << "interline " << d
                                            << (acrossLine ? ", across the top line" : ""));
            BeamPage p(d);
            const int t = d * 3 / 5, y = acrossLine ? p.row(0) - 1 : p.row(0) - 2 * d;
            const int xs[3] = {200, 200 + 3 * d, 200 + 6 * d};
            for (const int x : xs)
                p.up(x, 3, y);
            // One white pixel a run just thinner than the passing-over tolerance under the top edge, in a
            // few columns: half-way from the first stem, just either side of the middle one, and half-way to
            // the last.
            const int g = std::max({(t + 1) / 2, (4 * d + 8) / 16, 1});
            const std::vector<int> specks{xs[0] + 3 * d / 2, xs[1] - 5, xs[1] + 3 + 5, xs[2] - 3 * d / 2};
            for (int x = xs[0]; x <= xs[2] + 2; ++x) {
                const bool speck = std::find(specks.begin(), specks.end(), x) != specks.end();
                p.page.fill(x, y, x + 1, speck ? y + g - 1 : y + t);
                if (speck)
                    p.page.fill(x, y + g, x + 1, y + t);
            }
            p.locateStemsUp({xs[0], xs[1], xs[2]}, y, t);
            p.expectOneBeamOnAll(3);
        }
    }
}

// A white speck of dust bites a round notch out of a beam's edge, the edge the tracer follows or the other
// one, half-way between two stems: the beam is still one, on all its stems. The trace passes over the
// columns the notch thins, as wide as the largest speck, where the beam runs on past them (the segments of
// the two stems beside the notch met no beam across it, and the middle stem lost both).
TEST(BeamEnds, AWhiteSpeckNotchingABeamsEdgeDoesNotCutIt)
{
    for (const int d : {17, 23}) {
        for (const bool traced : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "interline " << d << (traced ? ", the traced edge" : ", the inner edge"));
            BeamPage p(d);
            const int t = d / 2, y = p.row(0) - 2 * d;
            const int xs[3] = {200, 200 + 3 * d, 200 + 6 * d};
            for (const int x : xs)
                p.up(x, 3, y);
            p.beam(xs[0], y, xs[2] + 3, y, t);
            // Specks of the largest size, 0.45 of a space across, their middles a row short of their radius
            // inside the edge, leaving a few rows of the beam: half-way between the stems.
            const int r = 9 * d / 40, edge = traced ? y + r - 1 : y + t - r;
            for (const int cx : {xs[0] + 3 * d / 2, xs[1] + 3 * d / 2})
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        if (dx * dx + dy * dy <= r * r)
                            p.page.erase(cx + dx, edge + dy, cx + dx + 1, edge + dy + 1);
            p.locateStemsUp({xs[0], xs[1], xs[2]}, y, t);
            p.expectOneBeamOnAll(3);
        }
    }
}

// A gap across a beam lying on a staff line, as wide as a speck, that only the line crosses is no notch:
// the pieces each side of it stay apart, each on one stem, and are pruned.
TEST(BeamEnds, AGapOnlyAStaffLineCrossesIsNoNotch)
{
    BeamPage p(20);
    const int t = 10, y = p.row(1) - 3, xs[2] = {200, 280};
    for (const int x : xs)
        p.up(x, 3, y);
    p.beam(xs[0], y, xs[1] + 3, y, t);
    p.page.erase(237, y, 246, y + t);
    p.page.fill(237, p.row(1), 246, p.row(1) + 2);
    p.locateStemsUp({xs[0], xs[1]}, y, t);

    EXPECT_EQ(p.localizer->beams.BeamCount(), 0);
}

TEST(BeamEnds, SidesThatDisagreeInSlopeGiveNothing)
{
    TLocBeamLine left, right, out;
    left.found = right.found = 1;
    left.x1 = 100;
    left.x2 = 50;
    right.x1 = 103;
    right.x2 = 160;
    left.thickness = right.thickness = 8;
    left.slope = 0.5;
    right.slope = -0.4; // 0.9 apart
    EXPECT_FALSE(TBeamTracer::MergeBeamSides(out, left, right));
    right.slope = 0.3;
    ASSERT_TRUE(TBeamTracer::MergeBeamSides(out, left, right));
    EXPECT_EQ(out.x1, 50);
    EXPECT_EQ(out.x2, 160);
    EXPECT_GT(out.slope, 0.3);
    EXPECT_LT(out.slope, 0.5);
    right.found = 0;
    ASSERT_TRUE(TBeamTracer::MergeBeamSides(out, left, right));
    EXPECT_EQ(out.x2, 50); // one side: a copy of it

    double slope = 1, intercept = 1;
    const std::int16_t same[1] = {7};
    TBeamTracer::FitLine(10, 1, 1, same, slope, intercept);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.0);
    const std::int16_t rising[5] = {20, 18, 16, 14, 12};
    TBeamTracer::FitLine(10, 1, 5, rising, slope, intercept);
    EXPECT_DOUBLE_EQ(slope, -2.0);
    EXPECT_DOUBLE_EQ(intercept, 40.0);
}

TEST(BeamEnds, SegmentsJoinAcrossAGapThatIsMostlyBeam)
{
    BeamPage p(20);
    p.prepare({});
    const int y = 60, t = 10;
    const int gap = (3 * t + 1) / 2; // 15
    // Left segment 100..200, right 216..300; the gap 201..215 is inked in its first 10 columns only
    // (10 of 15 = 2/3 > 5/8) in the page of the second case.
    TLocBeamLine a, b;
    a.found = b.found = 1;
    a.x1 = 100, a.x2 = 200, a.y1 = a.y2 = y, a.thickness = t, a.thicknessClass = 1;
    b.x1 = 216, b.x2 = 300, b.y1 = b.y2 = y, b.thickness = t, b.thicknessClass = 1;
    TLocBeamLine joined = a;
    EXPECT_FALSE(p.localizer->beams.JoinBeamLines(joined, b, gap)); // a white gap

    BeamPage q(20);
    q.beam(201, y, 210, y, t);
    q.prepare({});
    joined = a;
    ASSERT_TRUE(q.localizer->beams.JoinBeamLines(joined, b, gap));
    EXPECT_EQ(joined.x1, 100);
    EXPECT_EQ(joined.x2, 300);

    TLocBeamLine tilted = b;
    tilted.y2 = y + 60; // far from the line
    tilted.SlopeFromEnds();
    joined = a;
    EXPECT_FALSE(q.localizer->beams.JoinBeamLines(joined, tilted, gap));
}

TEST(BeamEnds, EntriesFollowRemovedAndInsertedStems)
{
    BeamPage p(20);
    const int y = p.row(0) - 40;
    const int xs[4] = {200, 260, 320, 380};
    for (const int x : xs)
        p.up(x, 3, y);
    p.beam(200, y, 383, y, 10);
    std::vector<TRect32> stems;
    for (const int x : xs)
        stems.push_back(BeamPage::stemRect(x, y, p.row(3)));
    p.prepare(stems);
    p.locate();
    ASSERT_EQ(p.localizer->beams.BeamCount(), 1);
    const auto entries = [&] {
        std::vector<std::pair<int, int>> out;
        const CLocBeamPage& beam = p.localizer->beams.Beam(0);
        for (int i = 0; i < beam.Count(); ++i) {
            int stave = 0, stem = 0, side = 0;
            beam.GetStem(i, stave, stem, side);
            out.emplace_back(stem, side);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    using Entries = std::vector<std::pair<int, int>>;
    EXPECT_EQ(entries(), (Entries{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    p.localizer->beams.StemRemoved(0, 1);
    EXPECT_EQ(entries(), (Entries{{0, 0}, {1, 0}, {2, 0}}));
    p.localizer->beams.StemInserted(0, 0, false);
    EXPECT_EQ(entries(), (Entries{{0, 0}, {2, 0}, {3, 0}}));
    p.localizer->beams.StemInserted(0, 0, true); // only bottom-end entries of the split stem move
    EXPECT_EQ(entries(), (Entries{{0, 0}, {3, 0}, {4, 0}}));
    EXPECT_THROW(p.localizer->beams.Beam(1), CLocExc_BadNum);
    EXPECT_THROW(p.localizer->beams.Beam(-1), CLocExc_BadNum);
    for (const int stem : {0, 2, 2})
        p.localizer->beams.StemRemoved(0, stem);
    EXPECT_EQ(p.localizer->beams.BeamCount(), 0);
}
