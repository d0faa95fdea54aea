/*
 * Checks that old score files, built in memory by the legacy writer, load into the right score or
 * are refused with a message. Most tests take the records of a content function, wrap them with
 * oneLineScore, write bytes and pass them to load, then look into the resulting staves, columns
 * and measures. The page resolution used by default makes pixels and score units equal, so
 * coordinates in the records can be compared directly with the loaded values. Further tests decode
 * single records, save and reload converted scores, and feed in shortened or altered files.
 */
#include "score/LegacyScoreReader.h"

#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongPedalChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TextChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "score/LegacyRecord.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/records/ETextStyleMgr.h"
#include "tests/score/GridFixture.h"
#include "tests/score/LegacyFileWriter.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

using namespace vl::test;
using vl::makeTag;

namespace {

// At this resolution a pixel is a page unit.
constexpr int kUnitResolution = 9144;
// A staff 2436 pixels high has the default line distance of 609 units.
constexpr int kStaffHeight = 2436;
// A quarter of the staff height, 2436 / 4, since five lines enclose four spaces.
constexpr int kSpace = 609;
// With barlines at 10000 and 20000 this gives three columns of equal width.
constexpr int kLineRight = 30000;

// Returns null when the file is refused, with the reason in message. Callers test the pointer
// before using it, and failing assertions print the message.
std::unique_ptr<CScore> load(const std::vector<std::uint8_t>& bytes, CString& message)
{
    CScoreReadStream in(std::vector<BYTE>(bytes.begin(), bytes.end()), nullptr);
    auto score = std::make_unique<CScore>();
    // Cleared first, so a message reused over several loads never shows the text of an earlier
    // one.
    message.Empty();
    if (!score->LoadFromStream(nullptr, in, message))
        return nullptr;
    return score;
}

// Writes in the current layout, not the old one. A failed write marks the test as failed but still
// returns the bytes written so far.
std::vector<BYTE> save(const CScore& score)
{
    CScoreWriteStream out;
    EXPECT_TRUE(score.Write(out));
    return bytesOf(out);
}

// y of a staff step below the top line: two steps a space.
int stepsDown(int steps)
{
    // Integer division, so an odd step loses half a unit: one step is 304 and five are 1522.
    // Negative steps lie above the staff, -4 giving -1218.
    return steps * kSpace / 2;
}

// Smallest full tree around a list of records: one part with its default staff, one page, one line
// and one block. The records must have been encoded for the same version.
LegacyScore oneLineScore(int version, const std::vector<LegacyRecordOut>& records,
                         const std::vector<std::uint8_t>& extra = {})
{
    LegacyScore score;
    score.version = version;
    score.staffSizes = {{0, kStaffHeight}};
    LegacyPart part;
    LegacyPage page;
    page.resolution = kUnitResolution;
    LegacyLine line;
    // Staff 0, size 0, and a distance of 1200, of which half, 600, is expected below the staff
    // after loading.
    line.entries = {{0, 0, 1200}};
    LegacyBlock block;
    block.right = kLineRight;
    block.records = records;
    block.extra = extra;
    line.blocks = {block};
    page.lines = {line};
    part.pages = {page};
    score.parts = {part};
    return score;
}

// Keeps the records with the extra data their indexes count into; either one alone is of no use
// for texts and lyrics.
struct Content
{
    std::vector<LegacyRecordOut> records;
    std::vector<std::uint8_t> extra;
};

// Three measures: signatures, a tied note over the first barline (a right repeat), a rest, a grace
// note, a multi-measure rest of five bars, a text of style 2 and, where the version has extra data,
// lyrics.
Content richContent(int version)
{
    LegacyRecords r(version);
    LegacyExtra extra;
    // Stays at -1 for versions without extra data, and the calls below test for that before asking
    // for an index.
    int lyric = -1, text = -1;
    if (version >= 266) {
        // Both entries are added before any index is taken, since indexes count from the end: the
        // lyric's is 21 here and the text's 6.
        lyric = extra.addRaw({12, 'l', 'a', 4, 15, 'o', 'h', 0}, 1);
        text = extra.add("Allegro", 2);
    }
    Content c;
    auto& v = c.records;
    v.push_back(r.barline("sbeg", 0));
    v.push_back(r.sign("clef", 0, 100, 600, 1));
    v.push_back(r.sign("kysg", 0, 600, 900, 16, 3));
    v.push_back(r.sign("tmsg", 0, 900, 1200, 3, 4));
    v.push_back(r.event(2000, lyric >= 0 ? extra.index(lyric) : 0));
    // Flags of 8 give a note with its stem up, the 1 used in the second measure a stem down, and 0
    // a rest.
    v.push_back(r.stem(4, 0, 8, 0, stepsDown(2), stepsDown(4)));
    v.push_back(r.note(0x84, 2));
    // The key 1 pairs this begin with the \"tie-\" record in the next measure.
    v.push_back(r.arc("tieb", 1, {{{2010, 100}, {2020, 200}, {2050, 200}, {11000, 100}}}));
    // Code 137 loads as barline kind 5, and the 130 further down as kind 1.
    v.push_back(r.barline("barl", 10000, 137));
    v.push_back(r.event(11000));
    v.push_back(r.stem(3, 1, 1, 1, stepsDown(4), stepsDown(8)));
    v.push_back(r.note(0x84));
    v.push_back(r.arc("tie-", 1, {{{2010, 100}, {2020, 200}, {2050, 200}, {11000, 100}}}));
    v.push_back(r.event(13000));
    v.push_back(r.stem(4, 0, 0, 0, stepsDown(4), stepsDown(4)));
    v.push_back(r.note(0x86)); // follows a rest: dropped
    v.push_back(r.barline("barl", 20000, 130));
    v.push_back(r.event(21000, 0, true));
    v.push_back(r.stem(5, 0, 8, 0, stepsDown(2), stepsDown(6)));
    v.push_back(r.note(0x85));
    v.push_back(r.event(22000));
    // Duration 0x85 with flags 0 is read as the multi-measure rest of 5 bars and is stored with
    // the column, not as a rest in the event.
    v.push_back(r.stem(0x85, 0, 0, 0, stepsDown(4), stepsDown(4)));
    if (text >= 0)
        v.push_back(r.text(extra.index(text), 25000, stepsDown(-4)));
    // The x of 0 does not matter here: the last column is expected to reach the right edge of the
    // block.
    v.push_back(r.barline("send", 0));
    c.extra = extra.bytes();
    return c;
}

// The staves and columns of one part. The reference belongs to the score and ends with it.
CSystemManager& grid(CScore& score, int part = 0)
{
    return score.GetPart(part)->GetSystemManager();
}

// Takes the lowest occupied voice slot and returns null for an event without elements, which one
// test expects for the multi-measure rest.
CDurationChunk* firstElement(const CVerticalEventChunk* event)
{
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (CDurationChunk* element = event->GetVoiceElement(slot))
            return element;
    return nullptr;
}

// Collects by dynamic_cast, so objects of derived classes match as well, in the measure's own
// order. The pointers still belong to the measure.
template <class T> std::vector<T*> elementsOf(const CMeasure* measure)
{
    std::vector<T*> found;
    for (CMeasureChunk* element : measure->GetChunks())
        if (auto* typed = dynamic_cast<T*>(element))
            found.push_back(typed);
    return found;
}

} // namespace

// The parameter is the file version. Tests of this suite defined below the instantiation run for
// its values as well.
class LegacyVersions : public ::testing::TestWithParam<int>
{
};

// Walks the three columns of the rich content in order. The count checks are assertions, as the
// lines after them index into what was counted.
TEST_P(LegacyVersions, ReadsLinesMeasuresSignaturesAndNotes)
{
    const int version = GetParam();
    const Content content = richContent(version);
    CString message;
    auto score =
        load(LegacyFileWriter::Write(oneLineScore(version, content.records, content.extra)), message);
    ASSERT_TRUE(score) << message.c_str();
    EXPECT_EQ(score->GetTitle(), CString("Title"));
    EXPECT_EQ(score->GetComposer(), CString("Composer"));
    ASSERT_EQ(score->GetPartCount(), 1);
    EXPECT_EQ(score->GetPart(0)->GetName(), CString("Part"));
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetStaffCount(), 1);
    ASSERT_EQ(g.GetSystemCount(), 3);

    // Columns end at the barlines and the line's right edge.
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(g.GetSystem(j)->GetNominalWidth(), 10000) << j;
    EXPECT_EQ(g.GetSystem(0)->GetBarline(CSystem::kStartBarline)->GetKind(), 1);
    EXPECT_EQ(g.GetSystem(0)->GetBarline(CSystem::kEndBarline)->GetKind(), 5);
    // Compares pointers: neighbouring columns share one barline object, so a change to it is seen
    // from both sides.
    EXPECT_EQ(g.GetSystem(1)->GetBarline(CSystem::kStartBarline),
              g.GetSystem(0)->GetBarline(CSystem::kEndBarline));
    EXPECT_EQ(g.GetSystem(1)->GetBarline(CSystem::kEndBarline)->GetKind(), 1);
    EXPECT_EQ(g.GetSystem(2)->GetMultiRestCount(), 5u);

    CMeasure* first = g.GetSystem(0)->GetMeasureAt(0);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetParam(2), kSpace);
    // Half of the entry's distance of 1200.
    EXPECT_EQ(first->GetParam(1), 600);
    ASSERT_TRUE(first->GetStartClef());
    EXPECT_EQ(first->GetStartClef()->GetKind(), CClefChunk::kTreble);
    ASSERT_TRUE(first->GetKeySignature());
    EXPECT_EQ(first->GetKeySignature()->GetCount(), 3);
    EXPECT_EQ(first->GetKeySignature()->GetKind(), CKeySignatureChunk::kSharps);
    ASSERT_TRUE(g.GetSystem(0)->GetTimeSignature());
    EXPECT_EQ(g.GetSystem(0)->GetTimeSignature()->GetNumerator(), 3u);
    EXPECT_EQ(g.GetSystem(0)->GetTimeSignature()->GetDenominator(), 4u);

    // The first event: after the leading part of 1200 units, 800 of 8800 into the measure.
    auto events = elementsOf<CVerticalEventChunk>(first);
    ASSERT_EQ(events.size(), 1u);
    // Positions are fractions of 32768 over the width behind the signatures. The time signature
    // ends at 1200, so the event at 2000 is 800 into 10000 - 1200 = 8800, which gives 2978 after
    // integer division.
    EXPECT_EQ(events[0]->GetPosition(), 800u * 32768 / 8800);
    auto* stem = dynamic_cast<CStemChunk*>(firstElement(events[0]));
    ASSERT_TRUE(stem);
    EXPECT_EQ(stem->GetDurationCode(), 4);
    ASSERT_EQ(stem->GetNotes().size(), 1u);
    CNoteChunk* tiedFrom = stem->GetNotes()[0];
    // The step byte 0x84 of the record loads as this position.
    EXPECT_EQ(tiedFrom->GetPosition(), 0x88004u);
    EXPECT_EQ(tiedFrom->GetAccidental(), 2);
    EXPECT_FALSE(stem->IsStemDown());

    CMeasure* second = g.GetSystem(1)->GetMeasureAt(0);
    events = elementsOf<CVerticalEventChunk>(second);
    ASSERT_EQ(events.size(), 2u);
    auto* down = dynamic_cast<CStemChunk*>(firstElement(events[0]));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->GetDots(), 1);
    EXPECT_TRUE(down->IsStemDown());
    ASSERT_EQ(down->GetNotes().size(), 1u);
    // The tie joins the two heads across the barline.
    EXPECT_TRUE(tiedFrom->GetTie(1));
    // Index 1 is the tie leaving a note and index 0 the one arriving, and both ends must point to
    // the same object.
    EXPECT_EQ(tiedFrom->GetTie(1), down->GetNotes()[0]->GetTie(0));
    auto* rest = dynamic_cast<CRestChunk*>(firstElement(events[1]));
    ASSERT_TRUE(rest);
    // The same value as a note of 0x84, matching the four steps down of the rest's own stem
    // record. The 0x86 of the dropped note has left no trace.
    EXPECT_EQ(rest->GetBasePitch(), 0x88004u);

    CMeasure* third = g.GetSystem(2)->GetMeasureAt(0);
    events = elementsOf<CVerticalEventChunk>(third);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0]->GetGrace());
    auto* grace = dynamic_cast<CStemChunk*>(firstElement(events[0]));
    ASSERT_TRUE(grace);
    EXPECT_EQ(grace->GetStemLength(), CStemChunk::kDefaultLength * 3 / 4);
    // The multi-measure rest makes no rest.
    EXPECT_FALSE(firstElement(events[1]));

    if (version >= 266) {
        auto lyrics = elementsOf<CVerticalEventChunk>(first)[0];
        // One extra entry holds both syllables, and the reader must split it at the codes between
        // them.
        ASSERT_EQ(lyrics->GetLyricCount(), 2);
        EXPECT_EQ(lyrics->GetLyric(0).m_text, CString("la"));
        EXPECT_EQ(lyrics->GetLyric(0).m_separator, '-');
        EXPECT_EQ(lyrics->GetLyric(1).m_text, CString("oh"));
        EXPECT_EQ(lyrics->GetLyric(1).m_separator, '_');
        auto texts = elementsOf<CTextChunk>(third);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->GetText().GetLine(0), CString("Allegro"));
        // Before 298 the standard styles inserted after the first two move style 2 to 5.
        EXPECT_EQ(texts[0]->GetText().GetAttribute(), version < 298 ? 5 : 2);
        EXPECT_EQ(texts[0]->GetPositionWord() & CMeasureSimplePosChunk::kStaffMask,
                  CMeasureSimplePosChunk::kOwnStaff);
    }
}

// The first save is already in the current layout, so reloading it takes the normal reader. Equal
// bytes from the second save show that the conversion left nothing in the score that the current
// layout changes or loses.
TEST_P(LegacyVersions, AConvertedScoreSavesReloadsAndSavesToTheSameBytes)
{
    const int version = GetParam();
    const Content content = richContent(version);
    CString message;
    auto score =
        load(LegacyFileWriter::Write(oneLineScore(version, content.records, content.extra)), message);
    ASSERT_TRUE(score) << message.c_str();
    const std::vector<BYTE> first = save(*score);
    CScoreReadStream in(first, nullptr);
    CScore again;
    ASSERT_TRUE(again.LoadFromStream(nullptr, in, message)) << message.c_str();
    // Compared inside EXPECT_TRUE, so a failure reports no dump of both byte vectors.
    EXPECT_TRUE(save(again) == first);
}

// The pairs 265 and 266, 273 and 274, 284 and 285, 297 and 298 stand on both sides of a layout
// change: extra data, the longer note body, the longer record header and the text styles. At 275
// the pedal records change.
INSTANTIATE_TEST_SUITE_P(OlderFiles, LegacyVersions,
                         ::testing::Values(265, 266, 273, 274, 275, 284, 285, 297, 298, 299));

namespace {

// Two measures, the second closed by the end record and not by a barline of its own. Tests rely on
// the end record being last when they remove it or insert in front of it.
std::vector<LegacyRecordOut> simpleLine(int version)
{
    LegacyRecords r(version);
    return {r.barline("sbeg", 0),     r.event(2000),  r.stem(4, 0, 8, 0, 0, 100), r.note(0x84),
            r.barline("barl", 10000), r.event(12000), r.stem(4, 0, 8, 0, 0, 100), r.barline("send", 0)};
}

} // namespace

// Each case starts from a file that loads and breaks one thing, so the message can be tied to that
// cause. The exact text is compared, which also shows that the reader stopped at the intended
// check and not at a later one.
TEST(CLegacyScoreReader, DamagedFilesAreRefusedWithTheirMessage)
{
    // The prefix names version 299, so the cases in this table have to be written at that version.
    const auto damaged = [](const char* detail) {
        return CString("This score file of an older version (299) is damaged and cannot be opened: ") +
               detail;
    };
    LegacyRecords r(299);
    struct Case
    {
        const char* name;
        LegacyScore score;
        CString message;
    };
    std::vector<Case> cases;

    LegacyScore noResolution = oneLineScore(299, simpleLine(299));
    // Pixels are divided by the resolution on their way to units, so zero leaves them without a
    // size.
    noResolution.parts[0].pages[0].resolution = 0;
    cases.push_back({"resolution 0", noResolution, damaged("a page states no resolution.")});

    LegacyScore badStaff = oneLineScore(299, simpleLine(299));
    // The part has one staff, which makes 1 the first index out of range.
    badStaff.parts[0].pages[0].lines[0].entries[0].staff = 1;
    cases.push_back(
        {"staff index", badStaff, damaged("a line of music names a staff that its part does not have.")});

    // Records that never reach their block's end run into the end of the file.
    std::vector<LegacyRecordOut> noEnd = simpleLine(299);
    noEnd.pop_back();
    cases.push_back({"no end record", oneLineScore(299, noEnd),
                     damaged("a block of symbols runs past the end of the file.")});

    LegacyScore longExtra = oneLineScore(299, simpleLine(299));
    // No extra bytes are written and the block is the last thing in the file, so the stated 5000
    // cannot be there.
    longExtra.parts[0].pages[0].lines[0].blocks[0].extraLength = 5000;
    cases.push_back({"extra data", longExtra, damaged("a block of symbols runs past the end of the file.")});

    // A text whose index leads before the extra data, and one whose offset leads outside it.
    LegacyExtra extra;
    const int entry = extra.add("Text", 0);
    std::vector<LegacyRecordOut> outside = simpleLine(299);
    // Placed in front of the end record, as a record behind it would not count as part of the
    // block. The extra data has 12 bytes and the true index is 6, so 106 leads to before its first
    // byte.
    outside.insert(outside.end() - 1, r.text(extra.index(entry) + 100, 3000, 0));
    cases.push_back({"extra index", oneLineScore(299, outside, extra.bytes()),
                     damaged("a text or lyric refers to data outside its block.")});
    std::vector<std::uint8_t> shifted = extra.bytes();
    // Hits the low byte of n, at offset 12 - 6 = 6. It was 10 and becomes 112, so the text would
    // start at 6 + 5 - 112 = -101.
    shifted[shifted.size() - static_cast<size_t>(extra.index(entry))] = 0x70; // n points before the data
    std::vector<LegacyRecordOut> inside = simpleLine(299);
    inside.insert(inside.end() - 1, r.text(extra.index(entry), 3000, 0));
    cases.push_back({"text offset", oneLineScore(299, inside, shifted),
                     damaged("a text or lyric refers to data outside its block.")});

    LegacyScore manyParts = oneLineScore(299, simpleLine(299));
    // Fits the 16-bit count, so the number arrives unchanged and has to be compared with the bytes
    // left in the file.
    manyParts.partCount = 60000;
    cases.push_back(
        {"part count", manyParts, damaged("the file holds fewer bytes than its counts announce.")});

    LegacyScore manySizes = oneLineScore(299, simpleLine(299));
    manySizes.staffSizeCount = 30000;
    cases.push_back(
        {"size count", manySizes, damaged("the file holds fewer bytes than its counts announce.")});

    for (const Case& c : cases) {
        CString message;
        // The case name in the output tells which row failed, as the loop goes on after a failure.
        EXPECT_FALSE(load(LegacyFileWriter::Write(c.score), message)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }

    // Cut anywhere, a file is refused, never half read.
    const std::vector<std::uint8_t> whole = LegacyFileWriter::Write(oneLineScore(299, simpleLine(299)));
    // Starts at 6 to keep the tag and version whole, so the bytes are still taken for an old file.
    // The full length is left out because that file loads.
    for (size_t cut = 6; cut < whole.size(); cut += 97) {
        CString message;
        EXPECT_FALSE(
            load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)), message))
            << cut;
        EXPECT_FALSE(message.IsEmpty()) << cut;
    }
}

// Looks at what ends the last column: a barline standing just before the end record, or otherwise
// the right edge of the block.
TEST(CLegacyScoreReader, MeasureNumberingFollowsBarlinesAndTheLineEnd)
{
    LegacyRecords r(299);
    // A barline directly before the end record ends the line there.
    std::vector<LegacyRecordOut> records = {r.barline("sbeg", 0),     r.event(2000),
                                            r.barline("barl", 10000), r.event(12000),
                                            r.barline("barl", 18000), r.barline("send", 0)};
    CString message;
    auto score = load(LegacyFileWriter::Write(oneLineScore(299, records)), message);
    ASSERT_TRUE(score) << message.c_str();
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetSystemCount(), 2);
    EXPECT_EQ(g.GetSystem(0)->GetNominalWidth(), 10000);
    // 18000 - 10000; the remaining 12000 up to the right edge makes no column.
    EXPECT_EQ(g.GetSystem(1)->GetNominalWidth(), 8000);

    // Without an end barline record before the end, three columns, the last to the line's end.
    records.erase(records.end() - 2);
    // With the second barline gone and an event in its place, the single barline at 10000 leaves
    // two columns.
    records.insert(records.end() - 1, r.event(15000));
    score = load(LegacyFileWriter::Write(oneLineScore(299, records)), message);
    ASSERT_TRUE(score) << message.c_str();
    ASSERT_EQ(grid(*score).GetSystemCount(), 2);
    EXPECT_EQ(grid(*score).GetSystem(1)->GetNominalWidth(), kLineRight - 10000);
}

TEST(CLegacyScoreReader, TheBarlineEndingALineStartsTheNextOneOfItsPart)
{
    LegacyScore file = oneLineScore(299, simpleLine(299));
    LegacyLine second = file.parts[0].pages[0].lines[0];
    file.parts[0].pages[0].lines.push_back(second);
    // Copied after the second line was added, so both parts have two lines of two columns, four
    // columns each.
    LegacyPart other = file.parts[0];
    other.name = "Other";
    file.parts.push_back(other);
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetSystemCount(), 4);
    // The end of the first line and the start of the second are one object, just as between
    // columns within a line.
    EXPECT_EQ(g.GetSystem(1)->GetBarline(CSystem::kEndBarline),
              g.GetSystem(2)->GetBarline(CSystem::kStartBarline));
    ASSERT_EQ(score->GetPartCount(), 2);
    EXPECT_EQ(score->GetPart(1)->GetName(), CString("Other"));
    // The sharing stops at the part: the first barline of the next part is a new object.
    EXPECT_NE(grid(*score, 1).GetSystem(0)->GetBarline(CSystem::kStartBarline),
              g.GetSystem(3)->GetBarline(CSystem::kEndBarline));
}

// Follows the size index and the distance of an entry into the measures of three staves: one with
// a usable size, one whose size was cut off, and one the line does not mention.
TEST(CLegacyScoreReader, StaffSizesSpacingAndStavesWithoutAnEntry)
{
    LegacyScore file = oneLineScore(299, simpleLine(299));
    file.parts[0].staves.push_back(LegacyStaff{});
    file.parts[0].staves.push_back(LegacyStaff{});
    // Eighteen sizes: the table keeps sixteen.
    file.staffSizes.clear();
    // Heights of 400, 800 and so on up to 7200, so that the loaded spacing tells which row was
    // used.
    for (int i = 0; i < 18; ++i)
        file.staffSizes.push_back({0, 400 * (i + 1)});
    LegacyLine& line = file.parts[0].pages[0].lines[0];
    // Size 3 is the row of 1600. Size 17 exists in the file but lies behind the sixteen rows kept.
    line.entries = {{0, 3, 2000}, {1, 17, 1000}};
    // A second entry needs a second block, as the file states no separate block count.
    line.blocks.push_back(line.blocks[0]);
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetStaffCount(), 3);
    const CMeasure* top = g.GetSystem(0)->GetMeasureAt(0);
    EXPECT_EQ(top->GetParam(2), 1600 / 4);
    EXPECT_EQ(top->GetParam(0), 0);
    // The first staff's distance of 2000 is split: 1000 below it and 1000 above the middle staff.
    EXPECT_EQ(top->GetParam(1), 1000);
    // A size the table does not hold leaves the default line distance.
    const CMeasure* middle = g.GetSystem(0)->GetMeasureAt(1);
    EXPECT_EQ(middle->GetParam(2), CMeasure::kDefaultSpacing);
    EXPECT_EQ(middle->GetParam(0), 1000);
    EXPECT_TRUE(middle->IsShown());
    // The staff without an entry keeps hidden measures.
    EXPECT_FALSE(g.GetSystem(0)->GetMeasureAt(2)->IsShown());
}

// Version 297 expects the first two styles replaced by standard ones and three more inserted
// behind them, so the file's third style moves from index 2 to 5. From 298 on the file's styles
// keep their places and the table is filled up behind them.
TEST(CLegacyScoreReader, TextStylesBeforeAndFrom298)
{
    for (int version : {297, 298}) {
        LegacyScore file = oneLineScore(version, simpleLine(version));
        // Heights of both signs. The loaded fonts are expected to hold negative values, the
        // Windows form for character height: 40 becomes -40, and -30 stays.
        file.styles = {{"Mine", 40}, {"Words", -30}, {"Third", 24}};
        CString message;
        auto score = load(LegacyFileWriter::Write(file), message);
        ASSERT_TRUE(score) << message.c_str();
        const CETextStyleMgr& styles = score->GetTextStyles();
        if (version == 297) {
            ASSERT_EQ(styles.GetCount(), 6);
            EXPECT_STREQ(styles.GetAt(0).name, "Default");
            EXPECT_STREQ(styles.GetAt(1).name, "Lyric");
            EXPECT_STREQ(styles.GetAt(5).name, "Third");
            EXPECT_EQ(styles.GetAt(5).font.lfHeight, -24);
        } else {
            ASSERT_EQ(styles.GetCount(), 5);
            EXPECT_STREQ(styles.GetAt(0).name, "Mine");
            EXPECT_EQ(styles.GetAt(0).font.lfHeight, -40);
            EXPECT_EQ(styles.GetAt(1).font.lfHeight, -30);
            EXPECT_STREQ(styles.GetAt(2).name, "Third");
        }
    }
    // Fewer than two styles before 298 leave no gap in the table.
    LegacyScore file = oneLineScore(290, simpleLine(290));
    file.styles = {{"Only", 12}};
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    // The single style of the file is replaced, and the table still has all its standard entries
    // and nothing more.
    EXPECT_EQ(score->GetTextStyles().GetCount(), CETextStyleMgr::kStandardCount);
}

// An inch has 9144 units, so at 300 pixels an inch the conversion is pixels * 9144 / 300.
TEST(CLegacyScoreReader, ScalesPixelsAtThePagesResolution)
{
    EXPECT_EQ(LegacyPixelsToUnits(300, 300), 9144);
    // The exact value is -304.8; the fraction is cut towards zero.
    EXPECT_EQ(LegacyPixelsToUnits(-10, 300), -304);
    EXPECT_EQ(LegacyPixelsToUnits(32767, 1), 32767 * 9144);
    // The product is far beyond 32 bits and must stop at the largest int and not wrap round.
    EXPECT_EQ(LegacyPixelsToUnits(std::int64_t{1} << 40, 1), 0x7FFFFFFF);
    // A resolution of zero gives 0 and no division.
    EXPECT_EQ(LegacyPixelsToUnits(5, 0), 0);
    LegacyScore file = oneLineScore(299, simpleLine(299));
    file.parts[0].pages[0].resolution = 300;
    // A line of 984 pixels at 300 dpi: the barline at 328 pixels is 9997 units in.
    file.parts[0].pages[0].lines[0].blocks[0].right = 984;
    LegacyRecords r(299);
    file.parts[0].pages[0].lines[0].blocks[0].records = {
        r.barline("sbeg", 0), r.event(100), r.barline("barl", 328), r.event(500), r.barline("send", 0)};
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    ASSERT_EQ(grid(*score).GetSystemCount(), 2);
    EXPECT_EQ(grid(*score).GetSystem(0)->GetNominalWidth(), 328 * 9144 / 300);
    // Each edge is converted before subtracting: 29992 - 9997 = 19995. Converting the distance of
    // 656 pixels directly would give 19994, so the order matters to the unit.
    EXPECT_EQ(grid(*score).GetSystem(1)->GetNominalWidth(), 984 * 9144 / 300 - 328 * 9144 / 300);
}

// Decodes records one at a time, without a score around them, to compare single values that a
// loaded score would show less directly.
TEST(CLegacyRecord, TupletTextsArticulationsAndEndings)
{
    // The common ratios are shown by their first number; 9:8 and 3:3 are expected with both.
    const struct
    {
        int actual, normal;
        const char* text;
    } labels[] = {{2, 3, "2"}, {3, 2, "3"}, {4, 3, "4"},   {5, 4, "5"},
                  {6, 4, "6"}, {7, 2, "7"}, {9, 8, "9:8"}, {3, 3, "3:3"}};
    for (const auto& l : labels)
        EXPECT_EQ(CLegacyRecord::GetTupletText(l.actual, l.normal), CString(l.text))
            << l.actual << ":" << l.normal;

    // Records read back from their bytes.
    const auto readBack = [](int version, const LegacyRecordOut& out) {
        // The version must be the one the record was encoded for, since the stream learns it from
        // the header built next.
        const auto bytes = LegacyFileWriter::RecordBytes(out, version);
        std::vector<BYTE> file = {
            'Z', 'A', 'R', ' ', static_cast<BYTE>(version >> 8), static_cast<BYTE>(version)};
        // Six bytes of header and then the record alone, which is enough for the stream to know
        // the version and for the record to be read.
        file.insert(file.end(), bytes.begin(), bytes.end());
        auto stream = std::make_unique<CScoreReadStream>(file, nullptr);
        stream->ReadHeader();
        auto record = std::make_unique<CLegacyRecord>(*stream);
        record->Read(kUnitResolution);
        EXPECT_FALSE(stream->HasFailed());
        // The record was built on the stream, so both are handed back together. A pair destroys
        // its second member first, and the stream therefore outlives the record.
        return std::pair{std::move(stream), std::move(record)};
    };
    LegacyRecords r(299);
    // Staccato above, accent below, tenuto none; turn above; down bow; fermata below.
    auto [s1, stem] = readBack(299, r.stem(4, 0, 8, 0, 0, 0, {0x80 | 0x0C, 0, 0, 0x80, 0x80 | 3}, 3));
    const CArticulationSet marks = stem->GetArticulations();
    // -1 stands for a mark above and 1 for one below; the cast reads the stored value as a signed
    // byte.
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(0)), -1);
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(1)), 1);
    EXPECT_EQ(marks.Get(4), 0);
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(3)), -1);
    EXPECT_EQ(marks.Get(7), 3);
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(8)), -1);
    EXPECT_EQ(stem->GetFermata(), 1);
    auto [s2, up] = readBack(299, r.stem(4, 0, 8, 0, 0, 0, {0, 0, 0, 0, 0x40 | 2}));
    EXPECT_EQ(static_cast<std::int8_t>(up->GetArticulations().Get(8)), -2);
    // The sign is opposite to the one for the stem before, whose fermata lies below and gives 1.
    EXPECT_EQ(up->GetFermata(), -1);

    auto [s3, barline] = readBack(299, r.barline("barl", 10, 137, 16 + 2, 2));
    EXPECT_EQ(barline->GetBarlineKind(), 5);
    EXPECT_TRUE(barline->HasEndingEnd());
    // Bits 1 and 2 are set for an ending byte of 16 + 2 with a count of 2.
    EXPECT_EQ(barline->GetEndingMask(), 0x6u);
    auto [s4, single] = readBack(299, r.barline("barl", 10, 130, 3, 0));
    EXPECT_EQ(single->GetBarlineKind(), 1);
    // With a count of 0 the ending byte 3 is ignored.
    EXPECT_EQ(single->GetEndingMask(), 0u);

    // Before 285 the header is two bytes shorter and x is not scaled.
    LegacyRecordOut clef = LegacyRecords(284).sign("clef", 7, 100, 200, 0x82);
    // 4 + 2 + 8 + 2 = 16 bytes against 18. The clef body is the same at both versions, so one
    // record can be encoded either way.
    EXPECT_EQ(LegacyFileWriter::RecordBytes(clef, 284).size() + 2,
              LegacyFileWriter::RecordBytes(clef, 285).size());
    auto [s5, old] = readBack(284, clef);
    EXPECT_EQ(old->GetX(), 7);
    // The byte 0x82 holds both answers: kind 2 in the low bits and the high bit for a change of
    // clef.
    EXPECT_EQ(old->GetClefKind(), 2);
    EXPECT_TRUE(old->IsClefChange());

    // Key signatures: 16 means sharps.
    auto [s6, key] = readBack(299, r.sign("tmsg", 0, 0, 0, 0, 2));
    // The denominator starts at 9, so the expected 0 must have been written by the call and cannot
    // be left over.
    std::uint32_t numerator = 0, denominator = 9;
    key->GetTimeSignature(numerator, denominator);
    EXPECT_EQ(numerator, 2u);
    EXPECT_EQ(denominator, 0u);
}

// Calls the shape function directly with simple numbers. The two ends go in as points 2 and 3, and
// all four points are replaced by the finished curve.
TEST(CLegacyRecord, ArcsOfOlderFilesGetComputedInnerPoints)
{
    std::array<CLegacyRecord::Point, 4> points{};
    points[2] = {0, 0};
    points[3] = {1000, 0};
    CLegacyRecord::ComputeLegacyArcShape(points, -50, false);
    // Without the top flag the stored order runs from the second end to the first.
    EXPECT_EQ(points[0].x, 1000);
    EXPECT_EQ(points[3].x, 0);
    // f = 130 / 1000; the apex lies 400 units above the middle.
    EXPECT_EQ(points[1].x, 1000 + static_cast<int>(0.13 * (500 - 1000)));
    // 0.13 * -400 = -52, and the x beside it is 1000 - 65 = 935: each inner point lies 13 percent
    // of the way from its end to the apex.
    EXPECT_EQ(points[1].y, static_cast<int>(0.13 * -400));
    EXPECT_EQ(points[2].x, static_cast<int>(0.13 * 500));

    // Coinciding ends: the inner points are the ends.
    std::array<CLegacyRecord::Point, 4> same{};
    // Zero distance between the ends leaves no length for a ratio. The coordinates are also larger
    // than 16 bits can hold, so a narrowed result would show.
    same[2] = same[3] = {70000, 80000};
    CLegacyRecord::ComputeLegacyArcShape(same, 0, true);
    for (const auto& p : same) {
        EXPECT_EQ(p.x, 70000);
        EXPECT_EQ(p.y, 80000);
    }
    // Far ends keep their full width in the inner points.
    std::array<CLegacyRecord::Point, 4> wide{};
    // Both x values are above 32767, the limit of a signed 16-bit number, and the inner points
    // must stay between them without wrapping.
    wide[2] = {40000, 0};
    wide[3] = {41000, 0};
    CLegacyRecord::ComputeLegacyArcShape(wide, 7, true);
    EXPECT_GT(wide[1].x, 40000);
    EXPECT_GT(wide[2].x, 40000);
}

namespace {

// Spanners, marks and jumps over two measures.
Content spannerContent(int version)
{
    LegacyRecords r(version);
    Content c;
    auto& v = c.records;
    v.push_back(r.barline("sbeg", 0));
    v.push_back(r.event(2000));
    v.push_back(r.stem(5, 0, 8, 1, stepsDown(1), stepsDown(5)));
    v.push_back(r.note(0x84));
    // A beam and a tie under one key are two things.
    v.push_back(r.keyed("beam", 7));
    v.push_back(r.arc("tieb", 7, {{{2000, 100}, {2100, 50}, {2900, 50}, {3000, 100}}}));
    // Opens in the first measure; the matching end record with key 3 comes after the barline.
    v.push_back(r.tuplet(3, 3, 2, stepsDown(-2), stepsDown(-2)));
    v.push_back(r.arpeggio(4, 1, stepsDown(0), stepsDown(8)));
    v.push_back(r.event(4000));
    v.push_back(r.stem(5, 0, 8, 1, stepsDown(1), stepsDown(5)));
    v.push_back(r.note(0x84));
    v.push_back(r.keyed("bea~", 7));
    v.push_back(r.arc("tie-", 7, {{{2000, 100}, {2100, 50}, {2900, 50}, {3000, 100}}}));
    LegacyRecordOut slur = r.arc("slur", 5, {{{2000, 100}, {2200, 300}, {3800, 300}, {4000, 100}}}, 2);
    v.push_back(slur);
    LegacyRecordOut hairpin = r.line("dyna", 1, 1, 1, 2000, 200, 6000, 400);
    // Makes the line hidden where the header has flags; before 285 the value is not written and
    // the line stays visible.
    hairpin.flags = 2;
    v.push_back(hairpin);
    v.push_back(r.line("cres", 2, 2, 0, 2000, 200, 6000, 400));
    // Before 278 the kind has one byte and this value arrives as 0. The line itself must still
    // load.
    v.push_back(r.line("all8", 2, 0x1000, 0, 2000, -800, 6000, -600));
    v.push_back(r.line("acct", 2, 4, 0, 2000, -800, 6000, -600));
    v.push_back(r.line("ritt", 3, 0, 0, 2000, -800, 6000, -600));
    v.push_back(r.line("tril", 2, 2, 0, 2000, -800, 6000, -600));
    // States three steps, counting begin and end. Of the two step records that follow, the second
    // goes beyond that count.
    v.push_back(r.pedalLine(9, 3, 16, 2000, 3000, 8000, 3300));
    v.push_back(r.pedalStep("ped^", 9, 1000, 0, 16));
    v.push_back(r.pedalStep("ped~", 9, 2000, 1, 16));
    v.push_back(r.mark("pedl", 1, 0, 2500, 3000, 2600, 3300));
    v.push_back(r.mark("dyns", 5, 0, 2500, 3000, 2600, 3300));
    v.push_back(r.mark("temp", 2, 0, 2500, -900, 2600, -700));
    v.push_back(r.mark("brth", 0, 0, 7000, -100, 7100, 0));
    v.push_back(r.mark("fing", 3, 0, 7000, -900, 7100, -700));
    v.push_back(r.mark("fing", 11, 0, 7000, -900, 7100, -700)); // no such mark
    v.push_back(r.tempoMark(0x0104, 96, 2000, -900));
    // Near the end of the measure; it is expected as a jump on the barline there, while kind 10 in
    // the second measure sets a property of that measure.
    v.push_back(r.mark("repe", 3, 0, 9000, 0, 9800, 100));
    v.push_back(r.barline("barl", 10000));
    v.push_back(r.event(12000));
    v.push_back(r.keyed("tup~", 3));
    v.push_back(r.mark("repe", 10, 0, 15000, 0, 15100, 100));
    v.push_back(r.barline("send", 0));
    return c;
}

} // namespace

// Counts the spanners of the staff by tag first and then looks into single ones, so a lost or
// doubled spanner is seen even if its details are right.
TEST_P(LegacyVersions, SpannersMarksAndJumps)
{
    const int version = GetParam();
    const Content content = spannerContent(version);
    CString message;
    auto score =
        load(LegacyFileWriter::Write(oneLineScore(version, content.records, content.extra)), message);
    ASSERT_TRUE(score) << message.c_str();
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetSystemCount(), 2);
    CMeasure* first = g.GetSystem(0)->GetMeasureAt(0);
    CMeasure* second = g.GetSystem(1)->GetMeasureAt(0);
    std::map<std::uint32_t, int> kinds;
    // The tags counted are those of the loaded objects, which differ from the record tags:
    // \"beam\" becomes \"bea-\".
    for (CLongChunkData* data : g.GetStaff(0)->GetSpanners())
        ++kinds[data->GetTag()];
    EXPECT_EQ(kinds[makeTag("bea-")], 1);
    EXPECT_EQ(kinds[makeTag("tie-")], 1);
    EXPECT_EQ(kinds[makeTag("slu-")], 1);
    EXPECT_EQ(kinds[makeTag("dyn-")], 1);
    EXPECT_EQ(kinds[makeTag("cre-")], 1);
    EXPECT_EQ(kinds[makeTag("al8-")], 1);
    // Both the \"acct\" and the \"ritt\" record load as this type.
    EXPECT_EQ(kinds[makeTag("acc-")], 2);
    EXPECT_EQ(kinds[makeTag("tri-")], 1);
    EXPECT_EQ(kinds[makeTag("tup-")], 1);
    EXPECT_EQ(kinds[makeTag("ped-")], 1);
    for (CLongChunkData* data : g.GetStaff(0)->GetSpanners()) {
        switch (data->GetTag()) {
        case makeTag("bea-"):
            // The events at 2000 and 4000, whose stems lie between the beam's begin and end
            // records.
            EXPECT_EQ(static_cast<CBeamChunkData*>(data)->GetStems().size(), 2u);
            break;
        case makeTag("dyn-"):
            // Flags exist from 285 on.
            EXPECT_EQ(data->IsHidden() != 0, version >= 285);
            EXPECT_EQ(data->GetVariant(), 1);
            // Older records have no voice field, and -1 stands for none.
            EXPECT_EQ(data->GetVoice(), version >= 291 ? 1 : -1);
            break;
        case makeTag("slu-"):
            EXPECT_EQ(data->GetVoice(), version >= 291 ? 2 : -1);
            EXPECT_TRUE(data->GetBeginAnchor() && data->GetEndAnchor());
            break;
        case makeTag("tup-"): {
            auto* tuplet = static_cast<CTupletChunkData*>(data);
            EXPECT_EQ(tuplet->GetLabel(), CString("3"));
            ASSERT_TRUE(tuplet->GetEndAnchor());
            // Its end moved to the second measure and is listed there only.
            EXPECT_EQ(tuplet->GetEndAnchor()->GetMeasure(), second);
            const auto& firstChunks = first->GetChunks();
            // Searches for the pointer, since an anchor left in the old measure's list as well
            // would be held by two measures.
            EXPECT_EQ(std::count(firstChunks.begin(), firstChunks.end(), tuplet->GetEndAnchor()), 0);
            break;
        }
        case makeTag("ped-"):
            // Begin, end and the step within the line's count; a later 'ped~' is a step only before 275.
            EXPECT_EQ(static_cast<CLongPedalChunkData*>(data)->GetSteps().size(), version < 275 ? 4u : 3u);
            break;
        default:
            break;
        }
    }
    auto events = elementsOf<CVerticalEventChunk>(first);
    ASSERT_EQ(events.size(), 2u);
    ASSERT_TRUE(events[0]->GetArpeggio());
    EXPECT_EQ(events[0]->GetArpeggio()->GetArrow(), 1);
    EXPECT_EQ(elementsOf<CTempoMarkChunk>(first).size(), 1u);
    EXPECT_EQ(elementsOf<CRehearsalChunk>(first).size(), 1u);
    for (auto* mark : elementsOf<CSimpleMeasureChunk>(first))
        EXPECT_EQ(mark->GetPositionWord() & CMeasureSimplePosChunk::kStaffMask,
                  CMeasureSimplePosChunk::kOwnStaff);
    // The jump has moved from the measure to the barline object.
    EXPECT_EQ(g.GetSystem(0)->GetBarline(CSystem::kEndBarline)->GetJumps().size(), 1u);
    EXPECT_TRUE(second->IsRepeatLast());

    const std::vector<BYTE> saved = save(*score);
    CScoreReadStream in(saved, nullptr);
    CScore again;
    ASSERT_TRUE(again.LoadFromStream(nullptr, in, message)) << message.c_str();
    // Saving the reloaded score must give the same bytes, here for spanners whose anchors lie in
    // different measures.
    EXPECT_EQ(save(again), saved);
}

// Sets the total to the full sum of the sizes, one more than the writer's default, so the reader
// goes on to one more record behind the end record.
TEST(CLegacyScoreReader, TrailingRecordsWithinTheBlocksTotalAreReadAndDropped)
{
    LegacyRecords r(299);
    LegacyScore file = oneLineScore(299, simpleLine(299));
    LegacyBlock& block = file.parts[0].pages[0].lines[0].blocks[0];
    int sum = 0;
    for (const auto& record : block.records)
        sum += LegacyFileWriter::SizeOf(record, 299);
    block.total = sum;
    // Its x of 5000 falls into the first measure, so if it were kept the event count below would
    // be 2.
    block.trailing = {r.event(5000)};
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    EXPECT_EQ(elementsOf<CVerticalEventChunk>(grid(*score).GetSystem(0)->GetMeasureAt(0)).size(), 1u);
}

// Compares the written bytes with files kept under the test data, so a change to the writer or to
// the content functions is noticed here, and then checks that the bytes load.
TEST(CLegacyScoreReader, FuzzSeedsAreOlderFiles)
{
    for (int version : {265, 274, 284, 299}) {
        Content content = richContent(version);
        const Content spanners = spannerContent(version);
        LegacyScore file = oneLineScore(version, content.records, content.extra);
        LegacyLine more = file.parts[0].pages[0].lines[0];
        // Records and extra data are replaced as a pair; the old extra bytes would belong to other
        // indexes.
        more.blocks[0].records = spanners.records;
        more.blocks[0].extra = spanners.extra;
        file.parts[0].pages[0].lines.push_back(more);
        const auto bytes = LegacyFileWriter::Write(file);
        const std::string name = "score/legacy/old-" + std::to_string(version) + ".zar";
        const std::string data(bytes.begin(), bytes.end());
        // Runs before the comparison, so a run with the variable set to a value starting with 1
        // first renews the files and then matches them.
        if (const char* write = std::getenv("VELMORA_WRITE_LEGACY_SEEDS"); write && *write == '1')
            writeFile(sourceDir() + "/tests/data/" + name, data);
        expectGoldenBytes(data, name);
        CString message;
        EXPECT_TRUE(load(bytes, message)) << version << message.c_str();
    }
}

// Alters one byte at a time. Either result is accepted, but a refusal needs a message, and a score
// that loads and can be written must load again from what was written.
TEST(CLegacyScoreReader, EveryChangedByteLoadsOrIsRefusedCleanly)
{
    // The part and line bytes, with the symbols of both kinds of content, at a version with the fewest
    // header bytes to pass.
    const int version = 275;
    const Content rich = richContent(version);
    const Content spanners = spannerContent(version);
    std::vector<LegacyRecordOut> records = rich.records;
    // Joins the two lists into one block: the end record of the first and the begin record of the
    // second are left out, so one of each remains. The second list uses no extra data, so that of
    // the first serves both.
    records.pop_back();
    records.insert(records.end(), spanners.records.begin() + 1, spanners.records.end());
    const auto file = LegacyFileWriter::Write(oneLineScore(version, records, rich.extra));
    int loaded = 0;
    // Past the fixed header bytes, every byte of the part and of the line's first records, then a sample.
    for (size_t i = 6; i < file.size(); i += i < 900 ? 6 : 13) {
        // Flipping the lowest bit always changes the byte and turns counts and sizes off by one;
        // 0xFF makes them as large as possible.
        for (std::uint8_t value : {std::uint8_t(file[i] ^ 0x01), std::uint8_t(0xFF)}) {
            std::vector<std::uint8_t> changed = file;
            changed[i] = value;
            CString message;
            auto copy = load(changed, message);
            if (!copy) {
                EXPECT_FALSE(message.IsEmpty()) << i;
                continue;
            }
            ++loaded;
            CScoreWriteStream out;
            if (!copy->Write(out))
                continue;
            CScoreReadStream in(bytesOf(out), nullptr);
            CScore again;
            EXPECT_TRUE(again.LoadFromStream(nullptr, in, message)) << i << " " << message.c_str();
        }
    }
    // Without this the test would also pass if each altered file were refused and the saving part
    // never ran.
    EXPECT_GT(loaded, 0);
}
