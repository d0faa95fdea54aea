#pragma once
// The digits of a time signature: the box is split at the middle line, each half trimmed to its ink and
// read as a one- or two-digit number by a decision tree over projection features, and the numbers are
// checked against the numerators and denominators a time signature may have.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CPageRecognizer;
struct TStaveRecord;

bool IsAllowedNumerator(int v);
// A read denominator of 3, 6 or 9 is taken as 8; 0 when it is not allowed.
int AllowedDenominator(int v);

// True when both numbers were read and are allowed.
bool ReadTimeSignatureDigits(const CPageRecognizer& recognizer, const TRect16& box, int& numerator,
                             int& denominator, std::int16_t* P, const TStaveRecord& record);
void SplitTimeSignatureBox(const CPageRecognizer& recognizer, const TRect16& box, TRect16& upper,
                           TRect16& lower, int* lines, const TStaveRecord& record);
// The number 1 to 19 in a half (lines: its upper, middle and lower staff line rows), or 0.
int ReadDigitOrNumber(const CPageRecognizer& recognizer, TRect16& half, std::int16_t* P, int upper,
                      int middle, int lower);
int ClassifyDigit(const CPageRecognizer& recognizer, const TRect16& box, std::int16_t* P, int upper,
                  int middle, int lower);
void TrimDigitRows(const CPageRecognizer& recognizer, TRect16& box);
void TrimDigitColumns(const CPageRecognizer& recognizer, TRect16& box);
void TrimDigitSides(const CPageRecognizer& recognizer, TRect16& box, int middle);
// 0xFFFF no usable cavity; 0x300 open to the left, 3 open to the right; a closed cavity 0x200 (left wall
// weaker), 2 (right wall weaker) or 0.
int TraceDigitCavity(const CPageRecognizer& recognizer, const TRect16& half, int startRow, bool lowerRows);
// 3, 6, 8, 9 or 0, with the flag of the digit's variant.
int ClassifyLoops(const CPageRecognizer& recognizer, const TRect16& box, bool& flag);
