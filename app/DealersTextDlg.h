#pragma once
// CDealersTextDlg: the text of the dealer list, a child dialog taller than the window that shows it;
// its web and mail addresses are links.

#include "app/LinkStatic.h"
#include "platform/dlg/Dialog.h"

#include <array>

class CDealersTextDlg : public CDialog
{
public:
    // Link ids: 2000-2021, then 2030-2049.
    static constexpr int kLinks = 42;
    static constexpr int LinkId(int index) { return index < 22 ? 2000 + index : 2030 + index - 22; }

    CDealersTextDlg() = default;
    BOOL Create(CWnd* parent);
    CLinkStatic& Link(int index) { return m_links[static_cast<size_t>(index)]; }

protected:
    BOOL OnInitDialog() override;

private:
    std::array<CLinkStatic, kLinks> m_links;
};
