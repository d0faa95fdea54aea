#pragma once
// The dialogs that give a mark its words: an expression mark's text, a guitar chord symbol's chord and the
// numbers of a repeat's ending. Each is filled from the mark (or, for a new chord, from the last chord
// used) and answers the choice for the edit layer, or nothing on Cancel.

#include "platform/core/String.h"

#include <cstdint>
#include <optional>

class CGuitarChordChunk;
class CScore;
class CWnd;

namespace vl::dialogs {

class MarkTextRequest
{
public:
    explicit MarkTextRequest(CWnd* parent) : m_parent(parent) {}

    // The text on OK; nothing on Cancel or for an emptied text (deleting the mark is the delete tool's).
    std::optional<CString> expression(const CString& current) const;
    // The chord dialog on an existing chord (its own definition) or, without one, on the last chord
    // used, with the settings of the score's document. On OK `chosen` takes the chord and display chosen.
    bool guitarChord(const CGuitarChordChunk* current, const CScore* score, CGuitarChordChunk& chosen) const;
    // The endings (a bit each, the first in bit 0) an ending bracket takes on OK, from the low byte of
    // the barline's mask.
    std::optional<std::uint8_t> endings(std::uint32_t current) const;

private:
    CWnd* m_parent;
};

} // namespace vl::dialogs
