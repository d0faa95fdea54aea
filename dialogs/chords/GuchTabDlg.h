#pragma once
// CGuchTabDlg: the base of the chord editor's pages. It shows the editor's current chord in a diagram
// control and lets the mouse draw on it with the editing tool that all pages share: string marks,
// mute marks and barres (dragged from a string to the right). Every change repaints the diagram and
// tells the sheet.

#include "dialogs/chords/GuchCtrl.h"
#include "platform/dlg/PropertySheet.h"

class CGuitarChordChunk;

class CGuchTabDlg : public CPropertyPage
{
public:
    enum Tool { kStringTool = 0, kMuteTool = 1, kBarreTool = 2 };
    enum : int { IDC_DIAGRAM = 1022 };
    // Posted to the sheet after every change on a page.
    static constexpr UINT kChangedMessage = WM_APP + 0x210;

    explicit CGuchTabDlg(UINT nIDTemplate);

    // The tool lasts while the program runs and starts as the string marker.
    static Tool GetTool();
    static void SetTool(Tool tool);

    CGuchCtrl& GetDiagram() { return m_diagram; }
    int GetBarreStart() const { return m_barreStart; }

protected:
    BOOL OnInitDialog() override;
    // The sheet's chord.
    CGuitarChordChunk& chord() const;
    // Repaints the diagram and posts kChangedMessage to the sheet.
    void changed();
    // The page shows the tool (pressed buttons); the base sets the diagram's pointer.
    virtual void showTool();

private:
    void onMouse(UINT message, CPoint point);

    CGuchCtrl m_diagram;
    int m_barreStart = -1;
};
