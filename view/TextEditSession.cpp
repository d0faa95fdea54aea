/*
 * Holds at most one in-place editor together with a target that says what its text will become. An
 * open call fills the target, places the editor and measures it; typing and commands change only
 * the session, and close() turns the result into an edit of the score. Existing texts and lyric
 * columns are remembered by id and looked up again on use, whereas a new text's measure is kept as
 * a plain pointer and has to stay alive until close(). While the style dialog runs the editor is
 * taken out, and the session counts as closed.
 */
#include "view/TextEditSession.h"

#include "dialogs/text/TextStylesCommand.h"
#include "edit/ElementLookup.h"
#include "edit/LyricCommands.h"
#include "edit/TextCommands.h"
#include "elements/LyricEntry.h"
#include "elements/TextChunk.h"
#include "elements/VerticalEventChunk.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Messages.h"
#include "render/ScoreDrawContext.h"
#include "score/Score.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"
#include "view/InPlaceTextEditor.h"
#include "view/LyricTyping.h"
#include "view/ScoreHitTest.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"

#include <climits>
#include <optional>
#include <utility>

namespace vl::view {

namespace {

// Gives null without a score, for id 0 and, through the cast, when the id belongs to an element of
// another type.
template <class Element> Element* textSessionElement(const CScore* score, std::uint32_t id)
{
    return score && id ? dynamic_cast<Element*>(edit::findElement(*score, id)) : nullptr;
}

} // namespace

TextEditSession::TextEditSession(CScore* score, CScoreDrawContext& context, CVelmora4View* view)
    : m_score(score), m_context(context), m_view(view)
{
}

TextEditSession::~TextEditSession()
{
    if (hasWindow())
        m_view->KillTimer(CInPlaceTextEditor::kCaretTimer);
    // What was typed is discarded here; only close() writes it to the score.
    if (auto* text = m_editor ? textSessionElement<CTextChunk>(m_score, m_target.textId) : nullptr)
        text->SetEditing(false);
}

bool TextEditSession::hasWindow() const
{
    return m_view && m_view->GetSafeHwnd();
}

CVerticalEventChunk* TextEditSession::lyricColumn() const
{
    return isLyric() ? textSessionElement<CVerticalEventChunk>(m_score, m_target.columnId) : nullptr;
}

void TextEditSession::open(Target target, CPoint point)
{
    // The whole target is replaced, so fields the caller did not name take their defaults, such as
    // false for lyricChanged.
    m_target = target;
    m_editor = std::make_unique<CInPlaceTextEditor>(point.x, point.y, m_context.GetZoom(), m_view,
                                                    m_score ? &m_score->GetTextStyles() : nullptr);
}

void TextEditSession::fit()
{
    // An open editor is required and not tested for. Without a window nothing is measured.
    if (std::unique_ptr<CDC> dc = hasWindow() ? m_view->GetDrawingDC() : nullptr)
        m_editor->Measure(dc.get(), false);
}

bool TextEditSession::openNew(const MeasureHit& hit, edit::PitchPosition vertical, CPoint point)
{
    if (!hit.measure)
        return false;
    open({.measure = hit.measure, .time = hit.time, .vertical = vertical}, point);
    fit();
    return true;
}

void TextEditSession::openText(CLineStaff& row, CTextChunk& text, const CLayoutArea& area)
{
    // The row is selected and its geometry updated first, because the conversions to device points
    // below go through the context.
    m_context.SelectStaff(&row);
    m_context.UpdateStaffGeometry();
    const CPoint point(m_context.ToDeviceX(area.m_rect.left),
                       m_context.PositionToY(static_cast<int>(text.GetPositionWord())));
    open({.textId = text.GetId()}, point);
    m_editor->SetLines(text.GetText());
    // INT_MAX for both values asks for a place past any line or column, which puts the caret at
    // the end. It follows SetLines() so that the text is already there.
    m_editor->SetCaret(INT_MAX, INT_MAX);
    text.SetEditing(true);
    // Measuring comes last, since the box depends on the lines set above.
    fit();
}

bool TextEditSession::openLyric(CLineStaff& row, CVerticalEventChunk& column, int line, bool caretAtEnd)
{
    // The column's place is looked up before anything is changed, so a false return leaves the
    // session as it was.
    const std::optional<LONG> x = edit::columnXInRow(row, &column);
    if (!x)
        return false;
    m_context.SelectStaff(&row);
    m_context.UpdateStaffGeometry();
    const int px = m_context.ToDeviceX(*x);
    // The lines lie a text height apart, which the lyric style's font gives on the view's DC.
    std::unique_ptr<CDC> dc = hasWindow() ? m_view->GetDrawingDC() : nullptr;
    // The bracket is there only for the height calculation, and it runs with a null DC when there
    // is no window.
    m_context.BeginDraw(dc.get(), false, false);
    const int py = static_cast<int>(
        m_context.GetLyricLineY(static_cast<int>(CVerticalEventChunk::LyricPositionWord(row)), line, 0));
    m_context.EndDraw();
    const CLyricEntry entry = column.GetLyric(line);
    open({.columnId = column.GetId(), .lyricLine = line}, CPoint(px, py));
    m_editor->SetLines(CTextLines(entry.m_text, CInPlaceTextEditor::kCentredStyle));
    // A column without a syllable starts with a space as its separator, whatever the empty entry
    // holds.
    m_editor->SetSeparator(entry.IsEmpty() ? ' ' : entry.m_separator);
    if (caretAtEnd)
        m_editor->SetCaret(INT_MAX, INT_MAX);
    column.SetLyricIndexInEdit(line);
    fit();
    repaint();
    return true;
}

bool TextEditSession::close(const edit::CEditContext& context)
{
    if (!m_editor)
        return false;
    // Editor and target are taken out before the edit is made, so anything that calls back
    // meanwhile finds a closed session. The editor itself lives to the end of this function
    // because its lines are still read.
    const std::unique_ptr<CInPlaceTextEditor> editor = std::move(m_editor);
    const Target target = std::exchange(m_target, Target{});
    if (hasWindow())
        m_view->KillTimer(CInPlaceTextEditor::kCaretTimer);
    const CTextLines& lines = editor->GetLines();
    if (auto* column = textSessionElement<CVerticalEventChunk>(m_score, target.columnId)) {
        column->SetLyricIndexInEdit(-1);
        // An untouched syllable makes no edit. A changed separator is enough for one, even if the
        // editor does not report its text as modified.
        if (target.lyricChanged || editor->IsModified())
            edit::setSyllable(context, *column, target.lyricLine, lines.GetLine(0), editor->GetSeparator());
    } else if (auto* text = textSessionElement<CTextChunk>(m_score, target.textId)) {
        text->SetEditing(false);
        // Unlike for a syllable, this is called without testing whether anything was typed.
        edit::changeText(context, *text, lines);
    } else if (target.measure && !target.textId) {
        // Reached only for a target set by openNew(); an existing text whose id is no longer found
        // is not inserted anew.
        edit::insertText(context, *target.measure, target.time, target.vertical, lines);
    }
    // Texts are measured before the rows are laid out again: their hit areas take the new size.
    if (hasWindow())
        m_view->RemeasureTexts();
    return true;
}

void TextEditSession::key(UINT key, bool shift)
{
    if (m_editor)
        m_editor->OnKey(key, shift);
}

void TextEditSession::character(char32_t code)
{
    // A character the editor refuses causes no repaint.
    if (m_editor && m_editor->InsertChar(code))
        repaint();
}

bool TextEditSession::command(UINT command)
{
    if (!m_editor)
        return false;
    switch (command) {
    case viewcmd::kCopy:
        m_editor->Copy();
        break;
    case viewcmd::kCut:
        m_editor->Cut();
        break;
    // Both paste commands act alike inside the editor.
    case viewcmd::kPaste:
    case viewcmd::kPasteReplace:
        m_editor->Paste();
        break;
    default:
        return false;
    }
    repaint();
    return true;
}

void TextEditSession::endSyllable(char32_t code, const LyricSeparator& separator)
{
    // The character goes in before the separator is set, as part of the syllable it ends. The
    // editor has to be open, which is not tested here.
    if (separator.asText)
        m_editor->InsertChar(code);
    m_editor->SetSeparator(separator.separator);
    // The flag is set but not cleared here, so a later separator that changes nothing does not
    // lose the edit.
    if (separator.changes)
        m_target.lyricChanged = true;
}

bool TextEditSession::chooseStyle(CPoint point, CUndoTransaction* transaction)
{
    if (!m_editor || !m_editor->HitTest(point, true))
        return false;
    // The editor stands aside while the dialog runs; it comes back with the style chosen there. Lyrics
    // keep the lyric style.
    std::unique_ptr<CInPlaceTextEditor> editor = std::move(m_editor);
    CTextStylesCommand dialog;
    dialog.Init(m_score, transaction);
    // The target's id is tested directly because isLyric() also needs m_editor, which is empty at
    // this point.
    const bool lyric = m_target.columnId != 0;
    const int chosen = dialog.Run(editor->GetLines().GetAttribute(), lyric);
    m_editor = std::move(editor);
    // A negative result leaves the style alone, while 0 is a valid choice.
    if (chosen >= 0 && !lyric) {
        m_editor->GetLines().SetAttribute(static_cast<std::uint16_t>(chosen));
        // A new style can change the size of the text, so the box that presses are tested against
        // is measured again.
        fit();
    }
    repaint();
    return true;
}

void TextEditSession::blink()
{
    // The blink goes straight to the view's DC and does not invalidate the page.
    if (std::unique_ptr<CDC> dc = m_editor && m_view ? m_view->GetDrawingDC() : nullptr)
        m_editor->Measure(dc.get(), true);
}

void TextEditSession::draw(CDC* dc) const
{
    if (m_editor && dc)
        m_editor->Draw(dc, true);
}

void TextEditSession::repaint() const
{
    // FALSE keeps the background from being erased; the painting itself comes later, with the
    // view's next paint message.
    if (hasWindow())
        m_view->Invalidate(FALSE);
}

} // namespace vl::view
