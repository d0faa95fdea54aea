// A window's font: a dialog's controls start with the dialog's font, a font given to a control reaches
// its widget, and a window that draws itself hears it with WM_SETFONT.
#include "platform/wnd/WindowFont.h"

#include "platform/dlg/Dialog.h"
#include "platform/gdi/Font.h"
#include "platform/msg/CmdTarget.h"
#include "platform/wnd/Wnd.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QWidget>

#include <string>
#include <vector>

namespace {

vl::DialogTemplate editDialog()
{
    vl::DialogTemplate t;
    t.caption = "font";
    t.fontFace = "Liberation Serif";
    t.fontPoints = 14;
    t.size = CSize(120, 60);
    vl::DialogControlTemplate edit;
    edit.id = 100;
    edit.className = "edit";
    edit.style = WS_VISIBLE;
    edit.hasRect = true;
    edit.rect = CRect(5, 5, 100, 14);
    t.controls.push_back(edit);
    return t;
}

// A self-drawn window that notes the fonts it hears of.
class FontListener : public CWnd
{
public:
    std::vector<std::pair<HFONT, BOOL>> heard;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETFONT)
            heard.emplace_back(reinterpret_cast<HFONT>(wParam), static_cast<BOOL>(LOWORD(lParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

TEST(WindowFont, ADialogsControlTakesAGivenFontAndItsDialogsFontBack)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(editDialog(), nullptr));
    CWnd* edit = dialog.GetDlgItem(100);
    ASSERT_NE(edit, nullptr);
    LOGFONT dialogFont{}, editFont{};
    ASSERT_TRUE(GetWindowLogFont(&dialog, &dialogFont));
    ASSERT_TRUE(GetWindowLogFont(edit, &editFont));
    EXPECT_EQ(std::string(editFont.lfFaceName), "Liberation Serif");
    EXPECT_EQ(editFont.lfHeight, dialogFont.lfHeight);
    EXPECT_LT(editFont.lfHeight, -14); // 14 points are more than 14 pixels

    CFont small;
    ASSERT_TRUE(small.CreateFont(-9, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                                 "Liberation Sans"));
    SetWindowFont(edit, small);
    EXPECT_EQ(QFontInfo(edit->widget()->font()).pixelSize(), 9);
    ASSERT_TRUE(GetWindowLogFont(edit, &editFont));
    EXPECT_EQ(editFont.lfHeight, -9);
    EXPECT_EQ(editFont.lfWeight, FW_BOLD);
    EXPECT_EQ(editFont.lfItalic, 1);
    EXPECT_EQ(std::string(editFont.lfFaceName), "Liberation Sans");
    // The copy read back makes the same font again.
    CFont again;
    ASSERT_TRUE(again.CreateFontIndirect(&editFont));
    SetWindowFont(&dialog, again);
    EXPECT_EQ(QFontInfo(dialog.widget()->font()).pixelSize(), 9);

    SetWindowFont(edit, nullptr);
    ASSERT_TRUE(GetWindowLogFont(edit, &editFont));
    EXPECT_EQ(editFont.lfHeight, -9); // the dialog's font, now the small one
    dialog.DestroyWindow();
}

TEST(WindowFont, AWindowThatDrawsItselfHearsTheFont)
{
    FontListener w;
    ASSERT_TRUE(w.Create(nullptr, "f", WS_VISIBLE, CRect(0, 0, 40, 20), nullptr, 0));
    CFont font;
    ASSERT_TRUE(font.CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                                "Liberation Sans"));
    SetWindowFont(&w, font, FALSE);
    SetWindowFont(&w, font);
    EXPECT_EQ(w.heard, (std::vector<std::pair<HFONT, BOOL>>{{font, FALSE}, {font, TRUE}}));
    LOGFONT lf{};
    EXPECT_FALSE(GetWindowLogFont(nullptr, &lf));
    w.DestroyWindow();
    // A window without its handle hears nothing.
    SetWindowFont(&w, font);
    EXPECT_EQ(w.heard.size(), 2u);
}
