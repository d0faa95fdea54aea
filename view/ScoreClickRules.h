#pragma once
// What a press does in insert mode, in delete-by-group mode and in properties mode: one table of rules
// each. A rule names the tools it answers and the kind of element it touches, and runs the cursor's
// operation for it with the click's typed values. The press is read once into a click record (the
// palette's tools, the touched area, the step and height at the point), so every rule of one press sees
// the same input. The release of a band that a spanner tool's press began makes the spanners of the tools
// in use.

#include "score/SelectionRect.h"
#include "view/PaletteToolState.h"

#include <cstdint>
#include <optional>

class CChunk;
class CLayoutArea;
class CLineStaff;
class CScoreCursor;
class CScoreSelection;

namespace vl::view {

class ScoreHitTest;

/// One press of the mouse on a row, as the rules read it.
struct ScoreClick
{
    ViewPoint point;
    bool left = true;
    PaletteToolState tools;
    // The touched area when the palette's modes and the active tool let the press act on it.
    CLayoutArea* area = nullptr;
    // The step word and the packed mark height at the point, on the row.
    std::uint32_t step = 0;
    std::uint32_t position = 0;
    // The step lies within the row's staff lines.
    bool onLines = false;
    bool hidden = false;
    bool tablature = false;

    /// A press at the point on the row with the palette's tools and the area they let it touch: the
    /// step and mark height there, whether the step lies within the staff's lines, the row's kind.
    static ScoreClick on(const CLineStaff& row, const ScoreHitTest& hitTest, const ViewPoint& point,
                         bool left, const PaletteToolState& tools, CLayoutArea* area, bool hidden);

    CChunk* touched() const;
    /// The touched element's four-character tag; 0 with nothing touched.
    std::uint32_t tag() const;
    /// The dots the dot tools give a note or rest entered by the click.
    int dots() const;
    /// The height at the point lies in the upper half of the touched area (a mark there goes below).
    bool belowMiddle() const;
};

class ScoreClickRules
{
public:
    /// Insert mode: every rule that answers the click runs, in the table's order; the part is laid out
    /// again at the end unless a band drag was begun or the lyric editor opened.
    static void insert(CScoreCursor& cursor, const ScoreClick& click);
    /// Delete by group: on the touched element the first rule that answers deletes; with nothing
    /// touched, the repeat-last sign and the multi-measure rest under the point go.
    static void remove(CScoreCursor& cursor, const ScoreClick& click);
    /// Properties mode: the touched element's cursor operation by its tag (a spanner piece gives its data,
    /// a head its stem); whether OK changed the score, nothing where no operation takes the element.
    static std::optional<bool> properties(CScoreCursor& cursor, CChunk& touched, const CLayoutArea& area);
    /// A spanner band's release: the spanner of every tool in use over the selection, in the order slur,
    /// arpeggio, hairpin, cresc. text, tempo line, tuplet, ottava, trill, pedal line; the kinds with more
    /// than one tool take the active one.
    static void releaseBand(CScoreCursor& cursor, const CScoreSelection& selection,
                            const PaletteToolState& tools, bool hidden);
    /// Whether a click with these tools would enter a note head, so that the preview shows where: a note
    /// value or the cluster tool is checked.
    static bool entersHead(const PaletteToolState& tools);
};

} // namespace vl::view
