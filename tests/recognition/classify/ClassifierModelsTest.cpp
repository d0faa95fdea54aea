/*
 * Writes small classifier models to bytes in memory, reads them back and checks that the result is
 * equal and decides alike. Then it damages one field at a time and checks that the reader both
 * refuses the bytes and names the right cause. A checksum closes each file, so most damage is
 * followed by a new checksum; otherwise the checksum could hide the check under test. The last
 * test loads a whole folder and looks at the errors collected.
 */
#include "recognition/classify/ClassifierModels.h"

#include "recognition/classify/SVM.h"
#include "recognition/classify/Vector.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

namespace {
using vl::kSvmNodeCount;

// Builds the smallest tree the reader accepts, with one support vector for each of a node's two
// classes. Node i uses only feature i, with values 2 and 1 and coefficients 0.5 and -0.5, and has
// its own rho, so nodes that were mixed up would decide differently.
std::unique_ptr<vl::TSvmTreeModel> smallTree()
{
    auto model = std::make_unique<vl::TSvmTreeModel>();
    for (int i = 0; i < kSvmNodeCount; ++i) {
        vl::TSvmNodeModel& node = model->nodes[size_t(i)];
        node.labels[0] = vl::kSvmNodes[i].labels[0];
        node.labels[1] = vl::kSvmNodes[i].labels[1];
        node.sizes[0] = 1;
        node.sizes[1] = 1;
        node.supportVectors.assign(2 * kGlyphFeatureCount, 0.0);
        node.supportVectors[size_t(i)] = 2.0;
        node.supportVectors[kGlyphFeatureCount + size_t(i)] = 1.0;
        node.coefficients = {0.5, -0.5};
        node.rho = 0.25 * i;
    }
    for (int f = 0; f < kGlyphFeatureCount; ++f)
        model->ranges[size_t(f)] = 100;
    for (int c = 0; c < vl::kEnvelopeClassCount; ++c)
        for (int f = 0; f < kGlyphFeatureCount; ++f)
            model->envelope[size_t((2 * c + 1) * kGlyphFeatureCount + f)] = 50;
    return model;
}

// Stores the value with its low byte first, as the files do. The four bytes must already exist,
// because the index is not checked.
void putU32(std::vector<BYTE>& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = BYTE(value >> (8 * i));
}

// The checksum covers everything except its own last four bytes. With fewer than four bytes the
// subtraction would wrap round.
void fixCrc(std::vector<BYTE>& bytes)
{
    putU32(bytes, bytes.size() - 4, vl::Crc32(bytes.data(), bytes.size() - 4));
}

// Offset of node i's block (after its index) in a written small tree.
size_t nodeOffset(int i)
{
    // 20 bytes of header and 8 of counts come first. A block is 4 bytes of index, 24 of counts and
    // labels, two vectors of 1472 with their coefficients, and 8 more: 2980 in all. This holds
    // only while each node has exactly two support vectors. Subtracting 4 from the result gives
    // the index field.
    return 20 + 8 + size_t(i) * (4 + 24 + 2 * 1472 + 8) + 4;
}

// The standard CRC-32 over every length around its eight-byte steps.
TEST(ClassifierModels, ChecksumIsTheStandardCrc32)
{
    const struct
    {
        size_t length;
        std::uint32_t crc;
    } cases[] = {{0, 0x0u},         {1, 0x4c667a2eu},  {7, 0x3e483922u},
                 {8, 0xa7560428u},  {9, 0xca12fefeu},  {15, 0x8f77fabbu},
                 {16, 0x0636a895u}, {17, 0x71b8d951u}, {1000, 0x8902161eu}};
    std::vector<BYTE> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 31 + 7);
    for (const auto& c : cases)
        EXPECT_EQ(vl::Crc32(bytes.data(), c.length), c.crc) << c.length;
    // The well-known check value of CRC-32 for these nine digits; the length leaves out the
    // closing zero.
    EXPECT_EQ(vl::Crc32(reinterpret_cast<const BYTE*>("123456789"), 9), 0xCBF43926u);
}

TEST(ClassifierModels, TreeRoundTripsAndDecidesAsItsSupportVectors)
{
    auto model = smallTree();
    const std::vector<BYTE> bytes = vl::WriteSvmTreeModel(*model);
    EXPECT_EQ(vl::Crc32(reinterpret_cast<const BYTE*>("123456789"), 9), 0xCBF43926u);
    std::string reason;
    auto read = vl::ReadSvmTreeModel(bytes, reason);
    ASSERT_TRUE(read) << reason;
    // Writing the read model again must give the same bytes, so no stored field was lost or
    // changed.
    EXPECT_EQ(vl::WriteSvmTreeModel(*read), bytes);
    EXPECT_EQ(read->nodes[5].GetCount(), 2);
    // smallTree sets no weights, so reading has to work them out from the vectors: 0.5 x 2 - 0.5 x
    // 1 = 0.5.
    EXPECT_DOUBLE_EQ(read->nodes[5].weights[5], 0.5);

    CSVM66 root(read.get());
    CVector features(kGlyphFeatureCount);
    // Spreads the features over -5 to 5, so that signs and zeros both occur.
    for (int f = 0; f < kGlyphFeatureCount; ++f)
        features.SetAt(f, (f * 37) % 11 - 5);
    // Follows the first children down from the root. The folded weights and the sum over support
    // vectors add in a different order, hence the small tolerance.
    for (CSVM* node = &root; node; node = node->GetFirstChild())
        EXPECT_NEAR(node->GetDecision(features), node->GetDecisionBySupportVectors(features), 1e-12);
}

TEST(ClassifierModels, TreeLoaderRefusesDamagedFiles)
{
    const std::vector<BYTE> good = vl::WriteSvmTreeModel(*smallTree());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t nanBits = 0;
    std::memcpy(&nanBits, &nan, 8);
    const struct
    {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
        // True where the checksum is left as the damage made it: for the checksum case itself and
        // for cut files, which must be reported as truncated before their checksum is looked at.
        bool keepCrc;
        const char* reason;
    } cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, false, "not a classifier model file"},
        {"format version", [](auto& b) { putU32(b, 4, 2); }, false, "format version 2"},
        {"feature version", [](auto& b) { putU32(b, 8, kGlyphFeatureVersion + 1); }, false,
         "feature version"},
        {"kind", [](auto& b) { putU32(b, 12, 3); }, false, "another kind"},
        {"truncated", [](auto& b) { b.resize(b.size() - 100); }, true, "truncated"},
        {"header only", [](auto& b) { b.resize(10); }, true, "truncated"},
        {"trailing", [](auto& b) { b.insert(b.end() - 4, BYTE(0)); }, false, "trailing bytes"},
        {"crc", [](auto& b) { b[nodeOffset(3) + 30] ^= 1; }, true, "checksum"},
        {"sizes", [](auto& b) { putU32(b, nodeOffset(4) + 12, 2); }, false, "class sizes"},
        {"labels", [](auto& b) { putU32(b, nodeOffset(4) + 4, 999); }, false, "model labels unlike the tree"},
        {"count", [](auto& b) { putU32(b, nodeOffset(4), 0); }, false, "support vector count"},
        {"huge count",
         [](auto& b) {
             // The second class size is raised as well, so 1 + 0x7ffffffe still equals the count
             // and the class size check passes. Only a comparison with the bytes really present
             // can refuse it, and it has to come before memory is taken for that many vectors.
             putU32(b, nodeOffset(4), 0x7fffffff);
             putU32(b, nodeOffset(4) + 16, 0x7fffffff - 1);
         },
         false, "sizes unlike the counts"},
        {"repeated", [](auto& b) { putU32(b, nodeOffset(7) - 4, 6); }, false, "node 6 is repeated"},
        {"out of tree", [](auto& b) { putU32(b, nodeOffset(7) - 4, 133); }, false, "not in the tree"},
        {"node count", [](auto& b) { putU32(b, 20, 132); }, false, "node or feature count"},
        {"not finite",
         [&](auto& b) {
             // Overwrites the first number after the block's counts with the bytes of a NaN, low
             // byte first.
             for (int i = 0; i < 8; ++i)
                 b[nodeOffset(2) + 24 + size_t(i)] = BYTE(nanBits >> (8 * i));
         },
         false, "not finite"},
        {"range", [](auto& b) { putU32(b, b.size() - 8, 0); }, false, "feature range"},
        {"envelope", [](auto& b) { putU32(b, b.size() - 4 - 183 * 4 - 4, 101); }, false, "class envelope 65"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so damage does not add up.
        std::vector<BYTE> bytes = good;
        c.damage(bytes);
        // The size test keeps the ten-byte case away from fixCrc, whatever its flag says.
        if (!c.keepCrc && bytes.size() >= 24)
            fixCrc(bytes);
        std::string reason;
        EXPECT_FALSE(vl::ReadSvmTreeModel(bytes, reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(ClassifierModels, SwappedNodesAreRefused)
{
    std::vector<BYTE> bytes = vl::WriteSvmTreeModel(*smallTree());
    // Every index still occurs exactly once and the checksum is right, so only the labels stored
    // in each block can give the exchange away.
    putU32(bytes, nodeOffset(9) - 4, 132);
    putU32(bytes, nodeOffset(132) - 4, 9);
    fixCrc(bytes);
    std::string reason;
    EXPECT_FALSE(vl::ReadSvmTreeModel(bytes, reason)) << "a block carries its node's labels";
    EXPECT_NE(reason.find("labels"), std::string::npos) << reason;
}

TEST(ClassifierModels, SmallModelsRoundTripAndRefuseDamage)
{
    vl::TDigitModel digits;
    digits.scales[0] = 1.0 / 68;
    digits.envelope[0] = 15;
    digits.envelope[kGlyphFeatureCount] = 24;
    std::string reason;
    auto bytes = vl::WriteDigitModel(digits);
    ASSERT_TRUE(vl::ReadDigitModel(bytes, reason)) << reason;
    // Even a single missing byte has to be noticed.
    bytes.pop_back();
    EXPECT_FALSE(vl::ReadDigitModel(bytes, reason));

    vl::TItalicModel italic;
    italic.rho = 0.53;
    bytes = vl::WriteItalicModel(italic);
    auto readItalic = vl::ReadItalicModel(bytes, reason);
    ASSERT_TRUE(readItalic) << reason;
    EXPECT_EQ(readItalic->rho, 0.53);
    EXPECT_FALSE(vl::ReadDigitModel(bytes, reason)) << "another kind";

    vl::TThreeClassModel jump;
    std::memcpy(jump.labels, vl::kJumpSignLabels, 3);
    jump.failure = vl::kJumpSignFailure;
    bytes = vl::WriteThreeClassModel(jump);
    EXPECT_TRUE(vl::ReadThreeClassModel(bytes, vl::kJumpSignLabels, vl::kJumpSignFailure, reason));
    // The caller states which labels and failure value it expects. A sound jump sign file is
    // therefore still refused where a grace note model is wanted.
    EXPECT_FALSE(vl::ReadThreeClassModel(bytes, vl::kGraceNoteLabels, vl::kGraceNoteFailure, reason));
    EXPECT_NE(reason.find("labels"), std::string::npos);
}

TEST(ClassifierModels, FolderLoadNamesEachBrokenFile)
{
    vl::test::TempDir dir;
    {
        // Creates an empty file; the inner scope closes it before the load.
        std::ofstream tree(dir.file(vl::CClassifierModels::kTreeFile), std::ios::binary);
    }
    vl::CClassifierModels models;
    models.Load(dir.path());
    EXPECT_FALSE(models.HasTextModels());
    // One broken file does not stop the load: each of the five gets its own entry, in load order.
    // The empty one is called truncated and an absent one cannot be read.
    ASSERT_EQ(models.GetErrors().size(), 5u);
    EXPECT_NE(models.GetErrors()[0].find("glyph-tree.vcm: truncated"), std::string::npos)
        << models.GetErrors()[0];
    EXPECT_NE(models.GetErrors()[1].find("digits.vcm: cannot be read"), std::string::npos)
        << models.GetErrors()[1];
}
} // namespace
