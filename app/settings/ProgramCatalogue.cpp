/*
 * Registers the program's items in two sets. BuildProgramPreferences fills the preferences set
 * with pages and controls, then adds the document defaults. BuildProgramSettings fills the
 * settings set with items alone, mostly from tables. Both create their set before they fetch the
 * builder that the helper functions add to. No id is registered in both sets: some gaps in the
 * tables, such as 530 or 1442, are items that a preferences page holds.
 */
#include "app/settings/ProgramCatalogue.h"

#include "app/settings/CatalogueRows.h"
#include "app/settings/DocumentCatalogue.h"
#include "app/settings/SettingsStrings.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertyControl.h"
#include "platform/dl/Module.h"
#include "platform/print/Printers.h"

#include <cstdlib>

namespace {

void userInterfacePage(CPropertyBuilder& b)
{
    const BYTE p = vl::kFromRegistry;
    b.AddPage(IDS_PAGE_USER_INTERFACE);
    b.AddGroup(IDS_GROUP_PALETTES, CRect(0, 0, 500, 70));
    vl::checkRow(b, 64, p, TRUE, IDS_RECYCLE, 0);
    vl::checkRow(b, 68, p, TRUE, IDS_ACTIVATE_PALETTES, 25);
    b.AddGroup(IDS_GROUP_SCORE_EDITING, CRect(0, 80, 500, 170));
    vl::checkRow(b, 65, p, TRUE, IDS_SHOW_ACTIVE_STAFF, 0);
    vl::checkRow(b, 66, p, FALSE, IDS_SHOW_MARGINS, 25);
    b.AddGroup(IDS_GROUP_STARTING, CRect(0, 180, 500, 250));
    vl::checkRow(b, 67, p, TRUE, IDS_SHOW_TASK_WINDOW, 0);
    b.AddGroup(IDS_GROUP_RECOGNITION, CRect(0, 260, 500, 370));
    // 8249 lies among the document ids, but BuildDocumentDefaultsPages does not register it, so
    // the two do not clash in this set.
    vl::checkRow(b, 8249, p, FALSE, IDS_SHOW_SUMMARY, 0);
    vl::checkRow(b, 530, p, FALSE, IDS_LAUNCH_AFTER_RECOGNITION, 25);
    vl::checkRow(b, 532, p, FALSE, IDS_CHORD_NAMES_ONLY, 50);
}

void pageTypePage(CPropertyBuilder& b)
{
    b.AddPage(IDS_PAGE_PAGE_TYPE);
    b.AddGroup(IDS_GROUP_PAGE_TYPE, CRect(0, 0, 500, 80));
    vl::listRow(b, 50, vl::kFromRegistry, 0, IDS_DEFAULT_PAGE_TYPE,
                {IDS_PAGE_LETTER, IDS_PAGE_A4, IDS_PAGE_LEGAL}, 0);
    vl::listRow(b, 51, vl::kFromRegistry, 0, IDS_DEFAULT_ORIENTATION, {IDS_PORTRAIT, IDS_LANDSCAPE},
                vl::kCatalogueRow);
}

void unitsPage(CPropertyBuilder& b)
{
    using C = CPropertyControl;
    b.AddPage(IDS_PAGE_UNITS_ZOOM);
    b.AddGroup(IDS_GROUP_DISPLAY_UNITS, CRect(0, 0, 500, 50));
    vl::listRow(b, 48, vl::kFromRegistry, 0, IDS_PAGE_UNITS, {IDS_INCHES, IDS_CM}, 0);
    // The user measures a line of known pixel length on the screen; 49 is that length in the page unit.
    b.AddGroup(IDS_GROUP_ZOOM_CALIBRATION, CRect(0, 50, 500, 160));
    // The black label from 20 to 460 is the line, 440 pixels long. With inches as the unit, the
    // default 4.3 means about 102 pixels to the inch (440 / 4.3). A stored length belongs to this
    // width, so changing the rectangle changes what stored values mean. The label and the edit box
    // are both linked to 49.
    b.AddDouble(49, vl::kFromRegistry, 4.3);
    b.AddLabelText("", CRect(20, 0, 460, 3), C::kShowsItem, 1, RGB(0, 0, 0));
    b.AddLabel(IDS_ZOOM_CALIBRATION_HELP, CRect(0, 10, 480, 58), C::kNoId);
    b.AddEdit(CRect(0, 58, 50, 82), C::kEditsItem);
}

void tabulaturePage(CPropertyBuilder& b)
{
    b.AddPage(IDS_PAGE_TABULATURE);
    b.AddGroup(IDS_PAGE_TABULATURE, CRect(0, 0, 500, 70));
    vl::checkRow(b, 72, vl::kFromRegistry, TRUE, IDS_PRINT_NOTE_VALUES, 0);
    vl::numberRow(b, 70, vl::kFromRegistry, 4, IDS_TAB_NUMBER_TIMER, 25, 0, 60);
}

struct Colour
{
    UINT id;
    UINT caption;
    COLORREF value;
};

// The order here is the order on the page: the first eight fill the left column, the other ten the
// right. Ids need not follow it (1569 stands between 1558 and 1559). An entry inserted among the
// first eight pushes the eighth to the top of the right column.
constexpr Colour kScoreColours[] = {
    {1552, IDS_COLOR_DEFAULT, RGB(0, 0, 0)},
    {1553, IDS_COLOR_ERROR, RGB(255, 170, 255)},
    {1554, IDS_COLOR_VOICE1, RGB(0, 0, 0)},
    {1555, IDS_COLOR_VOICE2, RGB(204, 0, 0)},
    {1556, IDS_COLOR_VOICE3, RGB(0, 204, 0)},
    {1557, IDS_COLOR_VOICE4, RGB(0, 0, 204)},
    {1558, IDS_COLOR_HIDDEN, RGB(153, 153, 153)},
    {1569, IDS_COLOR_MARGINS, RGB(128, 128, 128)},
    {1559, IDS_COLOR_HIDDEN_VOICE1, RGB(153, 153, 153)},
    {1560, IDS_COLOR_HIDDEN_VOICE2, RGB(255, 153, 153)},
    {1562, IDS_COLOR_HIDDEN_VOICE3, RGB(153, 255, 153)},
    {1563, IDS_COLOR_HIDDEN_VOICE4, RGB(153, 153, 255)},
    {1564, IDS_COLOR_SELECTED, RGB(128, 128, 64)},
    {1568, IDS_COLOR_SELECTED_MEASURE, RGB(215, 237, 249)},
    {1565, IDS_COLOR_HIGHLIGHTED, RGB(255, 255, 0)},
    {1567, IDS_COLOR_HIGHLIGHTED_EVENT, RGB(57, 214, 255)},
    {1566, IDS_COLOR_SCORE_PAGE, RGB(255, 255, 255)},
    {1561, IDS_COLOR_IMAGE_PAGE, RGB(255, 255, 192)},
};

// Indexed by channel - 1: channel 10 takes entry 9, RGB(128, 0, 0).
constexpr COLORREF kChannelColours[16] = {
    RGB(0, 0, 0),       RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
    RGB(0, 255, 255),   RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 128, 0),
    RGB(128, 128, 128), RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(0, 0, 128),
    RGB(0, 128, 128),   RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
};

void colourPages(CPropertyBuilder& b)
{
    b.AddPage(IDS_PAGE_COLOR_SETTINGS);
    b.AddGroup(IDS_GROUP_SCORE_COLORS, CRect(0, 0, 500, 308));
    int row = 0;
    for (const Colour& c : kScoreColours) {
        // Row 7 is the last on the left, at y = 196. Row 8 opens the right column at x = 240, y =
        // 0, and row 17 ends it at y = 252.
        const bool left = row < 8;
        vl::colourRow(b, c.id, vl::kFromRegistry, c.value, CString::Load(c.caption), IDS_CHANGE,
                      left ? 0 : 240, (left ? row : row - 8) * vl::kCatalogueRow);
        ++row;
    }
    b.AddGroup(IDS_GROUP_PRINTING, CRect(0, 320, 500, 370));
    vl::checkRow(b, 1539, vl::kFromRegistry, FALSE, IDS_PRINT_COLORS, 0);

    b.AddPage(IDS_PAGE_CHANNEL_COLORS);
    b.AddGroup(IDS_GROUP_CHANNEL_COLORS, CRect(0, 0, 500, 246));
    // The string must hold one integer placeholder, which Format fills with the channel.
    const CString format = CString::Load(IDS_CHANNEL_FORMAT);
    for (unsigned channel = 1; channel <= 16; ++channel) {
        CString caption;
        caption.Format(format, channel);
        const bool left = channel <= 8;
        // Channels count from 1, so the ids run from 1284 to 1299; 1283 is an item of the settings
        // set. Channel 9 gives (9 - 1) % 8 = 0, the top of the right column.
        vl::colourRow(b, 1283 + channel, vl::kFromRegistry, kChannelColours[channel - 1], caption, IDS_CHANGE,
                      left ? 0 : 240, static_cast<int>((channel - 1) % 8) * vl::kCatalogueRow);
    }
}

void notificationsPage(CPropertyBuilder& b)
{
    const BYTE p = vl::kFromRegistry;
    b.AddPage(IDS_PAGE_NOTIFICATIONS);
    b.AddGroup(IDS_GROUP_SYSTEM_MANAGER, CRect(0, 0, 500, 70));
    vl::listRow(b, 769, p, 0, IDS_PREV_NEXT_BUTTON,
                {IDS_ASK_APPLY_CHANGES, IDS_APPLY_CHANGES, IDS_DISCARD_CHANGES}, 0);
    vl::checkRow(b, 770, p, TRUE, IDS_WARN_DATA_LOSS, 25);
    b.AddGroup(IDS_GROUP_SCORE_EDITING_NOTES, CRect(0, 80, 500, 190));
    vl::checkRow(b, 80, p, TRUE, IDS_SHOW_PASTE_OPTIONS, 0);
    vl::checkRow(b, 1061, p, TRUE, IDS_NOTIFY_HIDDEN, 25);
    vl::checkRow(b, 1063, p, TRUE, IDS_NOTIFY_STAFF_PROPERTIES, 50);
    b.AddGroup(IDS_GROUP_MIDI_WRITING, CRect(0, 200, 500, 270));
    vl::listRow(b, 1442, p, 1, IDS_WRITE_MIDI, {IDS_MIDI_WITHOUT_ARTICULATIONS, IDS_MIDI_WITH_ARTICULATIONS},
                0);
    vl::checkRow(b, 1443, p, TRUE, IDS_ASK_MIDI_FORMAT, 25);
    b.AddGroup(IDS_GROUP_SCORE_STRUCTURE, CRect(0, 280, 500, 330));
    vl::checkRow(b, 81, p, TRUE, IDS_WARN_VOICE_MOVE, 0);
}

void pdfPage(CPropertyBuilder& b, int pdfDriver)
{
    using C = CPropertyControl;
    b.AddPage(IDS_PAGE_ZAR_PDF);
    b.AddGroup(IDS_GROUP_ZAR_PDF, CRect(0, 0, 500, 250));
    // pdfDriver is the default entry's place counted from zero: 0 is none, 4 is other. Only 4
    // gives the printer name below a default text. If IDS_OTHER moves in this list, the comparison
    // with 4 must change too.
    vl::listRow(b, 8336, vl::kFromRegistry, pdfDriver, IDS_PDF_DRIVER,
                {IDS_NONE, IDS_CUTEPDF, IDS_PDF995, IDS_PDFCREATOR, IDS_OTHER}, 0);
    // "Choose" runs the printer chooser, which also sets the driver to "Other".
    b.AddString(8337, vl::kFromRegistry, pdfDriver == 4 ? vl::kPdfPrinterName : "");
    b.AddLabel(IDS_PDF_PRINTER_NAME, CRect(0, 30, 190, 50), C::kNoId);
    // The name is shown, not typed: this label and the button are both linked to item 8337.
    b.AddLabelText("", CRect(200, 30, 380, 50), C::kShowsItem);
    b.AddButton(IDS_CHOOSE, CRect(390, 30, 450, 50), C::kEditsItem);
    // The install commands go to the main frame.
    b.AddCommand(8339, 33221);
    b.AddButton(IDS_INSTALL_CUTEPDF, CRect(0, 70, 300, 95), C::kEditsItem);
    b.AddCommand(8340, 33222);
    b.AddButton(IDS_INSTALL_PDF995, CRect(0, 105, 300, 130), C::kEditsItem);
    b.AddCommand(8341, 33223);
    b.AddButton(IDS_INSTALL_PDFCREATOR, CRect(0, 140, 300, 165), C::kEditsItem);
}

// The recovery copy: the rule (every n minutes, every n actions, whichever comes first, never) and n.
void autosavePage(CPropertyBuilder& b)
{
    using C = CPropertyControl;
    b.AddPage(IDS_PAGE_AUTOSAVE);
    b.AddGroup(IDS_PAGE_AUTOSAVE, CRect(0, 0, 500, 80));
    // The default 1 is the second entry, every n actions; with n at 10 below, a copy is due after
    // ten actions.
    vl::listRow(b, 112, vl::kFromRegistry, 1, IDS_SAVE_RULE,
                {IDS_AUTOSAVE_EVERY_MINUTES, IDS_AUTOSAVE_EVERY_ACTIONS, IDS_AUTOSAVE_WHAT_IS_FIRST,
                 IDS_AUTOSAVE_NEVER},
                0);
    // One n serves minutes and actions alike. The range starts at 1, which leaves out an interval
    // of 0.
    vl::numberRow(b, 118, vl::kFromRegistry, 10, IDS_AUTOSAVE_EVERY, vl::kCatalogueRow, 1, 999);
    b.AddLabel(IDS_AUTOSAVE_UNITS, CRect(270, vl::kCatalogueRow, 480, vl::kCatalogueRow + 20), C::kNoId);
}

// The outside program that "Save and Open MusicXML file" starts on the exported file (none by default):
// its command, to which the file is added.
void musicXmlPage(CPropertyBuilder& b)
{
    using C = CPropertyControl;
    b.AddPage(IDS_PAGE_MUSICXML);
    b.AddGroup(IDS_PAGE_MUSICXML, CRect(0, 0, 500, 80));
    b.AddString(1826, vl::kFromRegistry, "");
    b.AddLabel(IDS_MUSICXML_PROGRAM, CRect(0, 0, 480, 20), C::kNoId);
    b.AddEdit(CRect(0, 25, 480, 49), C::kEditsItem);
}

// Items of the settings set that all share one shape.
struct Plain
{
    UINT id;
    // Picks the call in registerPlain: 'b' for bool, 'i' for int, '2' for DWORD, 's' for string.
    char type;
    // The default value; not used for 's'.
    int value;
};

// In the order in which they are registered; 520 and 521 start from their defaults at every start. Words
// on the page (515: title, composer, lyrics, chord names) are read unless the user turns it off: they
// cost a small share of a page's time and are lost otherwise.
constexpr Plain kSettingsBefore[] = {
    {144, 'i', 0},        {145, 'i', 0},   {146, 'i', 0},    {147, 's', 0},   {160, '2', 0},
    {176, '2', 4194560},  {177, 'i', 0},   {178, '2', 0},    {96, 'b', 1},    {224, 'i', 0},
    {225, 'i', 1},        {226, 'i', 3},   {230, 'i', 4},    {227, 'i', 317}, {228, 'i', 400},
    {229, 'i', 50},       {193, 'i', 0},   {194, 'i', 1},    {195, 'i', 1},   {197, '2', 0},
    {196, '2', 13369376}, {208, '2', 406}, {209, 'i', 350},  {210, 'i', -25}, {213, 'i', 0},
    {513, 'i', 6},        {515, 'b', 1},   {517, 'b', 1},    {519, 'b', 0},   {520, 'b', 0},
    {521, 'b', 0},        {522, 'b', 0},   {523, 'b', 0},    {524, 'i', 0},   {525, 'i', 1},
    {529, 'b', 0},        {531, 'b', 0},   {533, 'b', 1},    {1025, 'i', 50}, {1026, 'i', 105},
    {1027, 'i', 25},      {1028, 'i', 50}, {1029, 'i', 105}, {1030, 'i', 5},
};

// Volume of a new dynamics symbol of kind id - 1031.
constexpr int kDynamicsVolumes[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};

// Continues after the dynamics volumes, which end at 1046. 1061 and 1063 are absent because
// notificationsPage registers them in the preferences set.
constexpr Plain kSettingsMiddle[] = {
    {1047, 'i', 100}, {1048, 'i', 150}, {1049, 'i', 100}, {1050, 'i', 35},  {1051, 'i', 100},
    {1052, 'i', 50},  {1053, 'i', 30},  {1054, 'i', 60},  {1055, 'i', 90},  {1056, 'i', 120},
    {1057, 'i', 150}, {1058, 'i', 180}, {1059, 'i', 210}, {1060, 'i', 240}, {1067, 'i', 0},
    {1062, 'i', 32},  {1068, 'i', 50},  {1064, 'i', 30},  {1065, 'i', 25},  {1066, 'i', 50},
    {1280, 'i', 100}, {1281, 'i', 100}, {1282, 'i', 0},   {1283, 'i', 1},
};

// Keys of the virtual drum kit, by MIDI note: the virtual-key codes of the letters on the keyboard.
struct DrumKey
{
    int note;
    // For a letter the virtual-key code equals its upper-case character code, so the table can
    // write 'Z'; a lower-case letter would name a different key.
    DWORD key;
};
// The comma key's code differs from its character code, 0x2C, so a character literal would not do
// here.
constexpr DWORD kVkOemComma = 0xBC;
constexpr DrumKey kDrumKeys[] = {
    {35, 'Z'},         {36, 'X'}, {38, 'C'}, {40, 'V'}, {41, 'A'}, {42, 'N'}, {44, 'M'}, {45, 'S'},
    {46, kVkOemComma}, {48, 'D'}, {49, 'J'}, {51, 'H'}, {54, 'B'}, {63, 'G'}, {64, 'F'}, {81, 'K'},
};

// Starts at 1429, just after the last drum item, 1428. 1442 and 1443 are absent because
// notificationsPage holds them.
constexpr Plain kSettingsAfter[] = {
    {1429, 'b', 1},  {1430, 'b', 0},   {1431, 'b', 1},  {1432, 'b', 1}, {1433, 'b', 1}, {1434, 'i', 42},
    {1435, 'i', 42}, {1436, 'i', 120}, {1437, 'i', 90}, {1438, 'i', 0}, {1439, 'i', 9}, {1440, 'b', 0},
    {1441, 'i', 2},  {1444, 'b', 0},   {784, 'i', 6},   {785, 'i', 1},  {786, 'i', 2},  {787, 'i', 0},
    {788, 'i', 0},   {789, 'i', 1},    {1536, 'i', 0},  {1537, 'i', 0}, {265, 's', 0},
};

void registerPlain(CPropertyBuilder& b, const Plain& s)
{
    // Plain has no field for the persist byte, so an item that must not be read from the settings
    // store has to be named here.
    const BYTE persist = s.id == 520 || s.id == 521 ? vl::kOwnValue : vl::kFromRegistry;
    // A letter without a case registers nothing, so a new type needs its case here before a table
    // uses it.
    switch (s.type) {
    case 'b':
        b.AddBool(s.id, persist, s.value);
        break;
    case 'i':
        b.AddInt(s.id, persist, s.value);
        break;
    case '2':
        b.AddDword(s.id, persist, static_cast<DWORD>(s.value));
        break;
    case 's':
        b.AddString(s.id, persist, "");
        break;
    }
}

CString homeFolder()
{
    // getenv returns null when HOME is not set; the folder items then default to an empty text.
    const char* home = std::getenv("HOME");
    return CString(home ? home : "");
}

} // namespace

void BuildProgramPreferences(IPropertiesOwner& owner, int pdfDriver)
{
    owner.CreatePreferencesSet(1);
    owner.SetPreferencesTitle(CString::Load(IDS_PROGRAM_PREFERENCES));
    CPropertyBuilder& b = owner.GetBuilder();
    userInterfacePage(b);
    pageTypePage(b);
    unitsPage(b);
    tabulaturePage(b);
    colourPages(b);
    notificationsPage(b);
    pdfPage(b, pdfDriver);
    autosavePage(b);
    musicXmlPage(b);
    // The score window's "Close Overlay" keeps the overlay view mode (on) or not; no page shows it.
    b.AddBool(73, vl::kFromRegistry, TRUE);
    // No main window exists yet, so the font lists stay empty.
    BuildDocumentDefaultsPages(owner, {});
}

// persist decides only the value the set is created with; the items keep their own persist bytes
// either way.
void BuildProgramSettings(IPropertiesOwner& owner, const CString& pluginFolder, bool persist)
{
    owner.CreateSettingsSet(persist ? 1 : 0);
    CPropertyBuilder& b = owner.GetBuilder();
    for (const Plain& s : kSettingsBefore)
        registerPlain(b, s);
    // Kind 3 gives item 1034 the volume 45. The bound must match the table's 16 entries, and a
    // seventeenth would run into 1047, where kSettingsMiddle starts.
    for (int kind = 0; kind < 16; ++kind)
        b.AddInt(1031 + kind, vl::kFromRegistry, kDynamicsVolumes[kind]);
    for (const Plain& s : kSettingsMiddle)
        registerPlain(b, s);
    // Each of the 128 MIDI notes gets an item, 1301 to 1428, so 1301 + note exists even where no
    // key is assigned. Note 36 gives item 1337 the code of 'X'; note 37 is not in kDrumKeys, so
    // 1338 holds 0. If a note stood there twice, the later entry would win, because the search
    // does not stop at a match.
    for (int note = 0; note < 128; ++note) {
        DWORD key = 0;
        for (const DrumKey& k : kDrumKeys) {
            if (k.note == note)
                key = k.key;
        }
        b.AddDword(1301 + note, vl::kFromRegistry, key);
    }
    for (const Plain& s : kSettingsAfter)
        registerPlain(b, s);
    // Three folder items start at the home folder as HOME gives it, while 269 gets the program
    // folder with a slash added.
    const CString home = homeFolder();
    for (UINT id : {266u, 267u, 268u})
        b.AddString(id, vl::kFromRegistry, home);
    b.AddString(269, vl::kFromRegistry, CString(vl::programFolder() + "/"));
    b.AddBool(1809, vl::kFromRegistry, TRUE);
    b.AddString(1824, vl::kFromRegistry, pluginFolder);
    b.AddBool(1825, vl::kFromRegistry, FALSE);
}
