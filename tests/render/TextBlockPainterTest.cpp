// The text block painter: the style's font at the drawing scale, block sizes, character widths and hit
// tests over UTF-8 lines, the editor's caret and selection, and styles that are not there.

#include "render/TextBlockPainter.h"
#include "platform/core/Log.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/TextLines.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/DcStateProbe.h"

#include <QRect>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using vl::test::Canvas;
using vl::test::inked;

namespace {

// Checks the text block painter by building small UTF-8 blocks, drawing or measuring them, and
// comparing the result with plain GDI output or with pixel positions worked out from the line
// height. A block refers to its style by index into the fixture's style set, and the painter turns
// that style and a scale into the font behind its measuring and drawing. Drawing goes to in-memory
// canvases, where a test reads back the inked pixels or compares whole pictures. Expected widths
// come from the same font selected into the fixture's DC, so they do not depend on which typeface
// is installed.
CTextLines lines(std::vector<const char*> texts, int style = 0)
{
    CTextLines t;
    // Cleared first so that the block holds exactly the given texts, whatever a new block starts
    // with; an empty list then really means no lines.
    t.GetLines().clear();
    for (const char* s : texts)
        t.GetLines().push_back(s);
    // The attribute is the style index in 16 bits, so 0xFFFF is the largest index a test can ask
    // for.
    t.SetAttribute(static_cast<std::uint16_t>(style));
    return t;
}

// Smallest rectangle around the ink. It grows from a null QRect, which united() ignores, so a
// blank picture gives a null rectangle rather than one stretched to the origin.
QRect blockInkBox(const QImage& img)
{
    QRect r;
    for (auto [x, y] : inked(img))
        r = r.united(QRect(x, y, 1, 1));
    return r;
}

struct TextBlock : testing::Test
{
    Canvas cv{400, 300};
    // Must stay declared before plain, whose initializer reads and extends this set.
    CETextStyleMgr styles;
    // A plain 20-pixel style at index 5.
    int plain = [this] {
        // Works on a copy, so style 0 keeps its own height and only the added style is 20 pixels
        // high.
        tagETextStyle s = styles.GetAt(0);
        s.font.lfHeight = -20;
        return styles.Add(s);
    }();

    // What TextOut draws with the painter's font, for comparison.
    CSize extent(const CTextBlockPainter& p, const char* text)
    {
        CFont font;
        font.CreateFontIndirect(&p.GetLogFont());
        CFont* old = cv.dc.SelectObject(&font);
        const CSize size = cv.dc.GetTextExtent(text);
        // The old font goes back before the local one is destroyed, since a GDI font must not be
        // deleted while a DC still holds it.
        cv.dc.SelectObject(old);
        return size;
    }
};

} // namespace

// The expected height is the style height times 0.9525 times the scale, cut toward zero and not
// rounded: -13 at 10 gives -123.825 and so -123. The sign of the style height does not matter, as
// 16 and -16 both give -15.
TEST_F(TextBlock, FontHeightFollowsTheScale)
{
    struct Case
    {
        LONG styleHeight;
        double scale;
        LONG height;
    };
    const Case cases[] = {
        {-20, 1.0, -19}, // -2540 * 0.0075 = -19.05
        {-16, 1.0, -15},   {-16, 2.0, -30}, {-32, 0.5, -15}, {-20, 0.001, 0},
        {-13, 10.0, -123}, {16, 1.0, -15}, // a cell height from a file is read as a character height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.styleHeight << " at " << c.scale);
        // Changes the stored style in place, so the painter has to be built afterwards, anew for
        // each case, to pick up the height.
        styles.GetAt(plain).font.lfHeight = c.styleHeight;
        const CTextLines t = lines({"A", "B", "C"}, plain);
        CTextBlockPainter p(&cv.dc, &t, &styles, c.scale, false);
        EXPECT_EQ(p.GetLogFont().lfHeight, c.height);
        // The font height is negative, so its negation is the line height, and three lines stack
        // with no extra spacing between them.
        EXPECT_EQ(p.GetBlockHeight(), -c.height * 3);
    }
}

// A block without lines is still valid, unlike one with a missing style: sizes are 0 and drawing
// is a no-op.
TEST_F(TextBlock, EmptyTextMeasuresNothing)
{
    const CTextLines none = lines({}, plain);
    CTextBlockPainter p(&cv.dc, &none, &styles, 1.0, false);
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(p.GetBlockHeight(), 0);
    EXPECT_EQ(p.GetMaxLineWidth(), 0);
    EXPECT_EQ(p.GetMaxLineExtent(), 0);
    // Starts at 5 so that the zeros below prove that HitTest wrote both outputs.
    int column = 5, line = 5;
    p.HitTest(10, 10, column, line);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    p.Draw(10, 10);
    p.DrawSelection(&cv.dc, 10, 10, 0, 0, 3, 0);
    EXPECT_TRUE(inked(cv.done()).empty());
}

TEST_F(TextBlock, WidthsCountCharactersOfUtf8Lines)
{
    const CTextLines t = lines({"Hello", "Caf\xC3\xA9 \xE2\x82\xAC", "\xCE\xA9mega", ""}, plain);
    CTextBlockPainter p(&cv.dc, &t, &styles, 1.0, false);
    // Table widths agree with text output over whole lines.
    EXPECT_EQ(p.GetLineWidth(0), extent(p, "Hello").cx);
    EXPECT_EQ(p.GetLineWidth(0), p.GetLineExtent(0));
    EXPECT_EQ(p.GetLineWidth(1), extent(p, "Caf\xC3\xA9 \xE2\x82\xAC").cx);
    // Omega has no Windows-1252 code: measured through the font.
    EXPECT_EQ(p.GetLineWidth(2), extent(p, "\xCE\xA9mega").cx);
    EXPECT_EQ(p.GetLineWidth(3), 0);
    // The empty fourth line is left out because its width is 0 and cannot be the maximum.
    EXPECT_EQ(p.GetMaxLineWidth(), std::max({p.GetLineWidth(0), p.GetLineWidth(1), p.GetLineWidth(2)}));
    EXPECT_EQ(p.GetMaxLineExtent(), p.GetMaxLineWidth());

    struct Case
    {
        int line, count;
        const char* prefix;
    };
    // Counts are characters, not bytes: the second line has 6 characters in 9 bytes, and a count
    // of 4 must end after the two-byte accented letter. Negative counts give 0, counts past the
    // end stop at the whole line, and a line index outside the block gives 0.
    const Case cases[] = {
        {0, 0, ""},
        {0, -3, ""},
        {0, 2, "He"},
        {0, 99, "Hello"},
        {1, 4, "Caf\xC3\xA9"},
        {1, 3, "Caf"},
        {1, 6, "Caf\xC3\xA9 \xE2\x82\xAC"},
        {2, 1, "\xCE\xA9"},
        {7, 3, ""},
        {-1, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ":" << c.count);
        EXPECT_EQ(p.GetPrefixWidth(c.line, c.count), *c.prefix ? extent(p, c.prefix).cx : 0);
    }
    EXPECT_EQ(p.GetLineExtent(9), 0);
}

// The column is the largest character count whose prefix width is strictly less than dx, or -1 if
// there is none. With he as the width of "He", dx = he gives 1 and he + 1 gives 2. Lines are
// clamped to the first and last.
TEST_F(TextBlock, HitTestFindsLineAndColumn)
{
    const CTextLines t = lines({"Hello", "\xC3\x89t\xC3\xA9", "x"}, plain);
    CTextBlockPainter p(&cv.dc, &t, &styles, 1.0, false);
    const int h = p.GetLineHeight();
    // A fatal check, because the dy values below are laid out for a real line height: -20 becomes
    // -19.05, cut to 19 pixels.
    ASSERT_EQ(h, 19);
    const int he = p.GetPrefixWidth(0, 2), ete = p.GetPrefixWidth(1, 2);
    struct Case
    {
        int dx, dy, column, line;
    };
    const Case cases[] = {
        {0, 5, -1, 0},              // at the left edge
        {-7, 5, -1, 0},             // left of the text
        {1, 5, 0, 0},               // inside the first character
        {he, 5, 1, 0},              // the second character's right edge reaches dx
        {he + 1, 5, 2, 0},          //
        {1000, 5, 5, 0},            // past the end: the length
        {ete, h + 1, 1, 1},         // accented letters count as one character each
        {ete + 1, 2 * h - 1, 2, 1}, //
        {1000, h, 3, 1},            // the length in characters, not bytes
        {1, -5, 0, 0},              // just above the text
        {1, -100, 0, 0},            // far above: the first line
        {1000, 3 * h, 1, 2},        // below the text: the last line
        {1000, 1 << 30, 1, 2},      //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        // No case expects -9, so an output left unwritten shows up as a failure.
        int column = -9, line = -9;
        p.HitTest(c.dx, c.dy, column, line);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(column, c.column);
    }

    // At a scale too small for a line the height is 0: every point is on line 0.
    CTextBlockPainter tiny(&cv.dc, &t, &styles, 0.001, false);
    ASSERT_EQ(tiny.GetLineHeight(), 0);
    int column = -9, line = -9;
    tiny.HitTest(3, 50, column, line);
    EXPECT_EQ(line, 0);
    // GDI reads a font height of 0 as a request for a default size, so text drawn with this font
    // could still be visible; the painter has to leave the canvas blank.
    tiny.Draw(10, 10);
    EXPECT_TRUE(inked(cv.done()).empty());
}

TEST_F(TextBlock, DrawHangsLinesBelowTheOrigin)
{
    const CTextLines t = lines({"Hag", "Text", "centred"}, plain);
    for (bool centred : {false, true}) {
        SCOPED_TRACE(centred);
        Canvas drawn(400, 300), expected(400, 300);
        CTextBlockPainter p(&drawn.dc, &t, &styles, 2.0, centred);
        const int h = p.GetLineHeight();
        ASSERT_EQ(h, 38);
        p.Draw(150, 40);
        CFont font;
        font.CreateFontIndirect(&p.GetLogFont());
        expected.dc.SelectObject(&font);
        expected.dc.SetBkMode(TRANSPARENT);
        // Bottom alignment puts the bottom of line i at 40 + (i + 1) * h, so the first line hangs
        // below the given y. The x of 150 is the left edge, or the middle of each line when
        // centred.
        expected.dc.SetTextAlign(TA_BOTTOM | (centred ? TA_CENTER : TA_LEFT));
        for (int i = 0; i < 3; ++i)
            expected.dc.TextOut(150, 40 + (i + 1) * h, t.GetLine(i));
        const QImage img = drawn.done();
        EXPECT_EQ(img, expected.done());
        // Half a line of slack is allowed because a negative font height leaves out the internal
        // leading: the character cell is taller than h and may reach above the origin.
        EXPECT_GE(blockInkBox(img).top(), 40 - h / 2);
        EXPECT_LE(blockInkBox(img).bottom(), 40 + 3 * h + h / 2);
    }
}

TEST_F(TextBlock, CaretDrawnTwiceErasesItself)
{
    const CTextLines t = lines({"Hello", "World"}, plain);
    CTextBlockPainter p(&cv.dc, &t, &styles, 1.0, false);
    p.Draw(20, 20);
    // A deep copy, so that the drawing that follows cannot alter the reference picture.
    const QImage before = cv.image.copy();
    p.DrawCaret(20, 20, 2, 1);
    const QImage once = cv.image.copy();
    const int h = p.GetLineHeight();
    const int cx = 20 + p.GetPrefixWidth(1, 2) - 1;
    const int bottom = 20 + 2 * h + h / 10;
    // Compares with the earlier picture instead of looking for ink, since the caret may cross text
    // that is already there.
    QRect changed;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x)
            if (once.pixel(x, y) != before.pixel(x, y))
                changed = changed.united(QRect(x, y, 1, 1));
    EXPECT_EQ(changed, QRect(QPoint(cx, bottom - h - h / 5 + 1), QPoint(cx + 1, bottom)));
    p.DrawCaret(20, 20, 2, 1);
    EXPECT_EQ(cv.image, before);
}

TEST_F(TextBlock, SelectionBandsOverOneAndSeveralLines)
{
    const CTextLines t = lines({"first line", "middle", "last one"}, plain);
    auto bands = [&](int sc, int sl, int ec, int el) {
        Canvas c(400, 300);
        CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
        CBrush brush(RGB(0, 0, 0));
        c.dc.SelectObject(&pen);
        c.dc.SelectObject(&brush);
        CTextBlockPainter p(&c.dc, &t, &styles, 1.0, false);
        p.DrawSelection(&c.dc, 30, 50, sc, sl, ec, el);
        // The ink box of each line's band.
        const QImage img = c.done();
        std::vector<QRect> rows;
        const int h = p.GetLineHeight();
        for (int line = 0; line < 3; ++line) {
            QRect r;
            for (auto [x, y] : inked(img))
                if (y >= 50 + line * h + h / 10 && y < 50 + (line + 1) * h - h / 10)
                    r = r.united(QRect(x, y, 1, 1));
            rows.push_back(r);
        }
        return std::make_pair(rows, blockInkBox(img));
    };
    CTextBlockPainter m(&cv.dc, &t, &styles, 1.0, false);
    const int h = m.GetLineHeight();
    // The expected band is to - from pixels wide and sits one pixel left of the text position, as
    // the caret does: from 0 to 10 covers x 29 to 38. Both QRect corners are inclusive, hence the
    // extra -1 on the right and at the bottom.
    auto span = [&](int line, int from, int to) {
        return QRect(QPoint(30 + from - 1, 50 + line * h + h / 10 + 0),
                     QPoint(30 + to - 2, 50 + (line + 1) * h - h / 10 - 1));
    };
    // One line, columns 2 to 6, in either order.
    for (auto [a, b] : {std::pair{2, 6}, std::pair{6, 2}}) {
        const auto [rows, box] = bands(a, 0, b, 0);
        EXPECT_EQ(rows[0], span(0, m.GetPrefixWidth(0, 2), m.GetPrefixWidth(0, 6)));
        EXPECT_TRUE(rows[1].isNull());
        EXPECT_EQ(box.top(), 50 - h / 10);
        EXPECT_EQ(box.bottom(), 50 + h + h / 10 - 1);
    }
    // Three lines: the rest of the first, all of the middle, the start of the last.
    const auto [rows, box] = bands(6, 0, 4, 2);
    EXPECT_EQ(rows[0], span(0, m.GetPrefixWidth(0, 6), m.GetLineWidth(0)));
    EXPECT_EQ(rows[1], span(1, 0, m.GetLineWidth(1)));
    EXPECT_EQ(rows[2], span(2, 0, m.GetPrefixWidth(2, 4)));
    EXPECT_EQ(box.bottom(), 50 + 3 * h + h / 10 - 1);
}

TEST_F(TextBlock, StyleOutsideTheSetMakesAnInvalidPainter)
{
    std::vector<std::string> log;
    // The sink holds a reference to the local log, so it has to be removed before this test
    // returns.
    vl::setLogSink([&](vl::LogLevel, const std::string& line) { log.push_back(line); });
    // GetCount() is the first index past the set, so this covers the boundary, the one after it
    // and the largest index.
    for (int style : {styles.GetCount(), styles.GetCount() + 1, 0xFFFF}) {
        SCOPED_TRACE(style);
        log.clear();
        const CTextLines t = lines({"Hello", "World"}, style);
        Canvas c(200, 100);
        CTextBlockPainter p(&c.dc, &t, &styles, 1.0, false);
        EXPECT_FALSE(p.IsValid());
        p.Draw(10, 10);
        p.DrawCaret(10, 10, 1, 0);
        p.DrawSelection(&c.dc, 10, 10, 0, 0, 3, 1);
        EXPECT_EQ(p.GetBlockHeight(), 0);
        EXPECT_EQ(p.GetMaxLineWidth(), 0);
        EXPECT_EQ(p.GetMaxLineExtent(), 0);
        EXPECT_EQ(p.GetPrefixWidth(0, 3), 0);
        int column = -9, line = -9;
        p.HitTest(5, 5, column, line);
        EXPECT_EQ(line, 0);
        EXPECT_TRUE(inked(c.done()).empty());
        // One message per painter, however many calls follow on it; the log is cleared for each
        // style.
        EXPECT_EQ(log.size(), 1u);
    }
    vl::setLogSink({});
    CTextBlockPainter noStyles(&cv.dc, nullptr, nullptr, 1.0, false);
    EXPECT_FALSE(noStyles.IsValid());
}

TEST_F(TextBlock, LeavesTheDcAsItFoundIt)
{
    vl::test::DcStateProbe probe(cv.dc);
    const auto before = vl::test::dcState(cv.dc);
    const CTextLines t = lines({"Hello", "World"}, plain);
    CTextBlockPainter p(&cv.dc, &t, &styles, 1.0, true);
    p.Draw(50, 50);
    // Compared after each call, not once at the end, so a failure points to the call that left the
    // DC changed.
    EXPECT_EQ(vl::test::dcState(cv.dc), before);
    p.DrawCaret(50, 50, 2, 1);
    EXPECT_EQ(vl::test::dcState(cv.dc), before);
    p.DrawSelection(&cv.dc, 50, 50, 1, 0, 2, 1);
    EXPECT_EQ(vl::test::dcState(cv.dc), before);
    int column, line;
    p.HitTest(20, 20, column, line);
    p.GetMaxLineExtent();
    EXPECT_EQ(vl::test::dcState(cv.dc), before);
}

TEST_F(TextBlock, ADcWhoseFontWasDeletedIsNotLeftWithThePaintersFont)
{
    Canvas fresh{100, 100};
    LOGFONT face{};
    face.lfHeight = -12;
    CFont deleted;
    deleted.CreateFontIndirect(&face);
    fresh.dc.SelectObject(&deleted);
    // Deleted while still selected, so the painter finds no live font in the DC to put back when
    // it is done.
    deleted.DeleteObject();
    {
        // The inner scope destroys the painter before the checks below, which would otherwise not
        // show whether the DC depends on the painter's own font.
        const CTextLines t = lines({"Hello"}, plain);
        CTextBlockPainter p(&fresh.dc, &t, &styles, 1.0, false);
        p.Draw(10, 50);
        EXPECT_NE(fresh.dc.GetCurrentFont(), nullptr);
    }
    // The font in the DC outlives the painter: it answers, and the next selection hands it back.
    CFont* current = fresh.dc.GetCurrentFont();
    ASSERT_NE(current, nullptr);
    LOGFONT lf{};
    EXPECT_NE(current->GetLogFont(&lf), 0);
    CFont next;
    next.CreateFontIndirect(&lf);
    // SelectObject returns the font it replaces, which confirms that current was really the one
    // selected.
    EXPECT_EQ(fresh.dc.SelectObject(&next), current);
    // Takes next out of the DC again before it is destroyed at the end of the test.
    fresh.dc.SelectObject(current);
}

// The five standard styles at two zooms, to look at.
TEST_F(TextBlock, Specimen)
{
    Canvas c(900, 520);
    c.dc.setAntialias(true);
    int y = 10;
    for (double scale : {1.0, 2.0}) {
        for (int style = 0; style < CETextStyleMgr::kStandardCount; ++style) {
            const CTextLines t = lines(
                {styles.GetAt(style).name, "Gr\xC3\xBC\xC3\x9F Gott \xE2\x80\x93 sweet \xE2\x82\xAC"}, style);
            CTextBlockPainter p(&c.dc, &t, &styles, scale, false);
            // The second zoom goes into its own column, 300 pixels to the right, which is why y
            // starts again at 10 after each zoom.
            p.Draw(10 + (scale > 1 ? 300 : 0), y);
            y += p.GetBlockHeight() + 4;
        }
        y = 10;
    }
    const QImage img = c.done();
    EXPECT_FALSE(inked(img).empty());
    EXPECT_TRUE(img.save(QString::fromStdString(vl::test::picturePath("text-blocks.png"))));
}
