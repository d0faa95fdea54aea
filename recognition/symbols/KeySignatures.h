#pragma once
// The key signature after the clef at the start of a stave, or after a barline: sharps and flats at the
// staff positions that the clef gives them, each judged by its shape score; the kind whose signs are
// found in greater number wins.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CPageRecognizer;
struct TStaveRecord;
struct TStaveSlice;

constexpr int kKeySharps = 0x100;
constexpr int kKeyFlats = 0x200;
constexpr int kKeyEntries = 8;
constexpr int kSharpKind = 16;
constexpr int kFlatKind = 1;

// The staff positions of the seven sharps (or flats) in their order for a clef kind; null for kind 6 and
// kinds outside 1 to 8.
const std::uint8_t* KeyPositions(int clefKind, bool flats);
// The row of a staff position code on the slice (128 the bottom line, 136 the top line).
int PositionRow(const TStaveSlice& slice, int position);

// mode 1 after the clef, 0 at a barline. entries[0] is the start rectangle (its right edge and bottom
// are used); on success the entries hold the accidentals' rectangles. The count plus kKeySharps or
// kKeyFlats, or 0.
int FindKeySignature(const CPageRecognizer& recognizer, int mode, int clefKind, TRect16* entries,
                     const TStaveRecord& record, std::int16_t* P);
int WalkKeySignature(const CPageRecognizer& recognizer, TRect16* entries, int kind, const std::uint8_t* row,
                     bool retry, std::int16_t* P, const TStaveRecord& record, bool barline);
int FindKeyAccidentalAt(const CPageRecognizer& recognizer, int kind, TRect16& entry, int position,
                        std::int16_t* P, const TStaveRecord& record);
int FindKeySharpAt(const CPageRecognizer& recognizer, TRect16& entry, int position, std::int16_t* P,
                   const TStaveRecord& record);
int FindKeyFlatAt(const CPageRecognizer& recognizer, TRect16& entry, int position, std::int16_t* P,
                  const TStaveRecord& record);
