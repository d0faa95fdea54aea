#pragma once
// The trained tables of the glyph classifiers (the classifier tree with its class envelopes, the digit
// classifier, the italic test and the two small symbol classifiers), read from the model files in
// resources/data/classifiers/ once before recognition starts and only read afterwards. The file format
// is described in docs/classifier-models.md.

#include "platform/core/Types.h"
#include "recognition/classify/GlyphFeatures.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vl {

constexpr int kSvmNodeCount = 133;
constexpr int kEnvelopeClassCount = 66;
constexpr int kDigitFeatureCount = 69;
constexpr int kItalicFeatureCount = 182;
constexpr std::uint32_t kClassifierFormatVersion = 1;

enum class ClassifierKind : std::uint32_t { Tree = 1, Digits = 2, Italic = 3, ThreeClass = 4 };

// One node's two-class linear machine: decision = sum of coefficient k times (features . vector k) - rho.
struct TSvmNodeModel
{
    std::int32_t labels[2]{};
    std::int32_t sizes[2]{};
    std::vector<double> supportVectors; // count x 183
    std::vector<double> coefficients;
    double rho = 0.0;
    // The support vectors folded into one weight vector at load: the same decision in one dot product.
    std::vector<double> weights;

    int GetCount() const { return int(coefficients.size()); }
    void Fold();
};

struct TSvmTreeModel
{
    std::array<TSvmNodeModel, kSvmNodeCount> nodes;
    // Class c's lowest feature values in row 2c, its highest in row 2c + 1.
    std::vector<std::int32_t> envelope =
        std::vector<std::int32_t>(kEnvelopeClassCount * 2 * kGlyphFeatureCount);
    std::vector<std::int32_t> ranges = std::vector<std::int32_t>(kGlyphFeatureCount);
};

struct TDigitModel
{
    double scales[kDigitFeatureCount]{};
    double offsets[kDigitFeatureCount]{};
    double weights[kDigitFeatureCount * 10]{}; // row i: the ten digits' weights of feature i
    double biases[10]{};
    std::int32_t envelope[10 * 2 * kGlyphFeatureCount]{};
};

struct TItalicModel
{
    double scales[kGlyphFeatureCount]{};
    double offsets[kGlyphFeatureCount]{};
    double weights[kItalicFeatureCount]{};
    double rho = 0.0;
};

struct TThreeClassModel
{
    double scales[kGlyphFeatureCount]{};
    double offsets[kGlyphFeatureCount]{};
    double biases[3]{};
    double weights[kGlyphFeatureCount * 3]{}; // by feature, then class
    char labels[3]{};
    char failure = 0;
};

// Readers of model files: null with the reason when the bytes are not a sound model of that kind.
std::unique_ptr<TSvmTreeModel> ReadSvmTreeModel(const std::vector<BYTE>& bytes, std::string& reason);
std::unique_ptr<TDigitModel> ReadDigitModel(const std::vector<BYTE>& bytes, std::string& reason);
std::unique_ptr<TItalicModel> ReadItalicModel(const std::vector<BYTE>& bytes, std::string& reason);
// `labels` and `failure` are what the caller's classifier answers; a file for other classes is refused.
std::unique_ptr<TThreeClassModel> ReadThreeClassModel(const std::vector<BYTE>& bytes, const char* labels,
                                                      char failure, std::string& reason);

std::vector<BYTE> WriteSvmTreeModel(const TSvmTreeModel& model);
std::vector<BYTE> WriteDigitModel(const TDigitModel& model);
std::vector<BYTE> WriteItalicModel(const TItalicModel& model);
std::vector<BYTE> WriteThreeClassModel(const TThreeClassModel& model);

std::uint32_t Crc32(const BYTE* data, size_t size);

inline constexpr char kGraceNoteLabels[4] = "012";
inline constexpr char kGraceNoteFailure = ' ';
inline constexpr char kJumpSignLabels[4] = "CS0";
inline constexpr char kJumpSignFailure = '0';

class CClassifierModels
{
public:
    static constexpr const char* kTreeFile = "glyph-tree.vcm";
    static constexpr const char* kDigitFile = "digits.vcm";
    static constexpr const char* kItalicFile = "italic.vcm";
    static constexpr const char* kGraceNoteFile = "grace-notes.vcm";
    static constexpr const char* kJumpSignFile = "jump-signs.vcm";

    // Reads every model file of `folder`; a file that fails is left out with one message naming it.
    void Load(const std::string& folder);

    const TSvmTreeModel* GetTree() const { return m_tree.get(); }
    const TDigitModel* GetDigits() const { return m_digits.get(); }
    const TItalicModel* GetItalic() const { return m_italic.get(); }
    const TThreeClassModel* GetGraceNotes() const { return m_graceNotes.get(); }
    const TThreeClassModel* GetJumpSigns() const { return m_jumpSigns.get(); }
    // Text can be read only with the tree, the digit classifier and the italic test.
    bool HasTextModels() const { return m_tree && m_digits && m_italic; }
    const std::vector<std::string>& GetErrors() const { return m_errors; }

    void SetTree(std::unique_ptr<TSvmTreeModel> tree) { m_tree = std::move(tree); }

private:
    std::unique_ptr<TSvmTreeModel> m_tree;
    std::unique_ptr<TDigitModel> m_digits;
    std::unique_ptr<TItalicModel> m_italic;
    std::unique_ptr<TThreeClassModel> m_graceNotes;
    std::unique_ptr<TThreeClassModel> m_jumpSigns;
    std::vector<std::string> m_errors;
};

// The program's models, read from resources/data/classifiers beside the program on first use (once,
// under a lock); each failure is logged once.
const CClassifierModels& GetClassifierModels();

} // namespace vl
