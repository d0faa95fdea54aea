// Moving a dialog by its client area: a press that no control takes asks the dialog's hit test, and the
// answer HTCAPTION moves the dialog with the mouse; texts lying on the dialog move it too, buttons do not.
#include "platform/wnd/CaptionDrag.h"

#include "platform/dlg/Dialog.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/LeftDrag.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

constexpr UINT kText = 100, kButton = 101;

vl::DialogTemplate dragDialog()
{
    vl::DialogTemplate t;
    t.caption = "drag";
    t.size = CSize(160, 80);
    const auto control = [&t](UINT id, const char* className, DWORD style, const CRect& rect) {
        vl::DialogControlTemplate c;
        c.id = id;
        c.className = className;
        c.style = style | WS_VISIBLE;
        c.text = "text";
        c.hasRect = true;
        c.rect = rect;
        t.controls.push_back(c);
    };
    control(kText, "static", 0, CRect(10, 10, 70, 20));
    control(kButton, "button", BS_PUSHBUTTON, CRect(10, 40, 60, 54));
    return t;
}

// A dialog that says where its caption is: everywhere, or nowhere (the default answer).
class Draggable : public CDialog
{
public:
    explicit Draggable(bool byClientArea) : m_byClientArea(byClientArea) {}
    std::vector<LRESULT> answers;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCHITTEST) {
            const LRESULT hit = CDialog::WindowProc(message, wParam, lParam);
            answers.push_back(hit);
            return m_byClientArea && hit == HTCLIENT ? HTCAPTION : hit;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    bool m_byClientArea;
};

} // namespace

TEST(CaptionDrag, APressTheDialogAnswersAsCaptionMovesIt)
{
    const struct
    {
        const char* where;
        bool byClientArea;
        int control; // 0: the dialog's own area
        bool moves;
    } cases[] = {
        {"background", true, 0, true},
        {"text", true, kText, true},
        {"button", true, kButton, false},
        {"background of a dialog without caption answer", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Draggable dialog(c.byClientArea);
        ASSERT_TRUE(dialog.CreateIndirect(dragDialog(), nullptr));
        dialog.ShowWindow(SW_SHOW);
        dialog.MoveWindow(100, 100, 300, 200);
        QWidget* target = c.control ? dialog.GetDlgItem(c.control)->widget() : dialog.widget();
        const QPoint start =
            c.control ? target->mapToGlobal(QPoint(3, 3)) : dialog.widget()->mapToGlobal(QPoint(250, 5));
        CRect before;
        dialog.GetWindowRect(&before);
        vl::test::leftDrag(target, start, QPoint(25, 15));
        CRect after;
        dialog.GetWindowRect(&after);
        EXPECT_EQ(after.TopLeft(), c.moves ? before.TopLeft() + CPoint(25, 15) : before.TopLeft());
        EXPECT_EQ(after.Size(), before.Size());
        // Asked once, for the press, and only where no control took it.
        EXPECT_EQ(dialog.answers,
                  c.control == kButton ? std::vector<LRESULT>{} : std::vector<LRESULT>{HTCLIENT});
        // After the release the window stays where it is.
        vl::test::sendMouse(target, QEvent::MouseMove, start + QPoint(60, 60), Qt::LeftButton);
        CRect later;
        dialog.GetWindowRect(&later);
        EXPECT_EQ(later, after);
        dialog.DestroyWindow();
    }
}

TEST(CaptionDrag, TheDefaultAnswerIsTheClientAreaInsideTheWindowOnly)
{
    Draggable dialog(false);
    ASSERT_TRUE(dialog.CreateIndirect(dragDialog(), nullptr));
    dialog.MoveWindow(100, 100, 300, 200);
    CRect window;
    dialog.GetWindowRect(&window);
    const auto hit = [&dialog](int x, int y) {
        return dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    };
    EXPECT_EQ(hit(window.left + 5, window.top + 5), HTCLIENT);
    EXPECT_EQ(hit(window.right + 5, window.top + 5), HTNOWHERE);
    EXPECT_EQ(hit(-20, -20), HTNOWHERE);
    dialog.DestroyWindow();
}
