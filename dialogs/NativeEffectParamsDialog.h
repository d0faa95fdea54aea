#pragma once
// The parameter window of one plug-in ("Effect parameters"): a modeless, resizable list with one row per
// parameter (name, minimum, slider, maximum, value and unit) in a panel that scrolls by whole rows.
// Closing it with its close box only hides it and tells the player's window listener.

#include "platform/dlg/Dialog.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/Static.h"

#include <memory>
#include <vector>

class CVstEffect;
class CVstPlugin;
class CVstWndListener;
class CScrollBar;

// One parameter's row: six children laid out across the row's width.
class CNativeEffectParamControls : public CWnd
{
public:
    static constexpr int kHeight = 24;

    CNativeEffectParamControls(CVstEffect* effect, int index) : m_effect(effect), m_index(index) {}
    BOOL CreateRow(CWnd* parent, const RECT& rect, UINT id);

    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    // Name, value, display, label, and the minimum and maximum texts read again from the plug-in.
    void Refresh();
    // A change the plug-in reports itself: the slider follows and the display is read again.
    void Automated(float value);

    CSliderCtrl& GetSlider() { return m_slider; }
    CString GetChildText(int child) const;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void layout(int width, int height);
    void readDisplay();

    CVstEffect* m_effect;
    int m_index;
    CStatic m_name, m_minimum, m_maximum, m_label;
    CSliderCtrl m_slider;
    CEdit m_display;
};

// The rows of the parameters from the top index down, as many as fit.
class CNativeEffectParamsPanel : public CWnd
{
public:
    explicit CNativeEffectParamsPanel(CVstEffect* effect) : m_effect(effect) {}

    void SetTopIndex(int top);
    int GetTopIndex() const { return m_top; }
    int GetRowCount() const { return int(m_rows.size()); }
    CNativeEffectParamControls* GetRow(int k) const { return m_rows[size_t(k)].get(); }
    // Places, creates and discards rows for the client size, then sets the dialog's scroll bar.
    void Layout();
    void Automated(int index, float value);

protected:
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CVstEffect* m_effect;
    std::vector<std::unique_ptr<CNativeEffectParamControls>> m_rows;
    int m_top = 0;
};

class CNativeEffectParamsDialog : public CDialog
{
public:
    static constexpr UINT IDD = 357;
    // Posted by the player: wParam the parameter, lParam the bits of the new value.
    static constexpr UINT kAutomatedMessage = WM_APP + 57;
    static constexpr int kPlugin = 2110, kManufacturer = 2111, kPanel = 2108, kScroll = 2107;

    CNativeEffectParamsDialog(CVstPlugin* plugin, CVstWndListener* listener);
    ~CNativeEffectParamsDialog() override;

    BOOL CreateModeless(CWnd* parent);
    // A parameter the plug-in changed itself.
    void Automated(int index, float value);
    CNativeEffectParamsPanel& GetPanel() { return m_panel; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    LRESULT OnAutomated(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void hideAndNotify();

    CVstPlugin* m_plugin;
    CVstWndListener* m_listener;
    CNativeEffectParamsPanel m_panel;
};
