#pragma once
// Finding the popup that holds a command in a loaded menu, whatever its position.

#include "platform/core/Types.h"

class CMenu;

// Depth first: an item's submenu is searched before the items after it. The first menu that directly
// holds an item with the command (not 0), or null.
CMenu* FindMenuContaining(CMenu* menu, UINT commandId);
