/*
 * Reads and writes one chord record on a score stream, field by field in the same order both ways,
 * with the size byte setting how many string entries follow.
 */
#include "score/records/GuitarChunkData.h"

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <cstring>

namespace {

void writeField(CScoreWriteStream& stream, const char* field, int width)
{
    stream.WriteBytes(field, width);
}

} // namespace

void CGuitarChunkData::Read(CScoreReadStream& stream)
{
    root = stream.ReadU8();
    bass = stream.ReadU8();
    stream.ReadFixedText(tonality.data(), kTonalityWidth);
    stream.ReadFixedText(extension.data(), kExtensionWidth);
    stream.ReadFixedText(augmentation.data(), kAugmentationWidth);
    diagramSize = stream.ReadU8();
    position = stream.ReadU8();
    // Entries beyond the diagram's strings are not in the stream. Clearing them stops old values
    // from surviving a reused record and upsetting operator==, which compares the whole array.
    strings.fill(0);
    for (int i = 0; i < GetStringCount(); ++i)
        strings[static_cast<size_t>(i)] = stream.ReadU16();
}

void CGuitarChunkData::Write(CScoreWriteStream& stream) const
{
    stream.Write(root);
    stream.Write(bass);
    writeField(stream, tonality.data(), kTonalityWidth);
    writeField(stream, extension.data(), kExtensionWidth);
    writeField(stream, augmentation.data(), kAugmentationWidth);
    stream.Write(diagramSize);
    stream.Write(position);
    for (int i = 0; i < GetStringCount(); ++i)
        stream.Write(strings[static_cast<size_t>(i)]);
}
