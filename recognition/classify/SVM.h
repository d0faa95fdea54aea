#pragma once
// The character classifier tree: every node a two-class linear machine that hands the glyph to one of
// its two sides; a leaf accepts its character or answers doubt ("*"). Constructing the root CSVM66
// builds the whole tree over a model's node blocks; destroying it frees every node.

#include "platform/core/String.h"
#include "recognition/classify/ClassifierModels.h"
#include "recognition/classify/SvmTreeTable.h"

#include <cstdint>
#include <memory>

class CVector;

namespace vl {
struct TSvmNodeInfo
{
    const char* name;
    // An inner node's side labels are its children's names without "CSVM".
    const char* sideOne;
    const char* sideTwo;
    std::int32_t sideOneValue;
    std::int32_t labels[2];
    bool leaf;
};
extern const TSvmNodeInfo kSvmNodes[kSvmNodeCount];
// The node's index in the table, or -1.
int FindSvmNode(const char* name);
// The index of the child on `side` (1 or 2) of an inner node, -1 for a leaf.
int SvmChildIndex(int node, int side);
} // namespace vl

class CSVM
{
public:
    virtual ~CSVM();
    CSVM(const CSVM&) = delete;
    CSVM& operator=(const CSVM&) = delete;

    // The machine's decision value over the 183 features: above 0 means the first model label.
    double GetDecision(const CVector& features) const;
    // The same decision summed support vector by support vector, as trained.
    double GetDecisionBySupportVectors(const CVector& features);
    int PredictLabel(const CVector& features) const;
    CString Classify(const CVector& features, bool doubt) const;

    // The child that takes the glyph, or null when the side reached has no child.
    CSVM* GetChildFor(const CVector& features) const;
    CSVM* GetFirstChild() const { return m_first; }
    CSVM* GetSecondChild() const { return m_second; }
    int GetIndex() const { return m_index; }

protected:
    CSVM() = default;
    // Binds the node to its block of `model` (the program's models when null) and builds its children.
    void Build(int index, const vl::TSvmTreeModel* model);

private:
    CSVM* m_first = nullptr;
    CSVM* m_second = nullptr;
    CString m_firstLabel;
    CString m_secondLabel;
    std::int32_t m_sideOneValue = 0;
    const vl::TSvmNodeModel* m_model = nullptr;
    std::unique_ptr<double[]> m_kernelValues;
    int m_index = -1;
};

#define VL_SVM_DECLARE_NODE(node, ...)                                                                       \
    class node : public CSVM                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        explicit node(const vl::TSvmTreeModel* model = nullptr);                                             \
    };
VL_SVM_TREE(VL_SVM_DECLARE_NODE, VL_SVM_DECLARE_NODE)
#undef VL_SVM_DECLARE_NODE

// Classifies from the root; a sure "gs" becomes "ß" (UTF-8), a doubted one stays as it is.
CString ClassifyGlyph(const CSVM& root, const CVector& features, bool doubt = true);

// True when the glyph lies outside the feature envelope of the character's class. The prefix is 0 for a
// digit or small letter, '_' for a capital, 's' for a punctuation label and 'g' for "gs". A character
// without an envelope class is never outside.
bool IsOutsideEnvelope(const CVector& features, char prefix, char character,
                       const vl::TSvmTreeModel* model = nullptr);
// The envelope class of a label's character (0 to 65), or -1.
int GetEnvelopeClass(char prefix, char character);
