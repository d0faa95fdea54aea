#pragma once
// Reading a fretboard diagram printed above a stave: a grid of vertical string lines and horizontal fret
// lines, finger dots in its cells, open-string rings above the nut and a barre arc, into a guitar chord
// record (string entries: 0 not played, 16 open, 16 + f a dot in fret cell f; a barre's first string
// also carries 128 and the last string's index in its top four bits).

#include "recognition/driver/Rect16.h"
#include "score/records/GuitarChunkData.h"

#include <cstdint>
#include <vector>

class CPageRecognizer;
class CRunLengthImage;
struct TStaveRecord;
struct TStaveRefs;

// The setting that holds the diagrams' string count (-1 when unset: any count from 4 on).
constexpr unsigned kFretboardStringsSetting = 513;
constexpr int kFretboardLines = 18;
// The chord record's counts are four bits wide: a grid of more lines is no diagram.
constexpr int kMaxDiagramLines = 15;

// A set of grid lines: (start, end) pairs of rows or columns, end exclusive, in order.
struct TFretboardLines
{
    int count = 0;
    std::int16_t start[kFretboardLines] = {}, end[kFretboardLines] = {};
    int Centre(int i) const { return (start[i] + end[i]) / 2; }
    bool Add(int from, int to);
    void Remove(int i);
    bool Insert(int i, int from, int to);
};

// Where the diagram stands: its stave, the stave above (null for the page's first), the height of the
// stave's entry in the page result (about four line distances) and the page unit.
struct TFretboardPlace
{
    const TStaveRecord* stave = nullptr;
    const TStaveRecord* above = nullptr;
    int entryHeight = 0;
    int unit = 1;
};

// A diagram found above a stave.
struct TFretboardDiagram
{
    TRect16 rect;
    CGuitarChunkData chord;
};

// Vertical lines of the area above a stave: x, width, and after tracing the top row and the length.
struct TFretboardLine
{
    int x = 0, width = 0, top = 0, length = 0;
    int Centre() const { return x + (width + 1) / 2; }
};

// The common distance between the lines' centres from line `first` on (limit s), or 0 when no two
// distances agree.
int EstimateLineSpacing(const std::vector<TFretboardLine>& lines, int first, int s, int u);
// A run of evenly spaced lines from a first one: the string count (a string line missing in the image
// among the first four counts), the last line taken, and the highest top and lowest end of the lines.
struct TStringGroup
{
    int count = 1, last = 0, top = 0, bottom = 0;
};
// The string group that starts at line `first`, its lines about d apart (u the page unit): a line that the
// next one beats (it stands nearer to d from the last line taken, or matches that line's length better)
// is passed over, as are strokes inside a cell and lines beside the grid's rows where the next line
// stands two strings on; a gap of two strings counts both while fewer than four are counted; from the
// sixth line on, a space whose columns are half empty across the lines' rows ends the group.
TStringGroup FindStringGroups(const CRunLengthImage& runs, const std::vector<TFretboardLine>& lines,
                              int first, int d, int u);
// The diagrams in the area above the stave: groups of `strings` evenly spaced vertical lines (any number
// from 4 on when `strings` is 0 or below) read by ReadFretboardDiagram. Each new diagram goes into
// `found`, unless one there has all four sides within 4 pixels of it, and into the rectangle list
// `diagrams` (the symbol stage's list of words: word 0 one past the last, entries from word 104) while it
// has room for `words`.
void LocateFretboardDiagrams(const CPageRecognizer& recognizer, const TStaveRefs& staves, const TFretboardPlace& place,
                             int strings, std::vector<TFretboardDiagram>& found, std::int16_t* diagrams, int words);

// Evens out a set of lines spaced about S apart (S found from their distances, within u): a doubled
// first line is merged, a line that splits one gap in two is removed, and a line missing between two
// lines 2S apart is inserted.
void RegulariseLineSet(TFretboardLines& lines, int u);
// The barre arc in the band: 1 and its box, else -1.
int FindBarreAbove(const CRunLengthImage& runs, const TRect16& band, int d, int u, TRect16& barre);
// The open-string ring in the box: its outer box and its interior, both left empty when there is none.
void FindOpenStringMark(const CRunLengthImage& runs, const TRect16& box, int d, TRect16& outer, TRect16& inner);
// The grid in `rect` (narrowed to it) with string spacing d read into `chord`; false when it is not a
// valid diagram.
bool ReadFretboardDiagram(const CPageRecognizer& recognizer, const TFretboardPlace& place, TRect16& rect, int d,
                          CGuitarChunkData& chord);
