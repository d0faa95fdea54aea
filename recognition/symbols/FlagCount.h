#pragma once
// Flags on a stem: how many hang on its right side and where. The usual method traces each flag as a
// slanted stroke that leaves the stem; the hymnal method (for fonts whose flags are thick horizontal
// bands) counts bands of ink right of the stem.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CPageRecognizer;
class CRunLengthImage;
struct TStaveContext;
struct TStaveRecord;

constexpr int kMaxFlags = 6;

// Direction 1: the flags hang down from the stem's top end (head at the bottom); 0: they rise from its
// bottom end. Both return the count (0 to 6) and, when above 0, the flags' box in `flags`. `headRoom`:
// the rows past the stem's head end where a flag's tail may run on beside the head, at most a line distance
// (a short stem's flag reaches past the head's edge).
int CountFlags(const CPageRecognizer& recognizer, const TRect32& stem, int direction, TRect32& flags,
               const TStaveContext& context, int headRoom = 0);
int CountFlagsHymnal(const CRunLengthImage& runs, const TRect32& stem, int direction, TRect32& flags,
                     const TStaveContext& context);

// Per row first..last (both in), the width of the black run through column x right of `limit` (0 for
// white); at most `words` values. Returns the values written.
int BuildFlagProfile(const CRunLengthImage& runs, int x, int first, int last, int limit, std::int16_t* profile,
                     int words);
// The highest index of the hump that starts at or after `start`, -1 when none; `end` (in: the profile's
// end, out: where the hump ends).
int FindNextPeak(const std::int16_t* profile, int start, int& end);
bool IsDistinctPeak(const std::int16_t* profile, int peak, int n, int direction);

// What a flag trace needs of the stem and the stave.
struct TFlagStem
{
    int x = 0, top = 0, height = 0, width = 1, direction = 1;
    int staveHeight = 0, lines = 5, lineDistance = 0, lineThickness = 1;
    int headRoom = 0;
    // The stave's outer lines at the stem (both 0 when unknown): a loop is looked for only clear of them.
    int topLine = 0, bottomLine = 0;
};
// Follows the flag from profile row `peak` (its width `value`); true when it is a flag, whose box is then
// in `flag`.
bool TraceFlag(const CRunLengthImage& runs, const TFlagStem& stem, int peak, int value, TRect32& flag);
// Whether a traced flag's ink closes a loop: a white hole between the stem and the flag's far side, the
// area reaching on past the flag toward the head, that no white path leaves. A letter's bowl at the stem's
// end (a dynamic's p) closes one; a flag stays open toward the head. False where the area meets the stave's
// lines, which close the white above a flag inside the stave.
bool EnclosesHole(const CRunLengthImage& runs, const TFlagStem& stem, const TRect32& flag);
// Whether the ink right of a stem down, followed from row `from` toward the stem's end, crosses to the
// stem's left before the stem runs bare: a letter drawn across the stem's end (a dynamic's f, whose stroke
// runs on down and left) does; a flag, which leaves the stem only to its right, does not.
bool StrokeCrossesStemDown(const CRunLengthImage& runs, const TFlagStem& stem, int from);
// The flags of a cleaned profile of n rows.
int CollectFlags(const CRunLengthImage& runs, const TFlagStem& stem, const std::int16_t* profile, int n,
                 TRect32& flags);
