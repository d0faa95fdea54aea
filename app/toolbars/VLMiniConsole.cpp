/*
 * Builds a fixed bar of four transport buttons with a slider below them and links it to the active
 * score document. Clicks are translated into the document's own command ids and handed straight to
 * it, except Record, which calls the document's recording object. In the other direction,
 * UpdateTransportState shows playing and recording as checked buttons, while OnUpdateCmdUI decides
 * which controls are enabled. Create must have succeeded before the state is updated, as buttons 2
 * and 3 are used directly.
 */
#include "app/toolbars/VLMiniConsole.h"

#include "app/DocumentRecording.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/toolbars/ToolBoxContents.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "midi/Midi.h"
#include "platform/docview/View.h"
#include "score/Score.h"

IMPLEMENT_DYNAMIC(CVLMiniConsole, CVLToolBox)

BEGIN_MESSAGE_MAP(CVLMiniConsole, CVLToolBox)
ON_UPDATE_COMMAND_UI_RANGE(CVLMiniConsole::kToBeginning, CVLMiniConsole::kRecord, UpdateTransportCommand)
END_MESSAGE_MAP()

namespace {

CVelmora4Doc* activeScoreDocument()
{
    CVelmora4App* app = GetVelmoraApp();
    CView* view = app ? app->GetActiveAppView() : nullptr;
    return view ? dynamic_cast<CVelmora4Doc*>(view->GetDocument()) : nullptr;
}

} // namespace

BOOL CVLMiniConsole::Create(CWnd* frame, DWORD style, UINT id)
{
    if (!CVLToolBox::Create(frame, style, id))
        return FALSE;
    SetWindowText("Toolbar");
    int i = 0;
    for (const vl::toolbox::ButtonEntry& contents : vl::toolbox::kConsole) {
        // AddButton is given no size, so the bar's button size is set to the entry's own before
        // each call: 31, 29, 29 and 31 wide.
        m_buttonWidth = contents.width;
        m_buttonHeight = contents.height;
        m_buttons[i] = AddButton(contents.command, contents.normal, contents.over, contents.disabled, contents.pressed);
        if (!m_buttons[i++])
            return FALSE;
    }
    auto* slider = new CVLTempoToolBoxSlider(static_cast<int>(kTempo));
    if (!slider->Create(this, kTempo)) {
        // A slider without a window is deleted here, before m_slider or the control list can hold
        // its pointer.
        delete slider;
        return FALSE;
    }
    m_slider = slider;
    appendControl(slider);
    relayout();
    return TRUE;
}

void CVLMiniConsole::Enable(bool enable)
{
    for (CVLToolBoxCtrl* control : Controls())
        if (control->GetSafeHwnd())
            control->EnableWindow(enable);
    m_enabled = enable;
    Invalidate(FALSE);
}

void CVLMiniConsole::OnDocumentHint(CDocument* document, LPARAM hint)
{
    if (hint == CVelmora4Doc::kHintRecordingSetUp)
        UpdateTransportState(document);
}

void CVLMiniConsole::UpdateTransportState(CDocument* document)
{
    auto* doc = dynamic_cast<CVelmora4Doc*>(document);
    if (!doc)
        return;
    // An opened score's song not built yet (it is built when first needed) neither plays nor records: its
    // state is read without building it.
    const CScore* score = doc->GetScore();
    // With a score but no song, Play comes up unchecked and Record shows whether the document has
    // a record target. With neither, both buttons keep their last state.
    const CMidi* song = score && !score->GetPeer() ? nullptr : doc->GetMidi();
    if (!song && !score)
        return;
    // The song's playing state already leaves out a paused run.
    m_buttons[2]->SetChecked(song && song->IsPlaying());
    m_buttons[3]->SetChecked(song ? song->IsRecording() || song->IsRecordArmed() : doc->HasRecordTarget());
    m_buttons[2]->Invalidate(FALSE);
    m_buttons[3]->Invalidate(FALSE);
}

// Record follows the MIDI input alone and not m_enabled; the other three buttons follow m_enabled.
// Without an active score document all four are disabled.
void CVLMiniConsole::UpdateTransportCommand(CCmdUI* pCmdUI)
{
    if (!activeScoreDocument())
        pCmdUI->Enable(FALSE);
    else if (pCmdUI->m_nID == kRecord)
        pCmdUI->Enable(CDocumentRecording::IsMidiInputAvailable());
    else
        pCmdUI->Enable(m_enabled);
}

void CVLMiniConsole::sendToDocument(UINT command)
{
    // Calls the document directly instead of routing through the frame or the view, so the command
    // has run when this returns. Without a score document it is dropped.
    if (CVelmora4Doc* doc = activeScoreDocument())
        doc->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
}

void CVLMiniConsole::OnToBeginning()
{
    sendToDocument(kDocRewind);
}

void CVLMiniConsole::OnStop()
{
    sendToDocument(kDocStop);
}

void CVLMiniConsole::OnPlayPause()
{
    sendToDocument(kDocPlayPause);
}

void CVLMiniConsole::OnRecord()
{
    if (CVelmora4Doc* doc = activeScoreDocument())
        doc->GetRecording().OnRecord();
}

CSize CVLMiniConsole::layout()
{
    // Each position is the one before plus that button's width: 2 + 31 = 33, 33 + 29 = 62, 62 + 29
    // = 91. The last button ends at 122, which with a margin of 2 gives the returned width of 124;
    // the slider starts at 26, below buttons 24 high.
    static constexpr int kX[4] = {2, 33, 62, 91};
    for (int i = 0; i < 4; ++i)
        if (m_buttons[i]) {
            m_buttons[i]->MoveWindow(kX[i], 2, m_buttons[i]->m_nWidth, m_buttons[i]->m_nHeight, FALSE);
            m_buttons[i]->Invalidate(FALSE);
        }
    if (m_slider) {
        m_slider->MoveWindow(2, 26, m_slider->m_nWidth, m_slider->m_nHeight, FALSE);
        m_slider->Invalidate(FALSE);
    }
    return CSize(124, 44);
}

CSize CVLMiniConsole::CalcFixedLayout(BOOL, BOOL)
{
    return layout();
}

CSize CVLMiniConsole::CalcDynamicLayout(int, DWORD)
{
    return layout();
}

void CVLMiniConsole::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    CVLToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = 4;
    for (int i = 0; i < 4; ++i) {
        if (!m_buttons[i])
            continue;
        state.m_pControl = m_buttons[i];
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = static_cast<UINT>(m_buttons[i]->GetCommandId());
        // The console's own message map is asked first, which leads to UpdateTransportCommand; the
        // target is asked only if nothing there answers.
        if (!OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr))
            state.DoUpdate(target, disableIfNoHandler);
    }
    // The slider is no part of the command loop, so it catches up with m_enabled here, and only on
    // a difference, to avoid repainting at each update.
    if (m_slider && (m_slider->IsWindowEnabled() != FALSE) != m_enabled) {
        m_slider->EnableWindow(m_enabled);
        m_slider->Invalidate(TRUE);
    }
}

LRESULT CVLMiniConsole::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The console ignores its slider's scroll messages and notifications; closing and the system menu
    // take their default course.
    if (message == WM_HSCROLL || message == WM_NOTIFY)
        return 0;
    if (message == WM_SYSCOMMAND || message == WM_CLOSE)
        return CWnd::DefWindowProc(message, wParam, lParam);
    return CVLToolBox::WindowProc(message, wParam, lParam);
}
