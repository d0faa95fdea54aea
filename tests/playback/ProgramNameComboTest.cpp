/*
 * Fills a combo box in each of two naming modes and compares its item count, selection, item data
 * and texts. The item data holds the key itself, so the key can be read back despite the reversed
 * order.
 */
#include "playback/ProgramNameCombo.h"
#include "midi/InstrumentNames.h"
#include "platform/dlg/ComboBox.h"
#include "platform/wnd/Wnd.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProgramNameCombo, ListsTheKeysHighestFirstByDrumOrPitchName)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    struct Case
    {
        // When true, key 127 has no drum name and shows its number counted from one, 128. When
        // false, the octave is key / 12, so 60 reads C-5 and 35 reads B-2.
        bool named;
        int set;
        // Texts of the keys 127, 81, 60 and 35.
        std::string texts[4];
    } cases[] = {
        {true, kNameSetGeneralMidiDrums, {" - 128 - ", "Open Triangle", "Hi Bongo", "Acou Bass Drum"}},
        {false, kNameSetGeneralMidiDrums, {"G-10", "A-6", "C-5", "B-2"}},
    };
    for (const Case& c : cases) {
        CComboBox combo;
        ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 80), &parent, 1));
        FillProgramNameCombo(&combo, c.named, c.set);
        ASSERT_EQ(combo.GetCount(), 128);
        EXPECT_EQ(combo.GetCurSel(), 0);
        const int keys[4] = {127, 81, 60, 35};
        for (int i = 0; i < 4; ++i) {
            // Key 127 is item 0, so key 60 sits at item 67.
            const int item = 127 - keys[i];
            EXPECT_EQ(int(combo.GetItemData(item)), keys[i]);
            CString text;
            combo.GetLBText(item, text);
            EXPECT_EQ(text.str(), c.texts[i]) << keys[i] << (c.named ? " named" : " pitch");
        }
        combo.DestroyWindow();
    }
    parent.DestroyWindow();
}
