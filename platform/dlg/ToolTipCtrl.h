#pragma once
// CToolTipCtrl: tips for whole windows (the controls of a dialog), shown by Qt when the pointer rests on
// them. Only tools named by their window (TTF_IDISHWND) exist; Activate(FALSE) hides every tip until
// Activate(TRUE).

#include "platform/dlg/ControlWnd.h"

#include <map>
#include <string>

class CToolTipCtrl : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText);
    void DelTool(CWnd* pWnd);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd);
    void Activate(BOOL bActivate);
    int GetToolCount() const { return static_cast<int>(m_tips.size()); }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void show(HWND tool) const;

    std::map<HWND, std::string> m_tips;
    bool m_active = true;
};
