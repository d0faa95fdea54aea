/*
 * Keeps one chord in a single shared object and moves only its three diagram fields in and out.
 */
#include "dialogs/chords/GuchClipboard.h"

CGuchClipboard& CGuchClipboard::Instance()
{
    static CGuchClipboard clipboard;
    return clipboard;
}

CGuchClipboard::CGuchClipboard()
{
    CGuitarChunkData empty;
    empty.diagramSize = kDefaultDiagramSize;
    SetChord(empty);
}

void CGuchClipboard::CopyDiagram(const CGuitarChunkData& from)
{
    // Starts from the held chord, because SetChord takes a whole one and the other fields should
    // stay.
    CGuitarChunkData data = GetChord();
    data.diagramSize = from.diagramSize;
    data.position = from.position;
    data.strings = from.strings;
    SetChord(data);
}

void CGuchClipboard::PasteDiagram(CGuitarChunkData& into) const
{
    into.diagramSize = GetChord().diagramSize;
    into.position = GetChord().position;
    into.strings = GetChord().strings;
}
