#pragma once
// CNoteEntryPreview: the note a click would enter, shown while a note tool is active and the mouse is over
// a staff: a grey head at the step under the mouse with the ledger lines it would need. It is drawn in
// XOR mode, so drawing it again at the same place erases it; the view erases the shown preview and draws
// the new one in one pass, then the new one becomes the shown one.

#include "platform/core/Types.h"

class CDC;
class CLineStaff;
class CScoreDrawContext;

class CNoteEntryPreview
{
public:
    // Where a preview stands: the step found there, its device y and device x, and a spare word.
    struct Mark
    {
        int step = 0;
        int y = 0;
        int x = 0;
        int extra = 0;
    };
    // Steps a preview may stand beyond the outer lines of a staff (none on tablature).
    static constexpr int kMargin = 11;

    explicit CNoteEntryPreview(CScoreDrawContext* context) : m_context(context) {}

    // The first drawing is skipped once (nothing is shown yet), the second is not; disabled.
    void Reset();
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    Mark& GetShown() { return m_shown; }
    Mark& GetNew() { return m_new; }
    // The new preview becomes the shown one.
    void AcceptNew() { m_shown = m_new; }
    int GetStep() const { return m_step; }
    int GetSkipCount(int which) const { return which == 0 ? m_skipFirst : m_skipSecond; }
    void SetSkipCount(int which, int count) { (which == 0 ? m_skipFirst : m_skipSecond) = count; }

    // Inside a drawing pass: the shown preview (erasing it when it is on the screen), the new one
    // (keeping the step it found). x offset: device pixels subtracted from the previews' x.
    void DrawFirst(int xOffset, const CLineStaff* row, bool linesOnly);
    void DrawSecond(int xOffset, const CLineStaff* row, bool linesOnly);
    // The new preview at a view point and its step; with a DC it is drawn there (the shown one erased)
    // and becomes the shown one.
    void moveTo(int x, int y, int step, CDC* dc, const CLineStaff* row, bool tablature);
    // Each in a pass of its own on dc.
    void DrawBoth(CDC* dc, int xOffset, const CLineStaff* row, bool linesOnly);
    void DrawFirstOnly(CDC* dc, int xOffset, const CLineStaff* row, bool linesOnly);
    void DrawSecondOnly(CDC* dc, int xOffset, const CLineStaff* row, bool linesOnly);

private:
    // Draws one preview unless its counter says to skip; the step found, or -1 when nothing was drawn.
    int draw(const Mark& mark, int& skip, int xOffset, const CLineStaff* row, bool linesOnly);

    CScoreDrawContext* m_context;
    int m_step = 0;
    Mark m_shown;
    Mark m_new;
    int m_skipFirst = 1;
    int m_skipSecond = 0;
    bool m_enabled = false;
};
