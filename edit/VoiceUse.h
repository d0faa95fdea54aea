#pragma once
// Which voices the staves use, for the score dialogs: a table by staff index of four words a staff, 1 where
// a measure of that staff holds an element in the voice.

#include "score/SystemManager.h"

#include <array>

class CLayoutLine;
class CPart;

namespace vl::edit {

using VoiceUseTable = std::array<std::array<int, 4>, CSystemManager::kVoiceTableStaves>;

/// Over every measure of the part's first staves (up to the table's size); the table is cleared first.
void partVoiceUse(const CPart& part, VoiceUseTable& table);
/// Over the measures the line's rows show, each row at its staff's index (rows past the table left out).
void lineVoiceUse(const CLayoutLine& line, VoiceUseTable& table);

} // namespace vl::edit
