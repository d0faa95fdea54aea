// The score cursor's lyric typing: the in-place editor opened on one syllable line of a column, and the
// keys that commit a syllable and move to the next or previous column or to another line. Each move
// that commits is one "Set lyric" step; only the line's lyrics are laid out again between syllables.

#include "edit/LyricCommands.h"
#include "elements/LyricEntry.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Messages.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/InPlaceTextEditor.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <climits>

namespace {

constexpr UINT kSetLyricStep = 44129;
constexpr int kLyricKindBase = 3;

} // namespace

bool CScoreCursor::EditLyricLine(const CLayoutArea& area, int kind)
{
    auto* column = dynamic_cast<CVerticalEventChunk*>(area.m_owner);
    if (!column || kind < kLyricKindBase || kind > kLyricKindBase + vl::edit::kLastLyricLine)
        return false;
    CloseTextEditor();
    return openLyricEditor(column, kind - kLyricKindBase, true);
}

CVerticalEventChunk* CScoreCursor::editedLyricColumn() const
{
    return IsEditingLyric() ? dynamic_cast<CVerticalEventChunk*>(findElementById(m_editTarget.columnId))
                            : nullptr;
}

// The position is refreshed first: a layout rebuilt since the view's last refresh has rows of its own,
// and the old ones are gone. Standing on the row by index too keeps a later refresh on it.
CLineStaff* CScoreCursor::moveToLyricRow(const CVerticalEventChunk& column)
{
    ResetPosition();
    CLineStaff* row = m_part ? vl::edit::rowOfMeasure(*m_part, column.GetMeasure()) : nullptr;
    return row && m_context.IsStaffRegistered(row) && moveToRow(row) ? row : nullptr;
}

bool CScoreCursor::openLyricEditor(CVerticalEventChunk* column, int line, bool caretAtEnd)
{
    if (!column || !m_score || line < 0 || line > vl::edit::kLastLyricLine)
        return false;
    CLineStaff* row = moveToLyricRow(*column);
    const std::optional<LONG> x = row ? vl::edit::columnXInRow(*row, column) : std::nullopt;
    if (!x)
        return false;
    m_context.SelectStaff(row);
    m_context.UpdateStaffGeometry();
    const int px = m_context.ToDeviceX(*x);
    // The lines lie a text height apart, which the lyric style's font gives on the view's DC.
    std::unique_ptr<CDC> dc = m_view && m_view->GetSafeHwnd() ? m_view->GetDrawingDC() : nullptr;
    m_context.BeginDraw(dc.get(), false, false);
    const int py = static_cast<int>(
        m_context.GetLyricLineY(static_cast<int>(CVerticalEventChunk::LyricPositionWord(*row)), line, 0));
    m_context.EndDraw();
    const CLyricEntry entry = column->GetLyric(line);
    m_editTarget = EditTarget{};
    m_editTarget.columnId = column->GetId();
    m_editTarget.lyricLine = line;
    m_editor = std::make_unique<CInPlaceTextEditor>(px, py, GetZoom(), m_view, &m_score->GetTextStyles());
    m_editor->SetLines(CTextLines(entry.m_text, CInPlaceTextEditor::kCentredStyle));
    m_editor->SetSeparator(entry.IsEmpty() ? ' ' : entry.m_separator);
    if (caretAtEnd)
        m_editor->SetCaret(INT_MAX, INT_MAX);
    column->SetLyricIndexInEdit(line);
    fitTextEditor();
    if (m_view && m_view->GetSafeHwnd())
        m_view->Invalidate(FALSE);
    return true;
}

void CScoreCursor::commitLyric()
{
    CLayoutLine* line = m_row ? m_row->GetLine() : nullptr;
    CloseTextEditor(false);
    if (line)
        line->RelayoutLyrics();
}

bool CScoreCursor::onLyricKey(UINT key, bool shift)
{
    CVerticalEventChunk* column = editedLyricColumn();
    const int line = m_editTarget.lyricLine;
    if (!column)
        return false;
    moveToLyricRow(*column);
    switch (key) {
    case VK_RETURN: {
        // The next line, from the row's first column; Shift first makes room for it in every column.
        if (line >= vl::edit::kLastLyricLine || !m_row)
            return true;
        CLineStaff* row = m_row;
        beginStep(kSetLyricStep);
        commitLyric();
        if (shift)
            vl::edit::insertLyricLine(editContext(), row->GetMeasures(), line + 1);
        endStep();
        if (shift && row->GetLine())
            row->GetLine()->RelayoutLyrics();
        for (CMeasure* measure : row->GetMeasures())
            if (const auto columns = vl::edit::lyricColumnsOf(*measure); !columns.empty())
                return openLyricEditor(columns.front(), line + 1, false), true;
        return true;
    }
    case VK_UP:
    case VK_DOWN: {
        const int to = key == VK_UP ? line - 1 : line + 1;
        if (to < 0 || to > vl::edit::kLastLyricLine)
            return true;
        beginStep(kSetLyricStep);
        commitLyric();
        endStep();
        openLyricEditor(column, to, true);
        return true;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const bool left = key == VK_LEFT;
        if (left ? !m_editor->IsCaretAtStart() : !m_editor->IsCaretAtEnd())
            return false;
        CVerticalEventChunk* next = vl::edit::neighbourLyricColumn(*column, left ? -1 : 1);
        if (!next)
            return true;
        beginStep(kSetLyricStep);
        commitLyric();
        endStep();
        openLyricEditor(next, line, left);
        return true;
    }
    case VK_BACK: {
        if (!m_editor->IsCaretAtStart())
            return false;
        CVerticalEventChunk* previous = vl::edit::neighbourLyricColumn(*column, -1);
        if (!previous || !m_row)
            return true;
        CLineStaff* row = m_row;
        CLineStaff* previousRow = vl::edit::rowOfMeasure(*m_part, previous->GetMeasure());
        // The previous syllable no longer joins this one; back into the line before, a lyric line this row
        // now leaves empty everywhere goes from it.
        beginStep(kSetLyricStep);
        commitLyric();
        vl::edit::unjoinSyllable(editContext(), *previous, line, row->GetMeasures(), previousRow != row);
        endStep();
        for (CLineStaff* changed : {row, previousRow})
            if (changed && changed->GetLine())
                changed->GetLine()->RelayoutLyrics();
        openLyricEditor(previous, line, true);
        return true;
    }
    default:
        return false;
    }
}

bool CScoreCursor::onLyricChar(char32_t code)
{
    if (code != U' ' && code != U'\t' && code != U'-' && code != U'_')
        return false;
    CVerticalEventChunk* column = editedLyricColumn();
    if (!column)
        return false;
    moveToLyricRow(*column);
    const int line = m_editTarget.lyricLine;
    const bool empty = m_editor->GetLines().IsBlank();
    // A hyphen or an extender typed first is the syllable itself; otherwise the character ends it.
    const bool asText = empty && (code == U'-' || code == U'_');
    if (asText) {
        m_editor->InsertChar(code);
        m_editor->SetSeparator(' ');
    } else {
        m_editor->SetSeparator(static_cast<char>(code));
    }
    if (code != U'\t')
        m_editTarget.lyricChanged = true;
    CVerticalEventChunk* next = vl::edit::neighbourLyricColumn(*column, 1);
    beginStep(kSetLyricStep);
    commitLyric();
    // An extender runs over the next column, whose syllable becomes "_"; typing goes on after it.
    if (code == U'_' && !asText && next) {
        vl::edit::extendSyllableOver(editContext(), *next, line);
        next = vl::edit::neighbourLyricColumn(*next, 1);
    }
    endStep();
    if (m_row && m_row->GetLine())
        m_row->GetLine()->RelayoutLyrics();
    if (next)
        openLyricEditor(next, line, true);
    return true;
}
