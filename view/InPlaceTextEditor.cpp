/*
 * Edits a block of text lines in place on a view: keys, mouse and clipboard change the lines, the
 * caret and the two selection ends, and a text block painter measures and draws them. Columns
 * count characters, not bytes, so cutting a string goes through UTF-8 offsets. Methods may push
 * the caret past an end and leave it to the clamp to bring it back. Measure sets the rectangle
 * that mouse positions are tested against, so hit tests follow the layout last measured.
 */
#include "view/InPlaceTextEditor.h"

#include "app/ClipboardText.h"
#include "platform/core/TextCodec.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Messages.h"
#include "render/TextBlockPainter.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr COLORREF kSelectionGrey = RGB(170, 170, 170);
// More than any clipboard text a score could hold; the rest is not read.
constexpr std::size_t kMaxPaste = 1 << 20;

// Both ends are character columns, turned into byte offsets before the cut. In a text of a
// two-byte letter followed by "a", columns 1 to 2 become bytes 2 to 3 and give "a".
std::string slice(const std::string& text, int from, int to)
{
    const std::size_t a = vl::utf8ByteOffset(text, from);
    return text.substr(a, vl::utf8ByteOffset(text, to) - a);
}

bool before(const CInPlaceTextEditor::Position& a, const CInPlaceTextEditor::Position& b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

} // namespace

CInPlaceTextEditor::CInPlaceTextEditor(int x, int y, double zoom, CVelmora4View* view,
                                       const CETextStyleMgr* styles)
    : m_anchor(x, y), m_rect{x, y, x + 100, y + 100}, m_styles(styles), m_zoom(zoom), m_view(view)
{
    restartBlink();
}

void CInPlaceTextEditor::restartBlink()
{
    if (m_view && m_view->GetSafeHwnd())
        m_view->SetTimer(kCaretTimer, kCaretPeriod);
}

int CInPlaceTextEditor::lineLength(int line) const
{
    return vl::utf8CharacterCount(m_lines.GetLine(line).str());
}

// Needs at least one line, since with none the upper bound would be -1, below the lower one;
// clampAll adds an empty line for this. The line is settled first because the column's limit
// depends on it.
CInPlaceTextEditor::Position CInPlaceTextEditor::clamped(Position p) const
{
    p.line = std::clamp(p.line, 0, m_lines.GetLineCount() - 1);
    p.column = std::clamp(p.column, 0, lineLength(p.line));
    return p;
}

void CInPlaceTextEditor::ClampCaret()
{
    m_caret = clamped(m_caret);
}

void CInPlaceTextEditor::clampAll()
{
    if (m_lines.GetLineCount() == 0)
        m_lines.GetLines().emplace_back();
    m_caret = clamped(m_caret);
    m_selStart = clamped(m_selStart);
    m_selEnd = clamped(m_selEnd);
}

void CInPlaceTextEditor::SetLines(const CTextLines& lines)
{
    m_lines = lines;
    clampAll();
}

void CInPlaceTextEditor::SetCaret(int column, int line)
{
    m_caret = {column, line};
    clampAll();
}

void CInPlaceTextEditor::SetSelection(const Position& start, const Position& end)
{
    m_selStart = start;
    m_selEnd = end;
    clampAll();
}

bool CInPlaceTextEditor::IsCaretAtEnd() const
{
    return m_caret.line == m_lines.GetLineCount() - 1 && m_caret.column == lineLength(m_caret.line);
}

CInPlaceTextEditor::Range CInPlaceTextEditor::GetOrderedSelection() const
{
    const Position a = clamped(m_selStart), b = clamped(m_selEnd);
    return before(b, a) ? Range{b, a} : Range{a, b};
}

void CInPlaceTextEditor::Measure(CDC* dc, bool blink)
{
    clampAll();
    CTextBlockPainter painter(dc, &m_lines, m_styles, m_zoom, false);
    const int width = painter.GetMaxLineWidth();
    // Centred text takes the anchor as its middle: anchor 200 and width 80 give left 160 and, with
    // the 5 added below, right 245.
    m_rect.left = m_lines.GetAttribute() == kCentredStyle ? m_anchor.x - width / 2 : m_anchor.x;
    m_rect.right = m_rect.left + width + 5;
    m_rect.bottom = m_rect.top + painter.GetBlockHeight();
    if (blink)
        painter.DrawCaret(m_rect.left, m_rect.top, m_caret.column, m_caret.line);
}

void CInPlaceTextEditor::Draw(CDC* dc, bool showCaret)
{
    if (!dc)
        return;
    Measure(dc, false);
    CTextBlockPainter painter(dc, &m_lines, m_styles, m_zoom, false);
    // The grey is painted before the text, which would otherwise be covered. The old pen and brush
    // go back into the DC before the local ones are destroyed, because a GDI object must not be
    // deleted while selected.
    if (HasSelection()) {
        CPen pen(PS_SOLID, 0, kSelectionGrey);
        CBrush brush(kSelectionGrey);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        const Range r = GetOrderedSelection();
        painter.DrawSelection(dc, m_rect.left, m_rect.top, r.first.column, r.first.line, r.last.column,
                              r.last.line);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
    painter.Draw(m_rect.left, m_rect.top);
    if (showCaret)
        painter.DrawCaret(m_rect.left, m_rect.top, m_caret.column, m_caret.line);
}

bool CInPlaceTextEditor::InsertChar(char32_t code)
{
    // Refused before anything changes, so a control code leaves text and selection alone. A tab in
    // pasted text is dropped this way.
    if (code < 32 || code == 127)
        return false;
    m_modified = true;
    clampAll();
    if (HasSelection())
        DeleteSelection();
    std::string character;
    vl::appendUtf8(character, code);
    m_lines.InsertChar(m_caret.column, m_caret.line, CString(character));
    ++m_caret.column;
    ClampCaret();
    return true;
}

void CInPlaceTextEditor::Backspace(bool force)
{
    m_modified = true;
    clampAll();
    // With force, a single character or line break goes even while a selection exists.
    if (!force && HasSelection())
        DeleteSelection();
    else if (m_caret.column > 0) {
        --m_caret.column;
        m_lines.DeleteChar(m_caret.column, m_caret.line);
    } else if (m_caret.line > 0) {
        --m_caret.line;
        // Taken before the join, so the caret ends at the seam: "ab" and "cd" become "abcd" with
        // the caret at column 2.
        m_caret.column = lineLength(m_caret.line);
        m_lines.JoinWithNext(m_caret.line);
    }
    ClampCaret();
}

void CInPlaceTextEditor::Delete()
{
    m_modified = true;
    clampAll();
    if (HasSelection())
        DeleteSelection();
    else if (m_caret.column < lineLength(m_caret.line))
        m_lines.DeleteChar(m_caret.column, m_caret.line);
    else
        m_lines.JoinWithNext(m_caret.line);
    ClampCaret();
}

void CInPlaceTextEditor::NewLine()
{
    m_modified = true;
    clampAll();
    if (HasSelection())
        DeleteSelection();
    m_lines.SplitLine(m_caret.column, m_caret.line);
    m_caret = {0, m_caret.line + 1};
    ClampCaret();
}

// The ordered range is cut out in one edit: the first line keeps its head and takes the last line's tail.
void CInPlaceTextEditor::DeleteSelection()
{
    m_modified = true;
    clampAll();
    const Range r = GetOrderedSelection();
    auto& lines = m_lines.GetLines();
    // Head and tail are copied out before either line is written, since both may come from the
    // same line: "abcdef" with columns 2 to 4 selected becomes "ab" + "ef".
    const std::string head = slice(lines[static_cast<size_t>(r.first.line)].str(), 0, r.first.column);
    const std::string tail = lines[static_cast<size_t>(r.last.line)].str().substr(
        vl::utf8ByteOffset(lines[static_cast<size_t>(r.last.line)].str(), r.last.column));
    lines[static_cast<size_t>(r.first.line)] = CString(head + tail);
    lines.erase(lines.begin() + r.first.line + 1, lines.begin() + r.last.line + 1);
    // The old ends may name lines just erased, so all three positions collapse onto the cut.
    m_caret = m_selStart = m_selEnd = r.first;
}

void CInPlaceTextEditor::MoveLeft()
{
    clampAll();
    // At column 0 the caret goes to the line above with the largest column, which ClampCaret turns
    // into that line's end.
    if (m_caret.column > 0)
        --m_caret.column;
    else if (m_caret.line > 0)
        m_caret = {INT_MAX, m_caret.line - 1};
    ClampCaret();
}

void CInPlaceTextEditor::MoveRight()
{
    clampAll();
    // At the end of the last line the else branch steps one too far and ClampCaret takes the step
    // back.
    if (m_caret.column >= lineLength(m_caret.line) && m_caret.line + 1 < m_lines.GetLineCount())
        m_caret = {0, m_caret.line + 1};
    else
        ++m_caret.column;
    ClampCaret();
}

bool CInPlaceTextEditor::OnKey(UINT key, bool shift)
{
    clampAll();
    // The selection is anchored where the caret stands before the key moves it; later shifted keys
    // find a selection and move only its end.
    if (shift && !HasSelection())
        m_selStart = m_selEnd = m_caret;
    bool known = true;
    // The plain moves may leave the text here, such as line -1 after Up on the first line; the
    // ClampCaret after the switch corrects them. A column too long for the new line is shortened
    // as well.
    switch (key) {
    case VK_BACK: Backspace(false); break;
    case VK_RETURN: NewLine(); break;
    case VK_PRIOR: m_caret.line = 0; break;
    case VK_NEXT: m_caret.line = INT_MAX; break;
    case VK_END: m_caret.column = INT_MAX; break;
    case VK_HOME: m_caret.column = 0; break;
    case VK_LEFT: MoveLeft(); break;
    case VK_UP: --m_caret.line; break;
    case VK_RIGHT: MoveRight(); break;
    case VK_DOWN: ++m_caret.line; break;
    case VK_DELETE: Delete(); break;
    default: known = false; break;
    }
    ClampCaret();
    // Shift stretches the selection to the new caret. Without it, a handled key empties the
    // selection by making both ends equal, while an unhandled key leaves it standing.
    if (shift)
        m_selEnd = m_caret;
    else if (known)
        m_selStart = m_selEnd = Position{};
    // Setting a timer under the same id replaces the running one, so the caret's period starts
    // over after each key.
    restartBlink();
    return true;
}

bool CInPlaceTextEditor::HitTest(const CPoint& point, bool start)
{
    if (!m_view)
        return false;
    // Right and bottom edges lie outside the rectangle. A point outside leaves caret and selection
    // unchanged.
    if (point.x < m_rect.left || point.x >= m_rect.right || point.y < m_rect.top || point.y >= m_rect.bottom)
        return false;
    std::unique_ptr<CDC> dc = m_view->GetDrawingDC();
    if (!dc)
        return false;
    HitTest(dc.get(), point, start);
    return true;
}

void CInPlaceTextEditor::HitTest(CDC* dc, const CPoint& point, bool start)
{
    clampAll();
    CTextBlockPainter painter(dc, &m_lines, m_styles, m_zoom, false);
    painter.HitTest(point.x - m_rect.left, point.y - m_rect.top, m_caret.column, m_caret.line);
    ClampCaret();
    // A start sets both ends to the caret, giving an empty selection; a later call without start
    // moves only the end.
    if (start)
        m_selStart = m_caret;
    m_selEnd = m_caret;
}

void CInPlaceTextEditor::OnMouseMove(const CPoint& point, UINT flags)
{
    if (flags & MK_LBUTTON)
        HitTest(point, false);
}

CString CInPlaceTextEditor::GetSelectedText() const
{
    const Range r = GetOrderedSelection();
    std::string out;
    for (int line = r.first.line; line <= r.last.line; ++line) {
        const std::string text = m_lines.GetLine(line).str();
        const int from = line == r.first.line ? r.first.column : 0;
        // INT_MAX stands for the rest of the line, so the offset lookup in slice must stop at the
        // end of the text. Lines "abc" and "def" selected from column 1 to column 2 give "bc", a
        // line feed and "de".
        const int to = line == r.last.line ? r.last.column : INT_MAX;
        out += slice(text, from, to);
        if (line < r.last.line)
            out += '\n';
    }
    return CString(out);
}

void CInPlaceTextEditor::Copy() const
{
    if (HasSelection())
        CopyTextToClipboard(GetSelectedText());
}

void CInPlaceTextEditor::Cut()
{
    if (!HasSelection())
        return;
    // Copying comes first because DeleteSelection removes the text and collapses the selection.
    Copy();
    DeleteSelection();
}

void CInPlaceTextEditor::Paste()
{
    PasteText(GetClipboardText(kMaxPaste));
}

void CInPlaceTextEditor::PasteText(const CString& text)
{
    if (text.IsEmpty())
        return;
    m_modified = true;
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* end = p + text.GetLength();
    while (p < end) {
        // Moves p past the character read, so *p below is already the one after it. "a", CR, LF,
        // "b" thus breaks the line once, while a lone CR breaks it too. The first character or
        // break inserted replaces any selection.
        const char32_t c = vl::nextUtf8Char(p, end);
        if (c == '\r' && p < end && *p == '\n')
            continue; // the line feed that follows breaks the line
        if (c == '\r' || c == '\n')
            NewLine();
        else
            InsertChar(c);
    }
}
