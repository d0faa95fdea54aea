/*
 * Loads string tables from text and from folders, then reads them back through the table itself,
 * CString and the LoadString function. The table is one shared instance, so each test clears it
 * before loading and again at the end; otherwise ids would leak from one test into the next.
 */
#include "platform/core/StringTable.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTable, DecodesEscapesAndSkipsComments)
{
    vl::StringTable& t = vl::StringTable::instance();
    t.clear();
    std::vector<std::string> errors;
    ASSERT_TRUE(t.loadText("# comment\n\n100\tLine one\\nLine two\n101\tTab\\there \\\\ back\r\n"
                           "102\t%s ended abnormally.\\nWould you like to retrieve your latest job?\n",
                           "test.tsv", &errors));
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(t.find(100), nullptr);
    EXPECT_EQ(*t.find(100), "Line one\nLine two");
    EXPECT_EQ(*t.find(101), "Tab\there \\ back");
    EXPECT_EQ(t.find(999), nullptr);

    CString s;
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_FALSE(s.LoadString(999));
    // The failed load empties s, which still held string 101.
    EXPECT_TRUE(s.IsEmpty());

    char small[5];
    // Five bytes hold four characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(LoadString(nullptr, 100, small, sizeof small), 4);
    EXPECT_STREQ(small, "Line");
    t.clear();
}

TEST(StringTable, ReportsDuplicateIdsAndMalformedLines)
{
    vl::StringTable& t = vl::StringTable::instance();
    t.clear();
    vl::test::TempDir dir;
    vl::test::writeFile(dir.file("a.tsv"), "200\tfirst\n");
    // The second file holds one duplicate id, one line without a number and one unknown escape,
    // which makes the three errors expected below.
    vl::test::writeFile(dir.file("b.tsv"), "200\tsecond\nnot a number\tx\n201\tbad \\q escape\n202\tgood\n");
    std::vector<std::string> errors;
    EXPECT_FALSE(t.loadFolder(dir.path(), &errors));
    ASSERT_EQ(errors.size(), 3u);
    // The duplicate comes first only if a.tsv is loaded before b.tsv, so this also holds the
    // loader to name order.
    EXPECT_NE(errors[0].find("duplicate id 200"), std::string::npos);
    // The first definition stays; good lines after bad ones still load.
    EXPECT_EQ(*t.find(200), "first");
    EXPECT_EQ(*t.find(202), "good");
    t.clear();
}

TEST(StringTable, FormatsArguments)
{
    vl::StringTable& t = vl::StringTable::instance();
    t.clear();
    ASSERT_TRUE(t.loadText("300\tUnknown chunk ('%1') or file is corrupted.\\nContinue reading ...?\n", "x", nullptr));
    CString s;
    AfxFormatString1(s, 300, "xyz~");
    EXPECT_EQ(s, "Unknown chunk ('xyz~') or file is corrupted.\nContinue reading ...?");
    t.clear();
}

TEST(StringTable, TheProgramsTablesParseWithoutDuplicates)
{
    vl::StringTable& t = vl::StringTable::instance();
    t.clear();
    std::vector<std::string> errors;
    EXPECT_TRUE(t.loadFolder(vl::test::sourceDir() + "/resources/strings", &errors));
    for (const auto& e : errors)
        ADD_FAILURE() << e;
    EXPECT_GT(t.size(), 0u);
    t.clear();
}

} // namespace
