// The colour pickers in a small host window: entries, their item data, their measure, and how they look.
#include "midiedit/ColorCombo.h"
#include "midiedit/ColorListBox.h"

#include "platform/dlg/ControlStyles.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// The index of a colour is also the index its entry is expected to get in both controls.
const COLORREF kColors[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 200, 0)};

} // namespace

TEST(ColorPickers, EntriesCarryTheirColourAndLookTheirPart)
{
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CColorListBox list;
    // Strings are requested here on purpose: the box has to drop that style and turn on owner
    // drawing, as the style checks below expect.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_HASSTRINGS, CRect(5, 5, 140, 120), &host, 10));
    CColorCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(150, 5, 290, 150), &host, 11));
    EXPECT_TRUE(list.GetStyle() & LBS_OWNERDRAWFIXED);
    EXPECT_FALSE(list.GetStyle() & LBS_HASSTRINGS);
    EXPECT_TRUE(combo.GetStyle() & CBS_OWNERDRAWFIXED);
    EXPECT_TRUE(combo.GetStyle() & CBS_DROPDOWNLIST);
    for (int i = 0; i < 4; ++i) {
        const std::string name = " " + std::to_string(i + 1);
        EXPECT_EQ(list.AddColor(kColors[i], name.c_str()), i);
        EXPECT_EQ(combo.AddColor(kColors[i], name.c_str()), i);
    }
    // The item data is a pointer to a CColorItem, not the colour itself. Reading after the last
    // insertion shows that earlier entries were not disturbed by later ones.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reinterpret_cast<const CColorItem*>(list.GetItemData(i))->GetColor(), kColors[i]);
        EXPECT_EQ(reinterpret_cast<const CColorItem*>(combo.GetItemData(i))->GetColor(), kColors[i]);
    }
    // Zeroed first, so the sizes checked below can only come from Measure.
    MEASUREITEMSTRUCT measure{};
    CColorItem wide(RGB(0, 0, 0), "a long channel name");
    CColorItem::Measure(measure, &wide);
    EXPECT_GT(measure.itemHeight, 5u);
    EXPECT_GT(measure.itemWidth, measure.itemHeight + 3);
    // Selecting entry 1 leaves the red entry 0 without a highlight. The closed combo shows just
    // its selection, which is blue.
    list.SetCurSel(1);
    combo.SetCurSel(2);

    const QImage picture = host.widget()->grab().toImage();
    // The saved picture is for looking at; the checks use the image in memory.
    picture.save(QString::fromStdString(vl::test::picturePath("midi-colour-pickers.png")));
    // The swatches are there in their colours: red in the list, blue in the combo's box.
    auto has = [&](QColor colour, int left, int right) {
        // Columns run from left up to but not including right, and one pixel of exactly the wanted
        // colour is enough. The list ends at 140 and the combo starts at 150, so the ranges used
        // below keep them apart.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = left; x < right && x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(QColor(255, 0, 0), 0, 145));
    EXPECT_TRUE(has(QColor(0, 0, 255), 150, 300));
    // The child windows go before the host that contains them.
    list.DestroyWindow();
    combo.DestroyWindow();
    host.DestroyWindow();
}
