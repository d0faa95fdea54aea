// A document made as a copy of another's score: of one part or of all, with the source's document
// settings, untitled, unmodified and without history; what it saves reads back as the source's music.

#include "app/Velmora4Doc.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "tests/view/ScoreWindowFixture.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

TEST(CVelmora4DocCopy, CopiesOfOneAndAllPartsKeepMusicAndSettings)
{
    ProgramSettings program;
    EngravedScore source(2, 6);
    fillPages(source);
    source.document.SetPrefBool(8251, false);
    source.document.SetPathName("/scores/source.zar", FALSE);
    TempDir dir;
    CPart* only = source.document.GetScore()->GetPart(0);
    for (CPart* part : {static_cast<CPart*>(nullptr), only}) {
        CVelmora4Doc copy;
        copy.m_bAutoDelete = FALSE;
        ASSERT_TRUE(copy.InitAsCopyOf(source.document, part));
        EXPECT_TRUE(copy.IsReady());
        EXPECT_TRUE(copy.IsScoreAttached());
        EXPECT_TRUE(copy.GetPathName().IsEmpty());
        EXPECT_FALSE(copy.IsModified());
        EXPECT_FALSE(copy.GetUndoList().CanUndo());
        EXPECT_FALSE(copy.GetPrefBool(8251));
        ASSERT_EQ(copy.GetScore()->GetPartCount(), 1);
        EXPECT_NE(copy.GetScore()->GetPart(0), only);
        EXPECT_EQ(copy.GetScore()->GetPart(0)->GetSystemManager().GetSystemCount(),
                  only->GetSystemManager().GetSystemCount());

        // Saved and opened again, the copy is the source's music with the copied settings.
        const std::string path = dir.file(part ? "one.zar" : "all.zar");
        ASSERT_TRUE(copy.OnSaveDocument(path.c_str()));
        CVelmora4Doc reopened;
        reopened.m_bAutoDelete = FALSE;
        ASSERT_TRUE(reopened.OnOpenDocument(path.c_str()));
        ASSERT_EQ(reopened.GetScore()->GetPartCount(), 1);
        const CSystemManager& grid = reopened.GetScore()->GetPart(0)->GetSystemManager();
        EXPECT_EQ(grid.GetSystemCount(), only->GetSystemManager().GetSystemCount());
        EXPECT_EQ(grid.GetStaffCount(), only->GetSystemManager().GetStaffCount());
        EXPECT_FALSE(reopened.GetPrefBool(8251));
        // The same copy made again writes the same bytes.
        CVelmora4Doc again;
        again.m_bAutoDelete = FALSE;
        ASSERT_TRUE(again.InitAsCopyOf(source.document, part));
        const std::string second = dir.file("again.zar");
        ASSERT_TRUE(again.OnSaveDocument(second.c_str()));
        EXPECT_EQ(readFile(second), readFile(path));
    }
    // The source is untouched.
    EXPECT_EQ(source.document.GetScore()->GetPart(0), only);
    EXPECT_EQ(source.document.GetPathName(), CString("/scores/source.zar"));
}

} // namespace
} // namespace vl::test
