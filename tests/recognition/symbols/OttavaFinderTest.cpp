// The octave-line finder on drawn staves at interlines 17 and 23: a labelled dashed line with a hook above
// a stave and one below; a single dash, dashes too far apart, or a label read as "1" give none; a line
// between two staves of a system stays with the nearer one; a line reaching into its staff is dropped; the
// stave above, in another system, bounds a stave's zone.
#include "recognition/symbols/OttavaFinder.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/text/TextRecognizer.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kOttavaFinderLeft = 60, kOttavaFinderRight = 1140;

struct OttavaPage
{
    int space;
    vl::test::DrawnPage page{1200, 900};
    CPageRecognizer recognizer;
    TStaveBlock block;
    std::vector<std::vector<int>> rows;
    std::vector<TRect32> labels; // where the reader finds an "8"

    // Staves with their top lines at `tops`; `joined`: all in one system.
    OttavaPage(int interline, const std::vector<int>& tops, bool joined) : space(interline)
    {
        for (int top : tops)
            rows.push_back(page.stave(kOttavaFinderLeft, kOttavaFinderRight, top, interline, 2));
        block.count = int(tops.size());
        for (std::size_t s = 0; s < tops.size(); ++s) {
            block.records[s] = vl::test::staveFromRows(rows[s], kOttavaFinderLeft, kOttavaFinderRight, 10);
            if (joined && s > 0)
                block.records[s].systemFlags |= kStaveJoinedAbove;
        }
    }
    // A label, then `dashes` dashes from x at row y, `gap` apart, and a hook of one space after them
    // (hook +1 down, -1 up, 0 none), a gap after the last dash or, `joined`, at the end of a space-long
    // last dash, as engravers draw it. Returns the label's box.
    TRect32 line(int x, int y, int dashes, int gap, int hook, bool joined = false)
    {
        const int w = joined ? space : space / 2;
        const TRect32 label{x - space, y - space / 2, x - space + 3 * space / 5, y + space / 2};
        page.fill(label.left, label.top, label.right, label.bottom);
        labels.push_back(label);
        int right = x;
        for (int d = 0; d < dashes; ++d) {
            page.fill(right, y, right + w, y + 2);
            right += w + gap;
        }
        if (joined)
            right -= gap + 2;
        if (hook > 0)
            page.fill(right, y, right + 2, y + space);
        else if (hook < 0)
            page.fill(right, y - space + 2, right + 2, y + 2);
        return label;
    }
    void finish() { ASSERT_NE(vl::test::prepare(recognizer, page, 300), 0); }
    // Finds "8" where a label was drawn, else `other`.
    TGlyphReader reader(const char* other = nullptr) const
    {
        return [this, other](const TRect32& window) {
            std::vector<TReadGlyph> read;
            for (const TRect32& l : labels)
                if (window.left <= l.left && window.right >= (l.left + l.right) / 2 && window.top <= l.top + 2 &&
                    window.bottom >= l.bottom - 2)
                    read.push_back({l, other ? CString(other) : CString("8"), {}});
            return read;
        };
    }
};

} // namespace

TEST(OttavaFinder, LinesAboveAndBelowTakeTheirSide)
{
    for (int interline : {17, 23}) {
        OttavaPage p(interline, {250}, false);
        const int s = interline;
        const TRect32 above = p.line(300, 250 - 2 * s, 12, s / 3, 1);
        const TRect32 below = p.line(600, 250 + 4 * s + 2 * s, 12, s / 3, -1);
        p.finish();
        COttavaFinder finder(p.recognizer.GetRunLengthImage());
        finder.Find(p.block, p.reader(), nullptr);
        ASSERT_EQ(finder.Records().size(), 2u) << s;
        const COttavaFinder::TRecord& a = finder.Records()[0];
        const COttavaFinder::TRecord& b = finder.Records()[1];
        EXPECT_EQ(a.direction, 1);
        EXPECT_EQ(b.direction, -1);
        EXPECT_EQ(a.rect.left, above.left);
        EXPECT_EQ(b.rect.top, below.top);
        EXPECT_EQ(a.dashes.size(), 12u);
        EXPECT_TRUE(finder.IsClaimed(TRect32{400, 250 - 2 * s - 1, 402, 250 - 2 * s + 1}));
        EXPECT_FALSE(finder.IsClaimed(TRect32{400, 260, 402, 270}));
        // The hooks drawn at the end of the last dash tell the same.
        OttavaPage q(interline, {250}, false);
        q.line(300, 250 - 2 * s, 12, s / 3, 1, true);
        q.line(600, 250 + 6 * s, 12, s / 3, -1, true);
        q.finish();
        COttavaFinder joined(q.recognizer.GetRunLengthImage());
        joined.Find(q.block, q.reader(), nullptr);
        ASSERT_EQ(joined.Records().size(), 2u) << s;
        EXPECT_EQ(joined.Records()[0].direction, 1) << s;
        EXPECT_EQ(joined.Records()[1].direction, -1) << s;
        // A reader that reads "1", or none at all, finds nothing.
        finder.Reset();
        finder.Find(p.block, p.reader("1"), nullptr);
        EXPECT_TRUE(finder.Records().empty());
        finder.Find(p.block, TGlyphReader(), nullptr);
        EXPECT_TRUE(finder.Records().empty());
    }
}

TEST(OttavaFinder, DashesMustFollowEachOtherClosely)
{
    const int s = 20;
    OttavaPage p(s, {300}, false);
    p.line(200, 300 - 2 * s, 1, s / 3, 1);   // a single dash
    p.line(500, 300 - 2 * s, 6, 2 * s, 1);   // dashes two spaces apart
    p.line(900, 300 - 2 * s, 6, s / 3, 1);   // a line
    p.page.fill(100, 300 - 5 * s, 1100, 300 - 4 * s); // a long beam: one large component, traced without recursion
    p.finish();
    COttavaFinder finder(p.recognizer.GetRunLengthImage());
    finder.Find(p.block, p.reader(), nullptr);
    ASSERT_EQ(finder.Records().size(), 1u);
    EXPECT_EQ(finder.Records()[0].dashes.front().left, 900);
    EXPECT_EQ(COttavaFinder::ChainDashes({TRect32{0, 0, 10, 2}}, s).size(), 0u);
    EXPECT_EQ(COttavaFinder::ChainDashes({TRect32{0, 0, 10, 2}, TRect32{14, 0, 24, 2}}, s).size(), 1u);
    EXPECT_EQ(COttavaFinder::ChainDashes({TRect32{0, 0, 10, 2}, TRect32{50, 0, 60, 2}}, s).size(), 0u);
}

// A chain of specks with nothing of a character's size before it costs no read; a labelled line is read.
TEST(OttavaFinder, OnlyAWindowHoldingACharacterIsRead)
{
    const int s = 20;
    OttavaPage p(s, {300}, false);
    p.line(700, 300 - 2 * s, 6, s / 3, 1);
    for (int d = 0; d < 4; ++d)
        p.page.fill(200 + d * s, 300 - 2 * s, 200 + d * s + 8, 300 - 2 * s + 3); // specks in a row
    // A stroke that the window's top (3 line thicknesses above the specks) cuts to a character's height.
    p.page.fill(170, 300 - 2 * s - 45, 173, 300 - 2 * s - 10);
    p.finish();
    COttavaFinder finder(p.recognizer.GetRunLengthImage());
    std::vector<TRect32> read;
    const TGlyphReader labels = p.reader();
    finder.Find(p.block, [&](const TRect32& window) {
        read.push_back(window);
        return labels(window);
    }, nullptr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_LT(read[0].left, 700 - s);
    ASSERT_EQ(finder.Records().size(), 1u);
}

TEST(OttavaFinder, TheSharedZoneKeepsOneLineForTheNearerStave)
{
    const int s = 20;
    OttavaPage p(s, {150, 450}, true);
    // Between the staves (bottom line of the first at 230), nearer the second stave; without a hook both
    // staves keep it until the nearer one takes it.
    p.line(300, 450 - 2 * s, 10, s / 3, 0);
    p.finish();
    COttavaFinder finder(p.recognizer.GetRunLengthImage());
    finder.Find(p.block, p.reader(), nullptr);
    ASSERT_EQ(finder.Records().size(), 1u);
    EXPECT_EQ(finder.Records()[0].stave, 1);
    // A line above whose label reaches into the staff is dropped.
    OttavaPage q(s, {300}, false);
    q.line(300, 300 - s, 10, s / 3, 1);
    q.labels[0].bottom = 310;
    q.finish();
    COttavaFinder inside(q.recognizer.GetRunLengthImage());
    inside.Find(q.block, q.reader(), nullptr);
    EXPECT_TRUE(inside.Records().empty());
}

// Two systems: the upper stave's bottom line is broken into dashes with an 8 before them, as a tablature
// line is by its fret numbers, within two stave heights of the lower stave. The lower stave's zone above
// ends at that line, so neither stave finds an octave line there.
TEST(OttavaFinder, TheZoneBetweenSystemsEndsAtTheStaveAbove)
{
    const int s = 20;
    OttavaPage p(s, {150, 330}, false);
    const int bottom = p.rows[0].back();
    p.page.erase(250, bottom - 1, 800, bottom + 4);
    p.line(300, bottom, 10, s / 3, 0);
    p.finish();
    COttavaFinder finder(p.recognizer.GetRunLengthImage());
    finder.Find(p.block, p.reader(), nullptr);
    EXPECT_TRUE(finder.Records().empty());
}

// A line found above a stave goes into the page result over the measures it spans.
TEST(OttavaFinder, LinesCommitIntoThePageResult)
{
    vl::test::RecognitionSettings settings;
    const int s = 20;
    OttavaPage p(s, {400}, false);
    p.block.records[0] = vl::test::makeStave(kOttavaFinderLeft, kOttavaFinderRight, 400, s);
    p.block.records[0].lineThickness = 10;
    p.line(300, 400 - 2 * s, 12, s / 3, 1);
    p.finish();
    COttavaFinder finder(p.recognizer.GetRunLengthImage());
    finder.Find(p.block, p.reader(), nullptr);
    ASSERT_EQ(finder.Records().size(), 1u);
    CRecogPageResult result{nullptr, 0};
    vl::test::beginPage(result, p.block);
    EXPECT_EQ(finder.Commit(result, 0), 1);
    // A page result without the stave takes nothing.
    CRecogPageResult empty{nullptr, 0};
    EXPECT_EQ(finder.Commit(empty, 0), 0);
}

// A line as it is printed: "8va" in a serif face, the dashes after it at the label's middle and a hook down
// a gap after them; the localizer reads the label from the page image through the text reader.
TEST(OttavaFinder, ThePrintedLabelIsReadFromThePage)
{
    vl::test::RecognitionSettings settings;
    const int s = 20, top = 400;
    vl::test::GlyphPage picture(1200, 700);
    const std::vector<int> rows = picture.stave(kOttavaFinderLeft, kOttavaFinderRight, top, s, 5);
    const QRect label = picture.text("8va", 300, top - 2 * s, 2 * s);
    const int y = label.center().y();
    int x = label.right() + s / 2;
    for (int d = 0; d < 12; ++d, x += s / 2 + s / 3)
        picture.fill(x, y, s / 2, 2);
    picture.fill(x, y, 2, s);
    const vl::test::DrawnPage page = picture.drawn();
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, page, 300), 0);
    std::vector<BYTE> dib = page.packedDib();
    TStaveBlock block;
    block.count = 1;
    block.records[0] = vl::test::staveFromRows(rows, kOttavaFinderLeft, kOttavaFinderRight, 2);
    TRecogPageJob job;
    job.imageHeader = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    CPageLocalizer localizer(recognizer);
    localizer.FindOttavaLines(job, block, nullptr);
    ASSERT_EQ(localizer.ottavas.Records().size(), 1u);
    const COttavaFinder::TRecord& line = localizer.ottavas.Records()[0];
    EXPECT_EQ(line.direction, 1);

    // The label's word is the line's: the word table adds no second line for it, but does for a word
    // elsewhere.
    CRecogPageResult result{nullptr, 0};
    vl::test::beginPage(result, block);
    ASSERT_EQ(localizer.ottavas.Commit(result, 0), 1);
    const CStaff* staff = result.GetPart()->GetSystemManager().GetStaff(0);
    ASSERT_NE(staff, nullptr);
    CTextRecognizer words(&result);
    EXPECT_TRUE(words.CommitTableWord("8va", RECT{label.left(), label.top(), label.right(), label.bottom()},
                                      localizer));
    EXPECT_EQ(staff->GetSpanners().size(), 1u);
    EXPECT_TRUE(words.CommitTableWord("8va", RECT{800, label.top(), 856, label.bottom()}, localizer));
    EXPECT_EQ(staff->GetSpanners().size(), 2u);
}
