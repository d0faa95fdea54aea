#pragma once
// CAboutDlg: the about box. It opens with its information area hidden and a chime (silent while Shift is
// held); Shift+OK plays the chime again, a double click with Shift and Ctrl shows or hides the program's
// counters, a double click on the picture opens the credits, and "Dealers" the dealer list.

#include "app/LinkStatic.h"
#include "platform/dlg/Dialog.h"

#include <string>
#include <vector>

class CAboutDlg : public CDialog
{
public:
    static constexpr int kDealers = 1024, kPicture = 1076, kStoreLink = 1091, kSiteLink = 1092,
                         kMailLink = 1093, kInformation = 1167;

    explicit CAboutDlg(CWnd* parent = nullptr);

    // Seconds of running time: the stored total plus this run, saturating at the largest value. The tick
    // count may have wrapped since the start.
    static DWORD TotalRunningSeconds(DWORD stored, DWORD startTick, DWORD now);
    // The text of the information area (string 24 filled in).
    static CString InformationText();
    // A printf-like format from the string table filled with the values in order; only %s, %d with an
    // optional zero-padded width and %% are known, and a missing value leaves its place empty.
    struct FormatValue
    {
        bool isText;
        std::string text;
        long long number;
    };
    static std::string FillFormat(const std::string& format, const std::vector<FormatValue>& values);

    bool IsExpanded() const { return m_expanded; }
    // The client height with the information area shown.
    int GetFullHeight() const { return m_fullHeight; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnDealers();
    DECLARE_MESSAGE_MAP()

private:
    void playChime();
    // The top of the information area in client coordinates.
    int informationTop() const;
    // Makes the client area this tall.
    void setHeight(int height);

    CLinkStatic m_storeLink;
    CLinkStatic m_siteLink;
    CLinkStatic m_mailLink;
    int m_fullHeight = 0;
    bool m_expanded = false;
};

// Runs the about box modally.
void ShowAboutBox(CWnd* parent);
