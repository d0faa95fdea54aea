/*
 * Answers metric and colour queries from two constant tables; just the screen metrics are worked
 * out at run time, from Qt's primary screen. Unknown indexes get a fixed answer, not an error.
 */
#include "platform/wnd/SystemMetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

struct Metric
{
    int index;
    int value;
};

// Rows are found by their index field, so their order is free. SM_CXDLGFRAME and SM_CYDLGFRAME
// need no rows, being the same numbers as the FIXEDFRAME pair.
constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 17},   {SM_CYHSCROLL, 17},   {SM_CYCAPTION, 23},   {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},     {SM_CXFIXEDFRAME, 3}, {SM_CYFIXEDFRAME, 3}, {SM_CYVTHUMB, 17},
    {SM_CXHTHUMB, 17},    {SM_CXICON, 32},      {SM_CYICON, 32},      {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},    {SM_CYMENU, 20},      {SM_CYVSCROLL, 17},   {SM_CXHSCROLL, 17},
    {SM_CXDOUBLECLK, 4},  {SM_CYDOUBLECLK, 4},  {SM_CXEDGE, 2},       {SM_CYEDGE, 2},
    {SM_CXSMICON, 16},    {SM_CYSMICON, 16},    {SM_CYSMCAPTION, 17}, {SM_CXMENUCHECK, 13},
    {SM_CYMENUCHECK, 13}, {SM_CXDRAG, 4},       {SM_CYDRAG, 4},
};

// Position is the COLOR_ number, so order matters: entry 15, COLOR_BTNFACE, is RGB(212, 208, 200).
// A dropped entry would shift all those after it and leave black at the end.
constexpr COLORREF kColors[COLOR_MAX + 1] = {
    RGB(200, 200, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
};

QSize screenSize()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->size();
    // Used when Qt reports no primary screen.
    return QSize(1024, 768);
}

} // namespace

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXSCREEN:
        return screenSize().width();
    case SM_CYSCREEN:
        return screenSize().height();
    case SM_CXFULLSCREEN:
        return screenSize().width();
    case SM_CYFULLSCREEN:
        // Takes off the same 23 as the SM_CYCAPTION row, so a height of 768 gives 745; change both
        // together.
        return screenSize().height() - 23;
    default:
        break;
    }
    for (const Metric& m : kMetrics)
        if (m.index == nIndex)
            return m.value;
    return 0;
}

COLORREF GetSysColor(int nIndex)
{
    if (nIndex < 0 || nIndex > COLOR_MAX)
        return RGB(0, 0, 0);
    return kColors[nIndex];
}
