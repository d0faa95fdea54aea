/*
 * Drives the page template editor and its preview pane through live windows and checks that text
 * fields, spin buttons, lists and the page record stay in step. A test puts a template into
 * m_page, registers a script and calls DoModal, which blocks while the script works the open
 * dialog; the outcome is then read back from m_page. Page lengths are held at 9144 units to the
 * inch. Mouse input is posted, so the drag test goes on only when the dialog's state shows that it
 * was handled.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "app/settings/ProgramCatalogue.h"
#include "platform/core/NumberText.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/wnd/Cursor.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QWidget>

using namespace vl::test;

namespace {

// A length field's spin button has the field's id plus kSpin, its unit label the id plus kUnit:
// 1104, 1114 and 1124 for the width. The offsets exceed the span of the field ids, so the groups
// cannot overlap.
constexpr int IDC_NAME = 1101, IDC_TEMPLATE_PAPER = 1102, IDC_TEMPLATE_ORIENTATION = 1103, IDC_WIDTH = 1104,
              IDC_HEIGHT = 1105, IDC_TOP = 1106, IDC_BOTTOM = 1107, IDC_TEMPLATE_LEFT = 1108,
              IDC_TEMPLATE_RIGHT = 1109, kSpin = 10, kUnit = 20;

std::string textOf(CDialog& d, int id)
{
    CString text;
    d.GetDlgItemText(id, text);
    return text.c_str();
}

// Takes the id of the text field, not of the spin button. Nothing is checked, so the field must be
// one that has a spin button.
int spinOf(CWnd& d, int id)
{
    return static_cast<CSpinButtonCtrl*>(d.GetDlgItem(id + kSpin))->GetPos32();
}

CPageTemplate letterLayout()
{
    CPageTemplate page;
    page.SetPaper(CPageTemplate::kLetter, CPageTemplate::kPortrait);
    // The outer blanks let a test see that the editor trims the name. Margins are not set here;
    // the tests count on the half inch, 4572 units, that the template already has.
    page.m_name = "  Letter page ";
    return page;
}

// The dialog point over a page point of the preview.
CPoint dialogPointOf(CPageTemplateSettings& e, CPoint pagePoint)
{
    CPagePreviewWnd& preview = e.GetPreview();
    CRect page;
    double scale = 0;
    EXPECT_TRUE(preview.GetPageGeometry(page, scale));
    // Adding one half before truncation rounds correctly only for coordinates that are not
    // negative. The point then goes from preview to screen to dialog coordinates, because the
    // mouse messages are posted to the dialog.
    CPoint p(page.left + static_cast<int>(pagePoint.x * scale + 0.5),
             page.top + static_cast<int>(pagePoint.y * scale + 0.5));
    preview.ClientToScreen(&p);
    e.ScreenToClient(&p);
    return p;
}

// Queues the message and returns before it is handled, so its effect must not be checked in the
// same step.
void post(CWnd& w, UINT message, WPARAM flags, CPoint p)
{
    ::PostMessage(w.GetSafeHwnd(), message, flags, MAKELPARAM(p.x, p.y));
}

// Runs the editor on `page` with the script; returns the result.
INT_PTR runEditor(CPageTemplateSettings& editor, const CPageTemplate& page,
                  std::function<void(CPageTemplateSettings&)> script)
{
    // The page and the script both have to be in place before DoModal, which returns only when the
    // dialog closes. A script must therefore end by pressing OK or Cancel.
    editor.m_page.Assign(page);
    runSteps({{whenShown<CPageTemplateSettings>(), [script] { script(*shown<CPageTemplateSettings>()); }}});
    return editor.DoModal();
}

} // namespace

using PageSetupEditor = PageDialogs;

TEST_F(PageSetupEditor, ShowsALetterLayoutInInchesOrCentimetres)
{
    CPageTemplateSettings imperial;
    EXPECT_EQ(runEditor(imperial, letterLayout(),
                        [](CPageTemplateSettings& e) {
                            EXPECT_EQ(textOf(e, IDC_WIDTH), "8.5");
                            EXPECT_EQ(textOf(e, IDC_HEIGHT), "11.0");
                            EXPECT_EQ(textOf(e, IDC_TEMPLATE_LEFT), "0.5");
                            EXPECT_EQ(textOf(e, IDC_WIDTH + kUnit), "inches");
                            // Spin positions count tenths of the shown unit: 8.5 inches is 85, the
                            // half-inch top margin 5.
                            EXPECT_EQ(spinOf(e, IDC_WIDTH), 85);
                            EXPECT_EQ(spinOf(e, IDC_HEIGHT), 110);
                            EXPECT_EQ(spinOf(e, IDC_TOP), 5);
                            EXPECT_EQ(textOf(e, IDC_NAME), "Letter page");
                            EXPECT_EQ(selected(e, IDC_TEMPLATE_PAPER), "Letter (8.5 × 11 in.)");
                            EXPECT_EQ(selected(e, IDC_TEMPLATE_ORIENTATION), "Portrait");
                            // Letter fixes the size, so the width and height controls stay
                            // disabled until the paper is Custom.
                            EXPECT_FALSE(e.GetDlgItem(IDC_WIDTH)->IsWindowEnabled());
                            EXPECT_FALSE(e.GetDlgItem(IDC_HEIGHT + kSpin)->IsWindowEnabled());
                            postClick(e, IDOK);
                        }),
              IDOK);
    EXPECT_EQ(imperial.m_page.m_name, CString("Letter page"));

    IPropertiesOwner program;
    BuildProgramPreferences(program, 0);
    // With this preference at 1 the editor works in centimetres. The store must be filled and
    // registered before the editor opens.
    program.SetPrefInt(48, 1);
    IPropertiesOwner::SetProgramSettings(&program);
    CPageTemplateSettings metric;
    runEditor(metric, letterLayout(), [](CPageTemplateSettings& e) {
        // 8.5 inches × 2.54 make 21.59 cm, shown as 21.6 with the spin at 216; 11 inches make
        // 27.94, shown as 27.9. The half-inch bottom margin is 1.27 cm, hence 13.
        EXPECT_EQ(textOf(e, IDC_WIDTH), "21.6");
        EXPECT_EQ(textOf(e, IDC_HEIGHT), "27.9");
        EXPECT_EQ(textOf(e, IDC_TOP + kUnit), "cm");
        EXPECT_EQ(spinOf(e, IDC_WIDTH), 216);
        EXPECT_EQ(spinOf(e, IDC_HEIGHT), 279);
        EXPECT_EQ(spinOf(e, IDC_BOTTOM), 13);
        // Typed centimetres with a decimal point.
        e.SetDlgItemText(IDC_TOP, "2.5");
        // A centimetre is 9144 / 2.54 = 3600 units, so 2.5 cm is 9000. The page record follows the
        // text at once, without waiting for OK.
        EXPECT_EQ(e.m_page.m_top, 9000);
        EXPECT_EQ(spinOf(e, IDC_TOP), 25);
        postClick(e, IDCANCEL);
    });
}

TEST_F(PageSetupEditor, PaperAndOrientationSetTheSize)
{
    CPageTemplateSettings editor;
    EXPECT_EQ(runEditor(editor, letterLayout(),
                        [](CPageTemplateSettings& e) {
                            e.SetDlgItemText(IDC_TEMPLATE_LEFT, "1.0");
                            ASSERT_TRUE(choose(e, IDC_TEMPLATE_ORIENTATION, "Landscape"));
                            // Landscape swaps the two sides and leaves the typed one-inch margin
                            // alone.
                            EXPECT_EQ(e.m_page.m_width, 100584);
                            EXPECT_EQ(e.m_page.m_height, 77724);
                            EXPECT_EQ(e.m_page.m_left, 9144);
                            EXPECT_EQ(textOf(e, IDC_WIDTH), "11.0");

                            ASSERT_TRUE(choose(e, IDC_TEMPLATE_PAPER, "Custom"));
                            EXPECT_TRUE(e.GetDlgItem(IDC_WIDTH)->IsWindowEnabled());
                            EXPECT_TRUE(e.GetDlgItem(IDC_HEIGHT + kSpin)->IsWindowEnabled());
                            // Custom unlocks the size fields but keeps the current size as the
                            // starting point.
                            EXPECT_EQ(e.m_page.m_width, 100584);
                            e.SetDlgItemText(IDC_WIDTH, "12.25");
                            // 12.25 × 9144 = 112014: the hundredths count, although the spin moves
                            // in tenths.
                            EXPECT_EQ(e.m_page.m_width, 112014);
                            e.SetDlgItemText(IDC_WIDTH, "12,5"); // not a number: the value stays
                            EXPECT_EQ(e.m_page.m_width, 112014);

                            ASSERT_TRUE(choose(e, IDC_TEMPLATE_ORIENTATION, "Portrait"));
                            ASSERT_TRUE(choose(e, IDC_TEMPLATE_PAPER, "A4 (210 × 297 mm)"));
                            // A4 is sized from its millimetres: 21.0 cm × 3600 = 75600 and 29.7 cm
                            // × 3600 = 106920.
                            EXPECT_EQ(e.m_page.m_width, 75600);
                            EXPECT_EQ(e.m_page.m_height, 106920);
                            EXPECT_FALSE(e.GetDlgItem(IDC_WIDTH)->IsWindowEnabled());
                            postClick(e, IDOK);
                        }),
              IDOK);
    EXPECT_EQ(editor.m_page.m_paperKind, CPageTemplate::kA4);
    EXPECT_EQ(editor.m_page.m_orientation, CPageTemplate::kPortrait);
    EXPECT_EQ(editor.m_page.m_left, 9144);
}

TEST_F(PageSetupEditor, SpinsStepInTenthsWithinTheirRange)
{
    CPageTemplateSettings editor;
    runEditor(editor, letterLayout(), [](CPageTemplateSettings& e) {
        auto* top = static_cast<CSpinButtonCtrl*>(e.GetDlgItem(IDC_TOP + kSpin));
        top->step(+1);
        EXPECT_EQ(textOf(e, IDC_TOP), "0.6");
        EXPECT_EQ(e.m_page.m_top, 5486); // 0.6 x 9144, truncated
        EXPECT_EQ(top->GetPos32(), 6);
        e.SetDlgItemText(IDC_TOP, "0.0");
        // Typing moves the spin too, which puts it on its lower limit for the step that follows.
        EXPECT_EQ(top->GetPos32(), 0);
        top->step(-1); // below the range: nothing changes
        EXPECT_EQ(textOf(e, IDC_TOP), "0.0");
        EXPECT_EQ(e.m_page.m_top, 0);
        EXPECT_EQ(top->GetPos32(), 0);
        postClick(e, IDCANCEL);
    });
}

TEST_F(PageSetupEditor, DraggingTheTopLineSetsTheMargin)
{
    CPageTemplateSettings editor;
    CPageTemplate landscape = letterLayout();
    landscape.SetPaper(CPageTemplate::kLetter, CPageTemplate::kLandscape);
    CPoint target;
    // The steps may be registered before the page is assigned, because the first one waits for the
    // dialog to be shown. They hold locals by reference, so these must live until DoModal returns.
    runSteps({
        {whenShown<CPageTemplateSettings>(),
         [&] {
             CPageTemplateSettings& e = *shown<CPageTemplateSettings>();
             // Hover over the top line in the middle of the page, press, move one inch down.
             post(e, WM_MOUSEMOVE, 0, dialogPointOf(e, CPoint(50292, 4572)));
             post(e, WM_LBUTTONDOWN, MK_LBUTTON, dialogPointOf(e, CPoint(50292, 4572)));
             // The line starts at 4572, so one inch further down is 13716. The next step compares
             // the margin with this target and releases the button there.
             target = dialogPointOf(e, CPoint(50292, 4572 + 9144));
             post(e, WM_MOUSEMOVE, MK_LBUTTON, target);
         }},
        {[] { return shown<CPageTemplateSettings>() && shown<CPageTemplateSettings>()->m_page.m_top > 9144; },
         [&] {
             // The awaited 9144 lies between the start of 4572 and the target of 13716, so the
             // posted move has been handled by now.
             CPageTemplateSettings& e = *shown<CPageTemplateSettings>();
             EXPECT_EQ(e.GetDragState(), vl::kHitTop);
             EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, IDC_SIZENS));
             EXPECT_EQ(CWnd::GetCapture(), &e);
             // The margin is the page point under the mouse.
             CPoint client = target, page;
             e.ClientToScreen(&client);
             e.GetPreview().ScreenToClient(&client);
             ASSERT_TRUE(e.GetPreview().ClientToPage(client, page));
             EXPECT_EQ(e.m_page.m_top, page.y);
             // The mouse moves in whole pixels, so the margin lands near 13716 rather than on it;
             // 700 units are under 0.08 inch.
             EXPECT_NEAR(e.m_page.m_top, 13716, 700);
             EXPECT_EQ(textOf(e, IDC_TOP), vl::formatFixed(e.m_page.m_top / 9144.0, 1).str());
             EXPECT_EQ(spinOf(e, IDC_TOP), static_cast<int>(e.m_page.m_top / 914.4 + 0.5));
             e.widget()->grab().save(QString::fromStdString(picturePath("page-setup-editor-drag.png")));
             post(e, WM_LBUTTONUP, 0, target);
         }},
        {[] { return CWnd::GetCapture() == nullptr; },
         [] {
             // Capture is gone once the release has been handled, so the next move is a plain
             // hover. It goes to the page's centre, 100584 / 2 and 77724 / 2.
             CPageTemplateSettings& e = *shown<CPageTemplateSettings>();
             // Far from every line: no drag state and the arrow.
             post(e, WM_MOUSEMOVE, 0, dialogPointOf(e, CPoint(50292, 38862)));
             postClick(e, IDOK);
         }},
    });
    landscape.m_name = "Wide";
    editor.m_page.Assign(landscape);
    EXPECT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(editor.GetDragState(), 0);
    EXPECT_NEAR(editor.m_page.m_top, 13716, 700);
    EXPECT_EQ(editor.m_page.m_bottom, 4572);
    EXPECT_EQ(editor.m_page.m_width, 100584);
}

TEST_F(PageSetupEditor, CursorsFollowTheLinesUnderTheMouse)
{
    using namespace vl;
    // The hit value is a set of flags and a corner is two of them together. Opposite corners share
    // one diagonal arrow.
    const std::pair<int, LPCTSTR> cases[] = {
        {kHitTop, IDC_SIZENS},
        {kHitBottom, IDC_SIZENS},
        {kHitLeft, IDC_SIZEWE},
        {kHitRight, IDC_SIZEWE},
        {kHitLeft | kHitTop, IDC_SIZENWSE},
        {kHitRight | kHitBottom, IDC_SIZENWSE},
        {kHitRight | kHitTop, IDC_SIZENESW},
        {kHitLeft | kHitBottom, IDC_SIZENESW},
        {0, IDC_ARROW},
    };
    for (const auto& [hit, cursor] : cases)
        EXPECT_EQ(CPageTemplateSettings::CursorForHit(hit), LoadCursor(nullptr, cursor)) << hit;

    // Hit tests on a Letter page with half-inch margins: the tolerance is an eighth of the width.
    CPagePreviewWnd preview;
    // The rectangle carries the four margins, not corners. The hit tests need no window; the right
    // and bottom lines lie at 77724 - 4572 = 73152 and 100584 - 4572 = 96012.
    preview.SetPage(77724, 100584, CRect(4572, 4572, 4572, 4572), TRUE);
    EXPECT_EQ(preview.HitTest(CPoint(4572, 4572)), kHitLeft | kHitTop);
    EXPECT_EQ(preview.HitTest(CPoint(73152, 96012)), kHitRight | kHitBottom);
    // The tolerance is 77724 / 8, about 9715, so 9000 below the line still counts, even past the
    // page's edge at 100584.
    EXPECT_EQ(preview.HitTest(CPoint(38862, 96012 + 9000)), kHitBottom);
    EXPECT_EQ(preview.HitTest(CPoint(38862, 50292)), 0);
    EXPECT_EQ(preview.HitTest(CPoint(38862, 96012 + 10000)), 0); // beyond the tolerance
}

TEST_F(PageSetupEditor, APageWithoutSizeDrawsOnlyItsBackgroundAndHitsNothing)
{
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 220, 220), nullptr, 0));
    CPagePreviewWnd preview;
    ASSERT_TRUE(preview.Create(CRect(0, 0, 200, 200), &host, 5));
    auto picture = [&preview] {
        preview.Invalidate(FALSE);
        // Paints at once, so the image read next is current. The copy keeps the first picture
        // independent of the second painting.
        preview.UpdateWindow();
        return preview.backingImage() ? preview.backingImage()->copy() : QImage();
    };
    preview.SetPage(0, 100584, CRect(4572, 4572, 4572, 4572), TRUE);
    const QImage empty = picture();
    ASSERT_FALSE(empty.isNull());
    // The centre pixel is the reference: with no page drawn, the corners and the top must match
    // it, and it must not be a page's white.
    const QRgb face = empty.pixel(100, 100);
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 199), QPoint(100, 10)})
        EXPECT_EQ(empty.pixel(p), face);
    EXPECT_NE(QColor(face), QColor(Qt::white));
    EXPECT_EQ(preview.HitTest(CPoint(0, 4572)), 0);
    CPoint page;
    EXPECT_FALSE(preview.ClientToPage(CPoint(100, 100), page));

    // A real page: white inside, a shadow below and to the right, the margin lines.
    preview.SetPage(77724, 100584, CRect(9144, 9144, 9144, 9144), TRUE);
    const QImage drawn = picture();
    CRect rect;
    double scale = 0;
    ASSERT_TRUE(preview.GetPageGeometry(rect, scale));
    // The page takes about 190 of the 200 pixels, a scale of 190 / 100584, which puts a one-inch
    // margin line about 17 pixels inside its edge.
    EXPECT_NEAR(rect.Height(), 190, 1);
    EXPECT_EQ(QColor(drawn.pixel(rect.left + 2, rect.top + 2)), QColor(Qt::white));
    // Shadow and margin lines share one colour, so a pixel outside the lower right corner is
    // compared with one on the left line.
    EXPECT_EQ(drawn.pixel(rect.right + 2, rect.bottom + 2),
              drawn.pixel(rect.left + static_cast<int>(9144 * scale), 100));
    EXPECT_NE(QColor(drawn.pixel(rect.left + static_cast<int>(9144 * scale), 100)), QColor(Qt::white));
    drawn.save(QString::fromStdString(picturePath("page-preview.png")));
}

TEST_F(PageSetupEditor, OkRefusesAPageWithoutRoomForMusic)
{
    std::vector<std::string> prompts;
    // The hook records the text and answers OK, so no modal box stops the script. It refers to a
    // local list and has to be removed before the test ends.
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        prompts.push_back(r.text.c_str());
        return IDOK;
    });
    CPageTemplate custom = letterLayout();
    custom.m_paperKind = CPageTemplate::kCustomPaper;
    CPageTemplateSettings editor;
    runSteps({
        {whenShown<CPageTemplateSettings>(),
         [&] {
             CPageTemplateSettings& e = *shown<CPageTemplateSettings>();
             e.SetDlgItemText(IDC_WIDTH, "0");
             // Sent, not posted, so the prompt is already recorded when the call returns. The
             // refused dialog stays open for the rest of the script.
             e.SendDlgItemMessage(IDOK, BM_CLICK);
             EXPECT_EQ(prompts.size(), 1u);
             // The prompt belongs to the width field: its text is selected for retyping.
             int start = -1, end = -1;
             static_cast<CEdit*>(e.GetDlgItem(IDC_WIDTH))->GetSel(start, end);
             EXPECT_EQ(start, 0);
             EXPECT_EQ(end, 1);
             e.SetDlgItemText(IDC_WIDTH, "1.0");
             e.SendDlgItemMessage(IDOK, BM_CLICK); // margins of one inch leave nothing
             EXPECT_EQ(prompts.size(), 2u);
             // Two margins of 0.1 leave 0.8 inch of the width, so the last OK raises no prompt.
             e.SetDlgItemText(IDC_TEMPLATE_LEFT, "0.1");
             e.SetDlgItemText(IDC_TEMPLATE_RIGHT, "0.1");
             postClick(e, IDOK);
         }},
    });
    custom.m_name = "Narrow";
    editor.m_page.Assign(custom);
    EXPECT_EQ(editor.DoModal(), IDOK);
    vl::setMessageBoxHook(nullptr);
    EXPECT_EQ(editor.m_page.m_width, 9144);
    // 0.1 × 9144 = 914.4, truncated to 914.
    EXPECT_EQ(editor.m_page.m_left, 914);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "Please enter a number between 0.1 and 234852.");
    // 0.4 equals the one-inch width less the opposite half-inch margin and a further 0.1.
    EXPECT_EQ(prompts[1], "Please enter a number between 0 and 0.4.");
}
