// The score view's commands that run a dialog over the whole score or part: the header, go to, empty
// pages at the end, the format job and the unify job. Each changes the score in one undo step; Cancel
// changes nothing.

#include "view/ScoreCursor.h"

#include "app/JobProgressDlg.h"
#include "app/Velmora4Doc.h"
#include "dialogs/FirstPageDlg.h"
#include "dialogs/FormatScoreDlg.h"
#include "dialogs/GotoDlg.h"
#include "dialogs/commands/AddEmptyPagesDlg.h"
#include "dialogs/layout/UnifyScoreDlg.h"
#include "edit/PartCommands.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/FrameWnd.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

#include <algorithm>

namespace {

// Program preference: run the unify command after a recognition.
constexpr UINT kPrefLaunchUnify = 530;
// Application preference: lengths in inches (0) or centimetres.
constexpr UINT kPrefUnits = 48;

bool metricUnits()
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPreferences() && program->GetPrefInt(kPrefUnits) != 0;
}

// A cursor job that reads its choices from a dialog, run by RunBusyJob.
template <typename Dialog> struct DialogJob
{
    CScoreCursor* cursor;
    const Dialog* dialog;
};

template <typename Dialog, void (CScoreCursor::*Job)(IProgressSink*, const Dialog&)>
int runDialogJob(CJobProgressDlg* progress, void* argument)
{
    const auto* job = static_cast<DialogJob<Dialog>*>(argument);
    (job->cursor->*Job)(progress, *job->dialog);
    return 0;
}

} // namespace

void CScoreCursor::EditScoreHeader()
{
    ResetPosition();
    if (!m_part || !m_score || !m_transaction)
        return;
    vl::edit::ScoreHeader header = vl::edit::headerOf(*m_score, *m_part);
    CFirstPageDlg dlg(m_view);
    dlg.m_title = header.title;
    dlg.m_composer = header.composer;
    dlg.m_partName = header.partName;
    dlg.m_showTitle = header.showTitle;
    dlg.m_showComposer = header.showComposer;
    dlg.m_titleFont = header.titleStyle.font;
    dlg.m_titleColor = header.titleStyle.colour;
    dlg.m_composerFont = header.composerStyle.font;
    dlg.m_composerColor = header.composerStyle.colour;
    if (dlg.DoModal() == IDOK) {
        header.title = dlg.m_title;
        header.composer = dlg.m_composer;
        header.partName = dlg.m_partName;
        header.showTitle = dlg.m_showTitle;
        header.showComposer = dlg.m_showComposer;
        header.titleStyle.font = dlg.m_titleFont;
        header.titleStyle.colour = dlg.m_titleColor;
        header.composerStyle.font = dlg.m_composerFont;
        header.composerStyle.colour = dlg.m_composerColor;
        vl::edit::changeHeader(editContext(), *m_part, header);
        if (m_view)
            m_view->RemeasureTexts();
    }
    SyncWithScore();
}

void CScoreCursor::RunGoToDialog()
{
    if (!ResetPosition() || !m_part || !m_page || !m_line)
        return;
    const CSystemManager& grid = m_part->GetSystemManager();
    const CSystem* first = grid.GetSystem(0);
    const CSystem* last = grid.GetSystem(grid.GetSystemCount() - 1);
    const CSystem* lineFirst = m_line->GetFirstSystem();
    CGotoDlg dlg(m_view);
    dlg.m_lower = {1, 1, first ? first->GetBarNumber() : 1};
    dlg.m_upper = {GetPartCount(), std::max(m_score->GetPageCount(), 1),
                   last ? last->GetBarNumber() : 1};
    dlg.m_current = {m_partIndex + 1, m_pageIndex + 1, lineFirst ? lineFirst->GetBarNumber() : 1};
    // A new window needs the document's template to make its frame.
    CDocument* document = m_view ? m_view->GetDocument() : nullptr;
    CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    dlg.m_newView = docTemplate != nullptr;
    if (dlg.DoModal() != IDOK)
        return;
    const int kind = CGotoDlg::GetSharedKind();
    const int number = dlg.m_current[static_cast<size_t>(kind)];
    CScoreCursor* target = this;
    if (dlg.m_newView && docTemplate) {
        CFrameWnd* frame = docTemplate->CreateNewFrame(document, m_view->GetParentFrame());
        if (frame) {
            docTemplate->InitialUpdateFrame(frame, document, TRUE);
            if (auto* view = dynamic_cast<CVelmora4View*>(frame->GetActiveView()))
                target = view->GetCursor();
        }
    }
    if (target)
        target->GoTo(kind, number);
}

void CScoreCursor::AddEmptyPages()
{
    if (!ResetPosition() || !m_part || !m_page || !m_line || !m_transaction)
        return;
    CAddEmptyPagesDlg dlg(m_view);
    dlg.m_systems = m_page->GetLineCount();
    dlg.m_measures = m_line->GetSystemCount();
    if (dlg.DoModal() != IDOK)
        return;
    vl::edit::addEmptyPages(editContext(), *m_part, dlg.m_systems, dlg.m_measures);
    SyncWithScore();
}

void CScoreCursor::RunFormatScore()
{
    if (!ResetPosition() || !m_part || !m_line || !m_row || !m_transaction)
        return;
    const bool metric = metricUnits();
    CFormatScoreDlg dlg(m_view);
    dlg.SetUnits(metric);
    dlg.m_measures = m_line->GetSystemCount();
    const CLayoutPage* firstPage = m_part->GetFirstPage();
    const CLayoutLine* firstLine = firstPage && firstPage->GetLineCount() > 0 ? firstPage->GetLine(0) : nullptr;
    dlg.m_indent = CFormatScoreDlg::ToUnit(firstLine ? firstLine->GetLeftIndent() : 0, metric);
    dlg.m_betweenSystems = CFormatScoreDlg::ToUnit(m_line->GetTopSpace(), metric);
    dlg.m_overStaff = CFormatScoreDlg::ToUnit(m_row->GetSpaceAbove(), metric);
    dlg.m_belowStaff = CFormatScoreDlg::ToUnit(m_row->GetSpaceBelow(), metric);
    std::int32_t width = 0, height = 0;
    for (int p = 0; p < m_score->GetPageCount(); ++p)
        if (const CLayoutPage* page = m_score->GetPage(p)) {
            width = std::max(width, page->GetContentWidth());
            height = std::max(height, page->GetContentHeight());
        }
    dlg.m_optimalScale = CFormatScoreDlg::OptimalScale(width, height);
    if (dlg.DoModal() != IDOK)
        return;
    DialogJob<CFormatScoreDlg> job{this, &dlg};
    RunBusyJob(&runDialogJob<CFormatScoreDlg, &CScoreCursor::FormatScoreJob>, &job);
    SyncWithScore();
}

void CScoreCursor::FormatScoreJob(IProgressSink* progress, const CFormatScoreDlg& dialog)
{
    if (!m_part || !m_transaction)
        return;
    vl::edit::FormatChoices choices;
    choices.lengthsRead =
        CFormatScoreDlg::FromUnit(dialog.m_indent, dialog.m_metric, choices.firstIndent) &&
        CFormatScoreDlg::FromUnit(dialog.m_overStaff, dialog.m_metric, choices.aboveStaff) &&
        CFormatScoreDlg::FromUnit(dialog.m_belowStaff, dialog.m_metric, choices.belowStaff) &&
        CFormatScoreDlg::FromUnit(dialog.m_betweenSystems, dialog.m_metric, choices.betweenSystems);
    choices.setIndents = dialog.m_setIndents != FALSE;
    choices.setSpacing = dialog.m_setSpacing != FALSE;
    if (dialog.m_setMeasures)
        choices.measuresPerLine = dialog.m_measures;
    if (dialog.m_scaleScore)
        choices.scalePercent = CFormatScoreDlg::ScaleToApply(dialog.m_scale);
    choices.respaceAll = dialog.m_punctuation != FALSE;
    vl::edit::formatScore(editContext(), *m_part, choices, progress);
}

void CScoreCursor::RunUnifyScore()
{
    if (!ResetPosition() || !m_part || !m_transaction)
        return;
    auto* program = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
    CUnifyScoreDlg dlg(m_view);
    dlg.m_doNotLaunch = program && program->GetPrefBool(kPrefLaunchUnify) ? FALSE : TRUE;
    const bool ok = dlg.DoModal() == IDOK;
    if (program)
        program->SetPrefBool(kPrefLaunchUnify, !dlg.m_doNotLaunch);
    if (!ok)
        return;
    DialogJob<CUnifyScoreDlg> job{this, &dlg};
    RunBusyJob(&runDialogJob<CUnifyScoreDlg, &CScoreCursor::UnifyScoreJob>, &job);
    SyncWithScore();
}

void CScoreCursor::UnifyScoreJob(IProgressSink* progress, const CUnifyScoreDlg& dialog)
{
    if (!m_part || !m_transaction)
        return;
    vl::edit::UnifyChoices choices;
    choices.keys = dialog.m_unifyKeys != FALSE;
    choices.keysByFirstMeasure = dialog.m_keyBasis == CUnifyScoreDlg::kKeyFirstMeasure;
    choices.times = dialog.m_unifyTimes != FALSE;
    choices.clefs = dialog.m_unifyClefs != FALSE;
    choices.parseClefChanges = dialog.m_parseChanges != FALSE;
    if (dialog.m_unifySpacing)
        choices.spacingReference = dialog.m_spacingBasis == CUnifyScoreDlg::kSpacingFirstSystem || !m_line
                                       ? m_part->GetSystemManager().GetSystem(0)
                                       : m_line->GetFirstSystem();
    vl::edit::unifyScore(editContext(), *m_part, choices, progress);
}
