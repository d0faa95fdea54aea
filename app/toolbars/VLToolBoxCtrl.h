#pragma once
// The controls of a tool box: bitmap buttons (with an optional fly-out), separators and sliders, among
// them the mini console's spring-loaded tempo slider.

#include "app/toolbars/ToolPictures.h"
#include "platform/gdi/Bitmap.h"
#include "platform/wnd/Wnd.h"

#include <array>
#include <functional>
#include <memory>

class CVLToolBox;

class CVLToolBoxCtrl : public CWnd
{
    DECLARE_DYNAMIC(CVLToolBoxCtrl)
public:
    CVLToolBoxCtrl(int width, int height);

    virtual int GetCommandId() const { return 0; }
    virtual void SetChecked(bool) {}
    virtual bool IsChecked() const { return false; }
    virtual void OrientHorizontal() {}
    virtual void OrientVertical() {}
    virtual void OnCommandSelected(int) {}
    virtual void CloseFlyouts() {}
    virtual CVLToolBox* GetFlyout() const { return nullptr; }

    int m_nWidth;
    int m_nHeight;

protected:
    // A right click on a control acts on its bar.
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void forwardToBar(UINT message, UINT nFlags, CPoint point);
    // Where commands go: the main window, else the frame of the bar.
    static void postCommand(CWnd* fallback, UINT id);
    static LRESULT sendCommand(CWnd* fallback, UINT id);
    void requestMouseLeave();
    // Fly-by help: while the mouse is over the control, a bar with CBRS_FLYBY has its frame show the
    // command's prompt in the status bar; leaving puts back the idle message.
    void showFlyBy(bool over);
    DECLARE_MESSAGE_MAP()

private:
    bool m_flyBy = false;
};

// A picture of a tool resource, with magenta where it is transparent; false when the resource is missing.
namespace vl {
bool loadToolBitmap(CBitmap& bitmap, UINT id);
}

class CVLToolBoxBtn : public CVLToolBoxCtrl
{
    DECLARE_DYNAMIC(CVLToolBoxBtn)
public:
    enum { kNormal = 0, kOver = 1, kDisabledImage = 2, kPressed = 3 };
    static constexpr int kFillerId = -1;
    static constexpr UINT kFlyoutTimer = 1;
    static constexpr UINT kHoldMilliseconds = 500;

    CVLToolBoxBtn(int width, int height, int commandId, UINT normal, UINT over, UINT disabled, UINT pressed);
    ~CVLToolBoxBtn() override;

    BOOL Create(CVLToolBox* owner, UINT id);
    int GetCommandId() const override { return m_commandId; }
    void SetChecked(bool checked) override { m_checked = checked; }
    bool IsChecked() const override { return m_checked; }
    void OnCommandSelected(int id) override;
    void CloseFlyouts() override;
    CVLToolBox* GetFlyout() const override { return m_flyout.get(); }

    CVLToolBox* CreateFlyout(CWnd* frame, UINT id);
    void SetBitmaps(UINT normal, UINT over, UINT disabled, UINT pressed);
    void CopyFace(const CVLToolBoxBtn* other);
    void OpenFlyout();

    const std::array<UINT, 4>& GetBitmapIds() const { return m_ids; }
    int GetState() const { return m_state; }
    bool IsHeld() const { return m_held; }
    CVLToolBox* GetOwnerBar() const { return m_owner; }
    // The picture index the button shows now: the state, 3 when checked, 2 when disabled.
    int GetImageIndex() const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    // The pictures are read when the button is first painted after its faces were set: a start that only
    // prints never shows its tool boxes.
    void loadImages() { m_picturesDue = true; }
    void readDuePictures();
    void release();
    bool inert() const { return m_commandId == kFillerId || !IsWindowEnabled(); }

    std::array<UINT, 4> m_ids;
    vl::toolbox::ToolPictures m_pictures;
    bool m_picturesDue = false;
    CBitmap m_corner;
    bool m_cornerLoaded = false;
    int m_state = kNormal;
    int m_commandId;
    bool m_checked = false;
    bool m_held = false;
    std::unique_ptr<CVLToolBox> m_flyout;
    CVLToolBox* m_owner = nullptr;
};

class CVLToolBoxSeparator : public CVLToolBoxCtrl
{
    DECLARE_DYNAMIC(CVLToolBoxSeparator)
public:
    using CVLToolBoxCtrl::CVLToolBoxCtrl;
    void OrientHorizontal() override;
    void OrientVertical() override;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    // The bar can be dragged by its separators.
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CVLToolBoxSlider : public CVLToolBoxCtrl
{
    DECLARE_DYNAMIC(CVLToolBoxSlider)
public:
    static constexpr int kWidth = 120, kHeight = 16, kThumbWidth = 15;

    explicit CVLToolBoxSlider(int commandId);
    BOOL Create(CVLToolBox* owner, UINT id);
    int GetCommandId() const override { return m_commandId; }
    virtual void SetPos(int pos);
    int GetPos() const { return m_pos; }
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    bool IsDragging() const { return m_dragging; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseLeave();
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    void endDrag();
    int clamp(int pos) const { return pos < m_min ? m_min : (pos > m_max ? m_max : pos); }

    int m_min = 0;
    int m_max = 100;
    int m_pos = 50;
    int m_commandId;
    bool m_dragging = false;
    bool m_mouseOver = false;
    bool m_inSetPos = false;
    CVLToolBox* m_owner = nullptr;

private:
    std::array<CBitmap, 5> m_images;
    std::array<bool, 5> m_loaded{};
};

// The mini console's tempo slider: off its middle it speeds up or slows down playback (up to three times
// either way), and on release it springs back to normal tempo.
class CVLTempoToolBoxSlider : public CVLToolBoxSlider
{
    DECLARE_DYNAMIC(CVLTempoToolBoxSlider)
public:
    static constexpr int kMiddle = 50;
    using CVLToolBoxSlider::CVLToolBoxSlider;
    void SetPos(int pos) override;
    // The timing library's tempo-ratio word for a position: 0x9D, numerator, denominator.
    static DWORD TempoWord(int pos);
    // Where the tempo words go (the timing library's binding, port -1); none while it is not bound.
    static void SetTempoSink(std::function<void(DWORD word, LONG port)> sink);

protected:
    void OnLButtonUp(UINT nFlags, CPoint point) override;
};
