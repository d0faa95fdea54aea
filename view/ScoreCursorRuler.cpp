// Ruler guides: the marks the cursor puts on the view's rulers for its page, line and rows, and what
// releasing a dragged mark changes, one "Change position" step each.

#include "view/ScoreCursor.h"

#include "edit/LayoutCommands.h"
#include "score/Part.h"
#include "view/BusyJob.h"
#include "view/Ruler.h"
#include "view/RulerGuides.h"
#include "view/Velmora4View.h"

#include <utility>

using vl::edit::LayoutMark;
using vl::view::RulerGuides;

namespace {

// Links draggable ruler marks to the layout of the page, line and rows under the cursor.
// BuildRulerGuides fills both rulers from the current position, and a released mark comes back to
// ApplyRulerMark as an id holding its kind and row. That method checks the new position, opens the
// undo step and looks the kind up in kRulerMarkEdits, whose entry calls one of the public setters.
// Every setter ends in applyLayoutMark, which hands the change to the edit layer. The setters make
// no checks of their own here, so for a dragged mark the checks and the step come from
// ApplyRulerMark.
constexpr UINT IDS_CHANGE_POSITION = 44134;
// Document setting: how part names show (the names offset's mark follows it).
constexpr UINT kPrefPartNames = 8240;
// Palette modes under which no guide shows: zoom and hand.
constexpr std::uint32_t kNoGuideModes = 0x200800;

// What a released mark runs, by its kind.
using RulerMarkEdit = void (*)(CScoreCursor& cursor, int rowIndex, int position);
// Each kind is listed once, so at most one edit runs for a released mark. A new kind needs an
// entry here, since ApplyRulerMark runs only what this table holds. Only the three row entries use
// the row index; the others ignore it.
const std::pair<LayoutMark, RulerMarkEdit> kRulerMarkEdits[] = {
    {LayoutMark::lineLeft, [](CScoreCursor& c, int, int p) { c.SetLineWidthFromLeft(p); }},
    {LayoutMark::lineRight, [](CScoreCursor& c, int, int p) { c.SetLineWidthFromRight(p); }},
    {LayoutMark::namesOffset, [](CScoreCursor& c, int, int p) { c.SetLineSecondOffset(p); }},
    {LayoutMark::topSpace, [](CScoreCursor& c, int, int p) { c.SetLineTopSpace(p); }},
    {LayoutMark::rowTop, [](CScoreCursor& c, int row, int p) { c.SetRowTop(row, p); }},
    {LayoutMark::rowSpacing, [](CScoreCursor& c, int row, int p) { c.SetRowLineSpacing(row, p); }},
    {LayoutMark::rowSpaceBelow, [](CScoreCursor& c, int row, int p) { c.SetRowSpaceBelow(row, p); }},
    {LayoutMark::topMargin, [](CScoreCursor& c, int, int p) { c.SetTopMargin(p); }},
    {LayoutMark::bottomMargin, [](CScoreCursor& c, int, int p) { c.SetBottomMargin(p); }},
    {LayoutMark::titleOffset, [](CScoreCursor& c, int, int p) { c.SetFirstLineIndent(p); }},
    {LayoutMark::composerOffset, [](CScoreCursor& c, int, int p) { c.SetFirstLineIndent2(p); }},
    {LayoutMark::leftMargin, [](CScoreCursor& c, int, int p) { c.SetLeftMargin(p); }},
    {LayoutMark::rightMargin, [](CScoreCursor& c, int, int p) { c.SetRightMargin(p); }},
};

} // namespace

void CScoreCursor::BuildRulerGuides(Ruler& vertical, Ruler& horizontal)
{
    // An image pane leaves before the clearing below, so the marks already on the rulers stay as
    // they are.
    if (m_view && m_view->IsImagePane())
        return;
    // Cleared before the position is tested, so that a failed reset, a missing page, line or part,
    // or an export leaves empty rulers and not the marks of an earlier position.
    vertical.ClearMarks();
    horizontal.ClearMarks();
    if (!ResetPosition() || !m_page || !m_line || !m_part || m_renderingForExport)
        return;
    // With a saved view state the full page's guides show whatever the palette mode is. Otherwise
    // either bit of kNoGuideModes is enough to hide them: modes of 0x800 give 0x800 & 0x200800 =
    // 0x800, not zero, so nothing is added.
    if (HasSavedViewState())
        RulerGuides::addTo(RulerGuides::ofFullPage(*m_page, *m_part), vertical, horizontal);
    else if (!(GetPaletteModes() & kNoGuideModes))
        RulerGuides::addTo(RulerGuides::ofLine(*m_page, *m_line, *m_part, documentPrefInt(kPrefPartNames, 3)),
                           vertical, horizontal);
}

// Returns false when the mark is refused, with no step opened and nothing changed, and true once
// the edit has run and the cursor is synced.
bool CScoreCursor::ApplyRulerMark(UINT id, int position)
{
    ResetPosition();
    const auto mark = static_cast<LayoutMark>(RulerGuides::kindOf(id));
    // A line left without width for its music, or a page without room for it, is refused before any step.
    if (!m_transaction || !m_part || !vl::edit::markLeavesRoom({m_part, m_page, m_line}, mark, position))
        return false;
    // The step has to be a named local: it lives until the function returns, so the edit and the
    // sync below both happen while it is open. An unnamed temporary would end on this very line.
    const vl::edit::CEditStep step(editContext(), IDS_CHANGE_POSITION);
    for (const auto& [kind, edit] : kRulerMarkEdits)
        if (kind == mark)
            edit(*this, RulerGuides::rowOf(id), position);
    SyncWithScore();
    return true;
}

// The shared end of all the setters. Whether the other lines keep their widths is read from the
// document setting at each call, so a changed setting counts from the next mark on.
void CScoreCursor::applyLayoutMark(LayoutMark mark, int rowIndex, int position)
{
    const bool keepWidths = documentPrefInt(kPrefKeepLineWidths, 1) != 0;
    // Captures the arguments and keepWidths by reference, so it must not be kept beyond this call.
    // With a null progress sink the same edit runs without progress.
    const auto apply = [&](IProgressSink* progress) {
        vl::edit::applyLayoutMark(editContext(), {m_part, m_page, m_line}, mark, rowIndex, position,
                                  keepWidths, progress);
    };
    // A line's indent re-lays out the part, keeping the other lines' widths: a job with progress.
    if (mark == LayoutMark::lineLeft || mark == LayoutMark::lineRight)
        vl::view::BusyJob(m_view).run(apply);
    else
        apply(nullptr);
}

// Together with SetLineWidthFromRight the only setter that runs as a busy job, because
// applyLayoutMark picks out these two kinds.
void CScoreCursor::SetLineWidthFromLeft(int position)
{
    applyLayoutMark(LayoutMark::lineLeft, 0, position);
}

void CScoreCursor::SetLineWidthFromRight(int position)
{
    applyLayoutMark(LayoutMark::lineRight, 0, position);
}

// Moves the names offset mark, in spite of the more general method name. The 0 is a filler, as
// this mark belongs to the line and not to a row.
void CScoreCursor::SetLineSecondOffset(int position)
{
    applyLayoutMark(LayoutMark::namesOffset, 0, position);
}

void CScoreCursor::SetLineTopSpace(int position)
{
    applyLayoutMark(LayoutMark::topSpace, 0, position);
}

// One of the three setters that pass a real row index; ApplyRulerMark takes it from the mark's id
// with rowOf.
void CScoreCursor::SetRowTop(int rowIndex, int position)
{
    applyLayoutMark(LayoutMark::rowTop, rowIndex, position);
}

void CScoreCursor::SetRowLineSpacing(int rowIndex, int position)
{
    applyLayoutMark(LayoutMark::rowSpacing, rowIndex, position);
}

void CScoreCursor::SetRowSpaceBelow(int rowIndex, int position)
{
    applyLayoutMark(LayoutMark::rowSpaceBelow, rowIndex, position);
}

void CScoreCursor::SetTopMargin(int position)
{
    applyLayoutMark(LayoutMark::topMargin, 0, position);
}

void CScoreCursor::SetBottomMargin(int position)
{
    applyLayoutMark(LayoutMark::bottomMargin, 0, position);
}

// Drives the title offset mark; SetFirstLineIndent2 is its counterpart for the composer offset.
void CScoreCursor::SetFirstLineIndent(int position)
{
    applyLayoutMark(LayoutMark::titleOffset, 0, position);
}

void CScoreCursor::SetFirstLineIndent2(int position)
{
    applyLayoutMark(LayoutMark::composerOffset, 0, position);
}

void CScoreCursor::SetLeftMargin(int position)
{
    applyLayoutMark(LayoutMark::leftMargin, 0, position);
}

void CScoreCursor::SetRightMargin(int position)
{
    applyLayoutMark(LayoutMark::rightMargin, 0, position);
}
