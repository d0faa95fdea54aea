/*
 * Checks the owner of the two property sets, preferences and settings, from registration through
 * typed access to storage. Creating a set points the owner's builder at it, and later Add calls
 * register items there, each control going to the item registered before it. An item has a value,
 * a default and an edit copy for dialogs, and separate calls move data between these and the
 * store. Both sets use the same section of the store, with the item id as the value name, so equal
 * ids in the two sets share one stored value.
 */
#include "host/settings/PropertiesOwner.h"

#include "host/settings/PropertySet.h"
#include "platform/core/Log.h"
#include "tests/host/settings/SettingsStoreFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using PropertiesOwner = vl::test::SettingsStoreFixture;

// One item of every type in the preferences set; the same ids in the settings set.
void registerOneOfEach(IPropertiesOwner& owner, BYTE persist)
{
    // The builder works on the set created last, so each set must be filled before the next one is
    // created.
    for (int slot = 0; slot < 2; ++slot) {
        if (slot == 0)
            owner.CreatePreferencesSet(persist);
        else
            owner.CreateSettingsSet(persist);
        CPropertyBuilder& b = owner.GetBuilder();
        b.AddBool(1, persist, TRUE);
        b.AddInt(2, persist, 7);
        b.AddDword(3, persist, 0xFFFFFFF0u);
        b.AddDouble(4, persist, 4.3);
        b.AddString(5, persist, "text");
        b.AddCommand(7, 33212);
        CPropertySet* set = slot == 0 ? owner.GetPreferences() : owner.GetSettings();
        // File path and font items are added straight to the set, past the builder, so they are
        // not loaded on registration even when persist is 1.
        set->AddItem(std::make_unique<CPropertyItem_filepath>(6, nullptr, "/usr/lib/vst"));
        LOGFONT font{};
        font.lfHeight = -13;
        font.lfWeight = 700;
        vl::setLogFontFace(font, "Times New Roman");
        set->AddItem(std::make_unique<CPropertyItem_font>(8, nullptr, font));
    }
}

// A getter has two kinds of miss. Without a set it gives zero or an empty string; with a set, an
// id that is absent or of another type gives -1 for numbers, "error" for strings, 0 for a dword
// and false for a bool.
TEST_F(PropertiesOwner, TypedGettersAnswerOnlyForTheirOwnType)
{
    IPropertiesOwner owner;
    // No sets yet.
    EXPECT_FALSE(owner.GetPrefBool(1));
    EXPECT_EQ(owner.GetPrefInt(2), 0);
    EXPECT_EQ(owner.GetSettingInt(2), 0);
    EXPECT_EQ(owner.GetPrefDouble(4), 0.0);
    EXPECT_EQ(owner.GetPrefDword(3), 0u);
    EXPECT_EQ(owner.GetPrefString(5), "");
    EXPECT_EQ(owner.GetSettingString(5), "");
    // Setting a value before any set exists has no effect: the item registered below still starts
    // from its default 7.
    owner.SetPrefInt(2, 9);

    registerOneOfEach(owner, 0);
    EXPECT_TRUE(owner.GetPrefBool(1));
    EXPECT_EQ(owner.GetPrefInt(2), 7);
    EXPECT_EQ(owner.GetPrefDword(3), 0xFFFFFFF0u);
    EXPECT_DOUBLE_EQ(owner.GetPrefDouble(4), 4.3);
    EXPECT_EQ(owner.GetPrefString(5), "text");
    EXPECT_TRUE(owner.GetSettingBool(1));
    EXPECT_EQ(owner.GetSettingInt(2), 7);
    EXPECT_EQ(owner.GetSettingDword(3), 0xFFFFFFF0u);
    EXPECT_EQ(owner.GetSettingString(5), "text");

    // Every id that is absent or of another type gives the miss value.
    for (UINT id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 99u}) {
        SCOPED_TRACE(id);
        if (id != 1) {
            EXPECT_FALSE(owner.GetPrefBool(id));
            EXPECT_FALSE(owner.GetSettingBool(id));
        }
        if (id != 2) {
            EXPECT_EQ(owner.GetPrefInt(id), -1);
            EXPECT_EQ(owner.GetSettingInt(id), -1);
        }
        if (id != 3) {
            EXPECT_EQ(owner.GetPrefDword(id), 0u);
            EXPECT_EQ(owner.GetSettingDword(id), 0u);
        }
        if (id != 4) {
            EXPECT_EQ(owner.GetPrefDouble(id), -1.0);
        }
        if (id != 5) {
            EXPECT_EQ(owner.GetPrefString(id), "error");
            EXPECT_EQ(owner.GetSettingString(id), "error");
        }
    }

    // Setters of another type leave the item alone.
    owner.SetPrefInt(3, 5);
    owner.SetSettingString(6, "elsewhere");
    owner.SetSettingBool(2, false);
    EXPECT_EQ(owner.GetPrefDword(3), 0xFFFFFFF0u);
    // The cast is unchecked and relies on id 6 having been registered as a file path.
    EXPECT_EQ(static_cast<CPropertyItem_filepath*>(owner.GetSettings()->Find(6))->GetValue(), "/usr/lib/vst");
    EXPECT_EQ(owner.GetSettingInt(2), 7);
}

TEST_F(PropertiesOwner, SetterChangesTheValueAndWritesOnlyAPersistentSet)
{
    IPropertiesOwner program;
    // The flag of the set decides whether a setter writes through. Both items are registered with
    // persist 1, yet only the program's set has the flag itself, so only its value reaches the
    // store.
    program.CreatePreferencesSet(1);
    program.GetBuilder().AddInt(0x30, 1, 0);
    IPropertiesOwner document;
    document.CreatePreferencesSet(0);
    document.GetBuilder().AddInt(0x2030, 1, 3);

    program.SetPrefInt(0x30, 1);
    document.SetPrefInt(0x2030, 5);
    EXPECT_EQ(program.GetPrefInt(0x30), 1);
    EXPECT_EQ(document.GetPrefInt(0x2030), 5);
    // The value is in the store without any SaveAll. Its name is the id in hexadecimal, so 0x30 is
    // found under "30".
    EXPECT_EQ(stored("30"), "1");
    EXPECT_EQ(stored("2030"), "");

    // Only the value moves: the edit copy and the default stay.
    auto* item = static_cast<CPropertyItem_int*>(document.GetPreferences()->Find(0x2030));
    EXPECT_EQ(item->GetEdit(), 3);
    EXPECT_EQ(item->GetDefault(), 3);
}

TEST_F(PropertiesOwner, DoublesAreStoredInHundredths)
{
    struct Case
    {
        double value;
        const char* stored;
        double readBack;
    };
    // The value times 100 is cut towards zero, not rounded: 1.239 becomes 123 and -0.019 becomes
    // -1. A result too large for a signed 32-bit number is held at 2147483647, which reads back as
    // 21474836.47.
    const Case cases[] = {{4.3, "430", 4.3},
                          {1.239, "123", 1.23},
                          {-2.5, "-250", -2.5},
                          {-0.019, "-1", -0.01},
                          {1e12, "2147483647", 21474836.47}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        IPropertiesOwner owner;
        owner.CreatePreferencesSet(1);
        // Persist 0 keeps registration from loading what the previous case left under the same
        // name, and SaveAll writes the item all the same. Id 49 is 0x31, hence the name "31".
        owner.GetBuilder().AddDouble(49, 0, c.value);
        owner.GetPreferences()->SaveAll();
        EXPECT_EQ(stored("31"), c.stored);

        IPropertiesOwner next;
        next.CreatePreferencesSet(1);
        // With persist 1 the stored value replaces the default 0.0 during registration, so no
        // separate load is needed.
        next.GetBuilder().AddDouble(49, 1, 0.0);
        EXPECT_DOUBLE_EQ(next.GetPrefDouble(49), c.readBack);
    }
}

TEST_F(PropertiesOwner, EveryTypeRoundTripsThroughTheStore)
{
    {
        IPropertiesOwner owner;
        registerOneOfEach(owner, 1);
        owner.SetSettingBool(1, false);
        owner.SetSettingInt(2, -40000);
        owner.SetSettingDword(3, 0x00C0FFEEu);
        owner.SetSettingString(5, "two\nlines = and \\ more");
        auto* d = static_cast<CPropertyItem_double*>(owner.GetSettings()->Find(4));
        d->SetValue(-12.34);
        static_cast<CPropertyItem_filepath*>(owner.GetSettings()->Find(6))->SetValue("/home/u/plugins");
        auto* f = static_cast<CPropertyItem_font*>(owner.GetSettings()->Find(8));
        // Starting from the current font keeps its height of -13 and weight of 700, which are
        // checked again after the reload.
        LOGFONT font = f->GetValue();
        font.lfItalic = 1;
        vl::setLogFontFace(font, "A face name longer than thirty-one characters");
        f->SetValue(font);
        // Only the settings set is saved. The preferences set has the same ids and still holds the
        // defaults, so saving it afterwards would overwrite these values.
        owner.GetSettings()->SaveAll();
    }
    // Value names are the ids in lower-case hexadecimal; a command writes nothing.
    EXPECT_EQ(stored("1"), "0");
    EXPECT_EQ(stored("2"), "-40000");
    EXPECT_EQ(stored("4"), "-1234");
    EXPECT_EQ(stored("7"), "");

    // The first owner is gone by now, so whatever the second one reads has to come from the store.
    restart();
    IPropertiesOwner owner;
    registerOneOfEach(owner, 1);
    EXPECT_FALSE(owner.GetSettingBool(1));
    EXPECT_EQ(owner.GetSettingInt(2), -40000);
    EXPECT_EQ(owner.GetSettingDword(3), 0x00C0FFEEu);
    EXPECT_EQ(owner.GetSettingString(5), "two\nlines = and \\ more");
    EXPECT_DOUBLE_EQ(static_cast<CPropertyItem_double*>(owner.GetSettings()->Find(4))->GetValue(), -12.34);
    // Items added without the builder start from their default until loaded.
    owner.LoadAllFromRegistry();
    EXPECT_EQ(static_cast<CPropertyItem_filepath*>(owner.GetSettings()->Find(6))->GetValue(),
              "/home/u/plugins");
    const LOGFONT font = static_cast<CPropertyItem_font*>(owner.GetSettings()->Find(8))->GetValue();
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    // A LOGFONT face name has room for 32 characters including the terminator, so 31 of them
    // survive.
    EXPECT_EQ(vl::logFontFace(font), "A face name longer than thirty-");
}

TEST_F(PropertiesOwner, AFontValueOfTheWrongSizeIsIgnored)
{
    // Ten bytes are too few for a font record. The load must leave the item's value alone rather
    // than fill part of it.
    const BYTE shortRecord[10] = {1, 2, 3};
    store().WriteProfileBinary("Settings", "8", shortRecord, sizeof shortRecord);
    IPropertiesOwner owner;
    registerOneOfEach(owner, 1);
    owner.LoadAllFromRegistry();
    EXPECT_EQ(vl::logFontFace(static_cast<CPropertyItem_font*>(owner.GetSettings()->Find(8))->GetValue()),
              "Times New Roman");
}

TEST_F(PropertiesOwner, BulkOperationsTouchEveryItemWhateverItsPersistFlag)
{
    // Both values go into the one section that the preferences and the settings read, so each set
    // picks them up under its own item.
    store().WriteProfileInt("Settings", "2", 70);
    store().WriteProfileString("Settings", "5", "stored");
    IPropertiesOwner owner;
    registerOneOfEach(owner, 0);
    // Registered with persist 0: the defaults, although the store holds values.
    EXPECT_EQ(owner.GetPrefInt(2), 7);

    owner.LoadAllFromRegistry();
    EXPECT_EQ(owner.GetPrefInt(2), 70);
    EXPECT_EQ(owner.GetSettingString(5), "stored");
    // Items with nothing in the store keep the value they had when everything is loaded.
    EXPECT_TRUE(owner.GetPrefBool(1));
    EXPECT_DOUBLE_EQ(owner.GetPrefDouble(4), 4.3);

    owner.ResetAllToDefaults();
    EXPECT_EQ(owner.GetPrefInt(2), 7);
    EXPECT_EQ(owner.GetSettingString(5), "text");
}

TEST_F(PropertiesOwner, DialogExchangeMovesBetweenEditCopiesAndValues)
{
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(1);
    owner.GetBuilder().AddBool(0x40, 1, TRUE);
    owner.GetBuilder().AddInt(0x30, 1, 0);
    CPropertySet* set = owner.GetPreferences();
    auto* check = static_cast<CPropertyItem_bool*>(set->Find(0x40));
    auto* units = static_cast<CPropertyItem_int*>(set->Find(0x30));

    // FALSE copies the values into the edit copies and TRUE copies the edit copies back. Until the
    // second exchange an edit does not show in the getters.
    set->ExchangeAll(FALSE);
    EXPECT_EQ(check->GetEdit(), 1);
    check->SetEdit(2); // any checked state
    units->SetEdit(1);
    EXPECT_EQ(owner.GetPrefInt(0x30), 0);
    set->ExchangeAll(TRUE);
    // The exchange turns the edit state 2 into the plain value 1.
    EXPECT_EQ(check->GetValue(), 1);
    EXPECT_EQ(owner.GetPrefInt(0x30), 1);
    // Even in a persistent set the exchange changes values in memory only; SaveAll is what writes
    // them.
    EXPECT_EQ(stored("30"), "");
    set->SaveAll();
    EXPECT_EQ(stored("30"), "1");
    EXPECT_EQ(stored("40"), "1");

    // Restore default only touches edit copies; loading them brings back what is stored.
    set->ResetAllEdits();
    EXPECT_EQ(units->GetEdit(), 0);
    EXPECT_EQ(owner.GetPrefInt(0x30), 1);
    set->LoadAllEdits();
    // The edit copy is read from the store, where SaveAll left 1, and so replaces the default 0
    // set just before.
    EXPECT_EQ(units->GetEdit(), 1);
}

TEST_F(PropertiesOwner, RegistrationBuildsPagesGroupsAndControlsInOrder)
{
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(0);
    CPropertyBuilder& b = owner.GetBuilder();
    // Nothing to attach to yet.
    b.AddLabelText("lost", CRect(0, 0, 1, 1), CPropertyControl::kEditsItem);
    b.AddPage(300);
    b.AddGroup(301, CRect(0, 0, 500, 70));
    b.AddInt(20, 0, 1);
    b.AddLabelText("caption", CRect(0, 0, 190, 20), CPropertyControl::kNoId);
    b.AddButton(0, CRect(0, 0, 10, 10), 5);
    // The control that edits the item decides its editor kind, so item 20 becomes a drop-down list
    // although a button was added to it first.
    b.AddDropDownTexts({"a", "b"}, CRect(200, 0, 450, 160), CPropertyControl::kEditsItem, 0);
    b.AddGroup(302, CRect(0, 80, 500, 170));
    // A control before the group's first item attaches to the item before it.
    b.AddLabelText("swatch", CRect(0, 0, 5, 5), CPropertyControl::kShowsItem, 1, RGB(1, 2, 3));
    b.AddDword(10, 0, 0);
    b.AddPage(200);
    b.AddGroup(201, CRect());
    b.AddCommand(30, 33212);
    b.AddButton(0, CRect(), CPropertyControl::kEditsItem);

    const CPropertySet* set = owner.GetPreferences();
    ASSERT_EQ(set->GetPages().size(), 2u);
    EXPECT_EQ(set->GetPages().at(0)->GetCaption(), 300u);
    // Pages keep the order of registration, not that of their captions: 300 comes before 200.
    EXPECT_EQ(set->GetPages().at(1)->GetCaption(), 200u);
    const auto& groups = set->GetPages().at(0)->GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.begin()->second->GetCaption(), 301u);
    EXPECT_EQ(std::next(groups.begin())->second->GetCaption(), 302u);
    EXPECT_EQ(groups.begin()->second->GetItems().count(20), 1u);
    EXPECT_EQ(std::next(groups.begin())->second->GetItems().count(10), 1u);
    // Group keys run on across pages. The first page used 0 and 1, so the first group of the
    // second page has key 2.
    EXPECT_EQ(set->GetPages().at(1)->GetGroups().begin()->first, 2);

    const CPropertyItem* item = set->Find(20);
    EXPECT_EQ(item->GetGroup(), groups.begin()->second.get());
    EXPECT_EQ(item->GetEditorKind(), CPropertyControl::kDropDownList);
    const auto& controls = item->GetControls();
    ASSERT_EQ(controls.size(), 4u);
    // The controls stand in the order they were added, and the last argument fixes the control id:
    // kNoId gives 0, the button's 5 gives kNoControlId, kEditsItem gives the item's own id and
    // kShowsItem gives that id plus 0x4000.
    EXPECT_EQ(controls[0]->m_controlId, 0);
    EXPECT_EQ(controls[1]->m_controlId, CPropertyControl::kNoControlId);
    EXPECT_EQ(controls[2]->m_controlId, 20);
    EXPECT_EQ(controls[2]->m_texts.size(), 2u);
    EXPECT_EQ(controls[3]->m_controlId, 20 + 0x4000);
    EXPECT_EQ(controls[3]->m_swatch, 1);
    EXPECT_EQ(controls[3]->m_colour, RGB(1, 2, 3));
    // Item 10 has no control of its own, because the swatch added just before it went to item 20.
    EXPECT_EQ(set->Find(10)->GetEditorKind(), 0);
    EXPECT_EQ(set->Find(30)->GetEditorKind(), CPropertyControl::kPushButton);
    EXPECT_EQ(static_cast<const CPropertyItem_command*>(set->Find(30))->GetCommand(), 33212u);

    // A new set takes the registrations that follow; the builder forgets the old set's page and item.
    owner.CreateSettingsSet(0);
    b.AddButton(0, CRect(), CPropertyControl::kEditsItem);
    b.AddGroup(1, CRect());
    b.AddInt(21, 0, 0);
    // The group was added while the new set had no page, so it is not created and the item stays
    // without a group.
    EXPECT_EQ(owner.GetSettings()->Find(21)->GetGroup(), nullptr);
    EXPECT_EQ(set->Find(30)->GetControls().size(), 1u);
    EXPECT_EQ(set->Find(21), nullptr);
}

TEST_F(PropertiesOwner, ASecondRegistrationOfAnIdIsRefused)
{
    std::vector<std::string> errors;
    // The sink refers to the local vector, so it has to be removed before the vector goes out of
    // scope. That happens ahead of the ASSERT below, which can leave the test early.
    vl::setLogSink([&](vl::LogLevel level, const std::string& line) {
        if (level == vl::LogLevel::Error)
            errors.push_back(line);
    });
    IPropertiesOwner owner;
    owner.CreatePreferencesSet(0);
    CPropertyBuilder& b = owner.GetBuilder();
    b.AddInt(5, 0, 1);
    b.AddString(5, 0, "again");
    // After a refused registration there is no current item. The check box is dropped instead of
    // landing on the int that already owns id 5.
    b.AddCheckBox(0, CRect(), CPropertyControl::kEditsItem);
    vl::setLogSink({});
    EXPECT_EQ(owner.GetPrefInt(5), 1);
    EXPECT_TRUE(owner.GetPreferences()->Find(5)->GetControls().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("setting 5"), std::string::npos);
}

} // namespace
