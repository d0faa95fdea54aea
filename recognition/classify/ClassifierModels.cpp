/*
 * Reads and writes the binary model files of the glyph classifiers and holds the set the program
 * uses. Every file has the same frame: a 20-byte header, a payload of little-endian numbers and a
 * CRC-32 over all that precedes it. A reader has openFile check the frame, takes the fields in the
 * exact order its writer put them, and lets finishPayload confirm that nothing is missing or left
 * over; some then check ranges or labels. GetClassifierModels loads the files once; a bad file
 * leaves its model null and adds an error without stopping the others.
 */
#include "recognition/classify/ClassifierModels.h"

#include "host/Paths.h"
#include "platform/core/Log.h"
#include "recognition/classify/SvmTreeTable.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace vl {
namespace {

constexpr char kMagic[4] = {'V', 'L', 'C', 'M'};
// Five fields of four bytes: magic, format version, feature version, kind and payload size. With
// the checksum at the end the smallest file that passes is 24 bytes long.
constexpr size_t kHeaderSize = 20;

struct TNodeLabels
{
    std::int32_t first;
    std::int32_t second;
};
// Both macro parameters of the tree table get this same macro, so every entry yields its label
// pair in table order. readNode looks the pair up by node index, which ties a file to the
// compiled-in tree.
#define VL_SVM_NODE_LABELS(node, one, two, value, first, second) {first, second},
constexpr TNodeLabels kNodeLabels[kSvmNodeCount] = {VL_SVM_TREE(VL_SVM_NODE_LABELS, VL_SVM_NODE_LABELS)};
#undef VL_SVM_NODE_LABELS

// Takes values off the front of a byte range that it only borrows, so the bytes must outlive it.
// The first failure's reason is kept, but a failed read does not block a smaller one after it:
// with 6 bytes left, U32 still succeeds after F64 has failed. Callers must stop at the first
// false.
class CByteReader
{
public:
    CByteReader(const BYTE* data, size_t size) : m_data(data), m_left(size) {}

    bool U32(std::uint32_t& value)
    {
        if (m_left < 4)
            return fail("truncated");
        value = std::uint32_t(m_data[0]) | std::uint32_t(m_data[1]) << 8 | std::uint32_t(m_data[2]) << 16 |
                std::uint32_t(m_data[3]) << 24;
        m_data += 4;
        m_left -= 4;
        return true;
    }
    bool I32(std::int32_t& value)
    {
        std::uint32_t raw = 0;
        if (!U32(raw))
            return false;
        value = std::int32_t(raw);
        return true;
    }
    bool F64(double& value)
    {
        if (m_left < 8)
            return fail("truncated");
        std::uint64_t raw = 0;
        for (int i = 7; i >= 0; --i)
            raw = raw << 8 | m_data[i];
        std::memcpy(&value, &raw, 8);
        m_data += 8;
        m_left -= 8;
        // Refused here so that no NaN or infinity from a file reaches the models' arithmetic.
        if (!std::isfinite(value))
            return fail("a value is not finite");
        return true;
    }
    bool F64s(double* values, size_t count)
    {
        // Divides the bytes left instead of multiplying the count, so a huge count cannot overflow
        // the test.
        if (m_left / 8 < count)
            return fail("truncated");
        for (size_t i = 0; i < count; ++i)
            if (!F64(values[i]))
                return false;
        return true;
    }
    bool I32s(std::int32_t* values, size_t count)
    {
        if (m_left / 4 < count)
            return fail("truncated");
        for (size_t i = 0; i < count; ++i)
            if (!I32(values[i]))
                return false;
        return true;
    }
    bool Bytes(char* out, size_t count)
    {
        if (m_left < count)
            return fail("truncated");
        std::memcpy(out, m_data, count);
        m_data += count;
        m_left -= count;
        return true;
    }
    size_t Left() const { return m_left; }
    bool fail(const char* reason)
    {
        if (m_reason.empty())
            m_reason = reason;
        return false;
    }
    const std::string& Reason() const { return m_reason; }

private:
    const BYTE* m_data;
    size_t m_left;
    std::string m_reason;
};

class CByteWriter
{
public:
    void U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(BYTE(value >> (8 * i)));
    }
    void I32(std::int32_t value) { U32(std::uint32_t(value)); }
    void F64(double value)
    {
        std::uint64_t raw = 0;
        std::memcpy(&raw, &value, 8);
        for (int i = 0; i < 8; ++i)
            m_bytes.push_back(BYTE(raw >> (8 * i)));
    }
    void F64s(const double* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            F64(values[i]);
    }
    void I32s(const std::int32_t* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            I32(values[i]);
    }
    void Bytes(const char* data, size_t count) { m_bytes.insert(m_bytes.end(), data, data + count); }
    std::vector<BYTE>& Get() { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Wraps a payload in the common frame. The checksum is taken once the payload is in place, so it
// covers the header too.
std::vector<BYTE> finishFile(ClassifierKind kind, std::vector<BYTE> payload)
{
    CByteWriter out;
    out.Bytes(kMagic, 4);
    out.U32(kClassifierFormatVersion);
    out.U32(kGlyphFeatureVersion);
    out.U32(std::uint32_t(kind));
    out.U32(std::uint32_t(payload.size()));
    std::vector<BYTE>& bytes = out.Get();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    out.U32(Crc32(bytes.data(), bytes.size()));
    // bytes refers to the writer's own vector, so without the move the return would copy it.
    return std::move(bytes);
}

// Checks the frame of a model file and answers a reader over its payload.
bool openFile(const std::vector<BYTE>& bytes, ClassifierKind kind, CByteReader& payload, std::string& reason)
{
    // The rest relies on this: with at least 24 bytes the four header reads cannot fail, and
    // bytes.size() - kHeaderSize - 4 cannot wrap below zero.
    if (bytes.size() < kHeaderSize + 4) {
        reason = "truncated";
        return false;
    }
    if (std::memcmp(bytes.data(), kMagic, 4) != 0) {
        reason = "not a classifier model file";
        return false;
    }
    CByteReader header(bytes.data() + 4, kHeaderSize - 4);
    std::uint32_t format = 0, features = 0, fileKind = 0, size = 0;
    header.U32(format);
    header.U32(features);
    header.U32(fileKind);
    header.U32(size);
    if (format != kClassifierFormatVersion) {
        reason = "format version " + std::to_string(format) + " is not " +
                 std::to_string(kClassifierFormatVersion);
        return false;
    }
    if (features != std::uint32_t(kGlyphFeatureVersion)) {
        reason = "trained on feature version " + std::to_string(features) +
                 ", the program computes version " + std::to_string(kGlyphFeatureVersion);
        return false;
    }
    if (fileKind != std::uint32_t(kind)) {
        reason = "holds another kind of classifier";
        return false;
    }
    if (size > bytes.size() - kHeaderSize - 4) {
        reason = "truncated";
        return false;
    }
    if (size < bytes.size() - kHeaderSize - 4) {
        reason = "trailing bytes after the model";
        return false;
    }
    CByteReader crcReader(bytes.data() + bytes.size() - 4, 4);
    std::uint32_t crc = 0;
    crcReader.U32(crc);
    if (crc != Crc32(bytes.data(), bytes.size() - 4)) {
        reason = "checksum mismatch (damaged file)";
        return false;
    }
    // The reader points into the caller's vector, which must stay alive and unchanged while the
    // payload is read.
    payload = CByteReader(bytes.data() + kHeaderSize, size);
    return true;
}

bool finishPayload(CByteReader& in, std::string& reason)
{
    if (!in.Reason().empty()) {
        reason = in.Reason();
        return false;
    }
    if (in.Left() != 0) {
        reason = "sizes unlike the counts";
        return false;
    }
    return true;
}

// Reads one node: count, two labels, two class sizes and a reserved zero, then all support
// vectors, all coefficients and rho. The index must already be known to be in the tree, as it
// picks the expected labels. When the reader itself fails, reason stays as it was and the caller
// fetches the reader's.
bool readNode(CByteReader& in, int index, TSvmNodeModel& node, std::string& reason)
{
    std::int32_t count = 0, reserved = 0;
    if (!in.I32(count) || !in.I32(node.labels[0]) || !in.I32(node.labels[1]) || !in.I32(node.sizes[0]) ||
        !in.I32(node.sizes[1]) || !in.I32(reserved))
        return false;
    const std::string name = "node " + std::to_string(index);
    if (count <= 0 || reserved != 0) {
        reason = name + ": bad support vector count";
        return false;
    }
    if (node.sizes[0] < 0 || node.sizes[1] < 0 || std::int64_t(node.sizes[0]) + node.sizes[1] != count) {
        reason = name + ": class sizes do not sum to the support vector count";
        return false;
    }
    if (node.labels[0] != kNodeLabels[index].first || node.labels[1] != kNodeLabels[index].second) {
        reason = name + ": model labels unlike the tree";
        return false;
    }
    // Each support vector costs kGlyphFeatureCount values and one coefficient, 8 bytes each.
    // Checking this before the resizes keeps a false count from asking for a giant allocation.
    if (in.Left() / (8 * (kGlyphFeatureCount + 1)) < size_t(count)) {
        reason = "sizes unlike the counts";
        return false;
    }
    node.supportVectors.resize(size_t(count) * kGlyphFeatureCount);
    node.coefficients.resize(size_t(count));
    if (!in.F64s(node.supportVectors.data(), node.supportVectors.size()) ||
        !in.F64s(node.coefficients.data(), node.coefficients.size()) || !in.F64(node.rho))
        return false;
    node.Fold();
    return true;
}

// An empty file gives no bytes but found is true, so it is reported as truncated; a missing or
// oversized one clears found and is reported as unreadable.
std::vector<BYTE> readWholeFile(const std::string& path, bool& found)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    found = bool(file);
    if (!file)
        return {};
    // One read of the whole file: the tree's model runs to megabytes. Anything far larger than a
    // model is not read at all.
    constexpr std::streamoff kMaxModelBytes = std::streamoff(256) << 20;
    const std::streamoff size = file.tellg();
    if (size > kMaxModelBytes)
        found = false;
    if (size <= 0 || size > kMaxModelBytes)
        return {};
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(0, file.gcount())));
    return bytes;
}

} // namespace

void TSvmNodeModel::Fold()
{
    weights.assign(kGlyphFeatureCount, 0.0);
    for (int k = 0; k < GetCount(); ++k)
        for (int i = 0; i < kGlyphFeatureCount; ++i)
            weights[size_t(i)] +=
                coefficients[size_t(k)] * supportVectors[size_t(k) * kGlyphFeatureCount + i];
}

// The reflected CRC-32 known from zip and PNG: empty input gives 0 and the text 123456789 gives
// 0xCBF43926. Twelve bytes take one step of eight and four single ones.
std::uint32_t Crc32(const BYTE* data, size_t size)
{
    // Eight tables take eight bytes a step: the models, tens of megabytes, are checked before the first
    // page is read. Table k gives a byte's remainder k bytes further on.
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // Each table is the one before it carried on by one zero byte, so they have to be built in
        // rising order.
        for (size_t k = 1; k < t.size(); ++k)
            for (std::uint32_t n = 0; n < 256; ++n)
                t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
        return t;
    }();
    const auto word = [data](size_t at) {
        return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
               std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
    };
    std::uint32_t crc = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint32_t low = crc ^ word(i);
        const std::uint32_t high = word(i + 4);
        // The first byte of the eight has seven more behind it and takes table 7; the last has
        // none and takes table 0. Only the first four mix with the running remainder, which is 32
        // bits wide.
        crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
              tables[4][low >> 24] ^ tables[3][high & 0xFF] ^ tables[2][(high >> 8) & 0xFF] ^
              tables[1][(high >> 16) & 0xFF] ^ tables[0][high >> 24];
    }
    for (; i < size; ++i)
        crc = tables[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Builds the tree model, or answers null with a reason. reason must come in empty, as the reader's
// errors are copied into it only then. Nodes may stand in any order in the file, each being placed
// by its index.
std::unique_ptr<TSvmTreeModel> ReadSvmTreeModel(const std::vector<BYTE>& bytes, std::string& reason)
{
    CByteReader in(nullptr, 0);
    if (!openFile(bytes, ClassifierKind::Tree, in, reason))
        return nullptr;
    std::uint32_t nodeCount = 0, featureCount = 0;
    if (!in.U32(nodeCount) || !in.U32(featureCount)) {
        reason = in.Reason();
        return nullptr;
    }
    if (nodeCount != kSvmNodeCount || featureCount != kGlyphFeatureCount) {
        reason = "node or feature count unlike the tree";
        return nullptr;
    }
    auto model = std::make_unique<TSvmTreeModel>();
    bool seen[kSvmNodeCount]{};
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        std::uint32_t index = 0;
        if (!in.U32(index))
            break;
        if (index >= kSvmNodeCount) {
            reason = "node " + std::to_string(index) + " is not in the tree";
            return nullptr;
        }
        if (seen[index]) {
            reason = "node " + std::to_string(index) + " is repeated";
            return nullptr;
        }
        seen[index] = true;
        if (!readNode(in, int(index), model->nodes[index], reason)) {
            if (reason.empty())
                reason = in.Reason();
            return nullptr;
        }
    }
    if (!in.I32s(model->envelope.data(), model->envelope.size()) ||
        !in.I32s(model->ranges.data(), model->ranges.size()) || !finishPayload(in, reason)) {
        if (reason.empty())
            reason = in.Reason();
        return nullptr;
    }
    for (int i = 0; i < kSvmNodeCount; ++i)
        if (!seen[i]) {
            reason = "node " + std::to_string(i) + " is missing";
            return nullptr;
        }
    for (int f = 0; f < kGlyphFeatureCount; ++f)
        if (model->ranges[size_t(f)] <= 0) {
            reason = "feature range table is damaged";
            return nullptr;
        }
    for (int c = 0; c < kEnvelopeClassCount; ++c)
        for (int f = 0; f < kGlyphFeatureCount; ++f) {
            // Each class has a row of lows followed by a row of highs: for class 3 they start at 6
            // and 7 times kGlyphFeatureCount. The difference is taken in 64 bits so it cannot
            // overflow, and it may not exceed the feature's range: with range 100, limits 10 and
            // 120 are refused.
            const std::int64_t low = model->envelope[size_t(2 * c * kGlyphFeatureCount + f)];
            const std::int64_t high = model->envelope[size_t((2 * c + 1) * kGlyphFeatureCount + f)];
            if (low > high || high - low > model->ranges[size_t(f)]) {
                reason = "class envelope " + std::to_string(c) + " is damaged";
                return nullptr;
            }
        }
    return model;
}

// The order here must stay in step with ReadSvmTreeModel and readNode, down to the zero that
// readNode insists on. A change of layout needs a new kClassifierFormatVersion, which is what
// makes openFile turn older files away.
std::vector<BYTE> WriteSvmTreeModel(const TSvmTreeModel& model)
{
    CByteWriter out;
    out.U32(kSvmNodeCount);
    out.U32(kGlyphFeatureCount);
    for (int i = 0; i < kSvmNodeCount; ++i) {
        const TSvmNodeModel& node = model.nodes[size_t(i)];
        out.U32(std::uint32_t(i));
        out.I32(node.GetCount());
        out.I32(node.labels[0]);
        out.I32(node.labels[1]);
        out.I32(node.sizes[0]);
        out.I32(node.sizes[1]);
        out.I32(0);
        out.F64s(node.supportVectors.data(), node.supportVectors.size());
        out.F64s(node.coefficients.data(), node.coefficients.size());
        out.F64(node.rho);
    }
    out.I32s(model.envelope.data(), model.envelope.size());
    out.I32s(model.ranges.data(), model.ranges.size());
    return finishFile(ClassifierKind::Tree, std::move(out.Get()));
}

std::unique_ptr<TDigitModel> ReadDigitModel(const std::vector<BYTE>& bytes, std::string& reason)
{
    CByteReader in(nullptr, 0);
    if (!openFile(bytes, ClassifierKind::Digits, in, reason))
        return nullptr;
    auto model = std::make_unique<TDigitModel>();
    // The chain stops at the first failed read, so no later field is filled from the wrong place.
    // Its result can be dropped because finishPayload sees the reason the reader kept.
    in.F64s(model->scales, std::size(model->scales)) && in.F64s(model->offsets, std::size(model->offsets)) &&
        in.F64s(model->weights, std::size(model->weights)) &&
        in.F64s(model->biases, std::size(model->biases)) &&
        in.I32s(model->envelope, std::size(model->envelope));
    if (!finishPayload(in, reason))
        return nullptr;
    // Only the first feature in each digit's low and high row is compared, and equal limits pass.
    // For digit 3 these are the entries at 6 and 7 times kGlyphFeatureCount.
    for (int d = 0; d < 10; ++d)
        if (model->envelope[2 * d * kGlyphFeatureCount] > model->envelope[(2 * d + 1) * kGlyphFeatureCount]) {
            reason = "digit aspect range " + std::to_string(d) + " is damaged";
            return nullptr;
        }
    return model;
}

std::vector<BYTE> WriteDigitModel(const TDigitModel& model)
{
    CByteWriter out;
    out.F64s(model.scales, std::size(model.scales));
    out.F64s(model.offsets, std::size(model.offsets));
    // Weights come before biases here, the other way round from the three-class file.
    out.F64s(model.weights, std::size(model.weights));
    out.F64s(model.biases, std::size(model.biases));
    out.I32s(model.envelope, std::size(model.envelope));
    return finishFile(ClassifierKind::Digits, std::move(out.Get()));
}

std::unique_ptr<TItalicModel> ReadItalicModel(const std::vector<BYTE>& bytes, std::string& reason)
{
    CByteReader in(nullptr, 0);
    if (!openFile(bytes, ClassifierKind::Italic, in, reason))
        return nullptr;
    auto model = std::make_unique<TItalicModel>();
    in.F64s(model->scales, std::size(model->scales)) && in.F64s(model->offsets, std::size(model->offsets)) &&
        in.F64s(model->weights, std::size(model->weights)) && in.F64(model->rho);
    if (!finishPayload(in, reason))
        return nullptr;
    return model;
}

std::vector<BYTE> WriteItalicModel(const TItalicModel& model)
{
    CByteWriter out;
    out.F64s(model.scales, std::size(model.scales));
    out.F64s(model.offsets, std::size(model.offsets));
    out.F64s(model.weights, std::size(model.weights));
    out.F64(model.rho);
    return finishFile(ClassifierKind::Italic, std::move(out.Get()));
}

// Serves both the grace note and the jump sign file. They carry the same kind in the header, so
// the labels and the failure character are what tie a file to its classifier. labels must hold at
// least three characters.
std::unique_ptr<TThreeClassModel> ReadThreeClassModel(const std::vector<BYTE>& bytes, const char* labels,
                                                      char failure, std::string& reason)
{
    CByteReader in(nullptr, 0);
    if (!openFile(bytes, ClassifierKind::ThreeClass, in, reason))
        return nullptr;
    auto model = std::make_unique<TThreeClassModel>();
    in.F64s(model->scales, std::size(model->scales)) && in.F64s(model->offsets, std::size(model->offsets)) &&
        in.F64s(model->biases, std::size(model->biases)) &&
        in.F64s(model->weights, std::size(model->weights)) && in.Bytes(model->labels, 3) &&
        in.Bytes(&model->failure, 1);
    if (!finishPayload(in, reason))
        return nullptr;
    if (std::memcmp(model->labels, labels, 3) != 0 || model->failure != failure) {
        reason = "class labels unlike the classifier's";
        return nullptr;
    }
    return model;
}

std::vector<BYTE> WriteThreeClassModel(const TThreeClassModel& model)
{
    CByteWriter out;
    out.F64s(model.scales, std::size(model.scales));
    out.F64s(model.offsets, std::size(model.offsets));
    out.F64s(model.biases, std::size(model.biases));
    out.F64s(model.weights, std::size(model.weights));
    out.Bytes(model.labels, 3);
    out.Bytes(&model.failure, 1);
    return finishFile(ClassifierKind::ThreeClass, std::move(out.Get()));
}

void CClassifierModels::Load(const std::string& folder)
{
    // Loads one file through the given reader. A failure gives null and one error line naming the
    // path, so each model stands or falls alone.
    auto load = [&](const char* name, auto read) {
        const std::string path = folder + "/" + name;
        bool found = false;
        const std::vector<BYTE> bytes = readWholeFile(path, found);
        std::string reason = found ? std::string() : "cannot be read";
        auto model = found ? read(bytes, reason) : nullptr;
        if (!model)
            m_errors.push_back("Classifier model " + path + ": " + reason);
        return model;
    };
    m_tree =
        load(kTreeFile, [](const std::vector<BYTE>& b, std::string& r) { return ReadSvmTreeModel(b, r); });
    m_digits =
        load(kDigitFile, [](const std::vector<BYTE>& b, std::string& r) { return ReadDigitModel(b, r); });
    m_italic =
        load(kItalicFile, [](const std::vector<BYTE>& b, std::string& r) { return ReadItalicModel(b, r); });
    m_graceNotes = load(kGraceNoteFile, [](const std::vector<BYTE>& b, std::string& r) {
        return ReadThreeClassModel(b, kGraceNoteLabels, kGraceNoteFailure, r);
    });
    m_jumpSigns = load(kJumpSignFile, [](const std::vector<BYTE>& b, std::string& r) {
        return ReadThreeClassModel(b, kJumpSignLabels, kJumpSignFailure, r);
    });
}

const CClassifierModels& GetClassifierModels()
{
    static CClassifierModels models;
    static std::once_flag once;
    // Threads that arrive during the first load wait here and then see the finished models. The
    // errors are logged once, with that load.
    std::call_once(once, [] {
        models.Load(GetProgramFolderPath(CString("resources/data/classifiers")).c_str());
        for (const std::string& error : models.GetErrors())
            VL_LOG_ERROR("%s", error.c_str());
        if (!models.HasTextModels())
            VL_LOG_ERROR("Text recognition is off: its classifier models could not be loaded");
    });
    return models;
}

} // namespace vl
