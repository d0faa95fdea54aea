#pragma once
// TPixelRun: the black or white run of the run-length image through one pixel, along its row or its
// column, as the symbol tests walk strokes with it.

#include "recognition/driver/RunLengthImage.h"

struct TPixelRun
{
    int start = 0, end = 0; // end exclusive
    bool black = false;
    int length() const { return end - start; }
    int middle() const { return (start + end) / 2; }

    static TPixelRun InRow(const CRunLengthImage& runs, int x, int y)
    {
        TPixelRun r;
        r.black = runs.FindRunInRow(x, y, r.start, r.end) == 0;
        return r;
    }
    static TPixelRun InColumn(const CRunLengthImage& runs, int x, int y)
    {
        TPixelRun r;
        r.black = runs.FindRunInColumn(x, y, r.start, r.end) == 0;
        return r;
    }
};
