#pragma once
// CTempoCtrl: the metronome mark of the tempo dialog (beat unit, dots, "=", tempo), drawn with the music
// font as the score engraves it, off-screen first.

#include "platform/dlg/Static.h"

class CDC;

class CTempoCtrl : public CStatic
{
    DECLARE_DYNAMIC(CTempoCtrl)
public:
    CTempoCtrl() = default;
    ~CTempoCtrl() override;

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Takes the mark to show and repaints.
    void SetTempo(int beat, int dots, int tempo);

    int GetBeat() const { return m_beat; }
    int GetDots() const { return m_dots; }
    int GetTempo() const { return m_tempo; }

    // Draws the mark into `dc` over an area of this size; `erase` fills it with the window colour first.
    void Draw(CDC& dc, const CRect& area, bool erase) const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    int m_beat = 4;
    int m_dots = 0;
    int m_tempo = 120;
};
