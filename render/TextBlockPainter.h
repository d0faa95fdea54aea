#pragma once
// CTextBlockPainter: lays out and draws a multi-line text in one of the score's text styles: the style's
// font at the drawing scale, character widths, lines hanging one below another from the block's origin,
// a point turned into a line and column, and the in-place editor's caret and selection. Made on the stack
// for one drawing or editing step.
//
// Texts are UTF-8; columns count characters. A character of the Windows-1252 code page is measured from
// a table of the font's widths by its code, any other through the font. A style index outside the set
// (texts and styles come from files) makes the painter invalid: it draws nothing and measures 0.

#include "platform/gdi/Font.h"

#include <array>

class CDC;
class CETextStyleMgr;
class CTextLines;

class CTextBlockPainter
{
public:
    CTextBlockPainter(CDC* dc, const CTextLines* text, const CETextStyleMgr* styles, double scale,
                      bool centred);
    ~CTextBlockPainter();
    CTextBlockPainter(const CTextBlockPainter&) = delete;
    CTextBlockPainter& operator=(const CTextBlockPainter&) = delete;

    bool IsValid() const { return m_valid; }
    const LOGFONT& GetLogFont() const { return m_font; }
    // The height of one line in device units (the font's character height).
    int GetLineHeight() const { return m_valid ? -m_font.lfHeight : 0; }

    int GetBlockHeight() const;
    void Draw(int x, int y);

    // Widths from the measured character table.
    int GetPrefixWidth(int line, int count);
    int GetLineWidth(int line);
    int GetMaxLineWidth();
    // Widths as text output measures the whole line.
    int GetLineExtent(int line);
    int GetMaxLineExtent();

    // The line and column at a point relative to the block's origin: column -1 left of the text, the
    // line's length right of it; the line is held to the text's lines.
    void HitTest(int dx, int dy, int& column, int& line);

    // The editor's caret, inverted so that drawing it twice erases it.
    void DrawCaret(int x, int y, int column, int line);
    // Bands over the selected characters with the DC's current pen and brush; the ends may come in
    // either order.
    void DrawSelection(CDC* dc, int x, int y, int startColumn, int startLine, int endColumn, int endLine);

private:
    void selectFont();
    void deselectFont();
    void restoreFont();
    void ensureWidths();
    int lineCount() const;
    int characterWidth(char32_t c);

    const CTextLines* m_text;
    const CETextStyleMgr* m_styles;
    CDC* m_dc;
    LOGFONT m_font{};
    bool m_centred;
    std::array<int, 256> m_widths{};
    std::array<ABC, 256> m_abc{};
    bool m_widthsValid = false;
    bool m_valid = false;
    CFont m_gdiFont;
    CFont* m_previousFont = nullptr;
    int m_selectDepth = 0;
};
