#pragma once
// The articulation detectors that run beside one stem (the note group's rectangle G), in the order the
// note-head code calls them: 1 fermata, 2 bowing, 3 accent, 4 strong accent, 5 tenuto, 6 staccato (the
// mordent search, 7, is TOrnamentSearch). Each reads the page through the run-length image only, writes
// the rectangle of a found mark into the output of its side and returns its bits. Shared with them: the
// dot core (`FindDot`) and the extent searches.

#include "elements/ArticulationSet.h"
#include "recognition/driver/Rect16.h"

#include <cstdint>

class CPageRecognizer;
class CRunLengthImage;

// Mark bits of a stem (the mark zone of bit 1 << k is zone k).
enum : std::uint32_t {
    kMarkUpBow = 1,
    kMarkDownBow = 2,
    kMarkFermataAbove = 4,
    kMarkFermataBelow = 8,
    kMarkAccentAbove = 16,
    kMarkAccentBelow = 32,
    kMarkStrongAccentAbove = 64,
    kMarkStrongAccentBelow = 128,
    kMarkTenutoAbove = 0x100,
    kMarkTenutoBelow = 0x200,
    kMarkStaccatoAbove = 0x400,
    kMarkStaccatoBelow = 0x800,
    kMarkInvertedMordentAbove = 0x1000,
    kMarkInvertedMordentBelow = 0x2000,
    kMarkMordentAbove = 0x4000,
    kMarkMordentBelow = 0x8000,
};

// What every stem-level detector is given: the note group, the stave's line thickness T, the first
// running average W of the stave context, the stave's top and bottom line rows at the group's centre,
// and the symbol stage's work buffers (4 and 5 are used, each `bufferWords` long).
struct TArticulationInput
{
    TRect16 group;
    int thickness = 0;
    int average = 0;
    int yTop = 0;
    int yBottom = 0;
    std::int16_t* const* buffers = nullptr;
    int bufferWords = 0;
    // With a staff space, DetectStemArticulations gives each detector its T from it by the size of its
    // mark (no one T serves them all: the staccato's dot needs 0.6 space, the tenuto 0.4, the others 0.3)
    // and `thickness` is not read.
    int space = 0;
};

// Extent searches: the row (or column) of the range whose black run through the fixed position reaches
// farthest to one side; runs as long as `limit` or longer, and white, count 0. The first of the range
// when every reach is 0.
int RowReachLeft(const CRunLengthImage& runs, int y0, int y1, int x0, int limit, bool keepLast, int& reach);
int RowReachRight(const CRunLengthImage& runs, int y0, int y1, int x0, int limit, bool keepLast, int& reach);
// Mode > 0 keeps the last of equal maxima, < 0 the first, 0 searches outward from the middle column.
int ColumnReachDown(const CRunLengthImage& runs, int x0, int x1, int y0, int limit, int mode, int& reach);
int ColumnReachUp(const CRunLengthImage& runs, int x0, int x1, int y0, int limit, int mode, int& reach);

// The dot core: a round or square dot in the zone (right and bottom exclusive) of size minimum..maximum,
// ending more than `margin` left of the zone's right (no test with margin 0). Returns the dot's right x
// and its rectangle, or 0. A minimum below 1 counts as 1. Row counts go to `rows`, the walked edges to
// `edges`, each of `words` entries.
int FindDot(const CPageRecognizer& recognizer, const TRect16& zone, int minimum, int maximum, int margin,
            TRect16& dot, std::int16_t* rows, std::int16_t* edges, int words);

// A stem's mark bits as the chord's articulation record: each pair of bits writes its byte (255 above the
// chord, 1 below; the bowing 254 for an up-bow, 255 for a down-bow, which wins), the rest at their
// defaults. The fermata bits are the chord's fermata: -1 above, +1 below, 0 none.
CArticulationSet ArticulationsFromMarks(std::uint32_t marks);
int FermataFromMarks(std::uint32_t marks);

std::uint32_t DetectArticulation1(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below); // fermata
std::uint32_t DetectArticulation2(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below); // down-bow and up-bow
std::uint32_t DetectArticulation3(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below); // accent
std::uint32_t DetectArticulation4(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below); // strong accent
std::uint32_t DetectArticulation5(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below); // tenuto
std::uint32_t DetectArticulation6(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below); // staccato

// The tenuto core on one zone: direction 0 for the zone above the note (searched from its bottom row up),
// 1 for the zone below.
bool FindTenutoLine(const CPageRecognizer& recognizer, const TRect16& zone, int direction,
                    const TArticulationInput& in, TRect16& line);
// The chevron core (strong accent, up-bow) with its point up or down, and the arc-with-dot core of the
// fermata (opening down above the note); each reports its arms' thickness (-1 when not measured).
bool FindChevron(const CPageRecognizer& recognizer, const TRect16& zone, const TArticulationInput& in,
                 bool pointUp, TRect16& found, int& thickness);
bool FindFermataArc(const CPageRecognizer& recognizer, const TRect16& zone, const TArticulationInput& in,
                    bool above, TRect16& found, int& thickness);
// The down-bow core on its zone.
bool FindDownBow(const CPageRecognizer& recognizer, const TRect16& zone, const TArticulationInput& in,
                 TRect16& sign);

// The detectors of one stem in their order: bowings only when `bowings` is set, the staccato only when no
// fermata was found. Each found mark's rectangle goes to the zone of its bit.
std::uint32_t DetectStemArticulations(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                      bool bowings, TRect32* zones);
