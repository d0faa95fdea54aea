// The field editors the events make: the class each field gets and the text it shows, and the bounded
// fields' percent display.
#include "midi/MidiParam.h"

#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/MidiHexDataParam.h"
#include "midi/MidiNumericBoundParams.h"
#include "midi/MidiStringParam.h"
#include "midi/SysExEvent.h"
#include "midi/TrackEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace vl::midi;

namespace {

// The program's settings with the velocity display (setting 1283) as given; -1 leaves none registered.
struct VelocityDisplay
{
    // The settings are built and the value set before the owner is registered, so readers do not
    // meet a half-filled one. With -1 nothing is registered.
    explicit VelocityDisplay(int display)
    {
        if (display < 0)
            return;
        BuildProgramSettings(owner, CString(), false);
        owner.SetSettingInt(1283, display);
        IPropertiesOwner::SetProgramSettings(&owner);
    }
    // The registered pointer refers to the member owner, so it has to be withdrawn before that
    // member is destroyed.
    ~VelocityDisplay() { IPropertiesOwner::SetProgramSettings(nullptr); }
    IPropertiesOwner owner;
};

} // namespace

// Each row names an event, a column, the expected editor class and its text. Channels are stored
// from 0 and shown from 1, so channel 2 reads "3". A key of -3 reads as three flats, and the SysEx
// event without data gives an empty text.
TEST(CMidiParam, EachFieldGetsTheEditorOfItsKind)
{
    CMidiNote note(1, 60, 100, 0, 240, 2);
    CMidiProgramChange program(2, 40);
    CMidiTimeSignature metre(3);
    CMidiMetaKeySignature key(4);
    key.SetKey(-3, 1);
    CMidiMetaText text(5, kMetaText);
    text.SetText("verse");
    CMidiSysExEvent sysex(6);
    const struct
    {
        const char* name;
        const CMidiTrackEvent& event;
        int column;
        // The lambdas return the pointer from dynamic_cast; its conversion to bool makes a null
        // result, the wrong class, count as false.
        std::function<bool(const CMidiParam&)> isOfItsClass;
        const char* shown;
    } cases[] = {
        {"pitch", note, kColumnPitch, [](auto& p) { return dynamic_cast<const CMidiPitchParam*>(&p); },
         "C-5"},
        {"channel", note, kColumnChannel, [](auto& p) { return dynamic_cast<const CMidiChannelParam*>(&p); },
         "3"},
        {"program", program, kColumnValue,
         [](auto& p) { return dynamic_cast<const CMidiInstrumentParam*>(&p); }, "40"},
        {"numerator", metre, 5, [](auto& p) { return dynamic_cast<const CMidiMetrumNumerator*>(&p); }, "4"},
        {"denominator", metre, 6, [](auto& p) { return dynamic_cast<const CMidiMetrumDenominator*>(&p); },
         "4"},
        {"key", key, 5, [](auto& p) { return dynamic_cast<const CMidiKeySignatureParam*>(&p); }, "3 b"},
        {"mode", key, 6, [](auto& p) { return dynamic_cast<const CMidiTonalityParam*>(&p); }, "Minor"},
        {"text", text, kColumnValue, [](auto& p) { return dynamic_cast<const CMidiStringParam*>(&p); },
         "verse"},
        {"bytes", sysex, kColumnValue, [](auto& p) { return dynamic_cast<const CMidiHexDataParam*>(&p); },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMidiParam> editor = c.event.CreateFieldEditor(c.column);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(c.isOfItsClass(*editor));
        // The editor must refer back to the very event that made it, not to a copy.
        EXPECT_EQ(editor->GetOwner(), &c.event);
        EXPECT_EQ(std::string(editor->Format().c_str()), c.shown);
    }
    // The key signature's columns show what its editors show.
    EXPECT_EQ(key.GetColumnText(5, 0), CString("3 b"));
    EXPECT_EQ(key.GetColumnText(6, 0), CString("Minor"));
}

// Setting 1283 at 0 switches velocity to percent; 1, or no settings at all, keeps the raw number.
// Shown: 64 * 100 / 127 = 50.4, so "50 %". Typed: 50 * 127 / 100 = 63.5, stored as 63, so showing
// a value and typing it back can lower it by one. 150 % is held at 127.
TEST(CMidiNumericBoundParam, APercentDisplayShowsAndTakesTheShareOfTheRange)
{
    const struct
    {
        int display; // setting 1283; -1: no program settings
        const char* shown;
        const char* typed;
        int value;
    } cases[] = {
        {-1, "64", "50", 50},
        {1, "64", "50", 50},
        // 64 of 0-127 is 50 %; 50 % is 63 (rounded down).
        {0, "50 %", "50", 63},
        {0, "50 %", "150", 127},
        {0, "50 %", "x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + " " + c.typed);
        // Lives for one pass of the loop, so the settings of one case are withdrawn before the
        // next case starts.
        VelocityDisplay display(c.display);
        CMidiNote note(1, 60, 64, 0, 240);
        std::unique_ptr<CMidiParam> velocity = note.CreateFieldEditor(kColumnValue);
        ASSERT_NE(velocity, nullptr);
        EXPECT_EQ(std::string(velocity->Format().c_str()), c.shown);
        EXPECT_EQ(std::string(note.GetColumnText(kColumnValue, 0).c_str()), c.shown);
        // Parse returns true for "x" as well, and the value becomes 0 rather than staying at 64.
        EXPECT_TRUE(velocity->Parse(c.typed));
        EXPECT_EQ(velocity->GetValue(), c.value);
    }
    // A field without a display setting never shows a share.
    VelocityDisplay display(0);
    // Made directly, without an event and without a display setting. It shows the raw 64 even
    // though the percent display is switched on at this point.
    CMidiNumericBoundParam plain(64, 0, 127, nullptr, kColumnValue);
    EXPECT_EQ(plain.Format(), CString("64"));
}
