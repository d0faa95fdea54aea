// Properties mode in a real score window: a one-staff score holding the element is written to a file and
// opened; a click on the element opens its dialog, which the test reads (what the element and the
// program's defaults filled in) and answers; OK must be one undo step whose undo gives the saved bytes
// back, Cancel must leave the bytes and the settings alone.

#include "app/toolbars/Palette.h"
#include "dialogs/FirstPageDlg.h"
#include "dialogs/FormatScoreDlg.h"
#include "dialogs/GotoDlg.h"
#include "dialogs/TempoDlg.h"
#include "dialogs/commands/AddEmptyPagesDlg.h"
#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "dialogs/layout/UnifyScoreDlg.h"
#include "dialogs/properties/ArpeggioPropDlg.h"
#include "dialogs/properties/BarlinePropertiesDlg.h"
#include "dialogs/properties/DynaChunkPropDlg.h"
#include "dialogs/properties/KeySignaturePropertiesDlg.h"
#include "dialogs/properties/StaffPropDlg.h"
#include "dialogs/properties/StemPropDlg.h"
#include "dialogs/properties/TimeSignaturePropertiesDlg.h"
#include "dialogs/properties/TrillPropDlg.h"
#include "dialogs/properties/TupletPropertiesDlg.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OpMarkValues.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoList.h"
#include "elements/VerticalEventChunk.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/SliderCtrl.h"
#include "score/LongChunk.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/records/ETextStyleMgr.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::EngravedScore;
using vl::test::ProgramSettings;

namespace {

// The staff step (0 the bottom line of five) of an area's vertical middle: hit areas keep their height in
// step words times 256.
int middleStep(const CLayoutArea& area)
{
    const LONG word = (area.m_rect.top + area.m_rect.bottom) / 512;
    return static_cast<int>((word & 0xFFFF) - CLineStaff::kFiveLineBottom);
}

// Four bars of 4/4 with four quarters each on a treble staff; the case adds its element.
void fillBars(EngravedScore& s, int bars)
{
    s.clef(0, 0, CClefChunk::kTreble);
    s.time(0, 4, 4);
    for (int y = 0; y < bars; ++y)
        for (int q = 0; q < 4; ++q)
            s.note(0, y, 67 + q, q * 0.25, vl::test::kQuarterMask);
}

// The element's long data when it is a spanner's piece, else the element.
template <typename T>
T* as(CChunk& owner)
{
    if (auto* piece = dynamic_cast<CLongChunk*>(&owner))
        return dynamic_cast<T*>(piece->GetData());
    return dynamic_cast<T*>(&owner);
}

class ScorePropertiesClick : public ::testing::Test
{
protected:
    // A failed step leaves its dialog open and its wait pending: both end before the window goes.
    void TearDown() override
    {
        vl::test::cancelModalWindows();
        vl::test::cancelPendingSteps();
        window.reset();
        document.reset();
        CPalette::Instance().Reset();
    }

    // A score with the four bars (on the first staff) and what `build` adds, written, opened in a window in
    // properties mode.
    void open(const std::function<void(EngravedScore&)>& build, int bars = 4, int staves = 1)
    {
        EngravedScore s(staves, bars);
        s.begin();
        fillBars(s, bars);
        build(s);
        s.end();
        const std::string path = vl::test::writeLaidOut(s, dir, "properties.zar");
        // The window of an earlier case goes before its document.
        window.reset();
        vl::test::openInWindow(path, document, window);
        ASSERT_TRUE(window && window->view);
        CPalette::Instance().SetFlags(0xFFFFFFFF, CScoreCursor::kPropertiesMode);
        // Shapes the program computes on its own layout (a slur's curve) are settled before the bytes
        // are kept.
        window->view->GetCursor()->SyncWithScore();
        saved = bytes();
    }

    std::string bytes() { return vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()); }
    CUndoList& undo() { return document->GetUndoList(); }
    int setting(UINT id) const { return program.owner.GetSettingInt(id); }

    // The first element on the pages that is wanted, or that has the tag.
    vl::test::RowArea areaOf(const std::function<bool(const CChunk&)>& wanted)
    {
        window->view->GetCursor()->ResetPosition();
        return vl::test::findArea(*document->GetScore(), wanted);
    }
    vl::test::RowArea areaOf(std::uint32_t tag)
    {
        return areaOf([tag](const CChunk& c) { return c.GetTag() == tag; });
    }

    // `answer` runs on the next dialog shown; an answer stopped by a failed assertion leaves the dialog
    // open, so it is cancelled for the command to return.
    static void awaitDialog(bool& shown, std::function<void(CDialog&)> answer)
    {
        vl::test::whenDialogShown([&shown, answer](CDialog& dialog) {
            shown = true;
            answer(dialog);
            if (::testing::Test::HasFatalFailure())
                dialog.EndDialog(IDCANCEL);
        });
    }

    // Clicks the middle of the element's area with `answer` waiting for the dialog; whether one showed.
    bool clickWithDialog(std::uint32_t tag, const std::function<void(CDialog&)>& answer)
    {
        return clickWithDialog([tag](const CChunk& c) { return c.GetTag() == tag; }, answer);
    }
    bool clickWithDialog(const std::function<bool(const CChunk&)>& wanted,
                         const std::function<void(CDialog&)>& answer)
    {
        const vl::test::RowArea found = areaOf(wanted);
        EXPECT_NE(found.area, nullptr) << "no area with the tag";
        if (!found.area)
            return false;
        CVelmora4View* view = window->view;
        const CPoint p = vl::test::windowPointOfArea(view, found.row, *found.area, middleStep(*found.area));
        bool shown = false;
        awaitDialog(shown, answer);
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        QCoreApplication::processEvents();
        return shown;
    }

    // Posts the command with `answer` waiting for its dialog; whether one showed.
    bool commandWithDialog(UINT id, const std::function<void(CDialog&)>& answer)
    {
        bool shown = false;
        awaitDialog(shown, answer);
        window->view->SendMessage(WM_COMMAND, id, 0);
        QCoreApplication::processEvents();
        return shown;
    }

    // One undo step since the saved bytes; undo gives them back.
    void expectOneUndoStep(const char* what)
    {
        EXPECT_TRUE(bytes() != saved) << what << ": OK changed nothing";
        EXPECT_EQ(undo().GetUndoCount(), 1) << what;
        window->view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
        EXPECT_TRUE(bytes() == saved) << what << ": undo";
    }

    ProgramSettings program;
    QTemporaryDir dir;
    std::string saved;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
};

void ok(CDialog& dialog)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void setSlider(CDialog& dialog, int id, int position)
{
    static_cast<CSliderCtrl*>(dialog.GetDlgItem(id))->SetPos(position);
}

CString caption(CDialog& dialog)
{
    CString text;
    dialog.GetWindowText(text);
    return text;
}

// The range dialog as the cursor filled it.
struct RangeFill
{
    const char* caption;
    int minimum, maximum;
    int first, second;
    int firstDefault, secondDefault;
    int firstFactory, secondFactory;
    bool rising;
    bool applyAll;
};

void expectFilled(CDialog& dialog, const RangeFill& want, const char* what)
{
    auto* d = dynamic_cast<CDynaChunkPropDlg*>(&dialog);
    ASSERT_NE(d, nullptr) << what;
    EXPECT_EQ(caption(dialog), want.caption) << what;
    EXPECT_EQ(d->m_minimum, want.minimum) << what;
    EXPECT_EQ(d->m_maximum, want.maximum) << what;
    EXPECT_EQ(d->m_first, want.first) << what;
    EXPECT_EQ(d->m_second, want.second) << what;
    EXPECT_EQ(d->m_firstDefault, want.firstDefault) << what;
    EXPECT_EQ(d->m_secondDefault, want.secondDefault) << what;
    EXPECT_EQ(d->m_firstFactory, want.firstFactory) << what;
    EXPECT_EQ(d->m_secondFactory, want.secondFactory) << what;
    EXPECT_EQ(d->m_firstNotAboveSecond, want.rising) << what;
    EXPECT_EQ(d->m_secondNotAboveFirst, !want.rising) << what;
    EXPECT_EQ(d->IsDlgButtonChecked(CDynaChunkPropDlg::IDC_APPLY_ALL) != 0, want.applyAll) << what;
}

} // namespace

// Each element kind: what its dialog shows, what the answer changes, one undo step back to the bytes.
TEST_F(ScorePropertiesClick, EachKindFillsItsDialogAndOkIsOneUndoStep)
{
    struct Case
    {
        const char* name;
        std::function<void(EngravedScore&)> build;
        std::uint32_t tag;
        std::function<void(CDialog&)> answer;
        std::function<void(CChunk&)> check;
    };
    using Dyna = CDynaChunkPropDlg;
    const std::vector<Case> cases = {
        {"crescendo hairpin",
         [](EngravedScore& s) {
             CHairpinChunkData::CreateInStaff(&s.transaction(), s.measure(0, 1), 100, s.measure(0, 1), 30000,
                                              CDynamicsChunkData::kCrescendo);
         },
         makeTag("dyn~"),
         [](CDialog& d) {
             expectFilled(d, {"Hairpin Properties", 10, 127, 50, 105, 50, 105, 50, 105, true, false}, "hairpin");
             setSlider(d, Dyna::IDC_SECOND_SLIDER, 120);
             ok(d);
         },
         [](CChunk& c) {
             EXPECT_EQ(as<CDynamicsChunkData>(c)->GetBeginVelocity(), 50);
             EXPECT_EQ(as<CDynamicsChunkData>(c)->GetEndVelocity(), 120);
         }},
        {"slur",
         [](EngravedScore& s) { s.slur(0, 1, 100, 1, 30000, false); }, makeTag("slu~"),
         [](CDialog& d) {
             auto* dlg = dynamic_cast<Dyna*>(&d);
             ASSERT_NE(dlg, nullptr);
             EXPECT_EQ(caption(d), "Slur Properties");
             EXPECT_TRUE(dlg->m_hideFirst);
             EXPECT_FALSE(dlg->m_hideNone);
             EXPECT_EQ(dlg->m_minimum, 10);
             EXPECT_EQ(dlg->m_maximum, 50);
             EXPECT_EQ(dlg->m_secondFactory, 25);
             EXPECT_TRUE(d.IsDlgButtonChecked(Dyna::IDC_APPLY_ALL));
             d.CheckDlgButton(Dyna::IDC_APPLY_ALL, BST_UNCHECKED);
             setSlider(d, Dyna::IDC_SECOND_SLIDER, 40);
             ok(d);
         },
         [](CChunk& c) {
             EXPECT_EQ(as<CSlurChunkData>(c)->GetExtendPercent(), 40);
             EXPECT_FALSE(as<CSlurChunkData>(c)->IsExtendOff());
         }},
        {"decrescendo text with a name",
         [](EngravedScore& s) {
             CCrescendoChunkData::CreateInStaff(&s.transaction(), s.measure(0, 1), 100, s.measure(0, 1), 30000,
                                                CDynamicsChunkData::kDecrescendo);
         },
         makeTag("cre~"),
         [](CDialog& d) {
             expectFilled(d, {"Decrescendo Properties", 10, 127, 105, 50, 105, 50, 105, 50, false, false},
                          "decrescendo text");
             d.SetDlgItemText(Dyna::IDC_NAME, "dim.");
             setSlider(d, Dyna::IDC_SECOND_SLIDER, 30);
             ok(d);
         },
         [](CChunk& c) {
             EXPECT_EQ(as<CDynamicsChunkData>(c)->GetUncommonName(), "dim.");
             EXPECT_EQ(as<CDynamicsChunkData>(c)->GetEndVelocity(), 30);
         }},
        {"pppp dynamics mark", [](EngravedScore& s) { CDynaSymbolChunk::Create(&s.transaction(), s.measure(0, 1), 13, 4000); },
         makeTag("dyns"),
         [](CDialog& d) {
             auto* dlg = dynamic_cast<Dyna*>(&d);
             ASSERT_NE(dlg, nullptr);
             EXPECT_EQ(caption(d), "Dynamic Marking Properties");
             EXPECT_EQ(dlg->m_second, 35);
             EXPECT_EQ(dlg->m_secondFactory, 35);
             EXPECT_TRUE(d.IsDlgButtonChecked(Dyna::IDC_APPLY_ALL));
             d.CheckDlgButton(Dyna::IDC_APPLY_ALL, BST_UNCHECKED);
             setSlider(d, Dyna::IDC_SECOND_SLIDER, 60);
             ok(d);
         },
         [](CChunk& c) { EXPECT_EQ(as<CDynaSymbolChunk>(c)->GetVolume(), 60); }},
        {"deceleration line",
         [](EngravedScore& s) {
             CAccelerandoChunkData::CreateInStaff(&s.transaction(), s.measure(0, 1), 100, s.measure(0, 1), 30000, 4);
         },
         makeTag("acc~"),
         [](CDialog& d) {
             expectFilled(d, {"Descelerando Properties", 15, 100, 100, 35, 100, 35, 100, 35, false, false},
                          "deceleration");
             setSlider(d, Dyna::IDC_SECOND_SLIDER, 60);
             ok(d);
         },
         [](CChunk& c) { EXPECT_EQ(as<CAccelerandoChunkData>(c)->GetEndValue(), 60); }},
        {"key signature to C major",
         [](EngravedScore& s) { s.key(0, 1, 2, CKeySignatureChunk::kSharps); }, makeTag("kysg"),
         [](CDialog& d) {
             EXPECT_EQ(vl::test::selected(d, CKeySignaturePropertiesDlg::IDC_TYPE), "2#");
             EXPECT_TRUE(vl::test::choose(d, CKeySignaturePropertiesDlg::IDC_TYPE, "-"));
             ok(d);
         },
         [](CChunk& c) {
             auto* key = as<CKeySignatureChunk>(c);
             EXPECT_EQ(key->GetCount(), 0);
             EXPECT_EQ(key->GetKind(), CKeySignatureChunk::kSharps);
         }},
        {"time signature to 3/4", [](EngravedScore&) {}, makeTag("tmsg"),
         [](CDialog& d) {
             EXPECT_EQ(vl::test::comboOf(d, CTimeSignaturePropertiesDlg::IDC_TYPE)->currentText().toStdString(),
                       "4/4");
             vl::test::comboOf(d, CTimeSignaturePropertiesDlg::IDC_TYPE)->lineEdit()->setText("3/4");
             ok(d);
         },
         [](CChunk& c) {
             std::uint32_t beats = 0, unit = 0;
             as<CTimeSignatureChunk>(c)->GetFraction(beats, unit);
             EXPECT_EQ(beats, 3u);
             EXPECT_EQ(unit, 4u);
         }},
        {"tuplet 3:2 to 5:4",
         [](EngravedScore& s) { s.tuplet(0, 2, 100, 20000, 3, 2, "3"); }, makeTag("tup~"),
         [](CDialog& d) {
             auto* dlg = dynamic_cast<CTupletPropertiesDlg*>(&d);
             ASSERT_NE(dlg, nullptr);
             EXPECT_EQ(dlg->m_actual, 3);
             EXPECT_EQ(dlg->m_normal, 2);
             d.SetDlgItemText(CTupletPropertiesDlg::IDC_DIVISION, "5");
             d.SetDlgItemText(CTupletPropertiesDlg::IDC_VALUE, "4");
             ok(d);
         },
         [](CChunk& c) {
             EXPECT_EQ(as<CTupletChunkData>(c)->GetActual(), 5);
             EXPECT_EQ(as<CTupletChunkData>(c)->GetNormal(), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.build);
        // A slur keeps the width of the layout it was written with until it is arranged on this one.
        if (c.tag == makeTag("slu~")) {
            const vl::test::RowArea slur = areaOf(c.tag);
            ASSERT_NE(slur.area, nullptr);
            as<CSlurChunkData>(*slur.area->m_owner)->Arrange();
            saved = bytes();
        }
        ASSERT_TRUE(clickWithDialog(c.tag, c.answer)) << c.name << ": no dialog";
        const vl::test::RowArea found = areaOf(c.tag);
        ASSERT_NE(found.area, nullptr);
        c.check(*found.area->m_owner);
        expectOneUndoStep(c.name);
    }
}

// The defaults of a decrescendo come from the loud and soft settings crosswise and go back to where they
// came from; Cancel keeps bytes and settings even with "future files" ticked.
TEST_F(ScorePropertiesClick, DecrescendoDefaultsGoBackToTheSettingsTheyCameFrom)
{
    program.owner.SetSettingInt(1025, 40);
    program.owner.SetSettingInt(1026, 110);
    open([](EngravedScore& s) {
        CHairpinChunkData* hairpin = CHairpinChunkData::CreateInStaff(
            &s.transaction(), s.measure(0, 1), 100, s.measure(0, 1), 30000, CDynamicsChunkData::kDecrescendo);
        hairpin->ChangeVelocities(&s.transaction(), 100, 60);
    });
    ASSERT_TRUE(clickWithDialog(makeTag("dyn~"), [](CDialog& d) {
        expectFilled(d, {"Hairpin Properties", 10, 127, 100, 60, 110, 40, 105, 50, false, false}, "cancelled");
        d.CheckDlgButton(CDynaChunkPropDlg::IDC_FUTURE_FILES, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CDynaChunkPropDlg::IDC_RESET_DEFAULTS, BN_CLICKED), 0);
        d.EndDialog(IDCANCEL);
    }));
    EXPECT_EQ(bytes(), saved);
    EXPECT_EQ(undo().GetUndoCount(), 0);
    EXPECT_EQ(setting(1025), 40);
    EXPECT_EQ(setting(1026), 110);

    ASSERT_TRUE(clickWithDialog(makeTag("dyn~"), [](CDialog& d) {
        setSlider(d, CDynaChunkPropDlg::IDC_FIRST_SLIDER, 90);
        setSlider(d, CDynaChunkPropDlg::IDC_SECOND_SLIDER, 45);
        d.CheckDlgButton(CDynaChunkPropDlg::IDC_FUTURE_FILES, BST_CHECKED);
        ok(d);
    }));
    EXPECT_EQ(setting(1026), 90) << "the begin of a decrescendo is the loud default";
    EXPECT_EQ(setting(1025), 45);
    EXPECT_LE(setting(1025), setting(1026));
    expectOneUndoStep("decrescendo");
}

// A tempo word that follows the score's tempo shows that tempo with "Back to default" ticked and stays
// following it after OK.
TEST_F(ScorePropertiesClick, ATempoWordFollowingTheScoreKeepsTempoZero)
{
    open([](EngravedScore& s) {
        auto* word = static_cast<CTempoSymbolChunk*>(
            CSimpleMeasureChunk::InsertInto(&s.transaction(), s.measure(0, 1), makeTag("temp"), 4000, 5));
        ASSERT_NE(word, nullptr);
        word->ChangeTempo(&s.transaction(), 0);
    });
    const int scoreTempo = document->GetScore()->GetDefaultTempoInQuarters();
    ASSERT_TRUE(clickWithDialog(makeTag("temp"), [scoreTempo](CDialog& d) {
        auto* dlg = dynamic_cast<CDynaChunkPropDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(caption(d), "Tempo Marking Properties");
        EXPECT_EQ(dlg->m_second, scoreTempo);
        EXPECT_TRUE(d.IsDlgButtonChecked(CDynaChunkPropDlg::IDC_NONE));
        EXPECT_EQ(dlg->m_secondFactory, 150) << "kind 5 at 30 a kind";
        ok(d);
    }));
    const vl::test::RowArea found = areaOf(makeTag("temp"));
    ASSERT_NE(found.area, nullptr);
    EXPECT_EQ(as<CTempoSymbolChunk>(*found.area->m_owner)->GetTempo(), 0);
    EXPECT_EQ(bytes(), saved);
}

// A tempo chosen "for future files" becomes the kind's preset, and the word takes it.
TEST_F(ScorePropertiesClick, ATempoWordsTempoForFutureFilesBecomesItsKindsPreset)
{
    open([](EngravedScore& s) {
        ASSERT_NE(
            CSimpleMeasureChunk::InsertInto(&s.transaction(), s.measure(0, 1), makeTag("temp"), 4000, 5),
            nullptr);
    });
    ASSERT_TRUE(clickWithDialog(makeTag("temp"), [](CDialog& d) {
        d.CheckDlgButton(CDynaChunkPropDlg::IDC_NONE, BST_UNCHECKED);
        setSlider(d, CDynaChunkPropDlg::IDC_SECOND_SLIDER, 96);
        d.CheckDlgButton(CDynaChunkPropDlg::IDC_FUTURE_FILES, BST_CHECKED);
        ok(d);
    }));
    EXPECT_EQ(setting(CScoreCursor::kTempoPresetBase + 5), 96);
    const vl::test::RowArea found = areaOf(makeTag("temp"));
    ASSERT_NE(found.area, nullptr);
    EXPECT_EQ(as<CTempoSymbolChunk>(*found.area->m_owner)->GetTempo(), 96);
    expectOneUndoStep("tempo word");
}

// A repeat count the list cannot show survives OK; what the user changed is one undo step.
TEST_F(ScorePropertiesClick, AnUnusualRepeatCountSurvivesOk)
{
    open([](EngravedScore& s) {
        CBarlineChunk* barline = s.grid().GetSystem(1)->GetEndBarline();
        ASSERT_NE(barline, nullptr);
        barline->SetParam(&s.transaction(), CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
        barline->SetParam(&s.transaction(), CBarlineChunk::kParamRepeatCount, 11);
    });
    const auto repeat = [](const CChunk& c) {
        auto* barline = dynamic_cast<const CBarlineChunk*>(&c);
        return barline && barline->GetParam(CBarlineChunk::kParamKind) == CBarlineChunk::kLeftRepeat;
    };
    ASSERT_TRUE(clickWithDialog(repeat, [](CDialog& d) {
        auto* dlg = dynamic_cast<CBarlinePropertiesDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(d.GetDlgItem(CBarlinePropertiesDlg::IDC_REPEAT)->IsWindowEnabled());
        d.CheckDlgButton(CBarlinePropertiesDlg::IDC_INVISIBLE, BST_CHECKED);
        ok(d);
    }));
    const CBarlineChunk* barline = document->GetScore()->GetPart(0)->GetSystemManager().GetSystem(1)->GetEndBarline();
    EXPECT_EQ(barline->GetParam(CBarlineChunk::kParamRepeatCount), 11);
    EXPECT_EQ(barline->GetParam(CBarlineChunk::kParamHidden), 1);
    expectOneUndoStep("barline");
}

// A note's dialog: duration, dots and head from the note; a new value and head are one undo step. The
// dialog over the view is saved where VELMORA_NOTE_DIALOG_PNG says.
TEST_F(ScorePropertiesClick, ANoteTakesDurationAndHeadFromItsDialog)
{
    open([](EngravedScore&) {});
    ASSERT_TRUE(clickWithDialog(makeTag("note"), [this](CDialog& d) {
        EXPECT_EQ(vl::test::selected(d, CStemPropDlg::IDC_DURATION), "1/4");
        EXPECT_EQ(vl::test::selected(d, CStemPropDlg::IDC_DOTS), "None");
        EXPECT_EQ(vl::test::selected(d, CStemPropDlg::IDC_HEAD), "Default");
        EXPECT_TRUE(d.GetDlgItem(CStemPropDlg::IDC_HEAD)->IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(CStemPropDlg::IDC_APPLY_SELECTED)->IsWindowEnabled());
        EXPECT_TRUE(vl::test::choose(d, CStemPropDlg::IDC_DURATION, "1/8"));
        EXPECT_TRUE(vl::test::choose(d, CStemPropDlg::IDC_DOTS, "1"));
        EXPECT_TRUE(vl::test::choose(d, CStemPropDlg::IDC_HEAD, "X"));
        if (const char* out = std::getenv("VELMORA_NOTE_DIALOG_PNG"))
            vl::test::dialogOverWindow(d, *window->frame).save(out);
        ok(d);
    }));
    const vl::test::RowArea found = areaOf(makeTag("note"));
    ASSERT_NE(found.area, nullptr);
    auto* note = dynamic_cast<CNoteChunk*>(found.area->m_owner);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetStem()->GetDurationCode(), 5);
    EXPECT_EQ(note->GetStem()->GetDots(), 1);
    EXPECT_EQ(note->GetHeadType(), 5);
    expectOneUndoStep("note");
}

// "Apply to all similar note values" gives the head to every note of the staff with the clicked note's
// value (code and dots), before the dialog's duration applies to the clicked one; a half note and a dotted
// quarter in the second voice keep theirs.
TEST_F(ScorePropertiesClick, TheHeadGoesToEveryNoteOfTheSameValueOnTheStaff)
{
    open([](EngravedScore& s) {
        s.note(0, 2, 72, 0, vl::test::kHalfMask, 1);
        if (CNoteChunk* dotted = s.note(0, 2, 74, 0.5, vl::test::kQuarterMask, 1))
            dotted->GetStem()->ChangeDots(&s.transaction(), 1, false);
    });
    ASSERT_TRUE(clickWithDialog(makeTag("note"), [](CDialog& d) {
        EXPECT_TRUE(vl::test::choose(d, CStemPropDlg::IDC_HEAD, "X"));
        EXPECT_TRUE(vl::test::choose(d, CStemPropDlg::IDC_DURATION, "1/8"));
        d.CheckDlgButton(CStemPropDlg::IDC_APPLY_SIMILAR, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CStemPropDlg::IDC_APPLY_SIMILAR, BN_CLICKED), 0);
        ok(d);
    }));
    std::map<std::pair<int, int>, int> heads; // (code, dots) -> notes with the X head, -1 for another head
    const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager().GetStaff(0);
    for (int m = 0; m < staff->GetMeasureCount(); ++m)
        for (CVerticalEventChunk* event : staff->GetMeasureAt(m)->GetVerticalEvents())
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)))
                    for (CNoteChunk* note : stem->GetNotes()) {
                        int& count = heads[{stem->GetDurationCode(), stem->GetDots()}];
                        count = count < 0 || note->GetHeadType() != 5 ? -1 : count + 1;
                    }
    EXPECT_EQ(heads,
              (std::map<std::pair<int, int>, int>{{{3, 0}, -1}, {{4, 0}, 15}, {{4, 1}, -1}, {{5, 0}, 1}}));
    expectOneUndoStep("similar notes");
}

// A click on the staff between two notes opens the staff's properties; four measures a line for the
// whole part is one undo step. The dialog over the view is saved where VELMORA_STAFF_DIALOG_PNG says.
TEST_F(ScorePropertiesClick, AClickOnTheStaffOpensItsPropertiesAndSetsMeasuresPerLine)
{
    open([](EngravedScore&) {}, 12);
    CPart* part = document->GetScore()->GetPart(0);
    CMeasure* measure = part->GetSystemManager().GetSystem(1)->GetMeasureAt(0);
    const vl::test::RowArea note = areaOf([measure](const CChunk& c) {
        auto* head = dynamic_cast<const CNoteChunk*>(&c);
        return head && head->GetStem() && head->GetStem()->GetMeasure() == measure;
    });
    ASSERT_NE(note.row, nullptr);
    const CPoint p = vl::test::windowPointAt(window->view, note.row, measure, 12288, 7);
    bool shown = false;
    awaitDialog(shown, [this, &note](CDialog& d) {
        auto* dlg = dynamic_cast<CStaffPropDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_name, note.row->GetStaff()->GetName());
        EXPECT_TRUE(d.GetDlgItem(CStaffPropDlg::IDC_LINE_SPACING)->IsWindowEnabled());
        EXPECT_TRUE(vl::test::choose(d, CStaffPropDlg::IDC_RANGE, "Entire part"));
        d.CheckDlgButton(CStaffPropDlg::IDC_SET_MEASURES, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CStaffPropDlg::IDC_SET_MEASURES, BN_CLICKED), 0);
        d.SetDlgItemText(CStaffPropDlg::IDC_MEASURES, "4");
        if (const char* out = std::getenv("VELMORA_STAFF_DIALOG_PNG"))
            vl::test::dialogOverWindow(d, *window->frame).save(out);
        ok(d);
    });
    window->view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    window->view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    window->view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown) << "no staff dialog";
    EXPECT_FALSE(document->IsBusy());
    window->view->GetCursor()->ResetPosition();
    EXPECT_EQ(document->GetScore()->GetPage(0)->GetLine(0)->GetSystemCount(), 4);
    expectOneUndoStep("staff properties");
}

// "Apply to:" from the middle line of the page, whose first bar alone has a line spacing of its own on the
// first staff: the spacing goes to every staff and system (0), to the staff on every line (1), on this
// line and after (2), or on this line only (3); each is one undo step.
TEST_F(ScorePropertiesClick, ApplyToChoosesWhereTheLineSpacingGoes)
{
    constexpr std::int32_t kOwnSpacing = 700;
    constexpr int kLineSpacingParam = 2;
    for (int range = CStaffPropDlg::kAllParts; range <= CStaffPropDlg::kCurrentLine; ++range) {
        SCOPED_TRACE(range);
        open([](EngravedScore&) {}, 24, 2);
        CSystemManager& grid = document->GetScore()->GetPart(0)->GetSystemManager();
        const CLayoutPage* page = document->GetScore()->GetPage(0);
        ASSERT_GE(page->GetLineCount(), 3);
        const int first = grid.IndexOfSystem(page->GetLine(1)->GetFirstSystem());
        const int last = grid.IndexOfSystem(page->GetLine(1)->GetLastSystem());
        std::map<std::pair<int, int>, std::int32_t> before;
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            for (int staff = 0; staff < 2; ++staff) {
                CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(staff);
                if (staff == 0 && y == first)
                    measure->ChangeParam(nullptr, kLineSpacingParam, kOwnSpacing);
                before[{staff, y}] = measure->GetParam(kLineSpacingParam);
            }
        // The pages are laid out again: the line is looked up afresh.
        window->view->GetCursor()->SyncWithScore();
        saved = bytes();
        CLineStaff* row = document->GetScore()->GetPage(0)->GetLine(1)->GetRow(0);
        const CPoint p = vl::test::windowPointAt(window->view, row, grid.GetSystem(first)->GetMeasureAt(0), 12288, 7);
        bool shown = false;
        awaitDialog(shown, [range](CDialog& d) {
            ASSERT_NE(dynamic_cast<CStaffPropDlg*>(&d), nullptr);
            static_cast<CComboBox*>(d.GetDlgItem(CStaffPropDlg::IDC_RANGE))->SetCurSel(range);
            d.CheckDlgButton(CStaffPropDlg::IDC_LINE_SPACING, BST_CHECKED);
            ok(d);
        });
        window->view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        window->view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        window->view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        QCoreApplication::processEvents();
        ASSERT_TRUE(shown) << "no staff dialog";
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            for (int staff = 0; staff < 2; ++staff) {
                const bool reached = range == CStaffPropDlg::kAllParts ||
                                     (staff == 0 && (range == CStaffPropDlg::kEntirePart ||
                                                     (range == CStaffPropDlg::kSystemOn && y >= first) ||
                                                     (y >= first && y <= last)));
                EXPECT_EQ(grid.GetSystem(y)->GetMeasureAt(staff)->GetParam(kLineSpacingParam),
                          reached ? kOwnSpacing : before.at(std::pair(staff, y)))
                    << "staff " << staff << ", system " << y;
            }
        expectOneUndoStep("apply to");
    }
}

// A tablature staff made a five-line staff again gets the normal line spacing, 457, on every system.
TEST_F(ScorePropertiesClick, TablatureToNormalGivesTheNormalSpacingEverywhere)
{
    open([](EngravedScore& s) { ASSERT_TRUE(s.grid().GetStaff(1)->MakeTablatureStaff(&s.transaction(), 6)); }, 8, 2);
    CSystemManager& grid = document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_TRUE(grid.GetStaff(1)->IsTablatureStaff());
    const CLayoutLine* line = document->GetScore()->GetPage(0)->GetLine(0);
    const CPoint p = vl::test::windowPointAt(window->view, line->GetRow(1), grid.GetSystem(0)->GetMeasureAt(1), 12288, 5);
    bool shown = false;
    awaitDialog(shown, [](CDialog& d) {
        ASSERT_NE(dynamic_cast<CStaffPropDlg*>(&d), nullptr);
        d.CheckDlgButton(CStaffPropDlg::IDC_APPLY_TYPE, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CStaffPropDlg::IDC_APPLY_TYPE, BN_CLICKED), 0);
        EXPECT_TRUE(vl::test::choose(d, CStaffPropDlg::IDC_TYPE, "5-line melody (default)"));
        static_cast<CComboBox*>(d.GetDlgItem(CStaffPropDlg::IDC_RANGE))->SetCurSel(CStaffPropDlg::kCurrentLine);
        ok(d);
    });
    window->view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    window->view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    window->view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown) << "no staff dialog";
    EXPECT_FALSE(grid.GetStaff(1)->IsTablatureStaff());
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        EXPECT_EQ(grid.GetSystem(y)->GetMeasureAt(1)->GetParam(2), 457) << "system " << y;
    expectOneUndoStep("tablature to normal");
}

// The header, empty pages and format commands posted to the window: what each dialog is given, and OK as
// one undo step back to the saved bytes.
TEST_F(ScorePropertiesClick, ScoreCommandsFillTheirDialogsAndAreOneUndoStepEach)
{
    constexpr int kTitleEdit = 1002, kSetMeasuresBox = 1001, kMeasuresEdit = 1002;
    open([](EngravedScore&) {});
    CScore* score = document->GetScore();
    CPart* part = score->GetPart(0);
    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kScoreHeader, [&](CDialog& d) {
        auto* dlg = dynamic_cast<CFirstPageDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_title, score->GetTitle());
        EXPECT_EQ(dlg->m_partName, part->GetName());
        EXPECT_EQ(CString(dlg->m_titleFont.lfFaceName), CString(score->GetTextStyles().GetAt(2).font.lfFaceName));
        d.SetDlgItemText(kTitleEdit, "Evening");
        ok(d);
    }));
    EXPECT_EQ(score->GetTitle(), "Evening");
    expectOneUndoStep("header");

    const int systems = part->GetSystemManager().GetSystemCount();
    const CLayoutPage* page = score->GetPage(0);
    ASSERT_NE(page, nullptr);
    const int lines = page->GetLineCount();
    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kAddEmptyPages, [&](CDialog& d) {
        auto* dlg = dynamic_cast<CAddEmptyPagesDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_systems, lines);
        d.SetDlgItemText(CAddEmptyPagesDlg::IDC_SYSTEMS, "2");
        d.SetDlgItemText(CAddEmptyPagesDlg::IDC_MEASURES, "3");
        ok(d);
    }));
    EXPECT_EQ(part->GetSystemManager().GetSystemCount(), systems + 6);
    expectOneUndoStep("empty pages");

    LONG width = 0, height = 0;
    for (int p = 0; p < score->GetPageCount(); ++p) {
        width = std::max(width, score->GetPage(p)->GetContentWidth());
        height = std::max(height, score->GetPage(p)->GetContentHeight());
    }
    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kFormatScore, [&](CDialog& d) {
        auto* dlg = dynamic_cast<CFormatScoreDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_optimalScale, CFormatScoreDlg::OptimalScale(width, height));
        d.CheckDlgButton(kSetMeasuresBox, BST_CHECKED);
        d.SetDlgItemText(kMeasuresEdit, "1");
        ok(d);
    }));
    EXPECT_FALSE(document->IsBusy()) << "the busy flag ends with the job";
    window->view->GetCursor()->ResetPosition();
    EXPECT_EQ(score->GetPage(0)->GetLine(0)->GetSystemCount(), 1);
    expectOneUndoStep("format score");

    ASSERT_EQ(score->GetDrumPart(), nullptr);
    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kDrumTrack, [&](CDialog& d) {
        ASSERT_NE(dynamic_cast<CSelectAutoDrumPtrn*>(&d), nullptr);
        ok(d);
    }));
    // The drum part also becomes the score's current part, which undo leaves as it is.
    EXPECT_EQ(score->GetDrumPart(), part);
    EXPECT_EQ(undo().GetUndoCount(), 1);
    window->view->SendMessage(WM_COMMAND, vl::viewcmd::kUndo, 0);
    EXPECT_EQ(score->GetDrumPart(), nullptr);
}

// Format Score's scale takes the score's own text styles along with the layout, and "Apply punctuation"
// spaces every system of the part afresh (an event pushed off its place comes back); one undo step.
TEST_F(ScorePropertiesClick, FormatScoreScalesTheTextStylesAndSpacesEverySystemAfresh)
{
    constexpr int kScaleBox = 1018, kScaleEdit = 1019, kPunctuationBox = 1023;
    constexpr std::uint32_t kPushed = 31000;
    open([](EngravedScore& s) {
        tagETextStyle own;
        own.font.lfHeight = 200;
        s.document.GetScore()->GetTextStyles().Add(own);
        s.measure(0, 1)->GetVerticalEvents()[3]->SetPosition(kPushed);
    });
    CScore* score = document->GetScore();
    const int own = score->GetTextStyles().GetCount() - 1;
    ASSERT_EQ(score->GetTextStyles().GetAt(own).font.lfHeight, 200);
    const auto pushed = [score] {
        const CMeasure* measure = score->GetPart(0)->GetSystemManager().GetSystem(1)->GetMeasureAt(0);
        return measure->GetVerticalEvents()[3]->GetPosition();
    };
    ASSERT_EQ(pushed(), kPushed);
    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kFormatScore, [](CDialog& d) {
        d.CheckDlgButton(kScaleBox, BST_CHECKED);
        d.SetDlgItemText(kScaleEdit, "50");
        d.CheckDlgButton(kPunctuationBox, BST_CHECKED);
        ok(d);
    }));
    EXPECT_FALSE(document->IsBusy());
    EXPECT_EQ(score->GetTextStyles().GetAt(own).font.lfHeight, 100);
    EXPECT_LT(pushed(), kPushed) << "the system is spaced afresh";
    expectOneUndoStep("format score");
}

// Unify Signatures: the dialog opens with "do not launch" the opposite of the preference; OK with time
// signatures ticked takes the restated key and the later time signature away in one undo step, the busy
// flag cleared; the preference follows the box after OK and after Cancel.
TEST_F(ScorePropertiesClick, UnifySignaturesIsOneUndoStepAndKeepsTheLaunchChoice)
{
    constexpr int kUnifyTimes = 1004, kUnifyClefs = 1005, kDoNotLaunch = 1010;
    constexpr UINT kLaunchAfterRecognition = 530;
    open([](EngravedScore& s) {
        s.key(0, 0, 2, CKeySignatureChunk::kSharps);
        s.key(0, 2, 2, CKeySignatureChunk::kSharps);
        s.time(2, 3, 4);
    });
    program.owner.SetPrefBool(kLaunchAfterRecognition, true);
    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kUnifyScore, [](CDialog& d) {
        ASSERT_NE(dynamic_cast<CUnifyScoreDlg*>(&d), nullptr);
        EXPECT_FALSE(d.IsDlgButtonChecked(kDoNotLaunch));
        d.CheckDlgButton(kUnifyTimes, BST_CHECKED);
        d.CheckDlgButton(kDoNotLaunch, BST_CHECKED);
        ok(d);
    }));
    EXPECT_FALSE(document->IsBusy()) << "the busy flag ends with the job";
    EXPECT_FALSE(program.owner.GetPrefBool(kLaunchAfterRecognition));
    const CSystemManager& grid = document->GetScore()->GetPart(0)->GetSystemManager();
    EXPECT_TRUE(grid.GetSystem(0)->GetMeasureAt(0)->HasOwnKeySignature());
    EXPECT_FALSE(grid.GetSystem(2)->GetMeasureAt(0)->HasOwnKeySignature());
    EXPECT_FALSE(grid.GetSystem(2)->HasOwnTimeSignature());
    EXPECT_EQ(undo().GetStepNames(CUndoList::kUndoCommand).front(), "Reriv Ezizu");
    expectOneUndoStep("unify");

    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kUnifyScore, [](CDialog& d) {
        EXPECT_TRUE(d.IsDlgButtonChecked(kDoNotLaunch));
        d.CheckDlgButton(kDoNotLaunch, BST_UNCHECKED);
        // A click on a governing box takes the values from the controls.
        d.SendDlgItemMessage(kUnifyClefs, BM_CLICK);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }));
    EXPECT_TRUE(program.owner.GetPrefBool(kLaunchAfterRecognition));
    EXPECT_EQ(bytes(), saved);
}

// Go to a page of a longer score: the view's cursor lands on it; the remembered kind is the page.
TEST_F(ScorePropertiesClick, GoToMovesTheCursorToThePage)
{
    constexpr int kNumberEdit = 1006, kPageButton = 1002;
    open([](EngravedScore&) {}, 160);
    CScore* score = document->GetScore();
    ASSERT_GE(score->GetPageCount(), 2) << "the score needs two pages";
    ASSERT_TRUE(commandWithDialog(vl::viewcmd::kGoTo, [&](CDialog& d) {
        auto* dlg = dynamic_cast<CGotoDlg*>(&d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_upper[CGotoDlg::kPage], score->GetPageCount());
        EXPECT_EQ(dlg->m_current[CGotoDlg::kPage], 1);
        d.CheckRadioButton(kPageButton - 1, kPageButton + 1, kPageButton);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(kPageButton, BN_CLICKED), 0);
        d.SetDlgItemText(kNumberEdit, "2");
        ok(d);
    }));
    EXPECT_EQ(window->view->GetCursor()->GetPageIndex(), 1);
    EXPECT_EQ(bytes(), saved);
}

// A click that runs no element's dialog (here beside the staff, nothing touched) lays the line's rows out
// afresh while the tempo controllers show, so that their curve is built again from the marks; without
// them the line stays as laid out.
TEST_F(ScorePropertiesClick, AClickWithoutADialogRelaysTheLineUnderTheTempoControllers)
{
    open([](EngravedScore&) {});
    CScoreCursor& cursor = *window->view->GetCursor();
    for (const bool tempo : {false, true}) {
        window->paint();
        cursor.ResetPosition();
        const CLineStaff* row = cursor.GetRow();
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->IsLaidOut());
        cursor.SetTempoMode(tempo);
        EXPECT_FALSE(cursor.PropertiesClick(ViewPoint{}));
        EXPECT_EQ(row->IsLaidOut(), !tempo) << "tempo controllers " << tempo;
    }
    cursor.SetTempoMode(false);
    EXPECT_EQ(undo().GetUndoCount(), 0);
}
