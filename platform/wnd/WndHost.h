#pragma once
// The Qt side of a CWnd: watches its widget's events and turns them into messages, runs its timers, and
// for self-drawn windows keeps the backing image, the invalid region and the scroll bars.

#include "platform/msg/Messages.h"
#include "platform/wnd/CaptionDrag.h"
#include "platform/wnd/Wnd.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <map>

class QKeyEvent;
class QScrollBar;

namespace vl {

class WndHost : public QObject
{
public:
    WndHost(CWnd* wnd, QWidget* widget, bool selfDrawn, UINT classStyle, HCURSOR classCursor);
    ~WndHost() override;

    // The CWnd is going away; the widget may outlive it briefly.
    void detach() { m_wnd = nullptr; }
    CWnd* wnd() const { return m_wnd; }
    QWidget* widget() const { return m_widget; }
    bool selfDrawn() const { return m_selfDrawn; }

    QImage& image() { return m_image; }
    QRect clientRect() const;
    void invalidate(const QRect& rect, bool erase);
    void validate(const QRect& rect);
    QRegion& invalid() { return m_invalid; }
    bool& erasePending() { return m_erase; }
    QRegion& paintRegion() { return m_paintRegion; }
    // Runs WM_PAINT when something is invalid.
    void paintNow();
    // Copies the backing image to the widget (the widget's paintEvent).
    void copyToScreen(const QRegion& region);

    // `proc` (a timer callback or 0) travels as WM_TIMER's lParam.
    int startWindowTimer(UINT_PTR id, UINT elapse, LPARAM proc);
    void stopWindowTimer(int qtId);
    void trackLeave(bool on) { m_trackLeave = on; }

    SCROLLINFO& scrollInfo(int bar) { return m_scroll[bar]; }
    void applyScrollInfo(int bar, bool disableNoScroll);
    void showScrollBar(int bar, bool show);

    // The widget that last had the mouse; SetCursor applies there.
    static QWidget* cursorWidget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    LRESULT deliver(UINT message, WPARAM wParam, LPARAM lParam);
    bool mouseEvent(QEvent* event);
    bool keyEvent(QEvent* event);
    // A standard control's key press, offered first to the control and its parents' PreTranslateMessage
    // (up to a window that translates its own keys) as WM_KEYDOWN, then the character it types as WM_CHAR;
    // true when one of them took it.
    bool preTranslateControlKey(QKeyEvent* event);
    void resized();
    void layoutScrollBars();
    void scrollAction(int bar, int action);

    CWnd* m_wnd;
    QWidget* m_widget;
    bool m_selfDrawn;
    UINT m_classStyle;
    HCURSOR m_classCursor;
    QImage m_image;
    QRegion m_invalid;
    QRegion m_paintRegion;
    bool m_erase = false;
    bool m_trackLeave = false;
    std::map<int, std::pair<UINT_PTR, LPARAM>> m_timers;
    QScrollBar* m_bars[2] = {nullptr, nullptr};
    SCROLLINFO m_scroll[2] = {};
    CaptionDrag m_captionDrag;
};

// The widget of a self-drawn window.
class WndWidget : public QWidget
{
public:
    explicit WndWidget(QWidget* parent) : QWidget(parent) {}
    WndHost* host = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Qt key and modifiers as a virtual-key code (0 when there is none).
int virtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

} // namespace vl
