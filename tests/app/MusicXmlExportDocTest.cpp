// The document's MusicXML export: one file for a score of one part, one file per part after a message
// for several, nothing while the document is busy.
#include "tests/app/AppFixture.h"

#include "score/Part.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vl::test;

namespace {

class MusicXmlExportDoc : public AppFixture
{
};

} // namespace

TEST_F(MusicXmlExportDoc, WritesOneFilePerScorePart)
{
    ASSERT_TRUE(start());
    const std::string source = dir.file("piano.xml");
    std::filesystem::copy_file(sourceDir() + "/tests/data/musicxml/piano.xml", source);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str()));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetScore(), nullptr);

    const std::string one = dir.file("one.xml");
    EXPECT_TRUE(doc->ExportMusicXml(CString(one)));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(std::filesystem::exists(one));
    EXPECT_FALSE(doc->IsBusy());

    // A busy document exports nothing.
    doc->SetBusy(true);
    EXPECT_FALSE(doc->ExportMusicXml(CString(dir.file("busy.xml"))));
    doc->SetBusy(false);
    EXPECT_FALSE(std::filesystem::exists(dir.file("busy.xml")));

    CScore other;
    CString message;
    ASSERT_TRUE(other.ImportMusicXml(CString(source), nullptr, message)) << message.str();
    doc->GetScore()->InsertPartAt(1, other.TakePart(other.GetPart(0)));
    ASSERT_EQ(doc->GetScore()->GetPartCount(), 2);
    const std::string two = dir.file("two.xml");
    EXPECT_TRUE(doc->ExportMusicXml(CString(two)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "This ZAR contains 2 score parts.\nEach one will be saved in a separate file.");
    EXPECT_FALSE(std::filesystem::exists(two));
    EXPECT_TRUE(std::filesystem::exists(dir.file("two_part1.xml")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("two_part2.xml")));

    // A folder that cannot be written: the export says so and writes nothing.
    EXPECT_FALSE(doc->ExportMusicXml(CString(dir.file("missing/three.xml"))));
    doc->OnCloseDocument();
}
