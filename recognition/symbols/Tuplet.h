#pragma once
// A tuplet found by the spanner pass (`CTuplet`): its two hooks (the ends of a bracket, or the boxes
// either side of a beamed group's number), the rectangle they span, the number and its box, and the tag of
// the search that found it (1 brackets, 2 beamed groups, 0 slur-shaped marks, 3 a half bracket alone).

#include "recognition/driver/Rect16.h"

class CPageLocalizer;
class CRecogPageResult;
class CRunLengthImage;
class CSpannerLocalizer;
struct TStaveContext;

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

    // Half brackets: the other half joins this one when they lie on one side, about one row and near
    // enough, and the number between them is read; `number` takes it. Without a number this half keeps
    // only its own hook.
    bool MergeWith(const CTuplet& other, const TStaveContext& context, int& number);
    // A bracket of which one hook was found: its row is followed away from the hook to the next line
    // piece, and the number in the gap read; without a number the tuplet stays incomplete.
    void CompleteBracket(const CRunLengthImage& runs, const TStaveContext& context);
    // Of the columns [x0, x1) the one whose ink reaches furthest from row y (up or down, joined with its
    // neighbours' runs): its length and direction (1 up, -1 down); x0 and length 0 when none.
    static int FindHookColumn(const CRunLengthImage& runs, int x0, int x1, int y, int& length, int& direction);
    void SetSpannerLocalizer(const CSpannerLocalizer* spanners) { m_spanners = spanners; }

    int placement = 0;
    int stave = 0;
    TRect32 rect;
    TRect32 leftHook, rightHook;
    int number = 3;
    TRect32 numberRect;
    int tag = 3;

private:
    // The number read in the box through the spanner pass: 2 to 10, else -1.
    int readNumber(TRect32& number, const TRect32& box, const TStaveContext& context) const;

    CPageLocalizer* m_localizer;
    const CSpannerLocalizer* m_spanners = nullptr;
};
