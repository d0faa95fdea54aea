// The score view's display and settings commands: page view modes, part names, lyrics, the active staff,
// error measures, "Play as written", the document's preferences, stepping through pages, the voice
// visibility switch and the velocity and tempo commands. Settings commands read and write the document's
// settings (the active staff is a program setting); each ends by updating every view of the document.

#include "view/Velmora4View.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "dialogs/DialogPropertiesManager.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/msg/CmdUI.h"
#include "score/Score.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"
#include "view/ZoomWnd.h"

#include <array>

namespace {

using namespace vl::viewcmd;

// The score's page view mode of each command 902..905.
constexpr std::array<std::uint32_t, 4> kPageViewModes = {3, 2, 0, 1};
constexpr std::uint32_t kLongViewMode = 3;
// The part-name value of each command 63580..63585: the menu lists "1st System Abbreviations" last.
constexpr std::array<int, 6> kPartNameValues = {0, 1, 2, 4, 5, 3};
constexpr int kDefaultPartNames = 3;
// The preferences dialog over a document's settings (0 is the program's).
constexpr BYTE kDocumentPreferencesMode = 1;

std::uint32_t pageViewModeOf(UINT id)
{
    return kPageViewModes[id - kLongView];
}

int partNameValueOf(UINT id)
{
    return kPartNameValues[id - kFirstPartNames];
}

// The program's settings are registered read-only for the model; the view's commands change them.
IPropertiesOwner* programSettings()
{
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

} // namespace

CVelmora4View* CVelmora4View::GetScorePane()
{
    if (IsImagePane())
        if (CVelmora4View* companion = GetCompanionPane())
            return companion;
    return this;
}

void CVelmora4View::OnPageViewMode(UINT id)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score)
        return;
    const std::uint32_t mode = pageViewModeOf(id);
    score->SetPageViewMode(mode);
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetStatusBar().GetSafeHwnd()) {
        frame->GetStatusBar().m_currentLayout = static_cast<int>(mode);
        frame->GetStatusBar().UpdateButtonStates();
    }
    if (mode != kLongViewMode)
        HideAutoShownScanView();
    Invalidate(TRUE);
    // The long view cannot line the page images up beside it: the Scan View takes the split's place.
    if (mode == kLongViewMode && m_paneCount == 2 && !CZoomWnd::Instance().IsVisible()) {
        m_scanViewAutoShown = true;
        if (CVelmora4View* companion = GetCompanionPane())
            companion->m_scanViewAutoShown = true;
        // Showing it removes the image pane, which may be this view.
        OnScanViewCommand(CZoomWnd::kShowCommand);
        doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
        return;
    }
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdatePageViewMode(CCmdUI* ui)
{
    const CVelmora4Doc* doc = GetDocument();
    const CScore* score = doc ? doc->GetScore() : nullptr;
    const bool current = score && score->GetPageViewMode() == pageViewModeOf(ui->m_nID);
    ui->Enable(TRUE);
    if (pageViewModeOf(ui->m_nID) == kLongViewMode)
        ui->SetCheck(current);
    else
        ui->SetRadio(current);
}

void CVelmora4View::OnPartNames(UINT id)
{
    if (CVelmora4Doc* doc = GetDocument()) {
        doc->SetPrefInt(kSettingPartNames, partNameValueOf(id));
        UpdateAllDocumentViews();
    }
}

void CVelmora4View::OnUpdatePartNames(CCmdUI* ui)
{
    const CVelmora4Doc* doc = GetDocument();
    const int value = doc ? doc->GetPrefInt(kSettingPartNames) : kDefaultPartNames;
    ui->SetRadio(value == partNameValueOf(ui->m_nID));
}

void CVelmora4View::OnLyricDisplay(UINT id)
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc)
        return;
    doc->SetPrefInt(kSettingLyrics, static_cast<int>(id - kShowLyrics));
    // Hidden lyrics take no room: the lines are laid out again.
    if (CScore* score = doc->GetScore())
        score->Repaginate(nullptr);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdateLyricDisplay(CCmdUI* ui)
{
    const CVelmora4Doc* doc = GetDocument();
    ui->SetRadio(doc && doc->GetPrefInt(kSettingLyrics) == static_cast<int>(ui->m_nID - kShowLyrics));
}

void CVelmora4View::OnShowActiveStaff()
{
    if (IPropertiesOwner* program = programSettings()) {
        program->SetPrefBool(CScoreCursor::kPrefShowActiveStaff,
                             !program->GetPrefBool(CScoreCursor::kPrefShowActiveStaff));
        UpdateAllDocumentViews();
    }
}

void CVelmora4View::OnUpdateShowActiveStaff(CCmdUI* ui)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    ui->SetCheck(program && program->GetPrefBool(CScoreCursor::kPrefShowActiveStaff));
}

void CVelmora4View::OnShowErrorMeasures()
{
    if (CVelmora4Doc* doc = GetDocument()) {
        doc->SetPrefBool(kSettingErrorMeasures, !doc->GetPrefBool(kSettingErrorMeasures));
        UpdateAllDocumentViews();
    }
}

void CVelmora4View::OnUpdateShowErrorMeasures(CCmdUI* ui)
{
    const CVelmora4Doc* doc = GetDocument();
    ui->SetCheck(doc && doc->GetPrefBool(kSettingErrorMeasures));
}

void CVelmora4View::OnPlayAsWritten()
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score)
        return;
    // Any value but 1 (an old file's, say) counts as locked to the time signature.
    doc->SetPrefInt(kSettingPlayAsWritten, doc->GetPrefInt(kSettingPlayAsWritten) == 1 ? 0 : 1);
    score->RefreshPlaybackLengthFlags();
    score->ComputeEventTimes();
    if (m_cursor)
        m_cursor->SyncWithScore();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnUpdatePlayAsWritten(CCmdUI* ui)
{
    const CVelmora4Doc* doc = GetDocument();
    ui->SetCheck(doc && doc->GetPrefInt(kSettingPlayAsWritten) == 1);
}

void CVelmora4View::OnDocumentPreferences()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc)
        return;
    CDialogPropertiesManager::ShowPreferencesDialog(*doc, this, kDocumentPreferencesMode, -1);
    // Whatever the dialog committed (its Apply too) shows: the pages and the bar numbers follow it.
    if (m_cursor)
        m_cursor->SyncWithScore();
    if (CScore* score = doc->GetScore())
        score->RenumberMeasures();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnPageStep(UINT id)
{
    if (!m_cursor)
        return;
    if (id == kNextPage)
        m_cursor->NextPage();
    else
        m_cursor->PreviousPage();
    UpdateAllDocumentViews();
    // The page's origin comes into view, vertically first; the other pane of a pair goes along.
    const CRect page = m_cursor->GetCurrentPageRect();
    CVelmora4View* companion = GetCompanionPane();
    for (CVelmora4View* pane : {this, companion}) {
        pane->SetScrollPositionPixels(SB_VERT, SB_THUMBPOSITION, page.top);
        pane->SetScrollPositionPixels(SB_HORZ, SB_THUMBPOSITION, page.left);
        if (companion == this)
            break;
    }
}

void CVelmora4View::OnUpdatePageStep(CCmdUI* ui)
{
    if (!m_cursor) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(ui->m_nID == kNextPage ? !m_cursor->IsLastPage() : m_cursor->GetPageIndex() > 0);
}

void CVelmora4View::OnVoiceVisibility()
{
    OnColourModeCommand(GetVoiceColourMode() == 0 ? kBlackVoices + 1 : kBlackVoices);
}

// The score's "Change velocity" step: every note back to its default velocity.
void CVelmora4View::OnResetVelocity()
{
    CVelmora4Doc* doc = GetDocument();
    if (doc && doc->GetScore() && doc->GetScore()->ResetVelocity(doc->GetTransaction()))
        UpdateAllDocumentViews();
}

// "Normalize Velocity" 20% .. 80%: every measure spreads its velocities by the factor.
void CVelmora4View::OnNormalizeVelocity(UINT id)
{
    const double factor = static_cast<double>(id - kFirstNormalizeVelocity + 1) * 0.2;
    CVelmora4Doc* doc = GetDocument();
    if (doc && doc->GetScore() && doc->GetScore()->ChangeVelocity(doc->GetTransaction(), factor))
        UpdateAllDocumentViews();
}

// "Normalize Tempo" 20% .. 80%: the tempo marks of every measure move toward their middle by the factor.
void CVelmora4View::OnNormalizeTempo(UINT id)
{
    if (m_cursor)
        m_cursor->NormalizeTempo(static_cast<double>(id - kFirstNormalizeTempo + 1) * 0.2);
}
