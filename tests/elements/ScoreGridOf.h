#pragma once
// A document whose score holds one part (id 10) with a grid of staves x systems built in code; staves,
// systems and measures take ids from 100 upward. The grid saves to and loads from score records. The
// document is a parameter: the application's document for tests of the program, a model-only one
// (ModelDocument.h) for tests that link no application.

#include "elements/BarlineChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vl::test {

template <class Document> struct ScoreGridOf
{
    using DocumentType = Document;

    ScoreGridOf(int staffCount, int systemCount)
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

    // The barline between system y and the next, made when the grid has none there.
    CBarlineChunk* barlineAfter(int y)
    {
        if (CBarlineChunk* barline = system(y)->GetEndBarline())
            return barline;
        auto* barline = new CBarlineChunk(nextId++, CBarlineChunk::kSingle);
        barline->AttachToSystem(system(y), CBarlineChunk::kSystemBefore);
        barline->AttachToSystem(system(y + 1), CBarlineChunk::kSystemAfter);
        return barline;
    }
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

    // Runs the change as one undo step and checks that undo gives back the bytes saved before it and
    // redo those of the change: the grid's records, or with `judgesWholeScore` the whole score as its file
    // holds it (barlines with their endings and jumps too). The score is laid out again before each save,
    // as the view does after every step, since systems keep their laid-out widths.
    void expectUndoable(const char* what, const std::function<void(CUndoTransaction&)>& change)
    {
        const auto layOutAndSave = [&] {
            document.GetScore()->Repaginate(nullptr);
            if (!judgesWholeScore)
                return save();
            const std::string bytes = bytesOf(*document.GetScore());
            return std::vector<BYTE>(bytes.begin(), bytes.end());
        };
        const std::vector<BYTE> before = layOutAndSave();
        transaction().Begin(0);
        change(transaction());
        transaction().End();
        const std::vector<BYTE> after = layOutAndSave();
        EXPECT_NE(after, before) << what;
        ASSERT_TRUE(undo().Undo()) << what;
        expectSameBytes(layOutAndSave(), before, what, "undo");
        ASSERT_TRUE(undo().Redo()) << what;
        expectSameBytes(layOutAndSave(), after, what, "redo");
    }

    // Names the first byte that differs, which a dump of two long saves hides.
    static void expectSameBytes(const std::vector<BYTE>& got, const std::vector<BYTE>& expected,
                                const char* what, const char* step)
    {
        if (got == expected)
            return;
        const auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
        ADD_FAILURE() << what << ": after " << step << " the save differs from byte "
                      << (differ.first - got.begin()) << " (" << got.size() << " bytes, expected "
                      << expected.size() << ")";
    }

    Document document;
    CPart* part;
    std::uint32_t nextId = 100;
    bool judgesWholeScore = false;
};

} // namespace vl::test
