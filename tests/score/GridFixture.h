#pragma once
// A part's grid built in code: staves x systems, one measure per cell, ids from 1000 upward.

#include "elements/BarlineChunk.h"
#include "platform/core/Types.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vl::test {

// Fills an empty grid with staves x systems, one shown measure per cell, ids drawn from nextId.
inline void fillGrid(CSystemManager& manager, int staffCount, int systemCount, std::uint32_t& nextId)
{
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

// A grid grown the way a new part grows: staves x systems of the default width with their barlines. The
// measures of the added rows come hidden, as attaching leaves them.
inline void growGrid(CSystemManager& grid, int staffCount, int systemCount)
{
    grid.InitEmpty();
    for (int s = 1; s < staffCount; ++s) {
        grid.InsertStaff(0, 0, s);
        auto* measure = new CMeasure(grid.NewId());
        measure->AttachToGrid(grid.GetSystem(0), grid.GetStaff(s));
    }
    for (int y = 1; y < systemCount; ++y)
        grid.InsertColumn(y, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
}

struct Grid
{
    Grid(int staffCount, int systemCount)
    {
        manager.SetPartId(900);
        fillGrid(manager, staffCount, systemCount, nextId);
    }
    CMeasure* at(int staff, int system) const { return manager.GetSystem(system)->GetMeasureAt(staff); }
    CStaff* staff(int index) const { return manager.GetStaff(index); }

    CSystemManager manager;
    std::uint32_t nextId = 1000;
};

// Reads saved staff and system records into an empty grid, in file order. False, with nothing taken,
// when the records are refused.
inline bool loadGridRecords(const std::vector<BYTE>& bytes, CSystemManager& grid)
{
    CScoreWriteStream holder;
    for (BYTE b : bytes)
        holder.Write(b);
    auto in = CScoreReadStream::FromWriteStream(holder, nullptr);
    CScoreObjectList list;
    if (!list.ReadRecords(in)) {
        list.DeleteAll();
        return false;
    }
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    for (CScoreObject* object : list) {
        if (auto* staff = dynamic_cast<CStaff*>(object))
            grid.InsertStaff(grid.GetStaffCount(), staff);
        else if (auto* system = dynamic_cast<CSystem*>(object))
            grid.InsertSystem(grid.GetSystemCount(), system);
    }
    for (CScoreObject* object : list)
        object->AfterLoad();
    // Whatever the grid did not take goes now.
    list.DeleteAll();
    return true;
}

inline std::vector<BYTE> bytesOf(const CScoreWriteStream& stream)
{
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// The bytes a score writes (a failed write fails the test).
inline std::string bytesOf(const CScore& score)
{
    CScoreWriteStream out;
    EXPECT_TRUE(score.Write(out));
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetLength()));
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
