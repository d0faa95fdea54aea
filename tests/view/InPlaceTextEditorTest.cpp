// The in-place text editor: its operations on lines, caret and selection as one table, columns that count
// characters, stale positions, the clipboard's text and line ends, and the rectangle it fits and draws.

#include "view/InPlaceTextEditor.h"
#include "platform/clip/Clipboard.h"
#include "platform/msg/Messages.h"
#include "score/records/ETextStyleMgr.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Pos = CInPlaceTextEditor::Position;

namespace {

// The texts come back as std::string, so a failed check prints whole lines, and stray bytes are
// compared as they are.
std::vector<std::string> linesOf(const CInPlaceTextEditor& e)
{
    std::vector<std::string> out;
    for (const CString& l : e.GetLines().GetLines())
        out.push_back(l.str());
    return out;
}

// Replaces the whole text and its style without typing it. Caret and selection are not set here,
// so a caller that depends on them places them afterwards.
void setLines(CInPlaceTextEditor& e, const std::vector<std::string>& texts, std::uint16_t style = 0)
{
    CTextLines t;
    // Emptied first so that the editor gets exactly the given texts, whatever lines a new
    // CTextLines starts with.
    t.GetLines().clear();
    for (const std::string& s : texts)
        t.GetLines().emplace_back(s);
    t.SetAttribute(style);
    e.SetLines(t);
}

// Shift holds for the whole list, so a case that mixes shifted and plain keys calls this twice.
void keys(CInPlaceTextEditor& e, std::initializer_list<UINT> ks, bool shift = false)
{
    for (UINT k : ks)
        e.OnKey(k, shift);
}

// Positions are {column, line}, with columns counted in characters. A selection whose two ends are
// equal, such as {} and {}, selects nothing; the ends may be given in either order.
struct Case
{
    const char* name;
    std::vector<std::string> lines;
    Pos caret;
    Pos selStart, selEnd;
    std::function<void(CInPlaceTextEditor&)> act;
    std::vector<std::string> wantLines;
    Pos wantCaret;
    Pos wantSelStart, wantSelEnd;
};

} // namespace

// Some cases fix the order of two effects. Enter over the selection first removes it, giving "ad"
// with the caret at {1, 0}, and then splits that into "a" and "d" with the caret at {0, 1}. Page
// down from {5, 0} holds the column to the length of the line it lands on, 2; the one-character
// line in between does not cut it to 1.
TEST(InPlaceTextEditor, OperationsTable)
{
    const std::vector<Case> cases = {
        {"backspace at the start",
         {"abc"},
         {0, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_BACK}); },
         {"abc"},
         {0, 0},
         {},
         {}},
        {"backspace joins",
         {"ab", "cd", "ef"},
         {0, 2},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_BACK}); },
         {"ab", "cdef"},
         {2, 1},
         {},
         {}},
        {"delete at the end",
         {"ab", "cd"},
         {2, 1},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_DELETE}); },
         {"ab", "cd"},
         {2, 1},
         {},
         {}},
        {"delete joins",
         {"ab", "cd"},
         {2, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_DELETE}); },
         {"abcd"},
         {2, 0},
         {},
         {}},
        {"left across lines",
         {"ab", "cd"},
         {0, 1},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_LEFT}); },
         {"ab", "cd"},
         {2, 0},
         {},
         {}},
        {"right across lines",
         {"ab", "cd"},
         {2, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_RIGHT}); },
         {"ab", "cd"},
         {0, 1},
         {},
         {}},
        {"right stays at the end",
         {"ab", "cd"},
         {2, 1},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_RIGHT}); },
         {"ab", "cd"},
         {2, 1},
         {},
         {}},
        {"shift+right three times",
         {"abcdef"},
         {1, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) {
             // The selection's start stays at column 1, where the first shifted step began, while
             // its end follows the caret to 4.
             keys(e, {VK_RIGHT, VK_RIGHT, VK_RIGHT}, true);
         },
         {"abcdef"},
         {4, 0},
         {1, 0},
         {4, 0}},
        {"then left clears",
         {"abcdef"},
         {1, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) {
             // A plain move drops the selection but counts from the caret: left goes from 4 to 3,
             // not to the selection's start at 1.
             keys(e, {VK_RIGHT, VK_RIGHT, VK_RIGHT}, true);
             keys(e, {VK_LEFT});
         },
         {"abcdef"},
         {3, 0},
         {},
         {}},
        {"page down clamped",
         {"abcdef", "x", "ab"},
         {5, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_NEXT}); },
         {"abcdef", "x", "ab"},
         {2, 2},
         {},
         {}},
        {"up keeps the column",
         {"abcdef", "abcdef"},
         {4, 1},
         {},
         {},
         [](CInPlaceTextEditor& e) { keys(e, {VK_UP}); },
         {"abcdef", "abcdef"},
         {4, 0},
         {},
         {}},
        {"typing over a selection",
         {"abcdef"},
         {4, 0},
         {1, 0},
         {4, 0},
         [](CInPlaceTextEditor& e) { e.InsertChar('X'); },
         {"aXef"},
         {2, 0},
         {1, 0},
         {1, 0}},
        {"enter over a selection",
         {"ab", "cd"},
         {1, 1},
         {1, 1},
         {1, 0},
         [](CInPlaceTextEditor& e) { keys(e, {VK_RETURN}); },
         {"a", "d"},
         {0, 1},
         {},
         {}},
        {"backspace over a selection spanning lines",
         {"abc", "def", "ghi"},
         {1, 2},
         {2, 0},
         {1, 2},
         [](CInPlaceTextEditor& e) { keys(e, {VK_BACK}); },
         {"abhi"},
         {2, 0},
         {},
         {}},
        {"paste with line ends and a tab",
         {""},
         {0, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) { e.PasteText("ab\r\ncd\te\rf\ng"); },
         {"ab", "cde", "f", "g"},
         {1, 3},
         {},
         {}},
        {"control characters and DEL dropped",
         {""},
         {0, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) {
             // Only the 'a' goes in, so the caret ends at column 1. The typed tab is dropped just
             // as the pasted one is in the case above.
             for (char32_t c : {char32_t{1}, char32_t{9}, char32_t{27}, char32_t{127}, char32_t{'a'}})
                 e.InsertChar(c);
         },
         {"a"},
         {1, 0},
         {},
         {}},
        {"é is one character",
         {"aéb"},
         {0, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) {
             // Two steps right stand after é, at column 2, and backspace takes both of its UTF-8
             // bytes. If columns counted bytes, column 2 would fall inside the é.
             keys(e, {VK_RIGHT, VK_RIGHT});
             keys(e, {VK_BACK});
         },
         {"ab"},
         {1, 0},
         {},
         {}},
        {"é pasted and moved over",
         {"ab"},
         {1, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) {
             // The paste gives "aé€b" with the caret at column 3; left goes back to 2, and delete
             // removes the whole €, three bytes in UTF-8.
             e.PasteText("é€");
             keys(e, {VK_LEFT});
             keys(e, {VK_DELETE});
         },
         {"aéb"},
         {2, 0},
         {},
         {}},
        {"a stray byte is one character",
         {"a\x80"
          "b\xC3"},
         {2, 0},
         {},
         {},
         [](CInPlaceTextEditor& e) {
             // Neither byte is valid UTF-8 where it stands, yet each takes one column. Backspace
             // at 2 removes 0x80, End goes to column 3, and the second backspace removes 0xC3.
             keys(e, {VK_BACK, VK_END});
             keys(e, {VK_BACK});
         },
         {"ab"},
         {2, 0},
         {},
         {}},
        {"a stale selection is held to the text",
         {"abcdef", "ghijkl"},
         {1, 0},
         {5, 1},
         {0, 0},
         [](CInPlaceTextEditor& e) {
             e.GetLines().GetLines().assign({CString("ab")});
             keys(e, {VK_DELETE});
         },
         {""},
         {0, 0},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so no selection or modified flag carries over. The
        // operations neither measure nor draw, so they run without a style manager.
        CInPlaceTextEditor e(0, 0, 100.0, nullptr, nullptr);
        setLines(e, c.lines);
        e.SetCaret(c.caret.column, c.caret.line);
        e.SetSelection(c.selStart, c.selEnd);
        c.act(e);
        EXPECT_EQ(linesOf(e), c.wantLines);
        EXPECT_EQ(e.GetCaret(), c.wantCaret);
        EXPECT_EQ(e.GetSelectionStart(), c.wantSelStart);
        EXPECT_EQ(e.GetSelectionEnd(), c.wantSelEnd);
        // Checked one way only: a changed text must be marked modified, but an unchanged one may
        // be too, as after a backspace at the start.
        EXPECT_TRUE(e.IsModified() || c.wantLines == c.lines);
    }
}

// The modified flag records that an editing key was handled, not that the text differs. A new
// editor holds one empty line, so its caret is at the start and at the end at once.
TEST(InPlaceTextEditor, BackspaceAtTheStartMarksModified)
{
    CInPlaceTextEditor e(0, 0, 100.0, nullptr, nullptr);
    EXPECT_FALSE(e.IsModified());
    e.OnKey(VK_BACK, false);
    EXPECT_TRUE(e.IsModified());
    EXPECT_TRUE(e.IsCaretAtStart());
    EXPECT_TRUE(e.IsCaretAtEnd());
}

TEST(InPlaceTextEditor, SelectedTextAcrossLinesAndClipboardRoundTrip)
{
    CInPlaceTextEditor e(0, 0, 100.0, nullptr, nullptr);
    setLines(e, {"héllo", "middle", "tailend"});
    e.SetSelection({2, 0}, {3, 2});
    // Column 2 lies after the é, and the lines are joined by a single "\n".
    EXPECT_EQ(e.GetSelectedText().str(), "llo\nmiddle\ntai");
    // The start lies after the end here; the text still comes out in reading order, columns 1 to 4
    // of "middle".
    e.SetSelection({4, 1}, {1, 1});
    EXPECT_EQ(e.GetSelectedText().str(), "idd");

    e.SetSelection({2, 0}, {3, 2});
    e.Cut();
    EXPECT_EQ(linesOf(e), (std::vector<std::string>{"hélend"}));
    // Column 6 is the end of "hélend" in characters; in bytes the line is 7 long.
    e.SetCaret(6, 0);
    e.Paste();
    EXPECT_EQ(linesOf(e), (std::vector<std::string>{"hélendllo", "middle", "tai"}));

    // An empty clipboard pastes nothing and leaves the text unmodified.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard can only be emptied while it is open, and it must be closed again before Paste
    // can open it.
    EmptyClipboard();
    CloseClipboard();
    CInPlaceTextEditor fresh(0, 0, 100.0, nullptr, nullptr);
    fresh.Paste();
    EXPECT_FALSE(fresh.IsModified());
    EXPECT_EQ(linesOf(fresh), (std::vector<std::string>{""}));

    // Nor does a clipboard that cannot be read because another holder has it open.
    e.SetSelection({0, 0}, {3, 0});
    // Copied before the clipboard is held, so there is text to paste and only the hold can stop
    // the first Paste. The second one, after the close, brings in "hél".
    e.Copy();
    ASSERT_TRUE(OpenClipboard(nullptr));
    fresh.Paste();
    CloseClipboard();
    EXPECT_FALSE(fresh.IsModified());
    fresh.Paste();
    EXPECT_EQ(linesOf(fresh), (std::vector<std::string>{"hél"}));
}

TEST(InPlaceTextEditor, FitsItsRectangleAndDraws)
{
    // Declared before the editor that gets its address, so it is destroyed after it.
    CETextStyleMgr styles;
    vl::test::Canvas cv(400, 200);
    CInPlaceTextEditor e(200, 40, 1.0, nullptr, &styles);
    e.Measure(&cv.dc, false);
    EXPECT_EQ(e.GetRect().left, 200);
    // An empty text is still 5 pixels wide and has a height. The centring check below takes the
    // same 5 pixels off the right side.
    EXPECT_EQ(e.GetRect().right, 205);
    EXPECT_GT(e.GetRect().bottom, 40);

    // Style 1 stays centred on the anchor while it grows.
    setLines(e, {"Cen"}, CInPlaceTextEditor::kCentredStyle);
    e.SetCaret(3, 0);
    e.Measure(&cv.dc, false);
    // Kept as a copy, since the next Measure changes the editor's rectangle.
    const RECT small = e.GetRect();
    const LONG oneLine = small.bottom - 40;
    for (char c : std::string("tred title"))
        e.InsertChar(static_cast<unsigned char>(c));
    e.Measure(&cv.dc, false);
    const RECT wide = e.GetRect();
    EXPECT_LT(wide.left, small.left);
    // Without the 5 extra pixels the middle of the text must lie on the anchor at 200; the
    // tolerance of one pixel leaves room for rounding.
    EXPECT_NEAR((wide.left + wide.right - 5) / 2.0, 200, 1.0);
    e.NewLine();
    e.InsertChar('x');
    e.Measure(&cv.dc, false);
    EXPECT_EQ(e.GetRect().bottom - 40, 2 * oneLine);

    // The selection band is grey, the caret drawn twice leaves no trace.
    e.SetSelection({2, 0}, {6, 0});
    e.Draw(&cv.dc, true);
    e.Measure(&cv.dc, true);
    const QImage img = cv.done();
    img.save(QString::fromStdString(vl::test::picturePath("in-place-editor.png")));
    bool grey = false;
    // The columns of the earlier rectangle still cover the first line, which holds the selection,
    // while the bottom is read anew because a line was added. The mask leaves out the alpha byte.
    for (int y = wide.top; y < e.GetRect().bottom && !grey; ++y)
        for (int x = wide.left; x < wide.right && !grey; ++x)
            grey = (img.pixel(x, y) & 0xffffff) == 0xaaaaaa;
    EXPECT_TRUE(grey);
    EXPECT_FALSE(vl::test::inked(img).empty());
}
