#pragma once
// Time signatures on one stave: after what stands at the stave's start (or after a barline), and at the
// box of a key signature accidental, which the key search gives up when a time signature stands there.
// Common and cut time are recognized by their shapes, digits by the digit reader (TimeDigits.h).

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CPageRecognizer;
struct TStaveRecord;

// Time signature values: 0 none, 4 common time, 2 cut time, else (numerator << 8) + denominator.
constexpr int kCommonTime = 4;
constexpr int kCutTime = 2;

// The time signature after `box` (in: what precedes; out: the time signature's box).
int FindTimeSignatureAfter(const CPageRecognizer& recognizer, TRect16& box, std::int16_t* P,
                           const TStaveRecord& record);
// Whether the columns from left to right hold a time signature's digit box on the stave: runs in both its
// halves, ink in every space and none just outside; the digits themselves are not read.
bool DigitBoxAt(const CPageRecognizer& recognizer, int left, int right, std::int16_t* P,
                const TStaveRecord& record);
// The time signature standing at a key accidental's candidate box, or 0.
int TimeSignatureAt(const CPageRecognizer& recognizer, TRect16& box, std::int16_t* P,
                    const TStaveRecord& record);
// 0 when the box holds barline strokes (a single thin stroke, or a double barline).
int PassesDoubleStrokeTest(const CPageRecognizer& recognizer, const TRect16& box, std::int16_t* P,
                           const TStaveRecord& record);
// The vote of a system's staves on its time signature: (numerator << 8) + denominator, a special code (4
// common, 2 cut time), or 0 when nothing is accepted.
int VoteSystemTimeSignature(const std::int16_t* values, int staves);
// The zero entries among the first (bottom - top) entries of the profile.
int CountEmptyEntries(const TRect16& rect, const std::int16_t* profile);
