#pragma once
// CMCButton: a push button of the playback console drawn from pictures of the kit's cache: up to three
// variants, each with a normal, pushed, disabled and mouse-over picture, and an optional mask drawn under
// every picture. The button draws itself, so that it sees the mouse for its hover look.

#include "platform/dlg/Button.h"
#include "platform/dlg/OwnerDraw.h"

class CMCButton : public CButton
{
    DECLARE_DYNAMIC(CMCButton)
public:
    static constexpr int kVariants = 3;

    CMCButton() = default;
    ~CMCButton() override;

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Takes over a button of a dialog: same place, id, text and style bits 0xF4, drawn from pictures.
    BOOL SubclassButton(UINT nID, CWnd* pParent);

    // Resource ids, 0 for none; true when every requested picture was found.
    bool SetBitmaps(UINT normal0, UINT pushed0, UINT normal1 = 0, UINT pushed1 = 0, UINT normal2 = 0,
                    UINT pushed2 = 0);
    bool SetDisabledBitmaps(UINT disabled0, UINT disabled1 = 0, UINT disabled2 = 0);
    bool SetHoverBitmaps(UINT hover0, UINT hover1 = 0, UINT hover2 = 0);
    bool SetMaskBitmap(UINT id);
    // The union of all present pictures placed at the origin.
    CSize GetBitmapSize() const;
    // 0, 1 or 2; other values and the current one change nothing.
    void SetVariant(int variant);
    int GetVariant() const { return m_variant; }
    bool IsHovering() const { return m_hovering; }

    // The picture drawn for an owner-draw item state (ODS_SELECTED, ODS_DISABLED) in the current variant.
    HBITMAP ChooseBitmap(UINT itemState, CSize* size) const;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    struct Picture
    {
        HBITMAP bitmap = nullptr;
        CSize size;
    };
    enum Kind { kNormal, kPushed, kDisabled, kHover, kKinds };
    // Loads id (0: none) into a slot; false when a requested picture is missing.
    static bool load(Picture& slot, UINT id);
    const Picture& picture(Kind kind, int variant) const { return m_pictures[kind][variant]; }
    HBITMAP maskBitmap() const { return m_mask.bitmap; }

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

    bool m_pressed = false; // the left button went down here and the mouse is still over the button

private:
    Picture m_pictures[kKinds][kVariants];
    Picture m_mask;
    int m_variant = 0;
    bool m_hovering = false;
    bool m_tracking = false; // the button holds the capture between press and release
};
