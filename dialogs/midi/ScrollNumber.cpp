/*
 * Keeps one number in step between an edit and a scroll bar. Scrolling and leaving the edit both
 * end in show, the one place that sets m_value and writes it to both controls. Typed text
 * therefore counts only once OnKillFocus has read it. Init has to run first, as it gives the bar
 * its range and the number its first value.
 */
#include "dialogs/midi/ScrollNumber.h"

#include "platform/dlg/ScrollBar.h"
#include "platform/msg/Messages.h"
#include "platform/dlg/Dialog.h"

#include <algorithm>
#include <string>

namespace {

// Typed numbers stop growing here: nothing the program takes is near it.
constexpr long long kLargest = 1000000;

} // namespace

CScrollNumber::CScrollNumber(int editId, int barId, int low, int high)
    : m_guard(editId, CEditGuard::IsPositive), m_bar(barId), m_low(low), m_high(high)
{
}

void CScrollNumber::Init(CDialog& dialog, int value)
{
    // A starting value above the range raises the upper end, so the bar can show it.
    m_high = std::max(m_high, value);
    if (auto* bar = static_cast<CScrollBar*>(dialog.GetDlgItem(m_bar)))
        bar->SetScrollRange(m_low, m_high);
    show(dialog, value);
}

bool CScrollNumber::IsBar(CDialog& dialog, const CScrollBar* bar) const
{
    return bar && static_cast<const CWnd*>(bar) == dialog.GetDlgItem(m_bar);
}

void CScrollNumber::OnScroll(CDialog& dialog, UINT code, UINT position)
{
    int value = m_value;
    switch (code) {
    case SB_LINELEFT: value -= 1; break;
    case SB_LINERIGHT: value += 1; break;
    case SB_PAGELEFT: value -= 10; break;
    case SB_PAGERIGHT: value += 10; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: value = static_cast<int>(position); break;
    default: return;
    }
    show(dialog, std::clamp(value, m_low, m_high));
}

void CScrollNumber::OnKillFocus(CDialog& dialog)
{
    long long typed = 0;
    // Builds the number digit by digit and relies on the guard having let only digits through:
    // "250" gives 2, 25, 250. Capping at every digit keeps a very long entry from overflowing, and
    // an empty edit ends up as 1.
    for (char c : m_guard.GetText().str())
        typed = std::min(typed * 10 + (c - '0'), kLargest);
    const int value = static_cast<int>(std::max(typed, 1LL));
    // The range only ever grows: typing 250 on a bar of 0 to 200 makes it 0 to 250, and it stays
    // so for later scrolling.
    if (value > m_high || value < m_low) {
        m_high = std::max(m_high, value);
        m_low = std::min(m_low, value);
        if (auto* bar = static_cast<CScrollBar*>(dialog.GetDlgItem(m_bar)))
            bar->SetScrollRange(m_low, m_high);
    }
    show(dialog, value);
}

void CScrollNumber::show(CDialog& dialog, int value)
{
    // A value of 0 means nothing to scale by or play at.
    m_value = std::max(value, 1);
    if (auto* bar = static_cast<CScrollBar*>(dialog.GetDlgItem(m_bar)))
        bar->SetScrollPos(m_value);
    m_guard.SetText(dialog, CString(std::to_string(m_value).c_str()));
}
