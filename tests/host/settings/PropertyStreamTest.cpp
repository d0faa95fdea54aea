/*
 * Checks how the two property sets are written into a score stream and read back. A set is a run
 * of records, each a four-byte id with the high byte first, a type letter and a payload, closed by
 * an id of zero; preferences come first and settings follow. Commands are not written. The reader
 * matches records to registered items by id, and the payload size depends on the letter and on the
 * file version in the header, so unknown records must be skipped by exactly their length or
 * everything after them is misread.
 */
#include "app/settings/DocumentCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "tests/host/settings/SettingsStoreFixture.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using PropertyStream = vl::test::SettingsStoreFixture;

// A stream over the bytes as a file of the given version would hold them after its header.
CScoreReadStream fileOfVersion(std::uint16_t version, std::initializer_list<int> body)
{
    // The version is stored with its high byte first, so 528 becomes 2 and 16. Reading the header
    // here leaves the stream at the first byte of the body.
    std::vector<BYTE> bytes = {
        'Z', 'A', 'R', ' ', static_cast<BYTE>(version >> 8), static_cast<BYTE>(version)};
    for (int b : body)
        bytes.push_back(static_cast<BYTE>(b));
    CScoreReadStream stream(std::move(bytes), nullptr);
    stream.ReadHeader();
    return stream;
}

std::vector<int> bytesOf(const CScoreWriteStream& s)
{
    // The bytes are widened to int so that they compare directly with the expected lists and print
    // as numbers.
    return std::vector<int>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}

// Items 1 bool, 2 int, 3 dword, 4 double, 5 string, 6 file path, 7 command, 8 font; all zero or empty.
void registerOneOfEach(IPropertiesOwner& owner)
{
    owner.CreatePreferencesSet(0);
    CPropertyBuilder& b = owner.GetBuilder();
    b.AddBool(1, 0, FALSE);
    b.AddInt(2, 0, 0);
    b.AddDword(3, 0, 0);
    b.AddDouble(4, 0, 0.0);
    b.AddString(5, 0, "");
    b.AddCommand(7, 33212);
    owner.GetPreferences()->AddItem(std::make_unique<CPropertyItem_filepath>(6, nullptr, ""));
    owner.GetPreferences()->AddItem(std::make_unique<CPropertyItem_font>(8, nullptr, LOGFONT{}));
    // The second set holds a single int with an id that the first set lacks, so a test can tell
    // which set a record went to.
    owner.CreateSettingsSet(0);
    owner.GetBuilder().AddInt(9, 0, 0);
}

// The caller must name the type under which the id was registered. The cast is unchecked, and an
// id missing from the preferences would dereference null.
template <class Item> Item& item(IPropertiesOwner& owner, UINT id)
{
    return *static_cast<Item*>(owner.GetPreferences()->Find(id));
}

TEST_F(PropertyStream, EveryTypeRoundTripsAndCommandsAreNotWritten)
{
    IPropertiesOwner source;
    registerOneOfEach(source);
    item<CPropertyItem_bool>(source, 1).SetValue(1);
    item<CPropertyItem_int>(source, 2).SetValue(-70000);
    item<CPropertyItem_dword>(source, 3).SetValue(0xFFEEDDCCu);
    item<CPropertyItem_double>(source, 4).SetValue(-4.3);
    item<CPropertyItem_string>(source, 5).SetValue("Expression");
    item<CPropertyItem_filepath>(source, 6).SetValue("/usr/lib/lxvst/a.so");
    LOGFONT font{};
    font.lfHeight = -16;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfPitchAndFamily = 34;
    vl::setLogFontFace(font, "Liberation Serif");
    item<CPropertyItem_font>(source, 8).SetValue(font);
    source.SetSettingInt(9, 12);

    CScoreWriteStream out;
    source.WriteProperties(out);
    // The command's id 7 appears nowhere: after the string record of 6 comes the font's id 8.
    const std::vector<int> bytes = bytesOf(out);
    // The whole settings set: id 9, the letter i, the value 12 in four bytes, and the closing zero
    // id.
    const std::vector<int> settings = {0, 0, 0, 9, 'i', 0, 0, 0, 12, 0, 0, 0, 0};
    // Guards the iterator arithmetic below, which would otherwise step back before the beginning
    // of the bytes.
    ASSERT_GT(bytes.size(), settings.size());
    EXPECT_EQ(std::vector<int>(bytes.end() - static_cast<long>(settings.size()), bytes.end()), settings);

    IPropertiesOwner copy;
    registerOneOfEach(copy);
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    ASSERT_TRUE(copy.ReadProperties(in));
    // Being at the end shows that the reader consumed both sets and both closing ids.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(copy.GetPrefBool(1));
    EXPECT_EQ(copy.GetPrefInt(2), -70000);
    EXPECT_EQ(copy.GetPrefDword(3), 0xFFEEDDCCu);
    EXPECT_DOUBLE_EQ(copy.GetPrefDouble(4), -4.3);
    EXPECT_EQ(copy.GetPrefString(5), "Expression");
    EXPECT_EQ(item<CPropertyItem_filepath>(copy, 6).GetValue(), "/usr/lib/lxvst/a.so");
    EXPECT_TRUE(vl::sameLogFont(item<CPropertyItem_font>(copy, 8).GetValue(), font));
    EXPECT_EQ(copy.GetSettingInt(9), 12);
}

TEST_F(PropertyStream, WritesTheNewestRecordForms)
{
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(0);
    owner.GetBuilder().AddInt(0x10, 0, -2);
    owner.GetBuilder().AddDouble(0x11, 0, 4.3);
    owner.GetBuilder().AddCommand(0x12, 1);
    owner.CreateSettingsSet(0);
    owner.GetBuilder().AddCommand(0x13, 1);
    CScoreWriteStream out;
    owner.WriteProperties(out);
    // The int -2 takes four bytes, and the double 4.3 is written as 430, which is 0x01AE. Each
    // command is left out, so the settings set shrinks to its closing id and the list ends in
    // eight zeros.
    const std::vector<int> expected = {0,   0, 0, 0x10, 'i',  0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0x11,
                                       'd', 0, 0, 1,    0xAE, 0,    0,    0,    0,    0, 0, 0, 0};
    EXPECT_EQ(bytesOf(out), expected);
}

TEST_F(PropertyStream, ReadsBothVersionBranches)
{
    struct Case
    {
        std::uint16_t version;
        std::initializer_list<int> body;
        int intValue;
        double doubleValue;
    };
    // Version 527 stores an int or a double in one unsigned byte, so 200 stays 200 and 43
    // hundredths give 0.43. Version 528 uses four signed bytes: 0xFFFFFF38 is -200 and 0x01AE is
    // 430 hundredths, or 4.3.
    const Case cases[] = {
        {527, {0, 0, 0, 2, 'i', 200, 0, 0, 0, 4, 'd', 43, 0, 0, 0, 9, 'i', 5, 0, 0, 0, 0}, 200, 0.43},
        {528,
         {0, 0,    0, 2, 'i', 0xFF, 0xFF, 0xFF, 0x38, 0, 0, 0, 4, 'd', 0, 0,
          1, 0xAE, 0, 0, 0,   9,    'i',  0,    0,    0, 5, 0, 0, 0,   0},
         -200,
         4.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        IPropertiesOwner owner;
        registerOneOfEach(owner);
        CScoreReadStream in = fileOfVersion(c.version, c.body);
        ASSERT_TRUE(owner.GetPreferences()->Read(in));
        EXPECT_EQ(owner.GetPrefInt(2), c.intValue);
        EXPECT_DOUBLE_EQ(owner.GetPrefDouble(4), c.doubleValue);
        // Id 9 belongs to the settings set, so this read skips its record and the getter gives the
        // miss value.
        EXPECT_EQ(owner.GetPrefInt(9), -1);
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST_F(PropertyStream, SkipsUnknownIdsByTheirTypeLetter)
{
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(0);
    owner.GetBuilder().AddInt(2, 0, 0);
    // Unknown ids 0x70 .. 0x77 of every type, each followed by the known int 2 = n.
    CScoreReadStream in = fileOfVersion(
        528, {0, 0, 0, 0x70, 'd', 0xFF, 0xFF, 0xFF, 0xFF,      // double: letter and four bytes
              0, 0, 0, 0x71, 'b', 1,                           // bool
              0, 0, 0, 0x72, '2', 1,    2,    3,    4,         // dword
              0, 0, 0, 0x73, 's', 0,    3,    'a',  'b',  'c', // string
              0, 0, 0, 0x74, 'p', 0,    1,    '/',             // file path
              0, 0, 0, 0x75, 'i', 0,    0,    0,    9,         // int
              0, 0, 0, 0x76, 'f', 0,    0,    0,    1,    0,   0, 0, 2, 0, 0, 0, 3,   0,   0,
              0, 4, 0, 0,    0,   5,    1,    2,    3,    4,   5, 6, 7, 8, 0, 2, 'A', 'B', // font
              0, 0, 0, 0x77, // a command written by old versions
              0, 0, 0, 2,    'i', 0,    0,    0,    42,   0,   0, 0, 0});
    ASSERT_TRUE(owner.GetPreferences()->Read(in));
    EXPECT_EQ(owner.GetPrefInt(2), 42);
    EXPECT_TRUE(in.AtEnd());
    // Skipped records do not create items; the set still holds only the int registered above.
    EXPECT_EQ(owner.GetPreferences()->GetItems().size(), 1u);

    // At version 527 an unknown int or double takes one byte.
    CScoreReadStream old =
        fileOfVersion(527, {0, 0, 0, 0x75, 'i', 9, 0, 0, 0, 0x70, 'd', 9, 0, 0, 0, 2, 'i', 7, 0, 0, 0, 0});
    // Reading four bytes for either unknown record would run into the next id and lose the int 7
    // at the end.
    ASSERT_TRUE(owner.GetPreferences()->Read(old));
    EXPECT_EQ(owner.GetPrefInt(2), 7);
}

TEST_F(PropertyStream, ARecordOfAnotherTypeIsSkippedAndTheValueKept)
{
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(0);
    owner.GetBuilder().AddInt(2, 0, 5);
    owner.GetBuilder().AddBool(3, 0, FALSE);
    owner.GetBuilder().AddCommand(4, 1);
    // The int item meets a bool record, so the length to skip comes from the letter in the stream,
    // not from the registered type. The record of command 4 is only its id, with no letter to
    // read.
    CScoreReadStream in =
        fileOfVersion(582, {0, 0, 0, 2, 'b', 1, 0, 0, 0, 4, 0, 0, 0, 3, 'b', 1, 0, 0, 0, 0});
    ASSERT_TRUE(owner.GetPreferences()->Read(in));
    EXPECT_EQ(owner.GetPrefInt(2), 5);
    EXPECT_TRUE(owner.GetPrefBool(3));
}

TEST_F(PropertyStream, FontRecordsLongerThanTheirFieldAreSkippedToTheirEnd)
{
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(0);
    owner.GetBuilder().AddInt(2, 0, 0);
    owner.GetPreferences()->AddItem(std::make_unique<CPropertyItem_font>(8, nullptr, LOGFONT{}));

    // Before version 526: a memory image of 70 bytes, of which the record holds 60.
    std::vector<int> body = {0, 0, 0, 8, 'f', 0, 70};
    LOGFONT image{};
    image.lfHeight = -12;
    image.lfWeight = 400;
    vl::setLogFontFace(image, "Arial");
    for (BYTE b : vl::logFontToRecord(image))
        body.push_back(b);
    // Ten filler bytes complete the announced 70. If they were left unread, the next id would be
    // taken from them instead of from the int record.
    body.insert(body.end(), 10, 0x77);
    body.insert(body.end(), {0, 0, 0, 2, 'i', 3, 0, 0, 0, 0});
    // 0x020D is version 525. Ints are still one byte long there, as they are in the 526 stream
    // below.
    std::vector<BYTE> bytes = {'Z', 'A', 'R', ' ', 0x02, 0x0D};
    bytes.insert(bytes.end(), body.begin(), body.end());
    CScoreReadStream old(bytes, nullptr);
    old.ReadHeader();
    ASSERT_EQ(old.GetVersion(), 525);
    ASSERT_TRUE(owner.GetPreferences()->Read(old));
    EXPECT_TRUE(vl::sameLogFont(static_cast<CPropertyItem_font*>(owner.GetPreferences()->Find(8))->GetValue(),
                                image));
    EXPECT_EQ(owner.GetPrefInt(2), 3);

    // From version 526: the face name keeps 31 characters and the rest is passed over.
    std::vector<BYTE> longForm = {'Z', 'A', 'R', ' ', 0x02, 0x0E, 0, 0, 0, 8, 'f'};
    // The fixed part of the newer form: five four-byte numbers and eight single bytes, all zero
    // here.
    longForm.insert(longForm.end(), 28, 0);
    const std::string face(40, 'F');
    // The face name is announced as 40 characters, more than a LOGFONT holds. All 40 have to be
    // consumed for the int record after them to be found.
    longForm.insert(longForm.end(), {0, 40});
    longForm.insert(longForm.end(), face.begin(), face.end());
    longForm.insert(longForm.end(), {0, 0, 0, 2, 'i', 4, 0, 0, 0, 0});
    CScoreReadStream current(longForm, nullptr);
    current.ReadHeader();
    ASSERT_TRUE(owner.GetPreferences()->Read(current));
    EXPECT_EQ(vl::logFontFace(static_cast<CPropertyItem_font*>(owner.GetPreferences()->Find(8))->GetValue()),
              CString(std::string(31, 'F')));
    EXPECT_EQ(owner.GetPrefInt(2), 4);
}

TEST_F(PropertyStream, DamagedSetsFailWithoutReadingPastTheirEnd)
{
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(0);
    owner.GetBuilder().AddInt(2, 0, 5);
    owner.GetBuilder().AddString(3, 0, "kept");
    struct Case
    {
        const char* what;
        std::initializer_list<int> body;
    };
    // Each body breaks off or goes wrong at a different point: the type letter, a payload, a
    // string length of 50 with one character behind it, the closing id, or the letter after an
    // unknown id.
    const Case cases[] = {
        {"unknown letter", {0, 0, 0, 9, 'z', 1, 0, 0, 0, 0}},
        {"truncated int", {0, 0, 0, 2, 'i', 0, 0}},
        {"string longer than the data", {0, 0, 0, 3, 's', 0, 50, 'a'}},
        {"no terminator", {0, 0, 0, 2, 'i', 0, 0, 0, 6}},
        {"unknown id at the end", {0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScoreReadStream in = fileOfVersion(582, c.body);
        EXPECT_FALSE(owner.GetPreferences()->Read(in));
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(owner.GetPrefString(3), "kept");
    }
    // A failed read is not rolled back. The body without a terminator holds a complete int record,
    // so its 6 replaces the 5 before the missing end is noticed.
    EXPECT_EQ(owner.GetPrefInt(2), 6);
}

TEST_F(PropertyStream, ADerivedDocumentCopiesBothSets)
{
    IPropertiesOwner source;
    BuildDocumentPreferences(source, {});
    source.CreateSettingsSet(0);
    source.SetPrefInt(8240, 4);
    item<CPropertyItem_string>(source, 8256).SetValue("Liberation Sans");

    CScoreWriteStream out;
    source.WriteProperties(out);
    IPropertiesOwner derived;
    // The copy needs the same registrations as the source before it reads, since records fill
    // existing items and do not create them.
    BuildDocumentPreferences(derived, {});
    derived.CreateSettingsSet(0);
    CScoreReadStream in = CScoreReadStream::FromWriteStream(out, nullptr);
    ASSERT_TRUE(derived.ReadProperties(in));
    EXPECT_EQ(derived.GetPrefInt(8240), 4);
    EXPECT_EQ(derived.GetPrefString(8256), "Liberation Sans");
    // Item 8320 was not changed in the source and has the value 1 in the copy too.
    EXPECT_EQ(derived.GetPrefInt(8320), 1);

    // An owner without sets reads past both and stays in step.
    IPropertiesOwner empty;
    CScoreReadStream again = CScoreReadStream::FromWriteStream(out, nullptr);
    // Both sets are still consumed when there is nowhere to put them, so whatever follows in a
    // stream would be read from the right place.
    EXPECT_TRUE(empty.ReadProperties(again));
    EXPECT_TRUE(again.AtEnd());
}

} // namespace
