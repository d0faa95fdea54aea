// The start-up check of the music font: the Emmentaler file the face is built on passes silently; a
// missing file or a font without the music glyphs warns once and start-up goes on.

#include "app/MusicFontCheck.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/MessageBox.h"
#include "platform/music_font/MusicFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MusicFontCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override { vl::setMessageBoxHook({}); }
    std::vector<vl::MessageBoxRequest> boxes;
};

TEST_F(MusicFontCheck, TheMusicFontPassesAndOthersWarnOnce)
{
    const std::string emmentaler = vl::MusicFont::locateFontFile();
    ASSERT_FALSE(emmentaler.empty()) << "lilypond-fonts is needed";
    CString warning;
    ASSERT_TRUE(warning.LoadString(105));
    struct Case
    {
        std::string path;
        bool passes;
    };
    const Case cases[] = {
        {emmentaler, true},
        {"", false},
        {"/nonexistent/emmentaler-20.otf", false},
        // A text face: none of the music glyph names resolve.
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", false},
        // Not a font at all.
        {"/etc/hostname", false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(CheckMusicFont(c.path), c.passes) << c.path;
        ASSERT_EQ(boxes.size(), c.passes ? 0u : 1u) << c.path;
        if (!c.passes) {
            EXPECT_EQ(boxes[0].text, warning);
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        }
    }
    boxes.clear();
    EXPECT_TRUE(CheckMusicFont());
    EXPECT_TRUE(boxes.empty());
}

} // namespace
