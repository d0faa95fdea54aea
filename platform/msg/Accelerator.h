#pragma once
// Accelerator tables from resources/accel/<id>.tsv, one "key<TAB>modifiers<TAB>command" per line:
//     O	Ctrl	57601
//     F5	-	32863
//     Delete	Shift	57635
// key: a letter or digit, a key name (F1-F24, Delete, Insert, Home, End, PageUp, PageDown, Left, Right, Up,
// Down, Escape, Enter, Tab, Space, Backspace, Add, Subtract, Multiply, Divide, Plus, Minus, Comma, Period)
// or a virtual-key number (0x2E); modifiers: "-" or Ctrl, Shift and Alt joined by '+'; command: its id.
// Lines starting with '#' and blank lines are skipped; a line that does not parse is reported and skipped.

#include "platform/core/Types.h"
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

namespace vl {

struct AcceleratorTable
{
    std::vector<ACCEL> entries;
};

// Parses a table's text; problems are added to `errors` (may be null).
AcceleratorTable parseAcceleratorTable(const std::string& text, const std::string& origin,
                                       std::vector<std::string>* errors);
// The table <program folder>/resources/accel/<id>.tsv, loaded once; null (and one log line) when missing.
HACCEL loadAccelerators(UINT id);
// A table read from a file, kept for the rest of the run; null when the file cannot be read.
HACCEL loadAcceleratorFile(const std::string& path);
const AcceleratorTable* acceleratorTable(HACCEL accel);

} // namespace vl

// For a key-down message matching an entry (with the current Ctrl, Shift and Alt state), sends
// WM_COMMAND (command id, 1) to `hwnd` and returns TRUE.
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg);
