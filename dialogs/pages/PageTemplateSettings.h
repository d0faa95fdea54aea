#pragma once
// CPageTemplateSettings: the "Page Setup" editor of one named page layout: name, paper, orientation,
// page size and margins. Sizes and margins are typed, stepped with spin buttons (tenths of an inch or
// millimetres) or, for the margins, dragged in the page preview.

#include "dialogs/pages/PagePreviewWnd.h"
#include "platform/dlg/Dialog.h"
#include "score/records/PageTemplate.h"

class CPageTemplateSettings : public CDialog
{
public:
    static constexpr UINT IDD = 24641;

    explicit CPageTemplateSettings(CWnd* pParent = nullptr);

    // The layout being edited; the caller assigns it before DoModal and reads it after IDOK.
    CPageTemplate m_page;
    CString m_name;

    CPagePreviewWnd& GetPreview() { return m_preview; }
    // The margin lines under the mouse (bits as CPagePreviewWnd::HitTest).
    int GetDragState() const { return m_dragState; }
    // The cursor for margin hit bits.
    static HCURSOR CursorForHit(int hit);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaperChange();
    void OnOrientationChange();
    void OnEditChange(UINT nID);
    void OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    bool metric() const { return m_metric; }
    double unitsPerShown() const { return m_metric ? 3600.0 : 9144.0; }
    // The layout field that an edit shows, or null.
    std::int32_t* fieldOf(UINT editId);
    void showValue(UINT editId);
    void setSpin(UINT editId);
    // Reads an edit into its field; text that is not a number leaves the field.
    void readEdit(UINT editId);
    void enforceOrientation();
    void updatePreview();
    void refreshAll();
    // The dialog point in the preview's client coordinates; false outside it.
    bool pointInPreview(CPoint dialogPoint, CPoint& client) const;
    void setCursorForState();

    CPagePreviewWnd m_preview;
    bool m_metric = false;
    bool m_editGuard = false;
    bool m_listGuard = false;
    bool m_captured = false;
    int m_dragState = 0;
};
