/*
 * Drives a QComboBox with Win32 combo box calls and messages and reports the user's actions to the
 * parent. Items live in the Qt widget: the text as item text, the caller's value and any variable
 * height in two extra data roles. Create must succeed before heights, text limits or the drop-down
 * are used, since those methods need the widget. CB_ messages end in the same methods as direct
 * calls. Drawing and measuring go through the virtual DrawItem and MeasureItem, which by default
 * pass the request on.
 */
#include "platform/dlg/ComboBox.h"

#include "platform/dlg/OwnerDraw.h"
#include "platform/dlg/QtText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <cstring>

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

class ComboWidget : public QComboBox
{
public:
    explicit ComboWidget(CComboBox* owner) : m_owner(owner) {}

    void showPopup() override
    {
        // The flag is set before the parent is told and the list shown, so that focus moving to
        // the list is not reported as CBN_KILLFOCUS.
        m_owner->m_dropped = true;
        m_owner->notifyParent(CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Qt can call hidePopup with no list open; the flag keeps CBN_CLOSEUP to one per opening.
        // It is cleared before the notice, so the parent's handler already finds the list closed.
        if (m_owner->m_dropped) {
            m_owner->m_dropped = false;
            m_owner->notifyParent(CBN_CLOSEUP);
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_owner->ownerDraw() || isEditable()) {
            QComboBox::paintEvent(event);
            return;
        }
        // The frame and arrow from the style, the selected item from the owner.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const int row = currentIndex();
        UINT state = ODS_COMBOBOXEDIT;
        if (hasFocus())
            state |= ODS_SELECTED | ODS_FOCUS;
        if (!isEnabled())
            state |= ODS_DISABLED;
        // With nothing selected the row is -1: the item number becomes 0xFFFFFFFF and the item
        // data 0.
        DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                           static_cast<UINT>(m_owner->GetDlgCtrlID()),
                           static_cast<UINT>(row),
                           ODA_DRAWENTIRE,
                           state,
                           m_owner->GetSafeHwnd(),
                           nullptr,
                           {},
                           row >= 0 ? m_owner->GetItemData(row) : 0};
        vl::paintOwnerDrawItem(painter, field, dis, [this](LPDRAWITEMSTRUCT d) { m_owner->DrawItem(d); });
    }

private:
    CComboBox* m_owner;
};

QComboBox* CComboBox::combo() const
{
    return qobject_cast<QComboBox*>(widget());
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* box = new ComboWidget(this);
    const UINT kind = dwStyle & 0x3;
    box->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    // Enter in an editable box must not add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The rows that fit the template's height, less one for the field, but at least 3: 120 pixels
    // with 16-pixel lines give 120 / 16 - 1 = 6.
    box->setMaxVisibleItems(
        std::max(3, (rect.bottom - rect.top) / std::max(1, box->fontMetrics().height()) - 1));
    // The template's height includes the dropped list; the field keeps its natural height.
    RECT field = rect;
    field.bottom = rect.top + box->sizeHint().height();
    // The window must exist before the delegate is set up, which copies its handle and depends on
    // its style.
    if (!createControl(box, dwStyle, field, pParentWnd, nID))
        return FALSE;
    vl::ItemPainting painting;
    painting.ctlType = ODT_COMBOBOX;
    painting.ctlId = nID;
    painting.hwnd = m_hWnd;
    if (ownerDraw())
        painting.draw = [this](LPDRAWITEMSTRUCT dis) { DrawItem(dis); };
    painting.itemHeight = [this](int row) { return ownerDraw() ? GetItemHeight(row) : 0; };
    box->setItemDelegate(vl::makeItemDelegate(box->view(), std::move(painting)));
    // activated comes only from the user's choice, so SetCurSel sends nothing; textEdited below is
    // likewise silent for SetWindowText.
    QObject::connect(box, &QComboBox::activated, box, [this] {
        if (!m_quiet)
            notifyParent(CBN_SELCHANGE);
    });
    if (QLineEdit* edit = box->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, box, [this] { notifyParent(CBN_EDITCHANGE); });
    return TRUE;
}

int CComboBox::GetCount() const
{
    return combo() ? combo()->count() : 0;
}

int CComboBox::AddString(LPCTSTR lpszString)
{
    int index = GetCount();
    // New text goes after the entries that sort before or equal to it, so equal texts keep their
    // order of arrival: "b" into "a", "b", "c" lands at 2. This needs a list that is already in
    // order. Without strings the argument is a value, not text, and is appended.
    if ((GetStyle() & CBS_SORT) && hasStrings()) {
        const QString text = vl::toQt(lpszString);
        index = 0;
        while (index < GetCount() && QString::localeAwareCompare(combo()->itemText(index), text) <= 0)
            ++index;
    }
    return InsertString(index, lpszString);
}

// A negative index appends and one beyond the count fails. The old quiet flag is put back rather
// than cleared, so a nested call does not end an outer one's silence.
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString)
{
    QComboBox* box = combo();
    if (!box || nIndex > GetCount())
        return CB_ERR;
    if (nIndex < 0)
        nIndex = GetCount();
    const bool quiet = m_quiet;
    m_quiet = true;
    if (hasStrings()) {
        box->insertItem(nIndex, vl::toQt(lpszString));
    } else {
        box->insertItem(nIndex, QString());
        // An owner-drawn box without strings keeps the pointer's bits as item data and does not
        // read what they point to.
        box->setItemData(nIndex, QVariant::fromValue<qulonglong>(reinterpret_cast<ULONG_PTR>(lpszString)),
                         vl::kItemDataRole);
    }
    // Measured after the data is stored, because measure() hands that data to MeasureItem.
    if (GetStyle() & CBS_OWNERDRAWVARIABLE)
        box->setItemData(nIndex, measure(nIndex), vl::kItemHeightRole);
    m_quiet = quiet;
    return nIndex;
}

int CComboBox::DeleteString(UINT nIndex)
{
    if (static_cast<int>(nIndex) >= GetCount())
        return CB_ERR;
    combo()->removeItem(static_cast<int>(nIndex));
    return GetCount();
}

void CComboBox::ResetContent()
{
    if (combo())
        combo()->clear();
}

int CComboBox::GetLBText(int nIndex, CString& rString) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CB_ERR;
    rString = vl::fromQt(combo()->itemText(nIndex));
    return rString.GetLength();
}

int CComboBox::GetLBTextLen(int nIndex) const
{
    CString text;
    return GetLBText(nIndex, text);
}

// Tries each row once, from the one after nStartAfter and round past the end: with 3 rows and a
// start of 1 the order is 2, 0, 1. A negative start begins at row 0. An empty box skips the loop,
// so the remainder is never taken by zero.
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const
{
    const QString prefix = vl::toQt(lpszString);
    const int count = GetCount();
    for (int i = 1; i <= count; ++i) {
        const int row = ((nStartAfter < 0 ? -1 : nStartAfter) + i) % count;
        if (combo()->itemText(row).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return CB_ERR;
}

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    const QString text = vl::toQt(lpszFind);
    const int count = GetCount();
    for (int i = 1; i <= count; ++i) {
        const int row = ((nIndexStart < 0 ? -1 : nIndexStart) + i) % count;
        if (combo()->itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString)
{
    const int row = FindString(nStartAfter, lpszString);
    return row == CB_ERR ? CB_ERR : SetCurSel(row);
}

int CComboBox::GetCurSel() const
{
    return combo() && combo()->currentIndex() >= 0 ? combo()->currentIndex() : CB_ERR;
}

// An index out of range, -1 included, clears the selection and still returns CB_ERR.
int CComboBox::SetCurSel(int nSelect)
{
    if (!combo())
        return CB_ERR;
    const bool valid = nSelect >= 0 && nSelect < GetCount();
    combo()->setCurrentIndex(valid ? nSelect : -1);
    return valid ? nSelect : CB_ERR;
}

// CB_ERR comes back converted to DWORD_PTR, so an item that really holds that value looks like a
// failure. An item without data gives 0.
DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(combo()->itemData(nIndex, vl::kItemDataRole).toULongLong());
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CB_ERR;
    combo()->setItemData(nIndex, QVariant::fromValue<qulonglong>(dwItemData), vl::kItemDataRole);
    return 0;
}

// Offers the font's height as a default that stands if MeasureItem leaves it, and cuts the answer
// to 255, the limit SetItemHeight also keeps. Row -1 is the selection field; a row that is not
// there, such as 0 in an empty box, is measured with item data 0.
int CComboBox::measure(int row)
{
    MEASUREITEMSTRUCT mis{ODT_COMBOBOX,
                          static_cast<UINT>(GetDlgCtrlID()),
                          static_cast<UINT>(row),
                          0,
                          static_cast<UINT>(QFontMetrics(widget()->font()).height()),
                          0};
    if (row >= 0 && row < GetCount())
        mis.itemData = GetItemData(row);
    MeasureItem(&mis);
    return static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
}

// Field and common row heights are measured on first need and kept, with 0 as the mark for
// unmeasured; the const_cast allows that in a const method. Only variable-height boxes check the
// row index: otherwise one height serves every row.
int CComboBox::GetItemHeight(int nIndex) const
{
    auto* self = const_cast<CComboBox*>(this);
    if (nIndex == -1)
        return m_fieldHeight ? m_fieldHeight
                             : (self->m_fieldHeight = ownerDraw() ? self->measure(-1) : widget()->height());
    if (GetStyle() & CBS_OWNERDRAWVARIABLE) {
        if (nIndex < 0 || nIndex >= GetCount())
            return CB_ERR;
        return combo()->itemData(nIndex, vl::kItemHeightRole).toInt();
    }
    if (!m_itemHeight)
        self->m_itemHeight = ownerDraw() ? self->measure(0) : QFontMetrics(widget()->font()).height();
    return m_itemHeight;
}

int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight)
{
    if (cyItemHeight > 255)
        return CB_ERR;
    if (nIndex == -1) {
        m_fieldHeight = static_cast<int>(cyItemHeight);
        // The widget gets 6 pixels more than the field: 20 gives 26, unless Qt's minimum is
        // larger.
        widget()->setFixedHeight(std::max<int>(m_fieldHeight + 6, widget()->minimumSizeHint().height()));
    } else if (GetStyle() & CBS_OWNERDRAWVARIABLE) {
        if (nIndex < 0 || nIndex >= GetCount())
            return CB_ERR;
        combo()->setItemData(nIndex, static_cast<int>(cyItemHeight), vl::kItemHeightRole);
    } else {
        // The index plays no part here, and a height of 0 makes GetItemHeight measure again.
        m_itemHeight = static_cast<int>(cyItemHeight);
    }
    return 0;
}

void CComboBox::LimitText(int nMaxChars)
{
    // A drop-down list has no line edit and ignores the limit. Zero or less sets 32767, Qt's own
    // default.
    if (QLineEdit* field = combo()->lineEdit())
        field->setMaxLength(nMaxChars > 0 ? nMaxChars : 32767);
}

void CComboBox::ShowDropDown(BOOL bShowIt)
{
    // Both calls reach ComboWidget's overrides, so the parent gets the same notices as when the
    // user opens or closes the list.
    if (bShowIt)
        combo()->showPopup();
    else
        combo()->hidePopup();
}

BOOL CComboBox::GetDroppedState() const
{
    return m_dropped;
}

void CComboBox::SetWindowText(LPCTSTR lpszString)
{
    if (QComboBox* box = combo(); box && box->isEditable())
        box->setEditText(vl::toQt(lpszString));
}

void CComboBox::GetWindowText(CString& rString) const
{
    rString = combo() ? vl::fromQt(combo()->currentText()) : CString();
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    vl::sendDrawItem(this, lpDrawItemStruct);
}

void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    vl::sendMeasureItem(this, lpMeasureItemStruct);
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case CB_ADDSTRING:
        return AddString(reinterpret_cast<LPCTSTR>(lParam));
    case CB_INSERTSTRING:
        return InsertString(index, reinterpret_cast<LPCTSTR>(lParam));
    case CB_DELETESTRING:
        return DeleteString(static_cast<UINT>(wParam));
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(index);
    case CB_GETLBTEXT: {
        CString text;
        const int n = GetLBText(index, text);
        // The terminator is copied too, so the caller's buffer needs room for the text length plus
        // 1. A null buffer only yields the length.
        if (n != CB_ERR && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), static_cast<size_t>(n) + 1);
        return n;
    }
    case CB_GETLBTEXTLEN:
        return GetLBTextLen(index);
    case CB_FINDSTRING:
        return FindString(index, reinterpret_cast<LPCTSTR>(lParam));
    case CB_FINDSTRINGEXACT:
        return FindStringExact(index, reinterpret_cast<LPCTSTR>(lParam));
    case CB_SELECTSTRING:
        return SelectString(index, reinterpret_cast<LPCTSTR>(lParam));
    case CB_GETITEMDATA:
        return static_cast<LRESULT>(GetItemData(index));
    case CB_SETITEMDATA:
        return SetItemData(index, static_cast<DWORD_PTR>(lParam));
    case CB_GETITEMHEIGHT:
        return GetItemHeight(index);
    case CB_SETITEMHEIGHT:
        return SetItemHeight(index, static_cast<UINT>(lParam));
    case CB_SHOWDROPDOWN:
        ShowDropDown(static_cast<BOOL>(wParam));
        return TRUE;
    case WM_SETFOCUS:
        notifyParent(CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // The dropped list holds the focus for a while; the box has not been left.
        if (!m_dropped)
            notifyParent(CBN_KILLFOCUS);
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
