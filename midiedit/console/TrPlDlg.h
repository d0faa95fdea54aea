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

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void buildRows();
    void scrollRow(CTrackPlayRow& row, int column, UINT code);
    void applyScroll(CTrackPlayRow& row, int column, int value);
    void editChannel(CTrackPlayRow& row);
    void editMute(CTrackPlayRow& row);
    void editSolo(CTrackPlayRow& row);
    void editProgram(CTrackPlayRow& row);
    void editName(CTrackPlayRow& row, int column);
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
};
