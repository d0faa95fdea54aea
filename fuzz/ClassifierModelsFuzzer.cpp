// Model file bytes through every classifier model reader; a tree that reads builds the classifier tree
// and classifies one vector. The bytes are read as they are and once more with their checksum made
// right, which mutated bytes would almost never match, so that mutations reach the readers behind it.

#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/SVM.h"
#include "recognition/classify/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void readAll(const std::vector<BYTE>& bytes)
{
    std::string reason;
    if (auto tree = vl::ReadSvmTreeModel(bytes, reason)) {
        CSVM66 root(tree.get());
        CVector features(kGlyphFeatureCount);
        ClassifyGlyph(root, features);
        IsOutsideEnvelope(features, 0, 'a', tree.get());
    }
    vl::ReadDigitModel(bytes, reason);
    vl::ReadItalicModel(bytes, reason);
    vl::ReadThreeClassModel(bytes, vl::kJumpSignLabels, vl::kJumpSignFailure, reason);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    readAll(bytes);
    if (bytes.size() < 4)
        return 0;
    // The checksum is the last four bytes, little-endian, over all before them.
    const std::uint32_t crc = vl::Crc32(bytes.data(), bytes.size() - 4);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = static_cast<BYTE>(crc >> (8 * i));
    readAll(bytes);
    return 0;
}
