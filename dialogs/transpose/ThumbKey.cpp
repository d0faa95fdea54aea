/*
 * Paints a five-line staff with a clef and key signature as text glyphs in a music font. Show
 * stores the mode, clef and key and invalidates the window; OnPaint then passes the client area to
 * Draw, which works only from those stored values. Draw fills its whole area first, which is why
 * background erasing is switched off.
 */
#include "dialogs/transpose/ThumbKey.h"

#include "elements/KeySignatureChunk.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CThumbKey, CStatic)

BEGIN_MESSAGE_MAP(CThumbKey, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr int kFontHeight = 62;
constexpr int kLineGap = 10;
constexpr int kSideInset = 2;
constexpr int kTopLineAboveMiddle = 20;
constexpr int kSharpGap = 12;
constexpr int kFlatGap = 10;

// The clef glyph, its vertical offset from the top line, where its octave mark goes (0, 0: none) and
// where the key signature starts, by clef kind 1..9.
struct ClefPicture
{
    char glyph;
    int offset;
    int markX, markY;
    int keyX;
};
// Entries sharing a glyph differ in offset or mark: the three 'q' rows sit at -8, -18 and -28, one
// line gap apart. The index is the clef kind minus 1.
constexpr ClefPicture kClefs[9] = {
    {'o', -8, 0, 0, 32},  {'p', -28, 0, 0, 38},  {'q', -8, 0, 0, 36},
    {'q', -18, 0, 0, 36}, {'q', -28, 0, 0, 36},  {'o', -8, 2, -30, 32},
    {'o', -8, 22, 28, 32}, {'p', -28, 2, -14, 38}, {'p', -28, 18, 23, 38},
};

} // namespace

// The window is destroyed here, while the derived object still exists, rather than being left to a
// base destructor.
CThumbKey::~CThumbKey()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CThumbKey::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

void CThumbKey::Show(int mode, int clef, int key)
{
    m_mode = mode;
    m_clef = clef;
    m_key = key;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

BOOL CThumbKey::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

// Pixel distances are fixed, so the staff is centred vertically but not scaled to the area.
void CThumbKey::Draw(CDC& dc, const CRect& area) const
{
    if (m_mode == kPitch) {
        dc.FillSolidRect(&area, GetSysColor(COLOR_BTNFACE));
        return;
    }
    dc.FillSolidRect(&area, GetSysColor(COLOR_WINDOW));
    const int top = area.top + area.Height() / 2 - kTopLineAboveMiddle;
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    CPen* oldPen = dc.SelectObject(&pen);
    for (int line = 0; line < 5; ++line) {
        dc.MoveTo(area.left + kSideInset, top + line * kLineGap);
        dc.LineTo(area.right - kSideInset, top + line * kLineGap);
    }
    // The old pen goes back before the early return below, since a pen must not be deleted while
    // selected.
    dc.SelectObject(oldPen);
    if (m_clef < 1 || m_clef > 9)
        return;
    LOGFONT lf{};
    lf.lfHeight = kFontHeight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Kadeno11");
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const COLORREF chosen = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF other = GetSysColor(COLOR_GRAYTEXT);
    const ClefPicture& clef = kClefs[m_clef - 1];
    const int clefX = area.left + kSideInset;
    const int clefY = top + clef.offset;
    dc.SetTextColor(m_mode == kClef ? chosen : other);
    dc.TextOut(clefX, clefY, &clef.glyph, 1);
    if (clef.markX != 0 || clef.markY != 0)
        dc.TextOut(clefX + clef.markX, clefY + clef.markY, ".", 1);
    dc.SetTextColor(m_mode == kKey ? chosen : other);
    const bool flats = m_key < 0;
    const auto row = CKeySignatureChunk::GetPositionsRow(m_clef, flats);
    // The row's size caps the count, so a large m_key cannot index past its end.
    const int count = std::min<int>(std::abs(m_key), static_cast<int>(row.size()));
    const char glyph = flats ? 't' : 'r';
    for (int i = 0; i < count; ++i) {
        // Row values carry a bias of 32768. Each step up moves the glyph 5 pixels, half a line
        // gap: step 8 gives top - 40, step 6 gives top - 30.
        const int step = row[static_cast<std::size_t>(i)] - 32768;
        const int x = area.left + clef.keyX + i * (flats ? kFlatGap : kSharpGap);
        dc.TextOut(x, (top - 40) + 5 * (8 - step), &glyph, 1);
    }
    dc.SelectObject(oldFont);
}

void CThumbKey::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    if (!area.IsRectEmpty())
        Draw(dc, area);
}
