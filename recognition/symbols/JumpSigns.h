#pragma once
// Segno and coda signs near the start of a measure: tall isolated blobs above the stave, classified into
// letters by the jump-sign classifier and kept by the jump manager (which commits S and C).

#include "recognition/driver/Rect16.h"

class CLocMgrJumps;
class CRunLengthImage;
class TGlyphClassifier;

class TJumpSignSearch
{
public:
    TJumpSignSearch(const CRunLengthImage& runs, TGlyphClassifier& classifier, CLocMgrJumps& jumps);

    // A new stave: the running x starts again at the page's left.
    void BeginStave() { m_lastRight = -1; }
    // Searches the start of one measure segment (left, top, right, bottom) of stave `stave`, interline `i`.
    void Search(const TRect32& segment, int i, int stave);
    int LastRight() const { return m_lastRight; }

    // The blob grown over the ink that touches its edges, at most `limit` wide and high; false beyond it.
    static bool GrowBlob(const CRunLengthImage& runs, TRect32& rect, int limit);
    // A coda's vertical stroke: in one of the six columns around the centre, the run through the middle row
    // is longer than 0.8 of the sign's width.
    static bool HasCentreStroke(const CRunLengthImage& runs, const TRect32& rect);

private:
    void Offer(TRect32 candidate, int i, int stave);
    char Classify(const TRect32& rect);

    const CRunLengthImage& m_runs;
    TGlyphClassifier& m_classifier;
    CLocMgrJumps& m_jumps;
    int m_lastRight = -1;
};
