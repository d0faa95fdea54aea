#pragma once
// A tuplet found by the spanner pass (`CTuplet`): its two hooks (the ends of a bracket, or the boxes
// either side of a beamed group's number), the rectangle they span, the number and its box, and the tag of
// the search that found it (1 brackets, 2 beamed groups, 0 slur-shaped marks, 3 a half bracket alone).

#include "recognition/driver/Rect16.h"

class CPageLocalizer;
class CRecogPageResult;

class CTuplet
{
public:
    explicit CTuplet(CPageLocalizer* localizer) : m_localizer(localizer) {}

    // Closed edges.
    bool Touches(const TRect32& r) const;
    // Clamped to the staves the page localizer holds.
    void SetStave(int stave);
    void SetLeftHook(const TRect32& hook);
    void SetRightHook(const TRect32& hook);
    bool IsComplete() const;
    // Complete, and the rectangle lies within the tuplet's grown by 10 pixels.
    bool IsNear(const TRect32& r) const;
    // Where the number is looked for: between the hooks, on the side of the placement; beside a single
    // hook `width` pixels wide.
    TRect32 GetNumberBox(int width) const;
    // Into the page result with the bracket on the placement's side; an 8 on an octave mark is none.
    bool Commit(CRecogPageResult& result, int slot) const;

    int placement = 0;
    int stave = 0;
    TRect32 rect;
    TRect32 leftHook, rightHook;
    int number = 3;
    TRect32 numberRect;
    int tag = 3;

private:
    CPageLocalizer* m_localizer;
};
