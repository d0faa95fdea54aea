// The tablature reader on drawn six-line staves at interlines 17 and 23: "1" and "2" two pixels apart on
// one string read as 12, on neighbouring strings as 1 and 2 of one chord; a fret beside a chord's outer
// eighth starts a chord of its own; a five-line stave, a measure narrower than 2 (i + 1) and a reading
// that is no number give nothing.
#include "recognition/symbols/TablatureReader.h"

#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "score/Measure.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

constexpr int kLeft = 60, kRight = 1140, kTop = 200;

struct TabPage
{
    int space;
    vl::test::DrawnPage page{1200, 500};
    CPageRecognizer recognizer;
    TStaveBlock block;
    TBarlineList barlines;
    std::vector<int> rows;
    std::vector<TReadGlyph> digits; // what the reader reads where

    TabPage(int interline, int lines) : space(interline)
    {
        rows = page.stave(kLeft, kRight, kTop, interline, 2, lines);
        block.count = 1;
        block.records[0] = vl::test::staveFromRows(rows, kLeft, kRight, 10);
        // Measures 100..600 and 600..(600 + narrow), then to the right end.
        barlines = TBarlineList();
        SetBarlineCount(barlines, 4);
        vl::test::setBarline(barlines, 0, 98, kTop, 100, kTop + 100);
        vl::test::setBarline(barlines, 1, 600, kTop, 602, kTop + 100);
        vl::test::setBarline(barlines, 2, 602 + 2 * interline, kTop, 604 + 2 * interline, kTop + 100);
        vl::test::setBarline(barlines, 3, 1100, kTop, 1102, kTop + 100);
    }
    // A digit (a block the size of a printed one) centred on string `string` with its left edge at x.
    void digit(const char* text, int x, int string)
    {
        const int y = rows[std::size_t(string)] + 1, w = 3 * space / 5, h = 4 * space / 5;
        page.fill(x, y - h / 2, x + w, y + h / 2);
        digits.push_back({TRect32{x, y - h / 2, x + w, y + h / 2}, CString(text)});
    }
    void finish() { ASSERT_NE(vl::test::prepare(recognizer, page, 300), 0); }
    TGlyphReader reader() const
    {
        return [this](const TRect32& r) {
            std::vector<TReadGlyph> read;
            for (const TReadGlyph& g : digits) {
                const int cx = (g.rect.left + g.rect.right) / 2, cy = (g.rect.top + g.rect.bottom) / 2;
                if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom)
                    read.push_back(g);
            }
            return read;
        };
    }
    std::vector<const TBarlineList*> lists() const { return {&barlines}; }
};

} // namespace

TEST(TablatureReader, FretsAndChords)
{
    for (int interline : {17, 23}) {
        TabPage p(interline, 6);
        const int w = 3 * interline / 5;
        p.digit("1", 200, 2);
        p.digit("2", 200 + w + 2, 2); // 12 on the third string
        p.digit("1", 350, 0);
        p.digit("2", 350, 1); // a chord of 1 and 2
        p.digit("3", 350 + w - w / 8 + 1, 4); // beside the chord's outer eighth: a chord of its own
        p.digit("x", 450, 3);                 // read as no number
        p.digit("5", 610, 0);                 // in the narrow measure
        p.digit("7", 800, 5);
        p.finish();
        CTablatureReader reader(p.recognizer.GetRunLengthImage());
        reader.Find(p.block, p.lists(), p.reader(), nullptr);
        std::vector<std::tuple<int, int, int>> frets; // left, string, value
        for (const CTablatureReader::TFret& f : reader.Frets())
            frets.emplace_back(f.rect.left, f.string, f.value);
        std::sort(frets.begin(), frets.end());
        const std::vector<std::tuple<int, int, int>> expected{
            {200, 2, 12}, {350, 0, 1}, {350, 1, 2}, {350 + w - w / 8 + 1, 4, 3}, {800, 5, 7}};
        ASSERT_EQ(frets.size(), expected.size()) << interline;
        for (std::size_t k = 0; k < frets.size(); ++k) {
            EXPECT_NEAR(std::get<0>(frets[k]), std::get<0>(expected[k]), 1) << interline << " " << k;
            EXPECT_EQ(std::get<1>(frets[k]), std::get<1>(expected[k])) << interline << " " << k;
            EXPECT_EQ(std::get<2>(frets[k]), std::get<2>(expected[k])) << interline << " " << k;
        }
        std::vector<std::size_t> sizes;
        for (const CTablatureReader::TChord& c : reader.Chords())
            sizes.push_back(c.frets.size());
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 1, 2})) << interline;
        reader.Reset();
        EXPECT_TRUE(reader.Frets().empty());
        EXPECT_TRUE(reader.Chords().empty());
    }
}

TEST(TablatureReader, FiveLineStavesAndMissingListsGiveNothing)
{
    TabPage p(20, 5);
    p.digit("3", 300, 1);
    p.finish();
    CTablatureReader reader(p.recognizer.GetRunLengthImage());
    reader.Find(p.block, p.lists(), p.reader(), nullptr);
    EXPECT_TRUE(reader.Frets().empty());
    TabPage q(20, 6);
    q.digit("3", 300, 1);
    q.finish();
    reader.Find(q.block, {}, q.reader(), nullptr);
    EXPECT_TRUE(reader.Frets().empty());
    // A list whose count names more slots than hold barlines reads only the measures it holds.
    SetBarlineCount(q.barlines, kBarlineSlots + 10);
    reader.Find(q.block, q.lists(), q.reader(), nullptr);
    EXPECT_EQ(reader.Frets().size(), 1u);
}

// A chord of two frets goes into the page result as one tablature stem whose notes count their strings
// from the bottom line.
TEST(TablatureReader, ChordsCommitAsTablatureStems)
{
    vl::test::RecognitionSettings settings;
    const TStaveRecord record = vl::test::makeStave(300, 2300, 400, 20, 6);
    vl::test::DrawnPage page(2550, 700);
    const std::vector<int> rows = page.stave(300, 2300, 400, 20, 2, 6);
    const auto digit = [&](int x, int string) { page.fill(x, rows[std::size_t(string)] - 7, x + 12, rows[std::size_t(string)] + 9); };
    digit(800, 0);
    digit(800, 5);
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, page, 300), 0);
    TStaveBlock block;
    block.count = 1;
    block.records[0] = record;
    TBarlineList list;
    SetBarlineCount(list, 2);
    vl::test::setBarline(list, 0, 298, 400, 300, 500);
    vl::test::setBarline(list, 1, 2298, 400, 2300, 500);
    CTablatureReader reader(recognizer.GetRunLengthImage());
    // Reads 3 on the top string and 5 on the bottom one.
    reader.Find(block, {&list}, [](const TRect32& r) {
        return std::vector<TReadGlyph>{{r, CString(r.top < 450 ? "3" : "5")}};
    }, nullptr);
    ASSERT_EQ(reader.Chords().size(), 1u);
    CRecogPageResult result{nullptr, 0};
    vl::test::beginPage(result, block);
    reader.Commit(result, 0);
    ASSERT_TRUE(result.SelectStave(0, 0));
    const CMeasure* measure = result.GetCurrentMeasure(0);
    ASSERT_NE(measure, nullptr);
    std::vector<std::pair<int, int>> notes; // string, fret
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            for (int slot = 0; slot < 4; ++slot)
                if (const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(event->GetVoiceElement(slot)))
                    for (const CTabulatureNoteChunk* note : stem->GetNotes())
                        notes.emplace_back(note->GetParam(CTabulatureNoteChunk::kParamString),
                                           note->GetParam(CTabulatureNoteChunk::kParamFret));
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{0, 5}, {5, 3}}));
}

// Frets printed as an engraver prints them, digits in a serif face on a gap cut in their line, read from
// the page image by the text reader: 12 on one string, a chord of 0 and 3, a 7 alone.
TEST(TablatureReader, PrintedFretsAreReadFromThePage)
{
    const int s = 20, top = 200;
    vl::test::GlyphPage picture(1200, 500);
    const std::vector<int> rows = picture.stave(kLeft, kRight, top, s, 6);
    const auto fret = [&](const char* text, int x, int string) {
        picture.text(text, x, rows[std::size_t(string)] + 1, s, true);
    };
    fret("12", 200, 2);
    fret("0", 400, 0);
    fret("3", 400, 1);
    fret("7", 800, 5);
    const vl::test::DrawnPage page = picture.drawn();
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, page, 300), 0);
    const std::vector<BYTE> dib = page.packedDib();
    TStaveBlock block;
    block.count = 1;
    block.records[0] = vl::test::staveFromRows(rows, kLeft, kRight, 2);
    TBarlineList barlines;
    SetBarlineCount(barlines, 2);
    vl::test::setBarline(barlines, 0, kLeft, top, kLeft + 2, rows.back());
    vl::test::setBarline(barlines, 1, kRight - 2, top, kRight, rows.back());
    CTablatureReader reader(recognizer.GetRunLengthImage());
    reader.Find(block, {&barlines},
                CPageLocalizer::PageTextReader(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data())), nullptr);
    std::vector<std::tuple<int, int, int>> frets; // left, string, value
    for (const CTablatureReader::TFret& f : reader.Frets())
        frets.emplace_back(f.rect.left / 100, f.string, f.value);
    std::sort(frets.begin(), frets.end());
    // The 0 is read as a letter o by the text reader: on a string it is the digit.
    EXPECT_EQ(frets, (std::vector<std::tuple<int, int, int>>{{2, 2, 12}, {4, 0, 0}, {4, 1, 3}, {8, 5, 7}}));
    EXPECT_EQ(reader.Chords().size(), 3u);
}
