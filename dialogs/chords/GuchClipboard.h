#pragma once
// CGuchClipboard: the chord editor's own clipboard, one chord kept for the program's run. Only its
// diagram (size, position, string entries) is used: "Copy" and "Paste" on the Frets page. It starts as
// an empty diagram of 6 strings and 4 frets, so Paste works before any Copy.

#include "elements/GuitarChordChunk.h"

class CGuchClipboard : public CGuitarChordChunk
{
public:
    static CGuchClipboard& Instance();

    void CopyDiagram(const CGuitarChunkData& from);
    void PasteDiagram(CGuitarChunkData& into) const;

private:
    CGuchClipboard();
};
