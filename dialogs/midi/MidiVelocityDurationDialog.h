#pragma once
// CMidiVelocityDurationDialog: asks by how many percent the selected notes' velocities and lengths are
// scaled. Each percentage has an edit and a scroll bar of 0 to 200 (a typed number beyond widens it); a
// percentage is never 0. With both at 100 the opener has nothing to do (IsIdentity).

#include "dialogs/midi/ScrollNumber.h"
#include "platform/dlg/Dialog.h"

class CMidiVelocityDurationDialog : public CDialog
{
public:
    static constexpr UINT IDD = 20613;
    static constexpr int kVelocityEdit = 21017, kVelocityBar = 21018;
    static constexpr int kDurationEdit = 20903, kDurationBar = 21020;

    explicit CMidiVelocityDurationDialog(CWnd* pParent = nullptr);

    int GetVelocityPercent() const { return m_velocity.GetValue(); }
    int GetDurationPercent() const { return m_duration.GetValue(); }
    bool IsIdentity() const { return GetVelocityPercent() == 100 && GetDurationPercent() == 100; }
    int GetVelocityHigh() const { return m_velocity.GetHigh(); }

protected:
    BOOL OnInitDialog() override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVelocityChange() { m_velocity.OnChange(*this); }
    void OnDurationChange() { m_duration.OnChange(*this); }
    void OnVelocityKillFocus() { m_velocity.OnKillFocus(*this); }
    void OnDurationKillFocus() { m_duration.OnKillFocus(*this); }
    DECLARE_MESSAGE_MAP()

private:
    CScrollNumber m_velocity{kVelocityEdit, kVelocityBar, 0, 200};
    CScrollNumber m_duration{kDurationEdit, kDurationBar, 0, 200};
};
