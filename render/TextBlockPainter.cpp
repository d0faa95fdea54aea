#include "render/TextBlockPainter.h"

#include "platform/core/Log.h"
#include "platform/core/TextCodec.h"
#include "platform/gdi/DC.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/TextLines.h"

#include <algorithm>
#include <cmath>

namespace {

// Calls f(character) for each character of a UTF-8 line; stops early when f returns false.
template <class F> void forEachChar(const CString& text, F f)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* end = p + text.GetLength();
    while (p < end)
        if (!f(vl::nextUtf8Char(p, end)))
            return;
}

} // namespace

CTextBlockPainter::CTextBlockPainter(CDC* dc, const CTextLines* text, const CETextStyleMgr* styles,
                                     double scale, bool centred)
    : m_text(text), m_styles(styles), m_dc(dc), m_centred(centred)
{
    const int style = text ? text->GetAttribute() : -1;
    if (!text || !styles || style >= styles->GetCount()) {
        VL_LOG_WARNING("text block: style %d is not one of the score's %d text styles", style,
                       styles ? styles->GetCount() : 0);
        return;
    }
    m_valid = true;
    m_font = styles->GetAt(style).font;
    // Heights from files may be anything: the arithmetic is done wide and the result kept drawable.
    constexpr double kLargest = 32767;
    double height = static_cast<double>(static_cast<long long>(m_font.lfHeight) * 127) * scale * 0.0075;
    if (!std::isfinite(height))
        height = 0;
    m_font.lfHeight = static_cast<LONG>(std::clamp(height, -kLargest, kLargest));
    // The line height is the font's character height: a cell height is read as one as well.
    if (m_font.lfHeight > 0)
        m_font.lfHeight = -m_font.lfHeight;
    m_gdiFont.CreateFontIndirect(&m_font);
}

CTextBlockPainter::~CTextBlockPainter()
{
    if (m_selectDepth > 0 && m_dc)
        restoreFont();
    m_gdiFont.DeleteObject();
}

int CTextBlockPainter::lineCount() const
{
    return m_valid ? m_text->GetLineCount() : 0;
}

void CTextBlockPainter::selectFont()
{
    if (!m_dc)
        return;
    if (m_selectDepth++ == 0)
        m_previousFont = m_dc->SelectObject(&m_gdiFont);
}

void CTextBlockPainter::deselectFont()
{
    if (!m_dc || m_selectDepth == 0)
        return;
    if (--m_selectDepth == 0)
        restoreFont();
}

void CTextBlockPainter::restoreFont()
{
    // The DC must not keep this painter's font, which dies with the painter: when the font it had can no
    // longer be selected (deleted while selected), it gets the stock font.
    if (!m_previousFont || !m_dc->SelectObject(m_previousFont))
        m_dc->SelectStockObject(SYSTEM_FONT);
}

int CTextBlockPainter::GetBlockHeight() const
{
    return GetLineHeight() * lineCount();
}

void CTextBlockPainter::Draw(int x, int y)
{
    const int h = GetLineHeight();
    // Nothing at a scale too small for a line: a font of height 0 would be drawn at its default size.
    if (!m_dc || !m_valid || h == 0)
        return;
    selectFont();
    const UINT oldAlign = m_dc->SetTextAlign(m_centred ? TA_BOTTOM | TA_CENTER : TA_BOTTOM | TA_LEFT);
    const int oldBkMode = m_dc->SetBkMode(TRANSPARENT);
    const auto& lines = m_text->GetLines();
    for (size_t i = 0; i < lines.size(); ++i)
        m_dc->TextOut(x, y + static_cast<int>(i + 1) * h, lines[i]);
    m_dc->SetBkMode(oldBkMode);
    m_dc->SetTextAlign(oldAlign);
    deselectFont();
}

void CTextBlockPainter::ensureWidths()
{
    if (m_widthsValid || !m_dc || !m_valid)
        return;
    selectFont();
    // By Windows-1252 code: codes 0x80 to 0x9F are characters far apart in Unicode; the others are
    // their own code points.
    m_dc->GetCharABCWidths(0, 0xFF, m_abc.data());
    for (int code = 0x80; code < 0xA0; ++code) {
        const char32_t c = vl::windows1252Char(static_cast<unsigned char>(code));
        m_dc->GetCharABCWidths(c, c, &m_abc[static_cast<size_t>(code)]);
    }
    deselectFont();
    for (size_t i = 0; i < m_abc.size(); ++i)
        m_widths[i] = m_abc[i].abcA + static_cast<int>(m_abc[i].abcB) + m_abc[i].abcC;
    m_widthsValid = true;
}

int CTextBlockPainter::characterWidth(char32_t c)
{
    const int code = vl::windows1252Byte(c);
    if (code >= 0)
        return m_widths[static_cast<size_t>(code)];
    std::string utf8;
    vl::appendUtf8(utf8, c);
    selectFont();
    const int width = m_dc->GetTextExtent(utf8.data(), static_cast<int>(utf8.size())).cx;
    deselectFont();
    return width;
}

int CTextBlockPainter::GetPrefixWidth(int line, int count)
{
    if (count <= 0 || line < 0 || line >= lineCount() || !m_dc)
        return 0;
    ensureWidths();
    int width = 0, n = 0;
    forEachChar(m_text->GetLines()[static_cast<size_t>(line)], [&](char32_t c) {
        width += characterWidth(c);
        return ++n < count;
    });
    return width;
}

int CTextBlockPainter::GetLineWidth(int line)
{
    if (line < 0 || line >= lineCount())
        return 0;
    return GetPrefixWidth(line, vl::utf8CharacterCount(m_text->GetLines()[static_cast<size_t>(line)].str()));
}

int CTextBlockPainter::GetMaxLineWidth()
{
    int widest = 0;
    for (int i = 0; i < lineCount(); ++i)
        widest = std::max(widest, GetLineWidth(i));
    return widest;
}

int CTextBlockPainter::GetLineExtent(int line)
{
    if (!m_dc || line < 0 || line >= lineCount())
        return 0;
    selectFont();
    const int width = m_dc->GetTextExtent(m_text->GetLines()[static_cast<size_t>(line)]).cx;
    deselectFont();
    return width;
}

int CTextBlockPainter::GetMaxLineExtent()
{
    int widest = 0;
    for (int i = 0; i < lineCount(); ++i)
        widest = std::max(widest, GetLineExtent(i));
    return widest;
}

void CTextBlockPainter::HitTest(int dx, int dy, int& column, int& line)
{
    const int h = GetLineHeight();
    const int count = lineCount();
    line = h > 0 ? dy / h : 0;
    line = std::clamp(line, 0, std::max(count - 1, 0));
    if (dx <= 0) {
        column = -1;
        return;
    }
    column = 0;
    if (line >= count)
        return; // no lines: an empty text
    if (m_dc)
        ensureWidths();
    // The first character whose right edge reaches dx; the line's length when none does.
    int sum = 0;
    forEachChar(m_text->GetLines()[static_cast<size_t>(line)], [&](char32_t c) {
        sum += m_dc ? characterWidth(c) : 0;
        if (sum >= dx)
            return false;
        ++column;
        return true;
    });
}

void CTextBlockPainter::DrawCaret(int x, int y, int column, int line)
{
    if (!m_dc || !m_valid)
        return;
    const int h = GetLineHeight();
    const int cx = x + GetPrefixWidth(line, column) - 1;
    const int bottom = y + (line + 1) * h + h / 10;
    const int top = bottom - h - h / 5;
    const int oldRop = m_dc->SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 0, RGB(255, 255, 255));
    CBrush brush(RGB(255, 255, 255));
    CPen* oldPen = m_dc->SelectObject(&pen);
    CBrush* oldBrush = m_dc->SelectObject(&brush);
    const CPoint oldPosition = m_dc->GetCurrentPosition();
    m_dc->MoveTo(cx, bottom);
    m_dc->LineTo(cx, top);
    m_dc->MoveTo(cx + 1, bottom);
    m_dc->LineTo(cx + 1, top);
    m_dc->MoveTo(oldPosition);
    m_dc->SelectObject(oldBrush);
    m_dc->SelectObject(oldPen);
    m_dc->SetROP2(oldRop);
}

void CTextBlockPainter::DrawSelection(CDC* dc, int x, int y, int startColumn, int startLine, int endColumn,
                                      int endLine)
{
    if (!dc || !m_valid || lineCount() == 0)
        return;
    if (startLine > endLine || (startLine == endLine && startColumn > endColumn)) {
        std::swap(startLine, endLine);
        std::swap(startColumn, endColumn);
    }
    const int last = lineCount() - 1;
    startLine = std::clamp(startLine, 0, last);
    endLine = std::clamp(endLine, 0, last);
    // Widths are measured in this painter's DC; the bands go to the one given.
    const int h = GetLineHeight();
    auto band = [&](int line, int from, int to) {
        const int top = y + line * h - h / 10;
        const int bottom = y + (line + 1) * h + h / 10;
        dc->Rectangle(x + from - 1, top, x + to - 1, bottom);
    };
    if (startLine == endLine) {
        band(startLine, GetPrefixWidth(startLine, startColumn), GetPrefixWidth(startLine, endColumn));
        return;
    }
    band(startLine, GetPrefixWidth(startLine, startColumn), GetLineWidth(startLine));
    for (int line = startLine + 1; line < endLine; ++line)
        band(line, 0, GetLineWidth(line));
    band(endLine, 0, GetPrefixWidth(endLine, endColumn));
}
