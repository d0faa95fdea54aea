/*
 * Registers the settings pages of a score document. BuildDocumentPreferences creates the set, then
 * adds the text-symbol, shared defaults, chord and playback pages through the owner's builder. The
 * shared pages use persist byte 1 and can go into another set too, while the other pages hold the
 * document's own values. Items are registered before the controls that edit or show them, because
 * the control calls name no item. FillDocumentFontLists runs later and finds the font lists again
 * by item id, so the ids used in both places must agree.
 */
#include "app/settings/DocumentCatalogue.h"

#include "app/settings/CatalogueRows.h"
#include "app/settings/SettingsStrings.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertyControl.h"
#include "host/settings/PropertyItem.h"
#include "host/settings/PropertySet.h"

namespace {

constexpr const char* kDefaultFace = "Times New Roman";
// The face-name items besides the text-symbol grid's: octavas and chord names.
constexpr UINT kOctavaFace = 8213;
constexpr UINT kChordFace = 8197;

// One row of the text-symbol grid: face, bold, italic, underline and size are base + 0 to 4.
struct TextKind
{
    UINT caption;
    UINT base;
    BOOL bold;
};

// Bases lie 6 apart and a row uses five ids, so rows do not overlap: 8256 to 8260, then from 8262.
// The last row ends at 8290, below the command's 8292.
constexpr TextKind kTextKinds[] = {
    {IDS_TEXT_MULTIRESTS, 8256, TRUE}, {IDS_TEXT_TUPLETS, 8262, TRUE}, {IDS_TEXT_DYNAMICS, 8268, TRUE},
    {IDS_TEXT_CODA, 8274, TRUE},       {IDS_TEXT_TEMPO, 8280, TRUE},   {IDS_TEXT_EXPRESSION, 8286, FALSE},
};

void textSymbolsPage(CPropertyBuilder& b, const std::vector<CString>& fontFamilies)
{
    using C = CPropertyControl;
    b.AddPage(IDS_PAGE_TEXT_SYMBOLS);
    b.AddGroup(IDS_PAGE_TEXT_SYMBOLS, CRect(0, 0, 500, 260));
    // Rows start at 25 to clear the headings, which end at 20, and step by 30, so the sixth kind
    // stands at 175.
    int y = 25;
    bool first = true;
    for (const TextKind& kind : kTextKinds) {
        b.AddString(kind.base, vl::kOwnValue, kDefaultFace);
        b.AddDropDownTexts(fontFamilies, CRect(115, y, 265, y + 160), C::kEditsItem, 1);
        b.AddLabel(kind.caption, CRect(0, y, 110, y + 20), C::kNoId);
        // The headings have fixed positions, so they are added on the first pass only; every
        // further pass would stack a copy on the same spot.
        if (first) {
            b.AddLabel(IDS_FONT_NAME, CRect(115, 0, 265, 20), C::kNoId);
            b.AddLabel(IDS_BOLD, CRect(270, 0, 310, 20), C::kNoId);
            b.AddLabel(IDS_ITALIC, CRect(310, 0, 350, 20), C::kNoId);
            b.AddLabel(IDS_UNDERLINE, CRect(350, 0, 410, 20), C::kNoId);
            b.AddLabel(IDS_SIZE_PERCENT, CRect(410, 0, 480, 20), C::kNoId);
            first = false;
        }
        b.AddBool(kind.base + 1, vl::kOwnValue, kind.bold);
        b.AddCheckBox(0, CRect(280, y, 300, y + 20), C::kEditsItem);
        // Only bold varies by kind; italic starts on, underline off and size at 100 in every row.
        b.AddBool(kind.base + 2, vl::kOwnValue, TRUE);
        b.AddCheckBox(0, CRect(320, y, 340, y + 20), C::kEditsItem);
        b.AddBool(kind.base + 3, vl::kOwnValue, FALSE);
        b.AddCheckBox(0, CRect(365, y, 385, y + 20), C::kEditsItem);
        b.AddInt(kind.base + 4, vl::kOwnValue, 100);
        b.AddEdit(CRect(410, y, 470, y + 20), C::kEditsItem, C::kEditSpin, 10, 300);
        y += 30;
    }
    // The score view answers the command by opening the text styles dialog.
    b.AddCommand(8292, 33212);
    b.AddButton(IDS_TEXT_STYLES, CRect(330, 250, 490, 280), C::kEditsItem);
}

void chordSymbolsPage(CPropertyBuilder& b, const std::vector<CString>& fontFamilies)
{
    using C = CPropertyControl;
    b.AddPage(IDS_PAGE_CHORD_SYMBOLS);
    b.AddGroup(IDS_GROUP_GENERAL, CRect(0, 0, 500, 100));
    // A list item's value is the place of its entry counted from zero, so the default 0 shows both
    // name and fretboard.
    vl::listRow(b, 8194, vl::kOwnValue, 0, IDS_CHORD_APPEARANCE,
                {IDS_CHORD_NAME_AND_FRETBOARD, IDS_FRETBOARD_ONLY, IDS_CHORD_NAME_ONLY, IDS_NONE}, 0);
    vl::checkRow(b, 8196, vl::kOwnValue, TRUE, IDS_LONG_TONALITY_NAMES, vl::kCatalogueRow);
    vl::numberRow(b, 8203, vl::kOwnValue, 100, IDS_GUITAR_CHORD_SCALE, 2 * vl::kCatalogueRow, 10, 500);

    // One row under column headings: face, colour, bold, italic, size.
    b.AddGroup(IDS_GROUP_CHORD_NAME, CRect(0, 110, 500, 180));
    // The row helpers put one item on a row, so this row of five items is laid out by hand, with
    // headings at 0 to 20 and controls from 22.
    const int y = 22;
    b.AddString(kChordFace, vl::kOwnValue, kDefaultFace);
    b.AddLabel(IDS_FONT_NAME, CRect(0, 0, 150, 20), C::kNoId);
    b.AddDropDownTexts(fontFamilies, CRect(0, y, 150, y + 160), C::kEditsItem, 1);
    // Two controls belong to this colour: the button edits it and the empty label shows it. Both
    // must be added before the next item, 8200, is registered.
    b.AddDword(8193, vl::kOwnValue, RGB(0, 0, 0));
    b.AddButton(IDS_COLOR, CRect(160, y, 220, y + 20), C::kEditsItem);
    b.AddLabelText("", CRect(225, y, 255, y + 20), C::kShowsItem);
    b.AddBool(8200, vl::kOwnValue, FALSE);
    b.AddLabel(IDS_BOLD, CRect(265, 0, 305, 20), C::kNoId);
    b.AddCheckBox(0, CRect(275, y, 295, y + 20), C::kEditsItem);
    b.AddBool(8198, vl::kOwnValue, FALSE);
    b.AddLabel(IDS_ITALIC, CRect(310, 0, 350, 20), C::kNoId);
    b.AddCheckBox(0, CRect(320, y, 340, y + 20), C::kEditsItem);
    b.AddInt(8201, vl::kOwnValue, 100);
    b.AddLabel(IDS_SIZE_PERCENT, CRect(360, 0, 440, 20), C::kNoId);
    b.AddEdit(CRect(360, y, 420, y + 20), C::kEditsItem, C::kEditSpin, 10, 300);
}

void playbackPage(CPropertyBuilder& b)
{
    b.AddPage(IDS_PAGE_PLAYBACK);
    b.AddGroup(IDS_GROUP_GRACE_NOTES, CRect(0, 0, 500, 50));
    vl::listRow(b, 8320, vl::kOwnValue, 1, IDS_SOUND_GRACE_NOTES, {IDS_ON_THE_BEAT, IDS_BEFORE_THE_BEAT}, 0);
    b.AddGroup(IDS_GROUP_TIME_SIGNATURE, CRect(0, 55, 500, 105));
    vl::listRow(b, 8321, vl::kOwnValue, 0, IDS_LOCK_TO_TIME_SIGNATURE_CAPTION,
                {IDS_LOCK_TO_TIME_SIGNATURE, IDS_PLAY_AS_WRITTEN}, 0);
    b.AddGroup(IDS_GROUP_SWING, CRect(0, 110, 500, 160));
    vl::checkRow(b, 8322, vl::kOwnValue, FALSE, IDS_SWING_PAIRS, 0);
    b.AddGroup(IDS_GROUP_RANDOMIZER, CRect(0, 165, 500, 260));
    vl::checkRow(b, 8323, vl::kOwnValue, FALSE, IDS_RANDOMIZE, 0);
    // The range is 1 to 50, and the format shows the default as "5%", since %% prints a single
    // percent sign.
    vl::sliderRow(b, 8324, vl::kOwnValue, 5, IDS_START_TIME, 1, 50, "%d%%", vl::kCatalogueRow);
    vl::sliderRow(b, 8326, vl::kOwnValue, 15, IDS_VELOCITY, 1, 50, "%d%%", 2 * vl::kCatalogueRow);
}

} // namespace

void BuildDocumentDefaultsPages(IPropertiesOwner& owner, const std::vector<CString>& fontFamilies)
{
    CPropertyBuilder& b = owner.GetBuilder();
    const BYTE p = vl::kFromRegistry;

    b.AddPage(IDS_PAGE_SYSTEMS);
    b.AddGroup(IDS_GROUP_PART_NAMES, CRect(0, 0, 500, 50));
    // Counted from zero, the default 3 picks the fourth entry, IDS_ABBREVIATE_FIRST. These values
    // come from the settings store, so inserting or moving an entry changes what a stored value
    // means; new entries belong at the end.
    vl::listRow(b, 8240, p, 3, IDS_SHOW_PART_NAMES,
                {IDS_NAMES_AND_ABBREVIATIONS, IDS_NAMES_ONLY, IDS_ABBREVIATIONS_ONLY, IDS_ABBREVIATE_FIRST,
                 IDS_PART_NUMBERS, IDS_DONT_SHOW},
                0);
    b.AddGroup(IDS_GROUP_MEASURE_NUMBERS, CRect(0, 55, 250, 155));
    vl::checkRow(b, 8241, p, TRUE, IDS_NUMBER_FIRST_MEASURE, 0);
    vl::numberRow(b, 8242, p, 1, IDS_STARTING_NUMBER, 25);
    vl::listRow(b, 8243, p, 2, IDS_APPEARANCE, {IDS_NONE, IDS_EVERY_STAFF, IDS_EVERY_MEASURE}, 50);
    b.AddGroup(IDS_GROUP_CLEFS, CRect(255, 55, 500, 105));
    vl::listRow(b, 8254, p, 0, IDS_SHOW_CLEFS, {IDS_CLEFS_ALL_SYSTEMS, IDS_CLEFS_FIRST_SYSTEM}, 0);
    b.AddGroup(IDS_GROUP_LYRIC, CRect(0, 160, 250, 210));
    vl::listRow(b, 8247, p, 0, IDS_LYRIC_APPEARANCE, {IDS_SHOW_AND_PRINT, IDS_DONT_SHOW_OR_PRINT}, 0);
    b.AddGroup(IDS_GROUP_CROSS_STAFF, CRect(255, 160, 500, 210));
    vl::listRow(b, 8248, p, 0, IDS_LINE_STYLE, {IDS_SOLID, IDS_DOTTED}, 0);
    b.AddGroup(IDS_GROUP_EDITING, CRect(0, 270, 500, 365));
    vl::checkRow(b, 8251, p, TRUE, IDS_MINIMIZE_REFORMATTING, 0);
    vl::checkRow(b, 8252, p, TRUE, IDS_DISPLAY_RHYTHMIC_ERRORS, 25);
    vl::checkRow(b, 8253, p, TRUE, IDS_SUGGEST_AUTO_TUPLETS, 50);

    b.AddPage(IDS_PAGE_SCORE_SYMBOLS);
    b.AddGroup(IDS_GROUP_TRIPLET, CRect(0, 0, 250, 80));
    vl::listRow(b, 8208, p, 0, IDS_TRIPLET_ANGLE, {IDS_FLAT, IDS_BEAMED, IDS_ROUND, IDS_NONE}, 0);
    vl::checkRow(b, 8209, p, FALSE, IDS_INSIDE_BRACKET, 25);
    b.AddGroup(IDS_GROUP_OCTAVAS, CRect(0, 90, 250, 160));
    vl::fontListRow(b, kOctavaFace, p, kDefaultFace, IDS_FONT_NAME, fontFamilies, 0);
    vl::numberRow(b, 8214, p, 100, IDS_SIZE_PERCENT, 25, 10, 300);
    b.AddGroup(IDS_GROUP_OVERLAP, CRect(260, 0, 500, 50));
    vl::checkRow(b, 8225, p, TRUE, IDS_OVERLAP_NOTES, 0);
    b.AddGroup(IDS_GROUP_REHEARSAL, CRect(260, 60, 500, 110));
    vl::listRow(b, 8224, p, 0, IDS_SYMBOL_TYPE, {IDS_NUMBERS, IDS_LETTERS}, 0);

    b.AddPage(IDS_PAGE_PAGE_NUMBERS);
    b.AddGroup(IDS_PAGE_PAGE_NUMBERS, CRect(0, 0, 350, 110));
    // The defaults 2, 2 and 1 mean no page numbers, and a place in the middle at the bottom once
    // they are switched on.
    vl::listRow(b, 8244, p, 2, IDS_SHOW, {IDS_ALL_PAGES, IDS_WITHOUT_FIRST_PAGE, IDS_NONE}, 0);
    vl::listRow(b, 8245, p, 2, IDS_HORIZONTAL_POSITION,
                {IDS_LEFT, IDS_RIGHT, IDS_MIDDLE, IDS_INSIDE, IDS_OUTSIDE}, vl::kCatalogueRow);
    vl::listRow(b, 8246, p, 1, IDS_VERTICAL_POSITION, {IDS_TOP, IDS_BOTTOM}, 2 * vl::kCatalogueRow);
}

void BuildDocumentPreferences(IPropertiesOwner& owner, const std::vector<CString>& fontFamilies)
{
    // The set comes first: pages go into the set the builder points at, so one registered earlier
    // would not land here.
    owner.CreatePreferencesSet(0);
    CString title;
    title.LoadString(IDS_DOCUMENT_PREFERENCES);
    owner.SetPreferencesTitle(title);
    CPropertyBuilder& b = owner.GetBuilder();
    textSymbolsPage(b, fontFamilies);
    BuildDocumentDefaultsPages(owner, fontFamilies);
    chordSymbolsPage(b, fontFamilies);
    playbackPage(b);
}

// Replaces the entries and does not append, so a second call gives the same lists. Does nothing
// when the owner has no preferences, and skips an id that the set lacks.
void FillDocumentFontLists(IPropertiesOwner& owner, const std::vector<CString>& fontFamilies)
{
    const CPropertySet* set = owner.GetPreferences();
    if (!set)
        return;
    // A new font list outside the text grid must be added here by id, or it keeps the entries it
    // was built with. A new row in kTextKinds is picked up by the loop.
    std::vector<UINT> faces{kOctavaFace, kChordFace};
    for (const TextKind& kind : kTextKinds)
        faces.push_back(kind.base);
    // The set and the item are const, but the controls are reached through pointers, so their
    // texts can still be changed. Controls of other kinds are left alone.
    for (UINT id : faces)
        if (const CPropertyItem* item = set->Find(id))
            for (const auto& control : item->GetControls())
                if (control->m_kind == CPropertyControl::kDropDownList)
                    control->m_texts = fontFamilies;
}
