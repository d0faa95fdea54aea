#pragma once
// CStaff: one staff of a part, through all its systems. It lists the spanners (their data) it holds.

#include "score/ScoreObject.h"

#include <cstdint>
#include <vector>

class CLongChunkData;

class CStaff : public CScoreObject
{
public:
    explicit CStaff(std::uint32_t id);
    ~CStaff() override;

    // Lists the spanner and makes this its staff (which calls back once).
    void AddSpanner(CLongChunkData* data);
    void RemoveSpanner(CLongChunkData* data);
    const std::vector<CLongChunkData*>& GetSpanners() const { return m_spanners; }

private:
    std::vector<CLongChunkData*> m_spanners;
};
