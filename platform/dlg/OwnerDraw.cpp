/*
 * Lets program code written for WM_DRAWITEM and WM_MEASUREITEM draw and size items inside Qt
 * views. A delegate made by makeItemDelegate() is asked by the view to paint each item. With a
 * draw callback it fills a DRAWITEMSTRUCT and goes through paintOwnerDrawItem(), which draws into
 * an image first; otherwise it paints the text, with tab stops if set. The send functions pass a
 * request on to the control's parent.
 */
#include "platform/dlg/OwnerDraw.h"

#include "platform/gdi/DC.h"
#include "platform/wnd/Wnd.h"

#include <QImage>
#include <QPainter>

namespace vl {

void paintOwnerDrawItem(QPainter& painter, const QRect& rect, DRAWITEMSTRUCT dis,
                        const std::function<void(LPDRAWITEMSTRUCT)>& draw)
{
    if (rect.isEmpty())
        return;
    // The image covers just this item and starts white, so whatever the program leaves undrawn
    // shows white.
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the DC's life before the image is copied to the painter.
        CDC dc;
        dc.attachImage(&image);
        // The program draws in the control's coordinates.
        dc.SetViewportOrg(-rect.x(), -rect.y());
        // The handle is really a pointer to the local CDC, so it must not be kept after draw
        // returns.
        dis.hDC = reinterpret_cast<HDC>(&dc);
        // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
        // pixel itself, so they are computed from the size. An item at y 40 with height 20 gets
        // top 40 and bottom 60, and y 40 lands on image row 0.
        dis.rcItem = RECT{rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
        draw(&dis);
    }
    painter.drawImage(rect.topLeft(), image);
}

void sendDrawItem(CWnd* control, LPDRAWITEMSTRUCT dis)
{
    if (CWnd* parent = control->GetParent())
        parent->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(dis->CtlID), reinterpret_cast<LPARAM>(dis));
}

// The parent writes its answer into the caller's structure. Without a parent the values the caller
// put there remain, so they should be usable defaults.
void sendMeasureItem(CWnd* control, LPMEASUREITEMSTRUCT mis)
{
    if (CWnd* parent = control->GetParent())
        parent->SendMessage(WM_MEASUREITEM, static_cast<WPARAM>(mis->CtlID), reinterpret_cast<LPARAM>(mis));
}

} // namespace vl

#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace vl {

namespace {

class ItemDelegate : public QStyledItemDelegate
{
public:
    ItemDelegate(QAbstractItemView* view, ItemPainting painting)
        : QStyledItemDelegate(view), m_painting(std::move(painting))
    {
    }
    // Positions in pixels from the start of the text; while empty, the style paints the item.
    std::vector<int> tabs;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        if (m_painting.draw) {
            UINT state = 0;
            if (selected)
                state |= ODS_SELECTED;
            if (!(option.state & QStyle::State_Enabled))
                state |= ODS_DISABLED;
            if (option.state & QStyle::State_HasFocus)
                state |= ODS_FOCUS;
            DRAWITEMSTRUCT dis{m_painting.ctlType,
                               m_painting.ctlId,
                               static_cast<UINT>(index.row()),
                               ODA_DRAWENTIRE,
                               state,
                               m_painting.hwnd,
                               nullptr,
                               {},
                               static_cast<ULONG_PTR>(index.data(kItemDataRole).toULongLong())};
            paintOwnerDrawItem(*painter, option.rect, dis, m_painting.draw);
            return;
        }
        if (tabs.empty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view uses the same painter for other items, so the pen set here must be undone.
        painter->save();
        const QPalette& pal = option.palette;
        if (selected)
            painter->fillRect(option.rect, pal.highlight());
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        QTextOption text;
        QList<qreal> stops;
        for (int t : tabs)
            stops.append(t);
        text.setTabArray(stops);
        text.setWrapMode(QTextOption::NoWrap);
        // The text starts 2 pixels in and the stops count from there: in an item at x 0, a stop of
        // 40 puts text at x 42.
        painter->drawText(QRectF(option.rect.adjusted(2, 0, 0, 0)), index.data().toString(), text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_painting.itemHeight) {
            // A height of 0 or less means none is known, and the style's own height stays. The
            // width is the style's in both cases.
            if (const int h = m_painting.itemHeight(index.row()); h > 0)
                size.setHeight(h);
        }
        return size;
    }

private:
    ItemPainting m_painting;
};

} // namespace

QAbstractItemDelegate* makeItemDelegate(QAbstractItemView* view, ItemPainting painting)
{
    // The view becomes the delegate's parent and deletes it; the caller still has to install it on
    // the view.
    return new ItemDelegate(view, std::move(painting));
}

void setTabStops(QAbstractItemDelegate* delegate, const std::vector<int>& pixels)
{
    // A null delegate or one of another class is ignored. No repaint is asked for here, so the
    // stops show at the next paint.
    if (auto* d = dynamic_cast<ItemDelegate*>(delegate))
        d->tabs = pixels;
}

} // namespace vl
