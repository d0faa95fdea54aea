#pragma once
// The properties dialogs of a properties-mode click on a key or time signature, a barline, a tuplet or a
// multi-measure rest's bar: each filled from the element, its answer returned as values for the edit
// layer; nothing on Cancel.

#include "edit/SignatureCommands.h"
#include "platform/core/String.h"

#include <cstdint>
#include <optional>

class CBarlineChunk;
class CKeySignatureChunk;
class CTimeSignatureChunk;
class CTupletChunkData;
class CWnd;

namespace vl::dialogs {

struct KeyChoice
{
    std::uint32_t count = 0;
    std::uint8_t kind = 0;
    bool courtesy = false;
};

struct MeterChoice
{
    std::uint32_t beats = 0, unit = 0;
    bool courtesy = false;
};

struct TupletChoice
{
    std::int32_t actual = 0, normal = 0;
    CString text;
    bool applyAll = false;
};

class SignaturePropertiesRequest
{
public:
    explicit SignaturePropertiesRequest(CWnd* parent) : m_parent(parent) {}

    std::optional<KeyChoice> keySignature(const CKeySignatureChunk& key) const;
    std::optional<MeterChoice> timeSignature(const CTimeSignatureChunk& meter) const;
    // `canSplit`: the barline stands inside a line, where it may split the systems.
    std::optional<vl::edit::BarlineProperties> barline(CBarlineChunk& barline, bool canSplit) const;
    std::optional<TupletChoice> tuplet(const CTupletChunkData& data) const;
    // A multi-measure rest's bar count (1 to 127 shown); at least 1 comes back.
    std::optional<std::uint32_t> multiRestCount(std::uint32_t count) const;

private:
    CWnd* m_parent;
};

} // namespace vl::dialogs
