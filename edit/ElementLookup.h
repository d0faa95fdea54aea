#pragma once
// An element of the score found again by its object id: edits, undo and re-reads free elements, so what
// outlives one edit (a flash, an open text editor) keeps the id and looks the element up when it needs it.

#include <cstdint>

class CChunk;
class CScore;

namespace vl::edit {

/// The element of any part with the id, looked for in every measure with what each element holds (voices,
/// their notes); null for id 0 or an id no element has.
CChunk* findElement(const CScore& score, std::uint32_t id);

} // namespace vl::edit
