// Laying the pages out again after an edit keeps the lines the edit did not touch: the pages, lines,
// rows, system placements and the drawn pages must be what a layout from nothing gives.

#include "elements/BarlineChunk.h"
#include "render/ScoreDrawContext.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every number the layout produced, page by page, line by line, row by row.
std::string describeLayout(const CPart& part)
{
    std::ostringstream out;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CLayoutPage* page = part.GetPage(p);
        out << "page " << p << ' ' << page->GetPageSize().cx << 'x' << page->GetPageSize().cy << " used "
            << page->GetUsedHeight() << '\n';
        for (int l = 0; l < page->GetLineCount(); ++l) {
            CLayoutLine* line = page->GetLine(l);
            out << " line " << line->GetContentWidth() << ' ' << line->ComputeHeight() << ' '
                << line->GetOffsetOnPage() << '\n';
            for (const CLayoutLine::SystemEntry& entry : line->GetSystems()) {
                out << "  system " << entry.system->GetIndex() << ' ' << entry.system->GetJustifiedWidth()
                    << ' ' << entry.system->GetLeadingPart() << ' ' << entry.system->GetTrailingPart();
                for (std::int32_t offset : entry.offsets)
                    out << ' ' << offset;
                out << '\n';
            }
            for (int r = 0; r < line->GetRowCount(); ++r) {
                const CLineStaff* row = line->GetRow(r);
                const CLineStaff::Sizes& sizes = row->GetSizes();
                out << "  row " << row->GetStaffIndex() << ' ' << sizes.spaceAbove << ' ' << sizes.spaceBelow
                    << ' ' << sizes.lineSpacing << ' ' << sizes.topStep << ' ' << sizes.bottomStep << ' '
                    << row->GetGroupFlags() << ' ' << row->IsLaidOut() << ':';
                for (const CMeasure* measure : row->GetMeasures())
                    out << ' ' << measure->GetId() << (measure->IsLaidOut() ? "" : "!");
                out << '\n';
            }
        }
    }
    return out.str();
}

// The geometry a drawing context holds for every row of the part, as drawing and hit tests select it.
std::string describeRegistration(CScoreDrawContext& context, const CPart& part)
{
    std::ostringstream out;
    out << context.GetPageCount() << " pages " << context.GetCanvasWidth() << 'x' << context.GetCanvasHeight()
        << '\n';
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CLayoutPage* page = part.GetPage(p);
        out << "page " << context.IndexOfPage(page) << '\n';
        for (int l = 0; l < page->GetLineCount(); ++l)
            for (int r = 0; r < page->GetLine(l)->GetRowCount(); ++r) {
                const CLineStaff* row = page->GetLine(l)->GetRow(r);
                context.SelectStaff(row);
                const CScoreDrawContext::StaffRecord* record = context.CurrentStaff();
                out << " row " << context.IsStaffRegistered(row) << ' ' << context.GetCurrentPage() << ' '
                    << context.GetCurrentStaff();
                if (record)
                    out << ' ' << record->topY << ' ' << record->space << ' ' << record->x << ' '
                        << record->spaceAbove << ' ' << record->spaceBelow << ' ' << record->rowCount << ' '
                        << record->topStep << ' ' << record->bottomStep << ' ' << record->flags << ' '
                        << record->staffIndex << ' ' << record->partial << ' ' << record->ranges.size();
                out << '\n';
            }
    }
    return out.str();
}

std::vector<const CLineStaff*> rowsOf(const CPart& part)
{
    std::vector<const CLineStaff*> rows;
    for (int p = 0; p < part.GetPageCount(); ++p)
        for (int l = 0; l < part.GetPage(p)->GetLineCount(); ++l)
            for (int r = 0; r < part.GetPage(p)->GetLine(l)->GetRowCount(); ++r)
                rows.push_back(part.GetPage(p)->GetLine(l)->GetRow(r));
    return rows;
}

std::vector<QImage> drawPages(vl::test::EngravedScore& s)
{
    std::vector<QImage> pages;
    for (int p = 0; p < s.part->GetPageCount(); ++p)
        pages.push_back(s.drawPage(p, 40));
    return pages;
}

TEST(CSystemManagerLayout, KeptLinesLayOutAndDrawAsALayoutFromNothingAfterEachEdit)
{
    vl::test::EngravedScore s(6, 24);
    s.begin();
    for (int s0 = 0; s0 < 3; ++s0)
        s.clef(s0, 0, s0 == 2 ? CClefChunk::kBass : CClefChunk::kTreble);
    for (int y = 0; y < 24; y += 3)
        s.note(y % 3, y, 64 + y % 5, 0.25, vl::test::kQuarterMask);
    s.slur(0, 4, 0, 5, 16384, false);
    s.respace();
    s.end();
    // Four systems a line, two lines a page; the first line, taller than a page, gives up space.
    for (int y = 0; y < 24; ++y)
        s.grid().GetSystem(y)->SetWidth(15000);
    for (int y = 0; y < 4; ++y)
        s.measure(5, y)->SetParam(1, 60000);
    s.layOut();

    CSystemManager& grid = s.grid();
    // An edit far from the first line leaves it as it was.
    const CLayoutLine* first = s.part->GetPage(0)->GetLine(0);
    grid.GetSystem(20)->SetWidth(grid.GetSystem(20)->GetNominalWidth() + 10);
    s.layOut();
    EXPECT_EQ(first, s.part->GetPage(0)->GetLine(0));
    const struct Edit
    {
        const char* what;
        std::function<void()> apply;
    } edits[] = {
        {"a note, its system respaced",
         [&] {
             s.begin();
             s.note(1, 9, 67, 0.5, vl::test::kEighthMask);
             grid.GetSystem(9)->Respace(&s.transaction());
             s.end();
         }},
        {"a wider system moves the line breaks after it", [&] { grid.GetSystem(6)->SetWidth(9000); }},
        {"a staff hidden in one system", [&] { s.measure(1, 13)->SetShown(false); }},
        {"more room above a staff in one measure", [&] { s.measure(2, 16)->SetParam(0, 2400); }},
        {"a key signature carried to the systems after it",
         [&] {
             s.begin();
             s.key(0, 11, 3, CKeySignatureChunk::kSharps);
             s.end();
         }},
        {"a page break",
         [&] { grid.GetSystem(15)->GetStartBarline()->SetParamDirect(CBarlineChunk::kParamPageLayout, 1); }},
        {"undo of the key signature", [&] { s.document.GetUndoList().Undo(); }},
        {"a staff grouped with the next", [&] { grid.GetStaff(0)->SetGroupingFlags(16 | 32); }},
    };
    // One context registers the score after every edit, as a view's does.
    CScore& score = *s.document.GetScore();
    CScoreDrawContext registered(&score.GetTextStyles());
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // Rows drawn before the edit are laid out; a kept line must forget that as a new one would.
        drawPages(s);
        score.RegisterGeometry(registered);
        const std::vector<const CLineStaff*> rowsBefore = rowsOf(*s.part);
        edit.apply();
        s.layOut();
        // The registration over the kept lines holds what a new context would; a row the layout dropped
        // is unknown to it (its address is only compared, never followed).
        score.RegisterGeometry(registered);
        CScoreDrawContext anew(&score.GetTextStyles());
        score.RegisterGeometry(anew);
        EXPECT_EQ(describeRegistration(registered, *s.part), describeRegistration(anew, *s.part));
        const std::vector<const CLineStaff*> rowsAfter = rowsOf(*s.part);
        for (const CLineStaff* row : rowsBefore) {
            const bool kept = std::find(rowsAfter.begin(), rowsAfter.end(), row) != rowsAfter.end();
            EXPECT_TRUE(kept || !registered.IsStaffRegistered(row));
        }
        const std::string kept = describeLayout(*s.part);
        const std::vector<QImage> keptPages = drawPages(s);
        s.part->ClearPages();
        s.layOut();
        EXPECT_EQ(kept, describeLayout(*s.part));
        const std::vector<QImage> fresh = drawPages(s);
        ASSERT_EQ(keptPages.size(), fresh.size());
        for (size_t p = 0; p < fresh.size(); ++p)
            EXPECT_TRUE(keptPages[p] == fresh[p]) << "page " << p;
    }
}

} // namespace
