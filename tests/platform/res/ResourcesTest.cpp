/*
 * Runs the resource loader against the program's real resource tree, against damaged and sound
 * dialog templates, and against a small folder in which most requested ids are absent. Two tests
 * point the one shared vl::Resources instance at another folder, so they save the old folder and
 * put it back, or later tests would read from the wrong place. Template parsing and dialog unit
 * conversion are plain functions that take their input as arguments and need no folder.
 */
#include "platform/res/Resources.h"
#include "platform/core/Log.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <fstream>

TEST(Resources, EveryFileOfTheProgramTreeParsesWithUniqueIds)
{
    auto& res = vl::Resources::instance();
    const std::string saved = res.folder();
    res.setFolder(vl::test::sourceDir() + "/resources");
    const std::vector<std::string> errors = res.verifyAll();
    // The folder is restored before anything is reported; ADD_FAILURE does not stop the test, so
    // one run lists every error.
    res.setFolder(saved);
    for (const auto& e : errors)
        ADD_FAILURE() << e;
}

TEST(Resources, DamagedDialogTemplatesAreRefused)
{
    // Each text is broken in one respect, such as an id used twice, an id that does not fit in 16
    // bits, a rectangle of three numbers or an unknown style name.
    const char* const bad[] = {
        "",
        "[1, 2]",
        R"({"size": [10]})",
        R"({"size": [0, 10]})",
        R"({"size": [10, 1e9]})",
        R"({"size": [10, 10], "controls": [{"id": 5, "class": "edit"}, {"id": 5, "class": "button"}]})",
        R"({"size": [10, 10], "controls": [{"id": 5}]})",
        R"({"size": [10, 10], "controls": [{"id": 70000, "class": "edit"}]})",
        R"({"size": [10, 10], "controls": [{"id": 5, "class": "edit", "rect": [1, 2, 3]}]})",
        R"({"size": [10, 10], "controls": [{"id": 5, "class": "edit", "styles": ["WS_NONSENSE"]}]})",
        R"({"size": [10, 10], "font": {"face": "Sans", "size": 500}})",
        R"({"size": [10, 10], "controls": [{"id": 5, "class": "combobox", "items": "one"}]})",
    };
    for (const char* json : bad) {
        vl::DialogTemplate t;
        std::vector<std::string> errors;
        EXPECT_FALSE(vl::parseDialogTemplate(json, "t", t, &errors)) << json;
        EXPECT_FALSE(errors.empty()) << json;
        // A refused template must not leave a half-read list of controls behind.
        EXPECT_TRUE(t.controls.empty());
    }
    // Statics nobody addresses may share id -1; styles may also be numbers.
    vl::DialogTemplate t;
    ASSERT_TRUE(vl::parseDialogTemplate(
        R"({"size": [10, 10], "styles": [128], "controls": [{"id": -1, "class": "static"}, {"id": -1, "class": "static"},
            {"id": 3, "class": "button", "styles": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [1, 2, 3, 4]}]})",
        "t", t, nullptr));
    EXPECT_EQ(t.style, 128u);
    ASSERT_EQ(t.controls.size(), 3u);
    // Style names are looked up and combined: 0x3 for BS_AUTOCHECKBOX, 0x00010000 for WS_TABSTOP.
    EXPECT_EQ(t.controls[2].style, DWORD(0x3 | 0x00010000));
    // The file gives x, y, width and height, so [1, 2, 3, 4] ends at 1 + 3 and 2 + 4.
    EXPECT_EQ(t.controls[2].rect, CRect(1, 2, 4, 6));
    EXPECT_FALSE(t.controls[0].hasRect);

    // A list's initial entries, in order.
    ASSERT_TRUE(vl::parseDialogTemplate(
        R"({"size": [10, 10], "controls": [{"id": 4, "class": "combobox", "items": ["b", "a", "Ünter"]}]})",
        "t", t, nullptr));
    EXPECT_EQ(t.controls[0].items, (std::vector<std::string>{"b", "a", "Ünter"}));
}

TEST(Resources, MissingIdsGivePlaceholdersAndOneLogLineEach)
{
    vl::test::TempDir dir;
    QDir().mkpath(QString::fromStdString(dir.path() + "/cursors"));
    QImage cursor(16, 16, QImage::Format_ARGB32);
    cursor.fill(Qt::black);
    cursor.save(QString::fromStdString(dir.path() + "/cursors/5.png"));
    std::ofstream(dir.path() + "/cursors/hotspots.tsv") << "# id x y\n5\t7\t99\n";

    auto& res = vl::Resources::instance();
    const std::string saved = res.folder();
    res.setFolder(dir.path());
    std::vector<std::string> lines;
    // The sink writes into the local lines, so it has to be removed before this test returns.
    vl::setLogSink([&](vl::LogLevel, const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(res.dialog(900), nullptr);
    EXPECT_EQ(res.dialog(900), nullptr);
    EXPECT_EQ(res.menu(900), nullptr);
    EXPECT_FALSE(res.bitmap(900).isNull()); // a placeholder
    EXPECT_TRUE(res.cursor(6).image.isNull());
    const vl::CursorImage c = res.cursor(5);
    vl::setLogSink(nullptr);
    res.setFolder(saved);
    // One line each for dialog 900, menu 900, bitmap 900 and cursor 6. The second request for
    // dialog 900 adds none, and neither does cursor 5.
    EXPECT_EQ(lines.size(), 4u);
    // The file asks for row 99 of a 16 pixel picture, which is pulled back to the last row, 15.
    EXPECT_EQ(c.hotSpot, CPoint(7, 15)); // kept inside the picture
}

TEST(Resources, DialogUnitsFollowTheFont)
{
    const CSize small = vl::dialogBaseUnits("Sans Serif", 8);
    const CSize large = vl::dialogBaseUnits("Sans Serif", 16);
    EXPECT_GT(small.cx, 0);
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GT(large.cy, small.cy);
    // A unit is a quarter of the base width across and an eighth of the base height down: 8 * 6 /
    // 4 = 12 and 16 * 13 / 8 = 26.
    const CRect r = vl::dialogUnitsToPixels(CRect(4, 8, 8, 16), CSize(6, 13));
    EXPECT_EQ(r, CRect(6, 13, 12, 26));
}
