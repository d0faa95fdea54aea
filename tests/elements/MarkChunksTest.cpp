/*
 * The tests take the marks of a measure (tempo marks and words, dynamics, breath, expressions,
 * rehearsal marks, texts) through creation, saving, loading, undo, filtering and hit areas.
 * MarksFixture puts one of each into the first measure, and a test that needs them calls fill()
 * before it uses the pointers. Whole grids are saved and compared byte by byte, while hand-built
 * bodies go through readRecord to reach older versions and damaged input. Undoable edits run
 * between Begin and End on the grid's transaction. Kinds, widths and filters are checked on
 * free-standing objects that no measure holds.
 */
#include "elements/BreathChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/ExpressionChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiTwinBuilder.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using vl::makeTag;
using vl::test::ScoreGrid;

namespace {

// Records of the grid written, loaded into a fresh grid and written again.
std::vector<BYTE> reloaded(const std::vector<BYTE>& bytes)
{
    // The checks in this function are EXPECT ones because a googletest ASSERT leaves the function
    // with a plain return, which does not compile where a value has to be returned.
    CSystemManager loaded;
    loaded.SetPartId(10);
    EXPECT_TRUE(vl::test::loadGridRecords(bytes, loaded));
    CScoreWriteStream again;
    // Staff records go out before system records. The result is compared byte for byte with the
    // grid's own save, so another order here would make equal grids look different.
    for (int s = 0; s < loaded.GetStaffCount(); ++s)
        EXPECT_TRUE(loaded.GetStaff(s)->WriteRecord(again, false));
    for (int y = 0; y < loaded.GetSystemCount(); ++y)
        EXPECT_TRUE(loaded.GetSystem(y)->WriteRecord(again));
    // The bytes are copied into a vector because the stream is a local that ends with this
    // function.
    return std::vector<BYTE>(again.GetBuffer(), again.GetBuffer() + again.GetLength());
}

// One record read at a file version; the object it made, or null when the load failed.
CScoreObject* readRecord(std::uint32_t tag, const std::vector<std::uint8_t>& body, std::uint16_t version,
                         CScoreObjectList& list)
{
    // The body is wrapped in a complete record, so a count inside it that promises too much runs
    // into the end of the record.
    CScoreWriteStream out;
    out.BeginRecord(tag, 77);
    for (std::uint8_t b : body)
        out.Write(b);
    out.EndRecord();
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    // The version has to be set before ReadRecords, because it decides which fields are expected:
    // a body without the hidden byte suits 521 but not 582.
    in.SetVersion(version);
    // A failed read gives null even when the list still holds objects from earlier calls. After a
    // successful read the newest entry is returned, which lets several records share one list. The
    // pointer is meant for use until the caller empties that list.
    return list.ReadRecords(in) && list.GetCount() > 0 ? list.GetAt(list.GetCount() - 1) : nullptr;
}

// A grid with every mark of a measure in the first measure, made through undo.
struct MarksFixture : ScoreGrid
{
    // One staff and two systems, so at(0, 0) is the first measure and at(0, 1) the next one on the
    // same staff.
    MarksFixture() : ScoreGrid(1, 2) {}

    // All marks are made in one transaction and so form one undo step. Their positions rise by
    // 2000 from 4000 to 16000, so no two marks share one, and the drag test relies on 16000 as the
    // start of the text.
    void fill()
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        tempoMark = CTempoMarkChunk::Create(&t, at(0, 0), 4000, t.NewObjectId());
        tempoMark->ChangeData(&t, 3, 1, 72);
        // InsertInto chooses the class by the tag and returns the common base type, so the cast
        // would give null if the tag had made some other class.
        tempoWord = dynamic_cast<CTempoSymbolChunk*>(
            CSimpleMeasureChunk::InsertInto(&t, at(0, 0), makeTag("temp"), 6000, 3));
        tempoWord->ChangeUncommonName(&t, "Adagio molto");
        tempoWord->ChangeTempo(&t, 66);
        forte = CDynaSymbolChunk::Create(&t, at(0, 0), 8, 8000);
        // Kind 8 starts with volume 95 and tempo word kind 3 with tempo 90, as the tables of kinds
        // below show. The values 99 and 66 therefore cannot come back from the kind alone; they
        // have to be stored and read.
        forte->ChangeVolume(&t, 99);
        forte->ChangePitchPosition(&t, 0x08800200);
        breath = CSimpleMeasureChunk::InsertInto(&t, at(0, 0), makeTag("brth"), 10000, 0);
        expression = CExpressionChunk::Create(&t, at(0, 0), 12000);
        expression->ChangeUncommonName(&t, "dolce");
        rehearsal = CSimpleMeasureChunk::InsertInto(&t, at(0, 0), makeTag("fing"), 14000, 4);
        // True hides the mark; the reloaded one answers IsHidden with true.
        rehearsal->ChangeVisibility(&t, true);
        text = CTextChunk::Create(&t, at(0, 0), 16000);
        CTextLines lines("first", 2);
        // The last character takes two bytes in UTF-8, so a length counted in characters instead
        // of bytes would not survive the round trip.
        lines.GetLines().push_back("second \xC3\xA9");
        text->ChangeText(&t, lines);
        t.End();
    }

    // Plain pointers, null until fill() has run. The fixture has no destructor that frees them;
    // the marks live in the measures of the grid.
    CTempoMarkChunk* tempoMark = nullptr;
    CTempoSymbolChunk* tempoWord = nullptr;
    CDynaSymbolChunk* forte = nullptr;
    CSimpleMeasureChunk* breath = nullptr;
    CExpressionChunk* expression = nullptr;
    CSimpleMeasureChunk* rehearsal = nullptr;
    CTextChunk* text = nullptr;
};

TEST(MarkChunks, EveryMarkWrittenReadAndWrittenAgainGivesTheSameBytes)
{
    MarksFixture f;
    f.fill();
    ASSERT_NE(f.text, nullptr);
    ASSERT_NE(f.rehearsal, nullptr);
    const std::vector<BYTE> bytes = f.save();
    EXPECT_EQ(reloaded(bytes), bytes);

    // A field that the writer left out would be missing from both saves, and the bytes would still
    // agree. The values are therefore checked one by one in a second loaded grid.
    CSystemManager loaded;
    loaded.SetPartId(10);
    ASSERT_TRUE(vl::test::loadGridRecords(bytes, loaded));
    CMeasure* measure = loaded.GetSystem(0)->GetMeasureAt(0);
    // Records loaded this way keep their object ids, so the id of a fixture object finds its
    // loaded counterpart.
    auto* mark = dynamic_cast<CTempoMarkChunk*>(measure->FindChunkById(f.tempoMark->GetId()));
    ASSERT_NE(mark, nullptr);
    // ChangeData was given three values; the fourth one here, the display flag, is true without
    // having been asked for.
    EXPECT_EQ(mark->GetData(), (CTempoMarkChunk::Data{3, 1, 72, true}));
    auto* word = dynamic_cast<CTempoSymbolChunk*>(measure->FindChunkById(f.tempoWord->GetId()));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->GetName(), CString("Adagio molto"));
    EXPECT_EQ(word->GetTempo(), 66);
    // A named tempo word takes its width from the name: "Adagio molto" has 12 characters, while
    // kind 3 without a name gives 6.
    EXPECT_EQ(word->GetHitWidthFactor(), 12u);
    auto* dynamics = dynamic_cast<CDynaSymbolChunk*>(measure->FindChunkById(f.forte->GetId()));
    ASSERT_NE(dynamics, nullptr);
    EXPECT_EQ(dynamics->GetVolume(), 99);
    EXPECT_EQ(dynamics->GetPositionWord(), 0x08800200u);
    auto* expression = dynamic_cast<CExpressionChunk*>(measure->FindChunkById(f.expression->GetId()));
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->GetText(), CString("dolce"));
    EXPECT_EQ(expression->GetHitWidthFactor(), 5u);
    auto* rehearsal = dynamic_cast<CRehearsalChunk*>(measure->FindChunkById(f.rehearsal->GetId()));
    ASSERT_NE(rehearsal, nullptr);
    EXPECT_EQ(rehearsal->GetKind(), 4);
    EXPECT_TRUE(rehearsal->IsHidden());
    auto* text = dynamic_cast<CTextChunk*>(measure->FindChunkById(f.text->GetId()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), f.text->GetText());
    EXPECT_EQ(text->GetText().GetLine(1), CString("second \xC3\xA9"));
}

TEST(MarkChunks, RecordsOfOlderVersionsAndDamagedOnes)
{
    // Measure id, position, position word, (hidden from 582), then the mark's own fields.
    const std::vector<std::uint8_t> simplePos = {0, 0, 0, 9, 0, 0, 0x10, 0, 0x08, 0x80, 0x0C, 0};
    // Puts the hidden byte, 0 for visible, between the common fields and the tail; a body for a
    // version before 582 passes false to leave it out. The common fields are stored high byte
    // first: measure id 9, position 0x1000 and position word 0x08800C00.
    auto with = [&](std::vector<std::uint8_t> tail, bool hiddenByte = true) {
        std::vector<std::uint8_t> body = simplePos;
        if (hiddenByte)
            body.push_back(0);
        body.insert(body.end(), tail.begin(), tail.end());
        return body;
    };
    {
        // A tempo mark of version 521 has no display byte and is displayed.
        CScoreObjectList list;
        // The tail starts with beat unit 4, one dot and the two-byte tempo 0x0050 = 80. The
        // version 582 body in the next block is one byte longer, and there the mark loads as not
        // displayed.
        auto* mark = dynamic_cast<CTempoMarkChunk*>(
            readRecord(makeTag("temk"), with({4, 1, 0, 80, 0}, false), 521, list));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->IsDisplayed());
        // A dotted quarter is 24576 long and a plain one 16384, so 80 dotted quarters a minute are
        // 80 * 1.5 = 120 quarters.
        EXPECT_EQ(mark->GetTempoInQuarters(), 120);
        list.DeleteAll();
    }
    {
        CScoreObjectList list;
        auto* mark =
            dynamic_cast<CTempoMarkChunk*>(readRecord(makeTag("temk"), with({4, 0, 0, 60, 0, 0}), 582, list));
        ASSERT_NE(mark, nullptr);
        EXPECT_FALSE(mark->IsDisplayed());
        list.DeleteAll();
    }
    struct Case
    {
        const char* what;
        std::uint32_t tag;
        std::vector<std::uint8_t> body;
        bool loads;
    };
    // Keep the order, since entries 2, 4 and 5 are fetched again by index further down. Each tail
    // begins with two-byte values, high byte first. The first entry is kind 5, tempo 90 and a text
    // of two characters; the second claims nine characters with three bytes left. The short
    // dynamics entry ends in the middle of its volume, and the last entry claims 0xFFFF = 65535
    // lines with three bytes behind the count.
    const Case cases[] = {
        {"tempo word with a text", makeTag("temp"), with({0, 5, 0, 90, 0, 2, 'a', 'b', 0}), true},
        {"tempo word text beyond the record", makeTag("temp"), with({0, 5, 0, 90, 0, 9, 'a', 'b', 0}), false},
        {"dynamics kind 40", makeTag("dyns"), with({0, 40, 0, 200, 0, 0}), true},
        {"dynamics cut short", makeTag("dyns"), with({0, 8, 0}), false},
        {"rehearsal kind 12", makeTag("fing"), with({0, 12, 1}), true},
        {"text without lines", makeTag("text"), with({0, 0, 0, 0}), true},
        {"text with more lines than bytes", makeTag("text"), with({0, 0, 0xFF, 0xFF, 0, 1, 'x'}), false},
    };
    for (const Case& c : cases) {
        // Each case gets an empty list, so whether an object comes back depends on its own record
        // alone.
        CScoreObjectList list;
        // A count the record cannot hold is refused before anything is made for it.
        vl::test::LargestAllocation largest;
        EXPECT_EQ(readRecord(c.tag, c.body, 582, list) != nullptr, c.loads) << c.what;
        // The limit is 1 << 20 = 1048576 bytes. These bodies are a few dozen bytes at most, so a
        // block of that size would mean that a claimed count had been used as an allocation size.
        EXPECT_LT(largest.bytes(), std::size_t(1) << 20) << c.what;
        list.DeleteAll();
    }
    // Three records go into this one list. readRecord returns the newest entry each time, and the
    // earlier pointers stay in use until DeleteAll at the end.
    CScoreObjectList list;
    auto* loud = dynamic_cast<CDynaSymbolChunk*>(readRecord(makeTag("dyns"), cases[2].body, 582, list));
    ASSERT_NE(loud, nullptr);
    // Kept as stored, shown as kind 0 (nothing drawn) and played at most at velocity 127.
    EXPECT_EQ(loud->GetKind(), 40);
    // The constructor pulls a kind of 20 down to 15, but loading leaves 40 as it is. The palette
    // command is then the one that kind 0 has in the table of kinds below.
    EXPECT_EQ(loud->GetPaletteId(nullptr), 16513u);
    // The record holds volume 200, which is above the largest MIDI velocity, so the getter limits
    // it.
    EXPECT_EQ(loud->GetVolume(), 127);
    auto* rehearsal = dynamic_cast<CRehearsalChunk*>(readRecord(makeTag("fing"), cases[4].body, 582, list));
    ASSERT_NE(rehearsal, nullptr);
    EXPECT_EQ(rehearsal->GetKind(), 12);
    // Kind 12 is kept too, but its palette command is 16536, nine below the 16545 that kind 9
    // gives.
    EXPECT_EQ(rehearsal->GetPaletteId(nullptr), 16536u);
    // A kind without a glyph gives 0. For kind 9 with the second argument true the glyph is 0xBA +
    // 9 = 0xC3.
    EXPECT_EQ(CRehearsalChunk::GlyphOf(12, false), 0);
    EXPECT_EQ(CRehearsalChunk::GlyphOf(9, true), 0xBA + 9);
    auto* empty = dynamic_cast<CTextChunk*>(readRecord(makeTag("text"), cases[5].body, 582, list));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetText().GetLineCount(), 0);
    CScoreWriteStream out;
    EXPECT_TRUE(empty->WriteRecord(out, false));
    list.DeleteAll();
}

TEST(MarkChunks, TempoArithmetic)
{
    // Code 1 is 131072 long and each further code halves that, giving 16384 for 4 and 512 for 9,
    // with 1 as the smallest result. Each dot adds half of what was added before: code 3 with two
    // dots is 32768 + 16384 + 8192 = 57344. Codes 0 and -3 count as a quarter. Once the halves
    // reach zero more dots add nothing, so a quarter with 255 dots stops at 32767, one short of
    // double.
    struct Length
    {
        int code, dots, length;
    } lengths[] = {{0, 0, 16384}, {4, 0, 16384},  {4, 1, 24576},   {1, 0, 131072},
                   {3, 2, 57344}, {9, 0, 512},    {18, 0, 1},      {19, 0, 1},
                   {255, 255, 1}, {-3, 0, 16384}, {4, 255, 32767}, {2, 40, 131071}};
    for (const Length& l : lengths)
        EXPECT_EQ(DurationCodeToLength(l.code, l.dots), l.length) << l.code << "/" << l.dots;

    ScoreGrid score(1, 1);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CTempoMarkChunk* mark = CTempoMarkChunk::Create(&t, score.at(0, 0), 0, t.NewObjectId());
    mark->ChangeData(&t, 4, 1, 80);
    t.End();
    EXPECT_EQ(mark->GetTempoInQuarters(), 120);
    t.Begin(0);
    // The mark counts dotted quarters, so 90 quarters become 90 / 1.5 = 60. The next call would
    // need about 66667, more than the 65535 that the two-byte tempo field can hold.
    EXPECT_TRUE(mark->SetTempoInQuarters(&t, 90));
    // Beyond what the record holds: refused, not wrapped.
    EXPECT_FALSE(mark->SetTempoInQuarters(&t, 100000));
    t.End();
    // The refused call has left the 60 of the accepted one in place.
    EXPECT_EQ(mark->GetData().tempo, 60);
    // A beat unit of 255 from a file: no division by zero.
    mark->SetData(255, 0, 100, true);
    // Codes past 18 have length 1 in the table above. A hundred such beats come to 100 / 16384 of
    // a quarter, which is 0 in whole numbers.
    EXPECT_EQ(mark->GetTempoInQuarters(), 0);
    t.Begin(0);
    // With a beat that short, 60 quarters would need 60 * 16384 = 983040 beats, again too many for
    // the field.
    EXPECT_FALSE(mark->SetTempoInQuarters(&t, 60));
    t.End();

    // "a tempo" plays the score's default tempo.
    score.document.GetScore()->SetDefaultTempo(4, 1, 60);
    // The asked kind 12 is clamped to 9, the "a tempo" kind, whose own tempo is 0. Its tempo in
    // quarters comes from the score instead: 60 dotted quarters are 60 * 1.5 = 90. The word is
    // inserted into a measure of that score so that it can find the default.
    t.Begin(0);
    auto* aTempo = dynamic_cast<CTempoSymbolChunk*>(
        CSimpleMeasureChunk::InsertInto(&t, score.at(0, 0), makeTag("temp"), 100, 12));
    t.End();
    ASSERT_NE(aTempo, nullptr);
    EXPECT_EQ(aTempo->GetKind(), CTempoSymbolChunk::kATempo);
    EXPECT_EQ(aTempo->GetTempo(), 0);
    EXPECT_EQ(aTempo->GetTempoInQuarters(), 90);
}

TEST(MarkChunks, KindsClampAndGiveTheirWidthsAndPaletteCommands)
{
    // Kinds outside 1 to 9 go to the nearer end, so -4 becomes 1 and 12 becomes 9. Kinds 1 to 8
    // have tempo 30 * kind and palette command 16517 + kind; kind 9 follows neither rule.
    struct Tempo
    {
        std::int32_t asked, kind;
        std::uint32_t width;
        UINT palette;
        int tempo;
    } tempi[] = {{-4, 1, 5, 16518, 30}, {2, 2, 5, 16519, 60},  {3, 3, 6, 16520, 90},  {4, 4, 7, 16521, 120},
                 {5, 5, 6, 16522, 150}, {6, 6, 8, 16523, 180}, {7, 7, 5, 16524, 210}, {8, 8, 10, 16525, 240},
                 {9, 9, 6, 16562, 0},   {12, 9, 6, 16562, 0}};
    for (const Tempo& c : tempi) {
        CTempoSymbolChunk symbol(1, c.asked);
        EXPECT_EQ(symbol.GetKind(), c.kind) << c.asked;
        EXPECT_EQ(symbol.GetHitWidthFactor(), c.width) << c.asked;
        EXPECT_EQ(symbol.GetPaletteId(nullptr), c.palette) << c.asked;
        EXPECT_EQ(symbol.GetTempo(), c.tempo) << c.asked;
    }
    // A name replaces the width of the kind, and clearing it brings back the 7 of kind 4.
    CTempoSymbolChunk named(1, 4);
    named.SetName("abc");
    EXPECT_EQ(named.GetHitWidthFactor(), 3u);
    named.SetName(CString());
    EXPECT_EQ(named.GetHitWidthFactor(), 7u);

    // Kinds are clamped to 0 to 15. From 3 to 10 the volume is 15 + 10 * kind, for example 45 for
    // 3 and 115 for 10; the later kinds have values of their own. A palette command does not
    // identify a kind: 0, 8, 11 and 12 share 16513, and 9 and 10 share 16514. Nor is the width the
    // number of letters, since "fff" has width 2.
    struct Dynamics
    {
        std::int32_t asked, kind;
        std::uint32_t width;
        UINT palette;
        int volume;
        const char* letters;
    } dynamics[] = {
        {-1, 0, 2, 16513, 0, ""},        {3, 3, 3, 16508, 45, "ppp"},    {4, 4, 2, 16509, 55, "pp"},
        {5, 5, 1, 16510, 65, "p"},       {6, 6, 3, 16511, 75, "mp"},     {7, 7, 3, 16512, 85, "mf"},
        {8, 8, 1, 16513, 95, "f"},       {9, 9, 2, 16514, 105, "ff"},    {10, 10, 2, 16514, 115, "fff"},
        {11, 11, 2, 16513, 110, "sf"},   {12, 12, 2, 16513, 110, "sfz"}, {13, 13, 4, 16554, 35, "pppp"},
        {14, 14, 3, 16555, 125, "ffff"}, {15, 15, 2, 16558, 80, "fp"},   {20, 15, 2, 16558, 80, "fp"}};
    for (const Dynamics& c : dynamics) {
        CDynaSymbolChunk symbol(1, c.asked);
        EXPECT_EQ(symbol.GetKind(), c.kind) << c.asked;
        EXPECT_EQ(symbol.GetHitWidthFactor(), c.width) << c.asked;
        EXPECT_EQ(symbol.GetPaletteId(nullptr), c.palette) << c.asked;
        EXPECT_EQ(symbol.GetVolume(), c.volume) << c.asked;
        EXPECT_STREQ(CDynaSymbolChunk::LettersOf(c.kind), c.letters) << c.asked;
    }
    CRehearsalChunk nine(1, 9);
    EXPECT_EQ(nine.GetPaletteId(nullptr), 16545u);
    // An expression has no kind to fall back on: its width is the length of its name, 11 for
    // "cresc. poco" and 0 when the name is empty.
    CExpressionChunk expression(1);
    expression.SetName("cresc. poco");
    EXPECT_EQ(expression.GetHitWidthFactor(), 11u);
    expression.SetName(CString());
    EXPECT_EQ(expression.GetHitWidthFactor(), 0u);
}

TEST(MarkChunks, FiltersAnswerTheirTools)
{
    // The seven flags are in the order in which the marks are built below. With tool 0 the mask
    // alone decides, and 0x10000 by itself lets nothing through. With a tool number of a mark, the
    // answer is limited to the marks that tool works on.
    struct Case
    {
        const char* what;
        DWORD mask;
        UINT tool;
        bool mark, word, dynamics, breath, expression, rehearsal, text;
    } cases[] = {
        {"any with mode 1", 0, 0, true, true, true, true, true, true, true},
        {"selection tool", 0x40, 0, true, true, true, true, true, true, true},
        {"metronome tool", 0x40, 16528, true, false, false, false, false, false, false},
        {"a tempo tool", 0x40, 16562, true, true, false, false, false, false, false},
        {"forte over 0x10", 0x10, 16513, false, false, true, false, false, false, false},
        {"expression over 0x10", 0x10, 16563, false, false, false, false, true, false, false},
        {"text tool", 0x10, 16529, false, false, false, false, false, false, true},
        {"rehearsal 16545", 0x40, 16545, false, false, false, false, false, true, false},
        {"mask 0x100000", 0x100000, 1, true, true, true, false, true, false, false},
        {"0x10 with 0x10000", 0x10010, 0, true, true, true, true, true, true, false},
        {"nothing", 0x10000, 0, false, false, false, false, false, false, false},
    };
    // The kinds are 1 for the tempo word, 8 for the dynamics and 0 for the rehearsal mark. Tool
    // 16545 is the command of rehearsal kind 9 and 16562 that of "a tempo", yet both pass marks of
    // other kinds, so a tool is matched to the sort of mark rather than to its exact kind.
    CTempoMarkChunk mark(1);
    CTempoSymbolChunk word(2, 1);
    CDynaSymbolChunk dynamics(3, 8);
    CBreathChunk breath(4);
    CExpressionChunk expression(5);
    CRehearsalChunk rehearsal(6, 0);
    CTextChunk text(7);
    for (const Case& c : cases) {
        // The mode is taken from the label of the first case, so rewording that label would
        // silently run it with mode 0.
        const DWORD mode = std::string(c.what) == "any with mode 1" ? 1 : 0;
        EXPECT_EQ(mark.PassesFilter(nullptr, c.mask, c.tool, mode), c.mark) << c.what;
        EXPECT_EQ(word.PassesFilter(nullptr, c.mask, c.tool, mode), c.word) << c.what;
        EXPECT_EQ(dynamics.PassesFilter(nullptr, c.mask, c.tool, mode), c.dynamics) << c.what;
        EXPECT_EQ(breath.PassesFilter(nullptr, c.mask, c.tool, mode), c.breath) << c.what;
        EXPECT_EQ(expression.PassesFilter(nullptr, c.mask, c.tool, mode), c.expression) << c.what;
        EXPECT_EQ(rehearsal.PassesFilter(nullptr, c.mask, c.tool, mode), c.rehearsal) << c.what;
        EXPECT_EQ(text.PassesFilter(nullptr, c.mask, c.tool, mode), c.text) << c.what;
    }
}

TEST(MarkChunks, EachChangeAndEachDeleteUndoesToTheSavedBytesAndRedoes)
{
    struct Case
    {
        const char* what;
        // The fixture comes in as an argument because the loop builds a new one for each case,
        // after this table has been made.
        std::function<bool(MarksFixture&, CUndoTransaction*)> edit;
    };
    const Case cases[] = {
        {"tempo mark data",
         [](MarksFixture& f, CUndoTransaction* t) { return f.tempoMark->ChangeData(t, 5, 0, 200); }},
        {"tempo word tempo",
         [](MarksFixture& f, CUndoTransaction* t) { return f.tempoWord->ChangeTempo(t, 10); }},
        {"dynamics volume",
         [](MarksFixture& f, CUndoTransaction* t) { return f.forte->ChangeVolume(t, 12); }},
        {"text lines",
         [](MarksFixture& f, CUndoTransaction* t) { return f.text->ChangeText(t, CTextLines("x", 1)); }},
        {"text style reset", [](MarksFixture& f, CUndoTransaction* t) { return f.text->ResetStyle(t, 2); }},
        {"delete tempo mark", [](MarksFixture& f, CUndoTransaction* t) { return f.tempoMark->Delete(t, 0); }},
        {"delete tempo word", [](MarksFixture& f, CUndoTransaction* t) { return f.tempoWord->Delete(t, 0); }},
        {"delete dynamics", [](MarksFixture& f, CUndoTransaction* t) { return f.forte->Delete(t, 0); }},
        {"delete breath", [](MarksFixture& f, CUndoTransaction* t) { return f.breath->Delete(t, 0); }},
        {"delete expression",
         [](MarksFixture& f, CUndoTransaction* t) { return f.expression->Delete(t, 0); }},
        {"delete hidden rehearsal",
         [](MarksFixture& f, CUndoTransaction* t) { return f.rehearsal->Delete(t, 0); }},
        {"delete text", [](MarksFixture& f, CUndoTransaction* t) { return f.text->Delete(t, 0); }},
        {"move text to the next measure",
         [](MarksFixture& f, CUndoTransaction* t) { return f.text->ChangeMeasure(t, f.at(0, 1)); }},
    };
    for (const Case& c : cases) {
        MarksFixture f;
        f.fill();
        // The comparison starts after fill(), so one Undo must lead back to the filled measure and
        // not to an empty grid.
        const std::vector<BYTE> before = f.save();
        CUndoTransaction& t = f.transaction();
        t.Begin(0);
        EXPECT_TRUE(c.edit(f, &t)) << c.what;
        t.End();
        const std::vector<BYTE> after = f.save();
        // An edit that changed nothing could not show that undo works, and the Undo below might
        // then take back fill() instead.
        EXPECT_NE(after, before) << c.what;
        ASSERT_TRUE(f.undo().Undo()) << c.what;
        EXPECT_EQ(f.save(), before) << c.what;
        // Redo has to reproduce the edited state exactly, not merely move away from the earlier
        // one.
        ASSERT_TRUE(f.undo().Redo()) << c.what;
        EXPECT_EQ(f.save(), after) << c.what;
    }
}

TEST(MarkChunks, ATextDraggedInSeveralMovesIsOneStepAndComesBackFromAnotherMeasure)
{
    MarksFixture f;
    f.fill();
    const std::uint32_t id = f.text->GetId();
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    // Three moves lie between one Begin and End, so a single Undo goes from 19000 straight back to
    // 16000, past 17000 and 18000.
    for (std::uint32_t position : {17000u, 18000u, 19000u})
        f.text->MoveTo(&t, position);
    t.End();
    EXPECT_EQ(f.text->GetPosition(), 19000u);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.text->GetPosition(), 16000u);

    t.Begin(0);
    f.text->ChangeMeasure(&t, f.at(0, 1));
    t.End();
    EXPECT_EQ(f.at(0, 0)->FindChunkById(id), nullptr);
    ASSERT_TRUE(f.undo().Undo());
    // The same object returns to its first measure, not a copy of it, and its link to the measure
    // is restored as well.
    EXPECT_EQ(f.at(0, 0)->FindChunkById(id), f.text);
    EXPECT_EQ(f.text->GetMeasure(), f.at(0, 0));
}

TEST(MarkChunks, DeletingADynamicsSymbolClearsTheColumnsAndUndoSetsThemAgain)
{
    MarksFixture f;
    // fill() is left out on purpose here: its dynamics symbol at 8000 would stand between the one
    // at 1000 and the column at 20000 and take that column over.
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    CDynaSymbolChunk* piano = CDynaSymbolChunk::Create(&t, f.at(0, 0), 5, 1000);
    CVerticalEventChunk* early = InsertVerticalEvent(&t, f.at(0, 0), 500);
    CVerticalEventChunk* late = InsertVerticalEvent(&t, f.at(0, 0), 20000);
    CVerticalEventChunk* next = InsertVerticalEvent(&t, f.at(0, 1), 3000);
    t.End();
    ASSERT_NE(piano, nullptr);
    const std::uint32_t id = piano->GetId();
    // A symbol governs the columns after it, across the measure boundary. The column at 500 lies
    // before it and has none, which leaves two columns attached.
    EXPECT_EQ(early->GetDynamicSymbol(), nullptr);
    EXPECT_EQ(late->GetDynamicSymbol(), piano);
    EXPECT_EQ(next->GetDynamicSymbol(), piano);
    EXPECT_EQ(piano->GetVerticalEvents().size(), 2u);

    t.Begin(0);
    ASSERT_TRUE(piano->Delete(&t, 0));
    t.End();
    EXPECT_EQ(late->GetDynamicSymbol(), nullptr);
    EXPECT_EQ(next->GetDynamicSymbol(), nullptr);
    EXPECT_EQ(f.at(0, 1)->GetStartDynamics(), nullptr);

    ASSERT_TRUE(f.undo().Undo());
    // The symbol is looked up by its id, which was saved before the deletion, so the test does not
    // depend on the old pointer. Volume 65 is the one that kind 5 starts with.
    auto* back = dynamic_cast<CDynaSymbolChunk*>(f.at(0, 0)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVolume(), 65);
    EXPECT_EQ(late->GetDynamicSymbol(), back);
    EXPECT_EQ(next->GetDynamicSymbol(), back);
    EXPECT_EQ(f.at(0, 1)->GetStartDynamics(), back);
}

TEST(MarkChunks, TextLinesEdits)
{
    // assign replaces the one line that a new CTextLines holds; appending would leave an empty
    // line in front, and an empty list could not give a text without lines.
    auto make = [](std::vector<const char*> lines) {
        CTextLines text;
        text.GetLines().assign(lines.begin(), lines.end());
        return text;
    };
    struct Case
    {
        const char* what;
        std::function<bool(CTextLines&)> edit;
        std::vector<const char*> before, after;
        bool changed;
    };
    // The arguments are column first, then line. Columns count characters, not bytes: in the
    // accented samples column 1 is byte 2 and column 2 is byte 3. Splitting and inserting pull the
    // column into the line, so 40 means the end and -2 the start, while deleting at the end
    // changes nothing and returns false. A line number outside the text is refused.
    const Case cases[] = {
        {"split seven at 3",
         [](CTextLines& t) { return t.SplitLine(3, 0); },
         {"abcdefg"},
         {"abc", "defg"},
         true},
        {"join them again",
         [](CTextLines& t) { return t.JoinWithNext(0); },
         {"abc", "defg"},
         {"abcdefg"},
         true},
        {"join the last line", [](CTextLines& t) { return t.JoinWithNext(0); }, {"abc"}, {"abc"}, false},
        {"split outside", [](CTextLines& t) { return t.SplitLine(1, 3); }, {"abc"}, {"abc"}, false},
        {"split past the end", [](CTextLines& t) { return t.SplitLine(9, 0); }, {"ab"}, {"ab", ""}, true},
        {"insert beyond the end",
         [](CTextLines& t) { return t.InsertChar(40, 0, "z"); },
         {"ab"},
         {"abz"},
         true},
        {"insert before the start",
         [](CTextLines& t) { return t.InsertChar(-2, 0, "z"); },
         {"ab"},
         {"zab"},
         true},
        {"insert after a two-byte character",
         [](CTextLines& t) { return t.InsertChar(1, 0, "!"); },
         {"\xC3\xA9t\xC3\xA9"},
         {"\xC3\xA9!t\xC3\xA9"},
         true},
        {"delete a two-byte character",
         [](CTextLines& t) { return t.DeleteChar(2, 0); },
         {"\xC3\xA9t\xC3\xA9"},
         {"\xC3\xA9t"},
         true},
        {"delete at the end", [](CTextLines& t) { return t.DeleteChar(2, 0); }, {"ab"}, {"ab"}, false},
        {"delete in a missing line",
         [](CTextLines& t) { return t.DeleteChar(0, -1); },
         {"ab"},
         {"ab"},
         false},
        {"no lines at all", [](CTextLines& t) { return t.InsertChar(0, 0, "a"); }, {}, {}, false},
    };
    for (const Case& c : cases) {
        CTextLines text = make(c.before);
        EXPECT_EQ(c.edit(text), c.changed) << c.what;
        // The lines are compared for refused edits too, which must leave the text as it was.
        EXPECT_EQ(text, make(c.after)) << c.what;
    }
    EXPECT_TRUE(make({"  ", ""}).IsBlank());
    EXPECT_FALSE(make({"  ", " x"}).IsBlank());
    EXPECT_EQ(CTextLines().GetLineCount(), 1);
}

TEST(MarkChunks, ATextThatWouldNotFitItsRecordIsRefused)
{
    ScoreGrid score(1, 1);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CTextChunk* text = CTextChunk::Create(&t, score.at(0, 0), 0);
    t.End();
    ASSERT_NE(text, nullptr);
    CTextLines huge;
    // Four lines make 80000 characters, which is refused; the three kept further down make 60000
    // and are accepted, so the limit lies between the two.
    huge.GetLines().assign(4, CString(std::string(20000, 'x')));
    t.Begin(0);
    EXPECT_FALSE(text->ChangeText(&t, huge));
    t.End();
    // The one step is the creation of the text. A transaction in which the change was refused adds
    // none.
    EXPECT_EQ(score.undo().GetUndoCount(), 1);
    EXPECT_EQ(text->GetText(), CTextLines());
    huge.GetLines().resize(3);
    t.Begin(0);
    EXPECT_TRUE(text->ChangeText(&t, huge));
    t.End();
    CScoreWriteStream out;
    EXPECT_TRUE(text->WriteRecord(out, false));
}

TEST(MarkChunks, HitAreasOfTheMarks)
{
    // Tempo mark: half a unit before x to eight after, six steps up.
    const RECT mark = CTempoMarkChunk::HitRect(1000, 150, 0x08800C00);
    // The unit is 150, so the left edge is 1000 - 75 and the right one 1000 + 8 * 150. One step is
    // 256 in the position word, and the upper limit stands in bottom because the words grow
    // upwards: 6 * 256 = 1536.
    EXPECT_EQ(mark.left, 925);
    EXPECT_EQ(mark.right, 2200);
    EXPECT_EQ(mark.top, 0x08800C00);
    EXPECT_EQ(mark.bottom, 0x08800C00 + 1536);
    // A rehearsal mark reaches three steps up.
    const RECT rehearsal = CSimpleMeasureChunk::HitRect(1000, 150, 3, 0x08800C00, 3, 1);
    // The area is three units wide, 1000 + 3 * 150 = 1450, and reaches from one step below the
    // word to three above it, 3 * 256 = 768.
    EXPECT_EQ(rehearsal.left, 925);
    EXPECT_EQ(rehearsal.right, 1450);
    EXPECT_EQ(rehearsal.top, 0x08800C00 - 256);
    EXPECT_EQ(rehearsal.bottom, 0x08800C00 + 768);
    // A text hangs down from its position word by its height.
    const RECT text = CTextChunk::HitRect(1000, 150, 0x08801000, 600, 300);
    EXPECT_EQ(text.left, 1000);
    EXPECT_EQ(text.right, 1600);
    // A height of 300 is two units of 150, and a unit is two steps or 512 in the position word, so
    // the area reaches 1024 down.
    EXPECT_EQ(text.top, 0x08801000 - 1024);
    EXPECT_EQ(text.bottom, 0x08801000);
    // A size of -1 stands for a text not yet measured. It gives an area without width instead of
    // one that reaches left of x.
    const RECT unmeasured = CTextChunk::HitRect(1000, 150, 0x08801000, -1, -1);
    EXPECT_EQ(unmeasured.right, 1000);
}

} // namespace
