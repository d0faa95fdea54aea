#pragma once
// What the console kit's tests share: a top-level window that records the scroll messages, commands and
// follow-the-active-document requests its controls send it.

#include "midiedit/console/MCComboBox.h"
#include "platform/res/Resources.h"
#include "platform/wnd/Wnd.h"

#include <string>
#include <utility>
#include <vector>

namespace vl::test {

class KitRecorder : public CWnd
{
public:
    std::vector<std::pair<UINT, UINT>> scrolls;  // code, position word
    std::vector<std::pair<UINT, UINT>> commands; // control id, notification
    std::vector<BOOL> follow;

    KitRecorder() { Create(nullptr, "kit", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
    ~KitRecorder() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL || message == WM_VSCROLL) {
            scrolls.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        if (message == WM_COMMAND) {
            commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        if (message == CMCComboBox::kFollowActiveMessage) {
            follow.push_back(static_cast<BOOL>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A dialog template with one control, for tests that take a control over from a dialog.
inline vl::DialogTemplate oneControlDialog(UINT id, const char* className, DWORD style, const CRect& rect,
                                           std::vector<std::string> items = {})
{
    vl::DialogTemplate t;
    t.caption = "kit";
    t.size = CSize(200, 100);
    vl::DialogControlTemplate control;
    control.id = id;
    control.className = className;
    control.style = style;
    control.hasRect = true;
    control.rect = rect;
    control.items = std::move(items);
    t.controls.push_back(control);
    return t;
}

} // namespace vl::test
