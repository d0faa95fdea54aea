// The tablature reader on drawn six-line staves at interlines 17 and 23: "1" and "2" two pixels apart on
// one string read as 12, on neighbouring strings as 1 and 2 of one chord; a fret beside a chord's outer
// eighth starts a chord of its own; a five-line stave, six lines with a halved gap, a measure narrower
// than 2 (i + 1) and a reading that is no number give nothing, unless its ink matches a read fret's;
// LilyPond's frets cut into the string line and MuseScore's on the bottom string are read whole, and so are
// the frets of a bowed scan and of a blurred one.
#include "recognition/symbols/TablatureReader.h"

#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SymbolStage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/driver/StaffTruth.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/CorpusPageRun.h"
#include "tests/recognition/symbols/DrawnRun.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kTablatureReaderLeft = 60, kTablatureReaderRight = 1140, kTablatureReaderTop = 200;

struct TabPage
{
    int space;
    vl::test::DrawnPage page{1200, 500};
    CPageRecognizer recognizer;
    TStaveBlock block;
    TBarlineList barlines;
    std::vector<int> rows;
    std::vector<std::pair<TRect32, int>> digits; // what the reader reads where (-1: no digit)

    TabPage(int interline, int lines) : space(interline)
    {
        rows =
            page.stave(kTablatureReaderLeft, kTablatureReaderRight, kTablatureReaderTop, interline, 2, lines);
        block.count = 1;
        block.records[0] = vl::test::staveFromRows(rows, kTablatureReaderLeft, kTablatureReaderRight, 10);
        // Measures 100..600 and 600..(600 + narrow), then to the right end.
        barlines = TBarlineList();
        SetBarlineCount(barlines, 4);
        vl::test::setBarline(barlines, 0, 98, kTablatureReaderTop, 100, kTablatureReaderTop + 100);
        vl::test::setBarline(barlines, 1, 600, kTablatureReaderTop, 602, kTablatureReaderTop + 100);
        vl::test::setBarline(barlines, 2, 602 + 2 * interline, kTablatureReaderTop, 604 + 2 * interline,
                             kTablatureReaderTop + 100);
        vl::test::setBarline(barlines, 3, 1100, kTablatureReaderTop, 1102, kTablatureReaderTop + 100);
    }
    // A digit (a block the size of a printed one) centred on string `string` with its left edge at x.
    void digit(int value, int x, int string)
    {
        const int y = rows[std::size_t(string)] + 1, w = 3 * space / 5, h = 4 * space / 5;
        page.fill(x, y - h / 2, x + w, y + h / 2);
        digits.emplace_back(TRect32{x, y - h / 2, x + w, y + h / 2}, value);
    }
    void finish() { ASSERT_NE(vl::test::prepare(recognizer, page, 300), 0); }
    TNumberReader reader() const
    {
        return [this](const TRect32& r) {
            for (const auto& [rect, value] : digits) {
                const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
                if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom)
                    return value;
            }
            return -1;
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
        p.digit(1, 200, 2);
        p.digit(2, 200 + w + 2, 2); // 12 on the third string
        p.digit(1, 350, 0);
        p.digit(2, 350, 1); // a chord of 1 and 2
        p.digit(3, 350 + w - w / 8 + 1, 4); // beside the chord's outer eighth: a chord of its own
        p.digit(-1, 450, 3);                // read as no number
        p.digit(5, 610, 0);                 // in the narrow measure
        p.digit(7, 800, 5);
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
    p.digit(3, 300, 1);
    p.finish();
    CTablatureReader reader(p.recognizer.GetRunLengthImage());
    reader.Find(p.block, p.lists(), p.reader(), nullptr);
    EXPECT_TRUE(reader.Frets().empty());
    TabPage q(20, 6);
    q.digit(3, 300, 1);
    q.finish();
    reader.Find(q.block, {}, q.reader(), nullptr);
    EXPECT_TRUE(reader.Frets().empty());
    // A list whose count names more slots than hold barlines reads only the measures it holds.
    SetBarlineCount(q.barlines, kBarlineSlots + 10);
    reader.Find(q.block, q.lists(), q.reader(), nullptr);
    EXPECT_EQ(reader.Frets().size(), 1u);
}

// A notes stave whose finder took a false line in the middle of a space has six lines, but no strings.
TEST(TablatureReader, SixLinesWithAHalvedGapGiveNothing)
{
    TabPage p(20, 5);
    const int extra = p.rows[2] + 10;
    p.page.line(kTablatureReaderLeft, kTablatureReaderRight, extra, 2);
    p.rows.insert(p.rows.begin() + 3, extra);
    p.block.records[0] = vl::test::staveFromRows(p.rows, kTablatureReaderLeft, kTablatureReaderRight, 10);
    p.digit(3, 300, 1);
    p.finish();
    CTablatureReader reader(p.recognizer.GetRunLengthImage());
    reader.Find(p.block, p.lists(), p.reader(), nullptr);
    EXPECT_TRUE(reader.Frets().empty());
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
    reader.Find(block, {&list}, [](const TRect32& r) { return r.top < 450 ? 3 : 5; }, nullptr);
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

namespace {

// A six-line stave at a space of 20 on a glyph page for frets printed in a serif face; `finish` draws the
// page, prepares the recognizer's runs and gives the stave its block and the barlines at its two ends.
struct PrintedTab
{
    static constexpr int kSpace = 20, kTop = 200;
    vl::test::GlyphPage picture{1200, 500};
    std::vector<int> rows = picture.stave(kTablatureReaderLeft, kTablatureReaderRight, kTop, kSpace, 6);
    std::unique_ptr<vl::test::DrawnPage> page;
    CPageRecognizer recognizer;
    TStaveBlock block;
    TBarlineList barlines;

    QRect fret(const char* text, int x, int string)
    {
        return picture.text(text, x, rows[std::size_t(string)] + 1, 3 * kSpace / 2, true);
    }
    void finish()
    {
        page = std::make_unique<vl::test::DrawnPage>(picture.drawn());
        ASSERT_NE(vl::test::prepare(recognizer, *page, 300), 0);
        block.count = 1;
        block.records[0] = vl::test::staveFromRows(rows, kTablatureReaderLeft, kTablatureReaderRight, 2);
        SetBarlineCount(barlines, 2);
        vl::test::setBarline(barlines, 0, kTablatureReaderLeft, kTop, kTablatureReaderLeft + 2, rows.back());
        vl::test::setBarline(barlines, 1, kTablatureReaderRight - 2, kTop, kTablatureReaderRight,
                             rows.back());
    }
};

} // namespace

// Frets printed as an engraver prints them, digits in a serif face a little taller than a space on a gap
// cut in their line, each read from the page image as one digit: "1" and "2" two pixels apart on one
// string are 12, a chord of 0 and 3, a 7 alone.
TEST(TablatureReader, PrintedFretsAreReadFromThePage)
{
    PrintedTab tab;
    tab.fret("2", tab.fret("1", 200, 2).right() + 3, 2);
    tab.fret("0", 400, 0);
    tab.fret("3", 400, 1);
    tab.fret("7", 800, 5);
    ASSERT_NO_FATAL_FAILURE(tab.finish());
    const std::vector<BYTE> dib = tab.page->packedDib();
    CTablatureReader reader(tab.recognizer.GetRunLengthImage());
    reader.Find(tab.block, {&tab.barlines},
                CPageLocalizer::PageNumberReader(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data())),
                nullptr);
    std::vector<std::tuple<int, int, int>> frets; // left, string, value
    for (const CTablatureReader::TFret& f : reader.Frets())
        frets.emplace_back(f.rect.left / 100, f.string, f.value);
    std::sort(frets.begin(), frets.end());
    EXPECT_EQ(frets, (std::vector<std::tuple<int, int, int>>{{2, 2, 12}, {4, 0, 0}, {4, 1, 3}, {8, 5, 7}}));
    EXPECT_EQ(reader.Chords().size(), 3u);
}

// The barline stage may miss the barline that ends a system: past the last barline of the list the frets
// are read up to the stave's end.
TEST(TablatureReader, FretsPastTheLastBarlineAreRead)
{
    PrintedTab tab;
    tab.fret("5", 300, 1);
    tab.fret("7", 900, 4);
    ASSERT_NO_FATAL_FAILURE(tab.finish());
    vl::test::setBarline(tab.barlines, 1, 600, PrintedTab::kTop, 602, tab.rows.back());
    CTablatureReader reader(tab.recognizer.GetRunLengthImage());
    reader.Find(
        tab.block, {&tab.barlines}, [](const TRect32& r) { return r.left < 600 ? 5 : 7; }, nullptr);
    std::vector<std::tuple<int, int, int>> frets; // left, string, value
    for (const CTablatureReader::TFret& f : reader.Frets())
        frets.emplace_back(f.rect.left / 100, f.string, f.value);
    std::sort(frets.begin(), frets.end());
    EXPECT_EQ(frets, (std::vector<std::tuple<int, int, int>>{{3, 1, 5}, {9, 4, 7}}));
}

// A system's first barline slot may reach over the clef's letters with the opening barline's own slot
// inside it: the measure starts past both, so the letters (read as a 0 here) give no fret.
TEST(TablatureReader, FretsStartPastEveryEarlierBarlineSlot)
{
    // The system's start span, with the start line found again inside it, as the first slots of the list or
    // after an empty first slot.
    for (int first : {0, 1}) {
        TabPage p(20, 6);
        p.barlines = TBarlineList();
        vl::test::setBarline(p.barlines, first, 98, kTablatureReaderTop, 180, kTablatureReaderTop + 100);
        vl::test::setBarline(p.barlines, first + 1, 116, kTablatureReaderTop, 120, kTablatureReaderTop + 100);
        vl::test::setBarline(p.barlines, first + 2, 1100, kTablatureReaderTop, 1102, kTablatureReaderTop + 100);
        SetBarlineCount(p.barlines, first + 3);
        p.digit(0, 140, 2); // a letter of the clef
        p.digit(5, 300, 1);
        p.finish();
        CTablatureReader reader(p.recognizer.GetRunLengthImage());
        reader.Find(p.block, p.lists(), p.reader(), nullptr);
        std::vector<std::tuple<int, int, int>> frets; // left / 100, string, value
        for (const CTablatureReader::TFret& f : reader.Frets())
            frets.emplace_back(f.rect.left / 100, f.string, f.value);
        EXPECT_EQ(frets, (std::vector<std::tuple<int, int, int>>{{3, 1, 5}})) << "first slot " << first;
    }
}

// A stroke down over the strings that the barline list lacks (a repeat sign's thin line), upright or tilted
// by four degrees, is no "1" on every string; six 1s one above the other, apart, are a chord.
TEST(TablatureReader, StrokesAcrossTheStringsAreNoFrets)
{
    for (int interline : {17, 23}) {
        TabPage p(interline, 6);
        const int top = p.rows.front() - interline / 3, bottom = p.rows.back() + interline / 3;
        for (const auto& [x, run] : {std::pair{300, 0}, std::pair{700, 14}}) {
            for (int y = top; y < bottom; ++y) {
                const int at = x + run * (y - top) / (bottom - top);
                p.page.fill(at, y, at + 3, y + 1);
            }
            for (int string = 0; string < kTablatureStrings; ++string) {
                const int y = p.rows[std::size_t(string)];
                const int at = x + run * (y - top) / (bottom - top);
                p.digits.emplace_back(TRect32{at - 2, y - interline / 3, at + 5, y + interline / 3}, 1);
            }
        }
        for (int string = 0; string < kTablatureStrings; ++string)
            p.digit(1, 900, string);
        p.finish();
        CTablatureReader reader(p.recognizer.GetRunLengthImage());
        reader.Find(p.block, p.lists(), p.reader(), nullptr);
        std::vector<int> lefts;
        for (const CTablatureReader::TFret& f : reader.Frets())
            lefts.push_back(f.rect.left / 100);
        EXPECT_EQ(lefts, std::vector<int>(kTablatureStrings, 9)) << interline;
    }
}

// Frets of one face where the digit reader refuses some: a refused fret takes the value of the read fret its
// ink matches (a 3 like the read 3, a 0 like the read 0 whatever digit the reader found it nearest to), else
// the digit the reader found it nearest to (a 7 among 3s and 0s), and one like no read fret and near no
// digit (a 4) stays unread.
TEST(TablatureReader, RefusedFretsTakeTheValueOfTheirLikeness)
{
    PrintedTab tab;
    struct TCase
    {
        const char* digit;
        int x, string;
        bool refused;
        int expected;
        int nearest = -1;
    };
    const std::vector<TCase> cases{{"3", 200, 5, false, 3},   {"0", 300, 5, false, 0},
                                   {"3", 450, 5, true, 3},    {"3", 600, 2, true, 3},
                                   {"4", 750, 5, true, -1},   {"0", 900, 4, true, 0},
                                   {"7", 990, 3, true, 7, 7}, {"0", 1060, 1, true, 0, 6}};
    std::vector<QRect> boxes;
    for (const TCase& c : cases)
        boxes.push_back(tab.fret(c.digit, c.x, c.string));
    ASSERT_NO_FATAL_FAILURE(tab.finish());
    // Reads the drawn digit whose box holds the fret box's middle, unless the case is refused.
    const auto reader = [&](const TRect32& r) {
        const QPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        for (std::size_t k = 0; k < cases.size(); ++k)
            if (boxes[k].contains(middle))
                return cases[k].refused ? TDigitReading(-1, cases[k].nearest)
                                        : TDigitReading(std::atoi(cases[k].digit));
        return TDigitReading();
    };
    CTablatureReader tablature(tab.recognizer.GetRunLengthImage());
    tablature.Find(tab.block, {&tab.barlines}, reader, nullptr);
    std::vector<std::pair<int, int>> read; // x, value
    for (const CTablatureReader::TFret& f : tablature.Frets())
        read.emplace_back(f.rect.left / 50 * 50, f.value);
    std::sort(read.begin(), read.end());
    std::vector<std::pair<int, int>> expected;
    for (const TCase& c : cases)
        if (c.expected >= 0)
            expected.emplace_back(c.x / 50 * 50, c.expected);
    EXPECT_EQ(read, expected);
}

namespace {

// Keeps the frets the page read.
class FretKeepingLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    std::vector<CTablatureReader::TFret> frets;
    void CommitAll(CRecogPageResult& result) override
    {
        frets = tablature.Frets();
        CPageLocalizer::CommitAll(result);
    }
};

using TStringFret = std::pair<int, int>;

// How many of the two sequences' entries agree in order (their longest common subsequence).
std::size_t agreeingInOrder(const std::vector<TStringFret>& a, const std::vector<TStringFret>& b)
{
    std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j)
            next[j + 1] = a[i] == b[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
        std::swap(row, next);
    }
    return row[b.size()];
}

} // namespace

// A tablature staff engraved by LilyPond (tablature-fours.ly): the string line is cut around each fret,
// and the foot of a 4's diagonal and the left end of its bar lie in the line's rows; every fret is read
// whole, string by string in reading order.
TEST(TablatureReader, FretsAcrossTheStringLineAreReadWhole)
{
    vl::test::RecognitionSettings settings;
    settings.program().SetSettingBool(kTablatureSetting, true);
    std::vector<CTablatureReader::TFret> frets;
    ASSERT_TRUE(vl::test::runCorpusPage<FretKeepingLocalizer>(
        vl::test::sourceDir() + "/tests/data/recognition/engraved/tablature-fours.tif", nullptr,
        [&](FretKeepingLocalizer& localizer) { frets = localizer.frets; }));
    std::sort(frets.begin(), frets.end(), [](const auto& a, const auto& b) {
        return std::tie(a.rect.left, a.string) < std::tie(b.rect.left, b.string);
    });
    std::vector<TStringFret> read; // string from the top line, fret
    for (const CTablatureReader::TFret& f : frets)
        if (f.stave == 1 && f.value >= 0)
            read.emplace_back(f.string, f.value);
    const std::vector<TStringFret> expected{{2, 4}, {3, 7}, {3, 4}, {3, 6}, {3, 2}, {4, 6},
                                            {4, 2}, {1, 2}, {4, 7}, {5, 4}, {3, 4}};
    EXPECT_EQ(read, expected);
}

namespace {

// The frets (string from the bottom line, number) of the second staff of an engraved page in the test data,
// recognized as the program recognizes a page, in reading order; false when the page has no second staff.
bool recognizedFrets(const std::string& file, std::vector<TStringFret>& read)
{
    CScore score;
    if (!vl::test::recognizedStaff(vl::test::sourceDir() + "/tests/data/recognition/engraved/" + file, score))
        return false;
    const CStaff* tablature = score.GetPart(0)->GetSystemManager().GetStaff(1);
    if (!tablature)
        return false;
    for (int m = 0; m < tablature->GetMeasureCount(); ++m)
        for (const CVerticalEventChunk* event : tablature->GetMeasureAt(m)->GetVerticalEvents())
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (const auto* stem =
                        dynamic_cast<const CTabulatureStemChunk*>(event->GetVoiceElement(slot)))
                    for (const CTabulatureNoteChunk* note : stem->GetNotes())
                        read.emplace_back(note->GetParam(CTabulatureNoteChunk::kParamString),
                                          note->GetParam(CTabulatureNoteChunk::kParamFret));
    return true;
}

} // namespace

// A tablature staff engraved by MuseScore, the frets in a serif face on gaps in their string lines and the
// rhythm's stems just below the bottom string: the digit reader refuses most of the bottom string's 3s and
// 5s, which take their value from the frets of the page read alike. Every fret of the two measures is read.
TEST(TablatureReader, MuseScoreFretsOnTheBottomStringAreRead)
{
    std::vector<TStringFret> read;
    ASSERT_TRUE(recognizedFrets("tablature-threes-musescore.tif", read));
    const std::vector<TStringFret> expected{{1, 1}, {0, 4}, {0, 3}, {1, 0}, {0, 3}, {0, 5},
                                            {0, 1}, {0, 0}, {0, 3}, {0, 1}, {0, 5}, {0, 3},
                                            {1, 0}, {1, 3}, {1, 0}, {0, 3}, {0, 5}, {0, 0}};
    EXPECT_EQ(read, expected);
}

// A MuseScore guitar system cut from a bowed scan: over the second measure, as wide as half the page, its
// strings rise by a third of a space and fall back, so a band at the rows of the measure's ends took the
// string line into the frets' boxes and the digit reader refused them. Every fret of both measures is read.
TEST(TablatureReader, FretsOfABowedScanAreRead)
{
    std::vector<TStringFret> read;
    ASSERT_TRUE(recognizedFrets("tablature-bowed-musescore.tif", read));
    const std::vector<TStringFret> expected{{1, 4}, {1, 3}, {1, 3}, {0, 4}, {1, 3},
                                            {0, 6}, {1, 6}, {2, 3}, {1, 4}, {1, 4}};
    EXPECT_EQ(read, expected);
}

// A MuseScore guitar system cut from a blurred scan: the hairlines of the serif 5s and 3s (a 5's flag, a 3's
// top bar) broke away from their strokes, the digit reader refused the pieces, and no read 5 stood on the
// page to match them with. Read with their ink thickened by a pixel, every fret of both measures is read.
TEST(TablatureReader, FretsOfABlurredScanAreRead)
{
    std::vector<TStringFret> read;
    ASSERT_TRUE(recognizedFrets("tablature-blurred-musescore.tif", read));
    const std::vector<TStringFret> expected{{2, 8}, {2, 6}, {3, 0}, {2, 1}, {2, 5}, {2, 3}, {3, 0}, {2, 1},
                                            {2, 1}, {3, 0}, {2, 8}, {4, 4}, {5, 3}, {5, 4}, {5, 3}};
    EXPECT_EQ(read, expected);
}

// A guitar page engraved by LilyPond at a 14 pt staff, its bold tablature face at the size of the notation's
// heads: the digit reader refuses every 3 (no digit scores above nothing, though 3 leads the others
// clearly), and with no read 3 to match and the 3s as like the 8s as the 5s, each 3 takes the digit it is
// nearest to. Every fret of the page is read (the generator's truth, strings counted from the bottom).
TEST(TablatureReader, LilyPondThreesAtASmallStaffAreRead)
{
    std::vector<TStringFret> read;
    ASSERT_TRUE(recognizedFrets("tablature-threes-lilypond-14pt.tif", read));
    const std::vector<TStringFret> expected{
        {2, 0}, {0, 8},  {0, 6}, {1, 8}, {4, 3}, {5, 5}, {4, 6}, {5, 4}, {4, 8}, {5, 5}, {4, 8}, {5, 1},
        {4, 8}, {4, 10}, {4, 8}, {5, 0}, {5, 3}, {3, 7}, {4, 1}, {3, 7}, {5, 0}, {4, 8}, {5, 5}, {5, 5},
        {4, 3}, {4, 5},  {5, 0}, {4, 3}, {5, 2}, {4, 8}, {5, 0}, {4, 5}, {3, 7}, {5, 0}, {5, 3}, {4, 4},
        {4, 3}, {5, 1},  {3, 7}, {4, 1}, {4, 3}, {4, 2}, {3, 7}, {2, 8}, {3, 2}, {3, 3}, {3, 3}, {3, 3},
        {5, 0}, {5, 1},  {3, 7}, {2, 3}, {1, 3}, {2, 0}, {3, 0}, {3, 2}, {3, 0}, {2, 7}, {1, 8}, {2, 2},
        {2, 5}, {3, 3},  {4, 1}, {5, 1}, {2, 8}, {5, 0}, {3, 5}, {1, 8}, {2, 2}};
    EXPECT_EQ(read, expected);
}

// A MuseScore guitar page, three systems of a guitar staff over its tablature, the beams of the second
// system's low notes chained one space under the guitar staff: the staff finder took them in as a sixth
// line and read that guitar staff as tablature. Every measure of the guitar staff keeps five lines and
// every measure of the tablature six.
TEST(TablatureReader, BeamsUnderAGuitarStaffMakeNoTablature)
{
    CScore score;
    ASSERT_TRUE(vl::test::recognizedStaff(
        vl::test::sourceDir() + "/tests/data/recognition/engraved/guitar-beams-under-stave-musescore.tif",
        score));
    const CSystemManager& systems = score.GetPart(0)->GetSystemManager();
    for (int s = 0; s < 2; ++s) {
        const CStaff* staff = systems.GetStaff(s);
        ASSERT_NE(staff, nullptr);
        ASSERT_EQ(staff->GetMeasureCount(), 6);
        for (int m = 0; m < staff->GetMeasureCount(); ++m)
            EXPECT_EQ(staff->GetMeasureAt(m)->GetParam(4), s == 0 ? 5 : 6)
                << "staff " << s << " measure " << m;
    }
}

// The guitar case's clean page through the whole page recognizer, with tablature asked for and without
// (its six-line staves are tablature all the same): per tablature staff, the frets read (string from the
// top line, number) in reading order against the truth's. The figures measured when the frets were first
// read digit by digit, rounded down (all 69 right; read as words, 13 of the 3s were 8s);
// tab-overlay-asked.png and tab-overlay-unasked.png in the build's bin folder show every fret box with its
// reading.
class TablatureReaderCorpus : public testing::TestWithParam<bool>
{
};

TEST_P(TablatureReaderCorpus, FretsOfTheGuitarCaseAgainstTheTruth)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    vl::test::RecognitionSettings settings;
    settings.program().SetSettingBool(kTablatureSetting, GetParam());
    const std::string file = dir + "/dev-l4-003/page-1.tif";
    const QJsonObject json = vl::test::staff_truth::readJson(dir + "/dev-l4-003/page-1.json");
    std::vector<std::vector<TStringFret>> truth; // per staff of the page, empty for a five-line one
    for (const QJsonValue& system : json["systems"].toArray())
        for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
            truth.emplace_back();
            for (const QJsonValue& measure : staff.toObject()["measures"].toArray())
                for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                    const QJsonObject tab = event.toObject()["tab"].toObject();
                    if (!tab.isEmpty())
                        truth.back().emplace_back(tab["string"].toInt() - 1, tab["fret"].toInt());
                }
        }
    std::vector<CTablatureReader::TFret> frets;
    QImage overlay;
    ASSERT_TRUE(vl::test::runCorpusPage<FretKeepingLocalizer>(
        file, &overlay, [&](FretKeepingLocalizer& localizer) { frets = localizer.frets; }));
    const std::vector<CTablatureReader::TFret> kept = frets;
    std::sort(frets.begin(), frets.end(), [](const auto& a, const auto& b) {
        return std::tie(a.stave, a.rect.left, a.string) < std::tie(b.stave, b.rect.left, b.string);
    });
    std::size_t right = 0, truthCount = 0, found = 0, staves = 0;
    for (std::size_t s = 0; s < truth.size(); ++s) {
        std::vector<TStringFret> read;
        for (const CTablatureReader::TFret& f : frets)
            if (f.stave == int(s) && f.value >= 0)
                read.emplace_back(f.string, f.value);
        if (truth[s].empty()) {
            EXPECT_TRUE(read.empty()) << "five-line staff " << s;
            continue;
        }
        ++staves;
        right += agreeingInOrder(read, truth[s]);
        truthCount += truth[s].size();
        found += read.size();
    }
    EXPECT_EQ(staves, 6u);
    const double recall = double(right) / double(std::max<std::size_t>(truthCount, 1));
    const double precision = double(right) / double(std::max<std::size_t>(found, 1));
    std::printf("tablature frets: %zu right of %zu in the truth, %zu read (recall %.3f, precision %.3f)\n", right,
                truthCount, found, recall, precision);
    EXPECT_GE(recall, 0.98);
    EXPECT_GE(precision, 0.98);

    QPainter painter(&overlay);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(QPen(Qt::blue, 2));
    for (const CTablatureReader::TFret& f : kept) {
        painter.drawRect(f.rect.left - 1, f.rect.top - 1, f.rect.right - f.rect.left + 2,
                         f.rect.bottom - f.rect.top + 2);
        painter.drawText(f.rect.left, f.rect.top - 4, QString::number(f.value));
    }
    painter.end();
    EXPECT_TRUE(overlay.save(QString::fromStdString(vl::test::programDir()) +
                             (GetParam() ? "/tab-overlay-asked.png" : "/tab-overlay-unasked.png")));
}

INSTANTIATE_TEST_SUITE_P(Tablature, TablatureReaderCorpus, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Asked" : "Unasked";
                         });
