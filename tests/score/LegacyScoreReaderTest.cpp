#include "score/LegacyScoreReader.h"

#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongPedalChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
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

#include <gtest/gtest.h>

using namespace vl::test;
using vl::makeTag;

namespace {

// At this resolution a pixel is a page unit.
constexpr int kUnitResolution = 9144;
// A staff 2436 pixels high has the default line distance of 609 units.
constexpr int kStaffHeight = 2436;
constexpr int kSpace = 609;
constexpr int kLineRight = 30000;

std::unique_ptr<CScore> load(const std::vector<std::uint8_t>& bytes, CString& message)
{
    CScoreReadStream in(std::vector<BYTE>(bytes.begin(), bytes.end()), nullptr);
    auto score = std::make_unique<CScore>();
    message.Empty();
    if (!score->LoadFromStream(nullptr, in, message))
        return nullptr;
    return score;
}

std::vector<BYTE> save(const CScore& score)
{
    CScoreWriteStream out;
    EXPECT_TRUE(score.Write(out));
    return bytesOf(out);
}

// y of a staff step below the top line: two steps a space.
int stepsDown(int steps)
{
    return steps * kSpace / 2;
}

LegacyScore oneLineScore(int version, const std::vector<LegacyRecordSpec>& records,
                         const std::vector<std::uint8_t>& extra = {})
{
    LegacyScore score;
    score.version = version;
    score.staffSizes = {{0, kStaffHeight}};
    LegacyPart part;
    LegacyPage page;
    page.resolution = kUnitResolution;
    LegacyLine line;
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

struct Content
{
    std::vector<LegacyRecordSpec> records;
    std::vector<std::uint8_t> extra;
};

// Three measures: signatures, a tied note over the first barline (a right repeat), a rest, a grace
// note, a multi-measure rest of five bars, a text of style 2 and, where the version has extra data,
// lyrics.
Content richContent(int version)
{
    LegacyRecords r(version);
    LegacyExtra extra;
    int lyric = -1, text = -1;
    if (version >= 266) {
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
    v.push_back(r.stem(4, 0, 8, 0, stepsDown(2), stepsDown(4)));
    v.push_back(r.note(0x84, 2));
    v.push_back(r.arc("tieb", 1, {{{2010, 100}, {2020, 200}, {2050, 200}, {11000, 100}}}));
    v.push_back(r.barline("barl", 10000, 137));
    v.push_back(r.event(11000));
    v.push_back(r.stem(3, 1, 0, 1, stepsDown(4), stepsDown(8)));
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
    v.push_back(r.stem(0x85, 0, 0, 0, stepsDown(4), stepsDown(4)));
    if (text >= 0)
        v.push_back(r.text(extra.index(text), 25000, stepsDown(-4)));
    v.push_back(r.barline("send", 0));
    c.extra = extra.bytes();
    return c;
}

CSystemManager& grid(CScore& score, int part = 0)
{
    return score.GetPart(part)->GetSystemManager();
}

template <class T> std::vector<T*> elementsOf(const CMeasure* measure)
{
    std::vector<T*> found;
    for (CMeasureChunk* element : measure->GetChunks())
        if (auto* typed = dynamic_cast<T*>(element))
            found.push_back(typed);
    return found;
}

} // namespace

class LegacyVersions : public ::testing::TestWithParam<int>
{
};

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
    EXPECT_EQ(g.GetSystem(1)->GetBarline(CSystem::kStartBarline),
              g.GetSystem(0)->GetBarline(CSystem::kEndBarline));
    EXPECT_EQ(g.GetSystem(1)->GetBarline(CSystem::kEndBarline)->GetKind(), 1);
    EXPECT_EQ(g.GetSystem(2)->GetMultiRestCount(), 5u);

    CMeasure* first = g.GetSystem(0)->GetMeasureAt(0);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetParam(2), kSpace);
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
    EXPECT_EQ(events[0]->GetPosition(), 800u * 32768 / 8800);
    auto* stem = dynamic_cast<CStemChunk*>(events[0]->GetVoiceElement(0));
    ASSERT_TRUE(stem);
    EXPECT_EQ(stem->GetDurationCode(), 4);
    ASSERT_EQ(stem->GetNotes().size(), 1u);
    CNoteChunk* tiedFrom = stem->GetNotes()[0];
    EXPECT_EQ(tiedFrom->GetPosition(), 0x88004u);
    EXPECT_EQ(tiedFrom->GetAccidental(), 2);
    EXPECT_FALSE(stem->IsStemDown());

    CMeasure* second = g.GetSystem(1)->GetMeasureAt(0);
    events = elementsOf<CVerticalEventChunk>(second);
    ASSERT_EQ(events.size(), 2u);
    auto* down = dynamic_cast<CStemChunk*>(events[0]->GetVoiceElement(1));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->GetDots(), 1);
    EXPECT_TRUE(down->IsStemDown());
    ASSERT_EQ(down->GetNotes().size(), 1u);
    // The tie joins the two heads across the barline.
    EXPECT_TRUE(tiedFrom->GetTie(1));
    EXPECT_EQ(tiedFrom->GetTie(1), down->GetNotes()[0]->GetTie(0));
    auto* rest = dynamic_cast<CRestChunk*>(events[1]->GetVoiceElement(0));
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->GetBasePitch(), 0x88004u);

    CMeasure* third = g.GetSystem(2)->GetMeasureAt(0);
    events = elementsOf<CVerticalEventChunk>(third);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0]->GetGrace());
    auto* grace = dynamic_cast<CStemChunk*>(events[0]->GetVoiceElement(0));
    ASSERT_TRUE(grace);
    EXPECT_EQ(grace->GetStemLength(), CStemChunk::kDefaultLength * 3 / 4);
    // The multi-measure rest makes no rest.
    EXPECT_FALSE(events[1]->GetVoiceElement(0));

    if (version >= 266) {
        auto lyrics = elementsOf<CVerticalEventChunk>(first)[0];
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
    EXPECT_EQ(save(again), first);
}

INSTANTIATE_TEST_SUITE_P(OlderFiles, LegacyVersions,
                         ::testing::Values(265, 266, 273, 274, 275, 284, 285, 297, 298, 299));

namespace {

std::vector<LegacyRecordSpec> simpleLine(int version)
{
    LegacyRecords r(version);
    return {r.barline("sbeg", 0),     r.event(2000),  r.stem(4, 0, 8, 0, 0, 100), r.note(0x84),
            r.barline("barl", 10000), r.event(12000), r.stem(4, 0, 8, 0, 0, 100), r.barline("send", 0)};
}

} // namespace

TEST(CLegacyScoreReader, DamagedFilesAreRefusedWithTheirMessage)
{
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
    noResolution.parts[0].pages[0].resolution = 0;
    cases.push_back({"resolution 0", noResolution, damaged("a page states no resolution.")});

    LegacyScore badStaff = oneLineScore(299, simpleLine(299));
    badStaff.parts[0].pages[0].lines[0].entries[0].staff = 1;
    cases.push_back(
        {"staff index", badStaff, damaged("a line of music names a staff that its part does not have.")});

    // Records that never reach their block's end run into the end of the file.
    std::vector<LegacyRecordSpec> noEnd = simpleLine(299);
    noEnd.pop_back();
    cases.push_back({"no end record", oneLineScore(299, noEnd),
                     damaged("a block of symbols runs past the end of the file.")});

    LegacyScore longExtra = oneLineScore(299, simpleLine(299));
    longExtra.parts[0].pages[0].lines[0].blocks[0].extraLength = 5000;
    cases.push_back({"extra data", longExtra, damaged("a block of symbols runs past the end of the file.")});

    // A text whose index leads before the extra data, and one whose offset leads outside it.
    LegacyExtra extra;
    const int entry = extra.add("Text", 0);
    std::vector<LegacyRecordSpec> outside = simpleLine(299);
    outside.insert(outside.end() - 1, r.text(extra.index(entry) + 100, 3000, 0));
    cases.push_back({"extra index", oneLineScore(299, outside, extra.bytes()),
                     damaged("a text or lyric refers to data outside its block.")});
    std::vector<std::uint8_t> shifted = extra.bytes();
    shifted[shifted.size() - static_cast<size_t>(extra.index(entry))] = 0x70; // n points before the data
    std::vector<LegacyRecordSpec> inside = simpleLine(299);
    inside.insert(inside.end() - 1, r.text(extra.index(entry), 3000, 0));
    cases.push_back({"text offset", oneLineScore(299, inside, shifted),
                     damaged("a text or lyric refers to data outside its block.")});

    LegacyScore manyParts = oneLineScore(299, simpleLine(299));
    manyParts.partCount = 60000;
    cases.push_back(
        {"part count", manyParts, damaged("the file holds fewer bytes than its counts announce.")});

    LegacyScore manySizes = oneLineScore(299, simpleLine(299));
    manySizes.staffSizeCount = 30000;
    cases.push_back(
        {"size count", manySizes, damaged("the file holds fewer bytes than its counts announce.")});

    for (const Case& c : cases) {
        CString message;
        EXPECT_FALSE(load(LegacyFileWriter::Write(c.score), message)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }

    // Cut anywhere, a file is refused, never half read.
    const std::vector<std::uint8_t> whole = LegacyFileWriter::Write(oneLineScore(299, simpleLine(299)));
    for (size_t cut = 6; cut < whole.size(); cut += 97) {
        CString message;
        EXPECT_FALSE(
            load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)), message))
            << cut;
        EXPECT_FALSE(message.IsEmpty()) << cut;
    }
}

TEST(CLegacyScoreReader, MeasureNumberingFollowsBarlinesAndTheLineEnd)
{
    LegacyRecords r(299);
    // A barline directly before the end record ends the line there.
    std::vector<LegacyRecordSpec> records = {r.barline("sbeg", 0),     r.event(2000),
                                             r.barline("barl", 10000), r.event(12000),
                                             r.barline("barl", 18000), r.barline("send", 0)};
    CString message;
    auto score = load(LegacyFileWriter::Write(oneLineScore(299, records)), message);
    ASSERT_TRUE(score) << message.c_str();
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetSystemCount(), 2);
    EXPECT_EQ(g.GetSystem(0)->GetNominalWidth(), 10000);
    EXPECT_EQ(g.GetSystem(1)->GetNominalWidth(), 8000);

    // Without an end barline record before the end, three columns, the last to the line's end.
    records.erase(records.end() - 2);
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
    LegacyPart other = file.parts[0];
    other.name = "Other";
    file.parts.push_back(other);
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetSystemCount(), 4);
    EXPECT_EQ(g.GetSystem(1)->GetBarline(CSystem::kEndBarline),
              g.GetSystem(2)->GetBarline(CSystem::kStartBarline));
    ASSERT_EQ(score->GetPartCount(), 2);
    EXPECT_EQ(score->GetPart(1)->GetName(), CString("Other"));
    EXPECT_NE(grid(*score, 1).GetSystem(0)->GetBarline(CSystem::kStartBarline),
              g.GetSystem(3)->GetBarline(CSystem::kEndBarline));
}

TEST(CLegacyScoreReader, StaffSizesSpacingAndStavesWithoutAnEntry)
{
    LegacyScore file = oneLineScore(299, simpleLine(299));
    file.parts[0].staves.push_back(LegacyStaff{});
    file.parts[0].staves.push_back(LegacyStaff{});
    // Eighteen sizes: the table keeps sixteen.
    file.staffSizes.clear();
    for (int i = 0; i < 18; ++i)
        file.staffSizes.push_back({0, 400 * (i + 1)});
    LegacyLine& line = file.parts[0].pages[0].lines[0];
    line.entries = {{0, 3, 2000}, {1, 17, 1000}};
    line.blocks.push_back(line.blocks[0]);
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    CSystemManager& g = grid(*score);
    ASSERT_EQ(g.GetStaffCount(), 3);
    const CMeasure* top = g.GetSystem(0)->GetMeasureAt(0);
    EXPECT_EQ(top->GetParam(2), 1600 / 4);
    EXPECT_EQ(top->GetParam(0), 0);
    EXPECT_EQ(top->GetParam(1), 1000);
    // A size the table does not hold leaves the default line distance.
    const CMeasure* middle = g.GetSystem(0)->GetMeasureAt(1);
    EXPECT_EQ(middle->GetParam(2), CMeasure::kDefaultSpacing);
    EXPECT_EQ(middle->GetParam(0), 1000);
    EXPECT_TRUE(middle->IsShown());
    // The staff without an entry keeps hidden measures.
    EXPECT_FALSE(g.GetSystem(0)->GetMeasureAt(2)->IsShown());
}

TEST(CLegacyScoreReader, TextStylesBeforeAndFrom298)
{
    for (int version : {297, 298}) {
        LegacyScore file = oneLineScore(version, simpleLine(version));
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
    EXPECT_EQ(score->GetTextStyles().GetCount(), CETextStyleMgr::kStandardCount);
}

TEST(CLegacyScoreReader, ScalesPixelsAtThePagesResolution)
{
    EXPECT_EQ(LegacyPixelsToUnits(300, 300), 9144);
    EXPECT_EQ(LegacyPixelsToUnits(-10, 300), -304);
    EXPECT_EQ(LegacyPixelsToUnits(32767, 1), 0x7FFFFFFF);
    EXPECT_EQ(LegacyPixelsToUnits(5, 0), 0);
    LegacyScore file = oneLineScore(299, simpleLine(299));
    file.parts[0].pages[0].resolution = 300;
    // A line of 984 pixels at 300 dpi: the barline at 328 pixels is 9997 units in.
    file.parts[0].pages[0].lines[0].blocks[0].right = 984;
    LegacyRecords r(299);
    file.parts[0].pages[0].lines[0].blocks[0].records = {r.barline("sbeg", 0), r.barline("barl", 328),
                                                         r.event(500), r.barline("send", 0)};
    CString message;
    auto score = load(LegacyFileWriter::Write(file), message);
    ASSERT_TRUE(score) << message.c_str();
    EXPECT_EQ(grid(*score).GetSystem(0)->GetNominalWidth(), 328 * 9144 / 300);
    EXPECT_EQ(grid(*score).GetSystem(1)->GetNominalWidth(), 984 * 9144 / 300 - 328 * 9144 / 300);
}

TEST(CLegacyRecord, TupletTextsArticulationsAndEndings)
{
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
    const auto readBack = [](int version, const LegacyRecordSpec& spec) {
        const auto bytes = LegacyFileWriter::RecordBytes(spec, version);
        std::vector<BYTE> file = {
            'Z', 'A', 'R', ' ', static_cast<BYTE>(version >> 8), static_cast<BYTE>(version)};
        file.insert(file.end(), bytes.begin(), bytes.end());
        auto stream = std::make_unique<CScoreReadStream>(file, nullptr);
        stream->ReadHeader();
        auto record = std::make_unique<CLegacyRecord>(*stream);
        record->Read(kUnitResolution);
        EXPECT_FALSE(stream->HasFailed());
        return std::pair{std::move(stream), std::move(record)};
    };
    LegacyRecords r(299);
    // Staccato above, accent below, tenuto none; turn above; down bow; fermata below.
    auto [s1, stem] = readBack(299, r.stem(4, 0, 8, 0, 0, 0, {0x80 | 0x0C, 0, 0, 0x80, 0x80 | 3}, 3));
    const CArticulationSet marks = stem->GetArticulations();
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(0)), -1);
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(1)), 1);
    EXPECT_EQ(marks.Get(4), 0);
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(3)), -1);
    EXPECT_EQ(marks.Get(7), 3);
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(8)), -1);
    EXPECT_EQ(stem->GetFermata(), 1);
    auto [s2, up] = readBack(299, r.stem(4, 0, 8, 0, 0, 0, {0, 0, 0, 0, 0x40 | 2}));
    EXPECT_EQ(static_cast<std::int8_t>(up->GetArticulations().Get(8)), -2);
    EXPECT_EQ(up->GetFermata(), -1);

    auto [s3, barline] = readBack(299, r.barline("barl", 10, 137, 16 + 2, 2));
    EXPECT_EQ(barline->GetBarlineKind(), 5);
    EXPECT_TRUE(barline->HasEndingEnd());
    EXPECT_EQ(barline->GetEndingMask(), 0x6u);
    auto [s4, single] = readBack(299, r.barline("barl", 10, 130, 3, 0));
    EXPECT_EQ(single->GetBarlineKind(), 1);
    EXPECT_EQ(single->GetEndingMask(), 0u);

    // Before 285 the header is two bytes shorter and x is not scaled.
    LegacyRecordSpec clef = LegacyRecords(284).sign("clef", 7, 100, 200, 0x82);
    EXPECT_EQ(LegacyFileWriter::RecordBytes(clef, 284).size() + 2,
              LegacyFileWriter::RecordBytes(clef, 285).size());
    auto [s5, old] = readBack(284, clef);
    EXPECT_EQ(old->GetX(), 7);
    EXPECT_EQ(old->GetClefKind(), 2);
    EXPECT_TRUE(old->IsClefChange());

    // Key signatures: 16 means sharps.
    auto [s6, key] = readBack(299, r.sign("tmsg", 0, 0, 0, 0, 2));
    std::uint32_t numerator = 0, denominator = 9;
    key->GetTimeSignature(numerator, denominator);
    EXPECT_EQ(numerator, 2u);
    EXPECT_EQ(denominator, 0u);
}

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
    EXPECT_EQ(points[1].y, static_cast<int>(0.13 * -400));
    EXPECT_EQ(points[2].x, static_cast<int>(0.13 * 500));

    // Coinciding ends: the inner points are the ends.
    std::array<CLegacyRecord::Point, 4> same{};
    same[2] = same[3] = {70000, 80000};
    CLegacyRecord::ComputeLegacyArcShape(same, 0, true);
    for (const auto& p : same) {
        EXPECT_EQ(p.x, 70000);
        EXPECT_EQ(p.y, 80000);
    }
    // Far ends keep their full width in the inner points.
    std::array<CLegacyRecord::Point, 4> wide{};
    wide[2] = {40000, 0};
    wide[3] = {41000, 0};
    CLegacyRecord::ComputeLegacyArcShape(wide, 7, true);
    EXPECT_GT(wide[1].x, 40000);
    EXPECT_GT(wide[2].x, 40000);
}
