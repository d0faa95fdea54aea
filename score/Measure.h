#pragma once
// CMeasure: one staff's measure of a system. It owns its elements and keeps them ordered by position.

#include "score/ScoreObject.h"

#include <cstdint>
#include <vector>

class CMeasureChunk;

class CMeasure : public CScoreObject
{
public:
    explicit CMeasure(std::uint32_t id);
    ~CMeasure() override;

    // Takes the element through its own attach (which calls back); the list stays ordered by position,
    // equal positions in insertion order.
    bool InsertChunk(CMeasureChunk* element);
    // Lets the element detach itself (which calls back), then drops it from the list, collects it in
    // removed when given and deletes it when asked.
    bool RemoveChunk(CMeasureChunk* element, bool deleteIt, CScoreObjectList* removed);

    const std::vector<CMeasureChunk*>& GetChunks() const { return m_chunks; }

private:
    std::vector<CMeasureChunk*> m_chunks;
};
