#pragma once
// The voice colours of the instrument templates dialog: an owner-drawn list whose item data are the
// templates' colours (CVoiceColorsListBox) and, beside it, a strip with one swatch per visible row
// (CVoiceColorsStatic). Clicking a swatch selects its row; a double click changes its colour.

#include "platform/dlg/ListBox.h"
#include "platform/dlg/Static.h"

#include <functional>

class CDC;
class CVoiceColorsStatic;

class CVoiceColorsListBox : public CListBox
{
    DECLARE_DYNAMIC(CVoiceColorsListBox)
public:
    // Repaints the strip whenever the list scrolls, and hands each left press inside the list to
    // `press` (in the list's client coordinates) instead of selecting.
    void Attach(CVoiceColorsStatic* strip, std::function<void(CPoint)> press);
    // The row at a client point, or -1.
    int RowAt(CPoint point) const;
    // A row's rectangle in the list's client coordinates (it may lie outside the visible part).
    CRect RowRect(int row) const;

private:
    CVoiceColorsStatic* m_strip = nullptr;
};

class CVoiceColorsStatic : public CStatic
{
    DECLARE_DYNAMIC(CVoiceColorsStatic)
public:
    ~CVoiceColorsStatic() override;
    // Made in the place of the template's placeholder, over the list's rows.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, CVoiceColorsListBox* list);
    // Asked to change a row's colour on a double click.
    void SetColorPicker(std::function<void(int row)> pick) { m_pick = std::move(pick); }
    void Draw(CDC& dc) const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int rowAt(CPoint point) const;

    CVoiceColorsListBox* m_list = nullptr;
    std::function<void(int row)> m_pick;
};
