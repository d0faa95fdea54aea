#pragma once
// Ruler: one of the score view's two 20-pixel rulers (horizontal along the top band, vertical along the
// left). It shows the current page as a white strip, a scale in the display unit counted from the page's
// top-left corner, and marks the view defines and the user drags; the view hears of a moved mark only
// when the button is released.

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

class CDC;
class CScrollZoomView;

class Ruler
{
public:
    static constexpr int kBand = 20;
    enum Orientation : BYTE { kHorizontal = 0, kVertical = 1 };

    struct Mark
    {
        // Horizontal: 0 lower half (points up), 1 upper half (points down); vertical: 0 right half
        // (points left), 1 left half (points right).
        BYTE side = 0;
        // Vertical only: 1 bracket, 0 coloured pointer.
        BYTE style = 0;
        COLORREF light = 0;
        COLORREF shadow = 0;
        COLORREF fill = 0;
        std::uint32_t id = 0;
        // Document units from the page's left (top) edge; never negative.
        std::int32_t position = 0;
    };

    // Positions along the ruler (client pixels past the corner) of labels with their texts and ticks.
    struct Scale
    {
        std::vector<std::pair<int, CString>> labels;
        std::vector<int> halfTicks;
        std::vector<int> quarterTicks;
    };

    explicit Ruler(Orientation orientation) : m_orientation(orientation) {}

    void SetView(CScrollZoomView* view) { m_view = view; }
    Orientation GetOrientation() const { return m_orientation; }
    void ClearMarks() { m_marks.clear(); }
    void AddRulerMark(std::int32_t position, std::uint32_t id, BYTE side, BYTE style);
    void AddRulerMarkColored(std::int32_t position, std::uint32_t id, BYTE side, BYTE style, COLORREF fill,
                             COLORREF shadow, COLORREF light);
    const std::vector<Mark>& GetMarks() const { return m_marks; }
    std::uint32_t GetActiveMark() const { return m_active; }

    // Paints the ruler onto the DC, whose viewport origin the caller has set to (0, 0).
    void DrawRuler(CDC* dc);
    // Picks the mark under a press in the band (client pixels), or none.
    void RulerHitTest(int x, int y);
    // Moves the picked mark to the mouse coordinate along the ruler.
    void RulerDrag(int c);
    // Reports the picked mark to the view and lets it go.
    void RulerEndDrag();

    // The scale from a start offset, the page origin, an end and the pixels per unit; labels at least 30
    // pixels apart; nothing for a unit of no length.
    static Scale ComputeScale(double start, double origin, double end, double unit);

private:
    // Document units along the ruler under a client coordinate (band included); false without a zoom.
    bool toDocument(double along, double& doc) const;

    CScrollZoomView* m_view = nullptr;
    std::vector<Mark> m_marks;
    Orientation m_orientation;
    std::uint32_t m_active = 0;
};
