/*
 * Checks the tree of two-way SVM nodes that reads a glyph, and the envelope test that judges
 * whether a glyph fits a character's feature bounds. unitTree replaces the trained model with one
 * in which each node looks at the sign of a single feature, the one with the node's own index.
 * steer can therefore write a feature vector that leads from the root to either side of a chosen
 * leaf. The tests cover the static node table, the rule for a zero decision, the answer of every
 * leaf, empty models and the envelope limits.
 */
#include "recognition/classify/SVM.h"

#include "recognition/classify/Vector.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {
using vl::kSvmNodeCount;
using vl::kSvmNodes;

// A tree whose node i decides by the sign of feature i: one support vector, the unit vector on i.
std::unique_ptr<vl::TSvmTreeModel> unitTree()
{
    auto model = std::make_unique<vl::TSvmTreeModel>();
    // This works only while there are at least as many features as nodes: 67 leaves and 66 inner
    // nodes use features 0 to 132 of 183.
    for (int i = 0; i < kSvmNodeCount; ++i) {
        vl::TSvmNodeModel& node = model->nodes[size_t(i)];
        node.labels[0] = kSvmNodes[i].labels[0];
        node.labels[1] = kSvmNodes[i].labels[1];
        // The single support vector belongs to the first label and the second has none, so with
        // rho 0 the decision is just the value of feature i.
        node.sizes[0] = 1;
        node.sizes[1] = 0;
        node.supportVectors.assign(kGlyphFeatureCount, 0.0);
        node.supportVectors[size_t(i)] = 1.0;
        node.coefficients = {1.0};
        node.rho = 0.0;
        // Folding comes last, once the support vector, coefficient and rho are in place. The leaf
        // test later compares GetDecision with GetDecisionBySupportVectors.
        node.Fold();
    }
    for (int f = 0; f < kGlyphFeatureCount; ++f)
        model->ranges[size_t(f)] = 100;
    return model;
}

// The features that lead the unit tree from the root to the `side` of `leaf`.
bool steer(int node, int leaf, int side, CVector& features)
{
    // A positive decision picks labels[0], anything else labels[1]. Side one may stand for either
    // label, so the side is first turned into a label and then into a sign. At the root, whose
    // labels are 32 and 33, reaching 32 takes 1.0 and reaching 33 takes -1.0.
    auto choose = [&](int s) {
        const vl::TSvmNodeInfo& info = kSvmNodes[node];
        const int wanted = s == 1 ? info.sideOneValue
                                  : (info.labels[0] == info.sideOneValue ? info.labels[1] : info.labels[0]);
        features.SetAt(node, wanted == info.labels[0] ? 1.0 : -1.0);
    };
    if (node == leaf) {
        choose(side);
        return true;
    }
    // Searches depth first and writes features only while returning from a successful branch, so
    // dead ends leave no trace and nodes off the path stay at 0.
    for (int s = 1; s <= 2; ++s) {
        const int child = vl::SvmChildIndex(node, s);
        if (child >= 0 && steer(child, leaf, side, features)) {
            choose(s);
            return true;
        }
    }
    return false;
}

int depth(int node)
{
    if (kSvmNodes[node].leaf)
        return 1;
    // A leaf counts as 1, so the result is the number of nodes on the longest path. Inner nodes
    // must have both children, or the index would be negative.
    return 1 + std::max(depth(vl::SvmChildIndex(node, 1)), depth(vl::SvmChildIndex(node, 2)));
}

TEST(SvmTreeTable, HasTheTreesShape)
{
    int leaves = 0;
    // A multiset keeps duplicates, so a node reached from two parents would be counted twice.
    std::multiset<int> childCount;
    std::set<std::string> leafLabels;
    for (int i = 0; i < kSvmNodeCount; ++i) {
        if (kSvmNodes[i].leaf) {
            ++leaves;
            const std::string one = kSvmNodes[i].sideOne, two = kSvmNodes[i].sideTwo;
            // Exactly one side of a leaf is the rejection mark; the other carries the character,
            // and no character may occur at two leaves.
            EXPECT_TRUE((one == "*") != (two == "*")) << kSvmNodes[i].name;
            EXPECT_TRUE(leafLabels.insert(one == "*" ? two : one).second) << kSvmNodes[i].name;
        } else {
            for (int s = 1; s <= 2; ++s) {
                const int child = vl::SvmChildIndex(i, s);
                // This has to stop the test: depth below would otherwise index the table with a
                // negative child.
                ASSERT_GE(child, 0) << kSvmNodes[i].name;
                childCount.insert(child);
            }
        }
        EXPECT_TRUE(kSvmNodes[i].sideOneValue == kSvmNodes[i].labels[0] ||
                    kSvmNodes[i].sideOneValue == kSvmNodes[i].labels[1])
            << kSvmNodes[i].name;
    }
    EXPECT_EQ(leaves, 67);
    EXPECT_EQ(kSvmNodeCount - leaves, 66);
    const int root = vl::FindSvmNode("CSVM66");
    // The 66 inner nodes have two children each, 132 in all, which is every node but the root.
    EXPECT_EQ(childCount.size(), size_t(kSvmNodeCount - 1));
    for (int i = 0; i < kSvmNodeCount; ++i)
        EXPECT_EQ(childCount.count(i), i == root ? 0u : 1u)
            << kSvmNodes[i].name << ": every node has one parent";
    EXPECT_EQ(depth(root), 35);
    EXPECT_EQ(leafLabels.size(), 67u);
    EXPECT_EQ(leafLabels.count("gs"), 1u);
    EXPECT_EQ(leafLabels.count("0"), 0u);
    EXPECT_STREQ(kSvmNodes[vl::FindSvmNode("CSVM01")].sideTwo, "_I");
}

TEST(CSVM, DecisionZeroPicksTheSecondLabel)
{
    auto model = unitTree();
    CSVM66 root(model.get());
    CVector features(kGlyphFeatureCount);
    EXPECT_EQ(root.GetDecision(features), 0.0);
    EXPECT_EQ(root.PredictLabel(features), 33);
    features.SetAt(vl::FindSvmNode("CSVM66"), 0.5);
    EXPECT_EQ(root.PredictLabel(features), 32);
}

TEST(CSVM, EveryLeafIsReachableWithItsDoubtForms)
{
    auto model = unitTree();
    CSVM66 root(model.get());
    const int rootIndex = vl::FindSvmNode("CSVM66");
    for (int leaf = 0; leaf < kSvmNodeCount; ++leaf) {
        if (!kSvmNodes[leaf].leaf)
            continue;
        const vl::TSvmNodeInfo& info = kSvmNodes[leaf];
        const bool characterOnSideOne = std::string(info.sideOne) != "*";
        const std::string label = characterOnSideOne ? info.sideOne : info.sideTwo;
        // Two vectors per leaf: one ends on the side with the character, the other on the side
        // with the mark.
        CVector accept(kGlyphFeatureCount), reject(kGlyphFeatureCount);
        ASSERT_TRUE(steer(rootIndex, leaf, characterOnSideOne ? 1 : 2, accept));
        ASSERT_TRUE(steer(rootIndex, leaf, characterOnSideOne ? 2 : 1, reject));
        EXPECT_EQ(std::string(root.Classify(accept, true).c_str()), label) << info.name;
        EXPECT_EQ(std::string(root.Classify(reject, true).c_str()), "*" + label) << info.name;
        // With the second argument false the doubt is dropped and the bare character comes back
        // even from the rejecting side.
        EXPECT_EQ(std::string(root.Classify(reject, false).c_str()), label) << info.name;
        EXPECT_DOUBLE_EQ(root.GetDecision(accept), root.GetDecisionBySupportVectors(accept));

        const std::string glyph = ClassifyGlyph(root, accept).c_str();
        // Classify returns the two letters as they are; ClassifyGlyph turns an accepted "gs" into
        // the UTF-8 bytes of the sharp s. A rejected one keeps its letters after the mark.
        EXPECT_EQ(glyph, label == "gs" ? "\xC3\x9F" : label);
        EXPECT_EQ(std::string(ClassifyGlyph(root, reject).c_str()), "*" + label);
    }
}

TEST(CSVM, WithoutModelsEveryNodeAnswersItsSecondLabel)
{
    vl::TSvmTreeModel empty;
    // Only the labels are filled in, so the walk has no support vectors to go by and must still
    // end at a leaf with some text.
    for (int i = 0; i < kSvmNodeCount; ++i) {
        empty.nodes[size_t(i)].labels[0] = kSvmNodes[i].labels[0];
        empty.nodes[size_t(i)].labels[1] = kSvmNodes[i].labels[1];
        empty.nodes[size_t(i)].Fold();
    }
    CSVM66 root(&empty);
    CVector features(kGlyphFeatureCount);
    EXPECT_FALSE(root.Classify(features, true).IsEmpty());
}

TEST(IsOutsideEnvelope, BoundsRangesAndUnknownCharacters)
{
    auto model = unitTree();
    const int c = GetEnvelopeClass('_', 'H');
    ASSERT_EQ(c, 35 + 6);
    // Without a prefix the classes start with '1' at 0 and end with 'z' at 34, room for nine
    // digits and 26 letters; prefixed characters follow from 35. Characters without a class give
    // -1.
    EXPECT_EQ(GetEnvelopeClass(0, '1'), 0);
    EXPECT_EQ(GetEnvelopeClass(0, 'z'), 34);
    EXPECT_EQ(GetEnvelopeClass('s', 't'), 65);
    EXPECT_EQ(GetEnvelopeClass(0, '0'), -1);
    EXPECT_EQ(GetEnvelopeClass('_', 'C'), -1);
    EXPECT_EQ(GetEnvelopeClass('s', 'b'), -1);
    // Bounds lie in pairs of rows: class 41 has its lower bounds in row 82 and its upper bounds in
    // row 83.
    int32_t* low = model->envelope.data() + size_t(2 * c) * kGlyphFeatureCount;
    int32_t* high = low + kGlyphFeatureCount;
    for (int f = 0; f < kGlyphFeatureCount; ++f) {
        low[f] = 10;
        high[f] = 20;
    }
    CVector inside(kGlyphFeatureCount);
    // Every value sits exactly on one of its bounds, which shows that both bounds still count as
    // inside.
    for (int f = 0; f < kGlyphFeatureCount; ++f)
        inside.SetAt(f, f % 2 ? 10.0 : 20.0);
    EXPECT_FALSE(IsOutsideEnvelope(inside, '_', 'H', model.get()));
    EXPECT_FALSE(IsOutsideEnvelope(inside, 'g', 's', model.get()));

    CVector outside(kGlyphFeatureCount);
    outside.Assign(inside);
    // The free room is the range 100 less the span 20 - 10. An excess of 0.0011 * 183 * 90, about
    // 18.1, divided by 90 and averaged over 183 features gives 0.0011; the case below gives
    // 0.0009, so the limit lies between them.
    outside.SetAt(7, 20.0 + 0.0011 * 183 * 90); // the excess over the free room 90 passes the limit
    EXPECT_TRUE(IsOutsideEnvelope(outside, '_', 'H', model.get()));
    outside.SetAt(7, 20.0 + 0.0009 * 183 * 90);
    EXPECT_FALSE(IsOutsideEnvelope(outside, '_', 'H', model.get()));
    EXPECT_FALSE(IsOutsideEnvelope(outside, '_', 'C', model.get())) << "no envelope class";
    EXPECT_FALSE(IsOutsideEnvelope(outside, 'g', 's', model.get()));

    // Bounds spanning the whole range leave no room: no division by zero, the glyph is outside.
    low[9] = 0;
    high[9] = 100;
    CVector beyond(kGlyphFeatureCount);
    beyond.Assign(inside);
    // The excess is 1 and the free room is 100 - (100 - 0) = 0, so the usual division cannot be
    // done.
    beyond.SetAt(9, 101.0);
    EXPECT_TRUE(IsOutsideEnvelope(beyond, '_', 'H', model.get()));
}
} // namespace
