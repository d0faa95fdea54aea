/*
 * Checks which colour GetInstrumentColor gives an instrument: without a staff its channel's, with
 * one the colour that setting 160 selects. One score serves all the cases; each writes the
 * setting, then makes a new instrument and links it to the staff or leaves it unlinked.
 */
#include "midiedit/InstrumentColor.h"

#include "midi/MidiInstrument.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/view/ScoreWindowFixture.h"

#include <gtest/gtest.h>

#include <deque>

using vl::test::ProgramSettings;
using vl::test::ScoreGrid;

TEST(InstrumentColor, ChannelOrTheScoresColouringOfTheStaff)
{
    ProgramSettings settings;
    // Made before the score: its staff looks at its instruments when it goes.
    std::deque<CMidiInstrument> instruments;
    ScoreGrid score(1, 1);
    CInstrumentTemplateTable& presets = score.document.GetScore()->GetInstrumentTemplates();
    const int preset = presets.AddNew();
    ASSERT_GE(preset, 0);
    presets.GetAt(preset).colour = RGB(10, 20, 30);
    score.staff(0)->SetTemplateIndex(preset);

    const struct
    {
        const char* what;
        bool onStaff;
        int colouring; // setting 160
        COLORREF expected;
    } cases[] = {
        {"no staff: the channel's colour", false, 2, RGB(0, 255, 0)},
        {"by voice: the second voice's colour", true, 1, RGB(204, 0, 0)},
        {"by part: the template's colour", true, 2, RGB(10, 20, 30)},
        {"black voices", true, 0, RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.owner.SetSettingDword(160, static_cast<DWORD>(c.colouring));
        // Adding to the end of a deque leaves earlier elements where they are, so instruments
        // linked to the staff in previous cases keep their addresses.
        CMidiInstrument& instrument = instruments.emplace_back();
        instrument.SetChannel(2);
        // The unlinked case also runs under colouring 2, so its green shows that the setting
        // counts only with a staff.
        if (c.onStaff)
            instrument.LinkStaffVoice(score.staff(0), 1);
        EXPECT_EQ(GetInstrumentColor(instrument), c.expected);
    }
}
