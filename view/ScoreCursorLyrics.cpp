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
#include "view/LyricTyping.h"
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
    if (!column)
        return false;
    moveToLyricRow(*column);
    const auto move = vl::view::LyricTyping::forKey(key, shift, m_editTarget.lyricLine,
                                                    m_editor->IsCaretAtStart(), m_editor->IsCaretAtEnd());
    if (!move)
        return false;
    runLyricMove(*column, *move);
    return true;
}

void CScoreCursor::runLyricMove(CVerticalEventChunk& column, const vl::view::LyricMove& move)
{
    using Column = vl::view::LyricMove::Column;
    CLineStaff* row = m_row;
    const int line = m_editTarget.lyricLine;
    if (move.column == Column::none || (!row && (move.column == Column::rowStart || move.unjoinPrevious)))
        return;
    CVerticalEventChunk* target = &column;
    if (move.column == Column::previous || move.column == Column::next) {
        target = vl::edit::neighbourLyricColumn(column, move.column == Column::previous ? -1 : 1);
        if (!target)
            return;
    }
    // Back into the line before, a lyric line this row now leaves empty everywhere goes from it.
    CLineStaff* targetRow =
        move.unjoinPrevious && m_part ? vl::edit::rowOfMeasure(*m_part, target->GetMeasure()) : row;
    beginStep(kSetLyricStep);
    commitLyric();
    if (move.openLine)
        vl::edit::insertLyricLine(editContext(), row->GetMeasures(), move.line);
    if (move.unjoinPrevious)
        vl::edit::unjoinSyllable(editContext(), *target, line, row->GetMeasures(), targetRow != row);
    endStep();
    if (move.openLine || move.unjoinPrevious)
        for (CLineStaff* changed : {row, targetRow != row ? targetRow : nullptr})
            if (changed && changed->GetLine())
                changed->GetLine()->RelayoutLyrics();
    if (move.column == Column::rowStart)
        target = vl::edit::firstLyricColumn(row->GetMeasures());
    if (target)
        openLyricEditor(target, move.line, move.caretAtEnd);
}

bool CScoreCursor::onLyricChar(char32_t code)
{
    CVerticalEventChunk* column = editedLyricColumn();
    const auto separator =
        column ? vl::view::LyricTyping::forChar(code, m_editor->GetLines().IsBlank()) : std::nullopt;
    if (!separator)
        return false;
    moveToLyricRow(*column);
    if (separator->asText)
        m_editor->InsertChar(code);
    m_editor->SetSeparator(separator->separator);
    if (separator->changes)
        m_editTarget.lyricChanged = true;
    const int line = m_editTarget.lyricLine;
    CVerticalEventChunk* next = vl::edit::neighbourLyricColumn(*column, 1);
    beginStep(kSetLyricStep);
    commitLyric();
    // Typing goes on after the column the extender runs over.
    if (separator->extends && next) {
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
