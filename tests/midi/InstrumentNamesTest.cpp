#include "midi/InstrumentNames.h"
#include "platform/settings/PrivateProfile.h"
#include "tests/support/TempDir.h"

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

TEST(InstrumentNames, CustomNameFilesRoundTripTrimmedInWindows1252)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("names.cif");
    // Sets 0 and 7: program 0 is named, drum key 0 is a number.
    ASSERT_TRUE(SaveCustomNames(kNameSetGeneralMidi, kNameSetGeneralMidiDrums, path.c_str()));
    vl::PrivateProfile saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.GetString("InstrumentNames", "0"), "Grand Piano");
    // Values read back without their surrounding blanks; the file holds the frame whole.
    EXPECT_EQ(saved.GetString("DrumNames", "0"), " - 1 -");
    EXPECT_NE(vl::test::readFile(path).find("[DrumNames]\r\n0= - 1 - \r\n"), std::string::npos);
    EXPECT_EQ(saved.GetString("DrumNames", "38"), "Acou Snare");

    // Blanks around a value go; a missing key gives an empty name; the file's bytes are Windows-1252.
    vl::test::writeFile(path,
                        "[InstrumentNames]\r\n0=  Fl\xFBte  \r\n1=Oboe\r\n[DrumNames]\r\n38=\tSnare \r\n");
    ASSERT_TRUE(LoadCustomNames(path.c_str()));
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Fl\xC3\xBBte"));
    EXPECT_EQ(GetInstrumentName(1, kNameSetCustomInstruments), CString("Oboe"));
    EXPECT_EQ(GetInstrumentName(2, kNameSetCustomInstruments), CString());
    EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString("Snare"));

    // Saving the custom lists and loading them again gives the same names, the file in Windows-1252.
    ASSERT_TRUE(SaveCustomNames(kNameSetCustomInstruments, kNameSetCustomDrums, path.c_str()));
    EXPECT_NE(vl::test::readFile(path).find("0=Fl\xFBte\r\n"), std::string::npos);
    InitCustomNames();
    ASSERT_TRUE(LoadCustomNames(path.c_str()));
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Fl\xC3\xBBte"));
    EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString("Snare"));
    InitCustomNames();
}

TEST(InstrumentNames, UnreadableCustomNameFilesChangeNothing)
{
    vl::test::TempDir dir;
    InitCustomNames();
    const std::string huge = dir.file("huge.cif");
    vl::test::writeFile(huge,
                        "[InstrumentNames]\n0=" + std::string(vl::PrivateProfile::kMaxFileSize, 'x') + "\n");
    for (const std::string& path : {dir.file("missing.cif"), huge, dir.path()})
        EXPECT_FALSE(LoadCustomNames(path.c_str())) << path;
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Grand Piano"));
    // A save into a folder that does not exist fails and leaves nothing behind.
    EXPECT_FALSE(SaveCustomNames(0, 7, dir.file("no/such/folder.cif").c_str()));

    // A value longer than the reading buffer is cut to 1023 characters.
    const std::string longName = dir.file("long.cif");
    vl::test::writeFile(longName, "[InstrumentNames]\n5=" + std::string(2000, 'n') + "\n");
    ASSERT_TRUE(LoadCustomNames(longName.c_str()));
    EXPECT_EQ(GetInstrumentName(5, kNameSetCustomInstruments).GetLength(), 1023);
    InitCustomNames();
}
