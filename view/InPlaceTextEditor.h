#pragma once
// CInPlaceTextEditor: the editing engine behind texts typed on the page (new texts, existing texts, lyric
// syllables). It edits lines of characters with a caret and a selection and draws them through the text
// block painter in the text's score style at the view's zoom; it knows nothing of score elements. The
// score cursor owns it, routes keys and clicks to it and turns its text into an element when it closes.
//
// Positions count UTF-8 characters, never bytes: a column runs from 0 to its line's length, a line from 0
// to the line count - 1, and the text always has a line. Every operation first holds the caret and the
// selection to the text, so a stale position can neither loop nor read past a line.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"
#include "score/records/TextLines.h"

class CDC;
class CETextStyleMgr;
class CVelmora4View;

class CInPlaceTextEditor
{
public:
    static constexpr UINT_PTR kCaretTimer = 3;
    static constexpr UINT kCaretPeriod = 500;
    // The style index whose texts stay centred on the point where they were opened.
    static constexpr std::uint16_t kCentredStyle = 1;

    struct Position
    {
        int column = 0;
        int line = 0;
        bool operator==(const Position&) const = default;
    };
    struct Range
    {
        Position first, last;
    };

    // Opened at a view point (device pixels at the zoom, before scrolling). The view, when given, blinks
    // the caret on its timer and lends its DC to mouse placement; the styles are the score's.
    CInPlaceTextEditor(int x, int y, double zoom, CVelmora4View* view, const CETextStyleMgr* styles);
    CInPlaceTextEditor(const CInPlaceTextEditor&) = delete;
    CInPlaceTextEditor& operator=(const CInPlaceTextEditor&) = delete;

    // Fits the rectangle and toggles the caret (an XOR drawing: each blink shows or hides it).
    void Measure(CDC* dc, bool blink);
    // Fits the rectangle and draws the selection band, the text and, when asked, the caret.
    void Draw(CDC* dc, bool showCaret);

    // Editing keys by virtual key code; always true (keys without a meaning do nothing).
    bool OnKey(UINT key, bool shift);
    // False for control characters and DEL; otherwise the character replaces the selection.
    bool InsertChar(char32_t code);
    // Forced, it removes the character before the caret even with a selection.
    void Backspace(bool force);
    void Delete();
    void NewLine();
    void DeleteSelection();
    void MoveLeft();
    void MoveRight();
    void ClampCaret();

    // Places the caret at a view point inside the rectangle: a press also anchors the selection, a
    // drag extends it. False outside the rectangle or without a view to measure in.
    bool HitTest(const CPoint& point, bool start);
    void HitTest(CDC* dc, const CPoint& point, bool start);
    void OnMouseMove(const CPoint& point, UINT flags);

    // Lines of the selection joined with "\n".
    CString GetSelectedText() const;
    void Copy() const;
    void Cut();
    // The clipboard's text character by character: "\r\n", "\r" and "\n" break lines, other control
    // characters are dropped; an empty or unreadable clipboard pastes nothing.
    void Paste();
    void PasteText(const CString& text);

    Range GetOrderedSelection() const;
    bool HasSelection() const { return !(m_selStart == m_selEnd); }
    bool IsCaretAtStart() const { return m_caret.line == 0 && m_caret.column == 0; }
    bool IsCaretAtEnd() const;

    bool IsModified() const { return m_modified; }
    const CTextLines& GetLines() const { return m_lines; }
    CTextLines& GetLines() { return m_lines; }
    void SetLines(const CTextLines& lines);
    Position GetCaret() const { return m_caret; }
    void SetCaret(int column, int line);
    Position GetSelectionStart() const { return m_selStart; }
    Position GetSelectionEnd() const { return m_selEnd; }
    void SetSelection(const Position& start, const Position& end);
    const RECT& GetRect() const { return m_rect; }
    CPoint GetAnchor() const { return m_anchor; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    char GetSeparator() const { return m_separator; }
    void SetSeparator(char separator) { m_separator = separator; }

private:
    int lineLength(int line) const;
    Position clamped(Position p) const;
    void clampAll();
    void restartBlink();

    bool m_modified = false;
    CPoint m_anchor;
    RECT m_rect{};
    CTextLines m_lines;
    const CETextStyleMgr* m_styles;
    Position m_caret;
    Position m_selStart;
    Position m_selEnd;
    double m_zoom;
    CVelmora4View* m_view;
    char m_separator = 0;
};
