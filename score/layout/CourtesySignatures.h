#pragma once
// The signatures a line ends with when the next line starts with a change: the next system's time
// signature and the next measure's key signature, each shown only when it asks for that copy.

#include "platform/core/Types.h"

#include <cstdint>

class CHitAreaPool;
class CKeySignatureChunk;
class CLineStaff;
class CMeasure;
class CTimeSignatureChunk;

namespace vl {

// The time signature that begins with the system after the measure's, when it differs from the measure's
// own, is shown and asks for a copy at the end of the line before it; else null.
CTimeSignatureChunk* courtesyTimeSignature(const CMeasure& measure);
// The same for the key signature of the next measure of the staff.
CKeySignatureChunk* courtesyKeySignature(const CMeasure& measure);
// Those copies as a line's last measure shows them before the line's end at x: the key signature at the
// trailing offset 6 back from it, then the time signature at offset 5.
void layoutCourtesySignatures(const CMeasure& measure, CHitAreaPool& pool, LONG x, const std::int32_t* offsets,
                              CLineStaff& row);

} // namespace vl
