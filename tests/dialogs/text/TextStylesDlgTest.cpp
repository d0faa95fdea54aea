// The text style dialog and its library, driven as a user would: the score's styles through the command,
// the user's library under a private data folder.

#include "dialogs/text/TextStylesDlg.h"
#include "dialogs/text/ETextStyleLib.h"
#include "dialogs/text/TextStylesCommand.h"
#include "dialogs/text/TextStylesLibDialog.h"
#include "dialogs/text/TextStylesNewDlg.h"
#include "elements/TextChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QFontDialog>
#include <QListWidget>

#include <filesystem>

using namespace vl::test;

namespace {

constexpr int IDC_LIB_LIST = CTextStylesLibDialog::IDC_LIST;

tagETextStyle styleNamed(const char* name, LONG height)
{
    tagETextStyle style = CETextStyleMgr().GetAt(0);
    CETextStyleMgr::SetName(style, name);
    style.font.lfHeight = height;
    return style;
}

// The row of the list entry with this text, -1 when none.
int rowOf(CWnd& dialog, int id, const char* text)
{
    const std::vector<std::string> texts = entries(dialog, id);
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return static_cast<int>(i);
    return -1;
}

// Chooses the entry as a user clicking it would: selection and notification.
void click(CWnd& dialog, int id, const char* text)
{
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->widget());
    ASSERT_NE(rowOf(dialog, id, text), -1) << text;
    list->setCurrentRow(rowOf(dialog, id, text));
}

void selectMany(CWnd& dialog, int id, std::initializer_list<const char*> texts)
{
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->widget());
    list->clearSelection();
    for (const char* text : texts)
        list->item(rowOf(dialog, id, text))->setSelected(true);
}

class TextStyles : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& request) {
            messages.push_back(request.text.str());
            return answer;
        });
        vl::setCommonDialogHook([this](QDialog& dialog) {
            if (auto* fonts = qobject_cast<QFontDialog*>(&dialog)) {
                QFont font(QStringLiteral("DejaVu Serif"));
                font.setPointSize(fontPoints);
                fonts->setCurrentFont(font);
            }
            return acceptFont;
        });
    }
    void TearDown() override
    {
        vl::setMessageBoxHook({});
        vl::setCommonDialogHook({});
        PageDialogs::TearDown();
    }
    std::string userLibrary() const { return m_data.file("Velmora/Veltrisc.tsl"); }
    void writeLibrary(const std::vector<tagETextStyle>& styles)
    {
        std::string bytes("STSL\0\0\0\1", 8);
        for (const tagETextStyle& style : styles)
            bytes += CETextStyleLib::ToRecord(style);
        std::filesystem::create_directories(m_data.file("Velmora"));
        writeFile(userLibrary(), bytes);
    }

    std::vector<std::string> messages;
    int answer = IDOK;
    bool acceptFont = true;
    int fontPoints = 20;
};

// A score with styles 5 "Five", 6 "Six", 7 "Seven" and texts in them.
struct StyledGrid : ScoreGrid
{
    StyledGrid() : ScoreGrid(2, 2)
    {
        CETextStyleMgr& styles = document.GetScore()->GetTextStyles();
        styles.Add(styleNamed("Five", -20));
        styles.Add(styleNamed("Six", -24));
        styles.Add(styleNamed("Seven", -28));
    }
    CTextChunk* text(CMeasure* measure, std::uint16_t style)
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CTextChunk* made = CTextChunk::Create(&t, measure, 100);
        made->ChangeText(&t, CTextLines("words", style));
        t.End();
        return made;
    }
    int run(int current, bool locked = false)
    {
        CTextStylesCommand command;
        command.Init(document.GetScore(), &transaction());
        return command.Run(current, locked);
    }
};

} // namespace

TEST_F(TextStyles, DeletingTwoStylesMovesOnlyTheirTextsAndTheSelectedTextsTakeTheChosenStyle)
{
    StyledGrid g;
    CTextChunk* five = g.text(g.at(0, 0), 5);
    CTextChunk* six = g.text(g.at(1, 0), 6);
    CTextChunk* seven = g.text(g.at(0, 1), 7);
    CTextChunk* lyric = g.text(g.at(1, 1), 1);
    lyric->Select();
    const std::vector<BYTE> before = g.save();
    const int steps = g.undo().GetUndoCount();
    runSteps({{whenShown<CTextStylesDlg>(),
               [&] {
                   CTextStylesDlg& d = *shown<CTextStylesDlg>();
                   EXPECT_EQ(selected(d, CTextStylesDlg::IDC_STYLES), "Five");
                   EXPECT_TRUE(enabled(d, CTextStylesDlg::IDC_DELETE));
                   postClick(d, CTextStylesDlg::IDC_DELETE);
               }},
              {[&] { return shown<CTextStylesDlg>() && messages.size() == 1; },
               [&] {
                   CTextStylesDlg& d = *shown<CTextStylesDlg>();
                   EXPECT_EQ(rowOf(d, CTextStylesDlg::IDC_STYLES, "Five"), -1);
                   click(d, CTextStylesDlg::IDC_STYLES, "Seven");
                   postClick(d, CTextStylesDlg::IDC_DELETE);
               }},
              {[&] { return shown<CTextStylesDlg>() && messages.size() == 2; },
               [&] {
                   CTextStylesDlg& d = *shown<CTextStylesDlg>();
                   click(d, CTextStylesDlg::IDC_STYLES, "Six");
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(g.run(5), 6);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "All texts associated with 'Five' style will be associated with default style.\n",
                  "All texts associated with 'Seven' style will be associated with default style.\n"}));
    EXPECT_EQ(five->GetStyle(), 0);
    EXPECT_EQ(seven->GetStyle(), 0);
    EXPECT_EQ(six->GetStyle(), 6);
    EXPECT_EQ(lyric->GetStyle(), 6);
    // Deleted styles keep their places, so every other index keeps its meaning.
    const CETextStyleMgr& styles = g.document.GetScore()->GetTextStyles();
    EXPECT_EQ(styles.GetCount(), 8);
    EXPECT_STREQ(styles.GetAt(6).name, "Six");
    ASSERT_EQ(g.undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(g.undo().GetStepNames(CUndoList::kUndoCommand).front(), CString("Change text styles"));
    ASSERT_TRUE(g.undo().Undo());
    EXPECT_EQ(g.save(), before);
}

TEST_F(TextStyles, AfterDeletingAScoreStyleAnAddedStyleIsAppliedAtItsScoreIndex)
{
    StyledGrid g;
    CTextChunk* six = g.text(g.at(1, 0), 6);
    six->Select();
    runSteps({{whenShown<CTextStylesDlg>(),
               [&] { postClick(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_DELETE); }},
              {[&] { return shown<CTextStylesDlg>() && messages.size() == 1; },
               [&] { postClick(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_ADD); }},
              {whenShown<CTextStylesNewDlg>(),
               [&] {
                   CTextStylesNewDlg& d = *shown<CTextStylesNewDlg>();
                   d.SetDlgItemText(CTextStylesNewDlg::IDC_NAME, "Added");
                   postClick(d, IDOK);
               }},
              {[&] {
                   return shown<CTextStylesDlg>() &&
                          rowOf(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_STYLES, "Added") >= 0;
               },
               [&] {
                   CTextStylesDlg& d = *shown<CTextStylesDlg>();
                   EXPECT_EQ(selected(d, CTextStylesDlg::IDC_STYLES), "Added");
                   postClick(d, IDOK);
               }}});
    // "Added" is working style 7 but score style 8: "Six" stays at 6 as a deleted style.
    EXPECT_EQ(g.run(6), 8);
    const CETextStyleMgr& styles = g.document.GetScore()->GetTextStyles();
    ASSERT_EQ(styles.GetCount(), 9);
    EXPECT_STREQ(styles.GetAt(8).name, "Added");
    EXPECT_EQ(styles.GetAt(8).font.lfHeight, -27); // 20 points at 96 pixels an inch
    EXPECT_EQ(six->GetStyle(), 8);
}

TEST_F(TextStyles, StandardStylesStayAndNewNamesMustDifferIgnoringCase)
{
    StyledGrid g;
    int asked = 0;
    std::vector<std::string> names;
    auto nameDialog = [&](const std::string& name, int n) {
        return Step{[&, n] { return shown<CTextStylesNewDlg>() && asked == n; },
                    [&, name] {
                        ++asked;
                        CTextStylesNewDlg& d = *shown<CTextStylesNewDlg>();
                        d.SetDlgItemText(CTextStylesNewDlg::IDC_NAME, name.c_str());
                        // Clicked at once: a posted click could still be waiting when the next step
                        // finds this same dialog on the screen.
                        ::SendMessage(d.GetDlgItem(IDOK)->GetSafeHwnd(), BM_CLICK, 0, 0);
                    }};
    };
    const std::string longName(70, 'L');
    runSteps({{whenShown<CTextStylesDlg>(),
               [&] {
                   CTextStylesDlg& d = *shown<CTextStylesDlg>();
                   EXPECT_EQ(selected(d, CTextStylesDlg::IDC_STYLES), "Lyric");
                   EXPECT_FALSE(enabled(d, CTextStylesDlg::IDC_DELETE));
                   EXPECT_FALSE(enabled(d, CTextStylesDlg::IDC_SAVE));
                   // Blank names sort the standard title styles first.
                   EXPECT_EQ(entries(d, CTextStylesDlg::IDC_STYLES).front(), " Composer");
                   ::SendMessage(
                       d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CTextStylesDlg::IDC_DELETE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(d.GetDlgItem(CTextStylesDlg::IDC_DELETE)->GetSafeHwnd()));
                   postClick(d, CTextStylesDlg::IDC_ADD);
               }},
              nameDialog("", 0),
              nameDialog("lyric", 1),
              nameDialog("sIX", 2),
              nameDialog(longName, 3),
              {[&] { return shown<CTextStylesDlg>() && asked == 4; },
               [&] {
                   CTextStylesDlg& d = *shown<CTextStylesDlg>();
                   EXPECT_EQ(selected(d, CTextStylesDlg::IDC_STYLES), std::string(63, 'L'));
                   names = entries(d, CTextStylesDlg::IDC_STYLES);
                   d.widget()->grab().save(QString::fromStdString(picturePath("text-style-dialog.png")));
                   postClick(d, IDCANCEL);
               }}});
    const std::vector<BYTE> before = g.save();
    EXPECT_EQ(g.run(1), -1);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(messages, (std::vector<std::string>{"You cannot delete standard 'Lyric' style!"}));
    EXPECT_EQ(names.size(), 9u);
    // Cancel changes nothing.
    EXPECT_EQ(g.save(), before);
    EXPECT_EQ(g.document.GetScore()->GetTextStyles().GetCount(), 8);
}

TEST_F(TextStyles, OkWithoutChangeIsOneStepThatUndoesToTheSavedBytes)
{
    StyledGrid g;
    CTextChunk* five = g.text(g.at(0, 0), 5);
    five->Select();
    const std::vector<BYTE> before = g.save();
    const int steps = g.undo().GetUndoCount();
    whenDialogShown([](CDialog& d) { postClick(d, IDOK); });
    EXPECT_EQ(g.run(7), 7);
    EXPECT_EQ(five->GetStyle(), 7);
    ASSERT_EQ(g.undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(g.undo().GetStepNames(CUndoList::kUndoCommand).front(), CString("Change text styles"));
    ASSERT_TRUE(g.undo().Undo());
    EXPECT_EQ(g.save(), before);
}

TEST_F(TextStyles, SaveStyleCreatesTheUserLibraryAndAMereOpenLeavesItsBytes)
{
    StyledGrid g;
    ASSERT_FALSE(std::filesystem::exists(userLibrary()));
    runSteps({{whenShown<CTextStylesDlg>(),
               [&] { postClick(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_SAVE); }},
              {[&] { return shown<CTextStylesDlg>() && messages.size() == 1; },
               [&] { postClick(*shown<CTextStylesDlg>(), IDCANCEL); }}});
    g.run(6);
    EXPECT_EQ(messages.front(),
              "Six has been successfully added to text styles library and can be imported to "
              "each ZAR document.");
    const std::string expected = std::string("STSL\0\0\0\1", 8) +
                                 CETextStyleLib::ToRecord(g.document.GetScore()->GetTextStyles().GetAt(6));
    EXPECT_EQ(readFile(userLibrary()), expected);

    // Saving it again: No to the question leaves the file; a mere open and Cancel leaves it too.
    const auto written = std::filesystem::last_write_time(userLibrary());
    answer = IDNO;
    runSteps({{whenShown<CTextStylesDlg>(),
               [&] { postClick(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_SAVE); }},
              {[&] { return shown<CTextStylesDlg>() && messages.size() == 2; },
               [&] { postClick(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_LOAD); }},
              {whenShown<CTextStylesLibDialog>(),
               [&] {
                   EXPECT_EQ(entries(*shown<CTextStylesLibDialog>(), IDC_LIB_LIST),
                             (std::vector<std::string>{"Six"}));
                   postClick(*shown<CTextStylesLibDialog>(), IDCANCEL);
               }},
              {whenShown<CTextStylesDlg>(), [&] { postClick(*shown<CTextStylesDlg>(), IDCANCEL); }}});
    g.run(6);
    EXPECT_EQ(messages.back(),
              "Text style named Six already exists in library. Do you want to overwrite the old "
              "style with the new one?");
    EXPECT_EQ(readFile(userLibrary()), expected);
    EXPECT_EQ(std::filesystem::last_write_time(userLibrary()), written);
}

TEST_F(TextStyles, RemovalsReachTheLibraryFileOnlyWithOk)
{
    writeLibrary({styleNamed("Alpha", -10), styleNamed("Beta", -11), styleNamed("Gamma", -12)});
    const std::string original = readFile(userLibrary());
    for (const int button : {IDCANCEL, IDOK}) {
        CETextStyleLib library;
        ASSERT_EQ(library.GetCount(), 3);
        CTextStylesLibDialog dialog(library);
        runSteps({{whenShown<CTextStylesLibDialog>(),
                   [&] {
                       CTextStylesLibDialog& d = *shown<CTextStylesLibDialog>();
                       selectMany(d, IDC_LIB_LIST, {"Gamma", "Alpha"});
                       postClick(d, CTextStylesLibDialog::IDC_REMOVE);
                   }},
                  {[&] {
                       return shown<CTextStylesLibDialog>() &&
                              entries(*shown<CTextStylesLibDialog>(), IDC_LIB_LIST).size() == 1;
                   },
                   [&] {
                       CTextStylesLibDialog& d = *shown<CTextStylesLibDialog>();
                       selectMany(d, IDC_LIB_LIST, {"Beta"});
                       postClick(d, button);
                   }}});
        EXPECT_EQ(dialog.DoModal(), button);
        if (button == IDOK) {
            ASSERT_EQ(dialog.GetResult().GetCount(), 1);
            EXPECT_STREQ(dialog.GetResult().GetAt(0).name, "Beta");
        } else {
            // The same styles, the removed ones last.
            ASSERT_EQ(library.GetCount(), 3);
            EXPECT_STREQ(library.GetAt(1).name, "Alpha");
            EXPECT_STREQ(library.GetAt(2).name, "Gamma");
        }
    }
    // Only the confirmed removal rewrote the file.
    EXPECT_EQ(readFile(userLibrary()),
              std::string("STSL\0\0\0\1", 8) + CETextStyleLib::ToRecord(styleNamed("Beta", -11)));
    EXPECT_NE(readFile(userLibrary()), original);
}

TEST_F(TextStyles, LoadedStylesAddOnlyWhatDiffersAndTheCurrentStyleStaysSelected)
{
    StyledGrid g;
    tagETextStyle heavier = styleNamed("Six", -24);
    heavier.font.lfWeight = 900; // the same style for the dialog
    writeLibrary({heavier, styleNamed("Aardvark", -30), styleNamed("Seven", -28)});
    runSteps({{whenShown<CTextStylesDlg>(),
               [&] { postClick(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_LOAD); }},
              {whenShown<CTextStylesLibDialog>(),
               [&] {
                   CTextStylesLibDialog& d = *shown<CTextStylesLibDialog>();
                   selectMany(d, IDC_LIB_LIST, {"Six", "Aardvark", "Seven"});
                   postClick(d, IDOK);
               }},
              {[&] {
                   return shown<CTextStylesDlg>() &&
                          rowOf(*shown<CTextStylesDlg>(), CTextStylesDlg::IDC_STYLES, "Aardvark") >= 0;
               },
               [&] {
                   CTextStylesDlg& d = *shown<CTextStylesDlg>();
                   EXPECT_EQ(selected(d, CTextStylesDlg::IDC_STYLES), "Six");
                   EXPECT_EQ(d.GetWorking().GetCount(), 9);
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(g.run(6), 6);
    EXPECT_EQ(g.document.GetScore()->GetTextStyles().GetCount(), 9);
    EXPECT_STREQ(g.document.GetScore()->GetTextStyles().GetAt(8).name, "Aardvark");
}

TEST(CETextStyleLib, RecordsAreTheirLittleEndianBytesAndFullFieldsAreCut)
{
    tagETextStyle style = styleNamed("Name", -0x1234);
    style.colour = 0x00A0B0C0;
    const std::string record = CETextStyleLib::ToRecord(style);
    ASSERT_EQ(record.size(), 132u);
    EXPECT_EQ(record.substr(0, 5), std::string("Name\0", 5));
    EXPECT_EQ(record.substr(64, 4), std::string("\xcc\xed\xff\xff", 4));
    EXPECT_EQ(record.substr(92, 16), std::string("Times New Roman\0", 16));
    EXPECT_EQ(record.substr(124, 4), std::string("\xc0\xb0\xa0\0", 4));
    std::string full = record;
    full.replace(0, 64, std::string(64, 'n'));
    full.replace(92, 32, std::string(32, 'f'));
    const tagETextStyle read =
        CETextStyleLib::FromRecord(reinterpret_cast<const unsigned char*>(full.data()));
    EXPECT_EQ(std::string(read.name), std::string(63, 'n'));
    EXPECT_EQ(std::string(read.font.lfFaceName), std::string(31, 'f'));
    EXPECT_EQ(read.font.lfHeight, -0x1234);
    EXPECT_EQ(read.colour, 0x00A0B0C0u);
}
