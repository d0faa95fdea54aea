/*
 * Carries lyric typing from one syllable to the next. A key or character is first judged by the
 * LyricTyping rules; if they take it, the cursor is moved to the column's row, the open syllable
 * is committed inside one edit step, the row's lyrics are laid out, and open() starts the editor
 * at the new place. The column being edited lives in the text session and the row in the score
 * cursor, so what is needed from the open text is read before the editor closes.
 */
#include "view/LyricEditSession.h"

#include "edit/EditContext.h"
#include "edit/LyricCommands.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/InPlaceTextEditor.h"
#include "view/LyricTyping.h"
#include "view/ScoreCursor.h"
#include "view/TextEditSession.h"

namespace vl::view {

namespace {

constexpr UINT kLyricSessionStep = 44129;

// Each syllable's lyrics-only layout keeps the rest of the line as it stands.
void relayoutLyricsOf(CLineStaff* row)
{
    // Does nothing for a missing row or one without a layout line, so callers can pass the
    // cursor's row unchecked.
    if (row && row->GetLine())
        row->GetLine()->RelayoutLyrics();
}

} // namespace

bool LyricEditSession::open(CVerticalEventChunk* column, int line, bool caretAtEnd)
{
    if (!column || !m_cursor.GetScore() || line < 0 || line > edit::kLastLyricLine)
        return false;
    // A text still open is committed first.
    m_cursor.CloseTextEditor();
    // The cursor must stand on the column's row before the editor opens there; a null row makes
    // open() fail, with any earlier text already committed.
    CLineStaff* row = m_cursor.moveToLyricRow(*column);
    return row && m_text.openLyric(*row, *column, line, caretAtEnd);
}

bool LyricEditSession::onKey(UINT key, bool shift)
{
    CVerticalEventChunk* column = m_text.lyricColumn();
    if (!column)
        return false;
    // run() takes its row from the cursor, so the cursor has to be on this column's row first.
    m_cursor.moveToLyricRow(*column);
    const CInPlaceTextEditor& editor = *m_text.editor();
    const auto move =
        LyricTyping::forKey(key, shift, m_text.lyricLine(), editor.IsCaretAtStart(), editor.IsCaretAtEnd());
    if (!move)
        return false;
    run(*column, *move);
    return true;
}

void LyricEditSession::run(CVerticalEventChunk& column, const LyricMove& move)
{
    using Column = LyricMove::Column;
    CLineStaff* row = m_cursor.GetRow();
    const int line = m_text.lyricLine();
    // Opening a line, unjoining and going to the row's start all need the row the cursor stands on.
    if (move.column == Column::none ||
        (!row && (move.column == Column::rowStart || move.unjoinPrevious || move.openLine)))
        return;
    // The target is settled before anything is committed: with no neighbour column the syllable
    // simply stays open.
    CVerticalEventChunk* target = &column;
    if (move.column == Column::previous || move.column == Column::next) {
        target = edit::neighbourLyricColumn(column, move.column == Column::previous ? -1 : 1);
        if (!target)
            return;
    }
    // Back into the line before, a lyric line this row now leaves empty everywhere goes from it.
    CPart* part = m_cursor.GetPart();
    CLineStaff* targetRow =
        move.unjoinPrevious && part ? edit::rowOfMeasure(*part, target->GetMeasure()) : row;
    {
        // The inner scope destroys the step and its context before the relayout and before open()
        // runs.
        const edit::CEditContext context = m_cursor.editContext();
        const edit::CEditStep step(context, kLyricSessionStep);
        m_cursor.CloseTextEditor(false);
        if (move.openLine)
            edit::insertLyricLine(context, row->GetMeasures(), move.line);
        if (move.unjoinPrevious)
            edit::unjoinSyllable(context, *target, line, row->GetMeasures(), targetRow != row);
    }
    relayoutLyricsOf(row);
    if (targetRow != row)
        relayoutLyricsOf(targetRow);
    if (move.column == Column::rowStart)
        target = edit::firstLyricColumn(row->GetMeasures());
    if (target)
        open(target, move.line, move.caretAtEnd);
}

bool LyricEditSession::onChar(char32_t code)
{
    CVerticalEventChunk* column = m_text.lyricColumn();
    const auto separator =
        column ? LyricTyping::forChar(code, m_text.editor()->GetLines().IsBlank()) : std::nullopt;
    if (!separator)
        return false;
    m_cursor.moveToLyricRow(*column);
    // The separator goes into the syllable while its editor is still open, so the commit below
    // includes it.
    m_text.endSyllable(code, *separator);
    const int line = m_text.lyricLine();
    CVerticalEventChunk* next = edit::neighbourLyricColumn(*column, 1);
    {
        const edit::CEditContext context = m_cursor.editContext();
        const edit::CEditStep step(context, kLyricSessionStep);
        m_cursor.CloseTextEditor(false);
        // Typing goes on after the column the extender runs over.
        if (separator->extends && next) {
            edit::extendSyllableOver(context, *next, line);
            next = edit::neighbourLyricColumn(*next, 1);
        }
    }
    // With columns A, B and C, "_" after text in A puts the extender in B and opens C; if B is the
    // last, no editor is opened.
    relayoutLyricsOf(m_cursor.GetRow());
    if (next)
        open(next, line, true);
    return true;
}

} // namespace vl::view
