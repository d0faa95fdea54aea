// The score cursor's in-place text editing: opening the editor for a new or an existing text, routing keys
// and characters to it, painting it over the page and turning its text into one undoable edit; and the
// expression marks, whose text comes from the expression dialog.

#include "dialogs/MarkTextRequest.h"
#include "dialogs/text/TextStylesCommand.h"
#include "edit/LyricCommands.h"
#include "edit/TextCommands.h"
#include "elements/ExpressionChunk.h"
#include "elements/TextChunk.h"
#include "elements/VerticalEventChunk.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Messages.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/layout/LayoutArea.h"
#include "view/InPlaceTextEditor.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"

#include <climits>
#include <utility>

bool CScoreCursor::BeginTextEdit(int px, int py)
{
    CloseTextEditor();
    const ViewPoint point = MakeClickPoint(px, py);
    const vl::view::MeasureHit hit = m_score ? measureAt(point.docX) : vl::view::MeasureHit{};
    if (!hit.measure)
        return false;
    m_context.SelectStaff(m_row);
    m_editTarget = {hit.measure, hit.time,
                    vl::edit::PitchPosition(
                        static_cast<std::uint32_t>(m_context.GetPositionAtY(point.deviceY, false, 0))),
                    0};
    m_editor = std::make_unique<CInPlaceTextEditor>(px, py, GetZoom(), m_view, &m_score->GetTextStyles());
    fitTextEditor();
    return true;
}

bool CScoreCursor::EditTextElement(CTextChunk* text, const CLayoutArea& area)
{
    CloseTextEditor();
    if (!text || !m_score || !m_row)
        return false;
    m_context.SelectStaff(m_row);
    m_context.UpdateStaffGeometry();
    const int x = m_context.ToDeviceX(area.m_rect.left);
    const int y = m_context.PositionToY(static_cast<int>(text->GetPositionWord()));
    m_editTarget = {nullptr, {}, {}, text->GetId()};
    m_editor = std::make_unique<CInPlaceTextEditor>(x, y, GetZoom(), m_view, &m_score->GetTextStyles());
    m_editor->SetLines(text->GetText());
    m_editor->SetCaret(INT_MAX, INT_MAX);
    text->SetEditing(true);
    fitTextEditor();
    return true;
}

// Presses are tested against the text's own box at once, not only after the next paint.
void CScoreCursor::fitTextEditor()
{
    if (std::unique_ptr<CDC> dc = m_view && m_view->GetSafeHwnd() ? m_view->GetDrawingDC() : nullptr)
        m_editor->Measure(dc.get(), false);
}

void CScoreCursor::CloseTextEditor(bool relayout)
{
    if (!m_editor)
        return;
    const std::unique_ptr<CInPlaceTextEditor> editor = std::move(m_editor);
    const EditTarget target = std::exchange(m_editTarget, EditTarget{});
    if (m_view && m_view->GetSafeHwnd())
        m_view->KillTimer(kCaretTimer);
    const CTextLines& lines = editor->GetLines();
    auto* text = target.textId ? dynamic_cast<CTextChunk*>(findElementById(target.textId)) : nullptr;
    auto* column = target.columnId ? dynamic_cast<CVerticalEventChunk*>(findElementById(target.columnId)) : nullptr;
    if (column) {
        column->SetLyricIndexInEdit(-1);
        if (target.lyricChanged || editor->IsModified())
            vl::edit::setSyllable(editContext(), *column, target.lyricLine, lines.GetLine(0),
                                  editor->GetSeparator());
    } else if (text) {
        text->SetEditing(false);
        vl::edit::changeText(editContext(), *text, lines);
    } else if (target.measure && !target.textId) {
        vl::edit::insertText(editContext(), *target.measure, target.time, target.vertical, lines);
    }
    // Texts are measured before the rows are laid out again: their hit areas take the new size.
    if (m_view && m_view->GetSafeHwnd())
        m_view->RemeasureTexts();
    if (relayout)
        SyncWithScore();
    if (m_view && m_view->GetSafeHwnd())
        m_view->Invalidate(FALSE);
}

bool CScoreCursor::EditorStylePress(int px, int py)
{
    if (!m_editor)
        return false;
    if (!m_editor->HitTest(CPoint(px, py), true)) {
        CloseTextEditor();
        return true;
    }
    // The editor stands aside while the dialog runs; it comes back with the style chosen there. Lyrics
    // keep the lyric style.
    std::unique_ptr<CInPlaceTextEditor> editor = std::move(m_editor);
    CTextStylesCommand command;
    command.Init(m_score, m_transaction);
    const bool lyric = m_editTarget.columnId != 0;
    const int chosen = command.Run(editor->GetLines().GetAttribute(), lyric);
    m_editor = std::move(editor);
    if (chosen >= 0 && !lyric) {
        m_editor->GetLines().SetAttribute(static_cast<std::uint16_t>(chosen));
        fitTextEditor();
    }
    if (m_view && m_view->GetSafeHwnd())
        m_view->Invalidate(FALSE);
    return true;
}

bool CScoreCursor::OnEditorKey(UINT key, bool shift)
{
    if (!m_editor)
        return false;
    if (key == VK_ESCAPE)
        CloseTextEditor();
    else if (!(IsEditingLyric() && onLyricKey(key, shift)))
        m_editor->OnKey(key, shift);
    if (m_view && m_view->GetSafeHwnd())
        m_view->Invalidate(FALSE);
    return true;
}

bool CScoreCursor::OnEditorChar(char32_t code)
{
    if (!m_editor)
        return false;
    if (IsEditingLyric() && onLyricChar(code))
        return true;
    // Enter, Backspace and Escape come as keys; their characters are not text.
    if (m_editor && m_editor->InsertChar(code) && m_view && m_view->GetSafeHwnd())
        m_view->Invalidate(FALSE);
    return true;
}

bool CScoreCursor::TextEditorCommand(UINT command)
{
    if (!m_editor)
        return false;
    switch (command) {
    case vl::viewcmd::kCopy: m_editor->Copy(); break;
    case vl::viewcmd::kCut: m_editor->Cut(); break;
    case vl::viewcmd::kPaste:
    case vl::viewcmd::kPasteReplace: m_editor->Paste(); break;
    default: return false;
    }
    if (m_view && m_view->GetSafeHwnd())
        m_view->Invalidate(FALSE);
    return true;
}

void CScoreCursor::DrawTextEditor(CDC* dc)
{
    if (m_editor && dc && !dc->IsPrinting() && !m_renderingForExport)
        m_editor->Draw(dc, true);
}

void CScoreCursor::EditExpression(LONG x, std::uint32_t position, CExpressionChunk* expression)
{
    if (!m_transaction)
        return;
    const auto text =
        vl::dialogs::MarkTextRequest(m_view).expression(expression ? expression->GetText() : CString());
    if (!text)
        return;
    vl::view::MeasureHit hit{expression ? expression->GetMeasure() : nullptr, {}};
    if (!hit.measure)
        hit = measureAt(x);
    if (!hit.measure)
        return;
    vl::edit::setExpression(editContext(), expression, *hit.measure, hit.time,
                            vl::edit::PitchPosition(position), *text);
}
