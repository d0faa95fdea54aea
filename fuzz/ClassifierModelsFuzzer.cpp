// Model file bytes through every classifier model reader; a tree that reads builds the classifier tree
// and classifies one vector.

#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/SVM.h"
#include "recognition/classify/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<BYTE> bytes(data, data + size);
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
    return 0;
}
