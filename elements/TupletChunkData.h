#pragma once
// CTupletChunkData: the counting side of a tuplet: "actual" elements played in the time of "normal"
// ones, and the duration elements it covers (not owned; each element lists its tuplets in turn).

#include <cstdint>
#include <vector>

class CDurationChunk;

class CTupletChunkData
{
public:
    static constexpr std::int32_t kDefaultActual = 3;
    static constexpr std::int32_t kDefaultNormal = 2;

    CTupletChunkData() = default;
    CTupletChunkData(const CTupletChunkData&) = delete;
    CTupletChunkData& operator=(const CTupletChunkData&) = delete;
    // The covered elements forget the tuplet.
    ~CTupletChunkData();

    // Lengths are divided by the actual count: a count below 1 is refused and nothing changes.
    static bool IsValidCount(std::int64_t count) { return count >= 1 && count <= 0xFFFF; }
    bool SetCounts(std::int32_t actual, std::int32_t normal);
    std::int32_t GetActual() const { return m_actual; }
    std::int32_t GetNormal() const { return m_normal; }

    // Only CDurationChunk::AddTuplet and RemoveTuplet keep the two sides together.
    void AddElement(CDurationChunk* element);
    void RemoveElement(CDurationChunk* element);
    const std::vector<CDurationChunk*>& GetElements() const { return m_elements; }

private:
    std::vector<CDurationChunk*> m_elements;
    std::int32_t m_actual = kDefaultActual;
    std::int32_t m_normal = kDefaultNormal;
};
