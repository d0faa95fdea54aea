#pragma once
// A part's grid built in code: staves x systems, one measure per cell, ids from 1000 upward.

#include "platform/core/Types.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <cstdint>
#include <vector>

namespace vl::test {

struct Grid
{
    Grid(int staffCount, int systemCount)
    {
        manager.SetPartId(900);
        for (int s = 0; s < staffCount; ++s) {
            auto* staff = new CStaff(nextId++);
            manager.InsertStaff(s, staff);
            staff->Init(&manager, s, 0);
        }
        for (int y = 0; y < systemCount; ++y) {
            auto* system = new CSystem(nextId++);
            manager.InsertSystem(y, system);
            for (int s = 0; s < staffCount; ++s) {
                auto* measure = new CMeasure(nextId++);
                measure->AttachToGrid(system, manager.GetStaff(s));
                measure->SetShown(true);
            }
        }
    }
    CMeasure* at(int staff, int system) const { return manager.GetSystem(system)->GetMeasureAt(staff); }
    CStaff* staff(int index) const { return manager.GetStaff(index); }

    CSystemManager manager;
    std::uint32_t nextId = 1000;
};

inline std::vector<BYTE> bytesOf(const CScoreWriteStream& stream)
{
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// A stream over a header of the given version followed by the bytes.
inline CScoreReadStream versionedStream(std::uint16_t version, const std::vector<BYTE>& body)
{
    std::vector<BYTE> bytes{'Z', 'A', 'R', ' ', BYTE(version >> 8), BYTE(version)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    CScoreReadStream in(std::move(bytes), nullptr);
    in.ReadHeader();
    return in;
}

} // namespace vl::test
