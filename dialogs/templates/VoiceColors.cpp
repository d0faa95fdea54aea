/*
 * Paints a colour swatch beside each visible row of a list and turns mouse presses into row
 * choices. The strip stores no colours or geometry: Draw reads each colour from the list's item
 * data and its position from RowRect, and clicks go through RowAt, so the two windows line up only
 * when their client areas start at the same height. Attach links them the other way, so that
 * scrolling the list repaints the strip. Presses on the list itself go to a callback.
 */
#include "dialogs/templates/VoiceColors.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

IMPLEMENT_DYNAMIC(CVoiceColorsListBox, CListBox)
IMPLEMENT_DYNAMIC(CVoiceColorsStatic, CStatic)

BEGIN_MESSAGE_MAP(CVoiceColorsStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

// Hands left presses on the list's rows to the dialog, which decides what a press on a cell does.
class PressForwarder : public QObject
{
public:
    PressForwarder(QListWidget* list, std::function<void(CPoint)> press)
        : QObject(list), m_list(list), m_press(std::move(press))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A double click is an event type of its own in Qt, so both kinds are tested and a double
        // click reaches the callback twice.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The filter sits on the viewport, so the position starts at the viewport's corner.
        // Mapping it to the list adds the frame offset that RowRect also adds.
        const QPoint at = m_list->viewport()->mapTo(m_list, mouse->position().toPoint());
        m_press(CPoint(at.x(), at.y()));
        // Consuming the event keeps QListWidget from selecting the row by itself.
        return true;
    }

private:
    QListWidget* m_list;
    std::function<void(CPoint)> m_press;
};

} // namespace

void CVoiceColorsListBox::Attach(CVoiceColorsStatic* strip, std::function<void(CPoint)> press)
{
    m_strip = strip;
    auto* list = qobject_cast<QListWidget*>(widget());
    if (!list)
        return;
    // The filter is a child of the list widget, which deletes it.
    list->viewport()->installEventFilter(new PressForwarder(list, std::move(press)));
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [this] {
        if (m_strip && m_strip->GetSafeHwnd())
            m_strip->Invalidate(FALSE);
    });
}

CRect CVoiceColorsListBox::RowRect(int row) const
{
    const auto* list = qobject_cast<const QListWidget*>(widget());
    // The first item's height serves every row, and at least 1 keeps the rectangle from being
    // empty or inverted. With height 16, top index 3 and a viewport at y 1, row 5 spans 2 * 16 + 1
    // = 33 to 49.
    const int height = std::max(GetItemHeight(0), 1);
    const int top = (row - GetTopIndex()) * height + (list ? list->viewport()->y() : 0);
    const int left = list ? list->viewport()->x() : 0;
    const int width = list ? list->viewport()->width() : 0;
    return CRect(left, top, left + width, top + height);
}

int CVoiceColorsListBox::RowAt(CPoint point) const
{
    // Only the height of the point counts, which lets the strip pass points in its own
    // coordinates. A point above the top row or below the last one gives -1.
    for (int row = GetTopIndex(); row >= 0 && row < GetCount(); ++row) {
        const CRect rect = RowRect(row);
        if (rect.top > point.y)
            break;
        if (point.y < rect.bottom)
            return row;
    }
    return -1;
}

CVoiceColorsStatic::~CVoiceColorsStatic()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CVoiceColorsStatic::Create(const RECT& rect, CWnd* parent, UINT id, CVoiceColorsListBox* list)
{
    m_list = list;
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CVoiceColorsStatic::Draw(CDC& dc) const
{
    CRect area;
    GetClientRect(&area);
    dc.FillSolidRect(&area, GetSysColor(COLOR_3DFACE));
    if (m_list)
        for (int row = std::max(m_list->GetTopIndex(), 0); row < m_list->GetCount(); ++row) {
            const CRect rowRect = m_list->RowRect(row);
            if (rowRect.top >= area.bottom)
                break;
            // The low 24 bits of a COLORREF hold blue, green and red; whatever the item data has
            // above them is dropped.
            const COLORREF colour = COLORREF(m_list->GetItemData(row)) & 0xFFFFFF;
            // A row from 33 to 49 gets a swatch from 36 to 50, and the next one starts at 52,
            // which leaves a gap of two pixels.
            dc.FillSolidRect(CRect(4, rowRect.top + 3, area.right - 4, rowRect.bottom + 1), colour);
        }
    // A sunken edge around the strip.
    dc.Draw3dRect(&area, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
}

BOOL CVoiceColorsStatic::OnEraseBkgnd(CDC*)
{
    // Draw fills the whole client area, so erasing first would only add flicker.
    return TRUE;
}

void CVoiceColorsStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    CDC memDC;
    CBitmap bitmap;
    // Without a memory bitmap the strip is still painted, straight to the window.
    if (!memDC.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, area.Width(), area.Height())) {
        Draw(dc);
        return;
    }
    CBitmap* old = memDC.SelectObject(&bitmap);
    Draw(memDC);
    dc.BitBlt(0, 0, area.Width(), area.Height(), &memDC, 0, 0, SRCCOPY);
    // GDI cannot delete a bitmap that is selected into a DC, so the old one goes back before the
    // destructors run.
    memDC.SelectObject(old);
}

int CVoiceColorsStatic::rowAt(CPoint point) const
{
    return m_list ? m_list->RowAt(point) : -1;
}

void CVoiceColorsStatic::OnLButtonDown(UINT, CPoint point)
{
    const int row = rowAt(point);
    if (row < 0 || !m_list)
        return;
    m_list->SetCurSel(row);
    m_list->SetFocus();
}

void CVoiceColorsStatic::OnLButtonDblClk(UINT, CPoint point)
{
    // The first press of the double click has already selected the row through OnLButtonDown.
    const int row = rowAt(point);
    if (row >= 0 && m_pick)
        m_pick(row);
}
