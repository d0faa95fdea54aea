/*
 * Draws the rows of a list box as tab-separated cells and turns what happens in the Qt list
 * underneath into window messages for the parent. Row records run parallel to the list's strings,
 * so insertion, deletion and reset change both, and the list box messages are routed into the same
 * methods. SetTabStops builds the pixel stops and the column records together. DrawItem cuts a
 * row's rectangle at those stops and picks each cell's colour from its row and column records.
 * Scrolls and selection changes reach the parent at once, while key and mouse presses are posted.
 */
#include "dialogs/layout/ScrollListBox.h"

#include "platform/core/TextCodec.h"
#include "platform/dlg/Dialog.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WndHost.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollListBox, CListBox)

namespace {

// Tells the list box's parent of key presses and left presses once the list has handled them.
class ParentNotifier : public QObject
{
public:
    // As a child of the list the filter is deleted with it, so nothing has to keep or free it.
    ParentNotifier(QListWidget* list, std::function<void(QEvent*)> after)
        : QObject(list), m_after(std::move(after))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A Qt event filter runs before the watched object sees the event, so the callback must
        // post its message, not send it, for the parent to hear of it afterwards.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
            m_after(event);
        // False lets the event go on to the list; true would stop its selection and keyboard
        // handling.
        return false;
    }

private:
    std::function<void(QEvent*)> m_after;
};

// Start state of rows and columns alike: enabled, in the window text colour read at this moment.
CScrollListBox::CellRecord newRecord()
{
    return {GetSysColor(COLOR_WINDOWTEXT), 1};
}

} // namespace

// Adds the two styles the class depends on: owner drawing, which calls DrawItem, and stored
// strings, which DrawItem reads back with GetText.
BOOL CScrollListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CListBox::Create(dwStyle | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, rect, pParentWnd, nID))
        return FALSE;
    forwardToParent();
    return TRUE;
}

void CScrollListBox::PreSubclassWindow()
{
    forwardToParent();
}

// The underlying Qt list must already exist here, as its pointer is used directly. The connections
// have the list as their context, so they end with it.
void CScrollListBox::forwardToParent()
{
    auto* list = qobject_cast<QListWidget*>(widget());
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list,
                     [this](int position) { notifyParent(SB_THUMBPOSITION, position, false); });
    // A selection change has no scroll position of its own, so it goes out as SB_LINEUP with
    // position 0.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                     [this] { notifyParent(SB_LINEUP, 0, false); });
    // Posted, so that the parent hears of them after the list's own handling (selection, scrolling).
    auto after = [this, list](QEvent* event) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            notifyParent(
                static_cast<UINT>(ScrollCodeForKey(vl::virtualKeyFromQt(key->key(), key->modifiers()))), 0,
                true);
            return;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        CWnd* parent = GetParent();
        if (mouse->button() != Qt::LeftButton || !parent || !parent->widget())
            return;
        // The parent expects its own client coordinates. With the viewport at (20, 30) in the
        // parent, a press at (5, 7) arrives as (25, 37).
        const QPoint at = list->viewport()->mapTo(parent->widget(), mouse->position().toPoint());
        WPARAM keys = MK_LBUTTON;
        if (mouse->modifiers() & Qt::ShiftModifier)
            keys |= MK_SHIFT;
        if (mouse->modifiers() & Qt::ControlModifier)
            keys |= MK_CONTROL;
        ::PostMessage(parent->GetSafeHwnd(), WM_LBUTTONDOWN, keys, MAKELPARAM(at.x(), at.y()));
    };
    // Both are watched because key presses go to the list itself and mouse presses to its
    // viewport.
    list->installEventFilter(new ParentNotifier(list, after));
    list->viewport()->installEventFilter(new ParentNotifier(list, after));
}

// WM_VSCROLL carries the code in the low word and the position in the high word, so 16 bits of the
// position survive; the list's handle in lParam tells the parent who sent it. With `post` false
// the parent's handler has finished when this returns.
void CScrollListBox::notifyParent(UINT code, int position, bool post)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    const WPARAM wParam = MAKEWPARAM(code, position);
    const LPARAM lParam = reinterpret_cast<LPARAM>(GetSafeHwnd());
    if (post)
        ::PostMessage(parent->GetSafeHwnd(), WM_VSCROLL, wParam, lParam);
    else
        parent->SendMessage(WM_VSCROLL, wParam, lParam);
}

int CScrollListBox::ScrollCodeForKey(int virtualKey)
{
    static const struct
    {
        int key, code;
    } table[] = {
        {VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN}, {VK_END, SB_BOTTOM},
        {VK_HOME, SB_TOP},     {VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN},
    };
    for (const auto& entry : table)
        if (entry.key == virtualKey)
            return entry.code;
    // Fallback for keys outside the table, such as letters: the parent is still told, with a valid
    // scroll code.
    return SB_LINEUP;
}

int CScrollListBox::AddString(LPCTSTR text)
{
    return InsertString(-1, text);
}

int CScrollListBox::InsertString(int index, LPCTSTR text)
{
    // The record goes where the control says the row went, because -1 asks for the end: with three
    // rows the control returns 3 and the record becomes the fourth. A negative result means
    // failure and adds no record.
    const int at = CListBox::InsertString(index, text);
    if (at >= 0)
        m_items.insert(m_items.begin() + at, newRecord());
    return at;
}

int CScrollListBox::DeleteString(UINT index)
{
    // The index is unsigned, so a negative number passed by a caller becomes a huge one and is
    // refused here too.
    if (index >= m_items.size())
        return LB_ERR;
    m_items.erase(m_items.begin() + index);
    return CListBox::DeleteString(index);
}

// Rows and their records go; tab stops, column records and styles stay.
void CScrollListBox::ResetContent()
{
    m_items.clear();
    CListBox::ResetContent();
}

BOOL CScrollListBox::SetTabStops(int count, LPINT stops)
{
    if (count < 0 || (count > 0 && !stops) || !CListBox::SetTabStops(count, stops))
        return FALSE;
    m_tabStops.clear();
    // One record more than stops, for the cell right of the last stop: six stops make seven
    // columns. A column disabled earlier is enabled again by this.
    m_columns.assign(static_cast<size_t>(count) + 1, newRecord());
    const auto* dialog = dynamic_cast<const CDialog*>(GetParent());
    for (int i = 0; i < count; ++i) {
        // The stop travels as the right edge of a flat rectangle, since MapDialogRect converts
        // rectangles. Without a CDialog as parent the number is kept and counts as pixels.
        CRect stop(0, 0, stops[i], 0);
        if (dialog)
            dialog->MapDialogRect(&stop);
        m_tabStops.push_back(stop.right);
    }
    Invalidate(FALSE);
    return TRUE;
}

int CScrollListBox::SetItemText(int index, LPCTSTR text)
{
    if (index < 0 || index >= GetCount())
        return LB_ERR;
    // Both are saved because the row is replaced by a new one, with a fresh record and no
    // selection of its own.
    const int selected = GetCurSel();
    const COLORREF color = m_items[static_cast<size_t>(index)].color;
    SetRedraw(FALSE);
    // A scrolling list keeps its top row when the new row goes in before the old one leaves.
    const auto* list = qobject_cast<QListWidget*>(widget());
    if (list && list->verticalScrollBar()->maximum() != 0) {
        // The insertion pushes the old row down by one: for row 4 the new text goes in at 4 and
        // row 5 is deleted.
        InsertString(index, text);
        DeleteString(static_cast<UINT>(index) + 1);
    } else {
        DeleteString(static_cast<UINT>(index));
        InsertString(index, text);
    }
    m_items[static_cast<size_t>(index)].color = color;
    if (selected >= 0)
        SetCurSel(selected);
    SetRedraw(TRUE);
    Invalidate(TRUE);
    return index;
}

CScrollListBox::CellRecord* CScrollListBox::record(std::vector<CellRecord>& records, int index)
{
    return index >= 0 && index < static_cast<int>(records.size()) ? &records[static_cast<size_t>(index)]
                                                                  : nullptr;
}

int CScrollListBox::SetItemEnabled(int index, int enabled)
{
    CellRecord* item = record(m_items, index);
    if (!item)
        return LB_ERR;
    item->enabled = enabled;
    repaint();
    return index;
}

// Out of range gives LB_ERR, which is non-zero, so a caller that tests the result for truth must
// already know that the row exists.
int CScrollListBox::IsItemEnabled(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return LB_ERR;
    return m_items[static_cast<size_t>(index)].enabled;
}

int CScrollListBox::SetItemColor(int index, COLORREF color)
{
    CellRecord* item = record(m_items, index);
    if (!item)
        return LB_ERR;
    item->color = color;
    repaint();
    return index;
}

// Column records come from SetTabStops; before its first successful call even column 0 is refused.
int CScrollListBox::SetColumnEnabled(int column, int enabled)
{
    CellRecord* col = record(m_columns, column);
    if (!col)
        return LB_ERR;
    col->enabled = enabled;
    repaint();
    return column;
}

// `index` is a system colour number such as COLOR_BTNFACE, not a colour value. DrawItem looks the
// colour up at each drawing.
void CScrollListBox::SetBackgroundColorIndex(int index)
{
    m_backgroundIndex = index;
    // Below the last row the list shows its base colour.
    if (auto* list = qobject_cast<QListWidget*>(widget())) {
        const COLORREF c = GetSysColor(index);
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        list->setPalette(palette);
    }
    Invalidate(TRUE);
}

int CScrollListBox::SetColumnGap(int pixels)
{
    if (pixels < 0)
        return LB_ERR;
    const int previous = m_columnGap;
    m_columnGap = pixels;
    repaint();
    return previous;
}

void CScrollListBox::SetStyleFlags(UINT flags)
{
    // The mask drops kNoRepaint, so that it acts on this call alone. The new flags replace the old
    // set.
    m_styleFlags = flags & 0xffff;
    if (!(flags & kNoRepaint))
        repaint();
}

// The setters may run before the window exists; they then just store their values.
void CScrollListBox::repaint()
{
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// Later steps override earlier ones: the base colour, the highlight colour of a selected cell, a
// row colour that differs from the column's, and last grey for a disabled cell.
COLORREF CScrollListBox::GetCellTextColor(const CellRecord& item, int column, bool selected) const
{
    if (!IsWindowEnabled())
        return GetSysColor(COLOR_GRAYTEXT);
    const CellRecord none = newRecord();
    const CellRecord& col = column >= 0 && column < static_cast<int>(m_columns.size())
                                ? m_columns[static_cast<size_t>(column)]
                                : none;
    const bool itemColors = m_styleFlags & kItemColors;
    COLORREF color = itemColors ? item.color : col.color;
    if (selected && !(m_styleFlags & kKeepSelectedColors))
        color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    // A specially coloured row keeps its colour when selected: with black columns a red row stays
    // red, while a black one takes the highlight text colour.
    if (itemColors && item.color != col.color)
        color = item.color;
    const bool enabled =
        (m_styleFlags & kEnabledByEither) ? (item.enabled || col.enabled) : (item.enabled && col.enabled);
    return enabled ? color : GetSysColor(COLOR_GRAYTEXT);
}

CString CScrollListBox::FitTextToWidth(CDC& dc, CRect cell, const CString& text, int gap)
{
    cell.NormalizeRect();
    if (cell.IsRectEmpty())
        return CString();
    const int width = cell.Width() - gap;
    if (dc.GetTextExtent(text).cx <= width)
        return text;
    const std::string& s = text.str();
    const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = begin + s.size();
    const unsigned char* p = begin;
    size_t fitting = 0; // bytes of the longest start that fits with the dots
    // Tries ever longer starts, measured together with the dots, and stops at the first that is
    // too wide. Stepping by UTF-8 characters keeps a multi-byte one from being cut apart. If not
    // even one character fits, the dots stand alone.
    while (p < end) {
        vl::nextUtf8Char(p, end);
        const size_t length = static_cast<size_t>(p - begin);
        if (dc.GetTextExtent(CString(s.substr(0, length) + "...")).cx > width)
            break;
        fitting = length;
    }
    return CString(s.substr(0, fitting) + "...");
}

// Stops count from the row's left edge: a row from 2 to 300 with stops 20 and 90 gives 2 to 22, 22
// to 92 and 92 to 300.
std::vector<CRect> CScrollListBox::cellRects(const CRect& item) const
{
    std::vector<CRect> cells;
    int left = item.left;
    for (int stop : m_tabStops) {
        cells.emplace_back(left, item.top, item.left + stop, item.bottom);
        left = item.left + stop;
    }
    cells.emplace_back(left, item.top, item.right, item.bottom);
    return cells;
}

void CScrollListBox::MeasureItem(LPMEASUREITEMSTRUCT)
{
    // The platform's default is the text height of the list's font, which is what rows need.
}

void CScrollListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const int row = static_cast<int>(dis->itemID);
    // The range test also covers the item number -1 that stands for an empty list.
    if (row < 0 || row >= static_cast<int>(m_items.size()) ||
        !(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return;
    CDC& dc = *CDC::FromHandle(dis->hDC);
    const CellRecord& item = m_items[static_cast<size_t>(row)];
    const int saved = dc.SaveDC();
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    dc.SetBkMode(OPAQUE);
    // kNoDisabledSelection changes the look alone; the row remains the list's selection.
    const bool selected = IsWindowEnabled() && (dis->itemState & ODS_SELECTED) &&
                          (item.enabled || !(m_styleFlags & kNoDisabledSelection));
    const COLORREF fill = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(m_backgroundIndex);
    dc.SetBkColor(fill);
    const CRect whole(dis->rcItem);
    CString text;
    GetText(row, text);
    if (m_tabStops.empty()) {
        dc.FillSolidRect(&whole, fill);
        dc.SetTextColor(GetCellTextColor(item, 0, selected));
        dc.TextOut(whole.left, whole.top, text);
    } else {
        const std::vector<CRect> cells = cellRects(whole);
        const std::string& s = text.str();
        size_t from = 0;
        // Walks cells and texts side by side: "1.\tViolin" over three cells gives "1.", "Violin"
        // and an empty text. Texts beyond the last cell are not drawn.
        for (size_t k = 0; k < cells.size(); ++k) {
            const size_t tab = s.find('\t', from);
            const CString cellText(from < s.size()
                                       ? s.substr(from, tab == std::string::npos ? tab : tab - from)
                                       : std::string());
            from = tab == std::string::npos ? s.size() : tab + 1;
            const CRect& cell = cells[k];
            dc.FillSolidRect(&cell, fill);
            dc.SetTextColor(GetCellTextColor(item, static_cast<int>(k), selected));
            if (static_cast<int>(k) == m_markColumn) {
                CRect mark = cell;
                mark.DeflateRect(2, 2);
                // Cuts the mark to a square at the cell's left: a cell of 50 by 16 deflates to 46
                // by 12 and leaves 12 by 12.
                mark.right = mark.left + std::min(mark.Width(), mark.Height());
                mark.bottom = mark.top + mark.Width();
                CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
                CBrush brush(RGB(0, 0, 0));
                CPen* oldPen = dc.SelectObject(&pen);
                CBrush* oldBrush = dc.SelectObject(&brush);
                dc.Ellipse(&mark);
                // The old pen and brush go back before the local ones are destroyed at the end of
                // the block.
                dc.SelectObject(oldPen);
                dc.SelectObject(oldBrush);
            } else {
                dc.TextOut(cell.left, cell.top,
                           (m_styleFlags & kEllipsis) ? FitTextToWidth(dc, cell, cellText, m_columnGap)
                                                      : cellText);
            }
            // Clears what the previous cell's text drew into the gap.
            if (m_columnGap > 0)
                dc.FillSolidRect(std::max(cell.left - m_columnGap, 0), cell.top,
                                 cell.left - std::max(cell.left - m_columnGap, 0), cell.Height(), fill);
        }
    }
    dc.RestoreDC(saved);
    if (dis->itemState & ODS_FOCUS) {
        CPen dots(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
        CPen* oldPen = dc.SelectObject(&dots);
        // With the null brush Rectangle draws its outline and leaves the cells visible.
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&whole);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
}

// Messages sent straight to the window would otherwise change the strings without the records, so
// they take the same way as the method calls.
LRESULT CScrollListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_ADDSTRING:
        return AddString(reinterpret_cast<LPCTSTR>(lParam));
    case LB_INSERTSTRING:
        return InsertString(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    case LB_DELETESTRING:
        return DeleteString(static_cast<UINT>(wParam));
    case LB_RESETCONTENT:
        ResetContent();
        return 0;
    case LB_SETTABSTOPS:
        return SetTabStops(static_cast<int>(wParam), reinterpret_cast<LPINT>(lParam));
    default:
        return CListBox::DefWindowProc(message, wParam, lParam);
    }
}
