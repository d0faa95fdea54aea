#pragma once
// CVLMiniConsole: the playback mini console, a fixed tool box with the transport buttons (to beginning,
// stop, play/pause, record) and the spring-loaded tempo slider. Its transport commands go to the active
// score document.

#include "app/toolbars/VLToolBox.h"

class CDocument;
class CVLToolBoxBtn;
class CVLTempoToolBoxSlider;

class CVLMiniConsole : public CVLToolBox
{
    DECLARE_DYNAMIC(CVLMiniConsole)
public:
    static constexpr UINT kToBeginning = 1171, kStop = 1172, kPlayPause = 1173, kRecord = 1174, kTempo = 1175;
    // The score document's transport commands that the console's buttons stand for; Record arms the
    // document's recording set-up.
    static constexpr UINT kDocRewind = 32871, kDocStop = 32870, kDocPlayPause = 32869;

    BOOL Create(CWnd* frame, DWORD style, UINT id) override;
    void Enable(bool enable);
    bool IsEnabled() const { return m_enabled; }
    void OnDocumentHint(CDocument* document, LPARAM hint);
    void UpdateTransportState(CDocument* document);
    void UpdateTransportCommand(CCmdUI* pCmdUI);

    // The frame hands the posted transport commands here.
    void OnToBeginning();
    void OnStop();
    void OnPlayPause();
    void OnRecord();

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;

    CVLToolBoxBtn* GetButton(int index) const { return m_buttons[index]; }
    CVLTempoToolBoxSlider* GetSlider() const { return m_slider; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    CSize layout();
    void sendToDocument(UINT command);

    CVLToolBoxBtn* m_buttons[4] = {};
    CVLTempoToolBoxSlider* m_slider = nullptr;
    bool m_enabled = false;
};
