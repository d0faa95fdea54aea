#pragma once
// A document whose score holds one part (id 10) with a grid of staves x systems built in code; staves,
// systems and measures take ids from 100 upward. The grid saves to and loads from score records.

#include "app/Velmora4Doc.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vl::test {

struct ScoreGrid
{
    ScoreGrid(int staffCount, int systemCount)
    {
        part = new CPart(10);
        document.GetScore()->AddPart(part);
        CSystemManager& manager = grid();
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

    CSystemManager& grid() { return part->GetSystemManager(); }
    CMeasure* at(int staff, int system) { return grid().GetSystem(system)->GetMeasureAt(staff); }
    CSystem* system(int index) { return grid().GetSystem(index); }
    CStaff* staff(int index) { return grid().GetStaff(index); }
    CUndoTransaction& transaction() { return document.GetTransaction(); }
    CUndoList& undo() { return document.GetUndoList(); }

    // Every staff record, then every system with its measures, their elements and signatures.
    std::vector<BYTE> save()
    {
        CScoreWriteStream out;
        for (int s = 0; s < grid().GetStaffCount(); ++s)
            EXPECT_TRUE(grid().GetStaff(s)->WriteRecord(out, false));
        for (int y = 0; y < grid().GetSystemCount(); ++y)
            EXPECT_TRUE(grid().GetSystem(y)->WriteRecord(out));
        return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    }

    CVelmora4Doc document;
    CPart* part;
    std::uint32_t nextId = 100;
};

// Reads saved records into an empty grid, staves and systems in file order. False when the records
// are refused.
inline bool loadInto(const std::vector<BYTE>& bytes, CSystemManager& grid)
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
    list.DeleteAll();
    return true;
}

} // namespace vl::test
