#pragma once
// CMidiMeasureRect: one cell of a MIDI view's grid: one measure of one row, in view logical units (ticks
// from the start of the part, row units from the top of the first shown row). It owns the bars of the
// notes it shows and registers each with its note under the view's key.

#include "platform/core/Geometry.h"

#include <vector>

class CDC;
class CMidiMeasure;
class CMidiRect;
class CMidiViewBase;

class CMidiMeasureRect : public CRect
{
public:
    CMidiMeasureRect(CMidiMeasure* measure, CMidiViewBase* view) : m_measure(measure), m_view(view) {}
    // A copy holds the same bars (the list is copied, not the bars): the view keeps one owner only.
    CMidiMeasureRect(const CMidiMeasureRect&) = default;
    CMidiMeasureRect& operator=(const CMidiMeasureRect&) = delete;
    virtual ~CMidiMeasureRect();

    CMidiMeasure* GetMeasure() const { return m_measure; }
    CMidiViewBase* GetView() const { return m_view; }
    const std::vector<CMidiRect*>& GetRects() const { return m_rects; }
    bool GetOutline() const { return m_outline; }

    // Unregisters, unlinks and deletes every bar.
    void Clear();
    // Takes the bar (owned from now on) and registers it with its note.
    void AddRect(CMidiRect* rect);
    // x and y in grid pixels.
    bool HitTest(int x, int y, double zoomX, double zoomY) const;
    CMidiRect* FindRectAt(int x, int y, double zoomX, double zoomY) const;
    CRect ScaleRect(double zoomX, double zoomY) const;

    virtual void Draw(CDC* dc, double zoomX, double zoomY) const;

private:
    CMidiMeasure* m_measure;
    CMidiViewBase* m_view;
    std::vector<CMidiRect*> m_rects;
    bool m_outline = false;
};
