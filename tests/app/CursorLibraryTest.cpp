// The tool cursor pack beside the program: every cursor the palette derives from a tool is in it with its
// hot spot inside the picture; without the pack the user is told once and the tools show the arrow.

#include "tests/app/AppFixture.h"

#include "app/CursorLibrary.h"
#include "app/toolbars/Palette.h"
#include "platform/core/StringTable.h"

#include <QImage>

#include <filesystem>
#include <set>

namespace vl::test {
namespace {

using CursorPack = AppFixture;

constexpr int kRightBeam = 16410, kMiddleBeam = 16411, kLeftBeam = 16412;

TEST_F(CursorPack, EveryCursorThePaletteDerivesIsInThePack)
{
    ASSERT_TRUE(start());
    const CCursorLibrary* library = app->GetCursorLibrary();
    ASSERT_NE(library, nullptr);
    CPalette& palette = CPalette::Instance();
    const std::uint32_t savedMode = palette.GetMode();
    struct Mode
    {
        std::uint32_t bits;
        int beam; // the beam tool checked, 0 none
        bool letters;
    };
    const Mode modes[] = {{0, 0, false},
                          {CPalette::kModeDeleteGroup, 0, false},
                          {CPalette::kModeInsert | 0x2, 0, false},
                          {CPalette::kModeInsert | 0x2 | CPalette::kModeDeleteGroup, kRightBeam, false},
                          {0, kMiddleBeam, false},
                          {CPalette::kModeDeleteGroup, kLeftBeam, false},
                          {0, 0, true},
                          {CPalette::kModeDeleteGroup, 0, true}};
    std::set<UINT> seen;
    for (const Mode& m : modes) {
        for (int beam : {kRightBeam, kMiddleBeam, kLeftBeam})
            palette.ToolState(beam) &= static_cast<BYTE>(~CPalette::kChecked);
        if (m.beam)
            palette.ToolState(m.beam) |= CPalette::kChecked | CPalette::kEnabled;
        palette.SetFlags(0xFFFFFFFFu, m.bits);
        palette.SetRehearsalLetters(m.letters);
        for (int tool = vl::palette::kFirstTool; tool <= vl::palette::kLastTool; ++tool) {
            palette.ApplyTool(tool, false, false, false);
            ASSERT_EQ(palette.GetMode() & CPalette::kModeFallbackCursor, 0u) << tool << " mode " << m.bits;
            const UINT id = palette.GetCursorId();
            EXPECT_EQ(id, static_cast<UINT>(palette.GetCurrentTool()) & 0xFFFF);
            EXPECT_NE(palette.GetEditCursor(), nullptr);
            seen.insert(id);
        }
    }
    palette.SetRehearsalLetters(false);
    palette.SetFlags(0xFFFFFFFFu, savedMode);
    // Every derived form was met: plain, by group, the second note form and the three beam sides.
    for (UINT id : {16403u, 16403u + 512, 16403u + 2048, 16405u + 512 + 2048 + 768, 16405u + 832,
                    16405u + 512 + 896, 20011u, 20001u})
        EXPECT_TRUE(seen.count(id)) << id;
    for (UINT id : seen) {
        int x = -1, y = -1;
        ASSERT_TRUE(library->HotSpot(id, x, y)) << id;
        const QImage picture(QString::fromStdString(library->Folder() + "/" + std::to_string(id) + ".png"));
        ASSERT_FALSE(picture.isNull()) << id;
        EXPECT_LE(picture.width(), CCursorLibrary::kMaxSide);
        EXPECT_LT(x, picture.width());
        EXPECT_LT(y, picture.height());
    }
}

TEST_F(CursorPack, AMissingPackWarnsOnceAndToolsShowTheArrow)
{
    ASSERT_TRUE(start());
    boxes.clear();
    EXPECT_FALSE(app->LoadCursorLibrary(dir.file("no-pack")));
    CString warning;
    ASSERT_TRUE(warning.LoadString(166));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], warning.str());
    EXPECT_EQ(app->GetCursorLibrary(), nullptr);
    CPalette& palette = CPalette::Instance();
    palette.ApplyTool(16403, false, false, false);
    EXPECT_EQ(palette.GetCursorId(), CPalette::kArrowCursor);
    EXPECT_NE(palette.GetMode() & CPalette::kModeFallbackCursor, 0u);
}

TEST_F(CursorPack, DamagedEntriesGiveNoCursor)
{
    const std::string pack = dir.file("pack");
    std::filesystem::create_directories(pack);
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(Qt::black);
    ASSERT_TRUE(small.save(QString::fromStdString(pack + "/1.png")));
    ASSERT_TRUE(small.save(QString::fromStdString(pack + "/2.png")));
    QImage large(100, 100, QImage::Format_ARGB32);
    large.fill(Qt::black);
    ASSERT_TRUE(large.save(QString::fromStdString(pack + "/3.png")));
    writeFile(pack + "/4.png", "not a picture");
    // 1 fits; 2's hot spot lies outside its picture; 3 is too large; 4 is no picture; 5 has none; 6 has
    // no line; a word, a short line and an id beyond 16 bits are skipped.
    writeFile(pack + "/hotspots.tsv", "# id\tx\ty\n1\t3\t4\n2\t20\t0\n3\t0\t0\n4\t0\t0\n5\t0\t0\nx\t1\t1\n7\t1\n"
                                      "70000\t0\t0\n");
    CCursorLibrary library;
    ASSERT_TRUE(library.Load(pack));
    EXPECT_NE(library.Cursor(1), nullptr);
    // Ids are taken by their low 16 bits.
    EXPECT_EQ(library.Cursor(0x10001), library.Cursor(1));
    for (UINT id : {2u, 3u, 4u, 5u, 6u, 7u, 70000u & 0xFFFF})
        EXPECT_EQ(library.Cursor(id), nullptr) << id;
    EXPECT_FALSE(CCursorLibrary().Load(dir.file("none")));
}

} // namespace
} // namespace vl::test
