/*
 * Pins down the whole settings catalogue: the ids, types, defaults, pages and controls that the
 * program and a document register. Expected tables are built as plain text values, and one
 * comparison walks them against a built property set in both directions. The later tests build
 * owners the way start-up and a new document do, then follow values through the store, across a
 * restart and from the program's set into a document's. The fixture supplies the store, so an
 * owner built later in a test sees what an earlier one saved.
 */
#include "app/settings/DocumentCatalogue.h"
#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "platform/core/Color.h"
#include "platform/core/Log.h"
#include "platform/dl/Module.h"
#include "tests/host/settings/SettingsStoreFixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using SettingsCatalogue = vl::test::SettingsStoreFixture;

// One row of an expected table. The type is the letter returned by GetType, and the value is the
// default in the text form that defaultText produces, so a colour appears as its decimal number.
struct Expected
{
    UINT id;
    char type;
    std::string value;
};

std::string n(long long v)
{
    return std::to_string(v);
}

// The default of an item as text, or its command for a command item.
std::string defaultText(const CPropertyItem& item)
{
    // The type letter decides which class the item is cast to. The casts are unchecked, so a
    // letter must stay paired with its class here.
    switch (item.GetType()) {
    case 'b':
        return n(static_cast<const CPropertyItem_bool&>(item).GetDefault());
    case 'i':
        return n(static_cast<const CPropertyItem_int&>(item).GetDefault());
    case '2':
        return n(static_cast<const CPropertyItem_dword&>(item).GetDefault());
    case 's':
        return static_cast<const CPropertyItem_string&>(item).GetDefault().str();
    case 'c':
        return n(static_cast<const CPropertyItem_command&>(item).GetCommand());
    case 'd': {
        char s[32];
        // The %g format drops trailing zeros, so a default of 4.3 becomes "4.3" and can be
        // compared with the table as text.
        std::snprintf(s, sizeof s, "%g", static_cast<const CPropertyItem_double&>(item).GetDefault());
        return s;
    }
    }
    // No table row holds this text, so an item of an unhandled type fails the comparison instead
    // of passing unnoticed.
    return "?";
}

// Compares in both directions: registered items are looked up in the table, then table ids are
// looked up in the set. The size check alone would miss one id swapped for another. The map points
// into the caller's vector, which outlives the call even when it is a temporary argument.
void expectItems(const CPropertySet& set, const std::vector<Expected>& expected)
{
    std::map<UINT, const Expected*> byId;
    for (const Expected& e : expected) {
        // A duplicate id makes emplace return false. Without this check the second row would be
        // dropped silently and its value never compared.
        EXPECT_TRUE(byId.emplace(e.id, &e).second) << "listed twice: " << e.id;
    }
    EXPECT_EQ(set.GetItems().size(), byId.size());
    for (const auto& [id, item] : set.GetItems()) {
        const auto it = byId.find(id);
        // There is no expected row to dereference for this id, so the failure is recorded and the
        // loop moves on to report the remaining differences too.
        if (it == byId.end()) {
            ADD_FAILURE() << "unexpected id " << id;
            continue;
        }
        EXPECT_EQ(item->GetType(), it->second->type) << "id " << id;
        EXPECT_EQ(defaultText(*item), it->second->value) << "id " << id;
    }
    for (const auto& [id, e] : byId)
        EXPECT_NE(set.Find(id), nullptr) << "missing id " << id;
}

// Pages hold a string id as caption, so the text is loaded here. The result keeps the iteration
// order of GetPages, which lets the tests check page order as well as wording.
std::vector<CString> pageCaptions(const CPropertySet& set)
{
    std::vector<CString> out;
    for (const auto& [index, page] : set.GetPages()) {
        CString s;
        s.LoadString(page->GetCaption());
        out.push_back(s);
    }
    return out;
}

// clang-format off
const std::vector<Expected> kDocumentDefaults = {
    {8240, 'i', "3"},   {8241, 'b', "1"}, {8242, 'i', "1"},   {8243, 'i', "2"},
    {8254, 'i', "0"},   {8247, 'i', "0"}, {8248, 'i', "0"},   {8251, 'b', "1"},
    {8252, 'b', "1"},   {8253, 'b', "1"}, {8208, 'i', "0"},   {8209, 'b', "0"},
    {8213, 's', "Times New Roman"},       {8214, 'i', "100"}, {8225, 'b', "1"},
    {8224, 'i', "0"},   {8244, 'i', "2"}, {8245, 'i', "2"},   {8246, 'i', "1"},
};

// The program's preferences are the fixed rows, sixteen channel colours and the document defaults.
// The last group is shared with documentPreferences because both sets register those ids.
std::vector<Expected> programPreferences()
{
    std::vector<Expected> e = {
        {64, 'b', "1"},    {68, 'b', "1"},   {65, 'b', "1"},  {66, 'b', "0"},      {67, 'b', "1"},
        {8249, 'b', "0"},  {530, 'b', "0"},  {532, 'b', "0"}, {50, 'i', "0"},      {51, 'i', "0"},
        {48, 'i', "0"},    {49, 'd', "4.3"}, {72, 'b', "1"},  {73, 'b', "1"}, {70, 'i', "4"},      {1539, 'b', "0"},
        {769, 'i', "0"},   {770, 'b', "1"},  {80, 'b', "1"},  {1061, 'b', "1"},    {1063, 'b', "1"},
        {1442, 'i', "1"},  {1443, 'b', "1"}, {81, 'b', "1"},  {8336, 'i', "2"},    {8337, 's', ""},
        {8339, 'c', "33221"}, {8340, 'c', "33222"}, {8341, 'c', "33223"}, {112, 'i', "1"}, {118, 'i', "10"},
        {1826, 's', ""},
        {1552, '2', n(RGB(0, 0, 0))},       {1553, '2', n(RGB(255, 170, 255))}, {1554, '2', n(RGB(0, 0, 0))},
        {1555, '2', n(RGB(204, 0, 0))},     {1556, '2', n(RGB(0, 204, 0))},     {1557, '2', n(RGB(0, 0, 204))},
        {1558, '2', n(RGB(153, 153, 153))}, {1569, '2', n(RGB(128, 128, 128))}, {1559, '2', n(RGB(153, 153, 153))},
        {1560, '2', n(RGB(255, 153, 153))}, {1562, '2', n(RGB(153, 255, 153))}, {1563, '2', n(RGB(153, 153, 255))},
        {1564, '2', n(RGB(128, 128, 64))},  {1568, '2', n(RGB(215, 237, 249))}, {1565, '2', n(RGB(255, 255, 0))},
        {1567, '2', n(RGB(57, 214, 255))},  {1566, '2', n(RGB(255, 255, 255))}, {1561, '2', n(RGB(255, 255, 192))},
    };
    const COLORREF channels[16] = {RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(0, 255, 0),     RGB(0, 0, 255),
                                   RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0),   RGB(255, 128, 0),
                                   RGB(128, 128, 128), RGB(128, 0, 0), RGB(0, 128, 0),     RGB(0, 0, 128),
                                   RGB(0, 128, 128), RGB(128, 0, 128), RGB(128, 128, 0),   RGB(192, 192, 192)};
    // Channels count from 1 while the array counts from 0. Channel 1 is item 1284 with the first
    // colour, and channel 16 is item 1299 with the last.
    for (UINT ch = 1; ch <= 16; ++ch)
        e.push_back({1283 + ch, '2', n(channels[ch - 1])});
    e.insert(e.end(), kDocumentDefaults.begin(), kDocumentDefaults.end());
    return e;
}

std::vector<Expected> programSettings()
{
    // getenv returns null for an unset variable, and a std::string must not be built from null, so
    // an empty text stands in.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::vector<Expected> e = {
        {144, 'i', "0"},   {145, 'i', "0"},    {146, 'i', "0"},    {147, 's', ""},     {160, '2', "0"},
        {176, '2', "4194560"}, {177, 'i', "0"}, {178, '2', "0"},   {96, 'b', "1"},     {224, 'i', "0"},
        {225, 'i', "1"},   {226, 'i', "3"},    {230, 'i', "4"},    {227, 'i', "317"},  {228, 'i', "400"},
        {229, 'i', "50"},  {193, 'i', "0"},    {194, 'i', "1"},    {195, 'i', "1"},    {197, '2', "0"},
        {196, '2', "13369376"}, {208, '2', "406"}, {209, 'i', "350"}, {210, 'i', "-25"}, {213, 'i', "0"},
        {513, 'i', "6"},   {515, 'b', "1"},    {517, 'b', "1"},    {519, 'b', "0"},    {520, 'b', "0"},
        {521, 'b', "0"},   {522, 'b', "0"},    {523, 'b', "0"},    {524, 'i', "0"},    {525, 'i', "1"},
        {529, 'b', "0"},   {531, 'b', "0"},    {533, 'b', "1"},    {1025, 'i', "50"},  {1026, 'i', "105"},
        {1027, 'i', "25"}, {1028, 'i', "50"},  {1029, 'i', "105"}, {1030, 'i', "5"},   {1047, 'i', "100"},
        {1048, 'i', "150"}, {1049, 'i', "100"}, {1050, 'i', "35"}, {1051, 'i', "100"}, {1052, 'i', "50"},
        {1067, 'i', "0"},  {1062, 'i', "32"},  {1068, 'i', "50"},  {1064, 'i', "30"},  {1065, 'i', "25"},
        {1066, 'i', "50"}, {1280, 'i', "100"}, {1281, 'i', "100"}, {1282, 'i', "0"},   {1283, 'i', "1"},
        {1429, 'b', "1"},  {1430, 'b', "0"},   {1431, 'b', "1"},   {1432, 'b', "1"},   {1433, 'b', "1"},
        {1434, 'i', "42"}, {1435, 'i', "42"},  {1436, 'i', "120"}, {1437, 'i', "90"},  {1438, 'i', "0"},
        {1439, 'i', "9"},  {1440, 'b', "0"},   {1441, 'i', "2"},   {1444, 'b', "0"},   {784, 'i', "6"},
        {785, 'i', "1"},   {786, 'i', "2"},    {787, 'i', "0"},    {788, 'i', "0"},    {789, 'i', "1"},
        {1536, 'i', "0"},  {1537, 'i', "0"},   {265, 's', ""},     {266, 's', home},   {267, 's', home},
        {268, 's', home},  {269, 's', vl::programFolder() + "/"},  {1809, 'b', "1"},
        {1824, 's', "/usr/lib/lxvst"},         {1825, 'b', "0"},
    };
    // Sixteen consecutive items, 1031 to 1046. With k = 3 the row is item 1034 with default 45.
    // The fixed rows continue at 1047, so the ranges must not grow into each other.
    const int volumes[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    for (UINT k = 0; k < 16; ++k)
        e.push_back({1031 + k, 'i', n(volumes[k])});
    // Eight items, 1053 to 1060, in steps of 30. With k = 2 the row is item 1055 with default 90.
    const int tempi[8] = {30, 60, 90, 120, 150, 180, 210, 240};
    for (UINT k = 0; k < 8; ++k)
        e.push_back({1053 + k, 'i', n(tempi[k])});
    // Maps a note number to a key code. Letters count by their character value, so note 35 gives
    // item 1336 the default "90", the code of 'Z'.
    std::map<int, int> keys = {{35, 'Z'}, {36, 'X'}, {38, 'C'}, {40, 'V'}, {41, 'A'}, {42, 'N'},
                               {44, 'M'}, {45, 'S'}, {46, 0xBC}, {48, 'D'}, {49, 'J'}, {51, 'H'},
                               {54, 'B'}, {63, 'G'}, {64, 'F'}, {81, 'K'}};
    // All 128 notes get an item, 1301 to 1428, and a note without a key expects 0. The next fixed
    // row is 1429, directly after the last note.
    for (int note = 0; note < 128; ++note)
        e.push_back({static_cast<UINT>(1301 + note), '2', n(keys.count(note) ? keys[note] : 0)});
    return e;
}

std::vector<Expected> documentPreferences()
{
    std::vector<Expected> e;
    // Six groups of five items, starting at 8256, 8262 and so on up to 8286. The step is six, so
    // one id after each group stays unregistered; 8261 is the gap that a later test queries.
    for (UINT base = 8256; base <= 8286; base += 6) {
        e.push_back({base, 's', "Times New Roman"});
        // The last group differs from the other five in this one default.
        e.push_back({base + 1, 'b', base == 8286 ? "0" : "1"});
        e.push_back({base + 2, 'b', "1"});
        e.push_back({base + 3, 'b', "0"});
        e.push_back({base + 4, 'i', "100"});
    }
    e.push_back({8292, 'c', "33212"});
    e.insert(e.end(), kDocumentDefaults.begin(), kDocumentDefaults.end());
    const std::vector<Expected> rest = {
        {8194, 'i', "0"},   {8196, 'b', "1"},  {8203, 'i', "100"}, {8197, 's', "Times New Roman"},
        {8193, '2', "0"},   {8200, 'b', "0"},  {8198, 'b', "0"},   {8201, 'i', "100"},
        {8320, 'i', "1"},   {8321, 'i', "0"},  {8322, 'b', "0"},   {8323, 'b', "0"},
        {8324, 'i', "5"},   {8326, 'i', "15"},
    };
    e.insert(e.end(), rest.begin(), rest.end());
    return e;
}

// clang-format on

// The program's two sets, as start-up builds them.
void buildProgram(IPropertiesOwner& app)
{
    BuildProgramPreferences(app, 2);
    BuildProgramSettings(app, "/usr/lib/lxvst");
}

// A new document: its tree, an empty settings set, then defaults and the stored values.
void buildNewDocument(IPropertiesOwner& doc)
{
    // Two faces are passed in, which is the number the control test later counts. Defaults must be
    // set before the stored values are loaded: item 8240 defaults to 3, and a stored 5 has to
    // replace it rather than be overwritten by it.
    BuildDocumentPreferences(doc, {"DejaVu Sans", "Times New Roman"});
    doc.CreateSettingsSet(0);
    doc.ResetAllToDefaults();
    doc.LoadAllFromRegistry();
}

TEST_F(SettingsCatalogue, RegistersEveryIdOnceWithItsTypeAndDefault)
{
    std::vector<std::string> errors;
    // The sink collects messages of warning level or more severe while the catalogue is built, so
    // a complaint during registration fails the test even if the resulting items look right.
    vl::setLogSink([&](vl::LogLevel level, const std::string& line) {
        if (level <= vl::LogLevel::Warning)
            errors.push_back(line);
    });
    IPropertiesOwner app;
    buildProgram(app);
    IPropertiesOwner doc;
    buildNewDocument(doc);
    // The sink refers to the local vector, so it has to be removed before the test returns; a
    // later log line would otherwise write to a destroyed object.
    vl::setLogSink({});
    for (const auto& e : errors)
        ADD_FAILURE() << e;

    expectItems(*app.GetPreferences(), programPreferences());
    expectItems(*app.GetSettings(), programSettings());
    expectItems(*doc.GetPreferences(), documentPreferences());
    // The document's settings set exists but holds no items, which is all that CreateSettingsSet
    // is expected to leave behind.
    EXPECT_TRUE(doc.GetSettings()->GetItems().empty());

    EXPECT_EQ(app.GetPreferences()->GetTitle(), "Program Preferences");
    EXPECT_EQ(app.GetPreferences()->GetPersist(), 1);
    EXPECT_EQ(app.GetSettings()->GetPersist(), 1);
    EXPECT_TRUE(app.GetSettings()->GetPages().empty());
    EXPECT_EQ(doc.GetPreferences()->GetTitle(), "Document Preferences");
    // Zero here against 1 for the program's sets: a document's changes are not written to the
    // store, as the new-document test shows with item 8240.
    EXPECT_EQ(doc.GetPreferences()->GetPersist(), 0);
    EXPECT_EQ(doc.GetSettings()->GetPersist(), 0);

    const std::vector<CString> programPages = {
        "User Interface", "Page Type", "Units & zoom", "Tabulature", "Color settings", "Midi channel colors",
        "Notifications",  "ZAR-PDF",   "Autosave",     "MusicXML",   "Systems",        "Score symbols",
        "Page numbers"};
    EXPECT_EQ(pageCaptions(*app.GetPreferences()), programPages);
    const std::vector<CString> documentPages = {"Text symbols", "Systems",       "Score symbols",
                                                "Page numbers", "Chord symbols", "Playback"};
    EXPECT_EQ(pageCaptions(*doc.GetPreferences()), documentPages);
}

TEST_F(SettingsCatalogue, AFirstStartReadsTheDefaults)
{
    IPropertiesOwner app;
    buildProgram(app);
    EXPECT_TRUE(app.GetPrefBool(64));
    EXPECT_EQ(app.GetPrefInt(70), 4);
    EXPECT_DOUBLE_EQ(app.GetPrefDouble(49), 4.3);
    // Item 1287 is 1283 + 4, so it must carry the fourth channel colour.
    EXPECT_EQ(app.GetPrefDword(1287), RGB(0, 0, 255));
    EXPECT_EQ(app.GetPrefInt(8336), 2);
    EXPECT_EQ(app.GetSettingDword(1301 + 46), 0xBCu);
    // Item 112 is a preference, so asking the settings set for it gives -1, while the preferences
    // give its default of 1.
    EXPECT_EQ(app.GetSettingInt(112), -1);
    EXPECT_EQ(app.GetPrefInt(112), 1);
    // An id in neither set also reads as -1.
    EXPECT_EQ(app.GetPrefInt(113), -1);
    // Item 520 exists among the settings but is a bool. Reading it as an int gives -1 rather than
    // its default of 0.
    EXPECT_EQ(app.GetSettingInt(520), -1);
}

TEST_F(SettingsCatalogue, StoredProgramValuesSurviveARestartExceptTheRecognitionFlagsThatStartCleared)
{
    {
        // The first run lives in its own scope so that its owner is destroyed before the restart,
        // and nothing can carry over except through the store.
        IPropertiesOwner app;
        buildProgram(app);
        // What the dialog's OK does after the user picks "cm".
        auto* units = static_cast<CPropertyItem_int*>(app.GetPreferences()->Find(48));
        // FALSE fills the edit values from the current ones and TRUE copies them back. Without the
        // first call, the copy back would also overwrite the other preferences with edits that
        // were never filled.
        app.GetPreferences()->ExchangeAll(FALSE);
        units->SetEdit(1);
        app.GetPreferences()->ExchangeAll(TRUE);
        app.GetPreferences()->SaveAll();
        app.SetSettingBool(520, true);
        app.SetSettingBool(521, true);
        app.SetSettingInt(146, app.GetSettingInt(146) + 1);
        EXPECT_TRUE(app.GetSettingBool(520));
    }
    // The store names an entry by the item's id in hexadecimal: 48 is 30, 520 is 208 and 146 is
    // 92. The bool and the counter are already written by their setters, with no SaveAll on the
    // settings.
    EXPECT_EQ(stored("30"), "1");
    EXPECT_EQ(stored("208"), "1");
    EXPECT_EQ(stored("92"), "1");

    restart();
    IPropertiesOwner app;
    buildProgram(app);
    EXPECT_EQ(app.GetPrefInt(48), 1);
    EXPECT_EQ(app.GetSettingInt(146), 1);
    // The store held 1 for item 520 before the restart, so the false seen here comes from building
    // the catalogue, not from a value that was never saved. Item 146, saved the same way, keeps
    // its 1.
    EXPECT_FALSE(app.GetSettingBool(520));
    EXPECT_FALSE(app.GetSettingBool(521));
}

TEST_F(SettingsCatalogue, ANewDocumentStartsFromTheProgramsDocumentDefaults)
{
    IPropertiesOwner app;
    buildProgram(app);
    {
        // A document built before the change sees the catalogue default of 3. The one built after
        // it must see 5, which reaches it through the store, as the two owners are not connected
        // directly.
        IPropertiesOwner doc;
        buildNewDocument(doc);
        EXPECT_EQ(doc.GetPrefInt(8240), 3);
    }
    app.SetPrefInt(8240, 5);
    app.SetPrefInt(8320, 0); // not in the program's set: nothing happens
    IPropertiesOwner doc;
    buildNewDocument(doc);
    EXPECT_EQ(doc.GetPrefInt(8240), 5);
    EXPECT_EQ(doc.GetPrefInt(8320), 1);
    EXPECT_EQ(doc.GetPrefString(8256), "Times New Roman");
    // 8261 falls in the gap between the first two groups of text items, so it reads as -1.
    EXPECT_EQ(doc.GetPrefInt(8261), -1);

    // A document keeps its own values out of the store.
    doc.SetPrefInt(8240, 0);
    EXPECT_EQ(stored("2030"), "5");
    // Restore default in the document's dialog brings back the program-level value.
    CPropertySet* set = doc.GetPreferences();
    // The order matters. The edits first take the catalogue defaults, giving 3 for item 8240, then
    // the stored values replace them, giving 5, and the exchange finally copies them over the
    // document's own 0. Item 8320 has nothing stored and ends at its default of 1.
    set->ResetAllEdits();
    set->LoadAllEdits();
    set->ExchangeAll(TRUE);
    EXPECT_EQ(doc.GetPrefInt(8240), 5);
    EXPECT_EQ(doc.GetPrefInt(8320), 1);
}

TEST_F(SettingsCatalogue, ControlsCarryWhatTheDialogNeeds)
{
    IPropertiesOwner app;
    buildProgram(app);
    const CPropertySet& prefs = *app.GetPreferences();

    // The calibration line: a black swatch that displays item 49, then the help text and the edit box.
    const auto& calibration = prefs.Find(49)->GetControls();
    ASSERT_EQ(calibration.size(), 3u);
    // The swatch's control id is the item id plus 0x4000, which keeps it apart from the id of the
    // item itself.
    EXPECT_EQ(calibration[0]->m_controlId, 49 + 0x4000);
    EXPECT_EQ(calibration[0]->m_swatch, 1);
    EXPECT_EQ(calibration[0]->m_rect, CRect(20, 0, 460, 3));
    EXPECT_EQ(calibration[2]->m_kind, CPropertyControl::kEditBox);
    EXPECT_EQ(prefs.Find(49)->GetEditorKind(), CPropertyControl::kEditBox);

    const auto& channel1 = prefs.Find(1284)->GetControls();
    ASSERT_EQ(channel1.size(), 3u);
    // The number is padded to two places, hence the two spaces before 1 and the single one before
    // 16 below.
    EXPECT_EQ(channel1[0]->m_texts.at(0), "Channel  1");
    EXPECT_EQ(channel1[1]->m_texts.at(0), "Change");
    EXPECT_EQ(prefs.Find(1299)->GetControls()[0]->m_texts.at(0), "Channel 16");
    EXPECT_EQ(prefs.Find(1284)->GetEditorKind(), CPropertyControl::kPushButton);
    EXPECT_EQ(prefs.Find(8339)->GetEditorKind(), CPropertyControl::kPushButton);
    // The last control in the list is the one the user edits with; the label comes before it. Here
    // it is an edit box with a spinner limited to 60.
    EXPECT_EQ(prefs.Find(70)->GetControls().back()->m_variant, CPropertyControl::kEditSpin);
    EXPECT_EQ(prefs.Find(70)->GetControls().back()->m_upper, 60);

    const auto& units = prefs.Find(48)->GetControls().back()->m_texts;
    EXPECT_EQ(units, (std::vector<CString>{"inches", "cm"}));
    // Built before the main window exists: the font list is empty.
    EXPECT_TRUE(prefs.Find(8213)->GetControls().back()->m_texts.empty());

    IPropertiesOwner doc;
    buildNewDocument(doc);
    const auto& face = doc.GetPreferences()->Find(8213)->GetControls().back();
    // These are the two faces handed over by buildNewDocument, in a list marked as sorted.
    EXPECT_EQ(face->m_texts.size(), 2u);
    EXPECT_EQ(face->m_sorted, 1);
    const auto& slider = doc.GetPreferences()->Find(8324)->GetControls().back();
    EXPECT_EQ(slider->m_kind, CPropertyControl::kSlider);
    EXPECT_EQ(slider->m_rect.left, 200);
    EXPECT_EQ(slider->m_rect.right, 450);
    // The value text starts 5 to the right of the slider's end at 450. Its format turns the
    // default of 5 into "5%".
    EXPECT_EQ(slider->m_secondRect.left, 455);
    EXPECT_EQ(slider->m_texts.at(0), "%d%%");
}

TEST_F(SettingsCatalogue, ADocumentsFontListsAreFilledLaterAndOnlyTheyAre)
{
    IPropertiesOwner doc;
    BuildDocumentPreferences(doc, {});
    const CPropertySet& prefs = *doc.GetPreferences();
    // Every face item of the document, with the control that lists the faces.
    const UINT faces[] = {8256, 8262, 8268, 8274, 8280, 8286, 8213, 8197};
    // Searches by control kind instead of position, so the test does not depend on where the list
    // sits among an item's controls. It returns null if the item has no drop-down list, and the
    // pointer stays owned by the item.
    const auto faceList = [&](UINT id) -> const CPropertyControl* {
        for (const auto& control : prefs.Find(id)->GetControls())
            if (control->m_kind == CPropertyControl::kDropDownList)
                return control.get();
        return nullptr;
    };
    for (UINT id : faces) {
        // This must be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(faceList(id), nullptr) << id;
        EXPECT_TRUE(faceList(id)->m_texts.empty()) << id;
    }
    const std::vector<CString> installed{"DejaVu Sans", "Times New Roman"};
    FillDocumentFontLists(doc, installed);
    for (UINT id : faces) {
        EXPECT_EQ(faceList(id)->m_texts, installed) << id;
        EXPECT_EQ(faceList(id)->m_sorted, 1) << id;
    }
    // The other lists keep their own entries.
    const auto& units = prefs.Find(8240)->GetControls().back()->m_texts;
    // Filling every list alike would have replaced these six entries with the two font names.
    EXPECT_EQ(units.size(), 6u);
    EXPECT_EQ(units.front(), "Names and abbreviations");
}

} // namespace
