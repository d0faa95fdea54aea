#pragma once
// Ids of the tool boxes, the mini console, the palette and the status bar: panes, the commands that
// clicks raise, icons and strings.

#include "platform/core/Types.h"

// Status bar panes (the id of a pane is also the command its update handler answers).
constexpr UINT ID_INDICATOR_ZOOM = 16;
constexpr UINT ID_INDICATOR_IMAGE = 18;
constexpr UINT ID_INDICATOR_MIDI_PANE = 21; // a pane of the MIDI views
constexpr UINT ID_INDICATOR_PAGE = 22;
constexpr UINT ID_INDICATOR_ADD_PAGE = 360;
constexpr UINT ID_INDICATOR_HORIZONTAL = 361;
constexpr UINT ID_INDICATOR_VERTICAL = 362;
constexpr UINT ID_INDICATOR_FACING = 363;
constexpr UINT ID_INDICATOR_LONG_VIEW = 364;
constexpr UINT ID_INDICATOR_POSITION = 40000;

// Commands that the status bar raises for the frame and the active view.
constexpr UINT ID_PAGES_LONG_VIEW = 902;
constexpr UINT ID_PAGES_FACING = 903;
constexpr UINT ID_PAGES_HORIZONTAL = 904;
constexpr UINT ID_PAGES_VERTICAL = 905;
constexpr UINT ID_PAGES_ADD_EMPTY = 906;
constexpr UINT ID_IMAGE_INFORMATION = 32815;
constexpr UINT ID_PAGE_STRUCTURE = 32818;
constexpr UINT ID_EDIT_GOTO = 32876;
constexpr UINT ID_ZOOM_FIRST = 40270;

// The status bar's icons: pane k in state s is IDI_STATUS_FIRST + 4k + s.
constexpr UINT IDI_STATUS_FIRST = 40900;
constexpr UINT IDI_STATUS_LAST = 40919;

// Bars and the View menu's switches for them.
constexpr UINT ID_MINI_CONSOLE_BAR = 501;
constexpr UINT ID_VIEW_IMAGE_TOOLBAR = 32799;
constexpr UINT ID_VIEW_ZAR_TOOLBAR = 32838;
constexpr UINT ID_VIEW_NAVIGATOR = 32912;
constexpr UINT ID_VIEW_MINI_CONSOLE = 32935;
constexpr UINT IDS_MINI_CONSOLE_TITLE = 110;

// Tool-box buttons whose pictures change.
constexpr UINT ID_VOICE_COLOR = 32839;
constexpr UINT ID_VOICE_VISIBILITY = 33189;
// The program setting with the score view's voice colour mode.
constexpr UINT SETTING_VOICE_COLOUR_MODE = 160;

// The Palettes menu.
constexpr UINT ID_PALETTE_FIRST = 16384;
constexpr UINT ID_PALETTE_LAST = 16390;
constexpr UINT ID_PALETTES_RECYCLE = 99;
constexpr UINT ID_PALETTES_SHOW_ALL = 32897;
constexpr UINT ID_PALETTES_HIDE_ALL = 32898;

// Preferences of the palette.
constexpr UINT PREF_RECYCLE_PALETTES = 64;
constexpr UINT PREF_APPLY_PALETTE_STATE = 68;
// The default palette positions and where the current ones are kept.
constexpr UINT IDR_PALETTE_POSITIONS = 299;

// Strings.
constexpr UINT IDS_CANT_FIND_MENU = 114;
constexpr UINT IDS_TIP_ADD_PAGE = 63519;
constexpr UINT IDS_TIP_FACING = 63520;
constexpr UINT IDS_TIP_HORIZONTAL = 63521;
constexpr UINT IDS_TIP_VERTICAL = 63522;
constexpr UINT IDS_TIP_LONG_VIEW = 63523;
