#pragma once
// One text typed on the page, from the click that opens the in-place editor to the commit that closes it:
// what the text becomes (a new text at a measure's time and height, an existing text, or a column's
// syllable on one lyric line), where the editor stands, its fit to the text's box, its caret and drawing,
// the Edit menu's Copy, Cut and Paste, and the text style a right press chooses. Closing turns the text
// into one edit through the edit layer; the score cursor decides when, and what is laid out after.

#include "edit/EditContext.h"
#include "edit/EditValues.h"
#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>

class CDC;
class CInPlaceTextEditor;
class CLayoutArea;
class CLineStaff;
class CMeasure;
class CScore;
class CScoreDrawContext;
class CTextChunk;
class CUndoTransaction;
class CVelmora4View;
class CVerticalEventChunk;

namespace vl::view {

struct LyricSeparator;
struct MeasureHit;

class TextEditSession
{
public:
    // The context places the editor on its rows; the view, when given, blinks the caret, lends its DC
    // for the fit and is repainted.
    TextEditSession(CScore* score, CScoreDrawContext& context, CVelmora4View* view);
    // The caret stops blinking; a text left open is shown again as it was in the document's other views.
    ~TextEditSession();
    TextEditSession(const TextEditSession&) = delete;
    TextEditSession& operator=(const TextEditSession&) = delete;

    bool isOpen() const { return m_editor != nullptr; }
    bool isLyric() const { return m_editor && m_target.columnId != 0; }
    // The open syllable's line, -1 without one.
    int lyricLine() const { return isLyric() ? m_target.lyricLine : -1; }
    CInPlaceTextEditor* editor() const { return m_editor.get(); }
    // The column whose syllable is open; null without one or when the column is gone.
    CVerticalEventChunk* lyricColumn() const;

    // The caller closes an open editor before it opens another.
    // A new text at the view point, to stand at the hit's time and the vertical position; false when the
    // hit found no measure.
    bool openNew(const MeasureHit& hit, edit::PitchPosition vertical, CPoint point);
    // The text's own lines at its area on the row, the caret at the end; the text hides while edited.
    void openText(CLineStaff& row, CTextChunk& text, const CLayoutArea& area);
    // The syllable on `line` of the column under it on the row; false when the column has no place there.
    bool openLyric(CLineStaff& row, CVerticalEventChunk& column, int line, bool caretAtEnd);
    // The text becomes one edit (nothing for a blank new text, the text's removal when it was emptied)
    // and the texts are measured again; false when nothing was open.
    bool close(const edit::CEditContext& context);

    void key(UINT key, bool shift);
    // Enter, Backspace and Escape come as keys; their characters are not text.
    void character(char32_t code);
    // Copy, Cut, Paste and Paste Replace on the editor's text; false for any other command.
    bool command(UINT command);
    // A character that ends a syllable: the editor takes it as text when the separator says so, then the
    // separator itself.
    void endSyllable(char32_t code, const LyricSeparator& separator);
    // A right press inside the editor runs the text style dialog and the editor takes the style chosen
    // (lyrics keep theirs); false for a press outside it.
    bool chooseStyle(CPoint point, CUndoTransaction* transaction);

    // The caret's blink on the view's timer; the editor drawn over the page.
    void blink();
    void draw(CDC* dc) const;
    void repaint() const;

private:
    // What the open editor's text becomes.
    struct Target
    {
        CMeasure* measure = nullptr;
        edit::MeasureTime time{};
        edit::PitchPosition vertical{};
        std::uint32_t textId = 0;
        // A lyric syllable: its column, line and whether a separator typed changed it.
        std::uint32_t columnId = 0;
        int lyricLine = -1;
        bool lyricChanged = false;
    };

    void open(Target target, CPoint point);
    // Presses are tested against the text's own box at once, not only after the next paint.
    void fit();
    bool hasWindow() const;

    CScore* m_score;
    CScoreDrawContext& m_context;
    CVelmora4View* m_view;
    std::unique_ptr<CInPlaceTextEditor> m_editor;
    Target m_target;
};

} // namespace vl::view
