#pragma once
// A document whose score holds one part (id 10) with a grid of staves x systems built in code; staves,
// systems and measures take ids from 100 upward. The grid saves to and loads from score records.

#include "app/Velmora4Doc.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/score/GridFixture.h"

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
        fillGrid(grid(), staffCount, systemCount, nextId);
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

} // namespace vl::test
