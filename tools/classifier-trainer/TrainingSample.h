#pragma once
// One training sample of the glyph classifiers, and the program's path from ink to its 183 features.

#include "recognition/text/ConnectedComponent.h"

#include <string>
#include <vector>

namespace trainer {

struct Sample
{
    std::string label; // empty for junk
    unsigned character = 0;
    int face = -1;       // index of the rendered face; -1 for junk and corpus crops
    bool corpus = false; // cut from an engraved page
    bool italic = false;
    bool heldOut = false;
    std::vector<double> features;
};

// A leaf label of the tree and the characters that read as it.
struct LabelGlyphs
{
    std::string label;
    std::vector<unsigned> characters;
};

std::vector<LabelGlyphs> TreeLabels();
// The tree label a character reads as, or empty for a character the tree does not know.
std::string LabelOfCharacter(unsigned character);

// The features of the components taken together, as one glyph: their pictures joined into one inverted
// picture, normalized by centroid.
bool ComponentFeatures(const std::vector<const CConnectedComponent*>& components, std::vector<double>& out);
// The features of the ink of a one-bit picture (ink set): its components, specks of one pixel dropped;
// `largestOnly` keeps the biggest component alone, as a broken glyph reaches the classifier.
bool GlyphFeatures(const CImage& ink, std::vector<double>& out, bool largestOnly = false);

} // namespace trainer
