#pragma once
// Atoms: numbered, reference-counted texts that outlive the message that carries their number (the
// hand-over of a second start's command line). Unlike the system's atoms they hold text of any length.

#include "platform/core/String.h"
#include "platform/core/Types.h"

typedef WORD ATOM;

// Adds a reference to the text's atom (a new one when needed); 0 for an empty text or a full table.
ATOM GlobalAddAtom(LPCTSTR text);
// Drops a reference; returns 0 on success, the atom when it was unknown.
ATOM GlobalDeleteAtom(ATOM atom);
// Copies at most size - 1 bytes and terminates; returns the bytes copied, 0 for an unknown atom.
UINT GlobalGetAtomName(ATOM atom, LPTSTR buffer, int size);

namespace vl {
// The whole text of an atom; FALSE for an unknown atom.
BOOL atomText(ATOM atom, CString& text);
} // namespace vl
