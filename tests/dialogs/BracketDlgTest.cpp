// The bracket editor's group changes over a part's staves.
#include "dialogs/BracketDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Setting a group over one, two and three staves, clearing with group 0 and without set, over all staves
// or the selected ones; bits of the other groups stay.
TEST(BracketDlg, SetGroupMarksTheFirstMiddleAndLastStaves)
{
    using Flags = std::vector<std::uint32_t>;
    const struct
    {
        const char* what;
        Flags before;
        std::uint32_t group;
        bool set;
        std::vector<int> selected; // empty: all staves
        Flags after;
    } cases[] = {
        {"one staff gets all three bits", {0}, 16, true, {}, {112}},
        {"two staves begin and end", {0, 0}, 256, true, {}, {768, 1280}},
        {"three staves: the middle one is a member", {0, 0, 0}, 16, true, {}, {48, 16, 80}},
        {"a new group replaces the old marks", {80, 48, 112}, 16, true, {}, {48, 16, 80}},
        {"brackets stay while a brace is set", {3, 5}, 16, true, {}, {51, 85}},
        {"group 0 clears braces and grand staves only", {0x777, 0x777}, 0, true, {}, {7, 7}},
        {"without set the group's bits go", {0x777, 0x777}, 256, false, {}, {0x77, 0x77}},
        {"only the selected staves", {0, 0, 0, 0}, 256, true, {1, 2}, {0, 768, 1280, 0}},
        {"not a group", {5}, 8, true, {}, {5}},
        {"no staves", {}, 16, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBracketDlg editor(c.before);
        for (int staff : c.selected)
            editor.Select(staff, true);
        editor.SetGroup(c.group, !c.selected.empty(), c.set);
        EXPECT_EQ(editor.GetFlags(), c.after);
    }
}
