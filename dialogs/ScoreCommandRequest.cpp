/*
 * Runs each score command's dialog and translates between its members and the plain records of the
 * edit layer. A request fills the dialog from current values, shows it modally and returns an
 * empty optional when it is cancelled, so nothing here changes the score. The formatting and unify
 * answers are read by separate static functions, which need a dialog object but not a shown one.
 * The unify request also writes a program preference, and the unify choice finds its reference
 * system later, through UnifyChoice::at.
 */
#include "dialogs/ScoreCommandRequest.h"

#include "dialogs/FirstPageDlg.h"
#include "dialogs/FormatScoreDlg.h"
#include "dialogs/GotoDlg.h"
#include "dialogs/NewEmfDlg.h"
#include "dialogs/commands/AddEmptyPagesDlg.h"
#include "dialogs/layout/UnifyScoreDlg.h"
#include "dialogs/pages/DialogDocumentPageSetup.h"
#include "host/settings/PropertiesOwner.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"

#include <algorithm>

namespace vl::dialogs {
namespace {

// Program preference: run the unify command after a recognition.
constexpr UINT kPrefLaunchUnify = 530;
// Application preference: lengths in inches (0) or centimetres.
constexpr UINT kPrefUnits = 48;

// Falls back to inches when there is no settings owner or it has no preferences.
bool metricUnits()
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPreferences() && program->GetPrefInt(kPrefUnits) != 0;
}

} // namespace

std::optional<vl::edit::ScoreHeader> ScoreCommandRequest::header(const vl::edit::ScoreHeader& current) const
{
    CFirstPageDlg dlg(m_parent);
    dlg.m_title = current.title;
    dlg.m_composer = current.composer;
    dlg.m_partName = current.partName;
    dlg.m_showTitle = current.showTitle;
    dlg.m_showComposer = current.showComposer;
    dlg.m_titleFont = current.titleStyle.font;
    dlg.m_titleColor = current.titleStyle.colour;
    dlg.m_composerFont = current.composerStyle.font;
    dlg.m_composerColor = current.composerStyle.colour;
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // Starts from a copy of the current header, so anything the dialog does not offer, such as
    // other parts of the two text styles, comes back unchanged.
    vl::edit::ScoreHeader header = current;
    header.title = dlg.m_title;
    header.composer = dlg.m_composer;
    header.partName = dlg.m_partName;
    header.showTitle = dlg.m_showTitle;
    header.showComposer = dlg.m_showComposer;
    header.titleStyle.font = dlg.m_titleFont;
    header.titleStyle.colour = dlg.m_titleColor;
    header.composerStyle.font = dlg.m_composerFont;
    header.composerStyle.colour = dlg.m_composerColor;
    return header;
}

std::optional<GoToChoice> ScoreCommandRequest::goTo(const GoToRange& range) const
{
    CGotoDlg dlg(m_parent);
    dlg.m_lower = range.lower;
    dlg.m_upper = range.upper;
    dlg.m_current = range.current;
    dlg.m_newView = range.offerNewView;
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // The kind is read after the dialog closes and picks the number from the dialog's three: kind
    // 1 returns the page number.
    const int kind = CGotoDlg::GetSharedKind();
    return GoToChoice{kind, dlg.m_current[static_cast<size_t>(kind)], dlg.m_newView != FALSE};
}

// Indices become 1-based numbers: part index 0 and page index 2 start at part 1, page 3. A missing
// system counts as bar 1.
GoToRange ScoreCommandRequest::goToRangeOf(const CScore& score, const CPart& part, const CLayoutLine& line,
                                           int partIndex, int pageIndex)
{
    const CSystemManager& grid = part.GetSystemManager();
    const CSystem* first = grid.GetSystem(0);
    const CSystem* last = grid.GetSystem(grid.GetSystemCount() - 1);
    const CSystem* lineFirst = line.GetFirstSystem();
    GoToRange range;
    range.lower = {1, 1, first ? first->GetBarNumber() : 1};
    // At least one page, so the upper limit is not below the lower one in a score without pages.
    range.upper = {score.GetPartCount(), std::max(score.GetPageCount(), 1), last ? last->GetBarNumber() : 1};
    range.current = {partIndex + 1, pageIndex + 1, lineFirst ? lineFirst->GetBarNumber() : 1};
    return range;
}

std::optional<EmptyPages> ScoreCommandRequest::emptyPages(const EmptyPages& current) const
{
    CAddEmptyPagesDlg dlg(m_parent);
    dlg.m_systems = current.lines;
    dlg.m_measures = current.measures;
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return EmptyPages{dlg.m_systems, dlg.m_measures};
}

std::optional<vl::edit::FormatChoices>
ScoreCommandRequest::formatScore(const vl::edit::FormatStart& start) const
{
    // Read once, so that the dialog and all four converted lengths use the same unit.
    const bool metric = metricUnits();
    CFormatScoreDlg dlg(m_parent);
    dlg.SetUnits(metric);
    dlg.m_measures = start.measuresPerLine;
    dlg.m_indent = CFormatScoreDlg::ToUnit(start.firstIndent, metric);
    dlg.m_betweenSystems = CFormatScoreDlg::ToUnit(start.betweenSystems, metric);
    dlg.m_overStaff = CFormatScoreDlg::ToUnit(start.aboveStaff, metric);
    dlg.m_belowStaff = CFormatScoreDlg::ToUnit(start.belowStaff, metric);
    // The scale is worked out from the content's width and height as given, not from the converted
    // lengths.
    dlg.m_optimalScale = CFormatScoreDlg::OptimalScale(start.contentWidth, start.contentHeight);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return formatChoicesOf(dlg);
}

// Uses the unit stored in the dialog rather than the preference, so the lengths are read back in
// the unit they were shown in.
vl::edit::FormatChoices ScoreCommandRequest::formatChoicesOf(const CFormatScoreDlg& dialog)
{
    vl::edit::FormatChoices choices;
    // True only if all four lengths convert. The chain stops at the first failure, leaving the
    // lengths after it at their defaults, so a caller must check this flag before using any of
    // them.
    choices.lengthsRead =
        CFormatScoreDlg::FromUnit(dialog.m_indent, dialog.m_metric, choices.firstIndent) &&
        CFormatScoreDlg::FromUnit(dialog.m_overStaff, dialog.m_metric, choices.aboveStaff) &&
        CFormatScoreDlg::FromUnit(dialog.m_belowStaff, dialog.m_metric, choices.belowStaff) &&
        CFormatScoreDlg::FromUnit(dialog.m_betweenSystems, dialog.m_metric, choices.betweenSystems);
    choices.setIndents = dialog.m_setIndents != FALSE;
    choices.setSpacing = dialog.m_setSpacing != FALSE;
    // Measures and scale are filled in only when their boxes are ticked; otherwise the defaults of
    // FormatChoices remain.
    if (dialog.m_setMeasures)
        choices.measuresPerLine = dialog.m_measures;
    if (dialog.m_scaleScore)
        choices.scalePercent = CFormatScoreDlg::ScaleToApply(dialog.m_scale);
    choices.respaceAll = dialog.m_punctuation != FALSE;
    return choices;
}

std::optional<PageSetup> ScoreCommandRequest::pageSetup(const CPageTemplateSet& templates, int partCount,
                                                        bool keepWidths) const
{
    CDialogDocumentPageSetup dialog(m_parent);
    dialog.m_set = templates;
    dialog.m_partCount = partCount;
    dialog.m_minimizeReformatting = keepWidths;
    const INT_PTR result = dialog.DoModal();
    // Apply closes the dialog with a result of its own, which counts as an answer like OK; the
    // last field of the record tells the two apart.
    if (result != IDOK && result != CDialogDocumentPageSetup::kApplied)
        return std::nullopt;
    return PageSetup{dialog.m_set, dialog.m_minimizeReformatting != FALSE, dialog.m_allParts != FALSE,
                     result == CDialogDocumentPageSetup::kApplied};
}

std::optional<NewPart> ScoreCommandRequest::newPart(const CScore& score) const
{
    CNewEmfDlg dialog(m_parent);
    // After OK the settings' system type is a table index, no longer a list position.
    if (dialog.RunForNewPart(score) != IDOK)
        return std::nullopt;
    return NewPart{dialog.m_settings, dialog.m_layout, dialog.m_pageSet};
}

std::optional<UnifyChoice> ScoreCommandRequest::unifyScore() const
{
    auto* program = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
    CUnifyScoreDlg dlg(m_parent);
    // The box is the preference inverted: preference on means box clear. Without a settings owner
    // the box starts ticked.
    dlg.m_doNotLaunch = program && program->GetPrefBool(kPrefLaunchUnify) ? FALSE : TRUE;
    // The result is kept rather than returned at once, because the preference below is also stored
    // after Cancel.
    const bool ok = dlg.DoModal() == IDOK;
    if (program)
        program->SetPrefBool(kPrefLaunchUnify, !dlg.m_doNotLaunch);
    return ok ? std::optional<UnifyChoice>(unifyChoiceOf(dlg)) : std::nullopt;
}

// Works on a copy, so one choice can be resolved for several parts, each giving its own reference
// system. With spacing off the reference stays as it was in the choices.
vl::edit::UnifyChoices UnifyChoice::at(const CPart& part, const CLayoutLine* line) const
{
    vl::edit::UnifyChoices found = choices;
    if (spacing)
        found.spacingReference = spacingFromFirstSystem || !line ? part.GetSystemManager().GetSystem(0)
                                                                 : line->GetFirstSystem();
    return found;
}

// Leaves the spacing reference unset, since the dialog knows only which basis was picked; call
// at() with a part before handing the choices on.
UnifyChoice ScoreCommandRequest::unifyChoiceOf(const CUnifyScoreDlg& dialog)
{
    UnifyChoice choice;
    choice.choices.keys = dialog.m_unifyKeys != FALSE;
    choice.choices.keysByFirstMeasure = dialog.m_keyBasis == CUnifyScoreDlg::kKeyFirstMeasure;
    choice.choices.times = dialog.m_unifyTimes != FALSE;
    choice.choices.clefs = dialog.m_unifyClefs != FALSE;
    choice.choices.parseClefChanges = dialog.m_parseChanges != FALSE;
    choice.spacing = dialog.m_unifySpacing != FALSE;
    choice.spacingFromFirstSystem = dialog.m_spacingBasis == CUnifyScoreDlg::kSpacingFirstSystem;
    return choice;
}

} // namespace vl::dialogs
