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
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/FrameWnd.h"
#include "score/Part.h"
#include "score/PartUnify.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/records/ETextStyleMgr.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <climits>

namespace {

constexpr UINT IDS_CHANGE_HEADER = 44103, IDS_ADD_EMPTY_PAGES = 44165, IDS_FORMAT_SCORE = 44166,
               IDS_UNIFY_SCORE = 44157;
// Program preference: run the unify command after a recognition.
constexpr UINT kPrefLaunchUnify = 530;
constexpr int kTitleStyle = 2, kComposerStyle = 3;
constexpr int kTitleShownParam = 0, kComposerShownParam = 1;
// Application preference: lengths in inches (0) or centimetres.
constexpr UINT kPrefUnits = 48;

bool metricUnits()
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPreferences() && program->GetPrefInt(kPrefUnits) != 0;
}

// The score's styles with the standard ones filling the places up to the composer's, so that a score
// with fewer styles still has a title and a composer font to show and to change.
CETextStyleMgr headerStyles(const CScore& score)
{
    CETextStyleMgr styles = score.GetTextStyles();
    const CETextStyleMgr standard;
    while (styles.GetCount() <= kComposerStyle)
        styles.Add(standard.GetAt(styles.GetCount()));
    return styles;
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

void step(IProgressSink* progress)
{
    if (progress)
        progress->Step(1);
}

} // namespace

void CScoreCursor::EditScoreHeader()
{
    ResetPosition();
    if (!m_part || !m_score || !m_transaction)
        return;
    CETextStyleMgr styles = headerStyles(*m_score);
    CFirstPageDlg dlg(m_view);
    dlg.m_title = m_score->GetTitle();
    dlg.m_composer = m_score->GetComposer();
    dlg.m_partName = m_part->GetName();
    dlg.m_showTitle = m_part->GetParam(kTitleShownParam) != 0;
    dlg.m_showComposer = m_part->GetParam(kComposerShownParam) != 0;
    dlg.m_titleFont = styles.GetAt(kTitleStyle).font;
    dlg.m_titleColor = styles.GetAt(kTitleStyle).colour;
    dlg.m_composerFont = styles.GetAt(kComposerStyle).font;
    dlg.m_composerColor = styles.GetAt(kComposerStyle).colour;
    if (dlg.DoModal() == IDOK) {
        beginStep(IDS_CHANGE_HEADER);
        m_score->ChangeTitleComposer(*m_transaction, dlg.m_title, dlg.m_composer);
        m_part->ChangeName(*m_transaction, dlg.m_partName);
        m_part->ChangeParam(*m_transaction, kComposerShownParam, dlg.m_showComposer ? 1 : 0);
        m_part->ChangeParam(*m_transaction, kTitleShownParam, dlg.m_showTitle ? 1 : 0);
        styles.GetAt(kTitleStyle).font = dlg.m_titleFont;
        styles.GetAt(kTitleStyle).colour = dlg.m_titleColor;
        styles.GetAt(kComposerStyle).font = dlg.m_composerFont;
        styles.GetAt(kComposerStyle).colour = dlg.m_composerColor;
        if (!(styles == m_score->GetTextStyles()))
            m_score->ChangeTextStyles(*m_transaction, styles);
        if (m_view)
            m_view->RemeasureTexts();
        endStep();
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
    beginStep(IDS_ADD_EMPTY_PAGES);
    m_part->AppendLines(*m_transaction, dlg.m_systems, dlg.m_measures);
    endStep();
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
    if (progress)
        progress->BeginStage(5);
    beginStep(IDS_FORMAT_SCORE);
    std::int32_t indent = 0, above = 0, below = 0, between = 0;
    const bool lengthsRead = CFormatScoreDlg::FromUnit(dialog.m_indent, dialog.m_metric, indent) &&
                             CFormatScoreDlg::FromUnit(dialog.m_overStaff, dialog.m_metric, above) &&
                             CFormatScoreDlg::FromUnit(dialog.m_belowStaff, dialog.m_metric, below) &&
                             CFormatScoreDlg::FromUnit(dialog.m_betweenSystems, dialog.m_metric, between);
    if (dialog.m_setIndents && lengthsRead)
        m_part->ResetSystemParams(*m_transaction, indent);
    step(progress);
    if (dialog.m_setMeasures)
        m_part->SetMeasuresPerLine(*m_transaction, 0, INT_MAX, dialog.m_measures);
    step(progress);
    if (dialog.m_setSpacing && lengthsRead)
        m_part->ApplySpacingToAll(*m_transaction, between, above, below);
    step(progress);
    // The whole score: its own text styles with the layout of every part.
    if (dialog.m_scaleScore)
        m_score->ScaleTextStyles(*m_transaction, CFormatScoreDlg::ScaleToApply(dialog.m_scale));
    step(progress);
    // Punctuation: every system of the part spaced afresh from its notes.
    if (dialog.m_punctuation) {
        CSystemManager& grid = m_part->GetSystemManager();
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            if (CSystem* system = grid.GetSystem(y))
                system->Respace(m_transaction);
    }
    if (m_score->GetParam(0) != 0)
        m_score->ChangeParam(*m_transaction, 0, 0);
    step(progress);
    endStep();
    if (progress)
        progress->EndStage();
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
    if (progress)
        progress->BeginStage(6);
    beginStep(IDS_UNIFY_SCORE);
    vl::unify::RemoveRedundantKeySignatures(*m_part, *m_transaction);
    step(progress);
    vl::unify::RemoveRedundantClefs(*m_part, *m_transaction);
    step(progress);
    if (dialog.m_unifyKeys) {
        if (dialog.m_keyBasis == CUnifyScoreDlg::kKeyFirstMeasure)
            vl::unify::KeySignaturesByFirstMeasure(*m_part, *m_transaction);
        else
            vl::unify::KeySignaturesByTopStaff(*m_part, *m_transaction);
    }
    step(progress);
    if (dialog.m_unifyTimes)
        vl::unify::TimeSignatures(*m_part, *m_transaction);
    step(progress);
    if (dialog.m_unifyClefs)
        vl::unify::Clefs(*m_part, *m_transaction, dialog.m_parseChanges != FALSE);
    step(progress);
    const CSystem* reference = dialog.m_spacingBasis == CUnifyScoreDlg::kSpacingFirstSystem || !m_line
                                   ? m_part->GetSystemManager().GetSystem(0)
                                   : m_line->GetFirstSystem();
    if (dialog.m_unifySpacing && reference)
        vl::unify::Spacing(*m_part, *m_transaction, *reference);
    step(progress);
    if (progress)
        progress->EndStage();
    endStep();
}
