#pragma once
// Profile values whose section, key and default are kept together in one string resource,
// "section\nkey\ndefault", read and written through the program's settings store.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

class CFrameWnd;

// Profile entries of the shell and its windows.
constexpr UINT IDS_PROFILE_WINDOW_RECT = 63511;      // the main frame's rectangle
constexpr UINT IDS_PROFILE_PALETTES = 63513;         // the packed palette positions
constexpr UINT IDS_PROFILE_ZOOM_WND_FLAGS = 296;     // flags of the magnifier window
constexpr UINT IDS_PROFILE_ZOOM_WND_RECT = 297;      // rectangle of the magnifier window
constexpr UINT IDS_PROFILE_FILE_ASSOCIATION = 61190; // 1: register the score file type at start-up
// A section name only, for the frame's docking state.
constexpr UINT IDS_BARSTATE_DEFAULT_TOOLBAR = 184;

// Splits the resource into section, key and default. A part without a further line feed is repeated
// into the parts after it. False (three empty parts) when the resource does not exist.
bool SplitProfileEntry(UINT id, CString& section, CString& key, CString& defaultValue);

// The stored integer, or the entry's default read as a signed decimal number (empty: 0).
int GetProfileIntEntry(UINT id);
BOOL WriteProfileIntEntry(UINT id, int value);
// Copies min(stored size, size) bytes of the stored value into the buffer; FALSE when nothing is stored.
BOOL GetProfileBinaryEntry(UINT id, void* buffer, UINT size);
BOOL WriteProfileBinaryEntry(UINT id, const void* data, UINT size);
// A rectangle is stored as four signed 16-bit little-endian numbers: left, top, right, bottom.
BOOL GetProfileRectEntry(UINT id, CRect& rect);
BOOL WriteProfileRectEntry(UINT id, const CRect& rect);

// The frame's docking state, kept in the section the resource names.
void LoadBarStateEntry(UINT id, CFrameWnd* frame);
void SaveBarStateEntry(UINT id, CFrameWnd* frame);
