#pragma once
// Reads a chord name printed above a system (C, F#m7, Bb7(b9), C/G) into the name fields of a chord
// record, lenient toward the character reader's usual confusions ("l" and "I" for one, "%" for a flat,
// one unreadable character at the end).

#include "platform/core/String.h"

class CGuitarChunkData;

// True when the whole text is a chord name. The record is filled as far as the reading got, also when
// the answer is false; its diagram is not touched.
bool ParseChordSymbol(CString text, CGuitarChunkData& chord);
