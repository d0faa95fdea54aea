// The score cursor's in-place text editing: the text session opened for a new or an existing text,
// keys, characters and commands routed to it, its commit laid out after; and the expression marks, whose
// text comes from the expression dialog.

#include "dialogs/MarkTextRequest.h"
#include "edit/TextCommands.h"
#include "elements/ExpressionChunk.h"
#include "elements/TextChunk.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Messages.h"
#include "view/ScoreCursor.h"

bool CScoreCursor::BeginTextEdit(int px, int py)
{
    CloseTextEditor();
    const ViewPoint point = MakeClickPoint(px, py);
    // The hit first: finding it refreshes the row the height is read on.
    const vl::view::MeasureHit hit = measureAt(point.docX);
    return m_textEdit.openNew(hit, vl::edit::PitchPosition(m_hitTest.heightAt(m_row, point.deviceY)),
                              CPoint(px, py));
}

bool CScoreCursor::EditTextElement(CTextChunk* text, const CLayoutArea& area)
{
    CloseTextEditor();
    if (!text || !m_score || !m_row)
        return false;
    m_textEdit.openText(*m_row, *text, area);
    return true;
}

void CScoreCursor::CloseTextEditor(bool relayout)
{
    if (!IsEditingText() || !m_textEdit.close(editContext()))
        return;
    if (relayout)
        SyncWithScore();
    m_textEdit.repaint();
}

bool CScoreCursor::EditorStylePress(int px, int py)
{
    if (!IsEditingText())
        return false;
    if (!m_textEdit.chooseStyle(CPoint(px, py), m_transaction))
        CloseTextEditor();
    return true;
}

bool CScoreCursor::OnEditorKey(UINT key, bool shift)
{
    if (!IsEditingText())
        return false;
    if (key == VK_ESCAPE)
        CloseTextEditor();
    else if (!m_lyricEdit.onKey(key, shift))
        m_textEdit.key(key, shift);
    m_textEdit.repaint();
    return true;
}

bool CScoreCursor::OnEditorChar(char32_t code)
{
    if (!IsEditingText())
        return false;
    if (!m_lyricEdit.onChar(code))
        m_textEdit.character(code);
    return true;
}

void CScoreCursor::DrawTextEditor(CDC* dc)
{
    if (dc && !dc->IsPrinting() && !m_renderingForExport)
        m_textEdit.draw(dc);
}

void CScoreCursor::EditExpression(LONG x, std::uint32_t position, CExpressionChunk* expression)
{
    if (!m_transaction)
        return;
    const auto text =
        vl::dialogs::MarkTextRequest(m_view).expression(expression ? expression->GetText() : CString());
    if (!text)
        return;
    // A mark keeps its measure; a new mark beside the row goes into its first or last bar.
    const vl::view::MeasureHit hit =
        expression && expression->GetMeasure() ? vl::view::MeasureHit{} : measureAt(x, true);
    vl::edit::setExpression(editContext(), expression, hit.measure, hit.time,
                            vl::edit::PitchPosition(position), *text);
}
