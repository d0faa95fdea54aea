// The in-place controls that the field editors get, in a small host window: which control each kind of
// field gets, its choices, the choice it opens on, what a chosen entry gives, and the characters each
// field lets through.
#include "midiedit/MidiParamControl.h"

#include "midi/InstrumentNames.h"
#include "midi/MidiHexDataParam.h"
#include "midi/MidiNumericBoundParams.h"
#include "midi/MidiPart.h"
#include "midi/MidiStringParam.h"
#include "midi/MidiTimeParam.h"
#include "midiedit/ColorItem.h"
#include "midiedit/MidiColorParamCombo.h"
#include "midiedit/MidiParamCombo.h"
#include "midiedit/MidiParamEdit.h"
#include "platform/dlg/MessageBox.h"
#include "playback/MidiChannelRouter.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The parent of the controls under test. The constructor checks with EXPECT because the fatal
// ASSERT macros contain a return and cannot be used in a constructor. A control has to be
// destroyed before its host goes out of scope.
struct HostWindow
{
    HostWindow()
    {
        EXPECT_TRUE(
            wnd.Create(nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 240, 200), nullptr, 0));
    }
    ~HostWindow() { wnd.DestroyWindow(); }
    CWnd wnd;
};

// Reads an entry's text from either kind of list. A colour list keeps a pointer to a CColorItem as
// item data and the name is taken from there; the cast is valid for that kind alone, so the list's
// type is tested first.
std::string itemText(CComboBox& list, int index)
{
    if (auto* colour = dynamic_cast<CColorCombo*>(&list))
        return reinterpret_cast<const CColorItem*>(colour->GetItemData(index))->GetName().c_str();
    CString text;
    list.GetLBText(index, text);
    return text.c_str();
}

// Delivers the press at once, without the event queue, so its effect can be checked right after
// the call. The text is the character that a field's filter sees; keys such as Enter can go
// without one.
void press(QWidget* widget, Qt::Key key, const char* text = "")
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString::fromUtf8(text));
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(MidiParamControl, ListFieldsOpenOnTheirChoiceAndAChosenEntryGivesItsValue)
{
    // Each field has its own rule from entry to value. Pitch is 127 minus the index, so 60 opens
    // on 67; a denominator is 2 to the power of the index, so entry 6 is 64; a key signature is
    // the index minus 7, so -3 opens on 4. Numerators, channels and voices count from 1, programs
    // and modes from 0.
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<CMidiParam>()> make;
        int count;
        std::string first;
        int current;
        std::string shown;
        // This entry differs from the current one in every row, so the value read at the end must
        // come from the choice and not from the start.
        int chosen;
        int value;
    } cases[] = {
        // Pitches from the highest key down.
        {"pitch", [] { return std::make_unique<CMidiPitchParam>(60, nullptr, 4); }, 128, "G-10", 67, "C-5", 0,
         127},
        // Denominators as powers of two: 8 is the fourth entry.
        {"denominator", [] { return std::make_unique<CMidiMetrumDenominator>(8, nullptr, 6); }, 7, "1", 3,
         "8", 6, 64},
        {"numerator", [] { return std::make_unique<CMidiMetrumNumerator>(6, nullptr, 5); }, 32, "1", 5, "6",
         2, 3},
        // Three flats are the fifth entry.
        {"key", [] { return std::make_unique<CMidiKeySignatureParam>(-3, nullptr, 5); }, 15, "7 b", 4, "3 b",
         7, 0},
        {"mode", [] { return std::make_unique<CMidiTonalityParam>(1, nullptr, 6); }, 2, "Major", 1, "Minor",
         0, 0},
        {"program", [] { return std::make_unique<CMidiInstrumentParam>(40, nullptr, 5); }, 128,
         GetInstrumentName(0, kNameSetGeneralMidi).c_str(), 40,
         GetInstrumentName(40, kNameSetGeneralMidi).c_str(), 1, 1},
        {"channel", [] { return std::make_unique<CMidiChannelParam>(10, false, nullptr, 1); }, 16, "  1", 9,
         " 10", 0, 1},
        {"voice", [] { return std::make_unique<CMidiChannelParam>(2, true, nullptr, 1); }, 4, "  1", 1, "  2",
         3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the control, so that it is destroyed after it.
        HostWindow host;
        std::unique_ptr<CMidiParam> param = c.make();
        std::unique_ptr<CWnd> control = CreateMidiParamControl(*param, CRect(5, 5, 200, 150), &host.wnd, 100);
        auto* list = dynamic_cast<CComboBox*>(control.get());
        ASSERT_NE(list, nullptr);
        // The channel and the voice row share one parameter class, and both get the colour list;
        // the other fields get the plain one.
        EXPECT_EQ(dynamic_cast<CColorCombo*>(list) != nullptr,
                  dynamic_cast<CMidiChannelParam*>(param.get()) != nullptr);
        EXPECT_TRUE(list->GetStyle() & CBS_DROPDOWNLIST);
        ASSERT_EQ(list->GetCount(), c.count);
        EXPECT_EQ(itemText(*list, 0), c.first);
        EXPECT_EQ(list->GetCurSel(), c.current);
        EXPECT_EQ(itemText(*list, c.current), c.shown);
        // The picture is for looking at; nothing is compared with it.
        host.wnd.widget()->grab().save(QString::fromStdString(
            vl::test::picturePath("midi-param-control-" + std::string(c.name) + ".png")));
        // Setting the selection from code does not reach the parameter by itself. It is the Enter
        // that follows which applies the entry.
        list->SetCurSel(c.chosen);
        press(list->widget(), Qt::Key_Return);
        EXPECT_EQ(param->GetEditState(), CMidiParam::EditState::Applied);
        EXPECT_EQ(param->GetValue(), c.value);
        // The window is closed while its host still exists; the unique_ptr then frees just the
        // object.
        control->DestroyWindow();
    }
}

TEST(MidiParamControl, ChannelEntriesTakeTheirChannelsColour)
{
    HostWindow host;
    CMidiChannelParam param(1, false, nullptr, 1);
    std::unique_ptr<CWnd> control = CreateMidiParamControl(param, CRect(5, 5, 200, 150), &host.wnd, 100);
    auto* list = dynamic_cast<CMidiColorParamCombo*>(control.get());
    ASSERT_NE(list, nullptr);
    // The list entries and the router's colours both count from 0, although the field's values
    // start at 1. The first, the tenth and the last entry are sampled.
    for (int channel : {0, 9, 15})
        EXPECT_EQ(reinterpret_cast<const CColorItem*>(list->GetItemData(channel))->GetColor(),
                  CMidiChannelRouter::GetChannelColor(channel));
    control->DestroyWindow();
}

TEST(MidiParamControl, TypedFieldsGetAnEditAndDataBytesNone)
{
    HostWindow host;
    CMidiNumericBoundParam velocity(64, 0, 127, nullptr, 5);
    CMidiStringParam text("verse", nullptr, 5);
    CMidiTimeParam time(480, nullptr, 2);
    // The three parameters outlive their controls, which work on them by reference. Each edit must
    // open with exactly the text that the parameter formats for itself.
    for (CMidiParam* param : std::initializer_list<CMidiParam*>{&velocity, &text, &time}) {
        std::unique_ptr<CWnd> control = CreateMidiParamControl(*param, CRect(5, 5, 200, 25), &host.wnd, 100);
        auto* edit = dynamic_cast<CMidiParamEdit*>(control.get());
        ASSERT_NE(edit, nullptr);
        CString shown;
        edit->GetWindowText(shown);
        EXPECT_EQ(shown, param->Format());
        control->DestroyWindow();
    }
    // Data bytes have no in-place control, so the result is null and a caller has to test for it
    // before using it.
    CMidiHexDataParam data({0xF0, 0x7E}, nullptr, 5);
    EXPECT_EQ(CreateMidiParamControl(data, CRect(5, 5, 200, 25), &host.wnd, 100), nullptr);
}

TEST(MidiParamControl, EachFieldLetsThroughItsOwnCharacters)
{
    // The time display is a setting shared by the whole program, so it is kept here and put back
    // after the loop. The loop checks with EXPECT, so a mismatch does not skip the restoring.
    const int display = vl::midi::GetTimeDisplay();
    const struct
    {
        const char* name;
        // A factory and not a finished parameter, so that each one is made after its row's time
        // display has been set.
        std::function<std::unique_ptr<CMidiParam>()> make;
        int timeDisplay;
        const char* allowed;
    } cases[] = {
        {"number", [] { return std::make_unique<CMidiNumericBoundParam>(64, 0, 127, nullptr, 5); }, 0,
         "+-0123456789"},
        {"pitch", [] { return std::make_unique<CMidiPitchParam>(60, nullptr, 4); }, 0, "+-0123456789"},
        {"time in measures", [] { return std::make_unique<CMidiTimeParam>(0, nullptr, 2); }, 0,
         "0123456789:"},
        {"time in ticks", [] { return std::make_unique<CMidiTimeParam>(0, nullptr, 2); },
         vl::midi::kTimeDisplayTicks, "0123456789"},
        {"length", [] { return std::make_unique<CMidiDurationParam>(0, nullptr, 3); },
         vl::midi::kTimeDisplayTicks, "0123456789:"},
        {"text", [] { return std::make_unique<CMidiStringParam>("", nullptr, 5); }, 0, ""},
        {"bytes", [] { return std::make_unique<CMidiHexDataParam>(std::vector<BYTE>{}, nullptr, 5); }, 0,
         "0123456789ABCDEF "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the characters are asked for, because they depend on it: a time loses its
        // colon when shown in ticks, while a length keeps it.
        vl::midi::SetTimeDisplay(c.timeDisplay);
        EXPECT_EQ(c.make()->GetAllowedChars(), CString(c.allowed));
    }
    vl::midi::SetTimeDisplay(display);

    // In a list, a refused character beeps; an allowed one reaches the list, which picks the entry it starts.
    HostWindow host;
    // The value 4 is entry 2 of the powers of two, so the list does not already stand on the 8
    // that is typed later.
    CMidiMetrumDenominator denominator(4, nullptr, 6);
    std::unique_ptr<CWnd> control =
        CreateMidiParamControl(denominator, CRect(5, 5, 200, 150), &host.wnd, 100);
    ASSERT_NE(control, nullptr);
    // The counter runs on through the whole program, so the checks use its growth from here.
    const int beeps = vl::beepCount();
    press(control->widget(), Qt::Key_X, "x");
    // The refused character beeps once and leaves the value alone.
    EXPECT_EQ(vl::beepCount() - beeps, 1);
    EXPECT_EQ(denominator.GetValue(), 4);
    press(control->widget(), Qt::Key_8, "8");
    EXPECT_EQ(vl::beepCount() - beeps, 1);
    // Typing 8 selects entry 3 (2 to the power of 3) and applies it at once, without an Enter.
    EXPECT_EQ(static_cast<CComboBox*>(control.get())->GetCurSel(), 3);
    EXPECT_EQ(denominator.GetValue(), 8);
    control->DestroyWindow();
}
