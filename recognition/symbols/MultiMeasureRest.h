#pragma once
// The multi-measure rest: a thick bar on the middle line of a five-line stave between two short strokes
// from the second line to the fourth, its number of measures written above the stave. The finder looks for
// the bar in one measure, scores its left stroke, its middle and its right stroke, and reads the number
// over the bar's middle half.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/GlyphReader.h"

#include <vector>

class CRunLengthImage;

// The digits of the characters read as one number; 0 when none is read or when the number does not fit.
int ReadMeasureCount(const std::vector<TReadGlyph>& characters);

class CMultiMeasureRestFinder
{
public:
    CMultiMeasureRestFinder(const CRunLengthImage& runs, const TStaveRecord& record);

    // `measure`: the measure's rectangle (its top above the stave, where the number is written). True when
    // a bar was found: Bar() and Count() are then valid, the count 2 when the number cannot be read.
    bool TryMeasure(const TRect32& measure, const TGlyphReader& reader);
    const TRect32& Bar() const { return m_bar; }
    int Count() const { return m_count; }
    // Where the number was read (valid after a found bar).
    const TRect32& NumberRect() const { return m_number; }

    // The three ratios of a bar (left stroke, middle, right stroke) together accept it.
    static bool Accepts(double r1, double r2, double r3);

private:
    // The black run through y2 at column x: its first and last row; false on white.
    bool RunAt(int x, int& first, int& last) const;
    bool IsStroke(int first, int last) const;
    // Whether a column of [from, to) runs on half a space past the second or the fourth line: a stem that
    // a tilted scan stepped sideways, its head's column beside a column cut at the line, and a beam on the
    // middle line between two such stems look like the bar.
    bool RunsPastStroke(int from, int to) const;
    double LeftStroke(int start, int right, int& left, int& cursor) const;
    double Middle(int right, int& cursor) const;
    double RightStroke(int right, int& cursor) const;
    void PlaceNumber(const TRect32& measure, int left, int cursor);

    const CRunLengthImage& m_runs;
    const TStaveRecord& m_record;
    TStaveSlice m_slice;
    int m_t = 0;
    TRect32 m_bar;
    TRect32 m_number;
    int m_count = 0;
};
