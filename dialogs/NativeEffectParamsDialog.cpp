/*
 * Shows a plug-in's parameters as rows of controls and passes slider moves on to the effect. The
 * dialog owns a panel, and the panel owns just enough row windows to fill its height; scrolling
 * gives the same rows new parameter indexes instead of moving windows. User changes run from a
 * row's slider to the effect, while changes reported by the plug-in come in as a posted message
 * and pass through dialog and panel to the row. The panel's Layout is the central step: it fits
 * the rows, refreshes them and sets the dialog's scroll bar.
 */
#include "dialogs/NativeEffectParamsDialog.h"

#include "platform/dlg/ControlStyles.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/native/VstHost.h"
#include "playback/native/VstWndListener.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr UINT kFirstRowId = 20000;
// One id for the row window and six for its children: row 2 has id 20014 and its children 20015 to
// 20020.
constexpr int kIdsPerRow = 7;
constexpr int kSliderMax = 100;

// The conversion truncates: 0.5 gives 50 and 0.999 gives 99. Values outside 0 to 1 end at the
// nearer end of the slider.
int sliderPosition(float value)
{
    return int(std::clamp(value, 0.0f, 1.0f) * kSliderMax);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// One row

BEGIN_MESSAGE_MAP(CNativeEffectParamControls, CWnd)
ON_WM_SIZE()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

BOOL CNativeEffectParamControls::CreateRow(CWnd* parent, const RECT& rect, UINT id)
{
    if (!Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    // A placeholder size only; layout gives the children their real places once all six exist.
    const CRect none(0, 0, 1, 1);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const bool made = m_name.Create("", child | SS_LEFTNOWORDWRAP, none, this, id + 1) &&
                      m_minimum.Create("", child | SS_RIGHT, none, this, id + 2) &&
                      m_slider.Create(child | TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, none, this, id + 3) &&
                      m_maximum.Create("", child | SS_LEFTNOWORDWRAP, none, this, id + 4) &&
                      m_display.Create(child | WS_BORDER | ES_READONLY, none, this, id + 5) &&
                      m_label.Create("", child | SS_LEFTNOWORDWRAP, none, this, id + 6);
    if (!made) {
        // The chain above stops at the first child that fails; destroying the row window takes the
        // children already made with it.
        DestroyWindow();
        return FALSE;
    }
    m_slider.SetRange(0, kSliderMax);
    m_slider.SetLineSize(1);
    m_slider.SetPageSize(10);
    CRect client;
    GetClientRect(&client);
    // The size message sent while the row window was being created found no children to place, so
    // the first layout is done here.
    layout(client.Width(), client.Height());
    return TRUE;
}

void CNativeEffectParamControls::OnSize(UINT, int cx, int cy)
{
    layout(cx, cy);
}

void CNativeEffectParamControls::layout(int width, int height)
{
    if (!m_name.GetSafeHwnd())
        return;
    // Shares of the width: name 35, minimum 10, slider 25, maximum 10, display 10, unit 10 (of 100).
    const double unit = (width - 12) * 0.01;
    // These are the running right edges of the columns, and the offsets below leave 5 pixels
    // between neighbours. A width of 412 makes the unit 4, so a is 140 and b is 180: the name
    // spans 2 to 142, the minimum 147 to 186, and the slider starts at 191.
    const int a = int(35 * unit), b = int(45 * unit), c = int(70 * unit), d = int(80 * unit),
              e = int(90 * unit), f = int(100 * unit);
    const int bottom = height - 4;
    const struct
    {
        CWnd* child;
        int left, right, top;
    } places[] = {
        {&m_name, 2, a + 2, 4},        {&m_minimum, a + 7, b + 6, 4},  {&m_slider, b + 11, c + 10, 4},
        {&m_maximum, c + 15, d + 14, 4}, {&m_display, d + 19, e + 18, 2}, {&m_label, e + 23, f + 22, 4},
    };
    // In a very narrow or low row the differences can fall to zero or below; each child keeps at
    // least one pixel.
    for (const auto& place : places)
        place.child->MoveWindow(place.left, place.top, std::max(place.right - place.left, 1),
                                std::max(bottom - place.top, 1));
}

void CNativeEffectParamControls::readDisplay()
{
    m_display.SetWindowText(m_effect->GetText(vl::vst::effGetParamDisplay, m_index));
}

void CNativeEffectParamControls::Refresh()
{
    if (!m_effect)
        return;
    m_name.SetWindowText(m_effect->GetText(vl::vst::effGetParamName, m_index));
    // Read before the ends are probed below, since this is the value written back afterwards.
    // Slider and display are also filled first, so they show the current setting and not a probed
    // one.
    const float value = std::clamp(m_effect->GetParameter(m_index), 0.0f, 1.0f);
    m_slider.SetPos(sliderPosition(value));
    readDisplay();
    m_label.SetWindowText(m_effect->GetText(vl::vst::effGetParamLabel, m_index));

    vl::vst::ParameterProperties properties{};
    // A plug-in that reports an integer range needs no probing, and its parameter is left
    // untouched. The structure starts zeroed, so the flag is set only if the plug-in sets it.
    if (m_effect->Dispatch(vl::vst::effGetParameterProperties, m_index, 0, &properties) == 1 &&
        (properties.flags & vl::vst::kParameterUsesIntegerMinMax)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", properties.minInteger);
        m_minimum.SetWindowText(text);
        std::snprintf(text, sizeof text, "%d", properties.maxInteger);
        m_maximum.SetWindowText(text);
        return;
    }
    // The plug-in's own texts at both ends, and then its value back as it was.
    m_effect->SetParameter(m_index, 0.0f);
    // The display text describes the parameter's current value, so each end must be set before its
    // text is read.
    m_minimum.SetWindowText(m_effect->GetText(vl::vst::effGetParamDisplay, m_index));
    m_effect->SetParameter(m_index, 1.0f);
    m_maximum.SetWindowText(m_effect->GetText(vl::vst::effGetParamDisplay, m_index));
    m_effect->SetParameter(m_index, value);
}

// For line and page steps the slider has already moved, so GetPos is the new position; the ends
// and thumb codes are set explicitly. TB_ENDTRACK only marks the end of an action whose value has
// already been sent. Position 37 reaches the effect as 0.37.
void CNativeEffectParamControls::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    if (!m_effect)
        return;
    // The slider reports the position its action leads to; thumb moves carry it as well.
    int position = m_slider.GetPos();
    if (nSBCode == TB_THUMBPOSITION || nSBCode == TB_THUMBTRACK)
        position = int(nPos);
    else if (nSBCode == TB_TOP)
        position = 0;
    else if (nSBCode == TB_BOTTOM)
        position = kSliderMax;
    else if (nSBCode == TB_ENDTRACK)
        return;
    position = std::clamp(position, 0, kSliderMax);
    m_effect->SetParameter(m_index, float(position) * 0.01f);
    readDisplay();
    // The idle call gives a plug-in with its own editor a chance to redraw with the new value.
    if (m_effect->HasEditor())
        m_effect->Dispatch(vl::vst::effEditIdle);
}

// Only the controls change here. Nothing is sent back to the effect, which already holds the
// value, and the text is read from it instead of being formatted from the argument.
void CNativeEffectParamControls::Automated(float value)
{
    m_slider.SetPos(sliderPosition(value));
    readDisplay();
}

// The argument is the offset used in CreateRow: 1 name, 2 minimum, 3 slider, 4 maximum, 5 display,
// 6 label. An offset without a control gives an empty string.
CString CNativeEffectParamControls::GetChildText(int child) const
{
    CString text;
    if (const CWnd* w = GetDlgItem(int(GetDlgCtrlID()) + child))
        w->GetWindowText(text);
    return text;
}

// ---------------------------------------------------------------------------------------------------
// The panel

BEGIN_MESSAGE_MAP(CNativeEffectParamsPanel, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

void CNativeEffectParamsPanel::OnSize(UINT, int, int)
{
    Layout();
}

// The index is taken as given; OnVScroll limits it to the valid range before calling.
void CNativeEffectParamsPanel::SetTopIndex(int top)
{
    if (top == m_top)
        return;
    m_top = top;
    Layout();
}

void CNativeEffectParamsPanel::Layout()
{
    const int count = m_effect ? m_effect->GetParameterCount() : 0;
    CRect client;
    GetClientRect(&client);
    const int rowHeight = CNativeEffectParamControls::kHeight;
    size_t k = 0;
    // Only whole rows are shown: a client height of 100 holds four rows of 24, and the remaining 4
    // pixels stay empty. Rows also stop at the last parameter.
    while (m_top + int(k) < count && client.Height() - rowHeight * int(k) >= rowHeight) {
        const CRect place(0, rowHeight * int(k), client.Width(), rowHeight * int(k + 1));
        // Rows are added and removed only at the end of the vector, so the row at position k keeps
        // the ids derived from k.
        if (k < m_rows.size()) {
            m_rows[k]->MoveWindow(&place);
        } else {
            auto row = std::make_unique<CNativeEffectParamControls>(m_effect, m_top + int(k));
            if (!row->CreateRow(this, place, kFirstRowId + UINT(kIdsPerRow * k)))
                break; // the panel shows the rows it could make
            m_rows.push_back(std::move(row));
        }
        ++k;
    }
    while (m_rows.size() > k) {
        m_rows.back()->DestroyWindow();
        m_rows.pop_back();
    }
    // Reused rows may now stand for other parameters, so each one gets its index again before it
    // reads the effect.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->SetIndex(m_top + int(i));
        m_rows[i]->Refresh();
    }
    auto* bar = static_cast<CScrollBar*>(GetParent() ? GetParent()->GetDlgItem(CNativeEffectParamsDialog::kScroll)
                                                     : nullptr);
    if (!bar)
        return;
    if (count > 0) {
        // The page size shortens the thumb's travel: 20 parameters with 4 rows give the range 0 to
        // 19 and a last position of 16, the same limit that OnVScroll computes as count minus
        // page.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, count - 1, UINT(m_rows.size()), m_top, 0};
        bar->SetScrollInfo(&info);
        bar->EnableWindow(TRUE);
    } else {
        bar->EnableWindow(FALSE);
    }
}

void CNativeEffectParamsPanel::Automated(int index, float value)
{
    // With top index 5 and four rows, parameter 7 belongs to row 2, while parameter 9 is off the
    // panel and ignored. Its value is read from the effect when it scrolls into view.
    const int k = index - m_top;
    if (k >= 0 && k < int(m_rows.size()))
        m_rows[size_t(k)]->Automated(value);
}

// ---------------------------------------------------------------------------------------------------
// The dialog

BEGIN_MESSAGE_MAP(CNativeEffectParamsDialog, CDialog)
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_MESSAGE(CNativeEffectParamsDialog::kAutomatedMessage, OnAutomated)
END_MESSAGE_MAP()

CNativeEffectParamsDialog::CNativeEffectParamsDialog(CVstPlugin* plugin, CVstWndListener* listener)
    : CDialog(IDD), m_plugin(plugin), m_listener(listener), m_panel(plugin ? plugin->GetEffect() : nullptr)
{
}

// OK and Cancel only hide the window, so it can still exist here. It is destroyed while the panel
// member is still alive.
CNativeEffectParamsDialog::~CNativeEffectParamsDialog()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CNativeEffectParamsDialog::CreateModeless(CWnd* parent)
{
    return Create(IDD, parent);
}

BOOL CNativeEffectParamsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CVstEffect* effect = m_plugin ? m_plugin->GetEffect() : nullptr;
    const struct
    {
        int id;
        std::int32_t opcode;
    } labels[] = {{kPlugin, vl::vst::effGetProductString}, {kManufacturer, vl::vst::effGetVendorString}};
    // The template's own label text stays as a prefix, with the effect's text added after a space.
    // Without an effect the labels remain unchanged.
    for (const auto& label : labels) {
        CString text;
        GetDlgItemText(label.id, text);
        if (effect)
            SetDlgItemText(label.id, CString((text.str() + " " + effect->GetText(label.opcode).str()).c_str()));
    }
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScroll)))
        bar->SetScrollRange(0, 0);
    // The panel takes the template's frame: its place and its id.
    CWnd* frame = GetDlgItem(kPanel);
    CRect place;
    // The frame has to be measured before it is destroyed, and converted because GetWindowRect
    // gives screen coordinates while the panel is placed in client coordinates.
    frame->GetWindowRect(&place);
    ScreenToClient(&place);
    frame->DestroyWindow();
    m_panel.Create(nullptr, "", WS_CHILD | WS_VISIBLE, place, this, kPanel);
    m_panel.Layout();
    return TRUE;
}

void CNativeEffectParamsDialog::OnSize(UINT, int cx, int cy)
{
    CWnd* plugin = GetDlgItem(kPlugin);
    CWnd* bar = GetDlgItem(kScroll);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    // Size messages can arrive before the dialog is set up. The panel is created last in
    // OnInitDialog, so nothing is moved until it exists.
    if (!plugin || !bar || !ok || !cancel || !m_panel.GetSafeHwnd())
        return;
    CRect label, panel, scroll, button;
    plugin->GetWindowRect(&label);
    ScreenToClient(&label);
    m_panel.GetWindowRect(&panel);
    ScreenToClient(&panel);
    bar->GetWindowRect(&scroll);
    ScreenToClient(&scroll);
    ok->GetWindowRect(&button);
    ScreenToClient(&button);
    const int margin = label.left;
    // Two labels share the width with three margins: a width of 400 and a margin of 10 give 185
    // each, at 10 and 205.
    const int half = (cx - 3 * margin) / 2;
    plugin->MoveWindow(margin, label.top, half, label.Height());
    GetDlgItem(kManufacturer)->MoveWindow(2 * margin + half, label.top, half, label.Height());
    const int buttonTop = cy - margin - button.Height();
    // However low the dialog gets, the panel keeps 26 pixels, enough for one row of 24.
    const int panelBottom = std::max(buttonTop - margin, panel.top + 26);
    const int barLeft = cx - margin - scroll.Width();
    // The size message this causes makes the panel run Layout, so the row count and scroll bar
    // follow the new height.
    m_panel.MoveWindow(panel.left, panel.top, std::max(barLeft - panel.left, 1), panelBottom - panel.top);
    bar->MoveWindow(barLeft, panel.top, scroll.Width(), panelBottom - panel.top);
    const int gap = margin;
    const int left = (cx - 2 * button.Width() - gap) / 2;
    ok->MoveWindow(left, buttonTop, button.Width(), button.Height());
    cancel->MoveWindow(left + button.Width() + gap, buttonTop, button.Width(), button.Height());
}

void CNativeEffectParamsDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    const int count = m_plugin && m_plugin->GetEffect() ? m_plugin->GetEffect()->GetParameterCount() : 0;
    const int page = m_panel.GetRowCount();
    int top = m_panel.GetTopIndex();
    switch (nSBCode) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = int(nPos); break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = count - page; break;
    default: return;
    }
    // The inner maximum keeps the upper bound from falling below 0 when all parameters fit, as
    // clamp requires. SetTopIndex leads to Layout, which also moves the thumb, so the bar is not
    // set here.
    m_panel.SetTopIndex(std::clamp(top, 0, std::max(count - page, 0)));
}

void CNativeEffectParamsDialog::Automated(int index, float value)
{
    m_panel.Automated(index, value);
}

LRESULT CNativeEffectParamsDialog::OnAutomated(WPARAM wParam, LPARAM lParam)
{
    // The message carries the float's bit pattern, so it is copied back byte for byte; a numeric
    // cast would turn the bits into an unrelated large number.
    const DWORD bits = DWORD(lParam);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    Automated(int(wParam), value);
    return 0;
}

void CNativeEffectParamsDialog::hideAndNotify()
{
    ShowWindow(SW_HIDE);
    if (m_listener)
        m_listener->OnVstWindowClosed();
}

// The base handler is not called, because it ends a modal dialog and this one is modeless; the
// window stays available to be shown again.
void CNativeEffectParamsDialog::OnOK()
{
    hideAndNotify();
}

void CNativeEffectParamsDialog::OnCancel()
{
    hideAndNotify();
}
