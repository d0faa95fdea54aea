#pragma once
// Guitar tablature: on every six-line stave the fret numbers standing on the string lines are found
// measure by measure, read as numbers, a "1" joined with the digit right after it into a two-digit fret,
// and the frets standing one above the other grouped into chords, each committed as a tablature stem
// with one note per fret.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CRecogPageResult;
class CRunLengthImage;
class IProgressSink;
struct TBarlineList;

// A page rectangle read as one digit: 0 to 9, or -1 for anything else; a glyph the reader refuses may still
// name the digit it is nearest to.
struct TDigitReading
{
    int value = -1;
    int nearest = -1;
    TDigitReading(int read = -1, int closest = -1) : value(read), nearest(closest) {}
};
using TNumberReader = std::function<TDigitReading(const TRect32&)>;

class CTablatureReader
{
public:
    struct TFret
    {
        TRect32 rect;
        int stave = 0;
        int string = 0; // 0 the stave's top line
        int value = -1; // -1 until read, and for a box that reads as no number
        int nearest = -1; // the digit a box the reader refused is nearest to, or -1
    };
    struct TChord
    {
        TRect32 rect;
        int stave = 0;
        std::vector<TFret> frets;
    };

    explicit CTablatureReader(const CRunLengthImage& runs);

    // The frets of every six-line stave, measure by measure (`barlines[s]`: stave s's barline list, null or
    // missing to skip it), read through `reader`, then grouped into chords.
    void Find(const TStaveBlock& staves, const std::vector<const TBarlineList*>& barlines,
              const TNumberReader& reader, IProgressSink* progress);
    void Commit(CRecogPageResult& result, int cursor) const;
    void Reset();
    const std::vector<TFret>& Frets() const { return m_frets; }
    const std::vector<TChord>& Chords() const { return m_chords; }

    // The steps.
    void ScanStave(const TStaveBlock& staves, int stave, const TBarlineList* barlines);
    // Per string from the top line, its row at each x of a measure from slice a's x to slice b's (exclusive),
    // as the stave's slices between them put it: on a bowed or tilted scan a string drifts by half a space
    // over a wide measure, and a band at the rows of its ends would take the line itself for a fret's ink.
    using StringRows = std::array<std::vector<int>, kTablatureStrings>;
    static StringRows RowsOfStrings(const TStaveRecord& record, const TStaveSlice& a, const TStaveSlice& b);
    // The fret candidates of one string, its row at x being rows[x - left], within `half` rows of it.
    void FindFretRegions(int left, const std::vector<int>& rows, int half, int stave, int string);
    void RefineTopBottom(TRect32& rect);
    // Whether ink runs down from the box over three quarters of the strings' rows top..bottom: a barline
    // the barline stage left out (the thin line of a repeat sign beside its thick one), not a "1" on every
    // string.
    bool CrossesStrings(const TRect32& rect, int top, int bottom) const;
    void ReadFrets(const TNumberReader& reader);
    // A fret the reader refused takes the value of the read single-digit fret of the page whose ink it
    // matches best, when the match is close and no fret of another value comes near it: a font the reader
    // knows in most places may still be refused where the string line or a stem below cuts a digit's edge.
    // Failing that, it takes the digit the reader found it nearest to, when it has the size of a read fret:
    // the reader may refuse every 3 of a face, so that no read 3 stands to compare with, and a bold face's
    // 3 looks as much like its 8 as like its 5.
    void ReadFretsByLikeness();
    void MergeTwoDigitFrets();
    void GroupChords();

private:
    // Black counts per row (or column) of a rectangle, zero off the page.
    std::vector<int> Project(const TRect32& rect, bool rows) const;
    // Black counts per column x of the rows rows[x] + from .. rows[x] + to (exclusive), x from `left`.
    std::vector<int> ProjectAlong(int left, const std::vector<int>& rows, int from, int to) const;
    // A box's pixels row by row, 1 for ink.
    struct Ink
    {
        int w = 0, h = 0;
        std::vector<std::uint8_t> pixels;
    };
    Ink InkOf(const TRect32& rect) const;
    // The share of two boxes' ink they hold in common, the better of the shifts by up to a pixel; 0 for boxes
    // whose sizes differ by more than two pixels.
    static double Likeness(const Ink& a, const Ink& b);

    const CRunLengthImage& m_runs;
    std::vector<TFret> m_frets;
    std::vector<TChord> m_chords;
};
