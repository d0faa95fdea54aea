/*
 * Links characters to the leaf labels of the classifier's tree and turns ink into feature vectors.
 * TreeLabels reads the labels off the tree's nodes, and LabelOfCharacter searches the reverse of
 * that list. GlyphFeatures splits a picture into components and passes those it keeps to
 * ComponentFeatures, which also serves callers that already have components. When either returns
 * false, the output vector is left as it was.
 */
#include "tools/classifier-trainer/TrainingSample.h"

#include "recognition/classify/GlyphFeatures.h"
#include "recognition/classify/PictureInterface.h"
#include "recognition/classify/SVM.h"
#include "recognition/classify/Vector.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace trainer {

std::vector<LabelGlyphs> TreeLabels()
{
    const std::map<std::string, unsigned> punctuation = {
        {"sa", '\''}, {"sd", '.'}, {"se", '!'}, {"sf", '%'}, {"sh", '#'}, {"si", ':'}, {"sj", ';'},
        {"sl", '('},  {"sm", '-'}, {"sn", '&'}, {"sq", '?'}, {"sr", ')'}, {"ss", '/'}, {"st", '='}};
    std::vector<LabelGlyphs> labels;
    for (int i = 0; i < vl::kSvmNodeCount; ++i) {
        const vl::TSvmNodeInfo& node = vl::kSvmNodes[i];
        if (!node.leaf)
            continue;
        // A leaf may have "*" on its first side; the label is then on the second.
        const std::string label = std::strcmp(node.sideOne, "*") ? node.sideOne : node.sideTwo;
        LabelGlyphs entry{label, {}};
        if (label.size() == 1) {
            entry.characters.push_back(unsigned(label[0]));
            // Capitals shaped like their small letter, and the digit 0, read as the small letter.
            if (std::strchr("copsuvwxz", label[0]))
                entry.characters.push_back(unsigned(label[0] - 'a' + 'A'));
            // Label "o" thus stands for three characters: o, O and 0.
            if (label == "o")
                entry.characters.push_back('0');
        } else if (label[0] == '_') {
            // After an underscore the second character is the one meant, so "_A" would stand for
            // A.
            entry.characters.push_back(unsigned(label[1]));
        } else if (label == "gs") {
            entry.characters.push_back(0xDF);
        } else {
            // Throws for a label missing from the table above, so a new leaf with a label of this
            // kind needs an entry there.
            entry.characters.push_back(punctuation.at(label));
        }
        labels.push_back(entry);
    }
    return labels;
}

std::string LabelOfCharacter(unsigned character)
{
    // Built once, on the first call. emplace keeps the first entry, so if two leaves claim a
    // character, the earlier one in the tree wins.
    static const std::map<unsigned, std::string> labels = [] {
        std::map<unsigned, std::string> map;
        for (const LabelGlyphs& entry : TreeLabels())
            for (unsigned c : entry.characters)
                map.emplace(c, entry.label);
        return map;
    }();
    const auto at = labels.find(character);
    return at == labels.end() ? std::string() : at->second;
}

bool ComponentFeatures(const std::vector<const CConnectedComponent*>& components, std::vector<double>& out)
{
    if (components.empty())
        return false;
    // Right and Bottom are taken as inclusive, hence the + 1 in the joined picture's size.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const CConnectedComponent* c : components) {
        left = std::min(left, c->x);
        top = std::min(top, c->y);
        right = std::max(right, c->Right());
        bottom = std::max(bottom, c->Bottom());
    }
    CImage glyph(right - left + 1, bottom - top + 1);
    glyph.Fill(0);
    // Ink is 0 in a component's picture and 1 in the joined one. Only ink is copied, so where
    // boxes overlap one component's paper does not erase another's ink.
    for (const CConnectedComponent* c : components)
        for (int y = 0; y < c->height; ++y)
            for (int x = 0; x < c->width; ++x)
                if (c->image->GetPixel(x, y) == 0)
                    glyph.SetPixel(c->x - left + x, c->y - top + y, 1);
    CNormalizedPictureInterface picture;
    picture.AttachAndNormalize(&glyph, RECT{0, 0, glyph.GetWidth(), glyph.GetHeight()}, 0, 0);
    CGlyphFeatures features;
    features.SetPicture(&picture);
    features.Compute();
    CVector vector(kGlyphFeatureCount);
    int width = 0, height = 0;
    // width and height are only there to receive what Collect reports; the features alone are
    // passed on.
    features.Collect(kGlyphFeatureCount, vector, width, height);
    out.assign(vector.GetData(), vector.GetData() + kGlyphFeatureCount);
    return true;
}

bool GlyphFeatures(const CImage& ink, std::vector<double>& out, bool largestOnly)
{
    CImage work(ink.GetWidth(), ink.GetHeight());
    work.Paste(0, 0, ink);
    std::vector<CConnectedComponent> all = ExtractConnectedComponents(work);
    // These point into the vector above, which must stay unchanged until the features are
    // computed.
    std::vector<const CConnectedComponent*> kept;
    for (const CConnectedComponent& c : all)
        if (c.pixelCount >= 2)
            kept.push_back(&c);
    if (kept.empty())
        return false;
    if (largestOnly) {
        // Biggest by pixel count, not by box; of equals the first is kept.
        auto biggest = std::max_element(kept.begin(), kept.end(),
                                        [](auto* a, auto* b) { return a->pixelCount < b->pixelCount; });
        kept = {*biggest};
    }
    return ComponentFeatures(kept, out);
}

} // namespace trainer
