// The accidental scores' arithmetic, the profile functions and the run profiles.
#include "recognition/symbols/AccidentalScores.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/SignProfiles.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

// Checks accidental scoring in three stages: points turned into confidence, searches on bare
// profiles, and profiles and sign scores read from a drawn page. The page tests draw ink, prepare
// a CPageRecognizer from it and work on its run-length image. They pass one caller-owned array P,
// sized by ProjectionCapacity, to the profile and scoring functions. A profile or projection call
// overwrites P, so its entries have to be checked before the next call.
TEST(AccidentalScores, PointsBecomeConfidenceAboveEachThreshold)
{
    struct Case
    {
        // A plain function pointer, so that one table can drive the sharp, flat and natural
        // scorers alike.
        int (*score)(int);
        int points, expected;
    };
    // The expected values fit a linear rise in thousandths, cut to a whole number. A sharp gains
    // 1000/27 for a point above 33: 34 gives 37 and 50 gives 17000/27 = 629, and 60 gives no more
    // than 50. A flat gains 1000/9 above 18, so 27 reaches 1000 and 30 stays there. A natural
    // gains 1000/24 above 28, so 42 gives 14000/24 = 583.
    const Case cases[] = {
        {SharpScoreOfPoints, 33, 0},    {SharpScoreOfPoints, 34, 37},    {SharpScoreOfPoints, 50, 629},
        {SharpScoreOfPoints, 60, 629},  {FlatScoreOfPoints, 18, 0},      {FlatScoreOfPoints, 19, 111},
        {FlatScoreOfPoints, 27, 1000},  {FlatScoreOfPoints, 30, 1000},   {NaturalScoreOfPoints, 28, 0},
        {NaturalScoreOfPoints, 29, 41}, {NaturalScoreOfPoints, 42, 583}, {NaturalScoreOfPoints, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.score(c.points), c.expected) << c.points;
}

TEST(SignProfiles, PeakAndRangeSearches)
{
    struct Case
    {
        std::vector<std::int16_t> profile;
        int v, tol, expected;
    };
    // A result of 0 is ambiguous: it comes back both for a peak at the first entry and when
    // nothing lies within the tolerance, so a caller can't tell the two apart from the index
    // alone. In the third case 8 is already within 3 of 9, but the profile climbs on to 9 before
    // it falls, so the later index wins.
    const Case cases[] = {
        {{9, 1, 2}, 9, 2, 0},       // the first entry is the value
        {{1, 5, 7, 3, 9}, 9, 3, 2}, // 7 is within 3 of 9, and the profile falls below 6 after it
        {{1, 5, 8, 9, 2}, 9, 3, 3}, // the value itself comes first
        {{1, 2, 3, 4}, 9, 2, 0},    // nothing near: the scan ends at the length, not beyond
        {{1, 8, 8, 2}, 9, 2, 1},    // the first of equal peaks
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPeakIndex(c.profile.data(), c.v, c.tol, int(c.profile.size())), c.expected);
    const std::vector<std::int16_t> p{1, 5, 7, 3, 9, 2};
    // Here the position to search back from comes before the value and the tolerance, unlike in
    // FindPeakIndex, where the length is last. All are integers, so swapped arguments would still
    // compile.
    EXPECT_EQ(FindPeakIndexFromEnd(p.data(), 5, 9, 3), 4);
    // Starting at 3 keeps the 9 at index 4 out of the search, and the 7 at index 2 is found.
    EXPECT_EQ(FindPeakIndexFromEnd(p.data(), 3, 7, 3), 2);
    EXPECT_EQ(MinOfRange(p.data(), 1, 4), 3);
    // Both ends of the range belong to it: from 4 to 4 still reads one entry, the 9.
    EXPECT_EQ(MinOfRange(p.data(), 4, 4), 9);
    // The first three entries, 1, 5, 7, only rise. A peak at the very end counts as a single one.
    EXPECT_EQ(IsSinglePeaked(p.data(), 3), 1);
    // Over all six entries the profile falls from 7 to 3 and rises again to 9, which makes a
    // second peak.
    EXPECT_EQ(IsSinglePeaked(p.data(), 6), 0);
    // Equal neighbours count neither as a rise nor as a fall, so the steps 4, 4, 3, 3, 2, 2 on the
    // way down don't break the single peak.
    const std::vector<std::int16_t> plateau{1, 4, 4, 3, 3, 2, 2, 0};
    EXPECT_EQ(IsSinglePeaked(plateau.data(), int(plateau.size())), 1);
    EXPECT_EQ(IsSinglePeaked(plateau.data(), 1), 1);
}

TEST(SignProfiles, RunProfilesAndProjectionsOffThePage)
{
    vl::test::DrawnPage page(100, 100);
    page.fill(10, 20, 12, 60); // a stroke 40 rows long
    page.fill(20, 30, 21, 45);
    page.fill(20, 49, 21, 55); // a second piece 4 rows below the first
    page.fill(30, 10, 31, 90);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    // Filled with 7 so that an expected 0 proves the function wrote the entry, and did not merely
    // leave it as it was.
    std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(runs)), 7);
    int M = 0, m = 0;
    // For the columns from 10 on, takes the length of the black run that crosses row 40. Entries
    // count from the first column, so P[10] is page column 20, whose run from row 30 to 45 gives
    // 15. P[5] is column 15, white at that row.
    VerticalRunProfile(runs, 10, 32, 40, P.data(), M, m);
    EXPECT_EQ(P[0], 40);
    EXPECT_EQ(P[10], 15);
    EXPECT_EQ(P[5], 0);
    // The longest run is the one in column 30, from row 10 to row 90.
    EXPECT_EQ(M, 80);
    EXPECT_EQ(m, 0);
    BridgedVerticalRunProfile(runs, 20, 21, 40, P.data(), M, m, 5, 8);
    EXPECT_EQ(P[0], 15 + 6); // ends 5 below 40 (less than 8): the piece 4 rows lower is added
    // Only the row differs from the call before. The white gap is still 4 rows, but the run's end
    // at 45 is now too far from the row asked for.
    BridgedVerticalRunProfile(runs, 20, 21, 35, P.data(), M, m, 5, 8);
    EXPECT_EQ(P[0], 15); // 10 rows from the end: nothing added

    // The box takes in part of the stroke at columns 10 and 11, yet the whole projection is 0: a
    // box that starts left of the page is not clipped to it. The length is still 20 + 5 = 25, and
    // the entries are cleared up to the last.
    const TProjection off = ProjectColumnsOf(runs, -5, 10, 20, 50, P.data());
    EXPECT_EQ(off.length, 25);
    EXPECT_EQ(off.maximum, 0);
    EXPECT_EQ(P[0], 0);
    EXPECT_EQ(P[24], 0);
    // The box is 60000 rows high, far more than P holds. The function gets only a pointer, so the
    // limit has to come from the image, and an array smaller than ProjectionCapacity(runs) would
    // be overrun.
    const TProjection huge = ProjectRowsOf(runs, 0, -30000, 10, 30000, P.data());
    EXPECT_EQ(huge.length, int(P.size())); // zeroed only as far as the array reaches
    TRect16 box;
    // Boxes that cross the page's top left or bottom right corner, and one holding no ink, must
    // score 0 and not read outside the image.
    EXPECT_EQ(ScoreSharpSign(runs, -10, -10, 10, 10, box, 0, 10, 10, 40, P.data()), 0);
    EXPECT_EQ(ScoreNaturalSign(runs, 40, 40, 60, 80, box, 60, 10, 20, 40, P.data()), 0); // white
    EXPECT_EQ(ScoreFlatSign(runs, 95, 95, 120, 130, box, 110, 40, P.data()), 0);
}

// The second sharp of a key signature on a page scanned at about 200 dots an inch and tagged 300 (a line
// distance of 14): its strokes are a pixel wide, and the band between them ended on its right stroke's
// column, so that it held the left stroke alone and read as a solid block. Both strokes are taken; the
// same box filled stays no sharp.
TEST(AccidentalScores, SharpOfOnePixelStrokesOnASmallPage)
{
    // Rows 11, 25, 39 and 53 are the staff lines, 14 apart. The sharp under test has its two
    // upright strokes in columns 25 and 32; the ink further left and right belongs to its
    // neighbours.
    static const char* const sharp[] = {
        "...........#....######..............#####.....##........",
        "...........#..########..............#####.....#.........",
        "...........###########.................##.....#.........",
        ".........#############.................##.....##........",
        "........#############..................##.....#.........",
        "........###########....................##.....##.#......",
        "........########.##....................##.....####......",
        "........######...##....................##...######......",
        "........####.....##....................##.########......",
        "...........#.....##....................###########......",
        "########################################################",
        "########################################################",
        "...........#.....##.............#...############........",
        "...........#.....#####..........#...########..#.........",
        "...........#.....#####...#......#...######....##........",
        "...........#..########...#......#...#####.....#.........",
        "...........###########...#......#......##.....#.........",
        ".........#############...#......#......##.....#.........",
        "........#############....#......#......##.....#.........",
        "........############.....#......#......##.....#.........",
        "........###########......#......####...##.....##........",
        "........######...##......#....######...##.....#.........",
        "........####.....##......#..########...##...............",
        "........#..#.....##......###########...##...............",
        "..........##.....##....#############...##...............",
        "########################################################",
        "...........#.....##...############......................",
        "...........#.....##...###########.......................",
        "...........#.....##...######....#.......................",
        "...........#......#...#####.....#.......................",
        "...........#.............#......#.......................",
        "...........#.............#......#.......................",
        ".........................#......#.......................",
        ".........................#......#.......................",
        ".........................#......####....................",
        ".........................#.....#####....................",
        ".........................#..########....................",
        ".........................###########....................",
        ".......................#############....................",
        "########################################################",
        "......................############......................",
        "......................###########.......................",
        "......................######....#.......................",
        "......................#####.....#.......................",
        "......................##.#......#.......................",
        ".........................#......#.......................",
        ".........................#......#.......................",
        ".........................#......#.......................",
        ".........................#......#.......................",
        ".........................#......#.......................",
        ".........................#......#.......................",
        ".........................#..............................",
        ".........................#..............................",
        "########################################################",
        "........................................................",
        "........................................................",
        "........................................................",
        "........................................................",
        "........................................................",
        "........................................................",
    };
    struct Case
    {
        bool filled;
        bool found;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        vl::test::DrawnPage page(56, int(std::size(sharp)));
        // The inner loop ends at the string's closing null, so the rows must be no longer than the
        // page's 56 columns.
        for (int y = 0; y < int(std::size(sharp)); ++y)
            for (int x = 0; sharp[y][x] != 0; ++x)
                if (sharp[y][x] == '#')
                    page.ink(x, y);
        // Fills exactly the box that is scored below. The strokes vanish in solid ink, so a scorer
        // that merely counted black pixels would wrongly accept it.
        if (c.filled)
            page.fill(21, 10, 36, 54);
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, page, 300);
        const CRunLengthImage& runs = recognizer.GetRunLengthImage();
        std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(runs)), 0);
        // The box the key signature's walk measures, centred on the third space (row 32).
        TRect16 box;
        const int score = ScoreSharpSign(runs, 21, 10, 36, 54, box, 32, 7, 22, 56, P.data());
        // Only the sign of the score is checked, so the point weights may change as long as the
        // sharp stays above its threshold and the block does not.
        EXPECT_EQ(score > 0, c.found) << c.filled;
    }
}
