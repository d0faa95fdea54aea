#pragma once
// Clefs on the page: at a stave's start (the best of the bass, treble and C matchers, else the
// percussion test) and inside measures (every accepted candidate recorded as a clef change). Each
// matcher cuts the column profile of a stave window into candidate ranges and scores each with its
// shape scorer (ClefScores.h).

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/ClefScores.h"

#include <cstdint>
#include <vector>

class CPageRecognizer;
class CLocMgrClef;
struct TStaveRecord;
struct TSystemStaves;

// Clef kinds of the score model's clef that the matchers produce.
enum : int {
    kClefG2 = 1,
    kClefF4 = 2,
    kClefC2 = 3,
    kClefC3 = 4,
    kClefC4 = 5,
    kClefG2OctaveDown = 7,
    kClefPercussion = 10
};
// The value of a clef change recorded inside a measure: kind + this flag.
constexpr int kClefInMeasure = 128;

// One stave's clef changes: word 0 one past the last used word, word 1 the last inserted entry, entries
// of four words (a rectangle) from word 4 in ascending left x (then top y).
constexpr int kClefChangeWords = 1024;
void ResetClefChanges(std::int16_t* list);
// False, and nothing changes, when the list is full.
bool InsertRectSorted(std::int16_t* list, const TRect16& rect);

// What a matcher needs besides its window.
struct TClefSearch
{
    const CPageRecognizer& recognizer;
    EClefMode mode = EClefMode::Best;
    int stave = 0;
    std::int16_t* profile = nullptr; // the window's column counts (changed in place)
    std::int16_t* work = nullptr;    // the scorer's buffer
    int words = 0;                   // entries of each buffer
    std::int16_t* changes = nullptr; // change mode: the stave's clef-change list
    CLocMgrClef* manager = nullptr;  // change mode: where changes are recorded
    TRect16 spanA, spanB;            // the stave's extent at the window's left and right
};

struct TClefHit
{
    double score = -1.0;
    TRect16 rect;
    int kind = 0;
};

// The run of the profile through `start`: its maximum, or -1 when profile[start] is not above t.
int FindProfileRunAt(const std::int16_t* profile, int& start, int limit, int t, int& last, int& peak);

TClefHit FindFClef(TClefSearch& search, const TRect16& window, int H);
TClefHit FindGClef(TClefSearch& search, const TRect16& window, int minimum);
TClefHit FindCClef(TClefSearch& search, const TRect16& window, int minimum);
TClefHit TestPercussionClef(const CPageRecognizer& recognizer, const TRect16& window,
                            const std::int16_t* profile);

void AddClefChange(CLocMgrClef& manager, int stave, std::int16_t* list, const TRect16& rect, int value);

// The kind of the stave's start clef (0 none) and its box; the box never starts left of the stave.
int LocateStaveStartClef(const CPageRecognizer& recognizer, const TStaveRecord& record, TRect16& rect);
// The kind a start clef enters the score with: a treble clef with the small 8 under its tail
// (kClefG2OctaveDown) sounds an octave lower; every other kind as found. The matchers and the signature
// searches go on with the kind as found, as the clef's shape on the stave is the same. `hidden`, when
// given, tells whether the ink under a treble clef's tail ran on to the end of the figure's band (the
// next stave close beneath, its lines and clef touching the figure): the figure could then be neither
// seen nor ruled out.
int StartClefWithOctave(const CPageRecognizer& recognizer, const TStaveRecord& record, const TRect16& clef,
                        int kind, bool* hidden = nullptr);
// One stave's start clef: its kind as found (0 none), the kind it enters the score with, its box, and
// whether an octave figure under it was hidden (StartClefWithOctave).
struct TStartClef
{
    int kind = 0;
    int value = 0;
    TRect16 box{};
    bool figureHidden = false;
};

// A start clef the matchers lost on a stave (a thin or broken print) is the one the same stave starts
// with most often in the other systems of the page that have as many staves (every system repeats its
// clefs), on a tie the nearest earlier system's (the clef in force), else the nearest later one's, its box
// moved to the stave. `clefs` holds one entry per stave of the page; the ones found stay as they are.
void BorrowLostStartClefs(const std::vector<TSystemStaves>& systems, const TStaveRecord* records,
                          std::vector<TStartClef>& clefs);

// A treble clef's small 8, found or missed, is settled by the same stave of the page's other systems
// that have as many staves, when at least two of them start with a treble clef and all of those agree
// (a part keeps its octave clef from line to line; a speck under the tail makes a false figure, a broken
// print loses a true one). A clef whose figure was hidden gives no vote, and takes the 8 when one other
// system shows it and none shows the plain clef (large staves crowded on a page: the tenor's figure
// touches the bass stave beneath in most systems). Every other clef stays as it is.
void SettleStartClefOctaves(const std::vector<TSystemStaves>& systems, std::vector<TStartClef>& clefs);

// Clef changes in a measure window [window.left = measure start, window.right = its end].
void LocateMeasureStartClef(const CPageRecognizer& recognizer, const TStaveRecord& record, int stave,
                            const TRect16& window, std::int16_t* changes, CLocMgrClef& manager);

// The decision between the three scores: a kind, 0 for none, -1 when all three are too low and the
// percussion test decides. An F hit beside the C hit (`fBesideC`) loses to a C hit that passes.
int DecideStartClef(double g, double f, double c, int cKind, bool fBesideC);
