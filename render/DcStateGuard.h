#pragma once
// Saves a DC's state (objects, colours, alignment, background mode, raster operation, clip) for the
// time of one painter call and restores it, so that a painter leaves the DC as it found it on every
// path. A null DC is left alone.

#include "platform/gdi/DC.h"

class CDcStateGuard
{
public:
    explicit CDcStateGuard(CDC* dc) : m_dc(dc), m_saved(dc ? dc->SaveDC() : 0) {}
    ~CDcStateGuard()
    {
        if (m_dc && m_saved > 0)
            m_dc->RestoreDC(m_saved);
    }
    CDcStateGuard(const CDcStateGuard&) = delete;
    CDcStateGuard& operator=(const CDcStateGuard&) = delete;

private:
    CDC* m_dc;
    int m_saved;
};
