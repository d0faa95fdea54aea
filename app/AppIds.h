#pragma once
// Ids of the shell: command ids shared by menus and tool boxes, the main frame's cross-instance and
// worker messages, the action-flag bits and the string ids the shell shows.

#include "platform/core/Types.h"

// Commands.
constexpr UINT ID_APP_RECOGNIZE = 32863;
constexpr UINT ID_APP_ACQUIRE = 32867;
constexpr UINT ID_APP_SELECT_SCANNER = 32868;
constexpr UINT ID_APP_SHOW_TASK_WINDOW = 32899;
constexpr UINT ID_APP_RESET_FRAME = 32877;
constexpr UINT ID_APP_RESET_TOOLS = 32928;
// "Midi &Devices...": the output router's devices dialog.
constexpr UINT ID_MIDI_DEVICES = 22433;
// "VST Playback Set&up...": the native sounds player's chain of plug-ins.
constexpr UINT ID_NATIVE_PLAYBACK_SETUP = 22443;
// "Open VST plugin editor": shows or hides the editor of the chain's first plug-in.
constexpr UINT ID_NATIVE_PLUGIN_EDITOR = 32809;
constexpr UINT ID_FILE_OPEN_SCORES = 32914;
constexpr UINT ID_FILE_OPEN_IMAGES = 63528;
constexpr UINT ID_FILE_OPEN_RECENT_SCORE = 63529;
constexpr UINT ID_FILE_OPEN_MIDI_TO_SCORE = 63530;
constexpr UINT ID_FILE_NEW_MIDI = 32923;
constexpr UINT ID_FILE_MIDI_INPUT = 32913;
constexpr UINT ID_APP_PREFERENCES = 35023;
// Choose Interface: the program's own scan dialog, or the scanner's own settings window.
constexpr UINT ID_SCAN_OWN_INTERFACE = 32949;
constexpr UINT ID_SCAN_SCANNER_INTERFACE = 32950;
// How the MIDI views show times and velocities.
constexpr UINT ID_MIDI_VELOCITY_NUMBER = 22414;
constexpr UINT ID_MIDI_VELOCITY_PERCENT = 22415;
constexpr UINT ID_MIDI_TIME_TICKS = 22416;
constexpr UINT ID_MIDI_TIME_MEASURES = 22417;
// Help: the manual and the maker's pages.
constexpr UINT ID_HELP_ONLINE_MANUAL = 331;
constexpr UINT ID_HELP_DOWNLOAD_MANUAL = 334;
constexpr UINT ID_HELP_USER_MANUAL = 335;
constexpr UINT ID_HELP_UPDATES = 336;
constexpr UINT ID_HELP_INTRODUCTION = 350;

// Messages of the main frame (0x802 and 0x804 are the worker requests of MainThreadRequests).
constexpr UINT WM_VL_OPEN_FROM_INSTANCE = 0x801; // wParam: atom with a path or command line
// Posted by a closing document window so that the layout is chosen once it is gone.
constexpr UINT WM_VL_CHILD_DESTROYED = 0x805;

// Action flags of the application: what the next new document (or File Open, or Go To) is asked to do.
enum : DWORD {
    ACTION_RECOGNIZE = 0x1,
    ACTION_SCORE_FROM_MIDI = 0x2,
    ACTION_OPEN_PRESET_FILTER = 0x4,
    ACTION_GOTO_PAGE = 0x200,
    ACTION_GOTO_FIELD = 0x300,
    ACTION_SKIP_IMAGE_CHECK = 0x400,
    ACTION_TWAIN_PRESENT = 0x1000,
    ACTION_RECOVERY_COPY = 0x10000,
    ACTION_NEW_MIDI = 0x20000,
    ACTION_MIDI_RECORD = 0x40000,
    ACTION_MIDI_TO_SCORE_AFTER_OPEN = 0x80000,
    ACTION_DRUM_SCORE = 0x100000,
    ACTION_MIDI_DRUM_DOCUMENT = 0x200000,
};

// Template masks: the templates in registration order.
enum : int { TEMPLATE_SCORE = 1, TEMPLATE_MIDI = 2, TEMPLATE_IMAGE = 4 };

// Resources.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_SCORE_TEMPLATE = 129;
constexpr UINT IDR_IMAGE_TEMPLATE = 130;
constexpr UINT IDR_MIDI_TEMPLATE = 20753;
constexpr UINT IDR_FILTER_OPEN = 64;

// Strings.
constexpr UINT IDS_DOCUMENT_RELOAD = 26;
constexpr UINT IDS_RECOVER_AFTER_CRASH = 36;
constexpr UINT IDS_INVALID_IMAGE_ASSOCIATIONS = 77;
constexpr UINT IDS_CRITICAL_ERROR = 1176;
constexpr UINT IDS_SELECT_FOLDER = 24621;
constexpr UINT IDS_FRAME_CLASS_NAME = 24616;
constexpr UINT IDS_CONGRATULATIONS = 57349;
constexpr UINT IDS_REGISTRY_KEY = 63510;
constexpr UINT IDS_NO_SCORE_TO_SAVE = 63620;
constexpr UINT IDS_DRUM_SCORE_FAILED = 63621;
constexpr UINT IDS_MIDI_FILE_CAPTION = 63622;
constexpr UINT IDS_LOADING_FILE = 262;
constexpr UINT IDS_MUSICXML_CAPTION = 63623;
constexpr UINT IDS_EXPORT_PARTS_SEPARATELY = 24763;
constexpr UINT IDS_MIDI_CONVERTING = 63624;
constexpr UINT IDS_OFFER_DESKEW = 63625;
constexpr UINT IDS_NO_SOUND_FONT = 63626;
constexpr UINT IDS_NO_SOUND_CARD = 63627;
constexpr UINT IDS_MANUAL_FILE = 1177;
constexpr UINT IDS_MANUAL_ONLINE_ADDRESS = 1178;
constexpr UINT IDS_INTRODUCTION_FILE = 1192;
constexpr UINT IDS_MANUAL_SECOND_FILE = 1202;
constexpr UINT IDS_UPDATES_ADDRESS = 63042;
constexpr UINT IDS_MANUAL_NOT_FOUND = 24909;

// Program settings of the shell.
constexpr UINT SETTING_RECOGNITION_COUNT = 144;
constexpr UINT SETTING_MIDI_CONVERSION_COUNT = 145;
constexpr UINT SETTING_START_COUNT = 146;
constexpr UINT SETTING_OPEN_FILTER_INDEX = 177;
constexpr UINT SETTING_LAST_SCORE = 265;
constexpr UINT SETTING_SCORE_FOLDER = 266;
constexpr UINT SETTING_MIDI_FOLDER = 267;
constexpr UINT SETTING_IMAGE_FOLDER = 268;
// MIDI views: times as measure, beat and tick (0) or ticks (1); velocities as percent (0) or 0-127 (1).
constexpr UINT SETTING_MIDI_TIME_DISPLAY = 1282;
constexpr UINT SETTING_MIDI_VELOCITY_DISPLAY = 1283;
constexpr UINT PREF_SHOW_TASK_WINDOW = 67;
