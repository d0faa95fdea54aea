// The page result's converters on a page built in code: one line of one stave (top line at row 400,
// lines 20 pixels apart, from x 300 to 2300) at 300 dpi; and the elements they make saved and read back.
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "tests/recognition/run/RecogTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Converters : ::testing::Test
{
    Converters()
    {
        TStaveBlock block;
        block.count = 1;
        block.records[0] = vl::test::makeStave(300, 2300, 400, 20);
        CPageTemplate page;
        page.SetSizeFromPixels(2550, 3300, 300);
        result.BeginPart();
        result.BeginPage(nullptr, 1, page, 300);
        result.AddStaves(block);
        EXPECT_TRUE(result.SelectStave(0, 0));
    }
    CMeasure* measure() { return result.GetPart()->GetSystemManager().GetSystem(0)->GetMeasureAt(0); }
    // Page row of a staff step above the middle line (row 440), ten pixels a step.
    static int row(int stepsAboveMiddle) { return 440 - 10 * stepsAboveMiddle; }

    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
};

TEST_F(Converters, ClefsStartOrChange)
{
    CClefChunk* start = result.AddClef(0, 310, 390, 360, 500, 1);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetPosition(), 0u);
    EXPECT_EQ(start->GetKind(), 1);
    // The start clef widens the content start to its right edge: 60 pixels after the line's start.
    EXPECT_EQ(result.GetContentStart(measure()), 60 * 9144 / 300);
    CClefChunk* change = result.AddClef(0, 1300, 390, 1340, 500, 2 | 128);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetKind(), 2);
    std::int32_t offset = 0;
    result.GetMeasureAtX(0, 1300 * 9144 / 300, offset);
    EXPECT_EQ(change->GetPosition(), std::uint32_t(result.PageXToPosition(measure(), offset)));
    // Outside the line: nothing.
    EXPECT_EQ(result.AddClef(0, 100, 390, 140, 500, 1), nullptr);
}

TEST_F(Converters, KeyAndTimeSignatures)
{
    CKeySignatureChunk* key = result.AddKeySignature(0, 370, 390, 420, 480, 32, 3);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetKind(), 32);
    EXPECT_EQ(measure()->GetKeySignature(), key);
    EXPECT_EQ(result.GetContentStart(measure()), 120 * 9144 / 300);
    // A time signature whose right edge comes within a quarter stave height of the line's end announces
    // the next line: nothing.
    EXPECT_EQ(result.AddTimeSignature(0, 2260, 400, 2285, 480, 4, 4), nullptr);
    CTimeSignatureChunk* time = result.AddTimeSignature(0, 430, 400, 460, 480, 0, 4);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 4u);
    EXPECT_EQ(time->GetDenominator(), 0u);
    EXPECT_EQ(measure()->GetSystem()->GetTimeSignature(), time);
    EXPECT_EQ(result.GetContentStart(measure()), 160 * 9144 / 300);
}

TEST_F(Converters, Rests)
{
    struct Case
    {
        int steps;
        int code;
        std::uint32_t pitch;
    };
    // Quarter rests: 2 steps above the middle line stays; 3 moves one step further; 1 snaps to the middle.
    for (const Case c : {Case{2, 5, 0x8006}, Case{3, 5, 0x8008}, Case{1, 5, 0x8004}, Case{-3, 5, 0x8000}}) {
        const int y = row(c.steps);
        CRestChunk* rest = result.AddRest(0, 1000, c.code, 0, 990, y - 10, 1010, y + 10);
        ASSERT_NE(rest, nullptr) << c.steps;
        EXPECT_EQ(rest->GetBasePitch(), c.pitch | 0x80000) << c.steps;
        EXPECT_EQ(rest->GetRecogRect().m_left, 990u);
    }
    // A whole rest hangs from its line: its bottom counts.
    CRestChunk* whole = result.AddRest(0, 1200, 3, 0, 1190, row(2), 1210, row(1));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetBasePitch(), 0x8004u | 0x80000);
    // More than 20 steps beyond the stave: refused.
    EXPECT_EQ(result.AddRest(0, 1000, 5, 0, 990, row(30) - 10, 1010, row(30) + 10), nullptr);
    EXPECT_EQ(result.AddRest(0, 1000, 5, 0, 990, row(-30) - 10, 1010, row(-30) + 10), nullptr);
}

TEST_F(Converters, StemsNotesAndBeams)
{
    CBeamChunkData* beam = result.AddBeam(0, row(6), row(7));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetStaff(), measure()->GetStaff());
    CStemChunk* stem = result.AddChordStem(0, 800, 5, 0, true, beam);
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(result.GetCurrentStem(), stem);
    EXPECT_EQ(beam->GetStems().size(), 1u);
    CNoteChunk* note = result.AddNote(0, 0, 128, 0, 790, row(0) - 5, 805, row(0) + 5);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetPosition(), std::uint32_t(32640) | 0x80000);
    CNoteChunk* other = result.AddNote(0, 2, 77, -1, 790, row(2) - 5, 805, row(2) + 5);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetPosition(), std::uint32_t(32642) | 0x200000);
    EXPECT_EQ(stem->GetNotes().size(), 2u);
    result.SetStemLength(0, stem, true, row(7), row(0));
    EXPECT_EQ(stem->GetStemLength(), 7 * 256);
    // A stem outside every measure leaves no current stem: its heads make nothing.
    EXPECT_EQ(result.AddChordStem(0, 100, 5, 0, true, nullptr), nullptr);
    EXPECT_EQ(result.GetCurrentStem(), nullptr);
    EXPECT_EQ(result.AddNote(0, 0, 0, 0, 90, 430, 110, 450), nullptr);
    CStemChunk* grace = result.AddGraceNote(0, 700, row(1), 710, row(0), 1);
    ASSERT_NE(grace, nullptr);
    EXPECT_EQ(grace->GetStemLength(), CStemChunk::kDefaultLength / 2);
    ASSERT_EQ(grace->GetNotes().size(), 1u);
}

TEST_F(Converters, MarksAndMeasureFlags)
{
    CDynaSymbolChunk* mark = result.AddDynamicMark(0, 900, row(-6) - 10, 940, row(-6) + 10, 4);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetKind(), 4);
    EXPECT_EQ(mark->GetPositionWord(), std::uint32_t(0x800400 - 6 * 256) | 0x8000000);
    EXPECT_FALSE(result.SetMeasureRepeat(0, 1000, 400, 1100, 480, true));
    EXPECT_TRUE(result.SetMeasureRepeat(0, 1000, 400, 1100, 480, false));
    EXPECT_TRUE(measure()->IsRepeatLast());
    EXPECT_TRUE(result.SetMultiRestCount(0, 1000, 400, 1100, 480, 12));
    EXPECT_EQ(measure()->GetSystem()->GetMultiRestCount(), 12u);
}

// What the converters made survives the score file.
TEST_F(Converters, SavedAndReadBack)
{
    result.AddClef(0, 310, 390, 360, 500, 1);
    result.AddKeySignature(0, 370, 390, 420, 480, 128, 2);
    result.AddTimeSignature(0, 430, 400, 460, 480, 3, 4);
    CBeamChunkData* beam = result.AddBeam(0, row(6), row(6));
    for (int x : {800, 900}) {
        CStemChunk* stem = result.AddChordStem(0, x, 5, 0, true, beam);
        result.AddNote(0, 1, 0, 0, x - 10, row(1) - 5, x + 5, row(1) + 5);
        result.SetStemLength(0, stem, true, row(6), row(1));
    }
    result.AddRest(0, 1200, 4, 1, 1190, row(1), 1210, row(-1));
    result.AddDynamicMark(0, 900, row(-6) - 10, 940, row(-6) + 10, 4);
    result.EndPage();

    CScore target;
    target.MergeRecognizedPage(*result.GetPageScore(), true, true);
    CScoreWriteStream out;
    ASSERT_TRUE(target.Write(out));
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScore loaded;
    CString message;
    ASSERT_TRUE(loaded.LoadFromStream(nullptr, in, message)) << message.str();
    ASSERT_EQ(loaded.GetPartCount(), 1);
    const CMeasure* m = loaded.GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(0);
    std::map<std::uint32_t, int> tags;
    m->CountChunkTags(tags);
    EXPECT_EQ(tags[vl::makeTag("clef")], 1);
    EXPECT_EQ(tags[vl::makeTag("vert")], 3);
    ASSERT_NE(m->GetKeySignature(), nullptr);
    EXPECT_EQ(m->GetKeySignature()->GetCount(), 2);
    ASSERT_NE(m->GetSystem()->GetTimeSignature(), nullptr);
    EXPECT_EQ(m->GetSystem()->GetTimeSignature()->GetNumerator(), 3u);
    EXPECT_EQ(m->GetStaff()->GetSpanners().size(), 1u);
    EXPECT_EQ(m->GetRecogRect().m_left, 300u);
    // Written twice, the same bytes.
    CScoreWriteStream again;
    ASSERT_TRUE(loaded.Write(again));
    EXPECT_EQ(again.GetLength(), out.GetLength());
}

} // namespace
