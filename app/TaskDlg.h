#pragma once
// CTaskDlg, the task window: eight large buttons for the usual first steps (recent score, open, scan,
// recognize, new score, MIDI to score, image editor; MIDI Record is never offered). Hovering a button
// describes it; a click posts its command to the main frame and closes the window. At most one is open;
// opening a document closes it first.

#include "app/TaskButton.h"
#include "platform/dlg/Dialog.h"

#include <array>

class CTaskDlg : public CDialog
{
public:
    static constexpr int kFirstButton = 100, kButtons = 8, kFirstLabel = 2110, kTitle = 2118,
                         kDescription = 1191;
    static constexpr int kRecentButton = 100, kMidiRecordButton = 106;

    explicit CTaskDlg(CWnd* parent = nullptr);
    ~CTaskDlg() override;

    // The open task window, or null.
    static CTaskDlg* Current();
    // The command button `id` posts to the main frame (0: none).
    static UINT CommandOf(int id);
    int GetHoveredButton() const { return m_hovered; }
    CTaskButton& Button(int id) { return m_buttons[static_cast<size_t>(id - kFirstButton)]; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnButton(UINT nID);
    LRESULT OnHover(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void forget();

    std::array<CTaskButton, kButtons> m_buttons;
    int m_hovered = 0;
};

// When the task window is open, closes it without posting anything.
void CloseTaskWindow();
