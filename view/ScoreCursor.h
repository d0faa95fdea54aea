#pragma once
// CScoreCursor: the score view's place in the layout (page, line and row) and its modes, as far as the
// drawing of pages asks them. The view owns one per score document.

#include "host/LayoutCursor.h"

#include <cstdint>

class CScore;

class CScoreCursor : public ILayoutCursor
{
public:
    explicit CScoreCursor(CScore* score) : m_score(score) {}

    CScore* GetScore() const { return m_score; }
    void SetPrinting(bool printing) { m_printing = printing; }
    // Forgets the place when the score's layout was rebuilt since it was taken.
    void SyncWithScore();

    bool IsPrinting() const override { return m_printing; }
    bool IsViewState() const override { return false; }
    const CLayoutPage* GetCursorPage() const override { return m_page; }
    const CLayoutLine* GetCursorLine() const override { return m_line; }
    const CLineStaff* GetCursorRow() const override { return m_row; }
    bool GetLineBand() const override { return false; }
    bool GetLineEdges() const override { return false; }
    bool IsVelocityMode() const override { return m_velocityMode; }
    bool IsTempoMode() const override { return m_tempoMode; }
    bool IsHandleMode() const override { return false; }
    bool IsStaffSelectionMode() const override { return false; }
    bool IsRowActive(const CLineStaff*) const override { return true; }
    bool GetDisplayMode(int) const override { return false; }
    DWORD GetDisplayFlags() const override { return 0; }
    bool SkipsArea(const CLayoutArea*) const override { return false; }

    void SetVelocityMode(bool on) { m_velocityMode = on; }
    void SetTempoMode(bool on) { m_tempoMode = on; }

private:
    CScore* m_score;
    std::uint32_t m_generation = 0;
    bool m_printing = false;
    bool m_velocityMode = false;
    bool m_tempoMode = false;
    const CLayoutPage* m_page = nullptr;
    const CLayoutLine* m_line = nullptr;
    const CLineStaff* m_row = nullptr;
};
