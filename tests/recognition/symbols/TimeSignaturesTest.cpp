// The time signature vote of a system, the digit lists, the double-stroke test on drawn strokes and the
// digits of an engraved page; a sharp behind the key that is no cut time.
#include "recognition/symbols/TimeSignatures.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/SymbolStage.h"
#include "recognition/symbols/TimeDigits.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/DrawnRun.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The time signature the first measure of a levelled page starts with (common time has denominator 0);
// -1/-1 when the page is not read or its first measure has none.
std::pair<int, int> firstTimeSignature(const char* name)
{
    CRecogPageResult result{nullptr, 0};
    if (!vl::test::recognizeEngravedPage(name, result, false, true))
        return {-1, -1};
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    const CMeasure* measure = grid.GetSystemCount() > 0 ? grid.GetSystem(0)->GetMeasureAt(0) : nullptr;
    const CTimeSignatureChunk* time = measure ? measure->GetTimeSignature() : nullptr;
    if (!time)
        return {-1, -1};
    return {int(time->GetNumerator()), int(time->GetDenominator())};
}

} // namespace

TEST(TimeSignatureVote, SystemsDecideByTheirStaves)
{
    struct Case
    {
        const char* what;
        std::vector<std::int16_t> values;
        int expected;
    };
    const Case cases[] = {
        {"two 3/4, two 8/4: 8 wins the tie and gives way to 3", {0x304, 0x304, 0x804, 0x804}, 0x304},
        {"one 3/4, two 8/4", {0x304, 0x804, 0x804}, 0x804},
        {"common time on 2 of 4", {4, 4, 0, 0}, 4},
        {"common time on 1 of 4", {4, 0, 0, 0}, 0},
        {"cut time on every stave", {2, 2}, 2},
        {"one stave of 6/8", {0x608}, 0x608},
        {"one stave of 8/8", {0x808}, 0x808},
        {"one of two staves reads 8/8: a numerator 8 needs more votes", {0x808, 0}, 0},
        {"one of two staves reads 3/4", {0x304, 0}, 0x304},
        {"one of four staves reads 4/4: a note behind its key", {0x404, 0, 0, 0}, 0},
        {"two of four staves read 3/4", {0x304, 0, 0x304, 0}, 0x304},
        {"one of three staves reads 3/4", {0, 0x304, 0}, 0},
        {"two staves of 8/8", {0x808, 0x808}, 0x808},
        {"nothing found", {0, 0, 0}, 0},
        {"no staves", {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoteSystemTimeSignature(c.values.data(), int(c.values.size())), c.expected) << c.what;
}

TEST(TimeDigits, AllowedNumbers)
{
    for (int v : {1, 2, 3, 4, 5, 6, 8, 9, 12})
        EXPECT_TRUE(IsAllowedNumerator(v)) << v;
    for (int v : {0, 7, 10, 11, 13, 16, -1})
        EXPECT_FALSE(IsAllowedNumerator(v)) << v;
    EXPECT_EQ(AllowedDenominator(4), 4);
    EXPECT_EQ(AllowedDenominator(16), 16);
    EXPECT_EQ(AllowedDenominator(3), 8);
    EXPECT_EQ(AllowedDenominator(6), 8);
    EXPECT_EQ(AllowedDenominator(9), 8);
    EXPECT_EQ(AllowedDenominator(7), 0);
    EXPECT_EQ(AllowedDenominator(1), 0);
}

TEST(TimeSignatureShapes, BarlineStrokesAreNoTimeSignature)
{
    vl::test::DrawnPage page(400, 200);
    const std::vector<int> rows = page.stave(10, 390, 60, 10, 2);
    page.fill(100, 60, 102, 102); // a single thin barline
    page.fill(200, 60, 206, 102); // a double barline: thick, then thin
    page.fill(210, 60, 212, 102);
    page.fill(300, 60, 307, 102); // two thick strokes
    page.fill(315, 60, 322, 102);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300); // u = 4
    const TStaveRecord record = vl::test::staveFromRows(rows, 10, 390);
    std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(recognizer.GetRunLengthImage())));
    const auto test = [&](int l, int r) {
        TRect16 box;
        SetRect16(box, l, 60, r, 102);
        return PassesDoubleStrokeTest(recognizer, box, P.data(), record);
    };
    EXPECT_EQ(test(97, 105), 0);
    EXPECT_EQ(test(197, 215), 0);
    EXPECT_NE(test(297, 325), 0);
    EXPECT_NE(test(150, 170), 0); // staff lines only
    // Nothing stands after the last stroke: no time signature.
    TRect16 after;
    SetRect16(after, 320, 60, 325, 100);
    EXPECT_EQ(FindTimeSignatureAfter(recognizer, after, P.data(), record), 0);
    TRect16 offPage;
    SetRect16(offPage, 395, 60, 420, 100);
    EXPECT_EQ(FindTimeSignatureAfter(recognizer, offPage, P.data(), record), 0);
    EXPECT_EQ(TimeSignatureAt(recognizer, offPage, P.data(), record), 0);
}

// MuseScore's digits fill two staff spaces each: staff lines run along the top and bottom of both and
// through the waist of the 8. A 6/8 page, then 3/8 after a barline.
TEST(TimeDigits, MuseScoreDigitsOnTheStaffLines)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("six-eight-musescore.tif", result));
    // The time signatures the page's measures start, in order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fractions;
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 3);
    for (int i = 0; i < grid.GetSystemCount(); ++i) {
        const CMeasure* measure = grid.GetSystem(i)->GetMeasureAt(0);
        if (const CTimeSignatureChunk* time = measure ? measure->GetTimeSignature() : nullptr)
            fractions.emplace_back(time->GetNumerator(), time->GetDenominator());
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{6, 8}, {3, 8}};
    EXPECT_EQ(fractions, expected);
}

// Gonville's common-time C stands between the second and the fourth staff line, its right side a ball over
// a tail with the middle line between them: at the start of the stave and after a barline it is read as
// common time (a symbol form, denominator 0), as the 3/4 between them is read as digits.
TEST(TimeSignatureShapes, GonvillesCommonTimeAtTheStartAndAfterABarline)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("common-time-gonville.tif", result));
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 7);
    // The time signatures the page's measures start, in order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fractions;
    const CTimeSignatureChunk* last = nullptr;
    for (int i = 0; i < grid.GetSystemCount(); ++i) {
        const CMeasure* measure = grid.GetSystem(i)->GetMeasureAt(0);
        const CTimeSignatureChunk* time = measure ? measure->GetTimeSignature() : nullptr;
        if (time && time != last)
            fractions.emplace_back(time->GetNumerator(), time->GetDenominator());
        last = time;
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{4, 0}, {3, 4}, {4, 0}};
    EXPECT_EQ(fractions, expected);
}

// MuseScore sets the common-time C close behind the key signature (a guitar stave over its tablature, one
// sharp): the C's own ink is judged, not the sharp's strokes before it, and the first measure starts in
// common time.
TEST(TimeSignatureShapes, MuseScoresCommonTimeCloseBehindTheKey)
{
    vl::test::RecognitionSettings settings;
    settings.program().SetSettingBool(kTablatureSetting, true);
    CScore score;
    const CStaff* staff = vl::test::recognizedStaff(
        vl::test::sourceDir() + "/tests/data/recognition/engravers/musescore-emmentaler/mse-l4-104/page-1.tif",
        score);
    ASSERT_NE(staff, nullptr);
    ASSERT_GT(staff->GetMeasureCount(), 0);
    const CTimeSignatureChunk* time = staff->GetMeasureAt(0)->GetTimeSignature();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 4u);
    EXPECT_EQ(time->GetDenominator(), 0u);
}

// Systems cut from dirty pages, dust in the outer space over or under the columns between the key (or clef)
// and the common-time C: a dot there (MuseScore), a dot sitting on the bottom line of a turned grand staff
// (MuseScore), pepper dots of a noisy scan, one of them at the box's side (LilyPond), and a dot hanging
// under the fourth line beside the C's lower bow on a noisy 200 dpi scan (MuseScore). Levelled as the
// program levels a page, the dust is no stroke of a key or a digit, and the first measure starts in common
// time.
TEST(TimeSignatureShapes, CommonTimeBesideADotOfDust)
{
    for (const char* name :
         {"common-time-dirt-below-musescore.tif", "common-time-dirt-above-musescore.tif",
          "common-time-dust-on-a-line-musescore.tif", "common-time-pepper-dots-lilypond.tif",
          "common-time-dust-under-the-fourth-line-musescore.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(firstTimeSignature(name), std::make_pair(4, 0));
    }
}

// Two MuseScore systems without a time signature; the second one's cello starts on a C sharp close behind
// the key. That sharp reads as a cut time's stroke on its own stave only, which does not hold it: no time
// signature is read, and the first system's first note, right behind its key, keeps its stem.
TEST(TimeSignatureShapes, ASharpBehindTheKeyIsNoCutTime)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("sharp-behind-the-key-musescore.tif", result));
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    // Two measures a system.
    ASSERT_EQ(grid.GetSystemCount(), 4);
    for (int i = 0; i < grid.GetSystemCount(); ++i)
        for (int staff = 0; staff < 2; ++staff) {
            const CMeasure* measure = grid.GetSystem(i)->GetMeasureAt(staff);
            ASSERT_NE(measure, nullptr);
            EXPECT_EQ(measure->GetTimeSignature(), nullptr) << "measure " << i << " staff " << staff;
        }
    const std::vector<const CStemChunk*> violin = vl::test::staffChords(result, 0);
    ASSERT_EQ(violin.size(), 20u);
    ASSERT_FALSE(violin.front()->GetNotes().empty());
    EXPECT_EQ(violin.front()->GetNotes().front()->GetMidiPitch(false), 78);
}

// A MuseScore system of four staves without a time signature, cut from pages in Bravura and in Gonville:
// the tenor's first note, a dotted eighth close behind the key with its stem down and its flag, reads as
// two digits on its stave alone. The other three staves show no digits in those columns, so no time
// signature is read, and each stave's first note, right behind the key, stays.
TEST(TimeSignatureShapes, AFlaggedNoteBehindTheKeyIsNoTimeSignature)
{
    for (const char* name :
         {"flag-behind-the-key-bravura-musescore.tif", "flag-behind-the-key-gonville-musescore.tif",
          "flagged-eighth-behind-the-key-musescore.tif"}) {
        SCOPED_TRACE(name);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(name, result));
        const CSystemManager& grid = result.GetPart()->GetSystemManager();
        ASSERT_EQ(grid.GetSystemCount(), 2);
        for (int staff = 0; staff < 4; ++staff) {
            const CMeasure* measure = grid.GetSystem(0)->GetMeasureAt(staff);
            ASSERT_NE(measure, nullptr);
            EXPECT_EQ(measure->GetTimeSignature(), nullptr) << "staff " << staff;
        }
        // The soprano's quarter A flat and the bass's eighth A flat open the line.
        for (const auto& [staff, pitch] : {std::pair{0, 68}, std::pair{3, 56}}) {
            const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, staff);
            ASSERT_FALSE(chords.empty());
            ASSERT_FALSE(chords.front()->GetNotes().empty());
            EXPECT_EQ(chords.front()->GetNotes().front()->GetMidiPitch(false), pitch) << "staff " << staff;
        }
    }
}
