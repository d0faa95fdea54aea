#pragma once
// CTrPlDlg: the scrolling panel of the playback console with one row (CTrackPlayRow) per pair of a track
// and an instrument its notes use, in part and track order. The column places come from the prototype
// controls of its template; consecutive rows of one track share a background band. Edits in a row act on
// the instrument, the router, the score and the document's undo history.

#include "midiedit/console/TrackPlayRow.h"
#include "platform/dlg/Dialog.h"
#include "platform/gdi/GdiObject.h"

#include <memory>
#include <vector>

class CMidi;
class CStaff;
class CUndoTransaction;

class CTrPlDlg : public CDialog
{
    DECLARE_DYNAMIC(CTrPlDlg)
public:
    static constexpr UINT kTemplateId = 181;

    CTrPlDlg() = default;
    ~CTrPlDlg() override;

    void SetSong(CMidi* song) { m_song = song; }
    // A colour lightened (amount above 0) or darkened: the same amount on red, green and blue, clamped.
    static COLORREF ShiftColor(COLORREF color, int amount);
    // The colour of the volume and pan values, given by the console.
    void SetValueTextColor(COLORREF color) { m_valueText = color; }
    BOOL Create(CWnd* parent);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CTrackPlayRow* GetRow(int index) const;
    int GetRowHeight() const { return m_rowHeight; }
    // The band (0 or 1) of each row: rows of one track share one.
    int GetBand(int row) const;
    const CTrackPlayRow::ColumnTable& GetColumns() const { return m_columns; }

    // An edit of a row's control: column kind and the control's notification.
    void OnRowEdit(int row, int column, UINT code);

    BOOL OnInitDialog() override;
    void OnCancel() override;
    // Space plays the song unless a row's name is being typed.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void buildRows();
    // The panel's own scroll bars: their ranges cover the rows; a scroll moves the rows, and the
    // console's column headers follow a horizontal one.
    void updateScrollBars();
    void scrollPanel(int bar, UINT code, UINT pos);
    void scrollTo(int bar, int pos);
    void scrollRow(CTrackPlayRow& row, int column, UINT code);
    void applyScroll(CTrackPlayRow& row, int column, int value);
    void editChannel(CTrackPlayRow& row);
    void editMute(CTrackPlayRow& row);
    void editSolo(CTrackPlayRow& row);
    void editProgram(CTrackPlayRow& row);
    void editName(CTrackPlayRow& row, int column);
    // The channel box's colour: the staff's template colour, chosen in the colour dialog.
    void editColour(CTrackPlayRow& row);
    bool playing() const;
    // The song's document redraws its views after a row changed the song.
    void updateViews() const;
    // A template of that name (any case) gives the staff its template, programs and transposition; else
    // a staff of that name lends its voices' programs and transpositions.
    void applyInstrument(CStaff& staff, const CString& name, CUndoTransaction& transaction);

    CMidi* m_song = nullptr;
    std::vector<std::unique_ptr<CTrackPlayRow>> m_rows;
    std::vector<int> m_bands;
    CTrackPlayRow::ColumnTable m_columns{};
    int m_rowHeight = 16;
    int m_top = 0;
    CBrush m_bandBrush[2];
    COLORREF m_valueText = 0;
    int m_scroll[2] = {0, 0}; // horizontal and vertical offsets in pixels
};
