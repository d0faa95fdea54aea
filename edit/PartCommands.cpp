/*
 * Reads and changes the settings of a whole part and its score. The header is read by headerOf and
 * written by changeHeader, which both go through headerStyles so that the same style places exist
 * on either side. Without a transaction the header, empty page, format and unify commands do
 * nothing, while setDrumTrack writes straight to the score. The longer jobs report to an optional
 * progress sink, and the number of steps they make themselves must match the count given to
 * BeginStage. Formatting and page templates finish by clearing the scanned-layout flag inside
 * their own step.
 */
#include "edit/PartCommands.h"

#include "elements/OpScore.h"
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "score/Part.h"
#include "score/PartUnify.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <climits>

namespace vl::edit {

namespace {

constexpr UINT IDS_CHANGE_HEADER = 44103, IDS_ADD_EMPTY_PAGES = 44165, IDS_FORMAT_SCORE = 44166,
               IDS_UNIFY_SCORE = 44157, IDS_PAGE_SETTINGS = 44135, IDS_CHANGE_DRUM_TRACK = 44156;
constexpr int kHeaderTitleStyle = 2, kHeaderComposerStyle = 3;
constexpr int kHeaderTitleShownParam = 0, kHeaderComposerShownParam = 1;

// Called after each stage of a job even when its choice is off, so the progress count stays right.
// A null sink is allowed.
void partStep(IProgressSink* progress)
{
    if (progress)
        progress->Step(1);
}

} // namespace

CETextStyleMgr headerStyles(const CScore& score)
{
    CETextStyleMgr styles = score.GetTextStyles();
    const CETextStyleMgr standard;
    // The count before each Add is the index of the place to fill. A score with two styles gets
    // standard styles 2 and 3 and the loop stops at a count of four; a score with four or more is
    // returned unchanged. Only the local copy grows.
    while (styles.GetCount() <= kHeaderComposerStyle)
        styles.Add(standard.GetAt(styles.GetCount()));
    return styles;
}

ScoreHeader headerOf(const CScore& score, const CPart& part)
{
    // Filling up first is what makes the fixed places 2 and 3 valid to read below.
    const CETextStyleMgr styles = headerStyles(score);
    ScoreHeader header;
    header.title = score.GetTitle();
    header.composer = score.GetComposer();
    header.partName = part.GetName();
    header.showTitle = part.GetParam(kHeaderTitleShownParam) != 0;
    header.showComposer = part.GetParam(kHeaderComposerShownParam) != 0;
    header.titleStyle = styles.GetAt(kHeaderTitleStyle);
    header.composerStyle = styles.GetAt(kHeaderComposerStyle);
    return header;
}

void changeHeader(const CEditContext& context, CPart& part, const ScoreHeader& header)
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction)
        return;
    CEditStep step(context, IDS_CHANGE_HEADER);
    CScore& score = context.score();
    score.ChangeTitleComposer(*transaction, header.title, header.composer);
    part.ChangeName(*transaction, header.partName);
    part.ChangeParam(*transaction, kHeaderComposerShownParam, header.showComposer ? 1 : 0);
    part.ChangeParam(*transaction, kHeaderTitleShownParam, header.showTitle ? 1 : 0);
    // Starting from the score's current styles and copying only font and colour keeps the other
    // fields of both styles, and all other styles, as they are.
    CETextStyleMgr styles = headerStyles(score);
    styles.GetAt(kHeaderTitleStyle).font = header.titleStyle.font;
    styles.GetAt(kHeaderTitleStyle).colour = header.titleStyle.colour;
    styles.GetAt(kHeaderComposerStyle).font = header.composerStyle.font;
    styles.GetAt(kHeaderComposerStyle).colour = header.composerStyle.colour;
    // A set equal to the score's own is not written, so the step carries no needless style change.
    if (!(styles == score.GetTextStyles()))
        score.ChangeTextStyles(*transaction, styles);
}

FormatStart formatStartOf(const CScore& score, const CPart& part, const CLayoutLine& line,
                          const CLineStaff& row)
{
    FormatStart start;
    // Each system on a line is one measure wide, so the system count gives the measures per line.
    start.measuresPerLine = line.GetSystemCount();
    const CLayoutPage* firstPage = part.GetFirstPage();
    // A part without pages, or whose first page has no lines, starts with an indent of 0.
    const CLayoutLine* firstLine =
        firstPage && firstPage->GetLineCount() > 0 ? firstPage->GetLine(0) : nullptr;
    start.firstIndent = firstLine ? firstLine->GetLeftIndent() : 0;
    start.betweenSystems = line.GetTopSpace();
    start.aboveStaff = row.GetSpaceAbove();
    start.belowStaff = row.GetSpaceBelow();
    for (int p = 0; p < score.GetPageCount(); ++p)
        if (const CLayoutPage* page = score.GetPage(p)) {
            // Width and height are maximised separately and may come from different pages: 1000 by
            // 700 and 800 by 900 give 1000 by 900.
            start.contentWidth = std::max(start.contentWidth, page->GetContentWidth());
            start.contentHeight = std::max(start.contentHeight, page->GetContentHeight());
        }
    return start;
}

void setDrumTrack(const CEditContext& context, const CDrumStyleAssignments& assignments, CPart* part)
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction) {
        // This path cannot be undone and opens no step.
        context.score().SetDrumAssignments(&assignments, part);
        return;
    }
    CEditStep step(context, IDS_CHANGE_DRUM_TRACK);
    transaction->Execute(new COpScoreDrumTrack(&context.score(), &assignments, part));
}

void addEmptyPages(const CEditContext& context, CPart& part, int lines, int measures)
{
    if (!context.transaction())
        return;
    CEditStep step(context, IDS_ADD_EMPTY_PAGES);
    part.AppendLines(*context.transaction(), lines, measures);
}

void formatScore(const CEditContext& context, CPart& part, const FormatChoices& choices,
                 IProgressSink* progress)
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction)
        return;
    CScore& score = context.score();
    if (progress)
        progress->BeginStage(5);
    {
        // The braces close the edit step before EndStage is called, so whatever closing it entails
        // still falls within the progress stage.
        CEditStep step(context, IDS_FORMAT_SCORE);
        // Both flags are needed: if the dialog's lengths could not be read, the zeros left in the
        // choices must not be applied as an indent. The spacing choice below has the same guard.
        if (choices.setIndents && choices.lengthsRead)
            part.ResetSystemParams(*transaction, choices.firstIndent);
        partStep(progress);
        // The range 0 to INT_MAX covers the part from its first measure to its last.
        if (choices.measuresPerLine)
            part.SetMeasuresPerLine(*transaction, 0, INT_MAX, *choices.measuresPerLine);
        partStep(progress);
        if (choices.setSpacing && choices.lengthsRead)
            part.ApplySpacingToAll(*transaction, choices.betweenSystems, choices.aboveStaff,
                                   choices.belowStaff);
        partStep(progress);
        // The whole score: its own text styles with the layout of every part.
        if (choices.scalePercent)
            score.ScaleTextStyles(*transaction, *choices.scalePercent);
        partStep(progress);
        // Punctuation: every system of the part spaced afresh from its notes.
        if (choices.respaceAll) {
            // Respacing follows the changes to line breaks, staff spacing and text size, so it
            // works on their results.
            CSystemManager& grid = part.GetSystemManager();
            for (int y = 0; y < grid.GetSystemCount(); ++y)
                if (CSystem* system = grid.GetSystem(y))
                    system->Respace(transaction);
        }
        // Runs whatever was chosen, and inside the step, so undoing the format brings the flag
        // back too.
        clearScannedLayout(context);
        partStep(progress);
    }
    if (progress)
        progress->EndStage();
}

void unifyScore(const CEditContext& context, CPart& part, const UnifyChoices& choices,
                IProgressSink* progress)
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction)
        return;
    if (progress)
        progress->BeginStage(6);
    CEditStep step(context, IDS_UNIFY_SCORE);
    // Redundant key signatures and clefs are removed even when no choice is set, and before the
    // chosen passes run.
    vl::unify::RemoveRedundantKeySignatures(part, *transaction);
    partStep(progress);
    vl::unify::RemoveRedundantClefs(part, *transaction);
    partStep(progress);
    if (choices.keys) {
        // This flag counts only when keys are to be unified at all; otherwise its default of true
        // has no effect.
        if (choices.keysByFirstMeasure)
            vl::unify::KeySignaturesByFirstMeasure(part, *transaction);
        else
            vl::unify::KeySignaturesByTopStaff(part, *transaction);
    }
    partStep(progress);
    if (choices.times)
        vl::unify::TimeSignatures(part, *transaction);
    partStep(progress);
    if (choices.clefs)
        vl::unify::Clefs(part, *transaction, choices.parseClefChanges);
    partStep(progress);
    // Spacing comes last because the earlier passes can add or remove signatures and clefs, which
    // take up room in a system.
    if (choices.spacingReference)
        vl::unify::Spacing(part, *transaction, *choices.spacingReference);
    partStep(progress);
    if (progress)
        progress->EndStage();
}

void applyPageTemplates(const CEditContext& context, CPart& part, const CPageTemplateSet& templates,
                        bool keepWidths, bool allParts, IProgressSink* progress)
{
    CEditStep step(context, IDS_PAGE_SETTINGS);
    CUndoTransaction* transaction = context.transaction();
    if (progress)
        progress->BeginStage(2);
    // The given part changes first, then the other parts if asked. Without a transaction neither
    // call is made, yet both progress steps are still counted.
    if (transaction)
        part.ChangePageTemplates(*transaction, templates, keepWidths, progress);
    partStep(progress);
    if (allParts && transaction)
        context.score().ApplyPageTemplatesToParts(*transaction, templates, keepWidths, progress);
    if (progress) {
        progress->Step(1);
        progress->EndStage();
    }
    clearScannedLayout(context);
}

void clearScannedLayout(const CEditContext& context)
{
    // Opens no step of its own, so the caller's must be open. A flag already at 0 is left alone,
    // which keeps a needless change out of the undo record.
    if (context.transaction() && context.score().GetParam(0))
        context.score().ChangeParam(*context.transaction(), 0, 0);
}

} // namespace vl::edit
