/*
 * Drives the save and restore functions for window rectangles against a settings store and real
 * windows. The fixture registers one profile entry and reads the work area, and the tests derive
 * their coordinates from that area so that they hold on any screen size. Each test writes a
 * rectangle, either from a window or directly, and then compares the stored entry or the window's
 * geometry with it.
 */
#include "app/WindowPlacement.h"

#include "app/ProfileEntries.h"
#include "platform/wnd/Wnd.h"
#include "tests/host/settings/SettingsStoreFixture.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr UINT kEntry = 61920;

class WindowPlacement : public vl::test::SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        // The table is a shared instance, so the entry may still be there from an earlier test; it
        // is loaded just when the lookup finds nothing.
        if (!vl::StringTable::instance().find(kEntry))
            vl::StringTable::instance().loadText("61920\tSettings\\nTestRect\\n0\n", "test", nullptr);
        GetWorkArea(m_work);
        ASSERT_GT(m_work.Width(), 300);
        ASSERT_GT(m_work.Height(), 200);
    }
    CRect windowRect(const CWnd& w) const
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
    CRect m_work;
};

TEST_F(WindowPlacement, SavesNormalRectanglesAndRestoresThemInsideTheWorkArea)
{
    CWnd w;
    const CRect start(m_work.left + 10, m_work.top + 20, m_work.left + 210, m_work.top + 170);
    ASSERT_TRUE(w.Create(nullptr, "placement", WS_OVERLAPPED, start, nullptr, 0));
    // Nothing has been stored yet, so restoring reports false and must leave the window at its
    // starting rectangle.
    EXPECT_FALSE(RestoreWindowRect(kEntry, &w));
    EXPECT_EQ(windowRect(w), start);

    ASSERT_TRUE(SaveWindowRect(kEntry, &w));
    CRect stored;
    ASSERT_TRUE(GetProfileRectEntry(kEntry, stored));
    EXPECT_EQ(stored, start);

    // Partly outside: clipped to the work area.
    const CRect beyond(m_work.right - 100, m_work.top + 50, m_work.right + 100, m_work.top + 150);
    WriteProfileRectEntry(kEntry, beyond);
    ASSERT_TRUE(RestoreWindowRect(kEntry, &w));
    // The stored rectangle is 200 wide and half of it lies past the right edge, so a width of 100
    // remains; position and height are unchanged.
    EXPECT_EQ(windowRect(w), CRect(m_work.right - 100, m_work.top + 50, m_work.right, m_work.top + 150));

    // Wholly outside: the window stays where it is rather than vanish.
    WriteProfileRectEntry(kEntry, CRect(m_work.right + 10, 0, m_work.right + 200, 100));
    EXPECT_FALSE(RestoreWindowRect(kEntry, &w));
    EXPECT_EQ(windowRect(w), CRect(m_work.right - 100, m_work.top + 50, m_work.right, m_work.top + 150));
    w.DestroyWindow();
}

TEST_F(WindowPlacement, KeepsTheLastNormalRectangleWhileMaximisedOrMinimised)
{
    CWnd w;
    const CRect start(m_work.left + 30, m_work.top + 30, m_work.left + 230, m_work.top + 130);
    ASSERT_TRUE(w.Create(nullptr, "placement", WS_OVERLAPPED | WS_VISIBLE, start, nullptr, 0));
    const CRect normal = windowRect(w);
    ASSERT_TRUE(SaveWindowRect(kEntry, &w));
    w.ShowWindow(SW_SHOWMAXIMIZED);
    ASSERT_TRUE(w.IsZoomed());
    // A refused save must also leave the entry alone, which the comparison with the normal
    // rectangle below proves for both states.
    EXPECT_FALSE(SaveWindowRect(kEntry, &w));
    w.ShowWindow(SW_SHOWMINIMIZED);
    ASSERT_TRUE(w.IsIconic());
    EXPECT_FALSE(SaveWindowRect(kEntry, &w));
    CRect stored;
    ASSERT_TRUE(GetProfileRectEntry(kEntry, stored));
    EXPECT_EQ(stored, normal);
    w.DestroyWindow();
}

TEST_F(WindowPlacement, AChildWindowIsPlacedInItsParentsClientCoordinates)
{
    CWnd parent;
    const CRect frame(m_work.left + 100, m_work.top + 100, m_work.left + 400, m_work.top + 300);
    ASSERT_TRUE(parent.Create(nullptr, "parent", WS_OVERLAPPED | WS_VISIBLE, frame, nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 1));
    CPoint origin(0, 0);
    parent.ClientToScreen(&origin);
    // Stored rectangles are in screen coordinates. Offsetting by the parent's client origin means
    // the child must land at 20, 30 with size 100 by 50.
    WriteProfileRectEntry(kEntry, CRect(origin.x + 20, origin.y + 30, origin.x + 120, origin.y + 80));
    ASSERT_TRUE(RestoreWindowRect(kEntry, &child));
    EXPECT_EQ(child.widget()->geometry(), QRect(20, 30, 100, 50));
    parent.DestroyWindow();
}

} // namespace
