// The application's own commands: the MIDI views' display units with their checks, the scan interface
// choice surviving a restart, new MIDI documents, the preferences dialog, the Help menu's pages and its
// fallbacks when no manual ships, and the menus that offer them.

#include "app/DocumentCommands.h"
#include "app/MenuSearch.h"
#include "dialogs/DialogPropertiesManager.h"
#include "dialogs/commands/DownloadManualDlg.h"
#include "images/ui/ScanDlg.h"
#include "midi/Midi.h"
#include "platform/dl/Module.h"
#include "platform/msg/CmdUI.h"
#include "platform/shell/Shell.h"
#include "platform/wnd/Menu.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalTestSupport.h"

#include <QFile>

using namespace vl::test;

namespace {

// Sends command ids to a started application and checks what each leaves behind: stored settings,
// menu marks, open documents, dialogs and opened addresses. command() and state() both dereference
// app, so start() has to come first in a test that uses them. Dialog answers and the address hook
// are set up before the command that needs them, because a command runs to its end inside the
// call. The menu test starts no application, as it only loads menu resources.
class AppCommands : public AppFixture
{
protected:
    // The address hook holds this, so it is removed before the test object goes. The base comes
    // last because it destroys the application. The restart test also calls this halfway, so it
    // has to work more than once in a test.
    void TearDown() override
    {
        vl::setOpenUrlHook({});
        cancelPendingSteps();
        AppFixture::TearDown();
    }
    // The result of OnCmdMsg is dropped, so an id that nothing handles passes silently here; tests
    // have to check the effect.
    void command(UINT id) { app->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CCmdUI state(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(app.get(), TRUE);
        return ui;
    }
    // Opened addresses, as the desktop would have been asked.
    void watchOpened()
    {
        vl::setOpenUrlHook([this](const CString& address) {
            opened.push_back(address.str());
            // True reports the address as opened, so the caller has no failure to announce in a
            // message box.
            return true;
        });
    }
    std::vector<std::string> opened;
};

// The values don't run parallel: ticks store 1 and measures 0, but percent stores 0 and number 1.
// Within each pair the second row must overturn the first, so a command that does nothing cannot
// pass both.
TEST_F(AppCommands, DisplayUnitsSetTheirSettingAndCheckOnlyTheirEntry)
{
    struct Case
    {
        UINT command;
        UINT setting;
        int value;
        UINT sibling;
    };
    const Case cases[] = {
        {ID_MIDI_TIME_TICKS, SETTING_MIDI_TIME_DISPLAY, 1, ID_MIDI_TIME_MEASURES},
        {ID_MIDI_TIME_MEASURES, SETTING_MIDI_TIME_DISPLAY, 0, ID_MIDI_TIME_TICKS},
        {ID_MIDI_VELOCITY_PERCENT, SETTING_MIDI_VELOCITY_DISPLAY, 0, ID_MIDI_VELOCITY_NUMBER},
        {ID_MIDI_VELOCITY_NUMBER, SETTING_MIDI_VELOCITY_DISPLAY, 1, ID_MIDI_VELOCITY_PERCENT},
    };
    ASSERT_TRUE(start());
    for (const Case& c : cases) {
        command(c.command);
        EXPECT_EQ(app->GetSettingInt(c.setting), c.value) << c.command;
        EXPECT_EQ(state(c.command).m_nCheck, 1) << c.command;
        EXPECT_EQ(state(c.sibling).m_nCheck, 0) << c.command;
        // A second time changes nothing.
        command(c.command);
        // A handler that toggled would turn the 1 of the first row back to 0 here.
        EXPECT_EQ(app->GetSettingInt(c.setting), c.value) << c.command;
    }
}

TEST_F(AppCommands, TheScannersOwnInterfaceIsRememberedAcrossARestart)
{
    ASSERT_TRUE(start());
    const DWORD before = app->GetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS);
    // The bit has to start clear, or the OR below would equal the old value and prove nothing.
    ASSERT_EQ(before & CScanDlg::kOptSourceInterface, 0u);
    EXPECT_TRUE(state(ID_SCAN_OWN_INTERFACE).m_bRadio);
    command(ID_SCAN_SCANNER_INTERFACE);
    // The restart: the first application is destroyed and start() builds another, so the choice
    // can only come back from the stored settings.
    TearDown();
    SetUp();
    ASSERT_TRUE(start());
    // Comparing the whole DWORD also shows that the other option bits were left alone.
    EXPECT_EQ(app->GetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS), before | CScanDlg::kOptSourceInterface);
    EXPECT_TRUE(state(ID_SCAN_SCANNER_INTERFACE).m_bRadio);
    EXPECT_FALSE(state(ID_SCAN_OWN_INTERFACE).m_bRadio);
    command(ID_SCAN_OWN_INTERFACE);
    EXPECT_EQ(app->GetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS), before);
}

TEST_F(AppCommands, NewMidiAndMidiInputOpenASongAndLeaveNoFlags)
{
    ASSERT_TRUE(start());
    for (const UINT id : {ID_FILE_NEW_MIDI, ID_FILE_MIDI_INPUT}) {
        // Counted afresh in each round, since the song of the first round is still open in the
        // second.
        const int before = app->CountOpenDocuments(TEMPLATE_MIDI);
        command(id);
        EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_MIDI), before + 1) << id;
        EXPECT_EQ(app->GetActionFlags() & (ACTION_NEW_MIDI | ACTION_MIDI_RECORD), 0u) << id;
    }
    POSITION pos = midiTemplate()->GetFirstDocPosition();
    auto* doc = dynamic_cast<CVelmora4Doc*>(midiTemplate()->GetNextDoc(pos));
    ASSERT_NE(doc, nullptr);
    // A new song is a document with MIDI data and no score.
    EXPECT_EQ(doc->GetScore(), nullptr);
    ASSERT_NE(doc->GetMidi(), nullptr);
    EXPECT_EQ(doc->GetMidi()->GetPartCount(), 1);
}

TEST_F(AppCommands, ProgramPreferencesOpensTheDialogOverTheProgramsSet)
{
    ASSERT_TRUE(start());
    CString title;
    whenDialogShown([&](CDialog& d) {
        // For another kind of dialog the title stays empty and the comparison below fails; the
        // dialog is ended either way, so the test doesn't hang.
        if (dynamic_cast<CDialogPropertiesManager*>(&d))
            d.GetWindowText(title);
        d.EndDialog(IDCANCEL);
    });
    command(ID_APP_PREFERENCES);
    EXPECT_EQ(title, CString("Program Preferences"));
}

TEST_F(AppCommands, HelpOpensTheMakersPagesAndTheManualWhereItIs)
{
    ASSERT_TRUE(start());
    watchOpened();
    command(ID_HELP_ONLINE_MANUAL);
    command(ID_HELP_UPDATES);
    // Stops the test here if an address is missing, as the next lines index both.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    EXPECT_NE(opened[0], opened[1]);

    // No manual ships: both names fail, then the introduction, each with the message naming the folder.
    command(ID_HELP_USER_MANUAL);
    command(ID_HELP_INTRODUCTION);
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("(" + vl::programFolder() + ")"), std::string::npos) << boxes[0];

    // The second name is enough.
    const std::string manual = vl::programFolder() + "/Manual.pdf";
    // The file goes into the program's real folder, so a manual already there must not be
    // overwritten and then deleted.
    ASSERT_FALSE(QFile::exists(QString::fromStdString(manual)));
    writeFile(manual, "%PDF-1.4\n");
    command(ID_HELP_USER_MANUAL);
    // Removed before the next ASSERT, which would leave the function on failure and let the file
    // disturb other tests.
    QFile::remove(QString::fromStdString(manual));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], "file://" + manual);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(AppCommands, DownloadManualShowsTheOffer)
{
    ASSERT_TRUE(start());
    bool offered = false;
    whenDialogShown([&](CDialog& d) {
        // Stays false both when no dialog opens and when a different one does.
        offered = dynamic_cast<CDownloadManualDlg*>(&d) != nullptr;
        d.EndDialog(IDCANCEL);
    });
    command(ID_HELP_DOWNLOAD_MANUAL);
    EXPECT_TRUE(offered);
}

TEST_F(AppCommands, TheMenusOfferTheApplicationsCommands)
{
    struct Case
    {
        UINT menu;
        std::vector<UINT> commands;
    };
    // Required in each of the three menus, on top of its own list.
    const std::vector<UINT> everywhere = {ID_FILE_NEW, ID_FILE_NEW_MIDI, ID_FILE_MIDI_INPUT, ID_FILE_PRINT_SETUP,
                                          ID_APP_PREFERENCES};
    const Case cases[] = {
        {IDR_MAINFRAME,
         {ID_APP_ACQUIRE, ID_SCAN_OWN_INTERFACE, ID_SCAN_SCANNER_INTERFACE, ID_HELP_ONLINE_MANUAL,
          ID_HELP_DOWNLOAD_MANUAL, ID_HELP_USER_MANUAL, ID_HELP_UPDATES, ID_HELP_INTRODUCTION}},
        {IDR_SCORE_TEMPLATE,
         {CDocumentCommands::kConsole, CDocumentCommands::kDefaultTempo, CDocumentCommands::kSwing,
          CDocumentCommands::kRandomizer, CDocumentCommands::kExternalTimer}},
        {IDR_MIDI_TEMPLATE,
         {ID_MIDI_TIME_MEASURES, ID_MIDI_TIME_TICKS, ID_MIDI_VELOCITY_NUMBER, ID_MIDI_VELOCITY_PERCENT,
          CDocumentCommands::kOverview, CDocumentCommands::kConsole,
          CVelmora4Doc::kCommandConvertMidiToScore}},
    };
    for (const Case& c : cases) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(c.menu)) << c.menu;
        // A fresh copy for each menu, so that one menu's commands aren't demanded of the next.
        std::vector<UINT> wanted = everywhere;
        wanted.insert(wanted.end(), c.commands.begin(), c.commands.end());
        for (const UINT id : wanted)
            EXPECT_NE(FindMenuContaining(&menu, id), nullptr) << c.menu << " " << id;
    }
}

} // namespace
