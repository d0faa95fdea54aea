/*
 * Turns mouse messages on the diagram control into edits of the sheet's chord. The control passes
 * them to onMouse, which finds the string and row under the pointer, applies the current tool and
 * calls changed to repaint and notify the sheet. The tool is one file-wide value, so a choice made
 * on one page holds on the others.
 */
#include "dialogs/chords/GuchTabDlg.h"

#include "dialogs/chords/GuchEditSheet.h"
#include "elements/GuitarChordChunk.h"
#include "platform/wnd/Cursor.h"

#include <algorithm>

namespace {
CGuchTabDlg::Tool g_tool = CGuchTabDlg::kStringTool;
}

CGuchTabDlg::CGuchTabDlg(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

CGuchTabDlg::Tool CGuchTabDlg::GetTool()
{
    return g_tool;
}

void CGuchTabDlg::SetTool(Tool tool)
{
    g_tool = tool;
}

CGuitarChordChunk& CGuchTabDlg::chord() const
{
    // The unchecked cast means a page may only live in a CGuchEditSheet, and must be in it before
    // its dialog is initialised.
    return static_cast<CGuchEditSheet*>(GetSheet())->GetChord();
}

BOOL CGuchTabDlg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_diagram.CreateInPlaceOf(this, IDC_DIAGRAM);
    m_diagram.SetChord(&chord());
    m_diagram.SetMouseListener([this](UINT message, CPoint point) { onMouse(message, point); });
    showTool();
    return TRUE;
}

void CGuchTabDlg::showTool()
{
    // Indexed by Tool, so the order must follow the enum.
    const LPCTSTR pointers[] = {IDC_CROSS, IDC_NO, IDC_SIZEWE};
    m_diagram.SetPointer(LoadCursor(nullptr, pointers[g_tool]));
}

void CGuchTabDlg::changed()
{
    m_diagram.Invalidate(TRUE);
    // Posted, not sent: the sheet handles it after the mouse handler has returned.
    if (CPropertySheet* sheet = GetSheet())
        sheet->PostMessage(kChangedMessage);
}

void CGuchTabDlg::onMouse(UINT message, CPoint point)
{
    CGuitarChordChunk& c = chord();
    int string = 0, row = 0;
    if (!m_diagram.HitTest(point, string, row))
        return;
    switch (message) {
    case WM_LBUTTONDOWN:
        if (g_tool == kMuteTool && row != 0) {
            // A fret row takes a sounding mark: the tool becomes the string marker.
            g_tool = kStringTool;
            showTool();
        }
        if (g_tool == kStringTool) {
            c.SetStringFret(string, row, CGuitarChunkData::kMarkPlayed);
        } else if (g_tool == kMuteTool) {
            c.SetStringFret(string, 0, CGuitarChunkData::kMarkMuted);
        } else {
            // Capture keeps the drag's messages coming to the diagram when the pointer leaves it.
            // With six strings, a press on string 5 starts the barre at 4, leaving one string to
            // its right; max keeps the start from going below 0.
            m_diagram.SetCapture();
            // A barre starts at the last string but one at the most.
            m_barreStart = std::max(0, std::min(string, c.GetChord().GetStringCount() - 2));
            c.SetStringMark(m_barreStart, row);
        }
        changed();
        break;
    case WM_MOUSEMOVE:
        // A start of -1 means no drag is under way; strings left of the start are ignored.
        if (m_barreStart >= 0 && string >= m_barreStart) {
            c.SetBarre(m_barreStart, string);
            changed();
        }
        break;
    case WM_LBUTTONUP:
        if (m_barreStart >= 0) {
            m_barreStart = -1;
            if (CWnd::GetCapture() == &m_diagram)
                ReleaseCapture();
            // A barre without an end is no barre.
            c.ClearEntryMarks();
            changed();
        }
        break;
    case WM_RBUTTONDOWN:
        c.ClearString(string);
        changed();
        break;
    default:
        break;
    }
}
