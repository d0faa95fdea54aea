#pragma once
// One stem found by the symbol localizer, with its note heads and the marks found at it. The note-head
// code fills most of it; the stem store (StemStore.h) keeps 256 of them per stave by value.

#include "recognition/driver/Rect16.h"

#include <cstdint>

namespace vl {
struct TThreeClassModel;
}

class CBeamChunkData;
class CBitmapEraser;
class CPageLocalizer;
class CRunLengthImage;
struct TStaveContext;

constexpr int kMaxStemHeads = 16;
constexpr int kMaxNoteTries = 56;
constexpr int kStemMarkZones = 16;
constexpr unsigned kHymnalFontsSetting = 520;
constexpr unsigned kBowingsSetting = 523;

// One note head of a stem: a slot of the record's note table.
struct TLocNote
{
    std::int32_t valid = 0; // 1 once a shape test accepted the candidate
    TRect32 rect;
    std::int32_t leftOfStem = 0;
    std::int32_t position = 0; // staff position code, 128 the bottom line
    std::int32_t kind = 0;     // kHeadFilled or kHeadHollow (StemHeads.h)
    double score = 0.0;        // the accepting shape test's fuzzy score
    std::int32_t accidental = 0; // the score's accidental code (ChordAccidentals.h), 0 for none
    TRect32 accidentalRect;
    std::int32_t accidentalPass = 0; // 0 found with the heads, 1 by the localizer's later accidental pass
    std::int32_t dotCount = 0;       // augmentation dots right of the head, 0..3
    TRect32 dotBox;
    std::int32_t staveOffset = 0; // 0 the stem's stave; -1 or 1 for a head placed in the one above or below

    // Measures the candidate beside the stem (`left` of it or right, at staff position `code`) and tests
    // its shape as a hollow and as a filled head (LocNote.h). True, with the slot valid and its head
    // rectangle, kind and score set, when a test accepted it.
    bool Build(const CRunLengthImage& runs, bool left, int code, const TRect32& candidate, const TRect32& stem,
               const TStaveContext& metrics);
};

// A place beside the stem where a head may stand, before its shape is tested.
struct TLocNoteTry
{
    TRect32 rect;
    std::int32_t side = 0; // 0 left of the stem, 1 right of it
    std::int32_t position = 0;
};

// A beam segment traced from a stem end (BeamEnds.h), or a page beam's line. Normalized: x1 <= x2, y the
// beam's top edge, thickness positive; while tracing upward the thickness is negative.
struct TLocBeamLine
{
    std::int32_t found = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t thickness = 0;
    std::int32_t thicknessClass = 0; // stacked beams the measured height spans, 1..4
    double slope = 0.0;              // dy per pixel of x
    double intercept = 0.0;
    CBeamChunkData* committed = nullptr;

    int YAt(int x) const;
    // Slope from the end points (unchanged when x1 == x2).
    void SlopeFromEnds();
};

// The beams a page beam brought to one end of a stem, counted on each side of it.
struct TLocStemEnd
{
    std::int32_t left = 0, right = 0;
    std::int32_t firstY = 0, lastLeftY = 0, lastRightY = 0;
    std::int32_t pitch = 0; // from one stacked beam to the next: positive at the top end, negative at the bottom
    double slope = 0.0;
    bool HasBeams() const { return left > 0 || right > 0; }
    int Beams() const { return left > right ? left : right; }
};

// Mark flag bits of the two fermata zones (mark zones 2 and 3).
enum : std::uint32_t { kStemFermataAbove = 4, kStemFermataBelow = 8 };

// True when both corners of `rect` lie in `zone` grown on every side by half its width and height.
bool CornersInGrownZone(const TRect32& zone, const TRect32& rect);

class CLocStem
{
public:
    explicit CLocStem(CPageLocalizer* owner = nullptr) : m_owner(owner) {}
    // The empty state; the owner stays.
    void Reset();
    CPageLocalizer* Owner() const { return m_owner; }
    void SetOwner(CPageLocalizer* owner) { m_owner = owner; }

    // Adds a head; false when the stem already holds 16.
    bool AddHead(int position, const TRect32& rect);
    // Orders the heads by staff position, lowest first (left first on one position).
    void SortHeads();
    // Removes head i, keeping the order of the others; an index outside the heads does nothing.
    void RemoveHead(int i);
    // Slot i (0..15, held or not); CLocExc_BadNumNote outside.
    TLocNote& Head(int i);
    const TLocNote& Head(int i) const;
    // Moves the stem's top down to `top` and its bottom up to `bottom` (never outwards); when either
    // moved, a head stays only while its top lies more than a sixth of its height (rounded) above the new
    // bottom and its bottom as far below the new top. True when a head was removed.
    bool ClipStem(int top, int bottom);
    // Measures the stem's ends against the heads around it. The note-head code refines this; until then a
    // stem keeps its rectangle, clamped to the page.
    void Examine(TStaveContext& context);
    // Note-head recognition of the stem once the beams are known; throws CLocExc_BadRect for an empty
    // stem rectangle.
    void RecognizeHeads(TStaveContext& context);
    // Flags of a stem with filled heads and no beam at either end (none otherwise): the usual tracer, or
    // with "Hymnal Fonts" on the band counter.
    void CountStemFlags(const TStaveContext& context);
    // The accidentals in front of the heads; the number of heads that got one. Pass 1 runs on the erased
    // page: only the heads it finds an accidental for change, and they remember the pass.
    int FindAccidentals(const TStaveContext& context, int pass = 0);
    // True when both corners of the rectangle lie in a fermata zone that the mark flags hold, grown on
    // every side by half its width and height.
    bool IsInMarkZone(const TRect32& rect) const;

    // The heads' bounding box (empty without heads).
    void UpdateHeadBox();
    // The stem, its heads and their accidentals.
    TRect32 GroupBox() const;
    // True when head i lies left of the stem's middle.
    bool IsHeadLeft(int i) const;

    // Conflicts between stems; `height` is the stave's height (four spaces). True when the stem carries
    // two voices: two or more heads with beams at both ends, or heads on both sides of the stem, kept
    // 3/8 of the stave height from both ends.
    bool NeedsSplit(int height) const;
    // The stem keeps its upper voice and points up; `lower` (to go right after it) takes the lower voice,
    // the bottom end's beams, and points down. CLocExc_NoEmptyNote when the lower voice would need 16
    // heads; both records stay as they were then.
    void SplitVoices(CLocStem& lower);
    // How strongly the heads' place on the stem says they belong to it: 0, 1 or 2.
    int Preference(int height, const CLocStem& other) const;
    // Drops heads a chord cannot hold: on the wrong side before the first on the right side, repeats of
    // a position, and seconds that do not alternate sides. With `marks` only marked heads go (the marks
    // follow the heads). True when any head went.
    bool ApplyChordRule(std::uint8_t* marks = nullptr);
    // Two stems whose heads overlap: shared heads go to the stem they belong to. True when one stem is to
    // be removed; `dropFirst` says which (1 a, 0 b).
    static bool ResolveOverlap(CLocStem& a, CLocStem& b, int& dropFirst, int height);
    // One stem that is only the stroke of an accidental of the other's heads is cut at it; true when the
    // rest is too short or holds no head (`dropFirst` as above).
    static bool CutAtAccidental(CLocStem& a, CLocStem& b, int& dropFirst, int height);
    // True when this stem is only the stroke of `flagged`'s flag curling back toward its head: it stands
    // inside the flag's box, and its heads lie in the flag's rows and reach across the flagged stem.
    bool IsFlagStrokeOf(const CLocStem& flagged) const;
    // True when the note group is not plausible and the stem is to be removed; otherwise drops hollow
    // heads of a mixed chord and heads that are only a flag, and shortens the stem to its heads.
    bool Validate(int height);
    // The articulation marks around the note group (bowings with setting 523) into the mark flags and
    // zones; true when any was found.
    bool FindArticulations(const TStaveContext& context);

    std::int32_t transferMark = 0;
    TRect32 stem;
    TRect32 second;
    std::int32_t headCount = 0;
    TLocNote heads[kMaxStemHeads];
    TLocNoteTry tries[kMaxNoteTries];
    std::int32_t tryCount = 0;
    TRect32 headBox;
    std::int32_t ledgerCount = 0;
    TRect32 ledgerBox; // the ledger lines that ledgerCount counts
    std::uint32_t markFlags = 0;
    TRect32 markZones[kStemMarkZones];
    std::int32_t dotCount = 0;
    std::int32_t part = 0;
    std::int32_t direction = 0; // 1 stem up (heads at the bottom), -1 down, 0 no heads found
    // Index 0 the top end, 1 the bottom end.
    TLocStemEnd ends[2];
    TLocBeamLine beamLines[2];
    std::int32_t flagCount = 0;
    TRect32 flagBox;
    std::int32_t committed = 0;

    // Grace notes (GraceNotes.cpp): a grace note standing just left of the note group, with its rectangle
    // and the staff position code of its head; false when there is none. The classifier's table is the
    // program's unless one is given.
    bool FindGraceNote(const TStaveContext& context, TRect32& rect, int& code,
                       const vl::TThreeClassModel* model = nullptr) const;

    // The note-head search (LocStemNotes.cpp). The heads of the stem with their accidentals and dots,
    // its direction, flags and boxes; false when it carries none. CLocExc_BadRect for an empty stem
    // rectangle, CLocExc_NoEmptyNoteTry when the candidates overflow (the stem then holds no heads).
    bool LocateNotes(TStaveContext& context);
    // Candidates, heads, duplicates, order and the running head widths; the number of heads.
    int FindNotes(TStaveContext& context);
    // The candidate boxes beside the stem on every staff line and space it reaches; their number.
    int FindNoteTries(const TStaveContext& context);
    // The direction the heads give the stem (1 up, -1 down), before the flags and dots are known.
    int NoteDirection() const;
    // Among heads on the same position, at the stem's ends and of a stacked kind, keeps those the shape
    // scores prefer; `height` is the stave's height.
    void AcceptNotesByScore(int height);
    // The augmentation dots right of every head (0..3 each), top head first.
    void FindNoteDots(const TStaveContext& context);
    // The dot count most heads carry (the smaller on a tie) into dotCount, and the dots' right edge.
    void CountGroupDots();
    // Frees the last note slot; CLocExc_NoTakenNote when none is held.
    void ReleaseNote();
    std::int32_t dotRight = 0; // right edge of the group's dots when dotCount > 0

    // Repairs under symbols found later (LocStemRepairs.cpp).
    // This stem's accidentals that overlap one of `other`'s by an eighth of the stave height across and a
    // quarter of it down go; true when any went.
    bool RemoveDuplicateAccidentals(const CLocStem& other, int height);
    // Dots that a symbol found later covers are fewer, or none; the group's dots follow. True when any
    // head's dots changed.
    bool RemoveDotsUnder(const TRect32& symbol);
    // A head's accidental whose box meets a symbol found later: when it stands closer to its head than a
    // head's width the symbol is that accidental (`belongs`, true); otherwise the accidental goes (true).
    bool AccidentalUnder(const TRect32& symbol, bool& belongs);

    // Erasing the note group (LocStemErase.cpp): wipes it from the working page, its stem, flags, heads
    // and accidentals; with `accidentalsOnly` only the accidentals of the later accidental pass.
    void Erase(CBitmapEraser& eraser, bool accidentalsOnly, const TStaveContext& context) const;

private:
    CPageLocalizer* m_owner = nullptr;
};
