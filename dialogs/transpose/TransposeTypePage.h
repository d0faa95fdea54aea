#pragma once
// CTransposeTypePage: the "Type" page of the transpose sheet: the kind of change (clef, key or pitch) and
// its amount, the options of the run and the accidental strategy. Clef and key share one scroll bar;
// leaving a mode notes what it had chosen and entering one puts its choice back, so that only one of
// clef and key differs from the start when the sheet closes.

#include "dialogs/transpose/ThumbKey.h"
#include "platform/dlg/PropertySheet.h"

class CMeasure;
class CTransposeRangePage;

class CTransposeTypePage : public CPropertyPage
{
public:
    static constexpr UINT IDD = 156;
    enum Control {
        IDC_MODE_CLEF = 1001,
        IDC_MODE_KEY = 1002,
        IDC_MODE_PITCH = 1003,
        IDC_SCROLL = 1004,
        IDC_MAJOR = 1005,
        IDC_MINOR = 1006,
        IDC_MOVE_NOTES = 1007,
        IDC_UP = 1008,
        IDC_DOWN = 1009,
        IDC_CLOSEST = 1010,
        IDC_SEMITONES = 1011,
        IDC_SEMITONES_SPIN = 1012,
        IDC_ENHARMONIC = 1013,
        IDC_OCTAVES = 1014,
        IDC_OCTAVES_SPIN = 1015,
        IDC_ADJUST_STEMS = 1016,
        IDC_MOVE_RESTS = 1017,
        IDC_TRANSPOSE_SYMBOLS = 1018,
        IDC_ASK_CHORD = 1019,
        IDC_STRATEGY = 1020,
        IDC_DISPLAY = 1021,
    };
    struct Options
    {
        bool enharmonic = false;
        bool adjustStems = false;
        bool transposeSymbols = false;
        bool askForChord = false;
        bool moveRests = false;
    };

    // `currentStaffEntry`: the limits page's staff entry of the cursor's staff (1 for the first staff).
    CTransposeTypePage(CTransposeRangePage* range, int currentStaffEntry);

    // Key 0 and treble clef, then the measure's key and the clef in force at its start; both are kept as
    // the values to return to.
    void InitFromMeasure(const CMeasure* measure);
    int GetStartKey() const { return m_startKey; }
    int GetStartClef() const { return m_startClef; }

    int GetMode() const;
    void SetMode(int mode);
    // 0 when "Move notes" is off; with it on and no button set "Closest" is checked.
    int GetDirection() const;
    void SetDirection(int direction);
    int GetKey() const;
    void SetKey(int key);
    int GetClef() const;
    void SetClef(int clef);
    // Typed values outside -12..12 and -2..2 are clamped.
    int GetSemitones() const;
    void SetSemitones(int semitones);
    int GetOctaves() const;
    void SetOctaves(int octaves);
    int GetStrategy() const;
    void SetStrategy(int strategy);
    Options GetOptions() const;
    void SetOptions(const Options& options);

    // "C Major" and "A Minor" for key 0; -7..7.
    static CString MajorName(int key);
    static CString MinorName(int key);

protected:
    BOOL OnInitDialog() override;
    // Takes the controls' values before the sheet's windows go.
    void OnOK() override;
    // Leaving the page or OK: a number field that holds no integer is refused with the usual prompt.
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    bool hasWindow() const { return GetSafeHwnd() != nullptr; }
    void ChangeMode(int mode);
    void SetScrollForMode();
    void UpdateNames();
    void UpdateControls();
    void ReadScroll() const;
    // A number field's value clamped into its range, kept in `stored`; a text that is no number keeps it.
    int ReadNumber(int id, int low, int high, int& stored) const;
    void ShowNumber(int id, int value, int low, int high, int& stored);

    CTransposeRangePage* m_range;
    CThumbKey m_display;
    mutable int m_mode = 1;
    mutable int m_direction = 2;
    mutable int m_key = 0;
    mutable int m_clef = 1;
    mutable int m_semitones = 0;
    mutable int m_octaves = 0;
    int m_strategy = 1;
    Options m_options;
    int m_startKey = 0;
    int m_startClef = 1;
    int m_keyChosen = 0;
    int m_clefChosen = 1;
    int m_staffForKey = 0;
    int m_staffForClef = 1;
};
