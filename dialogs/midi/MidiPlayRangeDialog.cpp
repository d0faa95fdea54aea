#include "dialogs/midi/MidiPlayRangeDialog.h"

#include "dialogs/DlgItems.h"
#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CMidiPlayRangeDialog, CDialog)
ON_BN_CLICKED(CMidiPlayRangeDialog::kRange, OnModeClicked)
ON_BN_CLICKED(CMidiPlayRangeDialog::kAll, OnModeClicked)
ON_BN_CLICKED(CMidiPlayRangeDialog::kFirstButton, OnFirstButton)
ON_BN_CLICKED(CMidiPlayRangeDialog::kLastButton, OnLastButton)
END_MESSAGE_MAP()

CMidiPlayRangeDialog::CMidiPlayRangeDialog(int minimum, int maximum, int first, int last, bool loop,
                                           CWnd* pParent)
    : CDialog(IDD, pParent), m_minimum(minimum), m_maximum(std::max(minimum, maximum)), m_first(first),
      m_last(last), m_all(first < minimum ? 1 : 0), m_loop(loop ? 1 : 0)
{
    if (m_all) {
        m_first = m_minimum;
        m_last = m_maximum;
    }
}

BOOL CMidiPlayRangeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : {kFromSpin, kToSpin})
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id)))
            spin->SetRange32(m_minimum, m_maximum);
    enableRange();
    return TRUE;
}

void CMidiPlayRangeDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, kRange, m_all);
    DDX_Check(pDX, kLoop, m_loop);
    DDX_Text(pDX, kFrom, m_first);
    DDV_MinMaxInt(pDX, m_first, m_minimum, m_maximum);
    DDX_Text(pDX, kTo, m_last);
    DDV_MinMaxInt(pDX, m_last, m_first, m_maximum);
}

void CMidiPlayRangeDialog::enableRange()
{
    vl::EnableDlgItems(*this, {kFrom, kTo, kFromSpin, kToSpin, kFirstButton, kLastButton}, m_all == 0);
}

void CMidiPlayRangeDialog::OnModeClicked()
{
    m_all = GetCheckedRadioButton(kRange, kAll) == kAll ? 1 : 0;
    enableRange();
}

void CMidiPlayRangeDialog::OnFirstButton()
{
    SetDlgItemInt(kFrom, static_cast<UINT>(m_minimum));
}

void CMidiPlayRangeDialog::OnLastButton()
{
    SetDlgItemInt(kTo, static_cast<UINT>(m_maximum));
}
