/*
 * Names the command ids a score view answers to and packs the message-map entries that route them
 * into four macros, so the view's map can pull in a whole group with one line. A command travels
 * from its id through the matching entry to a handler member, and many ids have a second entry
 * that lets the view set the state of the menu item or button. Because the macros are plain text,
 * handlers and CZoomWnd are looked up only where a macro is expanded. That place must therefore
 * sit inside the view's message map, with view/ZoomWnd.h already included for the scan view group.
 */
#pragma once
// The score view's edit-mode, palette-tool, undo and redo commands: their ids and the message-map
// entries that CVelmora4View's map includes.

#include "platform/msg/CmdTarget.h"

namespace vl::viewcmd {

// All of these share OnModeCommand and OnUpdateModeCommand, which tell them apart by the id they
// receive. They are mapped one at a time because the values are scattered among unrelated
// commands: one range from kInsert (32834) to kHand (33207) would also take kFlipStem (32837),
// kTranspose (32851) and many others. A new mode needs both a value here and its own
// VELMORA4VIEW_MODE_COMMAND line in the edit map.
constexpr UINT kInsert = 32834, kInsertAlt = 32845, kDeleteGroup = 32836, kSelect = 32855, kZoom = 375,
               kNudge = 32957, kProperties = 33186, kHand = 33207, kDeleteGroupToggle = 32878,
               kHiddenSymbols = 33159, kAutoSpacing = 63505, kAutoBeaming = 63506;
// The first three values must stay consecutive, because one range entry from kDotToggle to
// kBeamCycle covers them and kMultipleTieToggle is never named in the map. That range cannot grow
// upward: the next id, 32851, is kTranspose. This is why kClusterToggle, at 32879, reaches the
// same OnToolCycleCommand through a range of its own.
constexpr UINT kDotToggle = 32848, kMultipleTieToggle = 32849, kBeamCycle = 32850, kClusterToggle = 32879;
constexpr UINT kEscape = 2;
// Both ends are included, so the range spans 16574 - 16400 + 1 = 175 ids, all sent to
// OnToolCommand and OnUpdateToolCommand. A tool id has no constant of its own here; the handlers
// have only the number to go by. Moving either end changes which ids the view claims.
constexpr UINT kFirstTool = 16400, kLastTool = 16574;
// These equal MFC's standard ID_EDIT_UNDO, ID_EDIT_REDO and ID_EDIT_SELECT_ALL, so renumbering
// them would cut the view off from anything that sends the standard ids. The update handlers for
// undo and redo also serve kUndoList and kRedoList in the display map, which keeps each list
// command in the same enabled state as its single-step command.
constexpr UINT kUndo = 57643, kRedo = 57644, kSelectAll = 57642;
// These too are MFC's standard edit ids, with kDelete equal to ID_EDIT_CLEAR and kPasteReplace
// equal to ID_EDIT_PASTE_SPECIAL. Delete, copy and cut share the update handler
// OnUpdateEditSelection, so a change to its condition affects all three at once, while paste is
// judged separately by OnUpdateEditPaste.
constexpr UINT kDelete = 57632, kCopy = 57634, kCut = 57635, kPaste = 57637, kPasteReplace = 57639;
// Both go to OnSelectionCommand together with most of the ids declared next. Each is mapped as a
// range of one, since a range entry passes the id to the handler and a plain ON_COMMAND entry does
// not; with the plain form the shared handler could not tell which command arrived.
constexpr UINT kBeamNotes = 32776, kFlipStem = 32837;
// kDeleteArticulations and kAlignVertically are the two ends of a single range entry, so they must
// stay adjacent and in this order. kDefaultVoices is the exception in this group: it has its own
// handler, OnDefaultVoices, and does not pass through OnSelectionCommand.
constexpr UINT kDeleteArticulations = 32900, kAlignVertically = 32901, kSplitVoices = 32936, kSwapStems = 63502,
               kFlipHalfBeams = 63547, kDefaultVoices = 32892;
// The two apply commands are distinct from the modes kAutoSpacing (63505) and kAutoBeaming
// (63506): they go to OnApplyAutoCommand, while the modes go to OnModeCommand. Their range is
// closed in on both sides, by kHideLyrics at 63544 and kFlipHalfBeams at 63547, so widening it by
// one id in either direction would claim another command.
constexpr UINT kApplyAutoSpacing = 63545, kApplyAutoBeaming = 63546, kResetTempo = 32992;
// OnSystemCommand takes all four, but they cannot be joined into one range from 32827 to 32833,
// because 32828 and 32829 inside it are kInsertPartAbove and kInsertPartBelow, which belong to
// OnInsertPart. Note also that kRemovePart is numerically lower than kRemoveSystems. It alone
// among the four has an update entry, OnUpdateRemovePart.
constexpr UINT kInsertSystemAbove = 32827, kInsertSystemBelow = 32830, kRemoveSystems = 32833, kRemovePart = 32831;
// The values go up in steps of two, and the gap matters: 32918, between the two inserts, is
// kShowActiveStaff. Each command and each update entry is therefore a range of one, and a single
// range from 32917 to 32921 would send the active staff switch to OnStaffCommand.
constexpr UINT kInsertStaffAbove = 32917, kInsertStaffBelow = 32919, kRemoveStaff = 32921;
// These are range ends, not the full set of choices. The id between them, 32952, has no constant
// but is mapped as well, so OnBracketCommand and OnUpdateBracketCommand have to cope with three
// values.
constexpr UINT kBracketNone = 32951, kBracketGrand = 32953;
// Each has a handler of its own that needs no id, so a plain ON_COMMAND entry is enough. The
// neighbouring numbers are partly taken: 35024 is kDocumentPreferences and 32818 is kPageSetup.
constexpr UINT kStaffSpacing = 35025, kSystemManager = 32819, kAssociateImages = 32814;
constexpr UINT kDrumTrack = 33174;
// Graphical controllers: display modes invisible, background, filled, line (id - kControllersInvisible);
// which controller shows.
constexpr UINT kControllersInvisible = 32980, kControllersLine = 32983, kVelocity = 32988, kTempo = 32989;
// The two insert ids form one range for OnInsertPart and must stay adjacent. They lie between
// kInsertSystemAbove (32827) and kInsertSystemBelow (32830), so that range has no room to grow on
// either side.
constexpr UINT kInsertPartAbove = 32828, kInsertPartBelow = 32829, kSelectEntireStaff = 32970;
// kFullPages and kMainView are the two directions of one switch, mapped straight to
// EnterFullPageDisplay and LeaveFullPageDisplay. Neither handler receives an id, so the direction
// is fixed by the entry and not worked out from the number.
constexpr UINT kFullPages = 34109, kMainView = 33199, kPageSetup = 32818;
// File "&Export...": MusicXML or PDF.
constexpr UINT kExport = 34120;
// The context menu (over the score, in insert or delete mode without a tool, or in properties mode) and
// its "Ossia" rows, carried out at the point of the right click.
constexpr UINT kContextMenu = 22502, kInsertOssiaAbove = 33213, kInsertOssiaBelow = 33214, kRemoveOssia = 33215;
// Score commands with a dialog: "Score &Header...", "&Go To...", "Add empty pages...", "&Format Score".
constexpr UINT kScoreHeader = 32888, kGoTo = 32876, kAddEmptyPages = 906, kFormatScore = 32947;
// "&Unify Signatures".
constexpr UINT kUnifyScore = 32853;
// The voice menu's "Voice %d" items, voice 1 first; the colour modes black, by voice, by part (program
// setting 160's low two bits) and the voice colour pop-up.
constexpr UINT kFirstVoice = 300, kLastVoice = 304, kIdsVoiceItem = 24696;
// The three colour modes are mapped as the range 115 to 117, so 116 reaches OnColourModeCommand
// although it has no constant. kSettingVoiceColours is a setting number and not a command id, so
// it does not belong in a map entry. Code reading the colour mode from that setting has to mask
// the value with 3, because only the low two bits hold it.
constexpr UINT kBlackVoices = 115, kColourByPart = 117, kVoiceColorMenu = 32839,
               kSettingVoiceColours = 160;
// "Switches between voice mode": black voices, or colour by voice from black.
constexpr UINT kVoiceVisibility = 33189;
// Page view modes: "Long View", "Facing", "Horizontal", "Vertical" (score modes 3, 2, 0, 1).
constexpr UINT kLongView = 902, kFacingPages = 903, kHorizontalPages = 904, kVerticalPages = 905;
// How part names show (document setting 8240), ids in menu order; lyrics shown or hidden (8247).
constexpr UINT kFirstPartNames = 63580, kLastPartNames = 63585, kShowLyrics = 63543, kHideLyrics = 63544;
// Each of these has its own command and update pair in the display map and shares no handler, so
// the numbers need not be adjacent. kShowActiveStaff must stay out of the staff ranges, as its
// value falls between kInsertStaffAbove and kInsertStaffBelow.
constexpr UINT kShowActiveStaff = 32918, kShowErrorMeasures = 32960, kPlayAsWritten = 32770;
// These number settings, not commands, yet they have the same UINT type, so the compiler would
// accept one in a message-map entry by mistake. They pair with the commands above: 8240 with the
// part name range, 8247 with the lyrics pair, 8252 with kShowErrorMeasures and 8321 with
// kPlayAsWritten.
constexpr UINT kSettingPartNames = 8240, kSettingLyrics = 8247, kSettingErrorMeasures = 8252,
               kSettingPlayAsWritten = 8321;
// The previous page has the lower number, so the range entry must begin with kPreviousPage.
// Written the other way round, from 32808 to 32807, the range would be empty and match neither
// command.
constexpr UINT kNextPage = 32808, kPreviousPage = 32807;
// Velocity: back to the default, or spread by 20% to 80% ("Normalize Velocity").
constexpr UINT kTranspose = 32851, kTextStyles = 33212, kChordLibrary = 149, kImageInformation = 32815,
               kSaveAndOpenMusicXml = 32925, kUndoList = 34110, kRedoList = 34111;
// Program setting: the command line of the outside program that opens exported MusicXML files.
constexpr UINT kSettingMusicXmlProgram = 1826;
// The four normalize ids, 33140 to 33143, share OnNormalizeVelocity, which receives the id to tell
// the strengths apart. The tempo range starts right after, at 33144, so adding a fifth velocity
// step at the end would take the first tempo command. kResetVelocity stands apart and has its own
// handler.
constexpr UINT kResetVelocity = 32991, kFirstNormalizeVelocity = 33140, kLastNormalizeVelocity = 33143;
// Tempo marks moved toward their middle by 20% to 80% ("Normalize Tempo").
constexpr UINT kFirstNormalizeTempo = 33144, kLastNormalizeTempo = 33147;
// The preferences dialog over the document's settings.
constexpr UINT kDocumentPreferences = 35024;

} // namespace vl::viewcmd

// Adds a command entry and an update entry for one id, so a mode cannot be given one without the
// other. Using the id as both ends makes a range of one; for kZoom, for example, both entries
// cover 375 to 375 and OnModeCommand is called with 375. There are no semicolons because
// message-map entries are items in an array initializer.
#define VELMORA4VIEW_MODE_COMMAND(id)                                                                        \
    ON_COMMAND_RANGE(id, id, OnModeCommand)                                                                  \
    ON_UPDATE_COMMAND_UI_RANGE(id, id, OnUpdateModeCommand)

// Every line but the last must end in a backslash. A line comment inside the macro would swallow
// the entries after it, since lines are joined before comments are removed. The ids are fully
// qualified so that the macro does not depend on the namespace in effect where it is expanded, but
// the handler names are bare and must be members of the class whose map uses it. Keep the ranges
// free of overlap, here and across the other groups, so that no command depends on the order of
// the entries.
#define VELMORA4VIEW_EDIT_COMMANDS()                                                                         \
    ON_COMMAND(vl::viewcmd::kStaffSpacing, OnStaffSpacing)                                                   \
    ON_COMMAND(vl::viewcmd::kSystemManager, OnSystemManager)                                                 \
    ON_COMMAND(vl::viewcmd::kAssociateImages, OnAssociateImages)                                             \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kInsert)                                                          \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kInsertAlt)                                                       \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kDeleteGroup)                                                     \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kSelect)                                                          \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kZoom)                                                            \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kNudge)                                                           \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kProperties)                                                      \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kHand)                                                            \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kDeleteGroupToggle)                                               \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kHiddenSymbols)                                                   \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kAutoSpacing)                                                     \
    VELMORA4VIEW_MODE_COMMAND(vl::viewcmd::kAutoBeaming)                                                     \
    ON_COMMAND_RANGE(vl::viewcmd::kDotToggle, vl::viewcmd::kBeamCycle, OnToolCycleCommand)                   \
    ON_COMMAND_RANGE(vl::viewcmd::kClusterToggle, vl::viewcmd::kClusterToggle, OnToolCycleCommand)           \
    ON_COMMAND_RANGE(vl::viewcmd::kFirstVoice, vl::viewcmd::kLastVoice, OnVoiceCommand)                      \
    ON_COMMAND_RANGE(vl::viewcmd::kBlackVoices, vl::viewcmd::kColourByPart, OnColourModeCommand)             \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kBlackVoices, vl::viewcmd::kColourByPart,                        \
                               OnUpdateColourModeCommand)                                                    \
    ON_COMMAND(vl::viewcmd::kVoiceColorMenu, OnVoiceColorMenu)                                               \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kVoiceColorMenu, OnUpdateVoiceColorMenu)                               \
    ON_COMMAND(vl::viewcmd::kEscape, OnEscape)                                                               \
    ON_COMMAND_RANGE(vl::viewcmd::kFirstTool, vl::viewcmd::kLastTool, OnToolCommand)                         \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kFirstTool, vl::viewcmd::kLastTool, OnUpdateToolCommand)         \
    ON_COMMAND(vl::viewcmd::kUndo, OnEditUndo)                                                               \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kUndo, OnUpdateEditUndo)                                               \
    ON_COMMAND(vl::viewcmd::kRedo, OnEditRedo)                                                               \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kRedo, OnUpdateEditRedo)                                               \
    ON_COMMAND(vl::viewcmd::kSelectAll, OnEditSelectAll)                                                     \
    ON_COMMAND(vl::viewcmd::kDelete, OnEditDelete)                                                           \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kDelete, OnUpdateEditSelection)                                        \
    ON_COMMAND(vl::viewcmd::kCopy, OnEditCopy)                                                               \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kCopy, OnUpdateEditSelection)                                          \
    ON_COMMAND(vl::viewcmd::kCut, OnEditCut)                                                                 \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kCut, OnUpdateEditSelection)                                           \
    ON_COMMAND(vl::viewcmd::kPaste, OnEditPaste)                                                             \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kPaste, OnUpdateEditPaste)                                             \
    ON_COMMAND(vl::viewcmd::kPasteReplace, OnEditPasteReplace)                                               \
    ON_COMMAND_RANGE(vl::viewcmd::kBeamNotes, vl::viewcmd::kBeamNotes, OnSelectionCommand)                   \
    ON_COMMAND_RANGE(vl::viewcmd::kFlipStem, vl::viewcmd::kFlipStem, OnSelectionCommand)                     \
    ON_COMMAND_RANGE(vl::viewcmd::kDeleteArticulations, vl::viewcmd::kAlignVertically, OnSelectionCommand)   \
    ON_COMMAND_RANGE(vl::viewcmd::kSplitVoices, vl::viewcmd::kSplitVoices, OnSelectionCommand)               \
    ON_COMMAND_RANGE(vl::viewcmd::kSwapStems, vl::viewcmd::kSwapStems, OnSelectionCommand)                   \
    ON_COMMAND_RANGE(vl::viewcmd::kFlipHalfBeams, vl::viewcmd::kFlipHalfBeams, OnSelectionCommand)           \
    ON_COMMAND(vl::viewcmd::kDefaultVoices, OnDefaultVoices)                                                 \
    ON_COMMAND_RANGE(vl::viewcmd::kApplyAutoSpacing, vl::viewcmd::kApplyAutoBeaming, OnApplyAutoCommand)     \
    ON_COMMAND(vl::viewcmd::kResetTempo, OnResetTempo)                                                       \
    ON_COMMAND_RANGE(vl::viewcmd::kInsertSystemAbove, vl::viewcmd::kInsertSystemAbove, OnSystemCommand)      \
    ON_COMMAND_RANGE(vl::viewcmd::kInsertSystemBelow, vl::viewcmd::kInsertSystemBelow, OnSystemCommand)      \
    ON_COMMAND_RANGE(vl::viewcmd::kRemoveSystems, vl::viewcmd::kRemoveSystems, OnSystemCommand)              \
    ON_COMMAND_RANGE(vl::viewcmd::kRemovePart, vl::viewcmd::kRemovePart, OnSystemCommand)                    \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kRemovePart, OnUpdateRemovePart)                                       \
    ON_COMMAND_RANGE(vl::viewcmd::kInsertStaffAbove, vl::viewcmd::kInsertStaffAbove, OnStaffCommand)         \
    ON_COMMAND_RANGE(vl::viewcmd::kInsertStaffBelow, vl::viewcmd::kInsertStaffBelow, OnStaffCommand)         \
    ON_COMMAND_RANGE(vl::viewcmd::kRemoveStaff, vl::viewcmd::kRemoveStaff, OnStaffCommand)                   \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kInsertStaffAbove, vl::viewcmd::kInsertStaffAbove,               \
                               OnUpdateStaffCommand)                                                         \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kInsertStaffBelow, vl::viewcmd::kInsertStaffBelow,               \
                               OnUpdateStaffCommand)                                                         \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kRemoveStaff, vl::viewcmd::kRemoveStaff, OnUpdateStaffCommand)   \
    ON_COMMAND_RANGE(vl::viewcmd::kBracketNone, vl::viewcmd::kBracketGrand, OnBracketCommand)                \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kBracketNone, vl::viewcmd::kBracketGrand,                        \
                               OnUpdateBracketCommand)                                                       \
    ON_COMMAND(vl::viewcmd::kDrumTrack, OnDrumTrack)

// The display, settings and page commands (Velmora4ViewDisplay.cpp).
#define VELMORA4VIEW_DISPLAY_COMMANDS()                                                                      \
    ON_COMMAND_RANGE(vl::viewcmd::kLongView, vl::viewcmd::kVerticalPages, OnPageViewMode)                    \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kLongView, vl::viewcmd::kVerticalPages, OnUpdatePageViewMode)    \
    ON_COMMAND_RANGE(vl::viewcmd::kFirstPartNames, vl::viewcmd::kLastPartNames, OnPartNames)                 \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kFirstPartNames, vl::viewcmd::kLastPartNames, OnUpdatePartNames) \
    ON_COMMAND_RANGE(vl::viewcmd::kShowLyrics, vl::viewcmd::kHideLyrics, OnLyricDisplay)                     \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kShowLyrics, vl::viewcmd::kHideLyrics, OnUpdateLyricDisplay)     \
    ON_COMMAND(vl::viewcmd::kShowActiveStaff, OnShowActiveStaff)                                             \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kShowActiveStaff, OnUpdateShowActiveStaff)                             \
    ON_COMMAND(vl::viewcmd::kShowErrorMeasures, OnShowErrorMeasures)                                         \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kShowErrorMeasures, OnUpdateShowErrorMeasures)                         \
    ON_COMMAND(vl::viewcmd::kPlayAsWritten, OnPlayAsWritten)                                                 \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kPlayAsWritten, OnUpdatePlayAsWritten)                                 \
    ON_COMMAND(vl::viewcmd::kDocumentPreferences, OnDocumentPreferences)                                     \
    ON_COMMAND_RANGE(vl::viewcmd::kPreviousPage, vl::viewcmd::kNextPage, OnPageStep)                         \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kPreviousPage, vl::viewcmd::kNextPage, OnUpdatePageStep)         \
    ON_COMMAND(vl::viewcmd::kVoiceVisibility, OnVoiceVisibility)                                             \
    ON_COMMAND(vl::viewcmd::kResetVelocity, OnResetVelocity)                                                 \
    ON_COMMAND_RANGE(vl::viewcmd::kFirstNormalizeVelocity, vl::viewcmd::kLastNormalizeVelocity,              \
                     OnNormalizeVelocity)                                                                    \
    ON_COMMAND_RANGE(vl::viewcmd::kFirstNormalizeTempo, vl::viewcmd::kLastNormalizeTempo, OnNormalizeTempo)  \
    ON_COMMAND(vl::viewcmd::kTranspose, OnTranspose)                                                         \
    ON_COMMAND(vl::viewcmd::kTextStyles, OnTextStyles)                                                       \
    ON_COMMAND(vl::viewcmd::kChordLibrary, OnChordLibrary)                                                   \
    ON_COMMAND(vl::viewcmd::kImageInformation, OnImageInformation)                                           \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kImageInformation, OnUpdateImageInformation)                           \
    ON_COMMAND(vl::viewcmd::kSaveAndOpenMusicXml, OnSaveAndOpenMusicXml)                                     \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kSaveAndOpenMusicXml, OnUpdateSaveAndOpenMusicXml)                     \
    ON_COMMAND_RANGE(vl::viewcmd::kUndoList, vl::viewcmd::kRedoList, OnUndoList)                             \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kUndoList, OnUpdateEditUndo)                                           \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kRedoList, OnUpdateEditRedo)

// The drag, controller, ruler and part commands (Velmora4ViewPart.cpp).
#define VELMORA4VIEW_PART_COMMANDS()                                                                         \
    ON_COMMAND_RANGE(vl::viewcmd::kControllersInvisible, vl::viewcmd::kControllersLine, OnControllerDisplay) \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kControllersInvisible, vl::viewcmd::kControllersLine,            \
                               OnUpdateControllerDisplay)                                                    \
    ON_COMMAND_RANGE(vl::viewcmd::kVelocity, vl::viewcmd::kTempo, OnControllerKind)                          \
    ON_UPDATE_COMMAND_UI_RANGE(vl::viewcmd::kVelocity, vl::viewcmd::kTempo, OnUpdateControllerKind)          \
    ON_COMMAND_RANGE(vl::viewcmd::kInsertPartAbove, vl::viewcmd::kInsertPartBelow, OnInsertPart)             \
    ON_COMMAND(vl::viewcmd::kSelectEntireStaff, OnSelectEntireStaff)                                         \
    ON_COMMAND(vl::viewcmd::kFullPages, EnterFullPageDisplay)                                                \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kFullPages, OnUpdateEnterFullPageDisplay)                              \
    ON_COMMAND(vl::viewcmd::kMainView, LeaveFullPageDisplay)                                                 \
    ON_COMMAND(vl::viewcmd::kPageSetup, OnPageSetup)                                                         \
    ON_COMMAND_RANGE(vl::viewcmd::kInsertOssiaAbove, vl::viewcmd::kRemoveOssia, OnOssiaCommand)              \
    ON_UPDATE_COMMAND_UI(vl::viewcmd::kRemoveOssia, OnUpdateRemoveOssia)                                     \
    ON_COMMAND_RANGE(vl::viewcmd::kScoreHeader, vl::viewcmd::kScoreHeader, OnScoreDialogCommand)             \
    ON_COMMAND_RANGE(vl::viewcmd::kGoTo, vl::viewcmd::kGoTo, OnScoreDialogCommand)                           \
    ON_COMMAND_RANGE(vl::viewcmd::kAddEmptyPages, vl::viewcmd::kAddEmptyPages, OnScoreDialogCommand)         \
    ON_COMMAND_RANGE(vl::viewcmd::kFormatScore, vl::viewcmd::kFormatScore, OnScoreDialogCommand)             \
    ON_COMMAND_RANGE(vl::viewcmd::kUnifyScore, vl::viewcmd::kUnifyScore, OnScoreDialogCommand)

// The Scan View window's commands 285-288 and its requests to its first owner (view/ZoomWnd.h), carried
// out in Velmora4ViewScan.cpp.
#define VELMORA4VIEW_SCAN_VIEW_COMMANDS()                                                                    \
    ON_COMMAND_RANGE(CZoomWnd::kZoomNormalCommand, CZoomWnd::kShowCommand, OnScanViewCommand)                \
    ON_UPDATE_COMMAND_UI_RANGE(CZoomWnd::kZoomNormalCommand, CZoomWnd::kShowCommand,                         \
                               OnUpdateScanViewCommand)                                                      \
    ON_MESSAGE(CZoomWnd::kEraseQuery, OnScanViewEraseQuery)                                                  \
    ON_MESSAGE(CZoomWnd::kPaintRequest, OnScanViewPaint)
