#pragma once
// CKeySignaturePropertiesDlg: "Key Signature properties": the signature chosen from seven flats to seven
// sharps, and whether the key change is left out at the end of the staff before it. The dialog changes
// nothing in the score; its caller applies the fields.

#include "platform/dlg/Dialog.h"

#include <cstdint>

class CKeySignaturePropertiesDlg : public CDialog
{
public:
    static constexpr UINT IDD = 337;
    static constexpr int IDC_TYPE = 1001;
    static constexpr int IDC_HIDE_COURTESY = 1002;

    CKeySignaturePropertiesDlg(std::uint32_t count, std::uint8_t kind, bool courtesy, CWnd* parent = nullptr);

    // The list entry of a key: 7 less the flats or 7 plus the sharps; a count beyond seven shows seven.
    static int IndexOfKey(std::uint32_t count, std::uint8_t kind);
    std::uint32_t GetCount() const;
    // Flats (32) below the middle entry, else sharps (128), also for no accidentals.
    std::uint8_t GetKind() const;
    bool GetCourtesy() const { return !m_hideCourtesy; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int m_index = 7;
    int m_hideCourtesy = FALSE;
};
