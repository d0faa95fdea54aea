#pragma once
// Resource ids of the start-up checks and of the windows that greet the user: the splash, the about box
// with its credits and dealer list, the PDF printer chooser and the task window.

#include "platform/core/Types.h"

constexpr UINT IDS_MUSIC_FONT_OUTDATED = 105;
constexpr UINT IDS_NO_CURSOR_LIBRARY = 166;
constexpr UINT IDS_ABOUT_INFORMATION = 24;
constexpr UINT IDS_CREDITS_DEVELOPERS = 246;
constexpr UINT IDS_CREDITS_MUSIC = 247;
constexpr UINT IDS_OK = 24604;
constexpr UINT IDS_STORE_ADDRESS = 63026;
constexpr UINT IDS_SITE_ADDRESS = 63027;
// The credit pages, kept scrambled (see CAboutDevelopersDlg).
constexpr UINT IDS_FIRST_CREDITS_PAGE = 1300;

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_CREDITS = 199;
constexpr UINT IDD_DEALERS = 202;
constexpr UINT IDD_SPLASH = 288;
constexpr UINT IDD_DEALERS_TEXT = 297;
constexpr UINT IDD_TASK_WINDOW = 348;
// The printer chooser; 360 already names another dialog of the program.
constexpr UINT IDD_SELECT_PDF_PRINTER = 20360;

// The about box's chime (resources/sounds).
constexpr UINT IDR_ABOUT_SOUND = 200;

constexpr UINT ID_HELP_DEALERS = 32948;

constexpr UINT PREF_PDF_DRIVER = 8336;
constexpr UINT PREF_PDF_PRINTER_NAME = 8337;
constexpr UINT SETTING_TOTAL_RUNNING_TIME = 178;
