/*
 * Builds a binary tree of linear classifiers from one macro table and walks a feature vector down
 * it to a character label. The table is expanded several times in the same order, so one index
 * names a node in the info table, the factories and the model's blocks. Build creates children
 * recursively; Classify then follows the predicted side until there is no child. A separate test
 * compares the features with per-character bounds held in the same model.
 */
#include "recognition/classify/SVM.h"

#include "recognition/classify/Vector.h"

#include <cstring>

namespace vl {
// Adding 4 skips the "CSVM" of the child's class name, so CSVM66 is stored as "66"; SvmChildIndex
// puts the prefix back to find the child.
#define VL_SVM_INNER_INFO(node, one, two, value, first, second)                                              \
    {#node, #one + 4, #two + 4, value, {first, second}, false},
#define VL_SVM_LEAF_INFO(node, one, two, value, first, second)                                               \
    {#node, one, two, value, {first, second}, true},
const TSvmNodeInfo kSvmNodes[kSvmNodeCount] = {VL_SVM_TREE(VL_SVM_INNER_INFO, VL_SVM_LEAF_INFO)};
#undef VL_SVM_INNER_INFO
#undef VL_SVM_LEAF_INFO

int FindSvmNode(const char* name)
{
    for (int i = 0; i < kSvmNodeCount; ++i)
        if (std::strcmp(kSvmNodes[i].name, name) == 0)
            return i;
    return -1;
}

int SvmChildIndex(int node, int side)
{
    if (node < 0 || node >= kSvmNodeCount || kSvmNodes[node].leaf)
        return -1;
    return FindSvmNode(
        (std::string("CSVM") + (side == 1 ? kSvmNodes[node].sideOne : kSvmNodes[node].sideTwo)).c_str());
}
} // namespace vl

namespace {
using NodeFactory = CSVM* (*)(const vl::TSvmTreeModel*);
#define VL_SVM_FACTORY(node, ...) [](const vl::TSvmTreeModel* model) -> CSVM* { return new node(model); },
const NodeFactory kFactories[vl::kSvmNodeCount] = {VL_SVM_TREE(VL_SVM_FACTORY, VL_SVM_FACTORY)};
#undef VL_SVM_FACTORY

// Without trained models every node answers its second model label.
const vl::TSvmTreeModel& emptyTree()
{
    static const vl::TSvmTreeModel* tree = [] {
        auto* model = new vl::TSvmTreeModel;
        for (int i = 0; i < vl::kSvmNodeCount; ++i) {
            model->nodes[size_t(i)].labels[0] = vl::kSvmNodes[i].labels[0];
            model->nodes[size_t(i)].labels[1] = vl::kSvmNodes[i].labels[1];
            // Full length, because GetDecision indexes the weights without checking their size.
            model->nodes[size_t(i)].weights.assign(kGlyphFeatureCount, 0.0);
        }
        return model;
    }();
    // Never deleted, so nodes may point into it until the program ends.
    return *tree;
}
} // namespace

#define VL_SVM_DEFINE_NODE(node, ...)                                                                        \
    node::node(const vl::TSvmTreeModel* model)                                                               \
    {                                                                                                        \
        Build(vl::FindSvmNode(#node), model);                                                                \
    }
VL_SVM_TREE(VL_SVM_DEFINE_NODE, VL_SVM_DEFINE_NODE)
#undef VL_SVM_DEFINE_NODE

void CSVM::Build(int index, const vl::TSvmTreeModel* model)
{
    // The model is resolved before the children are built, so the whole tree shares one. Nodes
    // keep pointers into it, and it must outlive them.
    if (!model)
        model = vl::GetClassifierModels().GetTree();
    if (!model)
        model = &emptyTree();
    m_index = index;
    const vl::TSvmNodeInfo& info = vl::kSvmNodes[index];
    if (!info.leaf) {
        m_first = kFactories[vl::SvmChildIndex(index, 1)](model);
        m_second = kFactories[vl::SvmChildIndex(index, 2)](model);
    }
    m_firstLabel = info.sideOne;
    m_secondLabel = info.sideTwo;
    m_sideOneValue = info.sideOneValue;
    m_model = &model->nodes[size_t(index)];
    // Scratch space for GetDecisionBySupportVectors, which overwrites it on each call; calls on
    // one node must not overlap.
    m_kernelValues.reset(new double[size_t(m_model->GetCount()) + 1]);
}

CSVM::~CSVM()
{
    delete m_first;
    delete m_second;
}

double CSVM::GetDecision(const CVector& features) const
{
    const double* x = features.GetData();
    double sum = 0.0;
    // The weights already combine the support vectors, so one dot product is enough. Features
    // missing from a short vector count as 0.
    for (int i = 0; i < kGlyphFeatureCount && i < features.GetSize(); ++i)
        sum += m_model->weights[size_t(i)] * x[i];
    return sum - m_model->rho;
}

double CSVM::GetDecisionBySupportVectors(const CVector& features)
{
    const double* x = features.GetData();
    const int count = m_model->GetCount();
    for (int k = 0; k < count; ++k) {
        const double* v = m_model->supportVectors.data() + size_t(k) * kGlyphFeatureCount;
        double dot = 0.0;
        for (int i = 0; i < kGlyphFeatureCount && i < features.GetSize(); ++i)
            dot += x[i] * v[i];
        m_kernelValues[size_t(k)] = dot;
    }
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
        sum += m_model->coefficients[size_t(k)] * m_kernelValues[size_t(k)];
    return sum - m_model->rho;
}

int CSVM::PredictLabel(const CVector& features) const
{
    return GetDecision(features) > 0.0 ? m_model->labels[0] : m_model->labels[1];
}

CSVM* CSVM::GetChildFor(const CVector& features) const
{
    // The label is matched to a side by value, not by position. With labels {1, 2} and side-one
    // value 2, a positive decision predicts 1 and goes to the second child.
    return PredictLabel(features) == m_sideOneValue ? m_first : m_second;
}

CString CSVM::Classify(const CVector& features, bool doubt) const
{
    const bool sideOne = PredictLabel(features) == m_sideOneValue;
    if (const CSVM* child = sideOne ? m_first : m_second)
        return child->Classify(features, doubt);
    const CString& label = sideOne ? m_firstLabel : m_secondLabel;
    const CString& other = sideOne ? m_secondLabel : m_firstLabel;
    // A "*" leaf side answers with the character of the opposite side. For sides "a" and "*",
    // reaching "*" gives "*a" with doubt and "a" without.
    if (label.IsEmpty() || label[0] != '*')
        return label;
    return doubt ? CString("*") + other : other;
}

CString ClassifyGlyph(const CSVM& root, const CVector& features, bool doubt)
{
    CString result = root.Classify(features, doubt);
    // A doubted label starts with '*', so it does not match here; a lone "g" is kept by the length
    // test.
    if (result.GetLength() > 1 && (result[0] == 'g' || result[0] == 'G'))
        result = "\xC3\x9F";
    return result;
}

// Classes run 0 to 8 for '1' to '9', 9 to 34 for small letters, 35 to 51 for capitals and 52 to 65
// for 's' labels. A letter's place in its string is its class offset, so reordering the strings
// would select other bounds in the model.
int GetEnvelopeClass(char prefix, char character)
{
    switch (prefix) {
    case 0:
        if (character >= '1' && character <= '9')
            return character - '1';
        if (character >= 'a' && character <= 'z')
            return 9 + (character - 'a');
        return -1;
    case '_': {
        // strchr also finds the terminator: without the zero test, character 0 would give 35 + 17
        // = 52, the class of 's' with 'a'.
        const char* p = character ? std::strchr("ABDEFGHIJKLMNQRTY", character) : nullptr;
        return p ? 35 + int(p - "ABDEFGHIJKLMNQRTY") : -1;
    }
    case 's': {
        const char* p = character ? std::strchr("adefhijlmnqrst", character) : nullptr;
        return p ? 52 + int(p - "adefhijlmnqrst") : -1;
    }
    default:
        return -1;
    }
}

bool IsOutsideEnvelope(const CVector& features, char prefix, char character, const vl::TSvmTreeModel* model)
{
    if (prefix == 'g')
        return false;
    if (!model)
        model = vl::GetClassifierModels().GetTree();
    const int c = GetEnvelopeClass(prefix, character);
    if (!model || c < 0)
        return false;
    // Each class has two consecutive rows of 183 values, low then high: class 1 starts at 366 and
    // its high row at 549.
    const std::int32_t* low = model->envelope.data() + size_t(2 * c) * kGlyphFeatureCount;
    const std::int32_t* high = low + kGlyphFeatureCount;
    double sum = 0.0;
    for (int i = 0; i < kGlyphFeatureCount && i < features.GetSize(); ++i) {
        const double v = features.GetAt(i), a = low[i], b = high[i];
        // At most one term is positive while low <= high. For bounds 10 to 20, range 50 and value
        // 24, the excess 4 over room 40 adds 0.1.
        const double excess = std::max(0.0, a - v) + std::max(0.0, v - b);
        if (excess > 0.0) {
            // Bounds that span the whole range leave no room: count the excess itself.
            const double room = double(model->ranges[size_t(i)]) - (b - a);
            sum += excess / (room > 0.0 ? room : 1.0);
        }
    }
    // The mean reaches the limit when the sum is about 0.183, so one feature adding 0.1 passes and
    // two do not.
    return sum / kGlyphFeatureCount >= 0.001;
}
