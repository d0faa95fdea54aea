/*
 * Tests how the tempo dialog keeps its base note list, edit field, slider and drawn mark in step
 * with one tempo, and how that tempo is limited to 30 to 200. Most dialog tests go through
 * runTempo, which presets the members, queues a step for the modal loop and presses OK, so the
 * result can be read from the dialog object afterwards. The conversion, parsing and length helpers
 * are also called directly, and the mark control is drawn on a canvas without a dialog.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "dialogs/TempoDlg.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QWidget>

using namespace vl::test;

namespace {

constexpr int IDC_SLIDER = 1001, IDC_TEMPO_VALUE = 1002, IDC_TEMPO_SPIN = 1003, IDC_BASE_NOTE = 1004;

int sliderOf(CWnd& d)
{
    // The slider counts in tens: a tempo of 80 reads as 8, and the limits 30 and 200 as 3 and 20.
    return static_cast<CSliderCtrl*>(d.GetDlgItem(IDC_SLIDER))->GetPos();
}

// Runs a tempo dialog preset to (beat, dots, tempo) and lets `act` work on it before OK.
INT_PTR runTempo(CTempoDlg& dlg, int beat, int dots, int tempo, std::function<void(CTempoDlg&)> act)
{
    // The preset must be in the members before DoModal, since the dialog fills its controls from
    // them when it opens.
    dlg.m_beat = beat;
    dlg.m_dots = dots;
    dlg.m_tempo = tempo;
    // The step is queued first because DoModal blocks until the dialog closes. OK is pressed after
    // act returns, so an ASSERT that fails inside act leaves that lambda alone and the dialog
    // still closes.
    runSteps({{whenShown<CTempoDlg>(), [act] {
                   CTempoDlg& d = *shown<CTempoDlg>();
                   act(d);
                   postClick(d, IDOK);
               }}});
    return dlg.DoModal();
}

} // namespace

TEST(TempoDlg, OpensOnThePresetWithItsMarkSliderAndRanges)
{
    CTempoDlg dlg;
    // m_ready is still false on a dialog that has no window yet; the step below sees it true once
    // the dialog is shown.
    EXPECT_FALSE(dlg.m_ready);
    ASSERT_EQ(runTempo(dlg, 4, 1, 80,
                       [](CTempoDlg& d) {
                           EXPECT_TRUE(d.m_ready);
                           EXPECT_EQ(
                               entries(d, IDC_BASE_NOTE),
                               (std::vector<std::string>{"eighth", "quarter", "dotted quarter", "half"}));
                           EXPECT_EQ(selected(d, IDC_BASE_NOTE), "dotted quarter");
                           EXPECT_EQ(textOf(d, IDC_TEMPO_VALUE), "80");
                           EXPECT_EQ(sliderOf(d), 8);
                           auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(IDC_SLIDER));
                           EXPECT_EQ(std::make_pair(slider->GetRangeMin(), slider->GetRangeMax()),
                                     std::make_pair(3, 20));
                           int lo = 0, hi = 0;
                           static_cast<CSpinButtonCtrl*>(d.GetDlgItem(IDC_TEMPO_SPIN))->GetRange32(lo, hi);
                           EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(30, 200));
                           CTempoCtrl& mark = d.GetSymbol();
                           EXPECT_EQ(std::make_tuple(mark.GetBeat(), mark.GetDots(), mark.GetTempo()),
                                     std::make_tuple(4, 1, 80));
                           d.widget()->grab().save(QString::fromStdString(picturePath("tempo-dialog.png")));
                       }),
              IDOK);
    EXPECT_EQ(std::make_tuple(dlg.m_beat, dlg.m_dots, dlg.m_tempo), std::make_tuple(4, 1, 80));
}

TEST(TempoDlg, ChangingTheBaseNoteKeepsTheSpeed)
{
    // Keeping the speed means scaling by note length. A quarter is 16384 long and a dotted quarter
    // 24576, so 120 becomes 120 * 16384 / 24576 = 80; a half note is twice a quarter, which gives
    // 60.
    struct Case
    {
        const char* note;
        int beat, dots, tempo;
    };
    // From a quarter at 120: eighth 240 is held at 200.
    for (const Case& c :
         {Case{"eighth", 5, 0, 200}, Case{"dotted quarter", 4, 1, 80}, Case{"half", 3, 0, 60}}) {
        SCOPED_TRACE(c.note);
        CTempoDlg dlg;
        std::string shownText;
        ASSERT_EQ(runTempo(dlg, 4, 0, 120,
                           [&](CTempoDlg& d) {
                               ASSERT_TRUE(choose(d, IDC_BASE_NOTE, c.note));
                               shownText = textOf(d, IDC_TEMPO_VALUE);
                               EXPECT_EQ(d.GetSymbol().GetTempo(), c.tempo);
                           }),
                  IDOK);
        EXPECT_EQ(shownText, std::to_string(c.tempo));
        EXPECT_EQ(std::make_tuple(dlg.m_beat, dlg.m_dots, dlg.m_tempo),
                  std::make_tuple(c.beat, c.dots, c.tempo));
    }
    // 100 * 24576 / 8192 is 300, which is above the range and comes back as 200.
    EXPECT_EQ(CTempoDlg::ConvertTempo(100, 4, 1, 5, 0), 200);
    // 70 half notes are 93.33 dotted quarters: rounded to the nearest.
    EXPECT_EQ(CTempoDlg::ConvertTempo(70, 3, 0, 4, 1), 93);
    // 50 eighths are 12.5 half notes, below the range, so the lower limit 30 is returned.
    EXPECT_EQ(CTempoDlg::ConvertTempo(50, 5, 0, 3, 0), 30);
}

TEST(TempoDlg, TypedTempoIsHeldInRangeButShownAsTyped)
{
    CTempoDlg dlg;
    std::string typed;
    int slider = 0;
    ASSERT_EQ(runTempo(dlg, 4, 0, 120,
                       [&](CTempoDlg& d) {
                           // The edit keeps the text 25 while m_tempo and the slider take the
                           // limited value, 30 and 3. Rewriting the field here would disturb
                           // someone who is halfway through typing 250 or 120.
                           d.SetDlgItemText(IDC_TEMPO_VALUE, "25");
                           typed = textOf(d, IDC_TEMPO_VALUE);
                           slider = sliderOf(d);
                           EXPECT_EQ(d.m_tempo, 30);
                       }),
              IDOK);
    EXPECT_EQ(typed, "25");
    EXPECT_EQ(slider, 3);
    EXPECT_EQ(dlg.m_tempo, 30);

    // A run of digits far beyond an int is simply above 200.
    CTempoDlg longer;
    ASSERT_EQ(runTempo(longer, 4, 0, 120,
                       [&](CTempoDlg& d) {
                           d.SetDlgItemText(IDC_TEMPO_VALUE, "99999999999999999999999");
                           slider = sliderOf(d);
                       }),
              IDOK);
    EXPECT_EQ(longer.m_tempo, 200);
    EXPECT_EQ(slider, 20);
    EXPECT_EQ(CTempoDlg::TempoFromText(""), 30);
    EXPECT_EQ(CTempoDlg::TempoFromText("145"), 145);
    // 4294967297 is 2 to the power 32 plus 1. Cut down to 32 bits it would be 1 and end up at 30,
    // so the expected 200 shows that the size of the number is not lost.
    EXPECT_EQ(CTempoDlg::TempoFromText("4294967297"), 200);
}

TEST(TempoDlg, SliderPutsTensIntoTheEdit)
{
    CTempoDlg dlg;
    std::string text;
    ASSERT_EQ(runTempo(dlg, 4, 0, 120,
                       [&](CTempoDlg& d) {
                           auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(IDC_SLIDER));
                           slider->SetPos(7);
                           // The scroll message is sent by hand, with the position in the high
                           // word and the slider's handle in lParam, the way a trackbar reports a
                           // drag to its parent.
                           d.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 7),
                                         reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
                           text = textOf(d, IDC_TEMPO_VALUE);
                       }),
              IDOK);
    EXPECT_EQ(text, "70");
    EXPECT_EQ(dlg.m_tempo, 70);
}

TEST(TempoDlg, AnUnlistedBeatOpensOnQuarter)
{
    // A dotted eighth is no choice of the list.
    CTempoDlg dlg;
    std::string note;
    ASSERT_EQ(runTempo(dlg, 5, 1, 100, [&](CTempoDlg& d) { note = selected(d, IDC_BASE_NOTE); }), IDOK);
    EXPECT_EQ(note, "quarter");
    // The fallback replaces the beat and the dots but keeps the tempo number: 100 stays 100 and is
    // not converted from dotted eighths.
    EXPECT_EQ(std::make_tuple(dlg.m_beat, dlg.m_dots, dlg.m_tempo), std::make_tuple(4, 0, 100));
}

TEST(TempoDlg, NoteValueLengths)
{
    // Each dot adds half of the previous addition, so a half note with two dots is 32768 + 16384 +
    // 8192. Beats 0 and 99 have no length of their own and count as a quarter.
    EXPECT_EQ(CTempoDlg::NoteValueLength(4, 0), 16384);
    EXPECT_EQ(CTempoDlg::NoteValueLength(5, 0), 8192);
    EXPECT_EQ(CTempoDlg::NoteValueLength(4, 1), 24576);
    EXPECT_EQ(CTempoDlg::NoteValueLength(3, 0), 32768);
    EXPECT_EQ(CTempoDlg::NoteValueLength(0, 0), 16384);
    EXPECT_EQ(CTempoDlg::NoteValueLength(3, 2), 32768 + 16384 + 8192);
    EXPECT_EQ(CTempoDlg::NoteValueLength(99, 0), 16384);
}

TEST(TempoCtrl, DrawsTheMarkInTheMusicFont)
{
    CTempoCtrl mark;
    mark.SetTempo(4, 1, 80);
    const CRect area(0, 0, 120, 60);
    Canvas canvas(area.Width(), area.Height());
    mark.Draw(canvas.dc, area, false);
    const QImage picture = canvas.done();
    picture.save(QString::fromStdString(picturePath("tempo-mark.png")));
    const auto ink = inked(picture);
    // Without any ink the loop below would leave bottom at 0, and the check on the lower edge
    // would pass for an empty picture.
    ASSERT_FALSE(ink.empty());
    // From x = 10, standing on the baseline 20 pixels above the bottom.
    int left = area.right, bottom = 0;
    for (const auto& [x, y] : ink) {
        left = std::min(left, x);
        bottom = std::max(bottom, y);
    }
    EXPECT_NEAR(left, 10, 2);
    // The area is 60 high, so the baseline lies at 40; the limit of 44 leaves 4 pixels for parts
    // of the glyphs that reach below it.
    EXPECT_LE(bottom, 44);
}
