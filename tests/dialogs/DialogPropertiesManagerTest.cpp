// The preferences dialog over the program's real catalogue: pages in registration order, the units rule,
// Restore default and Cancel, Apply writing every item, a document returning to the program's values, the
// spin's range, the colour swatch, the PDF printer chooser, what an invalid number or a stored value
// outside its list does, and a document's font lists filled as its dialog opens.

#include "dialogs/DialogPropertiesManager.h"

#include "app/FontFaceNames.h"
#include "app/SelectPDFPrinterDlg.h"
#include "app/settings/DocumentCatalogue.h"
#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/print/Printers.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QColorDialog>
#include <QImage>
#include <QListWidget>
#include <algorithm>
#include <map>

using namespace vl::test;

namespace {

// Page numbers as the dialog takes them when it opens; tests that do not depend on the page pass
// -1.
constexpr UINT kUnitsPage = 50000;
constexpr UINT kColourPage = 50001;
constexpr UINT kPdfPage = 50049;

// Fixture for running the modal preferences dialog unattended. Actions are queued first, the
// dialog is then opened, and the last action has to close it. Message boxes are answered by a hook
// so that none can block a test.
class PreferencesDialog : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        // Answers OK at once and keeps the text, so a test can count the complaints afterwards.
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& r) {
            boxes.push_back(r.text.str());
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The message box hook holds a pointer to this fixture, so the hooks go first; steps that
        // a failed test never reached are then dropped before the base class cleans up.
        vl::setMessageBoxHook({});
        vl::setCommonDialogHook({});
        vl::setPrinterListHook({});
        cancelPendingSteps();
        PageDialogs::TearDown();
    }

    // The program's preferences as the program builds them at start-up.
    std::unique_ptr<IPropertiesOwner> program()
    {
        auto owner = std::make_unique<IPropertiesOwner>();
        BuildProgramPreferences(*owner, 0);
        return owner;
    }

    // Opens the dialog on the page, runs the actions on it, and returns the modal result.
    static INT_PTR run(IPropertiesOwner& owner, int page,
                       std::vector<std::function<void(CDialogPropertiesManager&)>> actions,
                       BYTE documentMode = 0)
    {
        std::vector<Step> steps;
        // Each action becomes a step that waits for the preferences dialog. The step keeps its own
        // copy of the action.
        for (auto& action : actions)
            steps.push_back({whenShown<CDialogPropertiesManager>(),
                             [action] { action(*shown<CDialogPropertiesManager>()); }});
        // Has to come before the dialog opens: ShowPreferencesDialog returns only when the dialog
        // is closed, and that is the work of one of these steps.
        runSteps(steps);
        return CDialogPropertiesManager::ShowPreferencesDialog(owner, nullptr, documentMode, page);
    }

    // The stored text of an item, or "-" when nothing is stored.
    static std::string stored(const CString& name)
    {
        return store().GetProfileString("Settings", name, "-").str();
    }

    // A preference's id is also the id of its control, so the tests use the same numbers here and
    // with the owner.
    static CString text(CDialogPropertiesManager& d, int id)
    {
        CString t;
        d.GetDlgItemText(id, t);
        return t;
    }

    // Texts of the message boxes shown during the test, in order.
    std::vector<std::string> boxes;
};

TEST_F(PreferencesDialog, ListsThePagesInRegistrationOrderAndShowsOnlyTheChosenOne)
{
    IPropertiesOwner document;
    BuildDocumentPreferences(document, {});
    auto programOwner = program();
    struct Tree
    {
        IPropertiesOwner* owner;
        const char* name;
        const char* title;
    };
    for (const Tree& tree : {Tree{programOwner.get(), "program", "Program Preferences"},
                             Tree{&document, "document", "Document Preferences"}}) {
        std::vector<std::string> expected;
        // The expected list comes from the catalogue itself, so a new page needs no change here.
        for (const auto& [index, page] : tree.owner->GetPreferences()->GetPages()) {
            CString caption;
            caption.LoadString(page->GetCaption());
            expected.push_back(caption.str());
        }
        // Guards against two empty lists comparing equal.
        ASSERT_GE(expected.size(), 3u) << tree.name;
        std::vector<std::string> listed;
        CString title;
        size_t windows = 0;
        run(*tree.owner, -1, {[&](CDialogPropertiesManager& d) {
            listed = entries(d, CDialogPropertiesManager::kPageList);
            d.GetWindowText(title);
            windows = d.GetCreatedWindowCount();
            auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(CDialogPropertiesManager::kPageList));
            // Every page of the tree, as a picture to look at.
            for (int i = 0; i < list->GetCount(); ++i) {
                list->SetCurSel(i);
                // Setting the selection from code sends no notification, so the dialog is told by
                // hand; otherwise the old page would stay up.
                d.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogPropertiesManager::kPageList, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
                QCoreApplication::processEvents();
                d.widget()->grab().save(QString::fromStdString(
                    picturePath(std::string(tree.name) + "-preferences-" + std::to_string(i) + ".png")));
            }
            postClick(d, IDCANCEL);
        }});
        EXPECT_EQ(listed, expected) << tree.name;
        EXPECT_EQ(title, CString(tree.title));
        // There are more windows than items, because an item can have further windows such as a
        // label or swatch.
        EXPECT_GT(windows, tree.owner->GetPreferences()->GetItems().size()) << tree.name;
    }

    // The page asked for is shown, and only its windows; the calibration line is drawn in black.
    bool calibrationShown = false, calibrationHiddenElsewhere = false;
    QColor line;
    run(*programOwner, kUnitsPage,
        {[&](CDialogPropertiesManager& d) {
            // Page 50000 stands in row 2 of the list: the page is asked for by its id, while the
            // selection is a row number.
            EXPECT_EQ(d.GetSelectedPage(), 2);
            calibrationShown = d.GetDlgItem(49)->IsWindowVisible();
            CRect swatch;
            // An item's display window has the item's id combined with the offset bit, here the
            // line that goes with length 49.
            d.GetDlgItem(49 | CPropertyControl::kDisplayIdOffset)->GetWindowRect(&swatch);
            d.ScreenToClient(&swatch);
            // The rectangle is in logical units and the picture in device pixels, so the point is
            // multiplied by the ratio before the colour is read.
            const QImage picture = d.widget()->grab().toImage();
            line = picture.pixelColor(QPoint(swatch.CenterPoint().x, swatch.CenterPoint().y) *
                                      picture.devicePixelRatio());
            selectRow(d, CDialogPropertiesManager::kPageList, 0);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogPropertiesManager::kPageList, LBN_SELCHANGE), 0);
            calibrationHiddenElsewhere = !d.GetDlgItem(49)->IsWindowVisible();
            postClick(d, IDCANCEL);
        }});
    EXPECT_TRUE(calibrationShown);
    EXPECT_TRUE(calibrationHiddenElsewhere);
    EXPECT_EQ(line, QColor(0, 0, 0));
}

TEST_F(PreferencesDialog, ChangingThePageUnitConvertsTheCalibrationLength)
{
    auto owner = program();
    // Unit 0 is inches and 1 is centimetres, as the conversions below show.
    owner->SetPrefInt(48, 0);
    std::vector<std::string> shownTexts;
    run(*owner, kUnitsPage, {[&](CDialogPropertiesManager& d) {
        shownTexts.push_back(text(d, 49).str());
        for (const char* unit : {"cm", "inches"}) {
            EXPECT_TRUE(choose(d, 48, unit));
            shownTexts.push_back(text(d, 49).str());
        }
        postClick(d, IDOK);
    }});
    // 4.3 inches are 10.922 cm, shown as 10.92. Going back starts from that rounded text: 10.92 /
    // 2.54 = 4.299, shown as 4.30. The first text has one decimal because nothing has been
    // converted yet.
    EXPECT_EQ(shownTexts, (std::vector<std::string>{"4.3", "10.92", "4.30"}));
    EXPECT_EQ(owner->GetPrefInt(48), 0);
    EXPECT_DOUBLE_EQ(owner->GetPrefDouble(49), 4.3);
    // Whatever the locale: a point separates the decimals, and a text without a number stays.
    EXPECT_EQ(CDPMExceptionalBehavior::ConvertLength("10", 0, 1), CString("25.40"));
    // The opposite direction: 2.54 cm divided by 2.54 is one inch, written with two decimals.
    EXPECT_EQ(CDPMExceptionalBehavior::ConvertLength("2.54", 1, 0), CString("1.00"));
    EXPECT_EQ(CDPMExceptionalBehavior::ConvertLength("four", 0, 1), CString("four"));
}

TEST_F(PreferencesDialog, RestoreDefaultShowsTheDefaultsAndCancelKeepsTheValues)
{
    auto owner = program();
    // Both values differ from what the program starts with, so a restored default can be told from
    // a kept value.
    owner->SetPrefBool(64, false);
    owner->SetPrefInt(48, 1);
    bool recycleShown = true, recycleRestored = false;
    run(*owner, -1,
        {[&](CDialogPropertiesManager& d) {
             // The click is only queued, so its effect is looked at in the second action and not
             // in this one.
             recycleShown = d.IsDlgButtonChecked(64) != 0;
             postClick(d, CDialogPropertiesManager::kRestoreDefault);
         },
         [&](CDialogPropertiesManager& d) {
             if (!d.IsDlgButtonChecked(64))
                 return;
             recycleRestored = true;
             postClick(d, IDCANCEL);
         }});
    EXPECT_FALSE(recycleShown);
    EXPECT_TRUE(recycleRestored);
    // The defaults were visible in the controls, but Cancel leaves the owner with false and 1 as
    // set above.
    EXPECT_FALSE(owner->GetPrefBool(64));
    EXPECT_EQ(owner->GetPrefInt(48), 1);
}

TEST_F(PreferencesDialog, ApplyWritesEveryItemOfTheSetChangedOrNot)
{
    auto owner = program();
    const auto& items = owner->GetPreferences()->GetItems();
    // Nothing may be stored beforehand, or the check after Apply could pass on old entries.
    for (const auto& [id, item] : items)
        ASSERT_EQ(stored(item->GetRegistryName()), "-") << id;
    run(*owner, -1, {[&](CDialogPropertiesManager& d) {
        d.CheckDlgButton(66, BST_CHECKED);
        EXPECT_TRUE(d.Apply());
        postClick(d, IDCANCEL);
    }});
    EXPECT_TRUE(owner->GetPrefBool(66)) << "Cancel after Apply keeps what Apply committed";
    for (const auto& [id, item] : items) {
        // Command items are left out because they are not expected to store a value.
        if (item->GetType() != kPropertyCommand) {
            EXPECT_NE(stored(item->GetRegistryName()), "-") << id;
        }
    }
}

TEST_F(PreferencesDialog, ADocumentRestoresTheValueLastAppliedInTheProgram)
{
    auto programOwner = program();
    constexpr UINT kRehearsalMarks = 8224;
    // The program must start from 0, so that the 1 found later can only come from the OK below.
    ASSERT_EQ(programOwner->GetPrefInt(kRehearsalMarks), 0);
    run(*programOwner, -1, {[&](CDialogPropertiesManager& d) {
        const auto* item = programOwner->GetPreferences()->Find(kRehearsalMarks);
        ASSERT_NE(item, nullptr);
        comboOf(d, kRehearsalMarks)->setCurrentIndex(1);
        postClick(d, IDOK);
    }});
    EXPECT_EQ(programOwner->GetPrefInt(kRehearsalMarks), 1);

    IPropertiesOwner document;
    BuildDocumentPreferences(document, {});
    // Set to something other than the program's new value; otherwise Restore default would have
    // nothing to change.
    document.SetPrefInt(kRehearsalMarks, 0);
    std::string restored;
    run(document, -1,
        {[&](CDialogPropertiesManager& d) { postClick(d, CDialogPropertiesManager::kRestoreDefault); },
         [&](CDialogPropertiesManager& d) {
             restored = selected(d, kRehearsalMarks);
             if (restored.empty() || restored == "Numbers")
                 return;
             postClick(d, IDCANCEL);
         }},
        1);
    // Entry 1 is the value the program dialog committed. Its original value 0 would have shown
    // "Numbers", so the document follows the program's current setting and not the built-in
    // default.
    EXPECT_EQ(restored, "Letters");
    EXPECT_EQ(document.GetPrefInt(kRehearsalMarks), 0);
}

TEST_F(PreferencesDialog, ADocumentsFontListsOfferTheInstalledFacesAndTheProgramsStayEmpty)
{
    std::vector<CString> installed;
    EnumFontFaceNames(installed);
    ASSERT_FALSE(installed.empty()) << "the test needs an installed face";
    std::vector<std::string> faces;
    for (const CString& face : installed)
        faces.push_back(face.str());
    // Both sides are sorted, so the comparison is about which faces are offered and not about
    // their order.
    std::sort(faces.begin(), faces.end());
    constexpr UINT kOctavaFace = 8213;
    constexpr UINT kChordFace = 8197;
    constexpr UINT kTempoFace = 8280;

    IPropertiesOwner document;
    BuildDocumentPreferences(document, {});
    std::map<UINT, std::vector<std::string>> shown;
    run(document, -1, {[&](CDialogPropertiesManager& d) {
            for (UINT id : {kOctavaFace, kChordFace, kTempoFace})
                shown[id] = entries(d, static_cast<int>(id));
            postClick(d, IDCANCEL);
        }},
        1);
    // Also shows that the action ran: without it the map would be empty and the loop would check
    // nothing.
    ASSERT_EQ(shown.size(), 3u);
    for (auto& [id, texts] : shown) {
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, faces) << id;
    }

    // The program's tree is built before the main window: its octava face list offers nothing.
    auto programOwner = program();
    // Starts with a dummy entry, so an empty list at the end proves that it was really read from
    // the dialog.
    std::vector<std::string> programFaces{"-"};
    run(*programOwner, -1, {[&](CDialogPropertiesManager& d) {
        programFaces = entries(d, static_cast<int>(kOctavaFace));
        postClick(d, IDCANCEL);
    }});
    EXPECT_TRUE(programFaces.empty());
}

TEST_F(PreferencesDialog, TheSpinStaysWithinItsRange)
{
    struct Case
    {
        int start;
        int direction;
        const char* shown;
    };
    // "TAB Number Timer (in sec.)" spins from 0 to 60.
    const Case cases[] = {{60, +1, "60"}, {60, -1, "59"}, {0, -1, "0"}, {0, +1, "1"}};
    for (const Case& c : cases) {
        auto owner = program();
        owner->SetPrefInt(70, c.start);
        std::string shownText;
        run(*owner, 52046, {[&](CDialogPropertiesManager& d) {
            // Control 71 is the spin and 70 the number it changes.
            auto* spin = dynamic_cast<CSpinButtonCtrl*>(d.GetDlgItem(71));
            ASSERT_NE(spin, nullptr);
            spin->step(c.direction);
            shownText = text(d, 70).str();
            postClick(d, IDOK);
        }});
        EXPECT_EQ(shownText, c.shown) << c.start << " " << c.direction;
        // Checked again after OK, since the text shown and the value committed are separate
        // results.
        EXPECT_EQ(std::to_string(owner->GetPrefInt(70)), c.shown);
    }
}

TEST_F(PreferencesDialog, ChangePaintsTheSwatchWithTheChosenColour)
{
    auto owner = program();
    constexpr UINT kDefaultColour = 1552;
    const QColor chosen(10, 200, 30);
    // Called for common dialogs as they open. It sets the colour and reports true only for a
    // colour dialog, so another kind is not taken for the one expected.
    vl::setCommonDialogHook([chosen](QDialog& dialog) {
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        if (colours)
            colours->setCurrentColor(chosen);
        return colours != nullptr;
    });
    QImage picture;
    CRect swatch;
    run(*owner, kColourPage,
        {[&](CDialogPropertiesManager& d) { postClick(d, kDefaultColour); },
         [&](CDialogPropertiesManager& d) {
             // Paints the new colour before the picture is taken; the click of the first action
             // has been handled by now.
             d.widget()->repaint();
             picture = d.widget()->grab().toImage();
             if (picture.isNull())
                 return;
             d.GetDlgItem(kDefaultColour | CPropertyControl::kDisplayIdOffset)->GetWindowRect(&swatch);
             d.ScreenToClient(&swatch);
             picture.save(QString::fromStdString(picturePath("program-preferences-colour.png")));
             postClick(d, IDOK);
         }});
    ASSERT_FALSE(picture.isNull());
    const QPoint centre(swatch.CenterPoint().x, swatch.CenterPoint().y);
    const qreal scale = picture.devicePixelRatio();
    EXPECT_EQ(picture.pixelColor(centre * scale), chosen);
    // Stored as a COLORREF with red in the low byte, so (10, 200, 30) is 0x1EC80A.
    EXPECT_EQ(owner->GetPrefDword(kDefaultColour), DWORD(RGB(10, 200, 30)));
}

TEST_F(PreferencesDialog, ChoosingAPrinterNamesItAndSelectsOther)
{
    // A fixed list makes the test independent of the printers on the machine.
    vl::setPrinterListHook([] { return std::vector<CString>{"Office Laser", "Print to Archive"}; });
    auto owner = program();
    // Starts on another driver, so that the change to "Other" must come from choosing a printer.
    owner->SetPrefInt(CDialogPropertiesManager::kPdfDriver, 0);
    std::string label, driver;
    // Three steps because two modal dialogs are nested: the click opens the chooser, the second
    // step answers it, and the third continues in the preferences once the chooser has gone.
    runSteps(
        {{whenShown<CDialogPropertiesManager>(),
          [] { postClick(*shown<CDialogPropertiesManager>(), CDialogPropertiesManager::kPdfPrinterName); }},
         {whenShown<CSelectPDFPrinterDlg>(),
          [] {
              auto& chooser = *shown<CSelectPDFPrinterDlg>();
              EXPECT_TRUE(choose(chooser, CSelectPDFPrinterDlg::kPrinterList, "Print to Archive"));
              postClick(chooser, IDOK);
          }},
         {whenShown<CDialogPropertiesManager>(), [&] {
              CDialogPropertiesManager& d = *shown<CDialogPropertiesManager>();
              label = text(d, CDialogPropertiesManager::kPdfPrinterName | CPropertyControl::kDisplayIdOffset)
                          .str();
              driver = selected(d, CDialogPropertiesManager::kPdfDriver);
              postClick(d, IDOK);
          }}});
    EXPECT_EQ(CDialogPropertiesManager::ShowPreferencesDialog(*owner, nullptr, 0, kPdfPage), IDOK);
    EXPECT_EQ(label, "Print to Archive");
    EXPECT_EQ(driver, "Other");
    EXPECT_EQ(owner->GetPrefString(CDialogPropertiesManager::kPdfPrinterName), CString("Print to Archive"));
    // Nobody touched the driver list: naming a printer moved it from 0 to 4, the entry shown as
    // "Other".
    EXPECT_EQ(owner->GetPrefInt(CDialogPropertiesManager::kPdfDriver), 4);
}

TEST_F(PreferencesDialog, AnInvalidNumberCommitsNothingAndKeepsTheDialogOpen)
{
    auto owner = program();
    bool applied = true, stillOpen = false;
    run(*owner, kUnitsPage, {[&](CDialogPropertiesManager& d) {
        // The page unit (48) comes before the bad length (49) and a check box (64) after it.
        EXPECT_TRUE(choose(d, 48, "cm"));
        // A text without a number in the length field, placed between two valid changes to see
        // whether either of them gets through.
        d.SetDlgItemText(49, "four");
        d.CheckDlgButton(64, BST_UNCHECKED);
        applied = d.Apply();
        // The second attempt goes through OK, sent directly so that the next line can see whether
        // the dialog survived it.
        d.SendMessage(WM_COMMAND, IDOK, 0);
        stillOpen = shown<CDialogPropertiesManager>() == &d;
        postClick(d, IDCANCEL);
    }});
    EXPECT_FALSE(applied);
    EXPECT_TRUE(stillOpen);
    // One complaint for Apply and one for OK.
    EXPECT_EQ(boxes.size(), 2u);
    // The unit comes before the bad field and was valid, yet it is not written either, so the
    // numbers have to be checked before the first item is committed.
    EXPECT_EQ(owner->GetPrefInt(48), 0);
    EXPECT_TRUE(owner->GetPrefBool(64));
    EXPECT_EQ(stored("30"), "-");
}

TEST_F(PreferencesDialog, AStoredValueOutsideItsListShowsNoSelectionAndIsKept)
{
    auto owner = program();
    // "Default page type" lists three entries.
    owner->SetPrefInt(50, 7);
    // A placeholder that differs from the expected empty text, so a step that never ran would be
    // noticed.
    std::string shownEntry = "?";
    run(*owner, 50028, {[&](CDialogPropertiesManager& d) {
        shownEntry = selected(d, 50);
        postClick(d, IDOK);
    }});
    EXPECT_EQ(shownEntry, "");
    // OK was pressed with nothing selected; committing that as an index would have destroyed the
    // 7.
    EXPECT_EQ(owner->GetPrefInt(50), 7);
}

} // namespace

TEST_F(PreferencesDialog, TheMusicXmlPageKeepsTheProgramThatOpensSavedFiles)
{
    constexpr UINT kMusicXmlPage = 61378, kMusicXmlProgram = 1826;
    auto owner = program();
    // Empty at the start, so the text found after OK is the one typed below.
    EXPECT_EQ(owner->GetPrefString(kMusicXmlProgram), CString());
    bool shown = false;
    run(*owner, kMusicXmlPage, {[&](CDialogPropertiesManager& d) {
        shown = d.GetDlgItem(kMusicXmlProgram)->IsWindowVisible();
        // The quotes and %1 must come back exactly as typed, without being expanded or stripped.
        d.SetDlgItemText(kMusicXmlProgram, "mscore \"%1\"");
        postClick(d, IDOK);
    }});
    EXPECT_TRUE(shown);
    EXPECT_EQ(owner->GetPrefString(kMusicXmlProgram), CString("mscore \"%1\""));
    // The value must reach the settings store too, under the item's registry name, and not just
    // the owner in memory.
    EXPECT_NE(stored(owner->GetPreferences()->Find(kMusicXmlProgram)->GetRegistryName()), "-");
}
