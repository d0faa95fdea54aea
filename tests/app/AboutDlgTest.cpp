// The about box and the dialogs it opens: the chime (silent with Shift, again with Shift+OK), the hidden
// counters shown by Shift+Ctrl double click, four credit pages, the scrolled dealer list and the links,
// which open their addresses through the desktop.

#include "tests/app/AppFixture.h"

#include "app/AboutDevelopersDlg.h"
#include "app/AboutDlg.h"
#include "app/DealersDlg.h"
#include "app/LinkStatic.h"
#include "app/StartupIds.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/msg/KeyState.h"
#include "platform/shell/Shell.h"
#include "platform/thread/Clock.h"
#include "platform/wnd/Cursor.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/app/WindowPicture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <regex>

namespace vl::test {
namespace {

// Sends the chime to a file in the test's folder and collects opened addresses in a list instead
// of passing them to the desktop. DoModal blocks, so a test first registers a callback with
// whenDialogShown; the callback posts input and chains further steps with whenReady until the
// dialog closes, and the checks after DoModal look at what the steps recorded.
class About : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        wave = dir.file("chime.wav");
        setenv("VELMORA_WAVE_FILE", wave.c_str(), 1);
        vl::setOpenUrlHook([this](const CString& address) {
            opened.push_back(address.str());
            return true;
        });
    }
    void TearDown() override
    {
        // Key state and hook are set through free functions and would otherwise outlast the test.
        // The hook also captures this fixture, so it has to go before the fixture does.
        vl::setKeyDown(VK_SHIFT, false);
        vl::setOpenUrlHook({});
        unsetenv("VELMORA_WAVE_FILE");
        AppFixture::TearDown();
    }
    // A plain PCM WAV header takes 44 bytes, so a larger file holds samples. A missing file has
    // size 0 and counts as not written.
    bool chimeWritten() const { return QFileInfo(QString::fromStdString(wave)).size() > 44; }
    // Posted, not sent: the call returns at once and the dialog's message loop handles the message
    // later, in the order of posting. What the message causes must therefore be awaited with
    // whenReady.
    static void post(CWnd* window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        ::PostMessage(window->GetSafeHwnd(), message, wParam, lParam);
    }
    // A button press, or Esc for IDCANCEL (the about box has no Cancel button).
    static void click(CDialog& dialog, int id) { post(&dialog, WM_COMMAND, static_cast<WPARAM>(id)); }
    // Press and release at the same client point, 2 pixels inside the link's corner.
    static void clickLink(CWnd* link)
    {
        post(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        post(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    static int height(CWnd& window)
    {
        CRect r;
        window.GetClientRect(&r);
        return r.Height();
    }
    std::string wave;
    // In the order of opening, which the link test compares as well.
    std::vector<std::string> opened;
};

TEST_F(About, ShiftKeepsItSilentAndShiftOkReplays)
{
    ASSERT_TRUE(start());
    // Shift goes down before the dialog exists, because the chime belongs to its opening.
    vl::setKeyDown(VK_SHIFT, true);
    whenDialogShown([this](CDialog& about) {
        EXPECT_FALSE(chimeWritten());
        vl::setKeyDown(VK_SHIFT, false);
        click(about, IDCANCEL);
    });
    EXPECT_EQ(CAboutDlg(frame()).DoModal(), IDCANCEL);
    // Asked again after the box has closed, so a chime that started late would be noticed too.
    EXPECT_FALSE(chimeWritten());

    bool stayed = false;
    whenDialogShown([&](CDialog& dialog) {
        // The later step runs after this callback has returned, so it takes this pointer by value;
        // a reference to a local would dangle. The flag stayed lives in the test body and may be
        // captured by reference.
        CDialog* about = &dialog;
        EXPECT_TRUE(spinUntil([&] { return chimeWritten(); }));
        // With the first chime's file gone, a file that appears after Shift+OK can only come from
        // the replay.
        QFile::remove(QString::fromStdString(wave));
        vl::setKeyDown(VK_SHIFT, true);
        click(*about, IDOK);
        whenReady([this] { return chimeWritten(); },
                  [&stayed, about] {
                      // The same dialog must still be up after Shift+OK. The OK without Shift then
                      // closes it and gives DoModal its IDOK.
                      stayed = shownModalDialog() == about;
                      vl::setKeyDown(VK_SHIFT, false);
                      click(*about, IDOK);
                  });
    });
    EXPECT_EQ(CAboutDlg(frame()).DoModal(), IDOK);
    EXPECT_TRUE(stayed);
}

TEST_F(About, ShiftCtrlDoubleClickShowsTheCounters)
{
    ASSERT_TRUE(start());
    // Different numbers for the counters, so that two of them swapped in the text would fail the
    // test.
    app->SetSettingInt(SETTING_START_COUNT, 7);
    app->SetSettingDword(SETTING_TOTAL_RUNNING_TIME, 3725);
    app->SetSettingInt(SETTING_RECOGNITION_COUNT, 3);
    app->SetSettingInt(SETTING_MIDI_CONVERSION_COUNT, 4);
    // The running time adds the seconds since the program started: the time shown lies between the
    // readings taken just before and just after, however long the machine took to get here.
    const DWORD earliest = CAboutDlg::TotalRunningSeconds(3725, app->GetStartTick(), GetTickCount());
    const std::string text = CAboutDlg::InformationText().str();
    const DWORD latest = CAboutDlg::TotalRunningSeconds(3725, app->GetStartTick(), GetTickCount());
    EXPECT_EQ(text.find("\tApplication version:\t"), 0u);
    bool timeShown = false;
    for (DWORD seconds = earliest; seconds <= latest && !timeShown; ++seconds) {
        char line[80];
        // Hours, minutes and seconds as the box should print them: 3725 gives 3725 / 3600 = 1, 62
        // % 60 = 2 and 3725 % 60 = 5, so "1:02:05".
        std::snprintf(line, sizeof line,
                      "\r\n\tInstance version:\t7\r\n\tTotal running time:\t%u:%02u:%02u\r\n", seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
        timeShown = text.find(line) != std::string::npos;
    }
    EXPECT_TRUE(timeShown) << text << " (" << earliest << " to " << latest << " s)";
    // The program's own build date, as the compiler writes it ("Dec 17 2026"): this file may have been
    // compiled on another day than the dialog's.
    EXPECT_TRUE(
        std::regex_search(text, std::regex("\r\n\tRecognitions cnt:\t3\r\n\tMIDI Convs cnt:\t4\r\n"
                                           "\tCompilation date:\t[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}")))
        << text;

    // Filled in three steps: as opened, expanded, and folded again by the second double click.
    std::vector<int> heights;
    CString shown;
    whenDialogShown([&](CDialog& dialog) {
        auto* about = static_cast<CAboutDlg*>(&dialog);
        heights.push_back(height(*about));
        lookAt(*about, picturePath("about-box.png"));
        post(about, WM_LBUTTONDBLCLK, MK_SHIFT | MK_CONTROL, MAKELPARAM(5, 5));
        whenReady([about] { return about->IsExpanded(); },
                  [&heights, &shown, about] {
                      heights.push_back(height(*about));
                      about->GetDlgItemText(CAboutDlg::kInformation, shown);
                      lookAt(*about, picturePath("about-box-expanded.png"));
                      post(about, WM_LBUTTONDBLCLK, MK_SHIFT | MK_CONTROL, MAKELPARAM(5, 5));
                      whenReady([about] { return !about->IsExpanded(); },
                                [&heights, about] {
                                    heights.push_back(height(*about));
                                    click(*about, IDCANCEL);
                                });
                  });
    });
    // A named object here, because its full height is asked for after DoModal has returned.
    CAboutDlg about(frame());
    about.DoModal();
    // An assertion that ends the test, since the lines below index the list and a step that did
    // not run would leave it short.
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_EQ(heights[1], about.GetFullHeight());
    EXPECT_EQ(heights[2], heights[0]);
    EXPECT_NE(shown.str().find("Instance version:"), std::string::npos);
    EXPECT_NE(shown.str().find("MIDI Convs cnt:\t4"), std::string::npos);
}

TEST_F(About, DoubleClickingThePictureOpensTheCredits)
{
    ASSERT_TRUE(start());
    CString caption;
    whenDialogShown([&](CDialog& dialog) {
        CDialog* about = &dialog;
        CRect picture;
        about->GetDlgItem(CAboutDlg::kPicture)->GetWindowRect(&picture);
        // GetWindowRect answers in screen coordinates, while the position in a double-click
        // message is in client coordinates of the dialog.
        about->ScreenToClient(&picture);
        // Outside the picture nothing opens; inside it the credits do.
        post(about, WM_LBUTTONDBLCLK, 0, MAKELPARAM(picture.right + 5, picture.top + 3));
        post(about, WM_LBUTTONDBLCLK, 0, MAKELPARAM(picture.left + 3, picture.top + 3));
        // The about box itself counts as a shown modal dialog, so the wait is for a different one
        // on top of it.
        whenReady([about] { return shownModalDialog() && shownModalDialog() != about; },
                  [&caption, about] {
                      CDialog* credits = shownModalDialog();
                      credits->GetWindowText(caption);
                      lookAt(*credits, picturePath("about-credits.png"));
                      click(*credits, IDCANCEL);
                      // The about box is closed only once it is on top again; the credits run
                      // their own modal loop above it until then.
                      whenReady([about] { return shownModalDialog() == about; },
                                [about] { click(*about, IDCANCEL); });
                  });
    });
    CAboutDlg(frame()).DoModal();
    EXPECT_EQ(caption, "Publisher");
}

TEST(CAboutDevelopersDlg, PagesTurnAndTheLastOneReadsOk)
{
    // What must show after each press of OK. The first row belongs to the first press, when
    // GetNextPage goes from 1 to 2.
    struct Page
    {
        int next;
        const char* caption;
        const char* button;
        const char* word;
    };
    const Page pages[] = {{2, "Publisher", "Next", "LilyPond"},
                          {3, "Developers", "Next", "Development"},
                          {4, "Music", "OK", "sample scores"}};
    bool closed = false;
    // Mismatches are collected and checked after DoModal, so a wrong page does not keep the dialog
    // from being paged to its end and closed.
    std::vector<std::string> problems;
    whenDialogShown([&](CDialog& dialog) {
        auto& credits = static_cast<CAboutDevelopersDlg&>(dialog);
        CString text;
        credits.GetDlgItemText(CAboutDevelopersDlg::kText, text);
        if (credits.GetNextPage() != 1 || text.str().find("Corvane") == std::string::npos)
            problems.push_back("first page");
        for (const Page& p : pages) {
            // Sent, not posted: the page has turned when the call returns, and the controls can be
            // read on the next lines.
            credits.SendMessage(WM_COMMAND, IDOK, 0);
            CString caption, button, shown;
            credits.GetWindowText(caption);
            credits.GetDlgItemText(IDOK, button);
            credits.GetDlgItemText(CAboutDevelopersDlg::kText, shown);
            if (credits.GetNextPage() != p.next || caption != p.caption || button != p.button ||
                shown.str().find(p.word) == std::string::npos)
                problems.push_back(std::to_string(p.next) + ": " + caption.str() + " / " + button.str());
        }
        // The fourth press falls on the last page, where the button reads OK, and ends the dialog
        // with IDOK.
        credits.SendMessage(WM_COMMAND, IDOK, 0);
        closed = true;
    });
    CAboutDevelopersDlg credits;
    EXPECT_EQ(credits.DoModal(), IDOK);
    EXPECT_TRUE(closed);
    // The macro evaluates the streamed message only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(CAboutDevelopersDlg, ScramblingTwiceGivesTheTextBack)
{
    const CString text = "Page 1:\tThe Velmora team <team@example.com> ~ 100%\r\n";
    const CString stored = CAboutDevelopersDlg::Scramble(text);
    // Without this check a Scramble that returns its input unchanged would pass the round trip
    // below.
    EXPECT_NE(stored, text);
    EXPECT_EQ(CAboutDevelopersDlg::Scramble(stored), text);
    // Only printable characters change; the stored form stays printable.
    for (char c : stored.str())
        EXPECT_TRUE((c >= '!' && c <= '~') || c == ' ' || c == '\t' || c == '\r' || c == '\n');
}

TEST_F(About, TheDealerListScrollsByPageAndStopsAtTheEnd)
{
    ASSERT_TRUE(start());
    std::vector<int> positions, tops;
    int high = 0, textHeight = 0;
    whenDialogShown([&](CDialog& dialog) {
        auto& dealers = static_cast<CDealersDlg&>(dialog);
        CScrollBar* bar = dealers.ScrollBar();
        ASSERT_NE(bar, nullptr);
        int low = 0;
        bar->GetScrollRange(&low, &high);
        CRect text;
        dealers.Text().GetWindowRect(&text);
        textHeight = text.Height();
        // Sends one scroll command and records the bar's position and the text's top edge relative
        // to the placeholder. The two should mirror each other: position 100 puts the top at -100.
        const auto step = [&](UINT code) {
            dealers.SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
            positions.push_back(bar->GetScrollPos());
            CRect r;
            dealers.Text().GetWindowRect(&r);
            dealers.GetDlgItem(CDealersDlg::kPlaceholder)->ScreenToClient(&r);
            tops.push_back(r.top);
        };
        step(SB_PAGEDOWN);
        lookAt(dealers, picturePath("about-dealers.png"));
        // With the first step this makes 31 pages of 100, enough to run into the end of any range
        // up to 3100. Indexes 0 to 30 of the lists are these page steps.
        for (int k = 0; k < 30; ++k)
            step(SB_PAGEDOWN);
        // From the end, a line up gives high - 4, a page up high - 104 and a line down high - 100,
        // at indexes 31 to 33.
        step(SB_LINEUP);
        step(SB_PAGEUP);
        step(SB_LINEDOWN);
        // A thumb message carries its target position, 37, in the high word. It is sent without
        // step, so positions gets a 35th entry and tops does not.
        dealers.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 37), 0);
        positions.push_back(bar->GetScrollPos());
        click(dealers, IDOK);
    });
    CDealersDlg(frame()).DoModal();
    ASSERT_EQ(positions.size(), 35u);
    EXPECT_GT(high, 0);
    // The range is the part of the text that does not fit into one visible page, so the last
    // position shows the text's end.
    EXPECT_EQ(high, textHeight - CDealersDlg::kPage);
    EXPECT_EQ(positions[0], 100);
    EXPECT_EQ(tops[0], -100);
    EXPECT_EQ(positions[30], high);
    EXPECT_EQ(tops[30], -high);
    EXPECT_EQ(positions[31], high - 4);
    EXPECT_EQ(positions[32], high - 104);
    EXPECT_EQ(positions[33], high - 100);
    EXPECT_EQ(positions[34], 37);
}

TEST_F(About, LinksOpenTheirAddressesAndMailAddressesAsMail)
{
    ASSERT_TRUE(start());
    whenDialogShown([this](CDialog& dialog) {
        CDialog* about = &dialog;
        // The program's own pointing hand shows over a link.
        CWnd* store = about->GetDlgItem(CAboutDlg::kStoreLink);
        // The message is sent directly, so no mouse has to move and the cursor can be read on the
        // next line.
        store->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(store->GetSafeHwnd()), HTCLIENT);
        // Rules out null first: two null handles would satisfy the comparison below.
        EXPECT_NE(::GetCursor(), nullptr);
        EXPECT_EQ(::GetCursor(), vl::loadCursorResource(CLinkStatic::kHandCursor));
        // Messages are handled in the order posted, so the addresses arrive as store, site, mail,
        // the order expected at the end.
        for (int id : {CAboutDlg::kStoreLink, CAboutDlg::kSiteLink, CAboutDlg::kMailLink})
            clickLink(about->GetDlgItem(id));
        // The dealer dialog is opened only after three addresses have come in, which keeps its two
        // links behind them in the list.
        whenReady([this] { return opened.size() == 3; },
                  [this, about] {
                      click(*about, CAboutDlg::kDealers);
                      whenReady([about] { return shownModalDialog() && shownModalDialog() != about; },
                                [this, about] {
                                    auto* dealers = static_cast<CDealersDlg*>(shownModalDialog());
                                    // The dealer links are children of the scrolled text, not of
                                    // the dialog, so they are looked up there.
                                    clickLink(dealers->Text().GetDlgItem(2020));
                                    clickLink(dealers->Text().GetDlgItem(2030));
                                    whenReady([this] { return opened.size() == 5; },
                                              [dealers, about] {
                                                  click(*dealers, IDOK);
                                                  whenReady([about] { return shownModalDialog() == about; },
                                                            [about] { click(*about, IDCANCEL); });
                                              });
                                });
                  });
    });
    CAboutDlg(frame()).DoModal();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example.com/velmora",
                                                "https://www.example.com/velmora", "mailto:support@example.com",
                                                "https://www.example.com/dealers",
                                                "mailto:sales@northern.example.com"}));
}

TEST(CAboutDlg, RunningTimeAddsThisRunAcrossATickWrapAndSaturates)
{
    struct Case
    {
        DWORD stored, start, now, total;
    };
    // Whole seconds of the run are added to the stored total: 1000 to 4999 is 3999 ms and counts
    // as 3. In the fourth row 100 s meet a total that is 15 below the largest DWORD, so the sum
    // stays at that largest value instead of wrapping to a small one.
    const Case cases[] = {
        {0, 1000, 4999, 3},
        {3725, 0, 0, 3725},
        // The tick count wrapped during the run: 8192 ms went by.
        {10, 0xFFFFF000u, 0x1000u, 18},
        {0xFFFFFFF0u, 0, 100000, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0, 5000, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAboutDlg::TotalRunningSeconds(c.stored, c.start, c.now), c.total) << c.stored;
}

TEST_F(About, EndingTheProgramAddsTheRunToTheTotal)
{
    ASSERT_TRUE(start());
    app->SetSettingDword(SETTING_TOTAL_RUNNING_TIME, 100);
    app->ExitInstance();
    // Not strictly greater, because a run of less than a second adds 0. The upper bound leaves a
    // slow machine ten minutes and still catches a tick count added as if it were seconds only
    // when it is that large.
    EXPECT_GE(app->GetSettingDword(SETTING_TOTAL_RUNNING_TIME), 100u);
    EXPECT_LT(app->GetSettingDword(SETTING_TOTAL_RUNNING_TIME), 100u + 600);
}

TEST(CAboutDlg, FormatsFillOnlyKnownConversions)
{
    using V = CAboutDlg::FormatValue;
    struct Case
    {
        const char* format;
        std::vector<V> values;
        std::string out;
    };
    // In a value, true marks text and false a number. "%5d" pads 7 to five places, which with the
    // blank before it makes five spaces. A conversion without a value gives nothing, an unknown
    // one stays as written, and the huge width is held to 100 characters: 99 spaces and the digit.
    const Case cases[] = {
        {"%s is %d", {{true, "x", 0}, {false, {}, 42}}, "x is 42"},
        {"%d:%02d:%02d", {{false, {}, 1}, {false, {}, 2}, {false, {}, 5}}, "1:02:05"},
        {"100%% %5d|", {{false, {}, 7}}, "100%     7|"},
        // Values missing, an unknown conversion and a trailing per cent sign stay harmless.
        {"%d %s %n %", {}, "  %n %"},
        {"%999999999999d", {{false, {}, 1}}, std::string(99, ' ') + "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAboutDlg::FillFormat(c.format, c.values), c.out) << c.format;
}

} // namespace
} // namespace vl::test
