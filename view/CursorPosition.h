#pragma once
// Where the score cursor stands: the part, layout page, line and staff row, kept as indices and resolved
// again whenever the score's layout generation moved (a re-layout frees every page, line and row), the
// element the pointer touches, and the moves through the score by line, page and part. It needs no
// window: the cursor that owns it brings a line it moved to into view.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <cstdint>
#include <vector>

class CChunk;
class CLayoutArea;
class CLayoutLine;
class CLayoutPage;
class CLineStaff;
class CPart;
class CScore;

namespace vl::view {

class CursorPosition
{
public:
    explicit CursorPosition(CScore* score) : m_score(score) {}
    virtual ~CursorPosition() = default;
    CursorPosition(const CursorPosition&) = delete;
    CursorPosition& operator=(const CursorPosition&) = delete;

    CScore* GetScore() const { return m_score; }

    // Refresh re-resolves the indices (clamped downwards); false, with page, line, row and part cleared,
    // when the score has no page or the page no line. ResetPosition refreshes only when the layout
    // generation moved.
    bool Refresh();
    bool ResetPosition();
    // The part re-lays out its pages; then the position follows.
    void SyncWithScore();
    // After an edit inside the measures of the line's systems that left their barlines alone, the line
    // taken from the layout of the generation given: that line alone is placed again as RelayoutLineAlone
    // does, and true; otherwise as SyncWithScore, and false.
    bool SyncWithLine(CLayoutLine* line, std::uint32_t generation);
    // The line alone placed again when no line can move (CPart::RelayoutLine); the position keeps standing
    // where it stood with the touched area forgotten. False, with nothing changed, when a line may move.
    bool RelayoutLineAlone(CLayoutLine& line);
    // The line of the current layout made of just these systems of the part (by id, in order); null when
    // there is none.
    CLayoutLine* FindLineOfSystems(std::uint32_t partId, const std::vector<std::uint32_t>& systemIds) const;
    void RelayoutPageRows();
    // The current line, after re-resolving when the layout moved.
    const CLayoutLine* GetCurrentLine();
    CString GetPageLabel();
    CPart* GetPart() const { return m_part; }
    // The line and row as last resolved, for the gestures that edit them.
    CLayoutLine* GetLine() const { return m_line; }
    CLineStaff* GetRow() const { return m_row; }
    int GetPartIndex() const { return m_partIndex; }
    int GetPageIndex() const { return m_pageIndex; }
    int GetLineIndex() const { return m_lineIndex; }
    int GetRowIndex() const { return m_rowIndex; }
    // New indices, resolved at the next use.
    void SetIndices(int page, int line, int row);
    std::uint32_t GetLayoutGeneration() const { return m_generation; }
    // The next use resolves the indices again, though the layout did not move.
    void Invalidate() { m_generation = 0; }
    CSize GetPageSize();
    int GetPageNumber();
    int GetPartPageCount();
    int GetPartCount() const;
    bool HasSeveralParts() const { return GetPartCount() > 1; }

    // Page stepping: the index moves without a clamp; the next refresh keeps it on the last page.
    void NextPage();
    void PreviousPage();
    bool IsLastPage();

    // The touched area, kept by pool index and owner: the pool moves and reuses its records. Every
    // refresh forgets it.
    void SetTouchedArea(const CLayoutArea* area);
    CLayoutArea* GetTouchedArea() const;
    // Makes the area the touched one and stands on its row.
    void MoveToArea(CLayoutArea* area);

    // Whether a move finds somewhere to go.
    bool HasNextPart();
    bool HasPreviousPart();
    bool HasNextPage();
    bool HasPreviousPage();
    bool HasNextLine();
    bool HasPreviousLine();
    // Moves through the score; at its ends nothing moves. The previous line of a page's first line is the
    // last line of the page before.
    void NextLine();
    void PreviousLine();
    void GoToNextPage();
    void GoToPreviousPage();
    void NextPart();
    void PreviousPart();
    // Kind 0: part number, 1: page number, 2: bar number. A number the score lacks moves nothing.
    void GoTo(int kind, int number);

protected:
    // What the owner does at each refresh, whether or not it found a line to stand on.
    virtual void afterRefresh(bool found) { (void)found; }
    // What the owner does when SyncWithLine placed one line again and the rest of the layout stands.
    virtual void afterLineRelayout() {}
    // A move through the score found its line: the owner brings it into view.
    virtual void afterNavigation() {}
    // Stands on the row (its line, page and part, by pointer and by index); false without a page.
    bool moveToRow(CLineStaff* row);
    // The page under the pointer becomes current; whether the part changed with it.
    bool trackPage(int index);
    // The row under the pointer on the current page (null: none) becomes current, with its line.
    void trackRow(CLayoutLine* line, CLineStaff* row);

    CScore* m_score;
    CPart* m_part = nullptr;
    CLayoutPage* m_page = nullptr;
    CLayoutLine* m_line = nullptr;
    CLineStaff* m_row = nullptr;
    int m_partIndex = 0;
    int m_pageIndex = 0;
    int m_lineIndex = 0;
    int m_rowIndex = 0;
    std::uint32_t m_generation = 0;

private:
    void clearResolved();
    void navigateTo(int page, int line);

    int m_touchedIndex = -1;
    const CChunk* m_touchedOwner = nullptr;
};

} // namespace vl::view
