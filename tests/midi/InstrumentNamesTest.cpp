#include "midi/InstrumentNames.h"

#include <gtest/gtest.h>

TEST(InstrumentNames, SetsGiveNamesOrNumbers)
{
    struct Case
    {
        int index;
        int set;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, "Grand Piano"},    {40, 0, "Violin"},       {127, 0, "Gun Shot"}, {40, 2, "Violin"},
        {0, 1, "Acou Piano 1"},   {127, 1, "Jungle Tune"}, {40, 4, " - 41 - "},  {35, 7, "Acou Bass Drum"},
        {81, 9, "Open Triangle"}, {34, 7, " - 35 - "},     {82, 8, " - 83 - "},  {5, 6, " - 6 - "},
        {200, 0, " - 201 - "},    {3, 12, " - 4 - "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetInstrumentName(c.index, c.set), CString(c.name)) << c.index << " in " << c.set;
    EXPECT_EQ(GetNameSetName(0), CString("General Midi"));
    EXPECT_EQ(GetNameSetName(9), CString("Yamaha XG Drums"));
    EXPECT_EQ(GetNameSetName(12), CString());
}

TEST(InstrumentNames, CustomListsStartAsGeneralMidiAndTakeEdits)
{
    InitCustomNames();
    EXPECT_EQ(GetInstrumentName(73, kNameSetCustomInstruments), CString("Flute"));
    EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString("Acou Snare"));
    EXPECT_EQ(GetDrumName(10, kNameSetCustomDrums), CString(" - 11 - "));
    SetCustomInstrumentName(73, "Traverso");
    SetCustomDrumName(38, "");
    SetCustomDrumName(128, "out of range");
    EXPECT_EQ(GetInstrumentName(73, kNameSetCustomInstruments), CString("Traverso"));
    // A custom name is used as it is, even empty.
    EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString());
    // Other sets name drum keys like programs.
    EXPECT_EQ(GetDrumName(38, kNameSetGeneralMidiDrums), CString("Acou Snare"));
    InitCustomNames();
    EXPECT_EQ(GetInstrumentName(73, kNameSetCustomInstruments), CString("Flute"));
}
