/*
 * Runs the modal about box, which switches between a short and a full form by changing its window
 * height. OnInitDialog measures the full client height and then cuts the window off at the
 * information area; a double click with modifier keys later moves between the two heights. The
 * counters come from the application's settings, pass through FillFormat and land in the
 * information control. The chime plays in the background, so OnOK and OnCancel stop it before they
 * close the box.
 */
#include "app/AboutDlg.h"

#include "app/AboutDevelopersDlg.h"
#include "app/AppIds.h"
#include "app/DealersDlg.h"
#include "app/StartupIds.h"
#include "app/Velmora4App.h"
#include "platform/dlg/MessageBox.h"
#include "platform/msg/KeyState.h"
#include "platform/thread/Clock.h"
#include "platform/wave/PlaySound.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <cstdint>

#ifndef VELMORA_VERSION_TEXT
#define VELMORA_VERSION_TEXT "0"
#endif

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_LBUTTONDBLCLK()
ON_BN_CLICKED(CAboutDlg::kDealers, OnDealers)
END_MESSAGE_MAP()

namespace {

bool held(int key)
{
    // The high bit tells whether the key is down; the low bit holds the toggle state and is masked
    // out.
    return (GetKeyState(key) & 0x8000) != 0;
}

LPCTSTR chime()
{
    // With SND_RESOURCE, PlaySound takes a resource id in place of the name pointer.
    return reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(IDR_ABOUT_SOUND));
}

} // namespace

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent)
{
}

DWORD CAboutDlg::TotalRunningSeconds(DWORD stored, DWORD startTick, DWORD now)
{
    // Unsigned difference: right across one wrap of the tick count.
    const DWORD run = static_cast<DWORD>(now - startTick) / 1000;
    // Compared by subtraction, because stored + run could itself wrap. A start at 0xFFFFFC18 and
    // now at 1000 are 2000 ms apart, so run is 2.
    return run > UINT32_MAX - stored ? UINT32_MAX : stored + run;
}

std::string CAboutDlg::FillFormat(const std::string& format, const std::vector<FormatValue>& values)
{
    // Limits the padding and also keeps width * 10 from overflowing, however many digits the
    // format holds.
    constexpr int kMaxWidth = 100;
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        const bool zero = format[j] == '0';
        int width = 0;
        // The 0 that asks for zero padding is read as a digit too and adds nothing: %02d gives
        // width 2, and the value 5 becomes 05.
        for (; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j)
            width = std::min(kMaxWidth, width * 10 + (format[j] - '0'));
        // An unknown letter, or the end of the text after the digits, copies just the % and uses
        // up no value; the characters behind it follow as plain text.
        if (j >= format.size() || (format[j] != 'd' && format[j] != 's')) {
            out += format[i];
            continue;
        }
        std::string text;
        if (next < values.size())
            text = values[next].isText ? values[next].text : std::to_string(values[next].number);
        // Counts on even past the last value, so the remaining places stay empty apart from their
        // padding.
        ++next;
        if (static_cast<int>(text.size()) < width)
            text.insert(0, static_cast<size_t>(width) - text.size(), zero ? '0' : ' ');
        out += text;
        i = j;
    }
    return out;
}

CString CAboutDlg::InformationText()
{
    const CVelmora4App* app = GetVelmoraApp();
    if (!app)
        return CString();
    const DWORD seconds = TotalRunningSeconds(app->GetSettingDword(SETTING_TOTAL_RUNNING_TIME), app->GetStartTick(),
                                              GetTickCount());
    CString format;
    format.LoadString(IDS_ABOUT_INFORMATION);
    // The list order must match the order of the places in the string. 3725 seconds give 1, 62 %
    // 60 = 2 and 5.
    return FillFormat(format.str(), {{true, VELMORA_VERSION_TEXT, 0},
                                     {false, {}, app->GetSettingInt(SETTING_START_COUNT)},
                                     {false, {}, seconds / 3600},
                                     {false, {}, seconds / 60 % 60},
                                     {false, {}, seconds % 60},
                                     {false, {}, app->GetSettingInt(SETTING_RECOGNITION_COUNT)},
                                     {false, {}, app->GetSettingInt(SETTING_MIDI_CONVERSION_COUNT)},
                                     {true, __DATE__, 0}})
        .c_str();
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_storeLink.SubclassDlgItem(kStoreLink, this);
    m_siteLink.SubclassDlgItem(kSiteLink, this);
    m_mailLink.SubclassDlgItem(kMailLink, this);
    CString address;
    address.LoadString(IDS_STORE_ADDRESS);
    m_storeLink.SetAddress(address);
    address.LoadString(IDS_SITE_ADDRESS);
    m_siteLink.SetAddress(address);

    CRect client;
    GetClientRect(&client);
    // Must be taken before setHeight shrinks the window, as it is the height the box grows back
    // to.
    m_fullHeight = client.Height();
    setHeight(informationTop());
    if (!held(VK_SHIFT))
        playChime();
    return TRUE;
}

int CAboutDlg::informationTop() const
{
    CRect box;
    if (CWnd* information = GetDlgItem(kInformation)) {
        information->GetWindowRect(&box);
        ScreenToClient(&box);
        return box.top;
    }
    // Without the information control nothing is cut off.
    return m_fullHeight;
}

void CAboutDlg::setHeight(int height)
{
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // MoveWindow wants the outer size, so caption and borders are added: a client 300 high in a
    // window 330 high, asked for 200, gives 230.
    MoveWindow(window.left, window.top, window.Width(), height + window.Height() - client.Height());
}

void CAboutDlg::playChime()
{
    const DWORD flags = SND_RESOURCE | SND_ASYNC | SND_NODEFAULT;
    // The sound device may be busy for a moment: one more try, then silence.
    if (!PlaySound(chime(), nullptr, flags))
        PlaySound(chime(), nullptr, flags);
}

void CAboutDlg::OnOK()
{
    if (held(VK_SHIFT)) {
        playChime();
        return;
    }
    // A null name stops a chime that is still playing.
    PlaySound(nullptr, nullptr, 0);
    CDialog::OnOK();
}

void CAboutDlg::OnCancel()
{
    PlaySound(nullptr, nullptr, 0);
    CDialog::OnCancel();
}

void CAboutDlg::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // Both bits must be set; Shift or Ctrl alone goes on to the picture test below.
    if ((nFlags & (MK_SHIFT | MK_CONTROL)) == (MK_SHIFT | MK_CONTROL)) {
        MessageBeep(0);
        if (m_expanded) {
            setHeight(informationTop());
        } else {
            setHeight(m_fullHeight);
            // Filled again at each opening, so that the running time is current.
            SetDlgItemText(kInformation, InformationText());
        }
        m_expanded = !m_expanded;
        return;
    }
    CRect picture;
    if (CWnd* item = GetDlgItem(kPicture)) {
        item->GetWindowRect(&picture);
        // The mouse point is in client coordinates, so the picture's screen rectangle has to be
        // converted before the test.
        ScreenToClient(&picture);
        if (picture.PtInRect(point)) {
            CAboutDevelopersDlg credits(this);
            credits.DoModal();
        }
    }
}

void CAboutDlg::OnDealers()
{
    CDealersDlg dealers(this);
    dealers.DoModal();
}

void ShowAboutBox(CWnd* parent)
{
    CAboutDlg about(parent);
    about.DoModal();
}
