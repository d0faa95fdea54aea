#pragma once
// CCheckedWindow: a small modeless window that shows a bitmap of hot areas above a check box and a Close
// button, and sizes itself to the bitmap. Close and Esc take the check box's state and hide the window;
// its owner destroys it.

#include "app/BtnBmpStatic.h"
#include "platform/dlg/Dialog.h"

class CCheckedWindow : public CDialog
{
public:
    static constexpr UINT IDD = 20782;
    static constexpr UINT kBitmapControl = 1088, kCheckBox = 1040;

    CCheckedWindow() = default;
    ~CCheckedWindow() override;

    // Loads both texts and the bitmap, makes the window under the main window and lays it out.
    BOOL Create(UINT titleId, UINT checkTextId, UINT bitmapId, BOOL show);
    CBtnBmpStatic& GetBitmapControl() { return m_bitmap; }
    int GetCheck() const { return m_check; }
    void SetCheck(int check) { m_check = check; }

    void OnCancel() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The bitmap control takes the bitmap's size; the check box and the button move along by as much as
    // it grew, and so does the window.
    void layOut();

    CBtnBmpStatic m_bitmap;
    int m_check = 0;
};
