// The scroll and zoom view bases in a real frame under the offscreen platform, driven by window messages:
// scroll units, bars, wheel, ruler bands, zoom steps, presets and fitting.

#include "view/ScrollZoomView.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/msg/CmdUI.h"
#include "score/SelectionRect.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "view/Ruler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QScrollBar>
#include <QWidget>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// An A4 page in document units (3600 a centimetre), laid out at the zoom with a margin of 0.
class PageView : public CScrollZoomView
{
    // The frame creates its view from a runtime class, so this declaration and the matching
    // IMPLEMENT_DYNCREATE below are both needed for SetUp to get a PageView.
    DECLARE_DYNCREATE(PageView)
public:
    CSize page{75600, 106920};
    int updates = 0;
    void GetPageSize(CSize& size) const override { size = page; }
    CPoint pageOrigin{0, 0};
    // Each ApplyRulerMark call adds an entry, so a test can check how often a drag was reported as
    // well as its last value.
    std::vector<std::pair<UINT, int>> applied;
    // Flag 1 asks for the origin in pixels at the current zoom, any other flag for document units.
    // At zoom 1.0 an origin of 3600 units comes back as 36 pixels.
    void GetPageOrigin(int flag, CPoint& origin) const override
    {
        origin = flag == 1 ? CPoint(DocToDevice(pageOrigin.x, m_zoom), DocToDevice(pageOrigin.y, m_zoom))
                           : pageOrigin;
    }
    void ApplyRulerMark(UINT id, int position) override { applied.emplace_back(id, position); }
    std::vector<CPoint> moves;
    // Records the point, then hands it to the base class, which keeps the last mouse position that
    // the wheel test reads back.
    void OnMouseMove(UINT flags, CPoint point) override
    {
        moves.push_back(point);
        CScrollZoomView::OnMouseMove(flags, point);
    }
    // The scroll sizes are derived from the zoom here, so tests call this after SetZoom and before
    // they scroll. The line step is 3600 document units, one centimetre of the page: 36 pixels at
    // zoom 1.0, 18 at 0.5.
    void OnUpdate(CView*, LPARAM, CObject*) override
    {
        ++updates;
        const int step = static_cast<int>(m_zoom * 36.0);
        SetScrollSizes(DocToDevice(page.cx, m_zoom), DocToDevice(page.cy, m_zoom), step, step);
    }
};
IMPLEMENT_DYNCREATE(PageView, CScrollZoomView)

struct ScrollZoomViewRecordingCmdUI : CCmdUI
{
    // -1 means that the handler never set the state, which keeps "not asked" apart from "disabled"
    // or "unmarked" (0).
    int enabled = -1;
    int radio = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetRadio(BOOL on) override { radio = on ? 1 : 0; }
};

// Each test gets its own shown frame with a PageView as its first pane, and its own program
// settings. Input goes in through window messages or direct calls on the view.
class ScrollZoom : public testing::Test
{
protected:
    void SetUp() override
    {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(PageView);
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Zoom", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr,
                                  nullptr, 0, &context));
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(500, 400);
        // Pending show and resize events are handled before the view is looked up, so that the
        // tests measure a settled client area.
        QCoreApplication::processEvents();
        view = dynamic_cast<PageView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
        ASSERT_NE(view, nullptr);
        // Tests start in inches with a calibration of 1. Those that need other units call setUnits
        // again.
        setUnits(0, 1.0);
    }
    void TearDown() override
    {
        // The registration is a plain pointer to the owner held by `program`, so it is cleared
        // before the fixture's members are destroyed.
        IPropertiesOwner::SetProgramSettings(nullptr);
        // The frame deletes itself when its window is destroyed, so there is no delete for it; the
        // view must not be used after this either.
        frame->DestroyWindow();
        QCoreApplication::processEvents();
    }
    // Registers a fresh owner holding just the display unit (0 inches, 1 centimetres) and the
    // calibration factor. It may be called repeatedly within a test, and the zoom commands that
    // follow work with the new values.
    void setUnits(int unit, double calibration)
    {
        program = std::make_unique<IPropertiesOwner>();
        program->CreatePreferencesSet(0);
        program->GetBuilder().AddPage(1);
        program->GetBuilder().AddGroup(1, CRect(0, 0, 1, 1));
        program->GetBuilder().AddInt(CScrollZoomView::kPrefDisplayUnits, 0, unit);
        program->GetBuilder().AddDouble(CScrollZoomView::kPrefZoomCalibration, 0, calibration);
        IPropertiesOwner::SetProgramSettings(program.get());
    }
    // Measured afresh on each call, because a scroll bar that appears or vanishes changes the
    // client area. A rectangle kept from before a change of scroll sizes or zoom may be out of
    // date.
    CRect client() const
    {
        CRect r;
        view->GetClientRect(&r);
        return r;
    }
    // Searches all descendants of the view's widget for a bar of the orientation; null when there
    // is none.
    QScrollBar* bar(Qt::Orientation orientation) const
    {
        for (QScrollBar* sb : view->widget()->findChildren<QScrollBar*>())
            if (sb->orientation() == orientation)
                return sb;
        return nullptr;
    }
    void wheel(short delta, UINT keys = 0)
    {
        // The delta travels in the high word and the keys in the low word. The cast keeps the sign
        // bits within 16 bits: -120 is sent as 65416 and reads as -120 again when taken as a
        // short.
        view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)), 0);
    }
    UINT updateState(UINT id, ScrollZoomViewRecordingCmdUI& ui)
    {
        ui.m_nID = id;
        // The update handler is called directly, without command routing, so `ui` holds just what
        // this handler decided for the id.
        view->OnUpdateZoom(&ui);
        return id;
    }

    std::unique_ptr<IPropertiesOwner> program;
    CFrameWnd* frame = nullptr;
    PageView* view = nullptr;
};

} // namespace

// A bar position counts scroll units, not pixels. The unit grows once the extent passes 32760,
// which keeps the largest bar position at or below that number.
TEST_F(ScrollZoom, ScrollUnitsKeepTheBarBelowItsLimit)
{
    view->SetScrollSizes(100000, 100000, 10, 10); // both bars shown: the client is what is left
    const CRect c = client();
    ASSERT_GT(c.Width(), 100);
    struct Case
    {
        // The extent is the part of the document beyond the client area, in pixels. For 100000 a
        // unit of 3 would still give 33333 positions, above 32760, while 4 gives 25000.
        int extent;
        UINT unit;
    } cases[] = {{32760, 1}, {32761, 2}, {100000, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extent);
        // The client size is added so that the scrollable rest is exactly the extent. Both bars
        // stay shown through the loop, so `c` remains valid.
        view->SetScrollSizes(c.Width() + k.extent, c.Height() + k.extent, 10, 10);
        EXPECT_EQ(view->GetScrollUnit(SB_HORZ), k.unit);
        EXPECT_EQ(view->GetScrollExtent().cx, k.extent);
        // Whole units only: an extent of 32761 with unit 2 gives a maximum of 16380.
        EXPECT_EQ(view->GetMaxPosition().x, static_cast<int>(k.extent / k.unit));
        view->ScrollToPixels(20000, 20000);
        // Positions are multiples of the unit, so the pixel asked for is reached only to within
        // one unit.
        EXPECT_EQ(view->GetScrollPosition().x, view->GetScrollPos(SB_HORZ) * static_cast<int>(k.unit));
        EXPECT_NEAR(view->GetScrollPosition().x, 20000, static_cast<int>(k.unit));
    }
    // A change of unit keeps the pixel position.
    view->SetScrollSizes(c.Width() + 32760, c.Height() + 32760, 10, 10);
    // The last case left the view at about 20000 with unit 4. The new extent of 32760 uses unit 1
    // and still contains that position, so nothing is clamped.
    EXPECT_NEAR(view->GetScrollPosition().x, 20000, 4);
}

TEST_F(ScrollZoom, AFittingDocumentHidesItsBarAtZero)
{
    const CRect c = client();
    view->SetScrollSizes(c.Width() + 1000, c.Height() + 1000, 10, 10);
    ASSERT_NE(bar(Qt::Vertical), nullptr);
    EXPECT_TRUE(bar(Qt::Vertical)->isVisibleTo(view->widget()));
    view->ScrollToPixels(300, 400);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(300, 400));
    // Only the height now fits. The vertical position must fall from 400 to 0 and its bar
    // disappear, while the horizontal position of 300 stays as it was.
    view->SetScrollSizes(c.Width() + 1000, 50, 10, 10);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    EXPECT_FALSE(bar(Qt::Vertical)->isVisibleTo(view->widget()));
    EXPECT_EQ(view->GetScrollLimitPixels(SB_VERT), 0);
    EXPECT_EQ(view->GetScrollPosition().x, 300);
}

TEST_F(ScrollZoom, ThumbTrackingWaitsForTheRelease)
{
    // An oversized document brings up both bars first, so the client measured next is already
    // reduced by them and the limit set after it is exactly 1000 pixels.
    view->SetScrollSizes(100000, 100000, 10, 10);
    const CRect c = client();
    view->SetScrollSizes(c.Width() + 1000, c.Height() + 1000, 10, 10);
    // Tracking carries the thumb position but leaves the contents where they are; only
    // SB_THUMBPOSITION, sent on release, scrolls. The unit is 1 here, so bar position 200 means
    // 200 pixels.
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 200), 0);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), 0);
    EXPECT_EQ(view->GetScrollPosition().y, 200);
    // The vertical code names serve the horizontal bar too, as SB_LINEDOWN and SB_LINERIGHT share
    // one value, and so do SB_PAGEDOWN and SB_PAGERIGHT.
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(view->GetScrollPosition().x, 10);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_EQ(view->GetScrollPosition().x, 10 + c.Width());
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(view->GetScrollPosition().y, view->GetScrollLimitPixels(SB_VERT));
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
}

TEST_F(ScrollZoom, AnyWheelDeltaScrollsOneLine)
{
    const CRect c = client();
    view->SetScrollSizes(c.Width() + 1000, c.Height() + 1000, 10, 7);
    view->ScrollToPixels(0, 500);
    // The cases run on from one another, starting at 500 with a line of 7 pixels. Only the sign
    // counts: -360 moves a single line, from 507 to 514, and a delta of 0 moves down like a
    // negative one.
    struct Case
    {
        short delta;
        int expected;
    } cases[] = {{-120, 507}, {-360, 514}, {0, 521}, {120, 514}, {360, 507}};
    for (const Case& k : cases) {
        wheel(k.delta);
        EXPECT_EQ(view->GetScrollPosition().y, k.expected) << k.delta;
    }
    // Hover feedback follows: the last mouse position comes again after the wheel.
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(33, 44));
    EXPECT_EQ(view->GetLastMouse(), CPoint(33, 44));
    // Cleared so that the move sent just above cannot satisfy the check; what is found afterwards
    // was caused by the wheel.
    view->moves.clear();
    wheel(-120);
    // The events are run before the check, so the repeated move may also arrive through the queue.
    QCoreApplication::processEvents();
    ASSERT_FALSE(view->moves.empty());
    EXPECT_EQ(view->moves.back(), CPoint(33, 44));
}

TEST_F(ScrollZoom, BandStripsMoveWithTheContents)
{
    view->SetBands(20, 20);
    const CRect c = client();
    view->SetScrollSizes(c.Width() + 1000, c.Height() + 1000, 10, 10);
    // Painting first makes sure that there is a backing image to mark.
    view->UpdateWindow();
    QImage* image = view->backingImage();
    ASSERT_NE(image, nullptr);
    // The marks are written straight into the image. The painting code knows nothing of them, so a
    // mark found elsewhere can only have been moved there with the existing pixels.
    const QRgb mark = qRgb(200, 10, 10);
    image->setPixel(100, 5, mark); // in the top band
    image->setPixel(5, 100, mark); // in the left band
    image->setPixel(5, 5, mark);   // the corner stays
    // The top band follows only the horizontal scroll, 100 - 30 = 70, and the left band only the
    // vertical one, 100 - 40 = 60.
    view->ScrollToPixels(30, 40);
    EXPECT_EQ(image->pixel(70, 5), mark);
    EXPECT_EQ(image->pixel(5, 60), mark);
    EXPECT_EQ(image->pixel(5, 5), mark);
    // The drawing origin leaves the bands out.
    CDC dc;
    ASSERT_TRUE(dc.attachImage(image));
    view->OnPrepareDC(&dc);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(20 - 30, 20 - 40));
}

TEST_F(ScrollZoom, CtrlWheelStepsTheZoomWithinItsClamps)
{
    view->SetZoom(1.0);
    wheel(120, MK_CONTROL);
    EXPECT_DOUBLE_EQ(view->GetZoom(), CScrollZoomView::kZoomInStep);
    // Four steps in double the zoom, so one step is the fourth root of 2, about 1.19. The
    // tolerance below allows for rounding in the repeated products.
    for (int i = 0; i < 3; ++i)
        wheel(120, MK_CONTROL);
    EXPECT_NEAR(view->GetZoom(), 2.0, 1e-12);
    wheel(-120, MK_CONTROL);
    EXPECT_NEAR(view->GetZoom(), 2.0 * CScrollZoomView::kZoomOutStep, 1e-12);
    // 40 steps would multiply the zoom by 1024, far past the maximum. The clamp stores the limit
    // itself, hence the exact comparison.
    for (int i = 0; i < 40; ++i)
        wheel(120, MK_CONTROL);
    EXPECT_EQ(view->GetZoom(), CScrollZoomView::kMaxZoom);
    // A delta of -1 is a full step out, just as -120 is.
    for (int i = 0; i < 60; ++i)
        wheel(-1, MK_CONTROL);
    EXPECT_EQ(view->GetZoom(), CScrollZoomView::kMinZoom);
    // Values that are not finite are ignored rather than clamped: infinity leaves the zoom at its
    // minimum instead of taking it to the maximum.
    view->SetZoom(std::nan(""));
    view->SetZoom(INFINITY);
    EXPECT_EQ(view->GetZoom(), CScrollZoomView::kMinZoom);
}

TEST_F(ScrollZoom, PresetsMarksAndEnabledRangeFollowTheDisplayUnit)
{
    view->SetZoom(1.0);
    view->SendMessage(WM_COMMAND, CScrollZoomView::kFirstZoomCommand + 9, 0); // "100%"
    // A preset's zoom is its percentage divided by the percent factor of the display unit. For
    // inches that factor is about 20.95, so 100% is a zoom of about 4.77.
    EXPECT_DOUBLE_EQ(view->GetZoom(), 100 / 20.951999999999998);
    ScrollZoomViewRecordingCmdUI ui;
    // The mark goes to the preset that matches the current zoom; its neighbour stays enabled but
    // unmarked.
    updateState(CScrollZoomView::kFirstZoomCommand + 9, ui);
    EXPECT_EQ(ui.radio, 1);
    EXPECT_EQ(ui.enabled, 1);
    ScrollZoomViewRecordingCmdUI other;
    updateState(CScrollZoomView::kFirstZoomCommand + 10, other);
    EXPECT_EQ(other.radio, 0);

    struct Case
    {
        int unit;
        double calibration;
        // A preset is enabled when its percentage lies between the minimum and maximum zoom
        // multiplied by the percent factor, so the enabled presets form one unbroken run of
        // indices. A larger calibration raises both ends of it.
        int firstEnabled; // index of the lowest enabled preset
        int lastEnabled;
    } cases[] = {
        {0, 1.0, 0, 10},  // inches: about 4.5 % to 295.7 %
        {1, 1.0, 0, 9},   // centimetres: about 1.8 % to 116.4 %
        {1, 10.0, 5, 12}, // 17.8 % to 1164 %
        {7, 1.0, 0, 10},  // an unknown unit counts as inches
        {1, 0.0, 0, 10},  // so does a calibration that is not positive
        {0, -3.0, 0, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.unit << " " << k.calibration);
        setUnits(k.unit, k.calibration);
        EXPECT_GT(CScrollZoomView::GetPercentFactor(), 0);
        for (int i = 0; i < 14; ++i) {
            ScrollZoomViewRecordingCmdUI state;
            updateState(CScrollZoomView::kFirstZoomCommand + static_cast<UINT>(i), state);
            EXPECT_EQ(state.enabled, i >= k.firstEnabled && i <= k.lastEnabled ? 1 : 0) << i;
        }
        // The fit and 100 commands have consecutive ids and stay enabled whatever the unit or
        // calibration.
        for (UINT id = CScrollZoomView::kFitWidthCommand; id <= CScrollZoomView::kZoom100Command; ++id) {
            ScrollZoomViewRecordingCmdUI state;
            updateState(id, state);
            EXPECT_EQ(state.enabled, 1);
        }
    }
    setUnits(1, 1.0);
    view->SendMessage(WM_COMMAND, CScrollZoomView::kFirstZoomCommand + 8, 0); // "50%"
    // The centimetre factor is the inch factor divided by 2.54, so 50% is a zoom of about 6.06
    // here.
    EXPECT_DOUBLE_EQ(view->GetZoom(), 50 / 8.248818897637795);
    view->SendMessage(WM_COMMAND, CScrollZoomView::kZoom100Command, 0);
    EXPECT_EQ(view->GetZoom(), CScrollZoomView::kMaxZoom); // the value 100 itself, clamped
}

TEST_F(ScrollZoom, FitPageWidthAndHeight)
{
    view->SetZoom(1.0);
    view->OnUpdate(nullptr, 0, nullptr);
    const CRect c = client();
    view->SendMessage(WM_COMMAND, CScrollZoomView::kFitHeightCommand, 0);
    // At zoom 1.0 a pixel is 100 document units, so the fitting zoom is pixels * 100 / units. A
    // client 400 pixels high would give 40000 / 106920, about 0.374.
    EXPECT_NEAR(view->GetZoom(), c.Height() * 100.0 / view->page.cy, 1e-9);
    // The whole page fits: both bars at 0 (the page is narrower than the window).
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    EXPECT_LE(DocToDevice(view->page.cy, view->GetZoom()), c.Height());

    // Measured again right before the command, since the previous fit may have changed which bars
    // are shown and with them the width.
    const CRect before = client();
    view->SendMessage(WM_COMMAND, CScrollZoomView::kFitWidthCommand, 0);
    EXPECT_NEAR(view->GetZoom(), before.Width() * 100.0 / view->page.cx, 1e-9);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0)); // the page's top at the window's top
    // From further down the page, fitting the width still goes to the page's top.
    view->ScrollToPixels(0, 300);
    view->SendMessage(WM_COMMAND, CScrollZoomView::kFitWidthCommand, 0);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
}

TEST_F(ScrollZoom, ZoomToRectZoomsSmallBandsAndFitsLargeOnes)
{
    view->SetZoom(4.0);
    view->OnUpdate(nullptr, 0, nullptr);
    // Builds a selection from two corners given in pixels, converted to document units at the
    // current zoom. The zoom must therefore be set before a band is made.
    auto band = [&](int x1, int y1, int x2, int y2) {
        CSelectionRect rect;
        ViewPoint a;
        ViewPoint b;
        ViewPointFromDevice(a, CPoint(x1, y1), view->GetZoom());
        ViewPointFromDevice(b, CPoint(x2, y2), view->GetZoom());
        rect.SetAnchor(a);
        rect.SetCurrent(b);
        return rect;
    };
    // 40 pixels each way still counts as small, and such a band only multiplies the zoom by the
    // square root of 2: 4.0 becomes about 5.66.
    CSelectionRect small = band(1000, 1000, 1040, 1040);
    EXPECT_FALSE(small.IsLarge());
    view->ZoomToRect(small, 0);
    EXPECT_NEAR(view->GetZoom(), 4.0 * 1.4142135623730951, 1e-12);

    view->SetZoom(0.5);
    view->OnUpdate(nullptr, 0, nullptr);
    // One side longer than 40 pixels is enough to make a band large, even with the other only 10.
    CSelectionRect large = band(1000, 1000, 1041, 1010);
    EXPECT_TRUE(large.IsLarge());
    CRect c = client();
    view->ZoomToRect(large, 0);
    const double w = large.GetDocRect().Width();
    const double h = large.GetDocRect().Height();
    // The smaller ratio wins so that the whole band fits. With a client of 400 by 300, a band of
    // 8200 by 2000 units gives about 4.88 by width and 15 by height, so 4.88 is taken.
    EXPECT_NEAR(view->GetZoom(), std::min(c.Width() / w, c.Height() / h) * 100.0, 1e-9);

    // A band without height is fitted by its width.
    view->SetZoom(0.5);
    view->OnUpdate(nullptr, 0, nullptr);
    CSelectionRect flat = band(1000, 1000, 1100, 1000);
    c = client();
    view->ZoomToRect(flat, 0);
    EXPECT_NEAR(view->GetZoom(), c.Width() / static_cast<double>(flat.GetDocRect().Width()) * 100.0, 1e-9);
}

TEST_F(ScrollZoom, ZoomAboutPointKeepsThePointUnderTheMouse)
{
    view->SetZoom(2.0);
    view->OnUpdate(nullptr, 0, nullptr);
    view->ScrollToPixels(300, 500);
    const CPoint mouse(120, 90);
    const CPoint scroll = view->GetScrollPosition();
    // The document point under the mouse: (300 + 120) pixels at zoom 2.0 is 21000 units.
    const int docX = DeviceToDoc(scroll.x + mouse.x, view->GetZoom());
    const int docY = DeviceToDoc(scroll.y + mouse.y, view->GetZoom());
    // The last argument multiplies the current zoom, it does not replace it. At 3.0 the point lies
    // at pixel 630, so the view must scroll to about 510 to keep it at mouse x 120.
    view->ZoomAboutPoint(docX, docY, 1.5);
    EXPECT_NEAR(view->GetZoom(), 3.0, 1e-12);
    const CPoint after = view->GetScrollPosition();
    // Document units, pixels and scroll positions are all rounded, hence the tolerance of 2
    // pixels.
    EXPECT_NEAR(DocToDevice(docX, view->GetZoom()) - after.x, mouse.x, 2);
    EXPECT_NEAR(DocToDevice(docY, view->GetZoom()) - after.y, mouse.y, 2);
}

TEST(RulerScale, LabelStepsTicksAndSigns)
{
    struct Case
    {
        // Label n stands at start + origin + n * unit, and the list begins with the first one not
        // before `start`. For {-50, 20, 150, 40} the zero is at -30, and the next ones are at 10,
        // 50 and 90.
        double start, origin, end, unit;
        std::vector<int> positions;
        std::vector<const char*> texts;
        bool ticks;
    } cases[] = {
        {0, 0, 100, 30, {0, 30, 60, 90}, {"0", "1", "2", "3"}, true},      // every unit
        {0, 0, 100, 10, {0, 30, 60, 90}, {"0", "3", "6", "9"}, false},     // every third, no ticks
        {0, 100, 100, 30, {10, 40, 70, 100}, {"3", "2", "1", "0"}, true},  // left of the page: positive
        {-50, 20, 150, 40, {-30, 10, 50, 90}, {"0", "1", "2", "3"}, true}, // scrolled by 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const Ruler::Scale scale = Ruler::ComputeScale(c.start, c.origin, c.end, c.unit);
        // The scale may hold more labels than a case lists, so only the leading ones are compared.
        ASSERT_GE(scale.labels.size(), c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_EQ(scale.labels[i].first, c.positions[i]) << i;
            EXPECT_EQ(scale.labels[i].second, CString(c.texts[i])) << i;
        }
        EXPECT_EQ(!scale.halfTicks.empty(), c.ticks);
        EXPECT_EQ(!scale.quarterTicks.empty(), c.ticks);
    }
    const Ruler::Scale ticks = Ruler::ComputeScale(0, 0, 100, 40);
    // Ticks begin before the first label, so the part of a unit cut off at the start is divided
    // too: with a unit of 40 the half tick is at 0 - 20, and quarter ticks stand 10 to either side
    // of 0.
    EXPECT_EQ(ticks.halfTicks.front(), -20);
    EXPECT_EQ(ticks.quarterTicks[0], -10);
    EXPECT_EQ(ticks.quarterTicks[1], 10);
    // A unit of no length (no zoom yet) draws no scale instead of searching for ever.
    for (double unit : {0.0, -3.0, std::nan("")}) {
        const Ruler::Scale none = Ruler::ComputeScale(0, 0, 100, unit);
        EXPECT_TRUE(none.labels.empty() && none.halfTicks.empty());
    }
}

TEST_F(ScrollZoom, RulerMarksAreHitDraggedAndReportedOnce)
{
    Ruler ruler(Ruler::kHorizontal);
    ruler.SetView(view);
    // The arguments start with the position in document units, the id and the side. Side 0 is the
    // lower half of a horizontal ruler, side 1 the upper.
    ruler.AddRulerMark(1000, 1, 0, 0);
    ruler.AddRulerMark(1300, 2, 0, 0);
    ruler.AddRulerMark(1100, 3, 1, 0);
    ruler.AddRulerMark(-50, 4, 0, 0);
    EXPECT_EQ(ruler.GetMarks().back().position, 0); // stored as 0

    ruler.RulerHitTest(31, 15); // no zoom yet: nothing is hit
    EXPECT_EQ(ruler.GetActiveMark(), 0u);
    view->SetZoom(1.0); // 100 document units a pixel
    view->OnUpdate(nullptr, 0, nullptr);
    // The page begins 20 pixels along the ruler, so 31 is page pixel 11. The marks at pixels 10
    // and 13 are both in reach.
    ruler.RulerHitTest(20 + 11, 15); // 1100: both lower marks within 5 pixels, the later wins
    EXPECT_EQ(ruler.GetActiveMark(), 2u);
    ruler.RulerHitTest(20 + 11, 5); // the upper half picks only side-1 marks
    EXPECT_EQ(ruler.GetActiveMark(), 3u);
    // A test that finds no mark also clears the active one; here the nearest is 17 pixels away.
    ruler.RulerHitTest(20 + 30, 15);
    EXPECT_EQ(ruler.GetActiveMark(), 0u);

    // Order beats distance: this is exactly on mark 1, yet mark 2, 3 pixels away, is picked
    // because it was added later.
    ruler.RulerHitTest(20 + 10, 15);
    ASSERT_EQ(ruler.GetActiveMark(), 2u);
    // Dragging sets the position from the mouse alone: 25 pixels into the page is 2500 units,
    // whatever the offset at which the mark was picked up.
    ruler.RulerDrag(20 + 25);
    EXPECT_EQ(ruler.GetMarks()[1].position, 2500);
    ruler.RulerDrag(3); // past the page's left edge
    EXPECT_EQ(ruler.GetMarks()[1].position, 0);
    ruler.RulerEndDrag();
    // The first call reported the final position and cleared the active mark, so this one has
    // nothing to report.
    ruler.RulerEndDrag();
    ASSERT_EQ(view->applied.size(), 1u);
    EXPECT_EQ(view->applied[0], std::make_pair(2u, 0));
    EXPECT_EQ(ruler.GetActiveMark(), 0u);

    // The vertical ruler: its sides are left and right.
    Ruler vertical(Ruler::kVertical);
    vertical.SetView(view);
    vertical.AddRulerMark(2000, 7, 0, 1);
    // On a vertical ruler the right half picks side 0 and the left half side 1, while y gives the
    // position: 20 pixels into the page is 2000 units.
    vertical.RulerHitTest(15, 20 + 20);
    EXPECT_EQ(vertical.GetActiveMark(), 7u);
    vertical.RulerHitTest(5, 20 + 20);
    EXPECT_EQ(vertical.GetActiveMark(), 0u);
}

TEST_F(ScrollZoom, BothRulersDrawnToAPicture)
{
    setUnits(1, 1.0);
    view->SetBands(Ruler::kBand, Ruler::kBand);
    view->pageOrigin = CPoint(3600, 3600);
    view->SetZoom(1.0);
    view->OnUpdate(nullptr, 0, nullptr);
    // Only the horizontal ruler is shifted by this, which is why the expected left page edge
    // subtracts 10 and the vertical check below does not.
    view->ScrollToPixels(10, 0);
    Ruler horizontal(Ruler::kHorizontal);
    Ruler vertical(Ruler::kVertical);
    horizontal.SetView(view);
    vertical.SetView(view);
    horizontal.AddRulerMark(7200, 1, 0, 0);
    horizontal.AddRulerMark(21600, 2, 1, 0);
    vertical.AddRulerMark(7200, 3, 0, 1);
    vertical.AddRulerMarkColored(14400, 4, 1, 0, RGB(255, 0, 0), RGB(128, 0, 0), RGB(255, 160, 160));
    vertical.AddRulerMarkColored(21600, 5, 0, 0, RGB(0, 0, 255), RGB(0, 0, 128), RGB(160, 160, 255));
    const CRect c = client();
    QImage image(c.Width(), c.Height(), QImage::Format_RGB32);
    // A mid grey that differs from the white page strip and is too light to count as black below,
    // so untouched pixels can be told apart.
    image.fill(0xff808080);
    CDC dc;
    ASSERT_TRUE(dc.attachImage(&image));
    horizontal.DrawRuler(&dc);
    vertical.DrawRuler(&dc);
    dc.detachImage();
    image.save(QString::fromStdString(vl::test::picturePath("rulers.png")));
    // The page strip is white where the page is; the desk beyond the rulers is untouched.
    const int pageLeft = Ruler::kBand + DocToDevice(3600, 1.0) - 10;
    EXPECT_EQ(image.pixel(pageLeft + 40, 15), 0xffffffffu);
    EXPECT_EQ(image.pixel(15, Ruler::kBand + DocToDevice(3600, 1.0) + 40), 0xffffffffu);
    EXPECT_EQ(image.pixel(c.Width() / 2, c.Height() / 2), 0xff808080u);
    // Something black (labels, ticks, outlines) in each ruler.
    int blackTop = 0, blackLeft = 0;
    // Both counts begin beyond the corner where the bands meet. Dark mark colours also count:
    // qGray gives 44 for RGB(128, 0, 0) and 20 for RGB(0, 0, 128), both below 60.
    for (int x = Ruler::kBand; x < c.Width(); ++x)
        for (int y = 0; y < Ruler::kBand; ++y)
            blackTop += qGray(image.pixel(x, y)) < 60;
    for (int y = Ruler::kBand; y < c.Height(); ++y)
        for (int x = 0; x < Ruler::kBand; ++x)
            blackLeft += qGray(image.pixel(x, y)) < 60;
    EXPECT_GT(blackTop, 50);
    EXPECT_GT(blackLeft, 50);
}
