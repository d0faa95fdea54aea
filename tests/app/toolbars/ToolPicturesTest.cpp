// The pictures of the tool boxes: standard commands from the desktop's icon theme, music tools drawn from
// the music font, disabled buttons greyed as Qt greys icons.
#include "app/toolbars/ToolPictures.h"
#include "app/toolbars/ToolBoxContents.h"
#include "platform/res/Resources.h"
#include "tests/app/AppFixture.h"
#include "tests/app/WindowPicture.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>


TEST(ToolPictures, StandardCommandsNameTheirThemeIcons)
{
    const struct
    {
        UINT command;
        const char* name;
    } cases[] = {{57601, "document-open"}, {57603, "document-save"},       {57607, "document-print"},
                 {57643, "edit-undo"},     {375, "zoom-in"},               {1173, "media-playback-start"},
                 {34109, "document-print-preview"}};
    for (const auto& c : cases)
        EXPECT_STREQ(vl::toolbox::StandardIconName(c.command), c.name) << c.command;
    // Music tools keep the program's own pictures.
    EXPECT_EQ(vl::toolbox::StandardIconName(32834), nullptr);
    EXPECT_EQ(vl::toolbox::StandardIconName(16403), nullptr);
}

TEST(ToolPictures, ThemeIconsComeGreyedWhenDisabled)
{
    const QImage normal = vl::themeIcon("document-open", 32, false);
    if (normal.isNull())
        GTEST_SKIP() << "no icon theme holds document-open";
    const QImage disabled = vl::themeIcon("document-open", 32, true);
    ASSERT_FALSE(disabled.isNull());
    EXPECT_GT(normal.width(), 0);
    EXPECT_LE(normal.width(), 32);
    EXPECT_NE(normal, disabled);
    EXPECT_EQ(vl::themeIcon("no-such-icon-anywhere", 32, false), QImage());
}

class ToolBoxPictures : public vl::test::AppFixture
{
};

// The main frame's tool boxes as a user sees them: enabled and disabled buttons apart (a picture in the
// build folder to look at).
TEST_F(ToolBoxPictures, TheMainFrameShowsThem)
{
    ASSERT_TRUE(start());
    frame()->widget()->resize(1200, 700);
    vl::test::lookAt(*frame(), vl::test::programDir() + "/toolboxes.png");
    SUCCEED();
}
