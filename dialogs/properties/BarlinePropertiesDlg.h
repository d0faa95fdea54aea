#pragma once
// CBarlinePropertiesDlg: "Barline Properties": how the measure before the barline plays (its time
// signature's length or as written), page layout at the barline, visibility, the repeat count of a repeat
// barline and whether to split the systems there. The dialog changes nothing in the score; its caller
// fills the fields and applies them. A repeat count the list cannot show comes back as it was unless the
// user picks another.

#include "platform/dlg/Dialog.h"

class CBarlineChunk;
class CSystem;

class CBarlinePropertiesDlg : public CDialog
{
public:
    static constexpr UINT IDD = 342;
    static constexpr int IDC_PLAYBACK = 1001;
    static constexpr int IDC_PAGE_LAYOUT = 1002;
    static constexpr int IDC_INVISIBLE = 1003;
    static constexpr int IDC_REPEAT = 1004;
    static constexpr int IDC_SPLIT = 1005;
    static constexpr int kMinRepeat = 2;
    static constexpr int kMaxRepeat = 8;

    struct Fields
    {
        int playback = 0; // 0 the time signature's length, 1 as written
        bool playbackEnabled = true;
        int pageLayout = 0; // 0 default, 1 break page here, 2 never break the system here
        bool invisible = false;
        int repeatCount = kMinRepeat;
        bool repeatEnabled = false;
        bool splitEnabled = false;
        bool split = false;
    };

    // The barline's values; `playbackLocked` when the document plays every measure as written (8321).
    static Fields FieldsOf(const CBarlineChunk& barline, const CSystem* systemBefore, bool playbackLocked);

    explicit CBarlinePropertiesDlg(const Fields& fields, CWnd* parent = nullptr);
    const Fields& GetFields() const { return m_fields; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    Fields m_fields;
};
