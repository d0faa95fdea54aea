// Icons from a resource tree of the test's own: handles, a window class's icon, and the icon a frame
// loaded from a resource id shows.

#include "platform/wnd/Icon.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/WinApp.h"
#include "platform/res/Resources.h"
#include "platform/wnd/WindowClass.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <string>

namespace {

constexpr UINT kIconId = 7701, kMissingId = 7702;

// A 32-pixel picture whose corners tell it apart from any other.
QImage markedPicture()
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(20, 120, 220));
    picture.setPixelColor(0, 0, QColor(250, 10, 10));
    picture.setPixelColor(31, 31, QColor(10, 250, 10));
    return picture;
}

bool samePicture(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

QImage shownIcon(QWidget* widget)
{
    return widget->windowIcon().pixmap(32, 32).toImage();
}

struct IconFixture : ::testing::Test
{
    vl::test::TempDir dir;
    std::string saved;
    void SetUp() override
    {
        saved = vl::Resources::instance().folder();
        QDir().mkpath(QString::fromStdString(dir.path() + "/icons"));
        ASSERT_TRUE(markedPicture().save(
            QString::fromStdString(dir.file("icons/" + std::to_string(kIconId) + ".png"))));
        vl::Resources::instance().setFolder(dir.path());
    }
    void TearDown() override { vl::Resources::instance().setFolder(saved); }
};

} // namespace

TEST_F(IconFixture, EachLoadOwnsItsPictureUntilDestroyed)
{
    const HINSTANCE instance = AfxGetResourceHandle();
    HICON first = LoadIcon(instance, MAKEINTRESOURCE(kIconId));
    HICON second = LoadIcon(instance, MAKEINTRESOURCE(kIconId));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(samePicture(vl::iconImage(first), markedPicture()));

    EXPECT_TRUE(DestroyIcon(first));
    EXPECT_FALSE(DestroyIcon(first)) << "once";
    EXPECT_TRUE(vl::iconImage(first).isNull());
    EXPECT_TRUE(samePicture(vl::iconImage(second), markedPicture())) << "the other load keeps its own";
    EXPECT_TRUE(DestroyIcon(second));

    // Nothing to load: no picture of that id, no instance, a name.
    EXPECT_EQ(LoadIcon(instance, MAKEINTRESOURCE(kMissingId)), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(kIconId)), nullptr);
    EXPECT_EQ(LoadIcon(instance, "named"), nullptr);
    EXPECT_FALSE(DestroyIcon(nullptr));
}

TEST_F(IconFixture, WindowsShowTheirClassIconAndFramesTheIconOfTheirResourceId)
{
    HICON icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kIconId));
    ASSERT_NE(icon, nullptr);
    LPCTSTR withIcon = AfxRegisterWndClass(0, nullptr, nullptr, icon);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, withIcon, "with icon", WS_POPUP, CRect(0, 0, 40, 40), nullptr, 0));
    EXPECT_TRUE(samePicture(shownIcon(window.widget()), markedPicture()));
    // An owned window of its own takes it too; a child has no title bar (Qt shows its window's icon).
    CWnd owned, child;
    ASSERT_TRUE(owned.CreateEx(0, withIcon, "owned", WS_POPUP, CRect(0, 0, 40, 40), &window, 0));
    EXPECT_TRUE(owned.widget()->testAttribute(Qt::WA_SetWindowIcon));
    EXPECT_TRUE(samePicture(shownIcon(owned.widget()), markedPicture()));
    ASSERT_TRUE(child.CreateEx(0, withIcon, "child", WS_CHILD, CRect(0, 0, 10, 10), &window, 1));
    EXPECT_FALSE(child.widget()->testAttribute(Qt::WA_SetWindowIcon));
    // The window keeps its picture when the handle goes.
    ASSERT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(samePicture(shownIcon(window.widget()), markedPicture()));

    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(kIconId, WS_OVERLAPPEDWINDOW));
    EXPECT_TRUE(samePicture(shownIcon(frame->widget()), markedPicture()));
    frame->DestroyWindow();
    auto* plain = new CFrameWnd;
    ASSERT_TRUE(plain->LoadFrame(kMissingId, WS_OVERLAPPEDWINDOW)) << "an icon is no condition";
    EXPECT_FALSE(samePicture(shownIcon(plain->widget()), markedPicture()));
    plain->DestroyWindow();
}
