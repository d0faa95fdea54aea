#include "view/Velmora4View.h"

#include "app/MainFrame.h"
#include "app/Velmora4Doc.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CVelmora4View, CScrollView)

namespace {

// A Letter page at 100 pixels per inch.
constexpr int kPageWidth = 850;
constexpr int kPageHeight = 1100;
constexpr int kGap = 20;
constexpr int kMargin = 75;
constexpr int kTitleHeight = 90;
constexpr int kLineSpacing = 8;
constexpr int kStaffDistance = 80;
constexpr int kSystemGap = 40;
constexpr int kMeasureWidth = 175;
constexpr COLORREF kDesk = RGB(128, 128, 128);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 0);

int partCount(const CVelmora4Doc* doc)
{
    return doc && doc->GetScore() ? std::max(1, doc->GetScore()->GetPartCount()) : 1;
}

} // namespace

CVelmora4Doc* CVelmora4View::GetDocument() const
{
    return dynamic_cast<CVelmora4Doc*>(m_pDocument);
}

CSize CVelmora4View::pageExtent() const
{
    return CSize(kPageWidth + 2 * kGap, partCount(GetDocument()) * (kPageHeight + kGap) + kGap);
}

void CVelmora4View::OnInitialUpdate()
{
    SetScrollSizes(MM_TEXT, pageExtent());
    CScrollView::OnInitialUpdate();
}

void CVelmora4View::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    SetScrollSizes(MM_TEXT, pageExtent());
    CScrollView::OnUpdate(pSender, lHint, pHint);
}

void CVelmora4View::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (bActivate)
        CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewScore, false);
}

void CVelmora4View::OnDraw(CDC* pDC)
{
    const CSize extent = pageExtent();
    pDC->FillSolidRect(0, 0, std::max(extent.cx, 4000), std::max(extent.cy, 4000), kDesk);
    CVelmora4Doc* doc = GetDocument();
    const CScore* score = doc ? doc->GetScore() : nullptr;

    CFont titleFont;
    titleFont.CreateFont(-24, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Serif");
    CFont composerFont;
    composerFont.CreateFont(-14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Serif");
    CPen ink(PS_SOLID, 1, kInk);
    CPen* oldPen = pDC->SelectObject(&ink);
    CFont* oldFont = pDC->SelectObject(&titleFont);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(kInk);

    for (int p = 0; p < partCount(doc); ++p) {
        const CRect page(kGap, kGap + p * (kPageHeight + kGap), kGap + kPageWidth,
                         kGap + p * (kPageHeight + kGap) + kPageHeight);
        pDC->FillSolidRect(page.left + 4, page.top + 4, page.Width(), page.Height(), RGB(60, 60, 60));
        pDC->FillSolidRect(&page, kPaper);
        CRect titleBox(page.left, page.top + kMargin / 2, page.right, page.top + kMargin / 2 + kTitleHeight);
        const CString title = score && !score->GetTitle().IsEmpty() ? score->GetTitle()
                              : doc                                 ? doc->GetTitle()
                                                                    : CString();
        pDC->SelectObject(&titleFont);
        pDC->DrawText(title, &titleBox, DT_CENTER | DT_TOP | DT_SINGLELINE);
        if (score && !score->GetComposer().IsEmpty()) {
            CRect composerBox(page.left, titleBox.top + 40, page.right - kMargin, titleBox.bottom);
            pDC->SelectObject(&composerFont);
            pDC->DrawText(score->GetComposer(), &composerBox, DT_RIGHT | DT_TOP | DT_SINGLELINE);
        }

        CPart* part = score ? score->GetPart(p) : nullptr;
        if (!part)
            continue;
        const CSystemManager& grid = part->GetSystemManager();
        const int staves = grid.GetStaffCount();
        const int perRow = (kPageWidth - 2 * kMargin) / kMeasureWidth;
        const int rowHeight = staves * kStaffDistance + kSystemGap;
        for (int j = 0; j < grid.GetSystemCount(); ++j) {
            const int top = page.top + kMargin + kTitleHeight + (j / perRow) * rowHeight;
            if (top + rowHeight > page.bottom - kMargin)
                break;
            const int left = page.left + kMargin + (j % perRow) * kMeasureWidth;
            const int right = left + kMeasureWidth;
            for (int s = 0; s < staves; ++s) {
                const int staffTop = top + s * kStaffDistance;
                for (int line = 0; line < 5; ++line) {
                    pDC->MoveTo(left, staffTop + line * kLineSpacing);
                    pDC->LineTo(right, staffTop + line * kLineSpacing);
                }
            }
            if (staves > 0) {
                const int bottom = top + (staves - 1) * kStaffDistance + 4 * kLineSpacing;
                if (j % perRow == 0) {
                    pDC->MoveTo(left, top);
                    pDC->LineTo(left, bottom + 1);
                }
                pDC->MoveTo(right - 1, top);
                pDC->LineTo(right - 1, bottom + 1);
            }
        }
    }
    pDC->SelectObject(oldFont);
    pDC->SelectObject(oldPen);
}
