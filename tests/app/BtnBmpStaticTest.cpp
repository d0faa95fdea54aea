#include "app/BtnBmpStatic.h"
#include "platform/res/Resources.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <vector>

namespace {

class KeypadHost : public CWnd
{
public:
    std::vector<UINT> codes;
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        *pResult = 0;
        return TRUE;
    }
};

LPARAM at(int x, int y)
{
    return MAKELPARAM(x, y);
}

// A keypad of 15 areas, 20 pixels wide, in one row over a light blue picture; area i sends 500 + i and
// answers key 'A' + i (with Ctrl for the odd ones).
struct Keypad
{
    vl::test::TempDir folder;
    KeypadHost host;
    CBtnBmpStatic pad;

    explicit Keypad(bool withPicture = true)
    {
        if (withPicture) {
            QDir().mkpath(QString::fromStdString(folder.file("bitmaps")));
            QImage picture(300, 30, QImage::Format_RGB32);
            picture.fill(QColor(200, 220, 255));
            picture.save(QString::fromStdString(folder.file("bitmaps/4711.png")));
        }
        auto& res = vl::Resources::instance();
        const std::string saved = res.folder();
        res.setFolder(folder.path());
        pad.LoadBitmap(4711);
        res.setFolder(saved);
        for (int i = 0; i < 15; ++i)
            pad.AddButton(i * 20, 2, i * 20 + 18, 27, 500u + static_cast<DWORD>(i),
                          'A' + static_cast<DWORD>(i), static_cast<DWORD>(i % 2));
        host.Create(nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 320, 40), nullptr, 0);
        pad.Create(CRect(0, 0, 300, 30), &host, 77);
    }
    QImage picture()
    {
        pad.Invalidate(FALSE);
        pad.UpdateWindow();
        return pad.backingImage() ? pad.backingImage()->copy() : QImage();
    }
};

} // namespace

TEST(CBtnBmpStatic, ClickOnAnAreaNotifiesItsCommandAndReleaseElsewhereSendsNothing)
{
    Keypad k;
    EXPECT_EQ(k.pad.HitTest(CPoint(45, 10)), 2);
    EXPECT_EQ(k.pad.HitTest(CPoint(39, 10)), -1); // the gap between areas
    EXPECT_EQ(k.pad.GetSelected(), 10);

    k.pad.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(45, 10));
    EXPECT_EQ(k.pad.GetPressed(), 2);
    k.pad.SendMessage(WM_LBUTTONUP, 0, at(46, 12));
    EXPECT_EQ(k.host.codes, std::vector<UINT>{502});
    EXPECT_EQ(k.pad.GetSelected(), 2);
    EXPECT_EQ(k.pad.GetPressed(), -1);

    // Pressed on 5, dragged off and released outside: the area shows released and nothing is sent.
    k.pad.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(105, 10));
    k.pad.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(150, 10));
    EXPECT_FALSE(k.pad.IsPressedShown());
    k.pad.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(106, 10));
    EXPECT_TRUE(k.pad.IsPressedShown());
    k.pad.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(150, 10));
    k.pad.SendMessage(WM_LBUTTONUP, 0, at(150, 10));
    EXPECT_EQ(k.host.codes.size(), 1u);
    EXPECT_EQ(k.pad.GetSelected(), 5);
    EXPECT_EQ(k.pad.GetHot(), 7);

    // Areas from index 13 on send their command but never become the selected one.
    k.pad.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(265, 10));
    k.pad.SendMessage(WM_LBUTTONUP, 0, at(265, 10));
    EXPECT_EQ(k.host.codes.back(), 513u);
    EXPECT_EQ(k.pad.GetSelected(), 5);
}

TEST(CBtnBmpStatic, KeysPressAreasByKeyAndCtrl)
{
    Keypad k;
    EXPECT_EQ(k.pad.FindByKey('D', 1), 3);
    EXPECT_EQ(k.pad.FindByKey('D', 0), -1);
    k.pad.PressByKey('D', 0, TRUE); // no such area: nothing changes
    EXPECT_EQ(k.pad.GetSelected(), 10);
    k.pad.PressByKey('D', 1, TRUE);
    EXPECT_EQ(k.pad.GetSelected(), 3);
    EXPECT_TRUE(k.pad.IsPressedShown());
    k.pad.PressByKey('O', 0, TRUE); // index 14
    EXPECT_EQ(k.pad.GetSelected(), 3);
    k.pad.PressByKey('O', 0, FALSE);
    EXPECT_TRUE(k.host.codes.empty());
}

TEST(CBtnBmpStatic, PaintsRaisedHotAndPressedSelectedFramesOverItsPicture)
{
    Keypad k;
    k.pad.SendMessage(WM_MOUSEMOVE, 0, at(25, 10)); // hot: area 1
    k.pad.PressByKey('E', 0, TRUE);                 // selected and key-pressed: area 4
    const QImage image = k.picture();
    ASSERT_FALSE(image.isNull());
    image.save(QString::fromStdString(vl::test::picturePath("keypad.png")));
    const QRgb white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128), sky = qRgb(200, 220, 255);
    // Area 1 (20..38 x 2..27) raised: light top-left, dark bottom-right.
    EXPECT_EQ(image.pixel(20, 10) & 0xffffff, white & 0xffffff);
    EXPECT_EQ(image.pixel(38, 10) & 0xffffff, grey & 0xffffff);
    // Area 4 (80..98) pressed: dark top-left, light bottom-right.
    EXPECT_EQ(image.pixel(80, 10) & 0xffffff, grey & 0xffffff);
    EXPECT_EQ(image.pixel(98, 27) & 0xffffff, white & 0xffffff);
    // Untouched areas show the picture.
    EXPECT_EQ(image.pixel(200, 10) & 0xffffff, sky & 0xffffff);

    Keypad blank(false);
    const QImage empty = blank.picture();
    ASSERT_FALSE(empty.isNull());
    EXPECT_NE(empty.pixel(200, 10) & 0xffffff, sky & 0xffffff);
    EXPECT_NE(QColor(empty.pixel(5, 5)), QColor(Qt::red));
}
