#include "score/PartImageList.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

TEST(CPartImageList, EmptySlotsSurviveARoundTrip)
{
    CPartImageList images;
    images.SetImage(0, "scan.tif", 0);
    images.SetImage(2, "scan.tif", 4);
    CScoreWriteStream out;
    images.Write(out);
    auto in = versionedStream(582, bytesOf(out));
    CPartImageList read;
    read.Read(in);
    EXPECT_TRUE(in.AtEnd());
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetAt(1), nullptr);
    ASSERT_NE(read.GetAt(2), nullptr);
    EXPECT_EQ(read.GetAt(2)->page, 4);
    EXPECT_EQ(read, images);

    auto tooMany = versionedStream(582, {0xFF, 0xFF, 0, 0});
    read.Read(tooMany);
    EXPECT_TRUE(tooMany.HasFailed());
}
