#pragma once
// CLayoutPage: one page of a part's layout, with its own copy of the page template for its place in the
// part. It owns its lines of music, top to bottom, and accepts a line when it fits the height left.

#include "platform/core/Geometry.h"
#include "score/records/PageTemplate.h"

#include <memory>
#include <vector>

class CLayoutLine;
class CScoreDrawContext;
class ILayoutCursor;
class CPart;
class CSystem;

class CLayoutPage : public CPageTemplate
{
public:
    // Room at the top of the part's first page for the title and the composer.
    static constexpr LONG kTitleHeight = 4572, kComposerHeight = 3048;

    CLayoutPage(const CPageTemplate& pageTemplate, int pageNumber, CPart* part);
    CLayoutPage(const CLayoutPage&) = delete;
    CLayoutPage& operator=(const CLayoutPage&) = delete;
    ~CLayoutPage();

    // Justifies the line to the content width and builds its rows unless they are as built; then takes it
    // (and ownership) when the page is empty, or when it fits the height left and does not start with a page
    // break. A line taller than the empty page gives up some of its rows' spaces.
    bool AddLine(std::unique_ptr<CLayoutLine>& line);
    // The page gives up its lines, top to bottom.
    std::vector<std::unique_ptr<CLayoutLine>> TakeLines();

    CSize GetPageSize() const { return CSize(m_width, m_height); }
    LONG GetContentWidth() const { return m_width - m_left - m_right; }
    LONG GetContentHeight() const { return m_height - m_top - m_bottom; }
    LONG GetUsedHeight() const { return m_usedHeight; }
    int GetPageNumber() const { return m_pageNumber; }
    // The page's index among all pages of the score; -1 until the score numbers them.
    int GetScorePageIndex() const { return m_scorePageIndex; }
    void SetScorePageIndex(int index) { m_scorePageIndex = index; }
    CPart* GetPart() const { return m_part; }
    LONG GetTitleHeight() const { return m_titleHeight; }
    LONG GetComposerHeight() const { return m_composerHeight; }
    void SetTitleHeights(LONG title, LONG composer);
    bool IsFirstPageOfPart() const;
    CLayoutPage* GetNextPage() const;

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    CLayoutLine* GetLine(int index) const;
    int IndexOfLine(const CLayoutLine* line) const;
    bool IsFirstLine(const CLayoutLine* line) const;
    bool IsLastLine(const CLayoutLine* line) const;
    // The line before; for the first line, with wrap, the last line of the part's page before. With a
    // null line the page's last line. Null for a line that is not on the page.
    CLayoutLine* GetPreviousLine(const CLayoutLine* line, bool wrap) const;
    // From the page's top edge: margin, title room and the lines before; -1 when not on the page.
    LONG GetLineOffset(const CLayoutLine* line) const;
    LONG GetLineTop(const CLayoutLine* line) const;
    // The first line that holds the bar, the system of that index in the part, or the system.
    CLayoutLine* FindLineByMeasureNumber(std::int32_t number) const;
    CLayoutLine* FindLineBySystemIndex(int index) const;
    CLayoutLine* FindLineBySystem(const CSystem* system) const;
    // The page becomes exactly as tall as its first line with margins and title room.
    void FitHeightToFirstLine();
    // Every line that a change left not laid out places its systems and lays its rows out again; a line
    // whose rows are all laid out is current and stays as it is.
    void RelayoutLines();

    // Drawing. The page's size, margins and title room, then its lines, go to the context; before any
    // drawing or hit test.
    void RegisterGeometry(CScoreDrawContext& context);
    void UpdateGeometry(CScoreDrawContext& context);
    // The sheet, margins, page number, title and composer, then the lines. Without a cursor (printing)
    // the drawing is plain.
    void Draw(CScoreDrawContext& context, const ILayoutCursor* cursor, DWORD flags);
    // Whether the template's role puts the page at the end of a row of facing pages.
    bool EndsFacingRow() const { return m_slot == 1 || m_slot == 3; }

private:
    std::vector<std::unique_ptr<CLayoutLine>> m_lines;
    LONG m_usedHeight = 0;
    int m_pageNumber;
    int m_scorePageIndex = -1;
    CPart* m_part;
    LONG m_titleHeight = 0;
    LONG m_composerHeight = 0;
};
