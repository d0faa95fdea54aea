// The NIFF importer's walk for the clefs, key signatures and time signatures of one staff, made before
// its notes so that the heads read their pitch against them.

#include "interchange/niff/NiffImport.h"

#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "interchange/niff/NiffScoreBuilder.h"
#include "interchange/niff/NiffTags.h"

namespace {

// Clef kind by NIFF shape (1 G, 2 F, 3 C, 4 percussion) with its octave mark or staff step; an unknown
// shape is taken as a G clef.
int clefKind(int shape, int step, int octave)
{
    switch (shape) {
    case 2:
        return octave == 1   ? CClefChunk::kBassOctaveUp
               : octave == 2 ? CClefChunk::kBassOctaveDown
                             : CClefChunk::kBass;
    case 3:
        return step == 2 ? CClefChunk::kMezzoSoprano : step == 4 ? CClefChunk::kAlto : CClefChunk::kTenor;
    case 4:
        return CClefChunk::kPercussion;
    default:
        return octave == 1   ? CClefChunk::kTrebleOctaveUp
               : octave == 2 ? CClefChunk::kTrebleOctaveDown
                             : CClefChunk::kTreble;
    }
}

} // namespace

void CNiffImport::importSignatures(int cursor)
{
    const CNiffRead& r = m_reader;
    const StaffWalk walk = staffWalk(cursor);
    walkSlices(cursor, [&](NiffPos c, std::int64_t slice) {
        const bool isClef = r.IsId(c, "clef"), isKey = r.IsId(c, "keys"), isTime = r.IsId(c, "time");
        if (!isClef && !isKey && !isTime)
            return;
        const bool hidden = r.FindTag(c, kNiffTagHidden) != kNiffNone;
        std::int32_t px = 0, py = 0;
        const bool placed = r.GetChunkPlacement(c, px, py);
        const std::int64_t half = walk.height >> 1;
        CChunk* made = nullptr;
        if (isClef) {
            std::uint8_t shape = 0, step = 0, octave = 0;
            r.ChunkU8(c, 0, shape);
            r.ChunkU8(c, 1, step);
            r.ChunkU8(c, 2, octave);
            const std::int64_t x = placed ? slice + px : (slice == 0 ? half : slice - half);
            made = m_builder->CreateClef(walk.scale(x), clefKind(shape, std::int8_t(step), octave));
        } else if (isKey) {
            std::uint8_t byte = 0;
            r.ChunkU8(c, 0, byte);
            const int code = std::int8_t(byte);
            if (code < 0 || code > 14)
                return;
            const std::int64_t x = placed ? slice + px : slice + half;
            made = code >= 8
                       ? m_builder->CreateKeySignature(walk.scale(x), code - 7, CKeySignatureChunk::kFlats)
                       : m_builder->CreateKeySignature(walk.scale(x), code, CKeySignatureChunk::kSharps);
        } else {
            std::uint8_t top = 0, bottom = 0;
            r.ChunkU8(c, 0, top);
            r.ChunkU8(c, 1, bottom);
            // 255 and 254 stand for common and cut time.
            const int beats = top == 255 ? 4 : top == 254 ? 2 : top;
            const int unit = top >= 254 ? 0 : bottom;
            if (beats == 0)
                return;
            const std::int64_t x = placed ? slice + px : slice + half;
            made = m_builder->CreateTimeSignature(walk.scale(x), beats, unit);
        }
        if (made && hidden)
            made->SetHidden(true);
    });
}
